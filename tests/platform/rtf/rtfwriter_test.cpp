/*
 * Checks RTF writing and reading against each other. A QTextDocument is built by hand, from HTML
 * or from a seeded generator, turned into bytes by RtfWriter::write and often loaded into a fresh
 * document by RtfReader::read. Results are compared as text from describeDocument, as exact bytes
 * of a second write, or as fragments of markup that must occur in the output. The free helpers
 * above the test class build the inputs and do the round trip, and the class holds the cases.
 * Documents whose descriptions are compared after a round trip get the same default font on both
 * sides.
 */
#include "platform/rtf/rtfreader.h"
#include "platform/rtf/rtfwriter.h"
#include "platform/rtf/textpicture.h"

#include "support/documentdescription.h"
#include "support/testpictures.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

namespace {

// 9.75 points is 19.5 half-points, the unit of RTF's \fs, so this size has no exact \fs value of
// its own.
QFont defaultFont()
{
    QFont font(QStringLiteral("Liberation Serif"));
    font.setPointSizeF(9.75);
    return font;
}

// Builds a document of random paragraphs and runs from a fixed seed.
void fillRandomly(QTextDocument &document, quint32 seed)
{
    // The same seed gives the same sequence, so a seed named in a failure message can be replayed.
    // Each draw depends on those before it: adding, removing or moving one changes the document
    // for every seed.
    QRandomGenerator random(seed);
    // Pieces that need different treatment in RTF: bytes of code page 1252 above ASCII, Cyrillic
    // and CJK outside it, an emoji that takes a surrogate pair, a tab, a line separator (U+2028),
    // a no-break space, and braces and backslashes that would be syntax if left bare. The text
    // \par must come back as four characters, not as a paragraph end.
    const QStringList pieces = {
        QStringLiteral("plain"), QStringLiteral(" "), QStringLiteral("café"), QStringLiteral("€20"),
        QStringLiteral("Привет"), QStringLiteral("日記"), QStringLiteral("😀"), QStringLiteral("\t"),
        QString(QChar(0x2028)), QStringLiteral("{braces}"), QStringLiteral("back\\slash"),
        QStringLiteral("“quoted”"), QString(QChar(0x00A0)), QStringLiteral("\\par"), QStringLiteral("ÿ")};
    const QStringList families = {QStringLiteral("Arial"), QStringLiteral("Courier New"),
                                  QStringLiteral("Liberation Sans")};
    // Each size is a whole number of half-points (9.5 is 19), so \fs can hold it exactly.
    const QList<double> sizes = {8, 9.5, 12, 20};
    const QList<QColor> colours = {Qt::red, QColor(0x12, 0x34, 0x56), Qt::blue};
    const QList<Qt::Alignment> alignments = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight,
                                             Qt::AlignJustify};

    document.setDefaultFont(defaultFont());
    QTextCursor cursor(&document);
    // The upper bound is exclusive: 1 to 5 paragraphs.
    const int paragraphs = random.bounded(1, 6);
    for (int p = 0; p < paragraphs; ++p) {
        // A new document already has one empty block, which serves as the first paragraph.
        if (p > 0)
            cursor.insertBlock();
        QTextBlockFormat block;
        block.setAlignment(alignments[random.bounded(alignments.size())]);
        if (random.bounded(3) == 0) {
            // Margins are in pixels and RTF measures in twips, 15 to the pixel here. Dividing a
            // whole number by 15.0 gives fractional pixels that are still whole twips: a draw of 7
            // gives 336 / 15 = 22.4 pixels, which is 336 twips, so rounding loses nothing.
            block.setLeftMargin(random.bounded(100) * 48 / 15.0);
            // Ranges from -20 to 19 pixels; a negative value makes a hanging first line.
            block.setTextIndent((random.bounded(40) - 20) * 15 / 15.0);
            block.setTopMargin(random.bounded(20));
            block.setBottomMargin(random.bounded(20));
            block.setRightMargin(random.bounded(30));
        }
        // insertBlock() carries the previous paragraph's format over, so it is replaced for each
        // paragraph, even when only the alignment was set.
        cursor.setBlockFormat(block);
        // 0 to 5 runs; with 0 the paragraph stays empty, which must survive the round trip too.
        const int runs = random.bounded(0, 6);
        for (int r = 0; r < runs; ++r) {
            // Starts empty for each run, so a property not drawn is left unset instead of carried
            // over from the run before.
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
            // Joining 1 to 3 pieces puts special characters right next to plain ones, such as \par
            // followed directly by letters.
            const int count = random.bounded(1, 4);
            for (int i = 0; i < count; ++i)
                text += pieces[random.bounded(pieces.size())];
            cursor.insertText(text, format);
        }
    }
}

// Adds lists, links, pictures and a table to random text, as pasted content has them.
void fillRichly(QTextDocument &document, quint32 seed)
{
    fillRandomly(document, seed);
    // A second generator with another seed, so these choices do not repeat the draws fillRandomly
    // has just made.
    QRandomGenerator random(seed * 7919);
    QTextCursor cursor(&document);
    const QList<QTextListFormat::Style> styles = {
        QTextListFormat::ListDisc, QTextListFormat::ListCircle, QTextListFormat::ListSquare,
        QTextListFormat::ListDecimal, QTextListFormat::ListLowerAlpha,
        QTextListFormat::ListUpperAlpha, QTextListFormat::ListLowerRoman,
        QTextListFormat::ListUpperRoman};
    // Some paragraphs become items of lists, some nested.
    QList<QTextList *> lists;
    // About a third of the paragraphs stay outside lists. The others start a new list or join one
    // started earlier, so the items of one list can be interrupted by plain paragraphs or by items
    // of another. A block is put into a list at most once here, so no list loses its items and the
    // pointers in lists stay valid.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (random.bounded(3) == 0)
            continue;
        cursor.setPosition(block.position());
        if (!lists.isEmpty() && random.bounded(2) == 0) {
            lists[random.bounded(lists.size())]->add(block);
            continue;
        }
        QTextListFormat format;
        format.setStyle(styles[random.bounded(styles.size())]);
        // Indent 1 to 3, which gives lists at different nesting levels.
        format.setIndent(random.bounded(1, 4));
        lists.append(cursor.createList(format));
    }
    cursor.movePosition(QTextCursor::End);
    if (random.bounded(2)) {
        QTextCharFormat link;
        link.setAnchor(true);
        // The first address has an ampersand and double quotes; the quotes also delimit the
        // address in an RTF hyperlink field, so they must be escaped there.
        link.setAnchorHref(random.bounded(2) ? QStringLiteral("https://example.org/a?b=1&c=\"d\"")
                                             : QStringLiteral("mailto:x@y.z"));
        link.setFontUnderline(true);
        link.setForeground(QColor(0, 0, 0xff));
        cursor.insertText(QStringLiteral(" link {x} 日記"), link);
    }
    if (random.bounded(2)) {
        const QByteArray bytes = pictureBytes(random.bounded(2) ? "PNG" : "JPEG",
                                              QSize(random.bounded(1, 40), random.bounded(1, 40)),
                                              random.generate());
        QTextImageFormat picture = TextPicture::pictureFormat(bytes);
        // Shown at twice its natural size, so that pixel size and shown size differ and both have
        // to be stored.
        if (random.bounded(2)) {
            picture.setWidth(picture.width() * 2);
            picture.setHeight(picture.height() * 2);
        }
        cursor.insertImage(picture);
    }
    // Ends the document with an empty paragraph. If the last paragraph is a list item, the new one
    // inherits its list and becomes an empty item.
    if (random.bounded(3) == 0)
        cursor.insertBlock();
}

// Writes the document, reads the bytes into a fresh document and returns the description of that.
// If written is given, it receives the RTF, for failure messages or further checks.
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

// Qt Test runs each private slot as a test. A slot ending in _data is not a test itself: it
// supplies the rows that the slot of the same name without the suffix runs through, fetching the
// columns with QFETCH.
class RtfWriterTest : public QObject
{
    Q_OBJECT

private slots:
    void standardHeaderAndAscii();
    void roundTrip_data();
    // Inside the class this name hides the free helper, which is why the tests call that as
    // ::roundTrip.
    void roundTrip();
    void randomDocumentsRoundTrip();
    void charactersOutsideTheCodePage();
    void richRoundTrip_data();
    void richRoundTrip();
    void storedFormIsStable();
    void picturesKeepTheirBytes_data();
    void picturesKeepTheirBytes();
    void picturesLargerThanShownKeepTheirProportion();
    void photosAreShownUpright();
    void indentOfAParagraphIsItsLeftMargin();
    void linkWithoutUnderlineStaysSo();
    void unshownPictureIsWrittenBackAsItWas();
    void tablesBecomeTabSeparatedLines();
    void listsAreStandardListMarkup();
    void listItemNumbersForOlderReaders_data();
    void listItemNumbersForOlderReaders();
    void linksAreHyperlinkFields();
    void fontNamesAreEscaped();
};

void RtfWriterTest::standardHeaderAndAscii()
{
    QTextDocument document;
    document.setDefaultFont(defaultFont());
    QTextCursor(&document).insertText(QStringLiteral("Ünïcödé ✓ {x}"));
    const QByteArray rtf = RtfWriter::write(document);
    // \deff0 selects font 0 as the default, and the next check expects the document's default font
    // in that place.
    QVERIFY(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1252\\deff0"));
    QVERIFY(rtf.contains("{\\fonttbl{\\f0\\fnil\\fcharset0 Liberation Serif;}}"));
    // The single empty entry is the automatic colour, entry 0; no run here sets a colour.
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
    // The original is described directly and the copy after writing and reading, so a property
    // lost or invented on the way shows as a difference, as far as the description covers it.
    QCOMPARE(::roundTrip(document), describeDocument(document));
}

void RtfWriterTest::randomDocumentsRoundTrip()
{
    for (quint32 seed = 1; seed <= 300; ++seed) {
        QTextDocument document;
        fillRandomly(document, seed);
        QByteArray written;
        const QString result = ::roundTrip(document, &written);
        // Printed before QCOMPARE, because a failing QCOMPARE returns from the test at once and
        // the seed and the RTF would not be shown.
        if (result != describeDocument(document))
            qWarning("seed %u wrote %s", seed, written.constData());
        QCOMPARE(result, describeDocument(document));
        // A second write must give the same bytes, so writing neither changes the document nor
        // depends on anything that varies between calls.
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

void RtfWriterTest::richRoundTrip_data()
{
    QTest::addColumn<QString>("html");
    QTest::newRow("bullets with levels")
        << QStringLiteral("<ul><li>a</li><li>b<ul><li>c<ul><li>d</li></ul></li></ul></li></ul><p>e</p>");
    QTest::newRow("numbered lists of each kind")
        << QStringLiteral("<ol><li>1</li><li>2</li></ol><ol type=a><li>a</li></ol><ol type=A><li>A</li>"
                          "</ol><ol type=i><li>i</li></ol><ol type=I><li>I</li></ol>");
    QTest::newRow("a list continues after a paragraph")
        << QStringLiteral("<ol><li>one</li></ol><p>between</p><ol><li>two</li></ol>");
    QTest::newRow("list items with formatting")
        << QStringLiteral("<ul><li><b>bold</b> and <i>italic</i></li><li align=center>centred</li></ul>");
    QTest::newRow("link") << QStringLiteral("see <a href='https://example.org/a?b=1&amp;c=2'>here</a>.");
    QTest::newRow("link to a bookmark") << QStringLiteral("<a href='#top'>top</a>");
    // Quote and backslash are special both within the quoted address of the field and in RTF
    // itself, so two levels of escaping must be undone in the right order.
    QTest::newRow("link with a quote and a backslash")
        << QStringLiteral("<a href='http://x/\\&quot;y'>odd</a>");
    QTest::newRow("trailing empty paragraphs") << QStringLiteral("<p>a</p><p></p><p></p>");
    QTest::newRow("only empty paragraphs") << QStringLiteral("<p></p><p></p>");
    // A semicolon ends an entry of the font table, and braces and backslashes are RTF syntax, so
    // names holding them test the escaping there.
    QTest::newRow("CJK and odd font names")
        << QStringLiteral("<span style='font-family:\"明朝\"'>m</span><span style='font-family:\"A;B\"'>s</span>"
                          "<span style='font-family:\"{x}\\\\y\"'>b</span>");
}

void RtfWriterTest::richRoundTrip()
{
    QFETCH(QString, html);
    QTextDocument document;
    document.setDefaultFont(defaultFont());
    document.setHtml(html);
    QByteArray written;
    QCOMPARE(::roundTrip(document, &written), describeDocument(document));
    // Reading what the writer wrote gives back as many paragraphs.
    QTextDocument read;
    // This document keeps Qt's own default font, which does not matter as only paragraphs are
    // counted.
    RtfReader::read(written, read);
    QCOMPARE(read.blockCount(), document.blockCount());
}

// Goes through write, read, write and read for each seed. The first document is compared only by
// its number of paragraphs; the strict comparisons start from what was read back, so the writer
// may simplify a document once but not again.
void RtfWriterTest::storedFormIsStable()
{
    // What is read back from a stored entry is stored again byte for byte, whatever it holds:
    // so an entry shown and saved again reopens as it was shown.
    for (quint32 seed = 1; seed <= 200; ++seed) {
        QTextDocument document;
        fillRichly(document, seed);
        const QByteArray stored = RtfWriter::write(document);
        QTextDocument shown;
        shown.setDefaultFont(defaultFont());
        RtfReader::read(stored, shown);
        const QByteArray again = RtfWriter::write(shown);
        if (again != stored)
            qWarning("seed %u wrote %s\nthen %s", seed, stored.constData(), again.constData());
        QCOMPARE(again, stored);
        QTextDocument reopened;
        reopened.setDefaultFont(defaultFont());
        RtfReader::read(again, reopened);
        QCOMPARE(describeDocument(reopened), describeDocument(shown));
        QCOMPARE(shown.blockCount(), document.blockCount());
    }
}

void RtfWriterTest::picturesKeepTheirBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("blip");
    QTest::newRow("PNG") << pictureBytes("PNG", QSize(30, 20), 0xff336699) << QByteArray("\\pngblip");
    QTest::newRow("JPEG") << pictureBytes("JPEG", QSize(30, 20), 0xff996633) << QByteArray("\\jpegblip");
}

void RtfWriterTest::picturesKeepTheirBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, blip);
    QTextDocument document;
    QTextCursor cursor(&document);
    cursor.insertText(QStringLiteral("before "));
    QTextImageFormat picture = TextPicture::pictureFormat(bytes);
    // Without a size argument, pictureFormat shows a picture at its natural size.
    QCOMPARE(QSizeF(picture.width(), picture.height()), QSizeF(30, 20));
    picture.setWidth(60);
    picture.setHeight(40);
    cursor.insertImage(picture);
    // Two pictures in a row with the same format: Qt merges them into one fragment of two object
    // characters, and the writer must still write both.
    cursor.insertImage(picture);
    cursor.insertText(QStringLiteral(" after"));
    const QByteArray rtf = RtfWriter::write(document);
    // picw and pich hold the pixels of the encoded picture, 30 by 20. The goals hold the shown
    // size in twips: 60 * 15 = 900 and 40 * 15 = 600.
    QVERIFY(rtf.contains(blip + "\\picw30\\pich20\\picwgoal900\\pichgoal600"));
    QTextDocument read;
    RtfReader::read(rtf, read);
    QCOMPARE(read.toPlainText(), QStringLiteral("before \uFFFC\uFFFC after"));
    // The first fragment is the text before the pictures, so the iterator is advanced once to
    // reach them.
    const QTextFragment fragment = read.begin().begin().operator++().fragment();
    const QTextImageFormat kept = fragment.charFormat().toImageFormat();
    // The encoded bytes themselves come back, so the picture is not decoded and encoded again on
    // the way, which would degrade a JPEG.
    QCOMPARE(kept.property(TextPicture::EncodedProperty).toByteArray(), bytes);
    QCOMPARE(QSizeF(kept.width(), kept.height()), QSizeF(60, 40));
    QCOMPARE(fragment.length(), 2);
}

void RtfWriterTest::picturesLargerThanShownKeepTheirProportion()
{
    // 4 by 100 pixels has the same proportion as the 1200 by 30000 given below, so the test gets a
    // huge nominal size from a tiny picture.
    const QByteArray bytes = pictureBytes("PNG", QSize(4, 100), 0xff123456);
    QTextDocument document;
    // A full-page screenshot: 1200 by 30000 pixels.
    QTextCursor(&document).insertImage(TextPicture::pictureFormat(bytes, QSizeF(1200, 30000)));
    const QTextImageFormat shown = document.begin().begin().fragment().charFormat().toImageFormat();
    QCOMPARE(shown.height(), TextPicture::MaxShownPixels);
    // The height is cut to the limit and the width is scaled by the same factor.
    QCOMPARE(shown.width(), 1200 * TextPicture::MaxShownPixels / 30000);
    const QByteArray rtf = RtfWriter::write(document);
    QTextDocument read;
    RtfReader::read(rtf, read);
    // Writing what was read gives the same bytes, so neither the limit nor the rounding to twips
    // shrinks the picture a second time.
    QCOMPARE(RtfWriter::write(read), rtf);
    // Sizes another program wrote larger than that come in smaller, in proportion.
    QTextDocument large;
    // The goals are 18000 / 15 = 1200 by 450000 / 15 = 30000 pixels, the same size as above, but
    // this time the reader has to apply the limit.
    RtfReader::read("{\\rtf1{\\pict\\pngblip\\picwgoal18000\\pichgoal450000 " + bytes.toHex() + "}}", large);
    const QTextImageFormat fitted = large.begin().begin().fragment().charFormat().toImageFormat();
    QCOMPARE(qRound(fitted.height()), 8448);
    // Within the twip the stored size is rounded to.
    QVERIFY(qAbs(fitted.width() - 18000.0 / 450000 * 8448) < 1.0 / 15);
}

void RtfWriterTest::photosAreShownUpright()
{
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    // Without this support the file would hold no orientation and the sizes expected below could
    // not appear, so the test is skipped instead of failing.
    if (!writer.supportsOption(QImageIOHandler::ImageTransformation))
        QSKIP("Qt's JPEG writer does not write an orientation");
    writer.setTransformation(QImageIOHandler::TransformationRotate90);
    QVERIFY(writer.write(image));
    // Taken turned, as a phone holds it: shown 20 wide and 40 high.
    QCOMPARE(TextPicture::naturalSize(bytes), QSize(20, 40));
    QCOMPARE(TextPicture::decode(bytes).size(), QSize(20, 40));
    // The requested size refers to the upright picture, so it is given as width by height after
    // turning.
    QCOMPARE(TextPicture::decode(bytes, QSize(10, 20)).size(), QSize(10, 20));
}

void RtfWriterTest::indentOfAParagraphIsItsLeftMargin()
{
    QTextDocument document;
    QTextCursor cursor(&document);
    QTextBlockFormat format;
    format.setIndent(2);
    format.setLeftMargin(10);
    cursor.setBlockFormat(format);
    cursor.insertText(QStringLiteral("x"));
    // RTF has one left indent, so the margin and the indent steps are added before converting to
    // twips: with an indent width of 40 pixels, (10 + 2 * 40) * 15 = 1350. The space after the
    // number keeps a longer number with the same first digits from matching.
    QVERIFY(RtfWriter::write(document).contains(
        "\\li" + QByteArray::number(qRound((10 + 2 * document.indentWidth()) * 15)) + ' '));
}

void RtfWriterTest::linkWithoutUnderlineStaysSo()
{
    QTextDocument document;
    QTextCharFormat link;
    link.setAnchor(true);
    link.setAnchorHref(QStringLiteral("https://e.org/"));
    QTextCursor(&document).insertText(QStringLiteral("plain link"), link);
    QTextDocument read;
    RtfReader::read(RtfWriter::write(document), read);
    // The link comes back blue although no colour was set, but with no underline in its
    // description.
    QCOMPARE(describeDocument(read), QStringLiteral("{fg:#0000ff,a:https://e.org/}plain link"));
}

void RtfWriterTest::unshownPictureIsWrittenBackAsItWas()
{
    // A metafile with a line break and a nested group in its data, so that keeping the group as it
    // was can be told apart from rebuilding it from parsed values.
    const QByteArray group = "{\\pict\\wmetafile8\\picw2000\\pich1000\\picwgoal1500\\pichgoal750 "
                             "0100090000036e00\r\n{\\*\\blipuid 1234}0400}";
    QTextDocument read;
    RtfReader::read("{\\rtf1 a" + group + "b}", read);
    // The size comes from the goals: 1500 / 15 = 100 and 750 / 15 = 50. Only the first 14
    // characters are compared, which end just after the size.
    QCOMPARE(describeDocument(read).left(14), QStringLiteral("a[kept 100x50 "));
    const QByteArray rtf = RtfWriter::write(read);
    // The text runs before and after are closed and opened around the group, which stands between
    // them unchanged, line break included.
    QVERIFY2(rtf.contains("a}" + group + "{b}"), rtf.constData());

    // What stored RTF holds is 7-bit: binary data is kept as hex, and other bytes outside
    // ASCII, no part of the picture, become blanks.
    QTextDocument binary;
    // \bin3 makes the next three bytes raw data: 01, 80 and the first closing brace, which is 7d
    // and does not end the group. The reader must count bytes here instead of matching braces. The
    // literal is split after \xff because the digits that follow would otherwise be taken into the
    // hex escape.
    RtfReader::read(QByteArray("{\\rtf1 {\\pict\\wmetafile8\\bin3 \x01\x80}}{\\pict\\emfblip \xff" "0102}}"), binary);
    const QByteArray kept = RtfWriter::write(binary);
    QVERIFY2(kept.contains("{\\pict\\wmetafile8 01807d}{\\pict\\emfblip  0102}"), kept.constData());
}

void RtfWriterTest::tablesBecomeTabSeparatedLines()
{
    QTextDocument document;
    document.setDefaultFont(defaultFont());
    document.setHtml(QStringLiteral("<p>before</p><table><tr><td>a</td><td><b>b</b></td></tr>"
                                    "<tr><td>c<p>c2</p></td><td></td></tr></table><p>after</p>"));
    QTextDocument read;
    read.setDefaultFont(defaultFont());
    RtfReader::read(RtfWriter::write(document), read);
    // Each row becomes one paragraph with tabs between its cells. A paragraph break inside a cell
    // becomes a line break, so c and c2 stay in one row, and the empty last cell leaves a trailing
    // tab. Only the paragraphs outside the table have spacing: 12 pixels * 15 = 180 twips.
    QCOMPARE(describeDocument(read),
             QStringLiteral("[sb=180 sa=180]before¶a\t{b}b¶c⏎c2\t¶[sb=180 sa=180]after"));
}

void RtfWriterTest::listsAreStandardListMarkup()
{
    QTextDocument document;
    document.setHtml(QStringLiteral("<ol><li>one</li><li>two</li></ol><ul><li>dot</li></ul>"));
    const QByteArray rtf = RtfWriter::write(document);
    QVERIFY(rtf.contains("{\\*\\listtable"));
    // A paragraph refers to its list through an override: \ls1 names the override, which names the
    // list by its id. The three numbers must agree or a reader finds no list.
    QVERIFY(rtf.contains("{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}"));
    QVERIFY(rtf.contains("\\ls1\\ilvl0"));
    // Readers without lists show the numbers and bullets.
    QVERIFY(rtf.contains("{\\pntext\\f0 1.\\tab}{one}"));
    QVERIFY(rtf.contains("{\\pntext\\f0 2.\\tab}{two}"));
    QVERIFY(rtf.contains("{\\pntext\\f0 \\u8226?\\tab}{dot}"));
}

void RtfWriterTest::listItemNumbersForOlderReaders_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("items");
    QTest::addColumn<QByteArray>("last");
    QTest::newRow("decimal") << int(QTextListFormat::ListDecimal) << 12 << QByteArray("12.");
    // After z, the 26th, numbering goes on with two letters: 27 is aa and 28 is ab.
    QTest::newRow("lower alpha past z") << int(QTextListFormat::ListLowerAlpha) << 28 << QByteArray("ab.");
    QTest::newRow("upper alpha") << int(QTextListFormat::ListUpperAlpha) << 3 << QByteArray("C.");
    QTest::newRow("lower roman") << int(QTextListFormat::ListLowerRoman) << 14 << QByteArray("xiv.");
    // 1994 is M + CM + XC + IV, so it covers the subtractive forms for 900, 90 and 4.
    QTest::newRow("upper roman") << int(QTextListFormat::ListUpperRoman) << 1994 << QByteArray("MCMXCIV.");
}

void RtfWriterTest::listItemNumbersForOlderReaders()
{
    QFETCH(int, style);
    QFETCH(int, items);
    QFETCH(QByteArray, last);
    QTextDocument document;
    QTextCursor cursor(&document);
    QTextListFormat format;
    format.setStyle(static_cast<QTextListFormat::Style>(style));
    cursor.insertText(QStringLiteral("item"));
    // createList turns the current paragraph into item 1, which is why the loop adds items from
    // the second on.
    QTextList *list = cursor.createList(format);
    for (int item = 1; item < items; ++item) {
        cursor.insertBlock();
        cursor.insertText(QStringLiteral("item"));
        list->add(cursor.block());
    }
    const QByteArray rtf = RtfWriter::write(document);
    // The closing brace of the document right after \par ties the match to the last paragraph, so
    // the number checked is that of the final item.
    QVERIFY(rtf.contains("{\\pntext\\f0 " + last + "\\tab}{item}\\par\r\n}"));
}

void RtfWriterTest::linksAreHyperlinkFields()
{
    QTextDocument document;
    QTextCharFormat link;
    link.setAnchor(true);
    link.setAnchorHref(QStringLiteral("https://e.org/\"q\""));
    QTextCursor(&document).insertText(QStringLiteral("go"), link);
    const QByteArray rtf = RtfWriter::write(document);
    const QByteArray field =
        "{\\field{\\*\\fldinst{HYPERLINK \"https://e.org/\\\\\"q\\\\\"\"}}{\\fldrslt {\\ulnone go}}}";
    QVERIFY2(rtf.contains(field), rtf.constData());
}

void RtfWriterTest::fontNamesAreEscaped()
{
    QTextDocument document;
    QTextCharFormat format;
    format.setFontFamilies({QStringLiteral("明朝;{x}")});
    QTextCursor(&document).insertText(QStringLiteral("m"), format);
    const QByteArray rtf = RtfWriter::write(document);
    // The two CJK characters become decimal codes (U+660E = 26126, U+671D = 26397). The semicolon
    // of the name is written as \'3b, as a bare one would end the font's entry early; the last one
    // is the real end.
    QVERIFY2(rtf.contains("\\fnil\\fcharset0 \\u26126?\\u26397?\\'3b\\{x\\};}"), rtf.constData());
}

// Supplies main() with the Qt application object that fonts and text documents need. As the
// Q_OBJECT class is defined in this source file, its moc code has to be included after it.
QTEST_MAIN(RtfWriterTest)
#include "rtfwriter_test.moc"
