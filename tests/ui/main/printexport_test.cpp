/*
 * Prints and exports the entry on show through a main window whose dialogs are answered by test
 * doubles, then reads back what reached the disk. Except for the font test, which composes a
 * document directly, each test builds its own Window, so no diary, dialog answer or output file
 * carries over to the next. A test sets the dialog's answers first, then calls the menu handler or
 * triggers its action, and last checks the file, the recorded messages or the printer. Printed
 * pages are PDF files turned back into text by pdftotext.
 */
#include "openmainwindow.h"

#include "platform/entryprinter.h"
#include "platform/richtextbox.h"
#include "platform/transparentlabel.h"
#include "state/programstate.h"
#include "support/testservices.h"
#include "ui/main/entrybinding.h"

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

namespace {

// Members of the base are destroyed in reverse order: the main window goes first, while the state
// and services it was given still exist, and the temporary folder goes last.
struct Window : OpenMainWindow
{
    // The base constructor has already run, so the folder exists. The path has to be set before
    // the first print, and printedText reads the same path.
    Window() { doubles.commonDialog.pdfPath = directory.filePath(QStringLiteral("printed.pdf")); }

    void write(const QString &date, const QByteArray &rtf)
    {
        // Starts a new entry; the caption and text that follow belong to it until Command3_Click
        // saves them.
        main->Command1_Click();
        main->binding().setDateCaption(date);
        main->Entry->setTextRTF(rtf);
        // Set by hand so that the text counts as edited however setTextRTF leaves the flag.
        main->Entry->setModified(true);
        main->Command3_Click();
    }

    QString printedText() const
    {
        QProcess process;
        // The final dash sends the text to standard output, and the encoding matches the fromUtf8
        // below. A missing PDF gives an empty string, so a comparison with expected text then
        // fails.
        process.start(QStringLiteral("pdftotext"),
                      {QStringLiteral("-enc"), QStringLiteral("UTF-8"), QStringLiteral("-layout"),
                       doubles.commonDialog.pdfPath, QStringLiteral("-")});
        process.waitForFinished();
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    QString file(const QString &name) const
    {
        // A file that can't be opened reads as empty, the same as an empty one, so callers compare
        // with text that isn't empty. Without the Text flag, line ends arrive untranslated on
        // platforms that use two characters.
        QFile f(directory.filePath(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

};

} // namespace

class PrintExportTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void printsHeaderThenEntry();
    void printsOnlyTheSelection();
    void emptyDateLabel();
    void copiesReachThePrinter();
    void cancelPrintsNothing();
    void longEntrySpansPages();
    void headerInTheEntryFont();
    void saveAsProposesTheNameEveryTime();
    void saveAsWritesPlainText();
    void saveAsReplacesWithoutExtension();
    void saveAsCancelWritesNothing();
    void saveAsFailureIsReported();
};

void PrintExportTest::initTestCase()
{
    // A skip in initTestCase skips every test of the class, the export tests included.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is needed to read the printed pages");
}

void PrintExportTest::printsHeaderThenEntry()
{
    Window w;
    // A single space after an RTF control word is its delimiter and not text. Two follow the end
    // of the bold run, so one survives and the line reads "bold words."
    w.write(QStringLiteral("12-13-2026"), QByteArray(R"({\rtf1 Dear diary, \b bold\b0  words.})"));
    w.main->mnuPrint_Click();
    const QString printed = w.printedText();
    const QStringList lines = printed.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY2(lines.size() >= 2, qPrintable(printed));
    QCOMPARE(lines[0].trimmed(), QStringLiteral("Quillo 96 - Entry for 12-13-2026"));
    QCOMPARE(lines[1].trimmed(), QStringLiteral("Dear diary, bold words."));
    QCOMPARE(w.main->Entry->RightMargin(), 7604.788);
    QVERIFY(w.doubles.prompts.messages.isEmpty());
}

void PrintExportTest::printsOnlyTheSelection()
{
    Window w;
    w.write(QStringLiteral("d"), QByteArray(R"({\rtf1 first part SECOND PART})"));
    QTextCursor cursor = w.main->Entry->textCursor();
    // "first part " is 11 characters long and "SECOND PART" another 11, so positions 11 to 22
    // select just the capitals.
    cursor.setPosition(11);
    cursor.setPosition(22, QTextCursor::KeepAnchor);
    w.main->Entry->setTextCursor(cursor);
    w.main->mnuPrint_Click();
    const QString printed = w.printedText();
    QVERIFY2(printed.contains(QLatin1String("SECOND PART")), qPrintable(printed));
    QVERIFY(!printed.contains(QLatin1String("first part")));
    // The header is printed for a selection too.
    QVERIFY(printed.contains(QLatin1String("Quillo 96 - Entry for d")));
}

void PrintExportTest::emptyDateLabel()
{
    Window w;
    w.main->mnuPrint_Click();
    // No entry was written, so nothing follows "for"; trimming removes the space left there. With
    // no output at all, value(0) yields an empty string and the comparison fails cleanly.
    QCOMPARE(w.printedText().split(QLatin1Char('\n')).value(0).trimmed(), QStringLiteral("Quillo 96 - Entry for"));
}

void PrintExportTest::copiesReachThePrinter()
{
    Window w;
    w.doubles.commonDialog.copiesAnswer = 3;
    w.main->mnuPrint_Click();
    QCOMPARE(w.main->printer().copyCount(), 3);
}

void PrintExportTest::cancelPrintsNothing()
{
    Window w;
    w.doubles.commonDialog.cancelPrinter = true;
    // Going through the menu action also checks that it is connected to the handler.
    w.main->menu.mnuPrint->trigger();
    // Proves that the dialog was reached; without this, the missing PDF could just mean that
    // printing never began.
    QCOMPARE(w.doubles.commonDialog.printerDialogs, 1);
    QVERIFY(!QFile::exists(w.doubles.commonDialog.pdfPath));
    QCOMPARE(w.main->Entry->RightMargin(), 7604.788);
    QVERIFY(w.doubles.prompts.messages.isEmpty());
}

void PrintExportTest::longEntrySpansPages()
{
    Window w;
    QByteArray rtf = "{\\rtf1 ";
    for (int i = 1; i <= 300; ++i)
        rtf += "Line number " + QByteArray::number(i) + " of a long day.\\par ";
    rtf += "}";
    w.write(QStringLiteral("long"), rtf);
    w.main->mnuPrint_Click();
    const QString printed = w.printedText();
    // pdftotext ends each page with a form feed, so three of them mean at least three pages.
    QVERIFY2(printed.count(QLatin1Char('\f')) >= 3, "several pages");
    QVERIFY(printed.contains(QLatin1String("Line number 300 of a long day.")));
    // The last line above shows that no tail is lost; a count of one shows that the header isn't
    // repeated on later pages.
    QCOMPARE(printed.count(QLatin1String("Quillo 96 - Entry for")), 1);
}

void PrintExportTest::headerInTheEntryFont()
{
    QTextDocument body;
    body.setPlainText(QStringLiteral("text"));
    const QFont font = RichTextBox::designFont();
    // The header's line end has to become one paragraph break. Two blocks result, the header and
    // "text"; a break for each of the two characters would give three.
    const auto document = EntryPrinter::compose(QStringLiteral("Quillo 96 - Entry for x\r\n"), font, body);
    QCOMPARE(document->blockCount(), 2);
    QCOMPARE(document->begin().text(), QStringLiteral("Quillo 96 - Entry for x"));
    const QFont header = document->begin().begin().fragment().charFormat().font();
    QCOMPARE(header.pointSizeF(), 9.75);
    QCOMPARE(header.families().value(0), font.families().value(0));
}

void PrintExportTest::saveAsProposesTheNameEveryTime()
{
    Window w;
    w.doubles.commonDialog.saveAnswer = w.directory.filePath(QStringLiteral("chosen.txt"));
    w.main->mnuSaveDiaryAs_Click();
    // The first save chose chosen.txt, yet the second must again propose the default name, so the
    // choice isn't carried over.
    w.main->menu.mnuSaveDiaryAs->trigger();
    QCOMPARE(w.doubles.commonDialog.proposedNames,
             (QStringList{QStringLiteral("Diary Entry.txt"), QStringLiteral("Diary Entry.txt")}));
    QCOMPARE(w.doubles.commonDialog.DialogTitle, QStringLiteral("Save Entry As"));
    QCOMPARE(w.doubles.commonDialog.Filter, QStringLiteral("Text Document (*.txt)|*.txt"));
    QVERIFY(w.doubles.commonDialog.DefaultExt.isEmpty());
    QCOMPARE(w.doubles.commonDialog.Flags, 0);
}

void PrintExportTest::saveAsWritesPlainText()
{
    Window w;
    w.write(QStringLiteral("d"), QByteArray(R"({\rtf1 \b Gr\'fc\'dfe\b0\par caf\'e9 \u8364?})"));
    w.doubles.commonDialog.saveAnswer = w.directory.filePath(QStringLiteral("entry.txt"));
    w.main->mnuSaveDiaryAs_Click();
    QCOMPARE(w.file(QStringLiteral("entry.txt")), QStringLiteral("Grüße\ncafé €"));
    QVERIFY(w.doubles.prompts.messages.isEmpty());
}

void PrintExportTest::saveAsReplacesWithoutExtension()
{
    Window w;
    w.write(QStringLiteral("d"), QByteArray(R"({\rtf1 new})"));
    QFile old(w.directory.filePath(QStringLiteral("notes")));
    QVERIFY(old.open(QIODevice::WriteOnly));
    // Longer than "new" on purpose: a save that overwrote without truncating would leave the end
    // of this text behind.
    old.write("old and longer content");
    old.close();
    w.doubles.commonDialog.saveAnswer = old.fileName();
    w.main->mnuSaveDiaryAs_Click();
    QCOMPARE(w.file(QStringLiteral("notes")), QStringLiteral("new"));
    QVERIFY(!QFile::exists(old.fileName() + QStringLiteral(".txt")));
}

void PrintExportTest::saveAsCancelWritesNothing()
{
    Window w;
    // With no saveAnswer set, the dialog double acts as cancelled. The check looks at text files
    // alone because the folder also holds the diary.
    w.main->mnuSaveDiaryAs_Click();
    QCOMPARE(QDir(w.directory.path()).entryList({QStringLiteral("*.txt")}, QDir::Files), QStringList());
    QVERIFY(w.doubles.prompts.messages.isEmpty());
}

void PrintExportTest::saveAsFailureIsReported()
{
    Window w;
    // The folder "missing" is never created, so the file can't be opened for writing.
    w.doubles.commonDialog.saveAnswer = w.directory.filePath(QStringLiteral("missing/entry.txt"));
    w.main->mnuSaveDiaryAs_Click();
    // Exactly one message is expected; a failed comparison leaves the test here, so the index
    // below is valid.
    QCOMPARE(w.doubles.prompts.messages.size(), 1);
    QCOMPARE(w.doubles.prompts.messages[0].style, 48);
    QVERIFY(w.doubles.prompts.messages[0].prompt.contains(QLatin1String("missing/entry.txt")));
}

QTEST_MAIN(PrintExportTest)
#include "printexport_test.moc"
