// Pictures, lists and links in the entry box, and what pasting and dropping bring into it.
#include "platform/richtextbox.h"

#include "platform/rtf/rtfreader.h"
#include "platform/rtf/textpicture.h"
#include "support/documentdescription.h"
#include "support/testpictures.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QUrl>

namespace {

// The returned path is empty when the file cannot be opened or is written short. The file closes
// as it goes out of scope, so the bytes are on disk before a caller hands the path on.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

// What the box shows, and what it shows again once its text is saved and reopened.
QString shownAfterSaveAndReopen(const RichTextBox &box)
{
    // A second box is used so that only what the RTF carries can reach the description, and
    // nothing left over in the first box's document.
    RichTextBox reopened;
    reopened.setTextRTF(box.textRTF());
    return describeDocument(*reopened.document());
}

// The positions of the first character of the text in the box.
QPoint pointOf(RichTextBox &box, int position)
{
    // The caret rectangle is in the viewport's coordinates, so the point suits clicks sent to
    // box.viewport(). Its centre lies on the left edge of the character at the position, and two
    // pixels to the right put the point on the character itself. The box should be shown at its
    // size first, or the layout may still move.
    QTextCursor cursor(box.document());
    cursor.setPosition(position);
    return box.cursorRect(cursor).center() + QPoint(2, 0);
}

// The box as a drop or paste reaches it.
class DropTarget : public RichTextBox
{
public:
    using RichTextBox::canInsertFromMimeData;
    using RichTextBox::insertFromMimeData;
};

} // namespace

// Records the links the system would have opened.
class LinkOpener : public QObject
{
    Q_OBJECT

public:
    // Kept in the order they were opened. A test that expects a refusal looks for this list
    // staying as long as it was.
    QList<QUrl> opened;

public slots:
    // QDesktopServices calls this by its name, given as "open" to setUrlHandler, so it has to stay
    // a slot taking one QUrl.
    void open(const QUrl &url) { opened.append(url); }
};

// QTest runs each private slot as a test and takes the rows of a test from the slot of the same
// name ending in _data. The tests build their own boxes, so they share only what is global: the
// clipboard and the URL handlers.
class RichTextContentTest : public QObject
{
    Q_OBJECT

private slots:
    void pastedContentIsWhatIsKept_data();
    void pastedContentIsWhatIsKept();
    void pictureFiles_data();
    void pictureFiles();
    void droppedPictureFiles();
    void pictureIsShownScaledToTheTextWidth();
    void unshownPictureIsKeptAndShownAsPlaceholder();
    void printedPictures();
    void linksOpenByControlClickOnly();
    void onlyWebAndMailLinksOpen_data();
    void onlyWebAndMailLinksOpen();
};

void RichTextContentTest::pastedContentIsWhatIsKept_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("data");
    // What the box must show, part by part in this order.
    QTest::addColumn<QStringList>("shown");

    // The picture travels inside the HTML as a data URL, so the row needs neither a file nor the
    // network.
    const QByteArray png = pictureBytes("PNG", QSize(12, 8), Qt::red);
    const QString dataUrl = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
    // The leading x is the text already in the box, and the list begins a paragraph of its own
    // after it. A picture's part stops after its size and the next part starts at the closing
    // bracket, so what the description holds in between is not compared. Table cells come out
    // parted by tabs and rows by paragraphs.
    QTest::newRow("HTML with a list, a link, a picture and a table")
        << QStringLiteral("text/html")
        << QStringLiteral("<ul><li>one</li><li>two</li></ul><p><a href=\"https://e.org/\">link</a> "
                          "<img src=\"%1\"></p><table><tr><td>a</td><td>b</td></tr>"
                          "<tr><td>c</td><td>d</td></tr></table>")
               .arg(dataUrl)
               .toUtf8()
        << QStringList{QStringLiteral("x¶[disc/1 "), QStringLiteral("]one¶[disc/1 "),
                       QStringLiteral("]two¶"), QStringLiteral("{u,fg:#0000ff,a:https://e.org/}link [pic 12x8 "),
                       QStringLiteral("]¶a\tb¶c\td")};
    // The width and height given do not earn the picture a place: nothing stands between "see "
    // and "here". The first pasted paragraph joins the x before it.
    QTest::newRow("HTML picture on the web is left out")
        << QStringLiteral("text/html")
        << QByteArray("<p>see <img src=\"https://e.org/a.png\" width=\"10\" height=\"10\">here</p>")
        << QStringList{QStringLiteral("xsee here")};
    // The picture is 12 by 8, so a width of 24 doubles it and the height follows as 16.
    QTest::newRow("HTML picture given a width only keeps its proportion")
        << QStringLiteral("text/html")
        << QStringLiteral("<img src=\"%1\" width=\"24\">").arg(dataUrl).toUtf8()
        << QStringList{QStringLiteral("x[pic 24x16 ")};
    // The outcome is the same whether or not the file exists, as neither case yields a picture.
    // The letters on both sides then join.
    QTest::newRow("HTML local picture file that is no picture is left out")
        << QStringLiteral("text/html") << QByteArray("a<img src=\"file:///etc/hostname\">b")
        << QStringList{QStringLiteral("xab")};
    // Reading /dev/zero never comes to an end, so a paste that tried to load either address would
    // hang here instead of failing a comparison.
    QTest::newRow("HTML naming a device as a picture and a style sheet")
        << QStringLiteral("text/html")
        << QByteArray("<html><head><link rel=\"stylesheet\" href=\"file:///dev/zero\"></head>"
                      "<body>a<img src=\"file:///dev/zero\">b</body></html>")
        << QStringList{QStringLiteral("xab")};
    // Only the x is looked for. The weight of this row is on the last comparison of the test:
    // whatever the box shows of the background has to survive saving and reopening.
    QTest::newRow("HTML background of a paragraph")
        << QStringLiteral("text/html")
        << QByteArray("<p style=\"background-color:#ff0000\">red</p>") << QStringList{QStringLiteral("x")};
    // The paragraphs name \ls1, the override leads from there to list 3, and its first level has
    // the decimal format. The numbers 1. and 2. are therefore worked out from the tables, as the
    // text carries none.
    QTest::newRow("RTF with a numbered list")
        << QStringLiteral("text/rtf")
        << QByteArray(R"({\rtf1{\*\listtable{\list{\listlevel\levelnfc0}\listid3}}{\*\listoverridetable{\listoverride\listid3\ls1}})"
                      R"(\pard\ls1 a\par\pard\ls1 b\par})")
        << QStringList{QStringLiteral("x¶[decimal/1 1.]a¶[decimal/1 2.]b")};
    QTest::newRow("a picture alone") << QStringLiteral("image/png") << png
                                     << QStringList{QStringLiteral("x[pic 12x8 ")};
}

void RichTextContentTest::pastedContentIsWhatIsKept()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, data);
    QFETCH(QStringList, shown);
    RichTextBox box;
    box.setPlainText(QStringLiteral("x"));
    // The cursor goes behind the x, so the paste has to continue existing text and not fill an
    // empty box.
    box.moveCursor(QTextCursor::End);
    auto *mime = new QMimeData;
    if (type == QLatin1String("text/html"))
        mime->setHtml(QString::fromUtf8(data));
    else
        mime->setData(type, data);
    // The clipboard takes ownership of the data, which is why it is made with new and not deleted
    // here.
    QApplication::clipboard()->setMimeData(mime);
    QVERIFY(box.canPaste());
    box.paste();
    const QString description = describeDocument(*box.document());
    // The search for a part starts where the last one ended, so the parts must appear in their
    // order and cannot overlap. Text between them is allowed.
    qsizetype at = 0;
    for (const QString &part : shown) {
        const qsizetype found = description.indexOf(part, at);
        QVERIFY2(found >= 0, qPrintable(part + QStringLiteral(" is not in ") + description));
        at = found + part.size();
    }
    // What is shown after the paste is what a saved and reopened entry shows.
    QCOMPARE(shownAfterSaveAndReopen(box), description);
}

void RichTextContentTest::pictureFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    // An empty refusal means the picture must go in. Otherwise it is the exact message the box has
    // to report.
    QTest::addColumn<QString>("refusal");
    QTest::newRow("PNG") << QStringLiteral("a.png") << pictureBytes("PNG", QSize(5, 4), Qt::blue)
                         << QString();
    QTest::newRow("JPEG") << QStringLiteral("a.jpg") << pictureBytes("JPEG", QSize(5, 4), Qt::blue)
                          << QString();
    // No refusal is expected, and the test then looks for \pngblip in the stored RTF, since only
    // names ending in .jpg are expected as JPEG.
    QTest::newRow("BMP becomes PNG") << QStringLiteral("a.bmp")
                                     << pictureBytes("BMP", QSize(5, 4), Qt::blue) << QString();
    // The name promises a PNG and the bytes are text, so the content has to decide.
    QTest::newRow("not a picture")
        << QStringLiteral("notes.png") << QByteArray("just text")
        << QStringLiteral("\"notes.png\" is not a picture that can be inserted. Choose a PNG or JPEG picture.");
    // A valid picture is padded with 20 * 1024 * 1024 zero bytes, which puts the file over the
    // limit by just the length of the picture itself. The start of the file is a readable PNG, so
    // the size is what must refuse it.
    QByteArray large = pictureBytes("PNG", QSize(5, 4), Qt::blue);
    large.append(QByteArray(20 * 1024 * 1024, '\0'));
    QTest::newRow("over 20 MB") << QStringLiteral("big.png") << large
                                << QStringLiteral("The picture \"big.png\" is larger than 20 MB and cannot be inserted.");
    // Empty bytes tell the test to write no file at all. The end of the message is the system's
    // own text for a missing file.
    QTest::newRow("missing") << QStringLiteral("gone.png") << QByteArray()
                             << QStringLiteral("The picture \"gone.png\" could not be read: No such file or directory");
}

void RichTextContentTest::pictureFiles()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, refusal);
    QTemporaryDir dir;
    const QString path = bytes.isEmpty() ? dir.filePath(name) : writeFile(dir, name, bytes);
    RichTextBox box;
    box.setTextRTF(QByteArray(R"({\rtf1 ab})"));
    // Cleared so that isModified() answers for the insertion alone, in the refused case as well as
    // the accepted one.
    box.setModified(false);
    QTextCursor cursor = box.textCursor();
    // Position 1 lies between a and b, so a picture that went to the start or the end of the text
    // would be noticed.
    cursor.setPosition(1);
    box.setTextCursor(cursor);
    // The chooser stands in for the file dialog, which would wait for a person. It holds the path
    // by reference, which is sound because the box is declared after the path and so is destroyed
    // before it.
    box.setPictureChooser([&path](QWidget *) { return path; });
    QSignalSpy refused(&box, &RichTextBox::pictureRefused);
    // Through the context menu's item, as a person inserts one.
    std::unique_ptr<QMenu> menu(box.createFormattingMenu(nullptr));
    // The item is taken by its place, the fifth in the menu. The comparison of its text catches a
    // menu whose order has changed before a wrong item is triggered.
    QAction *insert = menu->actions().at(4);
    QCOMPARE(insert->text(), QStringLiteral("Insert Pictur&e..."));
    insert->trigger();
    // A refusal is reported exactly once and leaves both the text and the modified flag as they
    // were.
    if (!refusal.isEmpty()) {
        QCOMPARE(refused.size(), 1);
        QCOMPARE(refused.first().first().toString(), refusal);
        QCOMPARE(box.toPlainText(), QStringLiteral("ab"));
        QVERIFY(!box.isModified());
        return;
    }
    QCOMPARE(refused.size(), 0);
    QVERIFY(box.isModified());
    const QString shown = describeDocument(*box.document());
    QVERIFY2(shown.startsWith(QStringLiteral("a[pic 5x4 ")) && shown.endsWith(QStringLiteral("]b")),
             qPrintable(shown));
    QCOMPARE(shownAfterSaveAndReopen(box), shown);
    const QByteArray rtf = box.textRTF();
    // A JPEG stays a JPEG in the stored text. The PNG row and the BMP row both have to end up as
    // PNG.
    QVERIFY(rtf.contains(name.endsWith(QLatin1String(".jpg")) ? "\\jpegblip" : "\\pngblip"));
    // A cancelled dialog inserts nothing.
    box.setPictureChooser([](QWidget *) { return QString(); });
    // An empty path is how the chooser reports a cancelled dialog.
    box.choosePicture();
    QCOMPARE(describeDocument(*box.document()), shown);
}

void RichTextContentTest::droppedPictureFiles()
{
    QTemporaryDir dir;
    // Both files carry a picture's name, but only the first holds a picture. Dropping them
    // together shows that one refusal does not stop the other insertion.
    const QString good = writeFile(dir, QStringLiteral("a.png"), pictureBytes("PNG", QSize(3, 3), Qt::green));
    const QString bad = writeFile(dir, QStringLiteral("b.png"), QByteArray("no picture"));
    DropTarget box;
    QSignalSpy refused(&box, &RichTextBox::pictureRefused);
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(good), QUrl::fromLocalFile(bad)});
    QVERIFY(box.canInsertFromMimeData(&files));
    box.insertFromMimeData(&files);
    QVERIFY2(describeDocument(*box.document()).startsWith(QStringLiteral("[pic 3x3 ")),
             qPrintable(describeDocument(*box.document())));
    // One picture is one object replacement character in the plain text. The refused file leaves
    // neither its path nor a placeholder behind.
    QCOMPARE(box.toPlainText(), QString(QChar::ObjectReplacementCharacter));
    QCOMPARE(refused.size(), 1);
    // Files that are not pictures by their names are their paths as text, as before.
    QMimeData text;
    // Nothing writes this file, so the choice between picture and text can rest only on its name.
    text.setUrls({QUrl::fromLocalFile(dir.filePath(QStringLiteral("notes.txt")))});
    text.setText(QStringLiteral("notes.txt"));
    box.insertFromMimeData(&text);
    QVERIFY(box.toPlainText().endsWith(QStringLiteral("notes.txt")));
}

void RichTextContentTest::pictureIsShownScaledToTheTextWidth()
{
    RichTextBox box;
    box.resize(300, 200);
    box.show();
    QTextCursor cursor(box.document());
    // The two pictures have different formats, so they stay separate fragments: the wide one
    // first, the narrow one second.
    cursor.insertImage(TextPicture::pictureFormat(pictureBytes("PNG", QSize(1000, 500), Qt::red)));
    cursor.insertImage(TextPicture::pictureFormat(pictureBytes("PNG", QSize(40, 20), Qt::blue)));
    // The layout asks this handler how large a picture is when it places it. Asking it directly
    // gives the shown size without measuring pixels.
    QTextObjectInterface *handler =
        box.document()->documentLayout()->handlerForObject(QTextFormat::ImageObject);
    QVERIFY(handler);
    const QTextFormat wide = box.document()->begin().begin().fragment().charFormat();
    const QSizeF shown = handler->intrinsicSize(box.document(), 0, wide);
    // The exact text width depends on margins and perhaps a scroll bar, so only a range is
    // checked: narrower than the box, yet filling most of it.
    QVERIFY2(shown.width() < 300 && shown.width() > 200, qPrintable(QString::number(shown.width())));
    // The picture is twice as wide as high, and scaling must keep that. Rounding allows for
    // fractions in the scaled size.
    QCOMPARE(qRound(shown.height() * 2), qRound(shown.width()));
    const QTextFormat narrow = (++box.document()->begin().begin()).fragment().charFormat();
    // A picture that already fits is not enlarged to the text width.
    QCOMPARE(handler->intrinsicSize(box.document(), 1, narrow), QSizeF(40, 20));
    // The box draws the picture.
    const QImage drawn = box.viewport()->grab().toImage();
    // The scaled picture starts near the top left corner and is more than 100 pixels high, so this
    // point lies well inside it.
    QCOMPARE(drawn.pixelColor(40, 40), QColor(Qt::red));
    // It keeps its own size in what is stored.
    QVERIFY(box.textRTF().contains("\\picw1000\\pich500\\picwgoal15000\\pichgoal7500"));
}

void RichTextContentTest::unshownPictureIsKeptAndShownAsPlaceholder()
{
    // The goal sizes are in twips, 15 to a pixel at 96 dots per inch: 600 gives the 40 and 300 the
    // 20 in the description below.
    const QByteArray group = R"({\pict\emfblip\picwgoal600\pichgoal300 0102030405})";
    RichTextBox box;
    box.resize(300, 200);
    box.show();
    box.setTextRTF("{\\rtf1 a" + group + "b}");
    // The first 13 characters run up to the space after the size, so what follows it is not
    // compared.
    QCOMPARE(describeDocument(*box.document()).left(13), QStringLiteral("a[kept 40x20 "));
    QVERIFY(box.textRTF().contains(group));
    // Typing after the picture must not make the writer drop or rebuild the group: it has to come
    // back byte for byte.
    box.moveCursor(QTextCursor::End);
    box.insertPlainText(QStringLiteral(" more"));
    QVERIFY(box.textRTF().contains(group));
    // Grabbing the viewport forces a paint, so the code that draws the placeholder runs here.
    QVERIFY(!box.viewport()->grab().toImage().isNull());
}

void RichTextContentTest::printedPictures()
{
    RichTextBox box;
    box.setTextRTF("{\\rtf1 a{\\pict\\pngblip\\picwgoal600\\pichgoal300 " +
                   pictureBytes("PNG", QSize(40, 20), Qt::red).toHex() + "}b}");
    const auto printed = box.printableDocument();
    // The width makes the document lay itself out for the page it is painted on.
    printed->setTextWidth(200);
    QImage page(200, 100, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    printed->drawContents(&painter);
    painter.end();
    bool red = false;
    // How far right the picture begins depends on the width of the letter before it, so a row of
    // pixels is searched instead of one point being tested.
    for (int x = 0; x < 100 && !red; ++x)
        red = page.pixelColor(x, 15) == QColor(Qt::red);
    QVERIFY(red);

    // And a printout holds it.
    const QString pdfimages = QStandardPaths::findExecutable(QStringLiteral("pdfimages"));
    // The skip comes after the painted page was checked, so that part counts even where the tool
    // is absent.
    if (pdfimages.isEmpty())
        QSKIP("pdfimages is not installed");
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    {
        // The inner block ends the writer's life, which finishes the PDF before pdfimages reads
        // it.
        QPdfWriter writer(pdf);
        box.SelPrint(writer);
    }
    QProcess process;
    process.start(pdfimages, {QStringLiteral("-list"), pdf});
    QVERIFY(process.waitForFinished());
    const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // A heading of two lines, then a line per picture.
    QCOMPARE(lines.size(), 3);
    // The columns for width and height must hold the picture's own 40 by 20 pixels, so it was not
    // resampled for the printer.
    QVERIFY2(lines.last().contains(QRegularExpression(QStringLiteral("\\s40\\s+20\\s"))), qPrintable(lines.last()));
}

void RichTextContentTest::linksOpenByControlClickOnly()
{
    LinkOpener opener;
    // With a handler for https the link reaches the recorder and no browser starts.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &opener, "open");
    RichTextBox box;
    box.resize(400, 200);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.setTextRTF(QByteArray(R"({\rtf1 go {\field{\*\fldinst HYPERLINK "https://example.org/x"}{\fldrslt there}} now})"));
    // The text reads "go there now", so position 5 is the first e of "there", inside the link.
    const QPoint onLink = pointOf(box, 5);
    QCOMPARE(box.anchorAt(onLink), QStringLiteral("https://example.org/x"));
    QTest::mouseClick(box.viewport(), Qt::LeftButton, Qt::NoModifier, onLink);
    QVERIFY(opener.opened.isEmpty());
    // A plain click still does its usual work and puts the cursor where it fell.
    QCOMPARE(box.textCursor().position() >= 4, true);
    QTest::mouseClick(box.viewport(), Qt::LeftButton, Qt::ControlModifier, onLink);
    QCOMPARE(opener.opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/x"))});
    // Ctrl+click beside a link opens nothing.
    QTest::mouseClick(box.viewport(), Qt::LeftButton, Qt::ControlModifier, pointOf(box, 1));
    QCOMPARE(opener.opened.size(), 1);
    // The handler is global to the process while the opener ends with this function, so it has to
    // be taken back here.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

void RichTextContentTest::onlyWebAndMailLinksOpen_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("opens");
    QTest::newRow("https") << QStringLiteral("https://example.org/") << true;
    // The scheme is in capitals on purpose: it must be compared without regard to case.
    QTest::newRow("http") << QStringLiteral("HTTP://example.org/") << true;
    QTest::newRow("mail") << QStringLiteral("mailto:someone@example.org") << true;
    QTest::newRow("file") << QStringLiteral("file:///usr/bin/xterm") << false;
    QTest::newRow("script") << QStringLiteral("javascript:alert(1)") << false;
    // A target without a scheme names no web or mail address, so this row and the bookmark below
    // are refused too.
    QTest::newRow("relative path") << QStringLiteral("../run.sh") << false;
    QTest::newRow("bookmark") << QStringLiteral("#top") << false;
}

void RichTextContentTest::onlyWebAndMailLinksOpen()
{
    QFETCH(QString, target);
    QFETCH(bool, opens);
    LinkOpener opener;
    // The schemes to be refused get a handler as well. One that was opened by mistake is then
    // recorded, and not acted on by the system.
    for (const QString &scheme : {QStringLiteral("http"), QStringLiteral("https"),
                                  QStringLiteral("mailto"), QStringLiteral("file"),
                                  QStringLiteral("javascript")})
        QDesktopServices::setUrlHandler(scheme, &opener, "open");
    // The answer and the deed must agree: true comes with exactly one opened link, false with
    // none.
    QCOMPARE(RichTextBox::openLink(target), opens);
    QCOMPARE(opener.opened.size(), opens ? 1 : 0);
    for (const QString &scheme : {QStringLiteral("http"), QStringLiteral("https"),
                                  QStringLiteral("mailto"), QStringLiteral("file"),
                                  QStringLiteral("javascript")})
        QDesktopServices::unsetUrlHandler(scheme);
}

// The moc file is included below because classes with Q_OBJECT are defined in this source file
// itself.
QTEST_MAIN(RichTextContentTest)
#include "richtextcontent_test.moc"
