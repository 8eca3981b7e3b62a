// The entry view's drafts: what is typed is kept in the diary until it is saved or discarded,
// and a run that ended without either has its text offered back at the next start.
#include "ui/main/main.h"

#include "diaryrun.h"

#include <QElapsedTimer>

#include "platform/databar.h"
#include "platform/richtextbox.h"
#include "platform/transparentlabel.h"
#include "state/programstate.h"
#include "support/rawdiary.h"
#include "support/testservices.h"
#include "ui/main/draftkeeper.h"
#include "ui/main/entrybinding.h"

#include <QAction>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTest>

#include <sqlite3.h>

#include <chrono>
#include <thread>

namespace {

// Adds typing as a person does it, and reading the diary file by its path rather than through the
// window. What drafts() and entries() return has therefore really reached the database.
struct Diary : DiaryRun
{
    void type(Main &window, const QString &text)
    {
        window.Entry->setFocus();
        // The text goes after what is there, so typing " last words" into "first" gives "first
        // last words". Key clicks also leave undo steps and mark the text as modified.
        window.Entry->moveCursor(QTextCursor::End);
        QTest::keyClicks(window.Entry, text);
    }

    // Makes a new record, dates it, types and saves. The window stays on the saved entry, and
    // several tests rely on that by typing on straight afterwards.
    void addEntry(Main &window, const QString &date, const QString &text)
    {
        window.Command1_Click();
        window.binding().setDateCaption(date);
        type(window, text);
        window.Command3_Click();
    }

    // The drafts as another program sees them: record and entry.
    QList<QStringList> drafts() const
    {
        // The table may not exist yet, and selecting from a missing table would be an error. A
        // missing table counts as no drafts.
        if (RawDiary::sql(state.DataPath, QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = 'Drafts'")).isEmpty())
            return {};
        return RawDiary::sql(state.DataPath, QStringLiteral("SELECT \"Record\", \"Entry\" FROM \"Drafts\""));
    }

    // The texts come in rowid order, as they are stored and not as plain text, so the tests mostly
    // search them with contains().
    QStringList entries() const
    {
        QStringList texts;
        for (const QStringList &row :
             RawDiary::sql(state.DataPath, QStringLiteral("SELECT \"Entry\" FROM \"Date Sort\" ORDER BY rowid")))
            texts << row[0];
        return texts;
    }
};

} // namespace

// A run of the program is one Main window here. Destroying the window without closing it or
// choosing Exit plays a crash, and a further start() on the same Diary plays the next start. Each
// test has its own Diary and so its own temporary folder.
class DraftsTest : public QObject
{
    Q_OBJECT

private slots:
    void typingIsDraftedUntilSavedOrDiscarded_data();
    void typingIsDraftedUntilSavedOrDiscarded();
    void untouchedNewEntryLeavesNoDraft();
    void draftOfARunThatEndedIsOffered_data();
    void draftOfARunThatEndedIsOffered();
    void draftOfARunStillGoingIsNotOffered();
    void typingUndoneLeavesNoDraft();
    void endBySignalKeepsTheLastTyping_data();
    void endBySignalKeepsTheLastTyping();
    void draftOfARecordDeletedAfterOpenComesBackAsNewEntry();
    void draftOverAnEntryChangedSinceIsSavedOnlyAfterTelling();
    void draftOfAnotherMachineIsNotOffered();
    void exitDropsTheDraftWhileAnotherProgramHoldsTheDiary();
};

// The strings pick the branch in the test, where "close" is the final else. Save, a move and the
// close box write the entry; Exit and Delete do not.
void DraftsTest::typingIsDraftedUntilSavedOrDiscarded_data()
{
    QTest::addColumn<QString>("end");
    QTest::newRow("Save") << QStringLiteral("save");
    QTest::newRow("a move") << QStringLiteral("move");
    QTest::newRow("Exit") << QStringLiteral("exit");
    QTest::newRow("Delete of the new entry") << QStringLiteral("delete");
    QTest::newRow("the close box") << QStringLiteral("close");
}

void DraftsTest::typingIsDraftedUntilSavedOrDiscarded()
{
    QFETCH(QString, end);
    Diary d;
    std::unique_ptr<Main> window = d.start();
    window->Label40_Click(2);
    // This saved entry gives the "move" row somewhere to go: the first button leaves the new
    // record for it.
    d.addEntry(*window, QStringLiteral("01-01-2026"), QStringLiteral("first"));
    window->Command1_Click();
    d.type(*window, QStringLiteral("typed, not saved"));
    // Written once typing pauses, without a save.
    QTRY_COMPARE(d.drafts().size(), 1);
    // Record 0 marks the draft of an entry that has no record of its own yet.
    QCOMPARE(d.drafts()[0][0], QStringLiteral("0"));
    QVERIFY(d.drafts()[0][1].contains(QLatin1String("typed, not saved")));
    QCOMPARE(d.entries().size(), 1);
    if (end == QLatin1String("save"))
        window->Command3_Click();
    else if (end == QLatin1String("move"))
        window->Data1->firstButton()->click();
    else if (end == QLatin1String("exit"))
        window->menu.mnuExit->trigger();
    else if (end == QLatin1String("delete"))
        window->Command2_Click();
    else
        window->close();
    // Checked without waiting, so the draft must be gone by the time the call that ended the edit
    // returns.
    QVERIFY(d.drafts().isEmpty());
    // Nothing is drafted again afterwards.
    QTest::qWait(DraftKeeper::PauseMs + 300);
    // The wait outlasts DraftKeeper::PauseMs, so a draft still pending from the typing would have
    // been written by now.
    QVERIFY(d.drafts().isEmpty());
    // One entry was there before; save, move and close add the typed one to make 2.
    QCOMPARE(d.entries().size(), end == QLatin1String("exit") || end == QLatin1String("delete") ? 1 : 2);
}

// A new entry in which nothing was typed must not be drafted, or the next start would offer to
// recover nothing.
void DraftsTest::untouchedNewEntryLeavesNoDraft()
{
    Diary d;
    std::unique_ptr<Main> window = d.start();
    window->Label40_Click(1);
    QTest::qWait(DraftKeeper::SteadyMs + 300);
    QVERIFY(d.drafts().isEmpty());
}

void DraftsTest::draftOfARunThatEndedIsOffered_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("yes");
    QTest::newRow("an edited entry, recovered") << QStringLiteral("edited") << true;
    QTest::newRow("an edited entry, declined") << QStringLiteral("edited") << false;
    QTest::newRow("a new entry, recovered") << QStringLiteral("new") << true;
    QTest::newRow("an entry deleted meanwhile, recovered as a new one") << QStringLiteral("deleted") << true;
}

// The first run leaves a draft behind, the diary may be changed between the runs, and the second
// run must ask about the draft. The answer decides whether the text comes back or the draft is
// dropped.
void DraftsTest::draftOfARunThatEndedIsOffered()
{
    QFETCH(QString, kind);
    QFETCH(bool, yes);
    Diary d;
    {
        std::unique_ptr<Main> window = d.start();
        window->Label40_Click(2);
        d.addEntry(*window, QStringLiteral("01-01-2026"), QStringLiteral("first"));
        d.addEntry(*window, QStringLiteral("02-01-2026"), QStringLiteral("second"));
        if (kind == QLatin1String("new")) {
            window->Command1_Click();
            window->binding().setDateCaption(QStringLiteral("03-01-2026"));
        } else {
            // The window stands on "second" after the two saves, so it moves back to make the
            // draft belong to the first record.
            window->Data1->firstButton()->click();
        }
        d.type(*window, QStringLiteral(" typed before the crash"));
        // Ending the run before the draft is written would leave nothing to recover.
        QTRY_COMPARE(d.drafts().size(), 1);
        // The run ends without writing or discarding anything, as a crash ends it.
    }
    if (kind == QLatin1String("deleted"))
        RawDiary::sql(d.state.DataPath, QStringLiteral("DELETE FROM \"Date Sort\" WHERE rowid = 1"));
    // Read after the deletion, so it holds 1 entry for "deleted" and 2 for the other kinds.
    const QStringList before = d.entries();
    // The answer must be queued before start(), because the question is asked inside it.
    d.doubles.prompts.questionAnswers = {yes};
    std::unique_ptr<Main> window = d.start();
    const QString date = kind == QLatin1String("new") ? QStringLiteral("03-01-2026") : QStringLiteral("01-01-2026");
    // The question names the draft's date, which is still known when its record has been deleted.
    QCOMPARE(d.doubles.prompts.questions, QStringList{DraftKeeper::recoveryQuestion(date)});
    // Nothing is written by the offer itself.
    QCOMPARE(d.entries(), before);
    // Declining drops the draft at once, so it is not offered again, and the program stays at the
    // menu.
    if (!yes) {
        QVERIFY(d.drafts().isEmpty());
        QCOMPARE(d.state.ScreenMode, ModeMenu);
        return;
    }
    const QString text = kind == QLatin1String("new") ? QStringLiteral(" typed before the crash")
                                                       : QStringLiteral("first typed before the crash");
    QCOMPARE(d.state.ScreenMode, ModeEntry);
    QCOMPARE(window->Entry->toPlainText(), text);
    QCOMPARE(window->entrydate->text(), date);
    // A deleted record cannot be edited any more, so its draft comes back as a new record, just
    // like the draft of a new entry.
    QCOMPARE(window->diary().isNewRecord(), kind != QLatin1String("edited"));
    // The draft is this run's now, and goes when the text is saved.
    QCOMPARE(d.drafts().size(), 1);
    window->Command3_Click();
    QVERIFY(d.drafts().isEmpty());
    QVERIFY(d.doubles.prompts.messages.isEmpty());
    // Saving an edited entry replaces it and leaves 2. A new one makes 2 + 1 = 3, and a deleted
    // one 1 + 1 = 2.
    QCOMPARE(d.entries().size(), kind == QLatin1String("edited") ? 2 : before.size() + 1);
    const QStringList after = d.entries();
    // The place of the text differs: an edited entry keeps its row, while a recovered new one
    // comes last.
    QVERIFY(std::any_of(after.begin(), after.end(),
                        [&](const QString &entry) { return entry.contains(QLatin1String("typed before the crash")); }));
}

// Both windows are alive at once over one diary. The second start must neither offer the first
// one's draft nor remove it, and the first can still save and clear it.
void DraftsTest::draftOfARunStillGoingIsNotOffered()
{
    Diary d;
    std::unique_ptr<Main> first = d.start();
    first->Label40_Click(2);
    d.addEntry(*first, QStringLiteral("01-01-2026"), QStringLiteral("first"));
    d.type(*first, QStringLiteral(" still typing"));
    QTRY_COMPARE(d.drafts().size(), 1);
    std::unique_ptr<Main> second = d.start();
    QVERIFY(d.doubles.prompts.questions.isEmpty());
    QCOMPARE(d.drafts().size(), 1);
    first->Command3_Click();
    QVERIFY(d.drafts().isEmpty());
}

void DraftsTest::typingUndoneLeavesNoDraft()
{
    Diary d;
    std::unique_ptr<Main> window = d.start();
    window->Label40_Click(2);
    d.addEntry(*window, QStringLiteral("01-01-2026"), QStringLiteral("first"));
    d.type(*window, QStringLiteral(" oops"));
    QTRY_COMPARE(d.drafts().size(), 1);
    // Undo goes step by step until the text counts as unmodified. The check for available undo
    // steps keeps the loop from running forever, and the line after it tells which condition ended
    // it.
    while (window->Entry->document()->isUndoAvailable() && window->Entry->isModified())
        window->Entry->undo();
    QVERIFY(!window->Entry->isModified());
    // Waited for, since the draft need not disappear within the undo itself.
    QTRY_VERIFY(d.drafts().isEmpty());
}

void DraftsTest::endBySignalKeepsTheLastTyping_data()
{
    QTest::addColumn<bool>("diaryBusy");
    QTest::newRow("the diary free") << false;
    // Read by another program (or the daily copy) as the program ends: the last draft waits
    // for it rather than being put off to a moment that never comes.
    QTest::newRow("the diary read elsewhere a moment") << true;
}

void DraftsTest::endBySignalKeepsTheLastTyping()
{
    // A logout ends the program through a signal, which writes no entry: the words typed a
    // moment before, not yet drafted, are drafted on the way out, and the run is over for the
    // next one to see.
    QFETCH(bool, diaryBusy);
    Diary d;
    std::unique_ptr<Main> window = d.start();
    window->Label40_Click(2);
    d.addEntry(*window, QStringLiteral("01-01-2026"), QStringLiteral("first"));
    d.type(*window, QStringLiteral(" last words"));
    // Shows that the pause has not yet passed, so the draft found later was written by the ending
    // and not by the typing.
    QVERIFY(d.drafts().isEmpty());
    // Stays null when the diary is free, and sqlite3_close() accepts null.
    sqlite3 *reader = nullptr;
    std::thread release;
    if (diaryBusy) {
        QCOMPARE(sqlite3_open(QFile::encodeName(d.state.DataPath).constData(), &reader), SQLITE_OK);
        // BEGIN alone takes no lock in SQLite. The SELECT starts the read, and the open
        // transaction holds it until COMMIT.
        QCOMPARE(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM \"Date Sort\"", nullptr, nullptr, nullptr),
                 SQLITE_OK);
        // The release needs its own thread, because endNow() runs on this one and may be waiting
        // for the reader. After 400 ms the diary is free again.
        release = std::thread([reader] {
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
        });
    }
    d.doubles.exit.endNow();
    // Joined before the connection is closed, as the thread still uses it. A std::thread destroyed
    // while joinable would also end the whole test program.
    if (release.joinable())
        release.join();
    sqlite3_close(reader);
    QCOMPARE(d.doubles.exit.calls, 1);
    QCOMPARE(d.drafts().size(), 1);
    // The draft holds the whole text of the entry, not just the words typed last.
    QVERIFY(d.drafts()[0][1].contains(QLatin1String("first last words")));
    // Assigning start() directly would build the new window while the old one still existed, so
    // the old run is taken away first.
    window.reset();
    d.doubles.prompts.questionAnswers = {true};
    window = d.start();
    QCOMPARE(d.doubles.prompts.questions.size(), 1);
    QCOMPARE(window->Entry->toPlainText(), QStringLiteral("first last words"));
}

void DraftsTest::draftOfARecordDeletedAfterOpenComesBackAsNewEntry()
{
    Diary d;
    {
        std::unique_ptr<Main> window = d.start();
        window->Label40_Click(2);
        d.addEntry(*window, QStringLiteral("01-01-2026"), QStringLiteral("first"));
        d.addEntry(*window, QStringLiteral("02-01-2026"), QStringLiteral("second"));
        window->Data1->firstButton()->click();
        d.type(*window, QStringLiteral(" typed before the crash"));
        QTRY_COMPARE(d.drafts().size(), 1);
    }
    // The next run opens the diary while the login waits; another program then deletes the
    // draft's record, before the offer.
    d.doubles.prompts.questionAnswers = {true};
    // These are the steps of start() taken one by one, with openDiary() called early, so that the
    // deletion falls between opening the diary and the offer.
    auto window = std::make_unique<Main>(d.state, d.doubles.services);
    window->Form_Load();
    window->show();
    window->openDiary();
    RawDiary::sql(d.state.DataPath, QStringLiteral("DELETE FROM \"Date Sort\" WHERE rowid = 1"));
    window->askForDiaryPassword();
    QCOMPARE(d.doubles.prompts.questions.size(), 1);
    // Had the recovery trusted what was true when the diary was opened, it would aim at a record
    // that is gone.
    QVERIFY(window->diary().isNewRecord());
    window->Command3_Click();
    const QStringList entries = d.entries();
    QCOMPARE(entries.size(), 2);
    QVERIFY(entries[0].contains(QLatin1String("second")));
    // The recovered text is added after "second" and does not take the place of the deleted row.
    QVERIFY(entries[1].contains(QLatin1String("first typed before the crash")));
}


// A recovered draft may rest on an entry that has changed since. The first save only tells the
// person and writes nothing; the second one overwrites the other program's text.
void DraftsTest::draftOverAnEntryChangedSinceIsSavedOnlyAfterTelling()
{
    Diary d;
    {
        std::unique_ptr<Main> window = d.start();
        window->Label40_Click(2);
        d.addEntry(*window, QStringLiteral("01-01-2026"), QStringLiteral("first"));
        d.type(*window, QStringLiteral(" typed before the crash"));
        QTRY_COMPARE(d.drafts().size(), 1);
    }
    // Another program (or the other machine) changes the entry after the crash.
    RawDiary::sql(d.state.DataPath, QStringLiteral("UPDATE \"Date Sort\" SET \"Entry\" = 'changed by another program'"));
    d.doubles.prompts.questionAnswers = {true};
    std::unique_ptr<Main> window = d.start();
    QCOMPARE(window->Entry->toPlainText(), QStringLiteral("first typed before the crash"));
    window->Command3_Click();
    QCOMPARE(d.doubles.prompts.messages.size(), 1);
    QVERIFY2(d.doubles.prompts.messages.value(0).prompt.contains(QStringLiteral("changed this entry")),
             qPrintable(d.doubles.prompts.messages.value(0).prompt));
    QCOMPARE(d.entries(), QStringList{QStringLiteral("changed by another program")});
    // The refused save must leave the recovered text in the window, since the person still has to
    // decide about it.
    QCOMPARE(window->Entry->toPlainText(), QStringLiteral("first typed before the crash"));
    // Saved again, the recovered text stands.
    window->Command3_Click();
    // Still the one message from before: the second save goes through without telling again.
    QCOMPARE(d.doubles.prompts.messages.size(), 1);
    QVERIFY(d.entries().value(0).contains(QStringLiteral("first typed before the crash")));
}

void DraftsTest::draftOfAnotherMachineIsNotOffered()
{
    Diary d;
    {
        std::unique_ptr<Main> window = d.start();
        window->Label40_Click(2);
        d.addEntry(*window, QStringLiteral("01-01-2026"), QStringLiteral("first"));
        d.type(*window, QStringLiteral(" typed on the laptop"));
        QTRY_COMPARE(d.drafts().size(), 1);
    }
    // The diary, synced, holds a draft the laptop wrote: whether the laptop's run still goes
    // cannot be told here, so it is the laptop's to offer.
    RawDiary::sql(d.state.DataPath, QStringLiteral("UPDATE \"Drafts\" SET \"Machine\" = 'the laptop'"));
    std::unique_ptr<Main> window = d.start();
    QVERIFY(d.doubles.prompts.questions.isEmpty());
    // Not offered, but not removed either, so the machine that wrote the draft can still find it.
    QCOMPARE(d.drafts().size(), 1);
    QCOMPARE(d.state.ScreenMode, ModeMenu);
}

void DraftsTest::exitDropsTheDraftWhileAnotherProgramHoldsTheDiary()
{
    Diary d;
    std::unique_ptr<Main> window = d.start();
    window->Label40_Click(2);
    d.addEntry(*window, QStringLiteral("01-01-2026"), QStringLiteral("first"));
    d.type(*window, QStringLiteral(" to be thrown away"));
    QTRY_COMPARE(d.drafts().size(), 1);
    const QString other = QStringLiteral("busy writer");
    {
        // The inner block destroys the connection and its query before removeDatabase(), which
        // must not be called while either is in use.
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), other);
        database.setDatabaseName(d.state.DataPath);
        QVERIFY(database.open());
        QSqlQuery hold(database);
        // BEGIN IMMEDIATE takes the write lock at once, so the window cannot delete its draft
        // while this transaction is open.
        QVERIFY(hold.exec(QStringLiteral("BEGIN IMMEDIATE")));
        QElapsedTimer timer;
        timer.start();
        window->mnuExit_Click();
        // Exit does not wait for the other program.
        QVERIFY(timer.elapsed() < 1000);
        QCOMPARE(d.doubles.exit.calls, 1);
        // Gives up the lock without having changed anything in the diary.
        QVERIFY(hold.exec(QStringLiteral("ROLLBACK")));
        database.close();
    }
    QSqlDatabase::removeDatabase(other);
    window.reset();
    // The draft is still in the file, because Exit could not remove it while the lock was held.
    QCOMPARE(d.drafts().size(), 1);
    // The next start drops it rather than offer what the person threw away.
    window = d.start();
    QVERIFY(d.doubles.prompts.questions.isEmpty());
    QVERIFY(d.drafts().isEmpty());
    QCOMPARE(d.entries().size(), 1);
    // The discarded words must not turn up in the entry either; it keeps the text it was saved
    // with.
    QVERIFY(!d.entries().value(0).contains(QStringLiteral("thrown away")));
}

QTEST_MAIN(DraftsTest)
#include "drafts_test.moc"
