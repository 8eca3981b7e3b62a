// What the writer stores opens in LibreOffice with the same text, lists, links and pictures:
// the RTF is converted to HTML by LibreOffice itself and the HTML is read for them. Skipped
// where LibreOffice is not installed.
#include "platform/rtf/rtfwriter.h"
#include "platform/rtf/textpicture.h"
#include "support/testpictures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

class LibreOfficeTest : public QObject
{
    Q_OBJECT

private slots:
    void opensWhatTheWriterStores();
};

namespace {

// The HTML LibreOffice makes of the RTF file, with its pictures beside it.
QString convertedByLibreOffice(const QString &soffice, const QTemporaryDir &dir,
                               const QByteArray &rtf)
{
    // The base name matters: LibreOffice names its result after it, which is why out/entry.html is
    // read further down.
    QFile file(dir.filePath(QStringLiteral("entry.rtf")));
    if (!file.open(QIODevice::WriteOnly) || file.write(rtf) != rtf.size())
        return {};
    // Closing flushes the bytes, so the other process finds the whole file.
    file.close();
    QProcess process;
    process.setWorkingDirectory(dir.path());
    // A profile inside the temporary directory keeps the run apart from the user's own settings
    // and from a LibreOffice that is already open.
    process.start(soffice, {QStringLiteral("--headless"), QStringLiteral("--norestore"),
                            QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
                            QStringLiteral("--convert-to"), QStringLiteral("html"),
                            QStringLiteral("--outdir"), dir.filePath(QStringLiteral("out")),
                            file.fileName()});
    // Four minutes are allowed, since a first start has to build the profile. A run that takes
    // longer is killed and gives the same empty result as the other failures.
    if (!process.waitForFinished(240000)) {
        process.kill();
        return {};
    }
    QFile html(dir.filePath(QStringLiteral("out/entry.html")));
    if (!html.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(html.readAll());
}

} // namespace

void LibreOfficeTest::opensWhatTheWriterStores()
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        QSKIP("LibreOffice is not installed (apt-get install libreoffice-writer-nogui)");

    QTextDocument document;
    // The numbered list holds a second one inside an item, the link has an ampersand in its query,
    // and the Japanese word lies outside any single-byte code page.
    document.setHtml(QStringLiteral(
        "<p>Morning <b>walk</b></p><ol><li>first</li><li>second<ol><li>inner</li></ol></li></ol>"
        "<ul><li>dot</li></ul><p>see <a href=\"https://example.org/?a=1&amp;b=2\">the page</a> 日記</p>"
        "<p>picture:</p>"));
    QTextCursor cursor(&document);
    cursor.movePosition(QTextCursor::End);
    cursor.insertImage(TextPicture::pictureFormat(pictureBytes("PNG", QSize(40, 20), Qt::red)));

    QTemporaryDir dir;
    // The directory is owned here and not by the helper, because the pictures beside the HTML are
    // still read at the end.
    const QString html = convertedByLibreOffice(soffice, dir, RtfWriter::write(document));
    QVERIFY2(!html.isEmpty(), "LibreOffice converted nothing");
    QString text = html;
    // Tags go first and runs of white space after them, so "Morning walk" matches although a bold
    // tag, and perhaps a line break, parts the words.
    text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    text = text.simplified();
    for (const char *words : {"Morning walk", "first", "second", "inner", "dot", "the page", "日記"})
        QVERIFY2(text.contains(QString::fromUtf8(words)), words);
    // A link that was not understood as a field would show its instruction as text.
    QVERIFY2(!text.contains(QStringLiteral("HYPERLINK")), qPrintable(text));
    // The lists are lists, numbered and with bullets, one nested.
    QVERIFY(html.contains(QRegularExpression(QStringLiteral("<ol>\\s*<li>(.|\\n)*first"))));
    // Two shapes count as nested: the inner list directly within the outer one, or after the start
    // of an item. The group (.|\n) is needed because a dot alone does not match a line break.
    QVERIFY(html.contains(QRegularExpression(QStringLiteral("<ol>\\s*<ol>|<ol>\\s*<li>(.|\\n)*<ol>"))));
    QVERIFY(html.contains(QRegularExpression(QStringLiteral("<ul>\\s*<li>(.|\\n)*dot"))));
    QVERIFY2(!text.contains(QStringLiteral("1.")), "the list's number shown as text");
    // The link and the picture at its size.
    const QRegularExpressionMatch link =
        QRegularExpression(QStringLiteral("<a href=\"([^\"]*)\"")).match(html);
    // HTML writes the ampersand as an entity, so it is turned back before comparing. With no link
    // at all the capture is empty and the comparison fails.
    QCOMPARE(link.captured(1).replace(QStringLiteral("&amp;"), QStringLiteral("&")),
             QStringLiteral("https://example.org/?a=1&b=2"));
    QVERIFY(html.contains(QRegularExpression(QStringLiteral("<img [^>]*width=\"40\" height=\"20\""))));
    const QStringList pictures = QDir(dir.filePath(QStringLiteral("out")))
                                     .entryList({QStringLiteral("*.png")}, QDir::Files);
    QCOMPARE(pictures.size(), 1);
    // The colour is read from the file LibreOffice exported, which shows that the picture's data
    // arrived and not merely its frame.
    QCOMPARE(QImage(dir.filePath(QStringLiteral("out/")) + pictures.first()).pixelColor(5, 5),
             QColor(Qt::red));
}

QTEST_MAIN(LibreOfficeTest)
#include "libreoffice_test.moc"
