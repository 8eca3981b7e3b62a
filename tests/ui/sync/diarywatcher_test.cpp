/*
 * Drives a real main window on a diary file and changes that file, or puts others beside it,
 * behind the window's back. The pattern is the same throughout: a Diary opens the window, entries
 * go in through its buttons, the file or a copy is altered with plain SQL or file calls, and one
 * look makes the watcher act. Results are then read from three places: the window, the scripted
 * prompts that record messages and password questions, and the file itself. Nothing happens
 * between looks unless a test calls for it, so the order of altering, looking and comparing
 * matters.
 */
#include "platform/richtextbox.h"
#include "store/diarybackup.h"
#include "store/diarystore.h"
#include "support/rawdiary.h"
#include "ui/main/entrybinding.h"
#include "ui/main/datelistmodel.h"
#include "ui/main/gotopanel.h"
#include "ui/main/main.h"
#include "ui/sync/copymerger.h"
#include "ui/sync/diarywatcher.h"

#include "../main/diaryrun.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QFile>
#include <QLocale>
#include <QTest>

#include <cstdio>

using RawDiary::sql;

namespace {

const QString PassPhrase = QStringLiteral("Blue Sky at Night");

// Declared before the window in each test, so it is destroyed after it: the folder and the
// scripted prompts must outlive the window that uses them. Where a test starts twice, the first
// window sits in an inner block and is gone before the second opens the same file.
struct Diary : DiaryRun
{
    // A look, once the daily copy taken at the start is done: it holds the diary while it is
    // taken, and a merge then waits for the next look.
    static void look(Main &window)
    {
        window.waitForBackup();
        window.watcher().look();
    }

    // Goes through the window's own buttons, so an entry is stored the way a user stores it. The
    // date and text are set after the first click and before the last one, which saves them.
    static void addEntry(Main &window, const QString &date, const QString &text)
    {
        window.Command1_Click();
        window.binding().setDateCaption(date);
        window.Entry->setPlainText(text);
        window.Command3_Click();
    }

    QString path() const { return directory.filePath(QStringLiteral("diary.mdb")); }

    // A copy of the diary as it is now, changed by the SQL, under the name given in its folder.
    QString copyAs(const QString &name, const QString &changes = QString())
    {
        const QString copy = directory.filePath(name);
        // QFile::copy refuses to overwrite, so a leftover of the same name has to go first.
        QFile::remove(copy);
        // An empty result means the copy failed; replace() and the tests that check it rely on
        // that.
        if (!QFile::copy(path(), copy))
            return QString();
        if (!changes.isEmpty())
            sql(copy, changes);
        return copy;
    }

    // Puts a copy, changed so, in place of the diary by rename, as a file-sync service does.
    bool replace(const QString &changes)
    {
        const QString incoming = copyAs(QStringLiteral(".syncthing.diary.mdb.tmp"), changes);
        // std::rename replaces an existing target on Unix, which QFile::rename would refuse to do.
        // The incoming file lies in the same folder, so the swap happens in one step and the diary
        // is never seen half written.
        return !incoming.isEmpty() && std::rename(QFile::encodeName(incoming).constData(),
                                                  QFile::encodeName(path()).constData()) == 0;
    }

    QStringList messages() const
    {
        QStringList texts;
        for (const ScriptedPrompts::Message &message : doubles.prompts.messages)
            texts << message.prompt;
        return texts;
    }

    // Reads the file and not the window, so it shows what was really stored. The text is what
    // follows the last opening brace, up to the next closing one: "{a{ first }}" gives "first".
    // Text without braces, such as the row AddedThere inserts, comes through whole. An entry with
    // braces of its own would be cut short.
    QStringList entries() const
    {
        QStringList texts;
        for (const QStringList &row :
             sql(directory.filePath(QStringLiteral("diary.mdb")),
                 QStringLiteral("SELECT \"Entry\" FROM \"Date Sort\" ORDER BY \"Sort Key\"")))
            texts << row.value(0).section(QLatin1Char('{'), -1).section(QLatin1Char('}'), 0, 0).trimmed();
        return texts;
    }
};

// Dated after the entries the tests type, so it comes last in entries(). It has no leading
// separator: a statement put before it must end with its own semicolon.
const QString AddedThere =
    QStringLiteral("INSERT INTO \"Date Sort\" (\"Entry Date\", \"Entry\") VALUES ('2026-12-20', 'written on the laptop')");

} // namespace

/** The window follows the diary file that a file-sync service keeps in step with another
 *  machine: another copy put in its place, and conflict copies left beside it. */
class DiaryWatcherTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void replacedDiaryIsShown();
    void typedTextOutlivesAReplacement();
    // Qt Test pairs the two slots by name: the one ending in _data fills the table, then the other
    // runs once for each row.
    void conflictCopiesOfEveryServiceAreMerged_data();
    void conflictCopiesOfEveryServiceAreMerged();
    void copyThatCannotBeMergedIsToldOnceAndLeft_data();
    void copyThatCannotBeMergedIsToldOnceAndLeft();
    void encryptedCopies();
    void lockedDiaryLeavesCopiesForLater();
    void removedDiaryIsWrittenAgain();
    void busyDiaryLeavesTheCopyForLater();
    void encryptingRemovesWhatWasKeptInTheClear();
};

void DiaryWatcherTest::initTestCase()
{
    // The expected merge messages hold the date day first, as 14/12/2026, so the result must not
    // depend on the locale of the machine running the tests.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
}

void DiaryWatcherTest::cleanupTestCase()
{
    QLocale::setDefault(QLocale::c());
}

void DiaryWatcherTest::replacedDiaryIsShown()
{
    Diary diary;
    auto window = diary.start();
    Diary::addEntry(*window, QStringLiteral("2026-12-01"), QStringLiteral("first"));
    Diary::addEntry(*window, QStringLiteral("2026-12-02"), QStringLiteral("second"));
    // Brings the earlier entry back on show, so that the replacement changes the very entry the
    // window displays.
    window->Label40_Click(2);
    QCOMPARE(window->Entry->toPlainText(), QStringLiteral("first"));
    // The pattern has wildcards because the stored text may carry markup around the word. The
    // second entry does not match and stays as it was, and AddedThere brings the total from two to
    // three.
    QVERIFY(diary.replace(QStringLiteral("UPDATE \"Date Sort\" SET \"Entry\" = 'first, changed on the laptop' "
                                         "WHERE \"Entry\" LIKE '%first%';") +
                          AddedThere));
    Diary::look(*window);
    // Retries while events are processed, since the new text may arrive after the look has
    // returned.
    QTRY_COMPARE(window->Entry->toPlainText(), QStringLiteral("first, changed on the laptop"));
    QCOMPARE(window->GotoBox->rows->rowCount(), 3);
    QCOMPARE(window->diary().recordCount(), 3);
    // Nothing was being typed here, so the replacement is taken over without a word to the user.
    QVERIFY(diary.messages().isEmpty());
}

void DiaryWatcherTest::typedTextOutlivesAReplacement()
{
    Diary diary;
    auto window = diary.start();
    Diary::addEntry(*window, QStringLiteral("2026-12-01"), QStringLiteral("first"));
    window->Label40_Click(2);
    // The keys are typed at the cursor, so it must stand at the end for the text to become "first,
    // typed on the desk".
    window->Entry->moveCursor(QTextCursor::End);
    QTest::keyClicks(window->Entry, QStringLiteral(", typed on the desk"));
    QVERIFY(diary.replace(QStringLiteral("UPDATE \"Date Sort\" SET \"Entry\" = 'first, changed on the laptop'")));
    Diary::look(*window);
    // Gives queued work a turn before checking that the text did not change. A retrying comparison
    // would succeed at once and prove nothing.
    QTest::qWait(10);
    QCOMPARE(window->Entry->toPlainText(), QStringLiteral("first, typed on the desk"));
    // The save over the laptop's change is refused once; the next one stores the text here.
    window->Command3_Click();
    QCOMPARE(diary.messages().size(), 1);
    QVERIFY2(diary.messages().value(0).contains(QStringLiteral("changed this entry")), qPrintable(diary.messages().value(0)));
    QCOMPARE(window->Entry->toPlainText(), QStringLiteral("first, typed on the desk"));
    window->Command3_Click();
    // Still the one message from the first save: the second went through silently.
    QCOMPARE(diary.messages().size(), 1);
    QCOMPARE(diary.entries(), QStringList{QStringLiteral("first, typed on the desk")});
}

void DiaryWatcherTest::conflictCopiesOfEveryServiceAreMerged_data()
{
    // The names differ in how they mark the conflict and write the date, but each means 14
    // December 2026, so a single expected message serves for every row.
    QTest::addColumn<QString>("name");
    QTest::newRow("Syncthing") << QStringLiteral("diary.sync-conflict-20261214-190344-W2CR3ZG.mdb");
    QTest::newRow("Nextcloud") << QStringLiteral("diary (conflicted copy 2026-12-14 190344).mdb");
    QTest::newRow("ownCloud, earlier") << QStringLiteral("diary_conflict-20261214-190344.mdb");
    QTest::newRow("Dropbox") << QStringLiteral("diary (Ann's conflicted copy 2026-12-14).mdb");
    // The counter puts one pair of brackets inside another, so the date is not directly followed
    // by the closing of the outer pair.
    QTest::newRow("Dropbox, second of the day") << QStringLiteral("diary (Ann's conflicted copy 2026-12-14 (1)).mdb");
}

void DiaryWatcherTest::conflictCopiesOfEveryServiceAreMerged()
{
    QFETCH(QString, name);
    Diary diary;
    auto window = diary.start();
    Diary::addEntry(*window, QStringLiteral("2026-12-01"), QStringLiteral("first"));
    const QString copy = diary.copyAs(name, AddedThere);
    QVERIFY(!copy.isEmpty());
    Diary::look(*window);
    // The date is the one in the copy's name, not the day the test runs. The copy differs from the
    // diary by one inserted row, hence 1 and then zeros.
    QCOMPARE(diary.messages(), QStringList{CopyMerger::mergedText(QStringLiteral("14/12/2026"), 1, 0, 0, 0)});
    QCOMPARE(diary.entries(), (QStringList{QStringLiteral("first"), QStringLiteral("written on the laptop")}));
    QCOMPARE(window->GotoBox->rows->rowCount(), 2);
    // Kept with the copies of the diary, under its own name, and not merged again.
    QVERIFY(!QFile::exists(copy));
    QVERIFY(QFile::exists(DiaryBackup::folderOf(diary.path()) + QLatin1Char('/') + name));
    Diary::look(*window);
    QCOMPARE(diary.messages().size(), 1);
}

void DiaryWatcherTest::copyThatCannotBeMergedIsToldOnceAndLeft_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");
    QTest::newRow("not a diary") << QByteArray("Some notes the service renamed.") << QStringLiteral("not a database");
    QTest::newRow("of a newer version") << QByteArray() << QStringLiteral("newer version");
}

void DiaryWatcherTest::copyThatCannotBeMergedIsToldOnceAndLeft()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    Diary diary;
    auto window = diary.start();
    Diary::addEntry(*window, QStringLiteral("2026-12-01"), QStringLiteral("first"));
    const QString name = QStringLiteral("diary.sync-conflict-20261214-190344-W2CR3ZG.mdb");
    QString copy;
    // Empty content marks the row that needs a real diary: a true copy whose user_version is set
    // to 99. Otherwise the bytes are written as they are under the conflict name.
    if (content.isEmpty()) {
        copy = diary.copyAs(name, QStringLiteral("PRAGMA user_version = 99"));
    } else {
        copy = diary.directory.filePath(name);
        // Closed at the end of this block, which flushes the bytes to disk before the look reads
        // them.
        QFile file(copy);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    Diary::look(*window);
    QCOMPARE(diary.messages().size(), 1);
    QVERIFY2(diary.messages().value(0).contains(reason), qPrintable(diary.messages().value(0)));
    QVERIFY2(diary.messages().value(0).contains(name), qPrintable(diary.messages().value(0)));
    // The copy is still there, so only the watcher's memory of it keeps a second message away.
    Diary::look(*window);
    QCOMPARE(diary.messages().size(), 1);
    QVERIFY(QFile::exists(copy));
    QCOMPARE(diary.entries(), QStringList{QStringLiteral("first")});
}

void DiaryWatcherTest::encryptedCopies()
{
    Diary diary;
    {
        auto window = diary.start();
        Diary::addEntry(*window, QStringLiteral("2026-12-01"), QStringLiteral("first"));
        QVERIFY(window->diary().encryptEntries(PassPhrase));
    }
    // A copy made on the laptop under the same key, and one that laptop encrypted anew.
    const QString sameKey = diary.copyAs(QStringLiteral("diary.sync-conflict-20261214-190344-AAAAAAA.mdb"));
    const QString otherKey = diary.copyAs(QStringLiteral("diary.sync-conflict-20261215-100000-BBBBBBB.mdb"));
    for (const QString &copy : {sameKey, otherKey}) {
        // A fresh store for each copy, closed at the end of the round, so neither copy is still
        // open when the window looks.
        DiaryStore laptop;
        QVERIFY(laptop.open(copy));
        QVERIFY(laptop.unlock(PassPhrase));
        QVERIFY(laptop.addNew());
        // The last 11 characters tell the copies apart: "AAAAAAA.mdb" is 7 + 4, giving the entry
        // "from AAAAAAA.mdb".
        QVERIFY(laptop.updateRecord(PendingEdit{QStringLiteral("2026-12-20"), QStringLiteral("from ") + copy.right(11)}));
        if (copy == otherKey) {
            // Decrypting first is what lets the entries be encrypted again under another pass
            // phrase; the new entry is already in place by then.
            QVERIFY(laptop.decryptEntries());
            QVERIFY(laptop.encryptEntries(QStringLiteral("Laptop Pass Phrase")));
        }
    }
    // Used up in order: the first opens the diary, the second fails on the copy under the other
    // key, the third opens it.
    diary.doubles.prompts.passwordAnswers = {PassPhrase, QStringLiteral("wrong"), QStringLiteral("Laptop Pass Phrase")};
    auto window = diary.start();
    Diary::look(*window);
    QVERIFY(!window->diary().isLocked());
    // The diary's own password at the start; then only the copy under another key asks, until
    // its password is given.
    QCOMPARE(diary.doubles.prompts.passwordPrompts.size(), 3);
    QVERIFY2(diary.doubles.prompts.passwordPrompts.value(1).contains(QFileInfo(otherKey).fileName()),
             qPrintable(diary.doubles.prompts.passwordPrompts.value(1)));
    QVERIFY(!QFile::exists(sameKey));
    QVERIFY(!QFile::exists(otherKey));
    // One entry from the desk and one from each copy.
    QCOMPARE(window->diary().recordCount(), 3);
    // Both merged texts begin with "from ", so finding it in the raw bytes would mean a merged
    // entry was stored unencrypted.
    QVERIFY(!RawDiary::fileBytes(diary.path()).contains("from "));
}

void DiaryWatcherTest::lockedDiaryLeavesCopiesForLater()
{
    Diary diary;
    {
        auto window = diary.start();
        Diary::addEntry(*window, QStringLiteral("2026-12-01"), QStringLiteral("first"));
        QVERIFY(window->diary().encryptEntries(PassPhrase));
    }
    const QString copy = diary.copyAs(QStringLiteral("diary.sync-conflict-20261214-190344-AAAAAAA.mdb"));
    // The password is not given: the diary stays locked, and the copy waits.
    auto window = diary.start();
    QVERIFY(window->diary().isLocked());
    Diary::look(*window);
    QVERIFY(QFile::exists(copy));
    // The one question is from the start; the look did not ask again.
    QCOMPARE(diary.doubles.prompts.passwordPrompts.size(), 1);
}

void DiaryWatcherTest::removedDiaryIsWrittenAgain()
{
    Diary diary;
    auto window = diary.start();
    Diary::addEntry(*window, QStringLiteral("2026-12-01"), QStringLiteral("first"));
    QVERIFY(QFile::remove(diary.path()));
    Diary::look(*window);
    QTRY_COMPARE(diary.messages().size(), 1);
    QVERIFY2(diary.messages().value(0).contains(QStringLiteral("wrote it again")), qPrintable(diary.messages().value(0)));
    // Read from the path that was just removed, so this also shows that the file exists again.
    QCOMPARE(diary.entries(), QStringList{QStringLiteral("first")});
    // A further save must reach the new file and not the one that was removed.
    Diary::addEntry(*window, QStringLiteral("2026-12-02"), QStringLiteral("second"));
    QCOMPARE(diary.entries(), (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
}

void DiaryWatcherTest::busyDiaryLeavesTheCopyForLater()
{
    Diary diary;
    auto window = diary.start();
    Diary::addEntry(*window, QStringLiteral("2026-12-01"), QStringLiteral("first"));
    const QString copy = diary.copyAs(QStringLiteral("diary.sync-conflict-20261214-190344-W2CR3ZG.mdb"), AddedThere);
    // Another program holds the diary: the look neither waits nor says anything, and leaves
    // the copy for the next one.
    const QString other = QStringLiteral("busy writer");
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), other);
        database.setDatabaseName(diary.path());
        QVERIFY(database.open());
        QSqlQuery hold(database);
        // Takes SQLite's write lock at once, without changing anything, and holds it until the
        // rollback.
        QVERIFY(hold.exec(QStringLiteral("BEGIN IMMEDIATE")));
        QElapsedTimer timer;
        timer.start();
        Diary::look(*window);
        // Measures the whole look, including the wait for the daily copy. The limit fails a look
        // that sits waiting for the lock.
        QVERIFY(timer.elapsed() < 2000);
        QVERIFY(diary.messages().isEmpty());
        QVERIFY(QFile::exists(copy));
        QVERIFY(hold.exec(QStringLiteral("ROLLBACK")));
        database.close();
    }
    QSqlDatabase::removeDatabase(other);
    // With the lock released, the same copy is merged as if it were found for the first time.
    Diary::look(*window);
    QCOMPARE(diary.messages(), QStringList{CopyMerger::mergedText(QStringLiteral("14/12/2026"), 1, 0, 0, 0)});
    QVERIFY(!QFile::exists(copy));
}

void DiaryWatcherTest::encryptingRemovesWhatWasKeptInTheClear()
{
    Diary diary;
    auto window = diary.start();
    Diary::addEntry(*window, QStringLiteral("2026-12-01"), QStringLiteral("first"));
    diary.copyAs(QStringLiteral("diary.sync-conflict-20261214-190344-W2CR3ZG.mdb"), AddedThere);
    Diary::look(*window);
    QVERIFY(!DiaryBackup::keptFilesOf(diary.path()).isEmpty());
    // Shows that readable text really was kept; without this the checks at the end could pass with
    // nothing to remove.
    QVERIFY(RawDiary::fileBytes(DiaryBackup::keptFilesOf(diary.path()).value(0)).contains("written on the laptop"));
    // The entries become encrypted: what was kept in the clear goes with the older copies.
    QVERIFY(window->diary().encryptEntries(PassPhrase));
    int replaced = 0;
    // Comes after the encryption, so that the copies it puts in place are made from encrypted
    // entries.
    QVERIFY(DiaryBackup::replaceAll(diary.path(), QDateTime::currentDateTime(), &replaced));
    QVERIFY(replaced >= 1);
    QVERIFY(DiaryBackup::keptFilesOf(diary.path()).isEmpty());
    // Looks through every file left in the folder, whatever its name, for a word that occurs only
    // in the merged entry.
    for (const QString &name : QDir(DiaryBackup::folderOf(diary.path())).entryList(QDir::Files))
        QVERIFY2(!RawDiary::fileBytes(DiaryBackup::folderOf(diary.path()) + QLatin1Char('/') + name).contains("laptop"),
                 qPrintable(name));
}

// Supplies main(). The class with Q_OBJECT is declared in a .cpp file, so its generated moc code
// has to be included below, after the class.
QTEST_MAIN(DiaryWatcherTest)
#include "diarywatcher_test.moc"
