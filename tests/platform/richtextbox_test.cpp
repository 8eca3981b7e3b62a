/*
 * Exercises the rich text box from outside: RTF goes in and out, keys and menu entries change the
 * formatting, text is saved to files, and selections go to the printer and the clipboard. Most
 * results are compared through describeDocument, which turns a document into a short text. In it
 * {b}, {i}, {u} and {s} mark bold, italic, underlined and struck-out runs, [c] marks a centred
 * paragraph and ¶ stands between paragraphs. Comparing descriptions and not RTF bytes leaves the
 * writer free in its exact wording.
 */
#include "platform/richtextbox.h"

#include "platform/rtf/rtfreader.h"
#include "support/documentdescription.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>

#include <sys/stat.h>
#include <unistd.h>

// Each test builds its own box, so text, selection and modified flag do not carry over. The
// clipboard is shared by the whole process, so the tests that use it fill it themselves first.
class RichTextBoxTest : public QObject
{
    Q_OBJECT

private slots:
    void designFont();
    void rtfInAndOut();
    void modifiedFlag();
    void formattingKeys_data();
    void formattingKeys();
    void formattingKeysDoNothingWhenReadOnly();
    void contextMenu();
    void saveFileAsText();
    void saveFileReplacesExistingFile();
    void saveFileFailureLeavesOldFile();
    void saveFileIntoMissingFolderFails();
    void rightMargin_data();
    void rightMargin();
    void printableDocument();
    void pastedRtfKeepsFormatting();
    void copiedSelectionOffersRtf();
};

// The font the box asks for and the one the system finds are checked apart: families() gives the
// request, QFontInfo the match. The second check therefore needs Liberation Serif to be installed.
void RichTextBoxTest::designFont()
{
    RichTextBox box;
    QCOMPARE(box.font().pointSizeF(), 9.75);
    QCOMPARE(box.font().weight(), QFont::Normal);
    QVERIFY(!box.font().italic());
    QVERIFY(box.font().families().startsWith(QStringLiteral("Times New Roman")));
    // On Linux the metric twin stands in for Times New Roman.
    QCOMPARE(QFontInfo(box.font()).family(), QStringLiteral("Liberation Serif"));
    QCOMPARE(box.backgroundRole(), QPalette::Base);
}

void RichTextBoxTest::rtfInAndOut()
{
    RichTextBox box;
    box.setTextRTF(QByteArray(R"({\rtf1{\fonttbl{\f0 Arial;}}plain \b bold\b0\par \qc centre})"));
    QCOMPARE(describeDocument(*box.document()), QStringLiteral("plain {b}bold¶[c]centre"));
    RichTextBox second;
    // The box's own RTF feeds a second box, so the reader and writer must agree on bold, paragraph
    // breaks and alignment.
    second.setTextRTF(box.textRTF());
    QCOMPARE(describeDocument(*second.document()), describeDocument(*box.document()));
    // Text without formatting shows in the box's own font.
    QCOMPARE(QFontInfo(box.document()->begin().charFormat().font().resolve(box.document()->defaultFont()))
                 .pointSizeF(),
             9.75);
}

// Loading RTF leaves the flag clear, typing sets it, and setModified clears it again, as after a
// save.
void RichTextBoxTest::modifiedFlag()
{
    RichTextBox box;
    box.setTextRTF(QByteArray(R"({\rtf1 text})"));
    QVERIFY(!box.isModified());
    box.moveCursor(QTextCursor::End);
    QTest::keyClicks(&box, QStringLiteral("!"));
    QVERIFY(box.isModified());
    box.setModified(false);
    QVERIFY(!box.isModified());
    box.selectAll();
    box.toggleBold();
    QVERIFY2(box.isModified(), "a change of formatting is a change too");
}

// Each expected text starts with a marker of three characters, such as {b}; the test below cuts it
// off with left(3), so a longer marker would break that check.
void RichTextBoxTest::formattingKeys_data()
{
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<QString>("expected");
    QTest::newRow("Ctrl+B") << QKeySequence(Qt::CTRL | Qt::Key_B) << QStringLiteral("{b}abc");
    QTest::newRow("Ctrl+I") << QKeySequence(Qt::CTRL | Qt::Key_I) << QStringLiteral("{i}abc");
    QTest::newRow("Ctrl+U") << QKeySequence(Qt::CTRL | Qt::Key_U) << QStringLiteral("{u}abc");
}

void RichTextBoxTest::formattingKeys()
{
    QFETCH(QKeySequence, keys);
    QFETCH(QString, expected);
    RichTextBox box;
    box.setPlainText(QStringLiteral("abc"));
    box.selectAll();
    QTest::keySequence(&box, keys);
    QCOMPARE(describeDocument(*box.document()), expected);
    // Pressing it again takes the formatting off.
    QTest::keySequence(&box, keys);
    // Switching off may leave some other marker in the description, so markers are stripped before
    // the text is compared. The next check then makes sure that the original marker is gone.
    QCOMPARE(describeDocument(*box.document()).remove(QRegularExpression(QStringLiteral("\\{.*\\}"))),
             QStringLiteral("abc"));
    QVERIFY(!describeDocument(*box.document()).startsWith(expected.left(3)));
}

// The key acts on a full selection, so only the read-only state can be what keeps the text plain.
void RichTextBoxTest::formattingKeysDoNothingWhenReadOnly()
{
    RichTextBox box;
    box.setPlainText(QStringLiteral("abc"));
    box.setReadOnly(true);
    box.selectAll();
    QTest::keySequence(&box, QKeySequence(Qt::CTRL | Qt::Key_B));
    QCOMPARE(describeDocument(*box.document()), QStringLiteral("abc"));
}

void RichTextBoxTest::contextMenu()
{
    RichTextBox box;
    box.setPlainText(QStringLiteral("abc"));
    box.selectAll();
    // The caller owns the menu that is returned.
    std::unique_ptr<QMenu> menu(box.createFormattingMenu(nullptr));
    QStringList items;
    // Separators become dashes, so the comparison covers grouping and order as well as the labels.
    for (QAction *action : menu->actions())
        items << (action->isSeparator() ? QStringLiteral("-") : action->text());
    QCOMPARE(items, (QStringList{QStringLiteral("Cu&t"), QStringLiteral("&Copy"),
                                 QStringLiteral("&Paste"), QStringLiteral("&Delete"),
                                 QStringLiteral("Insert Pictur&e..."),
                                 QStringLiteral("-"), QStringLiteral("Select &All"),
                                 QStringLiteral("-"), QStringLiteral("&Bold"),
                                 QStringLiteral("&Italic"), QStringLiteral("&Underline"),
                                 QStringLiteral("St&rikeout"), QStringLiteral("&Font..."),
                                 QStringLiteral("C&olour..."), QStringLiteral("-"),
                                 QStringLiteral("Align &Left"), QStringLiteral("&Centre"),
                                 QStringLiteral("Align &Right")}));
    // Positions count separators and start at 0: Delete is 3, Strikeout 11 and Centre 16. A new
    // entry higher up shifts them, and these numbers must follow.
    menu->actions().at(11)->trigger(); // Strikeout
    QCOMPARE(describeDocument(*box.document()), QStringLiteral("{s}abc"));
    menu->actions().at(16)->trigger(); // Centre
    QCOMPARE(describeDocument(*box.document()), QStringLiteral("[c]{s}abc"));
    // The selection made at the start has to survive the two formatting commands, or Delete would
    // not empty the box.
    menu->actions().at(3)->trigger(); // Delete
    QCOMPARE(box.toPlainText(), QString());
}

void RichTextBoxTest::saveFileAsText()
{
    QTemporaryDir dir;
    RichTextBox box;
    box.setTextRTF(QByteArray(R"({\rtf1 \b Gr\'fc\'dfe\b0\par zweite\line Zeile\tab \u8364?})"));
    const QString path = dir.filePath(QStringLiteral("entry"));
    QString error;
    QVERIFY(box.SaveFile(path, RichTextBox::Text, &error));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("Gr\xc3\xbc\xc3\x9f""e\nzweite\nZeile\t\xe2\x82\xac"));
}

void RichTextBoxTest::saveFileReplacesExistingFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old.txt"));
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    // Longer than the new text on purpose, so a save that did not cut the file off would leave a
    // tail.
    old.write("a much longer old content that must disappear");
    old.close();
    // Readable by everyone, so that keeping the old file's permissions would show up below.
    QVERIFY(old.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                               QFileDevice::ReadOther));
    RichTextBox box;
    box.setPlainText(QStringLiteral("new"));
    QVERIFY(box.SaveFile(path, RichTextBox::Text));
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("new"));
    // An entry saved as a file is private, whatever the file it replaced or the umask allowed.
    const auto mode = [](const QString &file) {
        struct stat status {};
        return ::stat(QFile::encodeName(file).constData(), &status) == 0 ? status.st_mode & 0777 : 0u;
    };
    QCOMPARE(mode(path), 0600u);
    const QString fresh = dir.filePath(QStringLiteral("fresh.txt"));
    QVERIFY(box.SaveFile(fresh, RichTextBox::Text));
    QCOMPARE(mode(fresh), 0600u);
}

void RichTextBoxTest::saveFileFailureLeavesOldFile()
{
    if (geteuid() == 0)
        QSKIP("root writes into read-only folders");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kept.txt"));
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("keep me");
    old.close();
    // The folder loses its write permission while the file keeps its own. Writing straight into
    // the old file would still work, so the expected failure shows that SaveFile does not do that.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    RichTextBox box;
    box.setPlainText(QStringLiteral("new"));
    QString error;
    QVERIFY(!box.SaveFile(path, RichTextBox::Text, &error));
    QVERIFY(!error.isEmpty());
    // Given back so that the temporary folder can be removed when the test ends.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("keep me"));
}

// SaveFile reports the missing folder through its result and the error text, and must not create
// it.
void RichTextBoxTest::saveFileIntoMissingFolderFails()
{
    QTemporaryDir dir;
    RichTextBox box;
    box.setPlainText(QStringLiteral("new"));
    QString error;
    QVERIFY(!box.SaveFile(dir.filePath(QStringLiteral("missing/entry.txt")), RichTextBox::Text, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("missing"))));
}

// The printing margin is 7604.788 / 15 = 506.99 pixels, which rounds to 507. In the zero row the
// width is not compared, since the box wraps at its own edge.
void RichTextBoxTest::rightMargin_data()
{
    QTest::addColumn<double>("twips");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("width");
    QTest::newRow("printing margin") << 7604.788 << int(QTextEdit::FixedPixelWidth) << 507;
    QTest::newRow("zero wraps at the box") << 0.0 << int(QTextEdit::WidgetWidth) << 0;
}

void RichTextBoxTest::rightMargin()
{
    QFETCH(double, twips);
    QFETCH(int, mode);
    QFETCH(int, width);
    RichTextBox box;
    box.setRightMargin(twips);
    // The margin reads back exactly as set; only the wrap width is rounded to pixels.
    QCOMPARE(box.RightMargin(), twips);
    QCOMPARE(int(box.lineWrapMode()), mode);
    if (mode == QTextEdit::FixedPixelWidth)
        QCOMPARE(box.lineWrapColumnOrWidth(), width);
}

void RichTextBoxTest::printableDocument()
{
    RichTextBox box;
    // The first space after \b0 just ends the control word; the second is text and keeps the words
    // apart.
    box.setTextRTF(QByteArray(R"({\rtf1 one \b two\b0  three})"));
    QCOMPARE(box.printableDocument()->toPlainText(), QStringLiteral("one two three"));
    QTextCursor cursor = box.textCursor();
    // "one " takes positions 0 to 3, so 4 to 7 selects "two". With a selection, printableDocument
    // gives only that part, formatting and default font included.
    cursor.setPosition(4);
    cursor.setPosition(7, QTextCursor::KeepAnchor);
    box.setTextCursor(cursor);
    const auto part = box.printableDocument();
    QCOMPARE(describeDocument(*part), QStringLiteral("{b}two"));
    QCOMPARE(part->defaultFont().pointSizeF(), 9.75);

    // SelPrint renders onto a paged device; the PDF holds only the selection.
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        QSKIP("pdftotext is not installed");
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    {
        // The writer completes the PDF when it is destroyed, so the block must end before
        // pdftotext opens the file.
        QPdfWriter writer(pdf);
        box.SelPrint(writer);
    }
    QProcess process;
    process.start(pdftotext, {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    QVERIFY(process.waitForFinished());
    const QString printed = QString::fromUtf8(process.readAllStandardOutput());
    // Only the start is compared, because pdftotext adds line and page breaks after the text.
    QVERIFY2(printed.startsWith(QStringLiteral("two")), qPrintable(printed));
    QVERIFY(!printed.contains(QStringLiteral("one")));
}

void RichTextBoxTest::pastedRtfKeepsFormatting()
{
    RichTextBox box;
    box.setPlainText(QStringLiteral("x"));
    box.moveCursor(QTextCursor::End);
    // The clipboard takes the data over.
    auto *data = new QMimeData;
    // The clipboard offers both RTF and plain text. Italic in the result shows that the box chose
    // the RTF, and the x before it must stay plain.
    data->setData(QStringLiteral("text/rtf"), QByteArray(R"({\rtf1 \i pasted\i0  text})"));
    data->setText(QStringLiteral("pasted text"));
    QApplication::clipboard()->setMimeData(data);
    QVERIFY(box.canPaste());
    box.paste();
    QCOMPARE(describeDocument(*box.document()), QStringLiteral("x{i}pasted text"));
}

void RichTextBoxTest::copiedSelectionOffersRtf()
{
    RichTextBox box;
    box.setTextRTF(QByteArray(R"({\rtf1 a\b bold\b0 c})"));
    QTextCursor cursor = box.textCursor();
    // The text is "aboldc", so positions 1 to 5 cover exactly the bold word.
    cursor.setPosition(1);
    cursor.setPosition(5, QTextCursor::KeepAnchor);
    box.setTextCursor(cursor);
    box.copy();
    const QMimeData *data = QApplication::clipboard()->mimeData();
    QVERIFY2(data->hasFormat(QStringLiteral("text/rtf")), qPrintable(data->formats().join(QLatin1Char(' '))));
    QCOMPARE(data->text(), QStringLiteral("bold"));
    QTextDocument copied;
    // The clipboard's RTF is read back into a separate document, which shows that it holds the
    // selection alone and still in bold.
    RtfReader::read(data->data(QStringLiteral("text/rtf")), copied);
    QCOMPARE(describeDocument(copied), QStringLiteral("{b}bold"));
}

// Widgets and the clipboard need a full application object, which this macro creates before the
// tests run.
QTEST_MAIN(RichTextBoxTest)
#include "richtextbox_test.moc"
