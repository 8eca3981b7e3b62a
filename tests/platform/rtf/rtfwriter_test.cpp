#include "platform/rtf/rtfreader.h"
#include "platform/rtf/rtfwriter.h"

#include "support/documentdescription.h"

#include <QRandomGenerator>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

QFont defaultFont()
{
    QFont font(QStringLiteral("Liberation Serif"));
    font.setPointSizeF(9.75);
    return font;
}

// Builds a document of random paragraphs and runs from a fixed seed.
void fillRandomly(QTextDocument &document, quint32 seed)
{
    QRandomGenerator random(seed);
    const QStringList pieces = {
        QStringLiteral("plain"), QStringLiteral(" "), QStringLiteral("café"), QStringLiteral("€20"),
        QStringLiteral("Привет"), QStringLiteral("日記"), QStringLiteral("😀"), QStringLiteral("\t"),
        QString(QChar(0x2028)), QStringLiteral("{braces}"), QStringLiteral("back\\slash"),
        QStringLiteral("“quoted”"), QString(QChar(0x00A0)), QStringLiteral("\\par"), QStringLiteral("ÿ")};
    const QStringList families = {QStringLiteral("Arial"), QStringLiteral("Courier New"),
                                  QStringLiteral("Liberation Sans")};
    const QList<double> sizes = {8, 9.5, 12, 20};
    const QList<QColor> colours = {Qt::red, QColor(0x12, 0x34, 0x56), Qt::blue};
    const QList<Qt::Alignment> alignments = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight,
                                             Qt::AlignJustify};

    document.setDefaultFont(defaultFont());
    QTextCursor cursor(&document);
    const int paragraphs = random.bounded(1, 6);
    for (int p = 0; p < paragraphs; ++p) {
        if (p > 0)
            cursor.insertBlock();
        QTextBlockFormat block;
        block.setAlignment(alignments[random.bounded(alignments.size())]);
        if (random.bounded(3) == 0) {
            block.setLeftMargin(random.bounded(100) * 48 / 15.0);
            block.setTextIndent((random.bounded(40) - 20) * 15 / 15.0);
            block.setTopMargin(random.bounded(20));
            block.setBottomMargin(random.bounded(20));
            block.setRightMargin(random.bounded(30));
        }
        cursor.setBlockFormat(block);
        const int runs = random.bounded(0, 6);
        for (int r = 0; r < runs; ++r) {
            QTextCharFormat format;
            if (random.bounded(2))
                format.setFontWeight(QFont::Bold);
            if (random.bounded(3) == 0)
                format.setFontItalic(true);
            if (random.bounded(4) == 0)
                format.setFontUnderline(true);
            if (random.bounded(5) == 0)
                format.setFontStrikeOut(true);
            if (random.bounded(3) == 0)
                format.setFontFamilies({families[random.bounded(families.size())]});
            if (random.bounded(3) == 0)
                format.setFontPointSize(sizes[random.bounded(sizes.size())]);
            if (random.bounded(4) == 0)
                format.setForeground(colours[random.bounded(colours.size())]);
            if (random.bounded(6) == 0)
                format.setBackground(colours[random.bounded(colours.size())]);
            QString text;
            const int count = random.bounded(1, 4);
            for (int i = 0; i < count; ++i)
                text += pieces[random.bounded(pieces.size())];
            cursor.insertText(text, format);
        }
    }
}

QString roundTrip(const QTextDocument &document, QByteArray *written = nullptr)
{
    const QByteArray rtf = RtfWriter::write(document);
    if (written)
        *written = rtf;
    QTextDocument read;
    read.setDefaultFont(defaultFont());
    RtfReader::read(rtf, read);
    return describeDocument(read);
}

} // namespace

class RtfWriterTest : public QObject
{
    Q_OBJECT

private slots:
    void standardHeaderAndAscii();
    void roundTrip_data();
    void roundTrip();
    void randomDocumentsRoundTrip();
    void charactersOutsideTheCodePage();
};

void RtfWriterTest::standardHeaderAndAscii()
{
    QTextDocument document;
    document.setDefaultFont(defaultFont());
    QTextCursor(&document).insertText(QStringLiteral("Ünïcödé ✓ {x}"));
    const QByteArray rtf = RtfWriter::write(document);
    QVERIFY(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1252\\deff0"));
    QVERIFY(rtf.contains("{\\fonttbl{\\f0\\fnil\\fcharset0 Liberation Serif;}}"));
    QVERIFY(rtf.contains("{\\colortbl ;}"));
    QVERIFY(rtf.trimmed().endsWith('}'));
    for (const char byte : rtf)
        QVERIFY2(static_cast<unsigned char>(byte) < 0x80, "RTF output must be 7-bit");
    QVERIFY(rtf.contains("\\'dcn\\'efc\\'f6d\\'e9 \\u10003? \\{x\\}"));
}

void RtfWriterTest::roundTrip_data()
{
    QTest::addColumn<QString>("html");
    QTest::newRow("empty document") << QString();
    QTest::newRow("mixed runs") << QStringLiteral("a<b>b</b><i>c</i><u>d</u><s>e</s>");
    QTest::newRow("empty paragraphs") << QStringLiteral("<p>a</p><p></p><p></p><p>b</p>");
    QTest::newRow("alignments")
        << QStringLiteral("<p align=center>c</p><p align=right>r</p><p align=justify>j</p>");
    QTest::newRow("colours and fonts")
        << QStringLiteral("<span style='color:#ff0000;background-color:#00ff00;font-family:Arial;"
                          "font-size:14pt'>x</span>");
}

void RtfWriterTest::roundTrip()
{
    QFETCH(QString, html);
    QTextDocument document;
    document.setDefaultFont(defaultFont());
    document.setHtml(html);
    QCOMPARE(::roundTrip(document), describeDocument(document));
}

void RtfWriterTest::randomDocumentsRoundTrip()
{
    for (quint32 seed = 1; seed <= 300; ++seed) {
        QTextDocument document;
        fillRandomly(document, seed);
        QByteArray written;
        const QString result = ::roundTrip(document, &written);
        if (result != describeDocument(document))
            qWarning("seed %u wrote %s", seed, written.constData());
        QCOMPARE(result, describeDocument(document));
        QCOMPARE(RtfWriter::write(document), written);
    }
}

void RtfWriterTest::charactersOutsideTheCodePage()
{
    QTextDocument document;
    QTextCursor(&document).insertText(QStringLiteral("Ж😀"));
    const QByteArray rtf = RtfWriter::write(document);
    QVERIFY(rtf.contains("\\u1046?\\u-10179?\\u-8704?"));
}

QTEST_MAIN(RtfWriterTest)
#include "rtfwriter_test.moc"
