/*
 * Drives a real main window over an SQLite diary in a temporary folder and checks what its entry
 * commands leave on screen, in the file and in the recorded messages. Each test builds its own
 * Diary fixture, so the tests share no window or file. A test calls open(), works the window
 * through clicks, keystrokes and menu actions, then reads the file back over a separate database
 * connection. Comparing screen and file separately shows which commands write and which only
 * change what is displayed. Prompts, program exit, clock and settings come from test doubles, so a
 * message box becomes an item in a list and quitting becomes a counted call.
 */
#include "ui/main/main.h"

#include "platform/databar.h"
#include "platform/richtextbox.h"
#include "platform/transparentlabel.h"
#include "state/programstate.h"
#include "support/testservices.h"
#include "state/passphraserule.h"
#include "store/diarybackup.h"
#include "support/documentdescription.h"
#include "support/testpictures.h"
#include "ui/main/datelistmodel.h"
#include "ui/main/entrybinding.h"
#include "ui/main/gotopanel.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <sodium.h>

namespace {

// A main window over a diary in a temporary folder, on the page a test asks for.
struct Diary
{
    // Only the path is set here. The window and file wait for open(), so a test can first change
    // the state, plant a damaged file or block the backup folder.
    Diary()
    {
        state.DataPath = directory.filePath(QStringLiteral("diary.mdb"));
    }

    // Calls openDiary() directly after Form_Load(), so the diary has been opened, or has failed to
    // open, by the time this returns. dateListIsFilledWhenTheDiaryOpens skips this helper's last
    // step on its second start to cover the program's own opening.
    void open()
    {
        window = std::make_unique<Main>(state, doubles.services);
        window->Form_Load();
        window->openDiary();
    }

    // Appends to the text already shown, because the cursor goes to the end first. Real key events
    // are sent, so the words pass through the editor as typed input rather than as text set by
    // code.
    void type(const QString &text)
    {
        window->Entry->moveCursor(QTextCursor::End);
        QTest::keyClicks(window->Entry, text);
    }

    // The rows as another program sees them, in the diary's order.
    QList<QStringList> rows() const
    {
        QList<QStringList> result;
        {
            // The named connection is separate from the window's own, so only what has been
            // written to the file shows up here. The inner block matters: the database and query
            // objects must be gone before removeDatabase(), or Qt warns that the connection is
            // still in use.
            QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
            database.setDatabaseName(state.DataPath);
            database.open();
            QSqlQuery query(QStringLiteral("SELECT \"Entry Date\", \"Entry\" FROM \"Date Sort\" ORDER BY \"Sort Key\""),
                            database);
            // Each row becomes a pair, so rows[0][0] is the date of the first entry and rows[0][1]
            // its stored text.
            while (query.next())
                result << QStringList{query.value(0).toString(), query.value(1).toString()};
        }
        QSqlDatabase::removeDatabase(QStringLiteral("check"));
        return result;
    }

    // Another program replaces the text of every entry.
    bool storeFromOutside(const QString &entry) const
    {
        // Holds the result outside the block, since the query has to be destroyed before the
        // connection can be removed. It stays false if the update fails, which callers check with
        // QVERIFY.
        bool stored = false;
        {
            QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("poke"));
            database.setDatabaseName(state.DataPath);
            database.open();
            QSqlQuery query(database);
            // There is no WHERE clause, so tests that need different texts call this while the
            // diary holds one row and add further entries afterwards.
            query.prepare(QStringLiteral("UPDATE \"Date Sort\" SET \"Entry\" = ?"));
            query.addBindValue(entry);
            stored = query.exec();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("poke"));
        return stored;
    }

    // Uses the test clock rather than the real date, and the system locale's short format, so the
    // expected caption follows the machine the test runs on.
    QString today() const { return QLocale::system().toString(doubles.clock.date, QLocale::ShortFormat); }

    // Members are destroyed in reverse order: the window goes first, then the state and the
    // doubles it was built from, and the folder with the diary file last. Keep this order when
    // adding members.
    QTemporaryDir directory;
    TestServices doubles;
    ProgramState state;
    std::unique_ptr<Main> window;
};

const QString NoCurrentRecord = QStringLiteral("No current record.");

} // namespace

// QTest runs each private slot as a test. A slot ending in _data is not a test itself but supplies
// the rows for the slot of the same name, which then runs once per row.
class EntryCommandsTest : public QObject
{
    Q_OBJECT

private slots:
    void newTypeSave();
    void newTypeMoveStoresByTheMove_data();
    void newTypeMoveStoresByTheMove();
    void newTypeExitStoresNothing();
    void closeBoxWritesThePendingEntry();
    void saveTwice();
    void deleteScenarios();
    void deleteOnEmptyDiary();
    void deleteOfUnsavedNewEntryOnlyDiscardsIt();
    void changeDate_data();
    void changeDate();
    void readEntry();
    void readEntryOnEmptyDiary();
    void newOnMenuPageStaysOnThePage();
    void uneditedEntryKeepsItsBytes();
    void dataBarButtonsAtTheEnds();
    void saveWithoutCurrentRecordIsReported();
    void brokenDiaryIsReportedOnceAndCommandsFail();
    void dailyCopyIsTakenWhenTheDiaryOpens();
    void failedCopyIsToldOnceAndTheDiaryWorks();
    void oddEntriesShowAndSurviveSave_data();
    void oddEntriesShowAndSurviveSave();
    void richEntryReopensAsItWasShown();
    void refusedPictureIsToldInAMessage();
    void loginUpgradesAnOldDigest();
    void dataBarFollowsEveryChange_data();
    void dataBarFollowsEveryChange();
    void dateListIsFilledWhenTheDiaryOpens();
    void newStopsWhenThePendingChangeCannotBeWritten_data();
    void newStopsWhenThePendingChangeCannotBeWritten();
    void savingAnOlderEntryKeepsItCurrent();
    void exitAfterEditingAnEntryStoresNothing();
};

// Follows one entry from New to Save: the caption starts as today's date, the text is stored as
// RTF rather than plain text, and exactly one row results.
void EntryCommandsTest::newTypeSave()
{
    Diary d;
    d.open();
    d.window->ShowEntryView();
    // The spy has to be connected before the click, as it counts only signals sent after it was
    // made.
    QSignalSpy saved(d.window.get(), &Main::entrySaved);
    d.window->Command1_Click();
    QCOMPARE(d.window->entrydate->text(), d.today());
    d.type(QStringLiteral("Dear diary"));
    d.window->Command3_Click();
    QCOMPARE(saved.count(), 1);
    const auto rows = d.rows();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0][0], d.today());
    QVERIFY(rows[0][1].startsWith(QLatin1String("{\\rtf1")));
    QVERIFY(rows[0][1].contains(QLatin1String("Dear diary")));
    QVERIFY(!d.window->diary().isNewRecord());
    // After the save the window stands on the record it has just written, not on a blank new one.
    QCOMPARE(d.window->diary().bookmark(), d.window->diary().lastModified());
    QCOMPARE(d.window->Entry->toPlainText(), QStringLiteral("Dear diary"));
    QVERIFY(d.doubles.prompts.messages.isEmpty());
}

void EntryCommandsTest::newTypeMoveStoresByTheMove_data()
{
    // The column type and name must match the QFETCH in the test. The numbers select a button
    // there: 0 is first, 1 is previous, and 2 falls through to New.
    QTest::addColumn<int>("button");
    QTest::newRow("first") << 0;
    QTest::newRow("previous") << 1;
    QTest::newRow("New again") << 2;
}

// The second entry is not saved by hand. Leaving it, by a move or by another New, has to write it
// without asking.
void EntryCommandsTest::newTypeMoveStoresByTheMove()
{
    QFETCH(int, button);
    Diary d;
    d.open();
    d.window->ShowEntryView();
    d.window->Command1_Click();
    d.type(QStringLiteral("first words"));
    d.window->Command3_Click();
    d.window->Command1_Click();
    d.type(QStringLiteral("second words"));
    if (button == 0)
        d.window->Data1->firstButton()->click();
    else if (button == 1)
        d.window->Data1->previousButton()->click();
    else
        d.window->Command1_Click();
    const auto rows = d.rows();
    // In the "New again" case a third entry has been begun as well, but it is not in the table
    // until it is written, so the count is two for each row of test data.
    QCOMPARE(rows.size(), 2);
    QVERIFY(rows[1][1].contains(QLatin1String("second words")));
    QVERIFY(d.doubles.prompts.messages.isEmpty());
}

// Exit from the menu drops a new entry that was not saved. closeBoxWritesThePendingEntry checks
// the opposite rule for closing the window, so the two ways out must not be merged.
void EntryCommandsTest::newTypeExitStoresNothing()
{
    Diary d;
    d.open();
    d.window->ShowEntryView();
    d.window->Command1_Click();
    d.type(QStringLiteral("never kept"));
    d.window->menu.mnuExit->trigger();
    QCOMPARE(d.doubles.exit.calls, 1);
    QVERIFY(d.rows().isEmpty());
}

void EntryCommandsTest::closeBoxWritesThePendingEntry()
{
    Diary d;
    d.open();
    d.window->ShowEntryView();
    d.window->show();
    d.window->Command1_Click();
    d.type(QStringLiteral("kept at close"));
    d.window->close();
    QCOMPARE(d.doubles.exit.calls, 1);
    QCOMPARE(d.rows().size(), 1);
    QVERIFY(d.rows()[0][1].contains(QLatin1String("kept at close")));
}

void EntryCommandsTest::saveTwice()
{
    Diary d;
    d.open();
    d.window->ShowEntryView();
    d.window->Command1_Click();
    d.type(QStringLiteral("x"));
    d.window->Command3_Click();
    // The second save goes through the menu and finds the entry already stored. It must keep to
    // the same row, leave a current record and raise no message.
    d.window->menu.mnuSaveEntry->trigger();
    QCOMPARE(d.rows().size(), 1);
    QVERIFY(d.window->diary().hasCurrent());
    QVERIFY(d.doubles.prompts.messages.isEmpty());
}

// Deletes from the middle and then from the end. With entries 01, 02 and 03, first and next lead
// to 02; deleting it shows 03; deleting 03 leaves nothing after it, so no record is current and
// one row remains.
void EntryCommandsTest::deleteScenarios()
{
    Diary d;
    d.open();
    d.window->ShowEntryView();
    for (const QString &date : {QStringLiteral("2026-01-01"), QStringLiteral("2026-01-02"), QStringLiteral("2026-01-03")}) {
        d.window->Command1_Click();
        // New fills in today's date, so the caption is replaced to tell the three entries apart.
        d.window->binding().setDateCaption(date);
        d.type(date);
        d.window->Command3_Click();
    }
    d.window->Data1->firstButton()->click();
    d.window->Data1->nextButton()->click();
    QCOMPARE(d.window->entrydate->text(), QStringLiteral("2026-01-02"));
    d.window->Command2_Click();
    QCOMPARE(d.window->entrydate->text(), QStringLiteral("2026-01-03"));
    QCOMPARE(d.window->Entry->toPlainText(), QStringLiteral("2026-01-03"));
    // The last one: nothing is current afterwards and nothing can be typed.
    d.window->menu.mnuDeleteEntry->trigger();
    QVERIFY(!d.window->diary().hasCurrent());
    QCOMPARE(d.window->entrydate->text(), QString());
    QVERIFY(d.window->Entry->isReadOnly());
    QVERIFY(d.doubles.prompts.messages.isEmpty());
    QCOMPARE(d.rows().size(), 1);
}

// With no record to delete, the command reports it in one message and adds nothing to the file.
void EntryCommandsTest::deleteOnEmptyDiary()
{
    Diary d;
    d.open();
    d.window->Command2_Click();
    QCOMPARE(d.doubles.prompts.messages.size(), 1);
    QCOMPARE(d.doubles.prompts.messages[0].prompt, NoCurrentRecord);
    QCOMPARE(d.doubles.prompts.messages[0].style, 48);
    QCOMPARE(d.doubles.prompts.messages[0].title, QStringLiteral("Quillo 96"));
    QVERIFY(d.rows().isEmpty());
}

// Delete on an entry that has not been written discards just that entry. The stored one stays in
// the file and comes back on screen.
void EntryCommandsTest::deleteOfUnsavedNewEntryOnlyDiscardsIt()
{
    Diary d;
    d.open();
    d.window->ShowEntryView();
    d.window->Command1_Click();
    d.type(QStringLiteral("kept"));
    d.window->Command3_Click();
    d.window->Command1_Click();
    d.type(QStringLiteral("dropped"));
    d.window->Command2_Click();
    QVERIFY(d.doubles.prompts.messages.isEmpty());
    QCOMPARE(d.rows().size(), 1);
    QCOMPARE(d.window->Entry->toPlainText(), QStringLiteral("kept"));
}

void EntryCommandsTest::changeDate_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("caption");
    // "<default>" is a marker for the test itself, not text given to the prompt. It means that no
    // answer is queued, and the caption is then expected to be the prompt's default text.
    QTest::newRow("default accepted") << QStringLiteral("<default>") << QStringLiteral("12-13-2026");
    QTest::newRow("any text") << QStringLiteral("the day it rained") << QStringLiteral("the day it rained");
    // Cancel is an empty answer, and it empties the caption instead of leaving the old date.
    QTest::newRow("Cancel") << QString() << QString();
}

void EntryCommandsTest::changeDate()
{
    QFETCH(QString, answer);
    QFETCH(QString, caption);
    Diary d;
    d.open();
    d.window->ShowEntryView();
    d.window->Command1_Click();
    d.window->Command3_Click();
    if (answer != QLatin1String("<default>"))
        d.doubles.prompts.answers << answer;
    QTest::mouseDClick(d.window->entrydate, Qt::LeftButton);
    QCOMPARE(d.doubles.prompts.inputs.size(), 1);
    QCOMPARE(d.doubles.prompts.inputs[0].prompt, QStringLiteral("Please enter the date for this entry"));
    QCOMPARE(d.doubles.prompts.inputs[0].title, QStringLiteral("Change Date"));
    QCOMPARE(d.doubles.prompts.inputs[0].defaultText, QStringLiteral("12-13-2026"));
    QCOMPARE(d.window->entrydate->text(), caption);
    // Nothing is written until the next Save.
    QCOMPARE(d.rows()[0][0], d.today());
    d.window->Command3_Click();
    // The next Save stores whatever the caption holds, free text and the empty caption included.
    // QString treats null and empty as equal, so the Cancel row does not depend on which of them
    // comes back.
    QCOMPARE(d.rows()[0][0], caption);
}

// The entry made first carries the later date. Expecting 2026-02-02 therefore rules out both
// staying on the entry saved last and picking the earliest date.
void EntryCommandsTest::readEntry()
{
    Diary d;
    d.open();
    d.window->Command1_Click();
    d.window->binding().setDateCaption(QStringLiteral("2026-02-02"));
    d.window->Command3_Click();
    d.window->Command1_Click();
    d.window->binding().setDateCaption(QStringLiteral("2026-01-01"));
    d.window->Command3_Click();
    d.window->ShowMenu();
    d.window->Label40_Click(2);
    QCOMPARE(d.state.ScreenMode, ModeEntry);
    QCOMPARE(d.window->entrydate->text(), QStringLiteral("2026-02-02"));
}

// Opening the entry view with nothing stored is no error: the editor is visible and empty, and no
// message appears.
void EntryCommandsTest::readEntryOnEmptyDiary()
{
    Diary d;
    d.open();
    d.window->ShowMenu();
    d.window->Label40_Click(2);
    QCOMPARE(d.state.ScreenMode, ModeEntry);
    QVERIFY(!d.window->Entry->isHidden());
    QCOMPARE(d.window->Entry->toPlainText(), QString());
    QVERIFY(d.doubles.prompts.messages.isEmpty());
}

// New from the menu bar begins a record without leaving the menu page. The entry view opened
// afterwards shows that same unwritten record, with today's date.
void EntryCommandsTest::newOnMenuPageStaysOnThePage()
{
    Diary d;
    d.open();
    d.window->ShowMenu();
    d.window->menu.mnuNewEntry->trigger();
    QCOMPARE(d.state.ScreenMode, ModeMenu);
    d.window->menu.mnuOpenEntry->trigger();
    QCOMPARE(d.state.ScreenMode, ModeEntry);
    QCOMPARE(d.window->entrydate->text(), d.today());
    QVERIFY(d.window->diary().isNewRecord());
    // And the menu page's own link starts an entry in the entry view.
    d.window->ShowMenu();
    d.window->Label40_Click(1);
    QCOMPARE(d.state.ScreenMode, ModeEntry);
    QVERIFY(d.window->Label40[1]->isHidden());
    // Beginning the second entry stored the first, and the second is still unwritten, hence one
    // row.
    QCOMPARE(d.rows().size(), 1);
}

void EntryCommandsTest::uneditedEntryKeepsItsBytes()
{
    // The doubled space and the trailing spaces are details that writing the entry again from the
    // editor would be likely to lose, so a needless rewrite shows up in the final comparison.
    const QString foreign = QStringLiteral("{\\rtf1\\ansi {\\b  odd}\\par}  ");
    Diary d;
    d.open();
    d.window->Command1_Click();
    d.window->Command3_Click();
    QVERIFY(d.storeFromOutside(foreign));
    // A second entry takes the window off the first, so going back has to read the text stored
    // from outside.
    d.window->Command1_Click();
    d.window->Command3_Click();
    d.window->Data1->firstButton()->click();
    // One space ends the RTF control word \b and the second belongs to the text, which is why a
    // leading space is shown.
    QCOMPARE(d.window->Entry->toPlainText(), QStringLiteral(" odd"));
    d.window->Data1->nextButton()->click();
    d.window->Data1->firstButton()->click();
    // This Save follows moves but no edit, so the stored text must come back character for
    // character.
    d.window->Command3_Click();
    QCOMPARE(d.rows()[0][1], foreign);
}

void EntryCommandsTest::dataBarButtonsAtTheEnds()
{
    Diary d;
    d.open();
    for (int i = 0; i < 3; ++i) {
        d.window->Command1_Click();
        d.window->Command3_Click();
    }
    d.window->Data1->firstButton()->click();
    QVERIFY(!d.window->Data1->previousButton()->isEnabled());
    QVERIFY(d.window->Data1->nextButton()->isEnabled());
    d.window->Data1->lastButton()->click();
    QVERIFY(!d.window->Data1->nextButton()->isEnabled());
    QVERIFY(d.window->Data1->firstButton()->isEnabled());
}

// An empty diary has no current record after opening, and Save says so instead of starting an
// entry by itself.
void EntryCommandsTest::saveWithoutCurrentRecordIsReported()
{
    Diary d;
    d.open();
    d.window->Command3_Click();
    QCOMPARE(d.doubles.prompts.messages.size(), 1);
    QCOMPARE(d.doubles.prompts.messages[0].prompt, NoCurrentRecord);
    QCOMPARE(d.doubles.prompts.messages[0].style, 48);
}

// Opening a file that is not a database gives one message naming its path. Opening again and
// pressing New add no further message, while New Entry on the menu page adds one, making two. The
// file's bytes must be the same at the end.
void EntryCommandsTest::brokenDiaryIsReportedOnceAndCommandsFail()
{
    Diary d;
    QFile file(d.state.DataPath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("this is not a diary");
    file.close();
    d.open();
    QCOMPARE(d.doubles.prompts.messages.size(), 1);
    QVERIFY(d.doubles.prompts.messages[0].prompt.contains(d.state.DataPath));
    d.window->openDiary();
    d.window->Command1_Click();
    QCOMPARE(d.doubles.prompts.messages.size(), 1);
    d.window->ShowMenu();
    d.window->Label40_Click(1);
    QCOMPARE(d.doubles.prompts.messages.size(), 2);
    QVERIFY(d.window->Entry->isReadOnly());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("this is not a diary"));
}

void EntryCommandsTest::dailyCopyIsTakenWhenTheDiaryOpens()
{
    Diary d;
    d.open();
    // Waits for the copy to finish before the copies are counted.
    d.window->waitForBackup();
    QCOMPARE(DiaryBackup::copiesOf(d.state.DataPath).size(), 1);
    QVERIFY(d.doubles.prompts.messages.isEmpty());
}

void EntryCommandsTest::failedCopyIsToldOnceAndTheDiaryWorks()
{
    Diary d;
    // An ordinary file now occupies the name of the backup folder, so the folder cannot be made
    // and the copy fails, while the diary itself can still be opened.
    QFile blocker(DiaryBackup::folderOf(d.state.DataPath));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    d.open();
    d.window->waitForBackup();
    // QTRY_COMPARE keeps the event loop running while it waits, so a message that arrives through
    // a queued call is still seen.
    QTRY_COMPARE(d.doubles.prompts.messages.size(), 1);
    QVERIFY(d.doubles.prompts.messages[0].prompt.contains(QLatin1String("daily copy")));
    d.window->Command1_Click();
    d.type(QStringLiteral("still works"));
    d.window->Command3_Click();
    QCOMPARE(d.rows().size(), 1);
    QCOMPARE(d.doubles.prompts.messages.size(), 1);
}

void EntryCommandsTest::oddEntriesShowAndSurviveSave_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    // The first closing brace ends the bold group and the second ends the document, so "ok" is all
    // that is shown and the broken remainder is ignored.
    QTest::newRow("RTF garbage") << QStringLiteral("{\\rtf1 {\\b ok}}}}{{\\'zz\\u99999 \\bin99 x")
                                 << QStringLiteral("ok");
    QTest::newRow("plain text from another tool") << QStringLiteral("line one\nline two")
                                                  << QStringLiteral("line one\nline two");
    // The NUL is left out on screen but must still be in the stored text afterwards, so the shown
    // and stored columns differ on purpose.
    QTest::newRow("NUL characters") << QStringLiteral("a") + QChar(0) + QStringLiteral("b") << QStringLiteral("ab");
    QTest::newRow("ten megabytes") << QStringLiteral("{\\rtf1 ") + QString(10 * 1024 * 1024, QLatin1Char('w')) +
                                          QLatin1Char('}')
                                   << QString(10 * 1024 * 1024, QLatin1Char('w'));
}

// Whatever the editor makes of the text, a Save without an edit must leave the stored form alone.
// The outside text goes into the only row, and the entry added next makes the return to the first
// one a fresh read.
void EntryCommandsTest::oddEntriesShowAndSurviveSave()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    Diary d;
    d.open();
    d.window->Command1_Click();
    d.window->Command3_Click();
    QVERIFY(d.storeFromOutside(stored));
    d.window->Command1_Click();
    d.window->Command3_Click();
    d.window->Data1->firstButton()->click();
    QCOMPARE(d.window->Entry->toPlainText(), shown);
    d.window->Command3_Click();
    QVERIFY(d.doubles.prompts.messages.isEmpty());
    QCOMPARE(d.rows()[0][1], stored);
}

void EntryCommandsTest::richEntryReopensAsItWasShown()
{
    const QByteArray png = pictureBytes("PNG", QSize(30, 10), Qt::darkGreen);
    // The diary lives in a folder of its own, because the first fixture's folder is deleted with
    // it and the second fixture has to open the same file.
    QTemporaryDir folder;
    const QString diary = folder.filePath(QStringLiteral("diary.mdb"));
    const QString picture = folder.filePath(QStringLiteral("walk.png"));
    QFile file(picture);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(png) == png.size());
    file.close();
    QString shown;
    {
        Diary d;
        d.state.DataPath = diary;
        d.open();
        d.window->ShowEntryView();
        d.window->Command1_Click();
        d.type(QStringLiteral("Walk "));
        QVERIFY(d.window->Entry->insertPicture(picture));
        // The clipboard takes ownership of this object, so it is not deleted here.
        auto *pasted = new QMimeData;
        pasted->setHtml(QStringLiteral("<ol><li>first</li><li>second</li></ol>"
                                       "<p><a href=\"https://example.org/\">a link</a></p>"));
        QApplication::clipboard()->setMimeData(pasted);
        d.window->Entry->paste();
        // Taken from the live document before the save, so the comparison covers both writing the
        // entry and reading it back.
        shown = describeDocument(*d.window->Entry->document());
        d.window->Command3_Click();
        QVERIFY(d.doubles.prompts.messages.isEmpty());
    }
    // A new run of the program on the same diary shows the entry as it was.
    Diary again;
    again.state.DataPath = diary;
    again.open();
    again.window->ShowEntryView();
    QCOMPARE(describeDocument(*again.window->Entry->document()), shown);
    // These checks are on the expected text itself. Without them the test would also pass if
    // picture, list and link had been lost before the description was taken.
    QVERIFY2(shown.contains(QStringLiteral("[pic 30x10 ")), qPrintable(shown));
    QVERIFY2(shown.contains(QStringLiteral("[decimal/1 2. sa=180]second")), qPrintable(shown));
    QVERIFY2(shown.contains(QStringLiteral("a:https://example.org/}a link")), qPrintable(shown));
    // Loading an entry must not count as an edit, or a later Save could rewrite it.
    QVERIFY(!again.window->Entry->isModified());
}

// The file is named like a PNG but holds plain words, so it must be refused for its content. The
// message gives the file name without its folder, and the entry stays empty.
void EntryCommandsTest::refusedPictureIsToldInAMessage()
{
    Diary d;
    d.open();
    d.window->ShowEntryView();
    d.window->Command1_Click();
    const QString notAPicture = d.directory.filePath(QStringLiteral("notes.png"));
    QFile file(notAPicture);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("plain words");
    file.close();
    // Stands in for the file dialog, which would wait for a user. The path is captured by
    // reference and must outlive the call to choosePicture().
    d.window->Entry->setPictureChooser([&](QWidget *) { return notAPicture; });
    d.window->Entry->choosePicture();
    QCOMPARE(d.doubles.prompts.messages.size(), 1);
    QCOMPARE(d.doubles.prompts.messages.first().prompt,
             QStringLiteral("\"notes.png\" is not a picture that can be inserted. Choose a PNG or JPEG picture."));
    QCOMPARE(d.doubles.prompts.messages.first().style, int(MessageStyle::Exclamation));
    QCOMPARE(d.window->Entry->toPlainText(), QString());
}

void EntryCommandsTest::loginUpgradesAnOldDigest()
{
    // sodium_init() returns 0 the first time and 1 if the library is already set up, so both count
    // as success.
    QVERIFY(sodium_init() >= 0);
    char interactive[crypto_pwhash_STRBYTES];
    // The digest is made with libsodium's interactive limits, which the pass phrase rule regards
    // as due for an upgrade. The 2 is the length of "pw" without its terminating zero.
    QVERIFY(crypto_pwhash_str(interactive, "pw", 2, crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE) == 0);
    Diary d;
    d.state.PasswordProtected = VbTrue;
    d.state.PassPhrase = QString::fromLatin1(interactive);
    d.open();
    d.window->unlockDiary(QStringLiteral("pw"));
    const QString stored = d.doubles.settings.value(QStringLiteral("Security"), QStringLiteral("PassPhrase"));
    QVERIFY(!PassPhraseRule::needsUpgrade(stored));
    QVERIFY(PassPhraseRule::test(QStringLiteral("pw"), stored));
    // The new digest must reach both the settings and the running state. If the state kept the old
    // one, the second login below would upgrade and write again.
    QCOMPARE(d.state.PassPhrase, stored);
    // Once upgraded, a later login writes nothing more.
    const qsizetype saves = d.doubles.settings.saves().size();
    d.window->unlockDiary(QStringLiteral("pw"));
    QCOMPARE(d.doubles.settings.saves().size(), saves);
}

namespace {

// The data bar's four moves as "first previous next last", each 1 when enabled.
QString movesEnabled(const DataBar &bar)
{
    QString moves;
    for (const QToolButton *button : {bar.firstButton(), bar.previousButton(), bar.nextButton(), bar.lastButton()})
        moves += button->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    return moves;
}

} // namespace

// Steps are words separated by spaces, replayed in order after the given number of entries has
// been saved. The moves column uses the format of movesEnabled(), so "0011" means that only next
// and last are enabled.
void EntryCommandsTest::dataBarFollowsEveryChange_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("moves");
    auto addRow = [](const char *name, int entries, const char *steps, const char *moves) {
        QTest::newRow(name) << entries << QString::fromLatin1(steps).split(QLatin1Char(' '))
                            << QString::fromLatin1(moves);
    };
    // A single saved entry has nowhere to go in either direction, so all four buttons are off.
    addRow("a new entry saved in an empty diary", 0, "new save", "0000");
    addRow("a new entry saved at the end", 2, "new save", "1100");
    addRow("saved twice at the end", 2, "new save save", "1100");
    addRow("a new entry saved from the first", 2, "first new save", "1100");
    addRow("the first", 3, "first", "0011");
    addRow("the first saved", 3, "first save", "0011");
    addRow("the last", 3, "first last", "1100");
    addRow("the middle one", 3, "first next", "1111");
    // Deleting the second of three shows the third, which is now the last, so only the backward
    // moves remain.
    addRow("the middle one deleted", 3, "first next delete", "1100");
    addRow("the first deleted", 3, "first delete", "0011");
    // Nothing is current after the last entry is deleted, but two entries still lie before that
    // position, so the backward moves stay enabled. An unsaved new entry gives the same picture.
    addRow("the last deleted", 3, "last delete", "1100");
    addRow("a new entry, unsaved", 2, "new", "1100");
    addRow("a new entry stored by Next", 2, "new next", "1100");
}

void EntryCommandsTest::dataBarFollowsEveryChange()
{
    QFETCH(int, entries);
    QFETCH(QStringList, steps);
    QFETCH(QString, moves);
    Diary d;
    d.open();
    d.window->ShowEntryView();
    // The entry saved last is current when the steps begin, so a row that starts with "new" or
    // "last" starts from the end of the diary.
    for (int i = 0; i < entries; ++i) {
        d.window->Command1_Click();
        d.type(QStringLiteral("entry %1").arg(i));
        d.window->Command3_Click();
    }
    for (const QString &step : steps) {
        // A word used in a steps column needs a branch here, since an unmatched word performs no
        // action.
        if (step == QLatin1String("new")) {
            d.window->Command1_Click();
            d.type(QStringLiteral("new words"));
        } else if (step == QLatin1String("save")) {
            d.window->Command3_Click();
        } else if (step == QLatin1String("delete")) {
            d.window->Command2_Click();
        } else if (step == QLatin1String("first")) {
            d.window->Data1->firstButton()->click();
        } else if (step == QLatin1String("last")) {
            d.window->Data1->lastButton()->click();
        } else if (step == QLatin1String("next")) {
            d.window->Data1->nextButton()->click();
        }
    }
    QCOMPARE(movesEnabled(*d.window->Data1), moves);
    // An enabled "next" leads to an entry, never to "No current record.".
    if (d.window->Data1->nextButton()->isEnabled()) {
        d.window->Data1->nextButton()->click();
        QVERIFY(d.window->diary().hasCurrent());
    }
    // value(0) gives a default message when the list is empty, so building the failure text cannot
    // index past the end.
    QVERIFY2(d.doubles.prompts.messages.isEmpty(), qPrintable(d.doubles.prompts.messages.value(0).prompt));
}

void EntryCommandsTest::dateListIsFilledWhenTheDiaryOpens()
{
    Diary d;
    d.open();
    for (int i = 1; i <= 3; ++i) {
        d.window->Command1_Click();
        d.window->binding().setDateCaption(QStringLiteral("0%1-01-2026").arg(i));
        d.window->Command3_Click();
    }
    // The first window is destroyed before the second is built, so the dates found below have to
    // come from the diary file.
    d.window.reset();
    // The next start, as the program runs it: the diary opens once the main window has loaded.
    d.window = std::make_unique<Main>(d.state, d.doubles.services);
    d.window->Form_Load();
    // openDiary() is not called here; waiting runs the event loop, in which the window opens the
    // diary itself. The list must already be full once isOpen() turns true.
    QTRY_VERIFY(d.window->diary().isOpen());
    QCOMPARE(d.window->GotoBox->rows->rowCount(), 3);
    QCOMPARE(d.window->GotoBox->rows->index(2).data().toString(), QStringLiteral("03-01-2026"));
}

void EntryCommandsTest::newStopsWhenThePendingChangeCannotBeWritten_data()
{
    QTest::addColumn<bool>("fromMenuPage");
    QTest::newRow("New in the entry view") << false;
    QTest::newRow("New Entry on the menu page") << true;
}

// Both ways of starting a new entry must stop when the pending edit cannot be stored. Otherwise
// the typed words would be lost or the other program's text overwritten.
void EntryCommandsTest::newStopsWhenThePendingChangeCannotBeWritten()
{
    QFETCH(bool, fromMenuPage);
    Diary d;
    d.open();
    d.window->ShowEntryView();
    d.window->Command1_Click();
    d.window->binding().setDateCaption(QStringLiteral("01-01-2020"));
    d.type(QStringLiteral("mine"));
    d.window->Command3_Click();
    // Another program changes the entry; the edit typed here then cannot be written over it.
    QVERIFY(d.storeFromOutside(QStringLiteral("{\\rtf1 theirs}")));
    d.type(QStringLiteral(" and more"));
    if (fromMenuPage) {
        d.window->mnuReturntoMain_Click();
        d.window->Label40_Click(1);
        // The menu page's link still switches to the entry view, so the user sees the entry that
        // could not be written.
        QCOMPARE(d.state.ScreenMode, ModeEntry);
    } else {
        d.window->Command1_Click();
    }
    // One message in both cases: going back to the menu page and then asking for a new entry must
    // not report the same conflict twice.
    QCOMPARE(d.doubles.prompts.messages.size(), 1);
    QVERIFY(!d.doubles.prompts.messages[0].prompt.isEmpty());
    // The entry shown keeps its own date and the words typed; no new entry was begun.
    QCOMPARE(d.window->entrydate->text(), QStringLiteral("01-01-2020"));
    QCOMPARE(d.window->Entry->toPlainText(), QStringLiteral("mine and more"));
    QVERIFY(!d.window->diary().isNewRecord());
}

// Saving must not move the window to the end of the diary. With two entries and the first one
// edited, "0011" shows that the window still stands on the first, and the second row is checked to
// be untouched.
void EntryCommandsTest::savingAnOlderEntryKeepsItCurrent()
{
    Diary d;
    d.open();
    d.window->ShowEntryView();
    for (const QString &date : {QStringLiteral("01-01-2026"), QStringLiteral("02-01-2026")}) {
        d.window->Command1_Click();
        d.window->binding().setDateCaption(date);
        d.type(date);
        d.window->Command3_Click();
    }
    d.window->Data1->firstButton()->click();
    d.type(QStringLiteral(" edited"));
    d.window->Command3_Click();
    QCOMPARE(d.window->diary().bookmark(), d.window->diary().lastModified());
    QCOMPARE(d.window->entrydate->text(), QStringLiteral("01-01-2026"));
    QCOMPARE(d.window->Entry->toPlainText(), QStringLiteral("01-01-2026 edited"));
    QCOMPARE(movesEnabled(*d.window->Data1), QStringLiteral("0011"));
    QVERIFY(d.rows()[0][1].contains(QLatin1String("01-01-2026 edited")));
    QVERIFY(!d.rows()[1][1].contains(QLatin1String("edited")));
}

// Exit also drops changes to an entry that is already stored. Both the text and the date caption
// are altered, and the complete rows before and after must match.
void EntryCommandsTest::exitAfterEditingAnEntryStoresNothing()
{
    Diary d;
    d.open();
    d.window->ShowEntryView();
    d.window->Command1_Click();
    d.type(QStringLiteral("kept"));
    d.window->Command3_Click();
    const QList<QStringList> before = d.rows();
    d.type(QStringLiteral(" not kept"));
    d.window->binding().setDateCaption(QStringLiteral("05-05-2026"));
    d.window->menu.mnuExit->trigger();
    QCOMPARE(d.doubles.exit.calls, 1);
    QCOMPARE(d.rows(), before);
}

// Supplies main() with the QApplication that widgets and the clipboard need. The moc include after
// it is required because a Q_OBJECT class is defined in this source file rather than in a header.
QTEST_MAIN(EntryCommandsTest)
#include "entrycommands_test.moc"
