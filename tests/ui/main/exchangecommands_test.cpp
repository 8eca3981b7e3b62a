/*
 * Drives the export and import commands through the main window's menus and windows, then checks
 * the files written, the messages given and the store. A test sets the scripted answers for
 * dialogs, passwords and questions before the action that asks for them, because the doubles
 * answer while that action is still running. Entries go in through the New and Save handlers, so
 * store, form and date list change together as they would in use. The last test needs no diary: it
 * passes counts and names to the function that words the import message.
 */
#include "platform/databar.h"
#include "platform/richtextbox.h"
#include "store/diarybackup.h"
#include "support/rawdiary.h"
#include "ui/exchange/exportcontroller.h"
#include "ui/exchange/exportwindow.h"
#include "ui/exchange/importcontroller.h"
#include "ui/exchange/importwindow.h"
#include "ui/main/datelistmodel.h"
#include "ui/main/entrybinding.h"
#include "ui/main/gotopanel.h"
#include "ui/main/main.h"

#include "diaryrun.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

// Encrypts a diary in one step and answers its password prompt in a later one, so both must use
// this same text.
const QString PassPhrase = QStringLiteral("Blue Sky at Night");

// Adds helpers to DiaryRun, which brings the directory, the state with the diary's path and the
// scripted doubles. The file outlives a window, so calling start() again on the same object
// reopens the same diary.
struct Diary : DiaryRun
{
    // New has to come first, because the date and the text set after it belong to the entry it
    // begins.
    static void addEntry(Main &window, const QString &date, const QString &text)
    {
        window.Command1_Click();
        window.binding().setDateCaption(date);
        window.Entry->setPlainText(text);
        window.Command3_Click();
    }

    // A run without messages gives an empty string, so a comparison fails with readable values
    // instead of constLast() being called on an empty list.
    QString lastMessage() const
    {
        return doubles.prompts.messages.isEmpty() ? QString() : doubles.prompts.messages.constLast().prompt;
    }

    // A file that cannot be opened reads as empty, so a missing export shows up as a failed
    // comparison of its text.
    QString readFile(const QString &name) const
    {
        QFile file(directory.filePath(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
};

} // namespace

class ExchangeCommandsTest : public QObject
{
    Q_OBJECT

private slots:
    void commandsStandAfterSaveDiaryAs();
    void exportWritesWhatTheWindowAsks();
    void exportCancelledAtTheDialogWritesNothing();
    void exportNeverReplacesTheDiary();
    void encryptedDiaryExportsOnlyWhenUnlocked();
    void importFromABackupCopyRestoresTheDeleted();
    void importFromAnEncryptedDiaryAsksItsPassword();
    void importFromAFolderListsWhatItCouldNotRead();
    void importSummary_data();
    void importSummary();
};

void ExchangeCommandsTest::commandsStandAfterSaveDiaryAs()
{
    Diary diary;
    // Built by hand instead of through start(), so that the window can be looked at between
    // Form_Load and openDiary.
    Main window(diary.state, diary.doubles.services);
    window.Form_Load();
    const QList<QAction *> items = window.menu.mnuFile->actions();
    const qsizetype saveAs = items.indexOf(window.menu.mnuSaveDiaryAs);
    QCOMPARE(items.value(saveAs + 1), window.menu.mnuExportDiary);
    QCOMPARE(items.value(saveAs + 2), window.menu.mnuImportEntries);
    QCOMPARE(window.menu.mnuExportDiary->text(), QStringLiteral("E&xport Diary..."));
    QCOMPARE(window.menu.mnuImportEntries->text(), QStringLiteral("&Import Entries..."));
    // Enabled once a diary is open.
    QVERIFY(!window.menu.mnuExportDiary->isEnabled());
    QVERIFY(!window.menu.mnuImportEntries->isEnabled());
    window.openDiary();
    QVERIFY(window.menu.mnuExportDiary->isEnabled());
    QVERIFY(window.menu.mnuImportEntries->isEnabled());
}

void ExchangeCommandsTest::exportWritesWhatTheWindowAsks()
{
    Diary diary;
    const std::unique_ptr<Main> window = diary.start();
    // The entries are saved out of date order, so the span proposed has to come from their dates
    // and not from the order of saving.
    Diary::addEntry(*window, QStringLiteral("2026-03-05"), QStringLiteral("March words"));
    Diary::addEntry(*window, QStringLiteral("2025-01-01"), QStringLiteral("Old words"));
    // Typed and not yet saved: the export writes it first and holds it.
    Diary::addEntry(*window, QStringLiteral("2026-04-01"), QStringLiteral("April words"));
    window->Entry->setFocus();
    window->Entry->moveCursor(QTextCursor::End);
    // Typed keys leave the edit pending, where the helper would have saved it. The cursor stands
    // at the end, so "April words" becomes "April words, changed", the text expected in the file.
    QTest::keyClicks(window->Entry, QStringLiteral(", changed"));
    window->menu.mnuExportDiary->trigger();
    ExportWindow *exportWindow = window->exporting().window();
    QVERIFY(exportWindow && exportWindow->isVisible());
    QCOMPARE(exportWindow->windowTitle(), QStringLiteral("Export Diary"));
    QVERIFY(exportWindow->notEncrypted->isHidden());
    // The span proposed is the one the diary covers.
    QCOMPARE(exportWindow->exportFrom->date(), QDate(2025, 1, 1));
    QCOMPARE(exportWindow->exportTo->date(), QDate(2026, 4, 1));
    // From moves to 2026-01-01 while To keeps 2026-04-01. The entry of 2025-01-01 falls outside
    // and the one dated on the last day still counts, which makes two of three.
    exportWindow->exportSpan->setChecked(true);
    exportWindow->exportFrom->setDate(QDate(2026, 1, 1));
    exportWindow->exportFormat->setCurrentIndex(exportWindow->exportFormat->findData(int(DiaryExport::Format::Text)));
    ScriptedCommonDialog &dialog = diary.doubles.commonDialog;
    dialog.saveAnswer = diary.directory.filePath(QStringLiteral("out.txt"));
    QTest::mouseClick(exportWindow->exportButton, Qt::LeftButton);
    QCOMPARE(dialog.titles.constLast(), QStringLiteral("Export Diary"));
    QCOMPARE(dialog.proposedNames.constLast(), QStringLiteral("Diary.txt"));
    QCOMPARE(diary.readFile(QStringLiteral("out.txt")),
             QStringLiteral("2026-03-05\n\nMarch words\n\n2026-04-01\n\nApril words, changed\n\n"));
    QCOMPARE(diary.lastMessage(), QStringLiteral("2 entries were exported to \"%1\".").arg(dialog.saveAnswer));
    // The window may go away only after events have run, so this polls instead of looking once.
    QTRY_VERIFY(!window->exporting().window());
    // "Save Diary As..." finds the common dialog as it was designed.
    QCOMPARE(dialog.DialogTitle, QStringLiteral("Save Entry As"));
    QCOMPARE(dialog.Filter, QStringLiteral("Text Document (*.txt)|*.txt"));
    QCOMPARE(dialog.DefaultExt, QString());
    QCOMPARE(dialog.Flags, 0);
}

void ExchangeCommandsTest::exportCancelledAtTheDialogWritesNothing()
{
    Diary diary;
    const std::unique_ptr<Main> window = diary.start();
    Diary::addEntry(*window, QStringLiteral("2026-03-05"), QStringLiteral("March words"));
    window->mnuExportDiary_Click();
    ExportWindow *exportWindow = window->exporting().window();
    // This format asks for a folder instead of a file name, so the answer comes from folderAnswer
    // and the dialog has another title.
    exportWindow->exportFormat->setCurrentIndex(exportWindow->exportFormat->findData(int(DiaryExport::Format::RtfFiles)));
    diary.doubles.commonDialog.folderAnswer = QString();
    // Counted just before the click, so messages from the steps above do not matter. The same
    // count afterwards means that cancelling brings neither a report nor an error.
    const qsizetype messages = diary.doubles.prompts.messages.size();
    QTest::mouseClick(exportWindow->exportButton, Qt::LeftButton);
    QCOMPARE(diary.doubles.commonDialog.titles.constLast(), QStringLiteral("Export Diary to a Folder"));
    QCOMPARE(diary.doubles.prompts.messages.size(), messages);
    QVERIFY(exportWindow->isVisible());
}

void ExchangeCommandsTest::exportNeverReplacesTheDiary()
{
    Diary diary;
    const std::unique_ptr<Main> window = diary.start();
    Diary::addEntry(*window, QStringLiteral("2026-03-05"), QStringLiteral("March words"));
    // A new entry typed and not saved: the export writes it first, and the date list shows it.
    window->Command1_Click();
    window->binding().setDateCaption(QStringLiteral("2026-03-06"));
    window->Entry->setFocus();
    QTest::keyClicks(window->Entry, QStringLiteral("Unsaved words"));
    window->mnuExportDiary_Click();
    ExportWindow *exportWindow = window->exporting().window();
    // The target chosen is the very file the open diary lives in.
    diary.doubles.commonDialog.saveAnswer = diary.state.DataPath;
    QTest::mouseClick(exportWindow->exportButton, Qt::LeftButton);
    QVERIFY2(diary.lastMessage().contains(QLatin1String("is the diary itself")), qPrintable(diary.lastMessage()));
    // Asks the file itself, past the window's own store. One row shows that the diary survived,
    // and also that the typed entry was not written by the refused attempt: the target is checked
    // before anything pending is saved.
    QCOMPARE(RawDiary::sql(diary.state.DataPath, QStringLiteral("SELECT count(*) FROM \"Date Sort\"")),
             QList<QStringList>{{QStringLiteral("1")}});
    QVERIFY(exportWindow->isVisible());
    // The refusal left the window open, so the same button is tried with another target. Now the
    // pending entry is written first: the table goes from 1 row to 2 and the export contains its
    // words.
    diary.doubles.commonDialog.saveAnswer = diary.directory.filePath(QStringLiteral("out.txt"));
    QTest::mouseClick(exportWindow->exportButton, Qt::LeftButton);
    QVERIFY(diary.readFile(QStringLiteral("out.txt")).contains(QLatin1String("Unsaved words")));
    QCOMPARE(RawDiary::sql(diary.state.DataPath, QStringLiteral("SELECT count(*) FROM \"Date Sort\"")),
             QList<QStringList>{{QStringLiteral("2")}});
    QCOMPARE(window->GotoBox->rows->rowCount(), 2);
}

// Opens one diary file three times: to fill and encrypt it, then locked, then unlocked. The inner
// blocks destroy the earlier window, so the next start() reads the file anew and asks for the
// password.
void ExchangeCommandsTest::encryptedDiaryExportsOnlyWhenUnlocked()
{
    Diary diary;
    {
        const std::unique_ptr<Main> window = diary.start();
        Diary::addEntry(*window, QStringLiteral("2026-03-05"), QStringLiteral("Sealed words"));
        QVERIFY(window->diary().encryptEntries(PassPhrase));
    }
    {
        // Locked: the password was not given.
        diary.doubles.prompts.passwordAnswers = {std::nullopt};
        // The answer is set before start() because the password is asked while the diary opens;
        // the null answer means that none was given.
        const std::unique_ptr<Main> window = diary.start();
        QVERIFY(window->diary().isLocked());
        window->mnuExportDiary_Click();
        // A locked diary stops the command before a window is made. Export has its own wording for
        // this, while import uses the store's.
        QVERIFY(!window->exporting().window());
        QCOMPARE(diary.lastMessage(), ExportController::lockedText());
        window->mnuImportEntries_Click();
        QVERIFY(!window->importing().window());
        QCOMPARE(diary.lastMessage(), DiaryStore::lockedMessage());
    }
    diary.doubles.prompts.passwordAnswers = {PassPhrase};
    const std::unique_ptr<Main> window = diary.start();
    QVERIFY(!window->diary().isLocked());
    window->mnuExportDiary_Click();
    ExportWindow *exportWindow = window->exporting().window();
    QVERIFY(exportWindow);
    // The plain diary in exportWritesWhatTheWindowAsks keeps this notice hidden; it shows here
    // because the file written will hold readable text although the diary is encrypted.
    QVERIFY(!exportWindow->notEncrypted->isHidden());
    QCOMPARE(exportWindow->notEncrypted->text(), ExportWindow::notEncryptedText());
    diary.doubles.commonDialog.saveAnswer = diary.directory.filePath(QStringLiteral("out.html"));
    QTest::mouseClick(exportWindow->exportButton, Qt::LeftButton);
    QVERIFY(diary.readFile(QStringLiteral("out.html")).contains(QLatin1String("Sealed words")));
}

void ExchangeCommandsTest::importFromABackupCopyRestoresTheDeleted()
{
    Diary diary;
    const std::unique_ptr<Main> window = diary.start();
    Diary::addEntry(*window, QStringLiteral("2026-03-05"), QStringLiteral("March words"));
    Diary::addEntry(*window, QStringLiteral("2026-03-06"), QStringLiteral("Lost words"));
    Diary::addEntry(*window, QStringLiteral("2026-03-07"), QStringLiteral("Later words"));
    // The backup copies the file, so the saved entries must have reached it first. The counts in
    // the import message come out right only if the copy holds all three.
    window->diary().checkpoint();
    QString copy;
    // The time is passed in, so the result does not hang on the machine's clock. The path put into
    // copy answers the open dialog later.
    QVERIFY(DiaryBackup::makeIfDue(diary.state.DataPath, QDateTime(QDate(2027, 1, 1), QTime(9, 0)), &copy));
    // The entry of the 6th is deleted.
    QVERIFY(window->diary().moveFirst());
    QVERIFY(window->diary().moveNext());
    // The moves above went to the store directly. The form has to show the entry of the 6th before
    // Delete is clicked, and the answer true agrees to the question it asks.
    window->binding().showCurrent();
    diary.doubles.prompts.questionAnswers = {true};
    window->Command2_Click();
    QCOMPARE(window->diary().recordCount(), 2);
    // A delete leaves its date in the list until a refill. Without this the list would already
    // have 3 rows, and the check after the import would prove nothing.
    window->GotoBox->rows->ReFill();
    QCOMPARE(window->GotoBox->rows->rowCount(), 2);

    window->menu.mnuImportEntries->trigger();
    ImportWindow *importWindow = window->importing().window();
    QVERIFY(importWindow && importWindow->isVisible());
    QCOMPARE(importWindow->windowTitle(), QStringLiteral("Import Entries"));
    QVERIFY(importWindow->importDiary->isChecked());
    diary.doubles.commonDialog.openAnswer = copy;
    QTest::mouseClick(importWindow->importButton, Qt::LeftButton);
    QCOMPARE(diary.doubles.commonDialog.titles.constLast(), QStringLiteral("Import Entries from a Diary"));
    // The copy holds the 5th, 6th and 7th, the diary the 5th and 7th: one entry is new and two are
    // skipped, so a whole backup can be imported without doubling entries.
    QCOMPARE(diary.lastMessage(), QStringLiteral("1 entry was imported. 2 were skipped: the diary holds them already."));
    // The date list and the moves follow; the entry is back in its place.
    QCOMPARE(window->GotoBox->rows->rowCount(), 3);
    QVERIFY(window->diary().moveFirst());
    QVERIFY(window->diary().moveNext());
    QCOMPARE(window->diary().current()->entryDate, QStringLiteral("2026-03-06"));
    QTRY_VERIFY(!window->importing().window());
}

void ExchangeCommandsTest::importFromAnEncryptedDiaryAsksItsPassword()
{
    // A second diary with its own file. It is encrypted, checkpointed and its window destroyed
    // before the import reads it.
    Diary other;
    {
        const std::unique_ptr<Main> window = other.start();
        Diary::addEntry(*window, QStringLiteral("2026-03-05"), QStringLiteral("Their words"));
        QVERIFY(window->diary().encryptEntries(PassPhrase));
        window->diary().checkpoint();
    }
    Diary diary;
    const std::unique_ptr<Main> window = diary.start();
    window->mnuImportEntries_Click();
    ImportWindow *importWindow = window->importing().window();
    diary.doubles.commonDialog.openAnswer = other.state.DataPath;
    // A wrong password is told and asked again; Cancel ends it with nothing imported.
    diary.doubles.prompts.passwordAnswers = {QStringLiteral("wrong"), std::nullopt};
    // One click uses up both answers: "wrong" is refused and asked again, the null answer ends it.
    // That makes two prompts, and since cancelling adds no message, the last one still names the
    // wrong password.
    QTest::mouseClick(importWindow->importButton, Qt::LeftButton);
    QCOMPARE(diary.doubles.prompts.passwordPrompts.size(), 2);
    QCOMPARE(diary.lastMessage(), QStringLiteral("That is not the password of \"diary.mdb\"."));
    QCOMPARE(window->diary().recordCount(), 0);
    // The import window outlived the cancelled attempt, so the same button works again with the
    // right password.
    diary.doubles.prompts.passwordAnswers = {PassPhrase};
    QTest::mouseClick(importWindow->importButton, Qt::LeftButton);
    QCOMPARE(diary.lastMessage(), QStringLiteral("1 entry was imported."));
    QCOMPARE(window->diary().recordCount(), 1);
}

void ExchangeCommandsTest::importFromAFolderListsWhatItCouldNotRead()
{
    Diary diary;
    const std::unique_ptr<Main> window = diary.start();
    const QString folder = diary.directory.filePath(QStringLiteral("notes"));
    QVERIFY(QDir().mkpath(folder));
    // Both files get the same content, so the name alone decides which is imported. Each QFile
    // closes at the end of its turn, which puts the bytes on disk before the folder is read.
    for (const QString &name : {QStringLiteral("2026-03-05 walk.txt"), QStringLiteral("notes.txt")}) {
        QFile file(QDir(folder).filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("words");
    }
    window->mnuImportEntries_Click();
    ImportWindow *importWindow = window->importing().window();
    importWindow->importFolder->setChecked(true);
    diary.doubles.commonDialog.folderAnswer = folder;
    QTest::mouseClick(importWindow->importButton, Qt::LeftButton);
    // "2026-03-05 walk.txt" begins with a date and may go on with other words. The file left out
    // is listed with its reason and does not stop the other.
    QCOMPARE(diary.lastMessage(), QStringLiteral("1 entry was imported.\r\n\r\nThese could not be read and were left "
                                                 "out:\r\nnotes.txt: its name does not begin with a date."));
    QCOMPARE(window->GotoBox->rows->rowCount(), 1);
}

void ExchangeCommandsTest::importSummary_data()
{
    QTest::addColumn<int>("imported");
    QTest::addColumn<int>("skipped");
    QTest::addColumn<int>("problems");
    QTest::addColumn<QString>("summary");
    // The wording follows the counts: "entry" and "it" for 1, plural forms above that. With
    // nothing imported but some held, a single sentence covers both facts.
    QTest::newRow("all new") << 3 << 0 << 0 << QStringLiteral("3 entries were imported.");
    QTest::newRow("some held") << 1 << 1 << 0
                               << QStringLiteral("1 entry was imported. 1 was skipped: the diary holds it already.");
    QTest::newRow("all held") << 0 << 2 << 0 << QStringLiteral("No entry was imported: the diary holds all 2 of them already.");
    QTest::newRow("one held") << 0 << 1 << 0 << QStringLiteral("No entry was imported: the diary holds it already.");
    QTest::newRow("nothing") << 0 << 0 << 1
                             << QStringLiteral("No entry was imported.\r\n\r\nThese could not be read and were left "
                                               "out:\r\nfile 1");
    // At most twenty unreadable files are named. With 25 of them the message lists "file 1" to
    // "file 20" and then counts the other 25 - 20 = 5.
    QStringList named;
    for (int file = 1; file <= 20; ++file)
        named << QStringLiteral("file %1").arg(file);
    QTest::newRow("many unreadable, twenty named")
        << 2 << 0 << 25
        << QStringLiteral("2 entries were imported.\r\n\r\nThese could not be read and were left out:\r\n") +
               named.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n... and 5 more.");
}

void ExchangeCommandsTest::importSummary()
{
    QFETCH(int, imported);
    QFETCH(int, skipped);
    QFETCH(int, problems);
    QFETCH(QString, summary);
    // Uses the same "file N" pattern as the expected texts, so a row has to give only the number
    // of problems.
    QStringList unreadable;
    for (int file = 1; file <= problems; ++file)
        unreadable << QStringLiteral("file %1").arg(file);
    QCOMPARE(ImportController::summaryText(imported, skipped, unreadable), summary);
}

QTEST_MAIN(ExchangeCommandsTest)
#include "exchangecommands_test.moc"
