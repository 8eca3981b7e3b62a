/*
 * Tests the diary file as an SQLite database that older layouts, other tools, copies and other
 * locales may have touched. A typical test puts a file at m_path, by raw SQL, the sqlite3 tool or
 * a DiaryStore, and then opens it with a new DiaryStore; opening is where old tables are migrated,
 * sort keys are filled in and a log of another copy is set aside. Results are checked as records
 * from the store and as rows read through sql, which shows what is on disk. The tests that call
 * shell need bash and the sqlite3 tool.
 */
#include "store/diaryschema.h"
#include "store/diarystore.h"
#include "store/entrycrypto.h"
#include "store/storetesting.h"
#include "support/rawdiary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <random>
#include <thread>

using RawDiary::fileBytes;
using RawDiary::sql;
using StoreTesting::addEntry;
using StoreTesting::records;

namespace {

const QString PassPhrase = QStringLiteral("Blue Sky at Night");

// Keeps the texts in the order of the records, so one comparison checks both what is there and in
// which order.
QStringList entriesOf(const QList<DiaryRecord> &all)
{
    QStringList texts;
    for (const DiaryRecord &record : all)
        texts << record.entry;
    return texts;
}

// A diary as the program wrote it before its ids were explicit: rowids only, here with gaps,
// entries sealed under their rowid.
void makeVersionOneDiary(const QString &path, const QList<qint64> &ids, bool encrypted)
{
    // The table has no id column of its own, only SQLite's rowid, and user_version 1 tells the
    // store which layout it meets.
    sql(path, QStringLiteral("CREATE TABLE \"Date Sort\" (\"Entry Date\" TEXT NOT NULL DEFAULT '', "
                             "\"Entry\" TEXT NOT NULL DEFAULT '', \"Sort Key\" TEXT NOT NULL DEFAULT '');"
                             "CREATE INDEX \"Date Sort Order\" ON \"Date Sort\" (\"Sort Key\", \"Entry Date\");"
                             "CREATE TABLE \"Diary Info\" (\"Name\" TEXT PRIMARY KEY, \"Value\" TEXT NOT NULL);"
                             "PRAGMA user_version = 1"));
    // Made for a plain diary too, where it stays unused; only an encrypted one seals with it and
    // stores its key.
    const std::unique_ptr<EntryCrypto> crypto = EntryCrypto::create();
    QString statements;
    for (const qint64 id : ids) {
        const QString text = QStringLiteral("entry %1").arg(id);
        // For id 7 the date becomes 2026-01-07 and the sort key 2026-01-07|0000000000000007. The
        // zeros make the keys sort as text in the order of the numbers. Since the id also serves
        // as the day, it has to stay within 1 to 31 for a real date.
        statements += QStringLiteral("INSERT INTO \"Date Sort\" (rowid, \"Entry Date\", \"Entry\", \"Sort Key\") "
                                     "VALUES (%1, '2026-01-%2', '%3', '2026-01-%2|%4');")
                          .arg(id)
                          .arg(id, 2, 10, QLatin1Char('0'))
                          .arg(encrypted ? crypto->seal(text, id) : text)
                          .arg(id, 16, 10, QLatin1Char('0'));
    }
    // The key goes into the diary wrapped with PassPhrase and in base64, so that unlock can find
    // it after the migration.
    if (encrypted)
        statements += QStringLiteral("INSERT INTO \"Diary Info\" VALUES ('Entry Key', '%1')")
                          .arg(QString::fromLatin1(crypto->wrap(PassPhrase).toBase64()));
    sql(path, statements);
}

// Runs a shell pipeline; the test fails when it does.
void shell(const QString &command)
{
    // The command runs in bash and may take up to 60 seconds. Its error output becomes the message
    // of the failed check.
    QProcess process;
    process.start(QStringLiteral("bash"), {QStringLiteral("-c"), command});
    QVERIFY(process.waitForFinished(60000));
    // Bash gives a pipeline the exit code of its last command, so a caller that has to notice an
    // earlier failure sets pipefail in its command.
    QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
}

} // namespace

/** The diary file as other tools, copies and other locales meet it. */
class DiaryFileTest : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls init before and cleanup after every test, and for each data row as well.
    void init();
    void cleanup();
    void idsAreNeverReused();
    void versionOneDiaryKeepsItsIdsAndSealedEntries_data();
    void versionOneDiaryKeepsItsIdsAndSealedEntries();
    void failedMigrationLeavesTheDiaryAsItWas();
    void tablesOfOtherToolsKeepWhatTheyHold_data();
    void tablesOfOtherToolsKeepWhatTheyHold();
    void migrationReadsOldDatesInTodaysOrder();
    void utf16DiaryIsReadAsText();
    void encryptedDiarySurvivesACopyByOtherTools_data();
    void encryptedDiarySurvivesACopyByOtherTools();
    void copyOfTheFileAloneHoldsEverySavedEntry();
    void diaryLeftInWalModeComesBackToOneFile();
    void logFromAnotherCopyIsSetAside();
    void rowsOfOtherToolsTakeTheirPlace();
    void windows1252TextIsShownAndKept();
    void datesKeepTheirOrderAcrossARestart_data();
    void datesKeepTheirOrderAcrossARestart();
    void twoFirstStartsMakeOneDiary();

private:
    // Replaced before each test. Copies, scripts and backups land here beside the diary, so tests
    // that list its files count on finding it empty at the start.
    QTemporaryDir m_dir;
    // init sets only the name. The file exists once the test has made it, which lets a test choose
    // between a new diary and a prepared one.
    QString m_path;
};

void DiaryFileTest::init()
{
    // Assigning a new directory gives up the one before, which is removed along with its files.
    m_dir = QTemporaryDir();
    m_path = m_dir.filePath(QStringLiteral("diary.mdb"));
}

void DiaryFileTest::cleanup()
{
    // The default locale belongs to the whole process. Putting it back here, and not in the tests
    // that set it, works also when a test stops halfway.
    QLocale::setDefault(QLocale::system());
}

// Deletes the entry with the highest id and adds another. Plain rowids would hand out 3 again, the
// highest one left plus one, and an old bookmark would then name the wrong entry.
void DiaryFileTest::idsAreNeverReused()
{
    DiaryStore store;
    QVERIFY(store.open(m_path));
    for (const QString &text : {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")})
        QVERIFY(addEntry(store, QStringLiteral("2026-01-01"), text));
    // addEntry leaves its record current, so this is the bookmark of "three", the entry deleted
    // next.
    const QByteArray third = store.bookmark();
    QVERIFY(store.deleteCurrent());
    // Compacting comes between the deletion and the new entry because the memory of used ids must
    // outlast it too.
    QVERIFY(store.compact(QDate(2026, 1, 2)));
    QVERIFY(addEntry(store, QStringLiteral("2026-01-01"), QStringLiteral("four")));
    QVERIFY(store.bookmark() != third);
    QCOMPARE(sql(m_path, QStringLiteral("SELECT \"Id\" FROM \"Date Sort\" ORDER BY \"Id\"")),
             (QList<QStringList>{{QStringLiteral("1")}, {QStringLiteral("2")}, {QStringLiteral("4")}}));
}

void DiaryFileTest::versionOneDiaryKeepsItsIdsAndSealedEntries_data()
{
    QTest::addColumn<bool>("encrypted");
    QTest::newRow("plain") << false;
    QTest::newRow("encrypted") << true;
}

void DiaryFileTest::versionOneDiaryKeepsItsIdsAndSealedEntries()
{
    QFETCH(bool, encrypted);
    // The gaps are the point: renumbering would make these 1, 2, 3 and 4, and entries sealed under
    // 2, 3, 7 and 12 would no longer open.
    const QList<qint64> ids = {2, 3, 7, 12};
    makeVersionOneDiary(m_path, ids, encrypted);
    {
        DiaryStore store;
        const Result opened = store.open(m_path);
        QVERIFY2(opened, qPrintable(opened.error));
        if (encrypted)
            QVERIFY(store.unlock(PassPhrase));
        const QList<DiaryRecord> all = records(store);
        QCOMPARE(all.size(), ids.size());
        // The dates were made from the ids, so the diary's order is the same as the order of the
        // ids.
        for (int i = 0; i < ids.size(); ++i) {
            QCOMPARE(all[i].id, ids[i]);
            QCOMPARE(all[i].state, EntryState::Readable);
            QCOMPARE(all[i].entry, QStringLiteral("entry %1").arg(ids[i]));
        }
        // A new entry follows the highest id, and a bookmark of before still names its entry.
        QVERIFY(addEntry(store, QStringLiteral("2026-02-01"), QStringLiteral("new")));
        // The highest id was 12, so the new entry gets 13.
        QCOMPARE(store.bookmark(), DiaryStore::bookmarkOf(13));
        QVERIFY(store.setBookmark(DiaryStore::bookmarkOf(7)));
        QCOMPARE(store.current()->entry, QStringLiteral("entry 7"));
    }
    // Read after the store is closed: the file itself must say that it has the current layout, or
    // the next start would take it for an old one.
    QCOMPARE(sql(m_path, QStringLiteral("PRAGMA user_version")).value(0).value(0),
             QString::number(DiarySchema::CurrentVersion));
    // AUTOINCREMENT in the table's own declaration is what makes SQLite remember the highest id
    // ever given, even after its row is deleted.
    QVERIFY(sql(m_path, QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'Date Sort'"))
                .value(0).value(0).contains(QLatin1String("AUTOINCREMENT")));
    QCOMPARE(sql(m_path, QStringLiteral("PRAGMA integrity_check")).value(0).value(0), QStringLiteral("ok"));
}

void DiaryFileTest::failedMigrationLeavesTheDiaryAsItWas()
{
    // A column of another tool's that the new layout cannot take stops the migration whole.
    sql(m_path, QStringLiteral("CREATE TABLE \"Date Sort\" (\"Entry Date\" TEXT, \"Entry\" TEXT, \"id\" TEXT);"
                               "INSERT INTO \"Date Sort\" VALUES ('2026-01-01', 'kept', 'x')"));
    // SQLite compares column names without regard to case, so this "id" of text clashes with the
    // "Id" of the new layout.
    const QList<QStringList> before = sql(m_path, QStringLiteral("SELECT * FROM \"Date Sort\""));
    DiaryStore store;
    const Result opened = store.open(m_path);
    QVERIFY(!opened);
    // The message must quote the column, so that the user can tell what stands in the way.
    QVERIFY2(opened.error.contains(QLatin1String("\"id\"")), qPrintable(opened.error));
    QCOMPARE(sql(m_path, QStringLiteral("SELECT * FROM \"Date Sort\"")), before);
    // A file that never set user_version reads as 0, so the failed migration has not marked the
    // diary as converted either.
    QCOMPARE(sql(m_path, QStringLiteral("PRAGMA user_version")).value(0).value(0), QStringLiteral("0"));
}

void DiaryFileTest::tablesOfOtherToolsKeepWhatTheyHold_data()
{
    // Each table gets the entries "one" and "two", then what "after" does; the diary opens and
    // adds "three" (but to the table with a key of two columns), then "check" gives "expected".
    QTest::addColumn<QString>("schema");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("check");
    QTest::addColumn<QString>("expected");
    // The bare table another tool might make, with neither ids nor sort keys. Rows that need a
    // view, an index or a trigger add it to this.
    const QString plain = QStringLiteral("CREATE TABLE \"Date Sort\" (\"Entry Date\" TEXT, \"Entry\" TEXT)");
    // The view must outlive the migration and still read the live table: "one", "two" and the new
    // "three" make 3.
    QTest::newRow("a view over the table")
        << plain + QStringLiteral(";CREATE VIEW \"Recent\" AS SELECT \"Entry\" FROM \"Date Sort\"") << QString()
        << QStringLiteral("SELECT count(*) FROM \"Recent\"") << QStringLiteral("3");
    QTest::newRow("field names in another case")
        << QStringLiteral("CREATE TABLE \"Date Sort\" (\"entry date\" TEXT, \"ENTRY\" TEXT)") << QString()
        << QStringLiteral("SELECT count(*) FROM \"Date Sort\"") << QStringLiteral("3");
    // The entry added by the store sets neither "Num" nor "Book". It gets their defaults 9 and
    // 'a', hence the 9a after the 1a and 2a inserted by the test.
    QTest::newRow("a key of two columns")
        << QStringLiteral("CREATE TABLE \"Date Sort\" (\"Num\" INTEGER DEFAULT 9, \"Book\" TEXT DEFAULT 'a', "
                          "\"Entry Date\" TEXT, \"Entry\" TEXT, PRIMARY KEY (\"Num\", \"Book\"))")
        << QString() << QStringLiteral("SELECT group_concat(\"Num\" || \"Book\") FROM \"Date Sort\"")
        << QStringLiteral("1a,2a,9a");
    // Three inserts, three lines in the log. If the migration copied rows with the trigger at
    // work, "one" and "two" would be logged a second time and the count would be 5.
    QTest::newRow("an index and a trigger")
        << plain + QStringLiteral(";CREATE INDEX \"By Entry\" ON \"Date Sort\" (\"Entry\");"
                                  "CREATE TABLE \"Log\" (\"What\" TEXT);"
                                  "CREATE TRIGGER \"Logged\" AFTER INSERT ON \"Date Sort\" "
                                  "BEGIN INSERT INTO \"Log\" VALUES (new.\"Entry Date\"); END")
        << QString() << QStringLiteral("SELECT count(*) FROM \"Log\"") << QStringLiteral("3");
    // "gone" took id 3 and was deleted, so "three" must get 4. The table's own count has to be
    // carried over along with its rows. The check may ask for "Id" where the table says "ID",
    // since SQLite ignores the case.
    QTest::newRow("ids counted by the table itself")
        << QStringLiteral("CREATE TABLE \"Date Sort\" (\"ID\" INTEGER PRIMARY KEY AUTOINCREMENT, "
                          "\"Entry Date\" TEXT, \"Entry\" TEXT)")
        << QStringLiteral("INSERT INTO \"Date Sort\" (\"Entry Date\", \"Entry\") VALUES ('2026-01-09', 'gone');"
                          "DELETE FROM \"Date Sort\" WHERE \"Entry\" = 'gone'")
        << QStringLiteral("SELECT \"Id\" FROM \"Date Sort\" WHERE \"Entry\" = 'three'") << QStringLiteral("4");
}

void DiaryFileTest::tablesOfOtherToolsKeepWhatTheyHold()
{
    QFETCH(QString, schema);
    QFETCH(QString, after);
    QFETCH(QString, check);
    QFETCH(QString, expected);
    // Only the schema with the two-column key mentions "Num". Its rows need values for the key as
    // well, so the inserts below differ.
    const bool twoColumnKey = schema.contains(QLatin1String("\"Num\""));
    // Through the sqlite3 tool itself, which reads a trigger's body with its semicolons.
    QFile script(m_dir.filePath(QStringLiteral("schema.sql")));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(schema.toUtf8() + ";\n");
    // Closing writes out what is still buffered; the sqlite3 tool reads the file right after.
    script.close();
    shell(QStringLiteral("sqlite3 '%1' < '%2'").arg(m_path, script.fileName()));
    sql(m_path, twoColumnKey ? QStringLiteral("INSERT INTO \"Date Sort\" VALUES (1, 'a', '2026-01-01', 'one');"
                                              "INSERT INTO \"Date Sort\" VALUES (2, 'a', '2026-01-02', 'two')")
                             : QStringLiteral("INSERT INTO \"Date Sort\" (\"Entry Date\", \"Entry\") VALUES ('2026-01-01', 'one');"
                                              "INSERT INTO \"Date Sort\" (\"Entry Date\", \"Entry\") VALUES ('2026-01-02', 'two')"));
    // Runs before the store first opens the file, so the migration meets a table with this history
    // behind it.
    if (!after.isEmpty())
        sql(m_path, after);
    {
        DiaryStore store;
        const Result opened = store.open(m_path);
        QVERIFY2(opened, qPrintable(opened.error));
        // Checked before anything is added: the migration neither lost nor doubled an entry.
        QCOMPARE(entriesOf(records(store)), (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
        QVERIFY(addEntry(store, QStringLiteral("2026-01-03"), QStringLiteral("three")));
    }
    // The check runs once the store is closed, on the tables as the next program would find them.
    QCOMPARE(sql(m_path, check).value(0).value(0), expected);
}

void DiaryFileTest::migrationReadsOldDatesInTodaysOrder()
{
    // Keys made when mm-dd-yyyy was read first: in a day-first locale, 03-04-2026 is 3 April.
    QLocale::setDefault(QLocale(QStringLiteral("nl_NL")));
    // Made plain and with two ids only; the update below then replaces the dates and keys that
    // came with it.
    makeVersionOneDiary(m_path, {1, 2}, false);
    // By the old keys entry 1 (4 March) comes before entry 2 (20 March). Read day first,
    // 03-04-2026 is 3 April and falls behind 20 March, so the order turns round. 20-03-2026 has
    // one reading only, as there is no month 20.
    sql(m_path, QStringLiteral("UPDATE \"Date Sort\" SET \"Entry Date\" = '03-04-2026', "
                               "\"Sort Key\" = '2026-03-04|0000000000000001' WHERE rowid = 1;"
                               "UPDATE \"Date Sort\" SET \"Entry Date\" = '20-03-2026', "
                               "\"Sort Key\" = '2026-03-20|0000000000000002' WHERE rowid = 2"));
    DiaryStore store;
    QVERIFY(store.open(m_path));
    // Had the migration kept the stored keys, entry 1 would still come first.
    QCOMPARE(entriesOf(records(store)), (QStringList{QStringLiteral("entry 2"), QStringLiteral("entry 1")}));
}

void DiaryFileTest::utf16DiaryIsReadAsText()
{
    sql(m_path, QStringLiteral("PRAGMA encoding = 'UTF-16le';"
                               "CREATE TABLE \"Date Sort\" (\"Entry Date\" TEXT, \"Entry\" TEXT);"
                               "INSERT INTO \"Date Sort\" VALUES ('2026-01-01', 'caf\u00e9')"));
    DiaryStore store;
    QVERIFY(store.open(m_path));
    QCOMPARE(store.current()->entryDate, QStringLiteral("2026-01-01"));
    QCOMPARE(store.current()->entry, QStringLiteral("caf\u00e9"));
    // The date list is checked apart from the current record, because both have to turn UTF-16
    // into the same text.
    QCOMPARE(store.dateList()->entryDate(0), QStringLiteral("2026-01-01"));
    // No write is mistaken for another program's change.
    QVERIFY(store.updateRecord(PendingEdit{QStringLiteral("2026-01-01"), QStringLiteral("one")}));
    // The second save starts from what the first one wrote, so the store must recognise its own
    // text in the file.
    QVERIFY(store.updateRecord(PendingEdit{QStringLiteral("2026-01-01"), QStringLiteral("two")}));
    QCOMPARE(sql(m_path, QStringLiteral("SELECT \"Entry\" FROM \"Date Sort\"")).value(0).value(0), QStringLiteral("two"));
}

void DiaryFileTest::encryptedDiarySurvivesACopyByOtherTools_data()
{
    // $1 stands for the diary and $2 for the copy; the test passes both as arguments to a shell
    // function.
    QTest::addColumn<QString>("copy");
    // Debian 12's sqlite3 (3.40.1) fails ".recover" on any database, so it is not among these.
    QTest::newRow("dump and reload") << QStringLiteral("sqlite3 \"$1\" .dump | sqlite3 \"$2\"");
    // Inside the double quotes the shell still fills in $2, and the single quotes around it make
    // the path an SQL string.
    QTest::newRow("vacuum into") << QStringLiteral("sqlite3 \"$1\" \"VACUUM INTO '$2'\"");
}

void DiaryFileTest::encryptedDiarySurvivesACopyByOtherTools()
{
    QFETCH(QString, copy);
    {
        DiaryStore store;
        QVERIFY(store.open(m_path));
        // The four entries get the ids 1 to 4 and share one date, so they stay in the order they
        // were written.
        for (const QString &text : {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three"),
                                    QStringLiteral("four")})
            QVERIFY(addEntry(store, QStringLiteral("2026-01-01"), text));
        // A gap in the ids: every later entry would be renumbered by a copy without them.
        QVERIFY(store.moveFirst());
        QVERIFY(store.moveNext());
        // Removes "two", which leaves 1, 3 and 4. A copy renumbered to 1, 2 and 3 would hold
        // "three" and "four" under ids they were not sealed for.
        QVERIFY(store.deleteCurrent());
        QVERIFY(store.encryptEntries(PassPhrase));
    }
    const QString copied = m_dir.filePath(QStringLiteral("copy.mdb"));
    // The command of the data row becomes the body of f, and the two paths its arguments. pipefail
    // makes a failing dump count even when the reload after it succeeds.
    shell(QStringLiteral("set -o pipefail; f() { %1; }; f '%2' '%3'").arg(copy, m_path, copied));
    DiaryStore store;
    const Result opened = store.open(copied);
    QVERIFY2(opened, qPrintable(opened.error));
    QVERIFY(store.unlock(PassPhrase));
    const QList<DiaryRecord> all = records(store);
    QCOMPARE(entriesOf(all), (QStringList{QStringLiteral("one"), QStringLiteral("three"), QStringLiteral("four")}));
    for (const DiaryRecord &record : all)
        QCOMPARE(record.state, EntryState::Readable);
    QVERIFY(addEntry(store, QStringLiteral("2026-01-02"), QStringLiteral("five")));
    // The ids go on after 4 in the copy as well, so the new entry gets 5.
    QCOMPARE(store.bookmark(), DiaryStore::bookmarkOf(5));
}

void DiaryFileTest::copyOfTheFileAloneHoldsEverySavedEntry()
{
    // Another program keeps the diary open too. Every saved entry is in the file itself the
    // moment it is saved, and nothing lies beside the file at rest for a copy or a file-sync
    // service to miss or carry elsewhere.
    const QString copy = m_dir.filePath(QStringLiteral("copy.mdb"));
    // Lists every file in the directory except the copy the test makes itself, so a journal or log
    // beside the diary would show up.
    const auto besideTheDiary = [this] {
        QStringList names = QDir(m_dir.path()).entryList(QDir::Files);
        names.removeAll(QStringLiteral("copy.mdb"));
        return names;
    };
    // Stays open to the end of the test, so the checks hold with a second connection on the diary
    // too.
    DiaryStore other;
    QVERIFY(other.open(m_path));
    {
        DiaryStore store;
        QVERIFY(store.open(m_path));
        QVERIFY(addEntry(store, QStringLiteral("2026-01-01"), QStringLiteral("saved while running")));
        // Copied while both stores are open and without any other file, as a plain file copy would
        // do it.
        QVERIFY(QFile::copy(m_path, copy));
        QCOMPARE(sql(copy, QStringLiteral("SELECT \"Entry\" FROM \"Date Sort\"")),
                 (QList<QStringList>{{QStringLiteral("saved while running")}}));
        QVERIFY(QFile::remove(copy));
        QCOMPARE(besideTheDiary(), QStringList{QStringLiteral("diary.mdb")});
        // In this mode SQLite removes its rollback journal when a transaction ends, so no second
        // file is left between saves.
        QCOMPARE(sql(m_path, QStringLiteral("PRAGMA journal_mode")).value(0).value(0), QStringLiteral("delete"));
    }
    QCOMPARE(besideTheDiary(), QStringList{QStringLiteral("diary.mdb")});
}

void DiaryFileTest::diaryLeftInWalModeComesBackToOneFile()
{
    {
        DiaryStore store;
        QVERIFY(store.open(m_path));
        QVERIFY(addEntry(store, QStringLiteral("2026-01-01"), QStringLiteral("first")));
    }
    // An earlier release kept the diary in WAL mode, and was killed with an entry in its log.
    const QString copy = m_dir.filePath(QStringLiteral("copy.mdb"));
    const QString writer = QStringLiteral("killed writer");
    {
        // A connection of its own, under its own name, plays the other program and works on the
        // file past the store.
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), writer);
        database.setDatabaseName(m_path);
        QVERIFY(database.open());
        QSqlQuery(QStringLiteral("PRAGMA journal_mode = WAL"), database);
        // With automatic checkpoints off, SQLite does not move the log into the file by itself, so
        // the new row stays in the log.
        QSqlQuery(QStringLiteral("PRAGMA wal_autocheckpoint = 0"), database);
        QVERIFY(QSqlQuery(database).exec(QStringLiteral("INSERT INTO \"Date Sort\" (\"Entry Date\", \"Entry\") "
                                                        "VALUES ('2026-01-03', 'left in the log')")));
        QVERIFY(QFile::copy(m_path, copy));
        // The copy holds only "first", which proves that the second entry is in the log and not
        // yet in the file.
        QCOMPARE(sql(copy, QStringLiteral("SELECT count(*) FROM \"Date Sort\"")).value(0).value(0), QStringLiteral("1"));
        // QFile::copy does not overwrite a file, so the old copy has to go before the next one is
        // made.
        QVERIFY(QFile::remove(copy));
        // While that program holds the file in WAL mode, it stays so; the log reaches the file
        // itself at once all the same.
        DiaryStore next;
        QVERIFY(next.open(m_path));
        // The store reads the file together with its log and so sees both entries.
        QCOMPARE(next.recordCount(), 2);
        QVERIFY(QFile::copy(m_path, copy));
        // The same copy as before now holds both rows: opening the diary was enough to bring the
        // log into the file.
        QCOMPARE(sql(copy, QStringLiteral("SELECT count(*) FROM \"Date Sort\"")).value(0).value(0), QStringLiteral("2"));
        QVERIFY(QFile::remove(copy));
        database.close();
    }
    // The QSqlDatabase object has to be gone before its connection is removed, which is why it
    // lives in the block above.
    QSqlDatabase::removeDatabase(writer);
    // Opened alone, the diary is kept with a rollback journal again and is one file.
    DiaryStore alone;
    QVERIFY(alone.open(m_path));
    QCOMPARE(alone.recordCount(), 2);
    QCOMPARE(sql(m_path, QStringLiteral("PRAGMA journal_mode")).value(0).value(0), QStringLiteral("delete"));
    QVERIFY(!QFile::exists(m_path + QStringLiteral("-wal")));
}

void DiaryFileTest::logFromAnotherCopyIsSetAside()
{
    {
        // Gives both copies the same start: one entry, written before their ways part.
        DiaryStore store;
        QVERIFY(store.open(m_path));
        QVERIFY(addEntry(store, QStringLiteral("2026-01-01"), QStringLiteral("written here")));
    }
    // The other machine's copy of the diary, kept in WAL mode there, with a change in its log:
    // a file-sync service brings that log beside this machine's diary.
    const QString otherCopy = m_dir.filePath(QStringLiteral("elsewhere/diary.mdb"));
    // QFile::copy makes no directories, so the folder for the other copy has to be there first.
    QVERIFY(QDir().mkpath(QFileInfo(otherCopy).absolutePath()));
    QVERIFY(QFile::copy(m_path, otherCopy));
    const QString writer = QStringLiteral("other machine");
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), writer);
        database.setDatabaseName(otherCopy);
        QVERIFY(database.open());
        QSqlQuery(QStringLiteral("PRAGMA journal_mode = WAL"), database);
        QSqlQuery(QStringLiteral("PRAGMA wal_autocheckpoint = 0"), database);
        // One changed row and one new row: if the foreign log were applied, the wrong text or an
        // extra entry would show it.
        QVERIFY(QSqlQuery(database).exec(QStringLiteral("UPDATE \"Date Sort\" SET \"Entry\" = 'from the other machine'")));
        QVERIFY(QSqlQuery(database).exec(QStringLiteral("INSERT INTO \"Date Sort\" (\"Entry Date\", \"Entry\") "
                                                        "VALUES ('2026-01-02', 'only there')")));
        // Copied while the connection is open. When the last connection closes, SQLite brings the
        // log into its file and deletes it, and there would be nothing left to copy.
        QVERIFY(QFile::copy(otherCopy + QStringLiteral("-wal"), m_path + QStringLiteral("-wal")));
        QVERIFY(QFile::copy(otherCopy + QStringLiteral("-shm"), m_path + QStringLiteral("-shm")));
        database.close();
    }
    QSqlDatabase::removeDatabase(writer);
    DiaryStore store;
    QVERIFY(store.open(m_path));
    // The foreign log must not be read into this diary, neither its changed text nor its extra
    // entry.
    QCOMPARE(entriesOf(records(store)), QStringList{QStringLiteral("written here")});
    QCOMPARE(sql(m_path, QStringLiteral("PRAGMA integrity_check")).value(0).value(0), QStringLiteral("ok"));
    QVERIFY(!QFile::exists(m_path + QStringLiteral("-wal")));
    const QStringList setAside = QDir(m_dir.filePath(QStringLiteral("backups"))).entryList(QDir::Files);
    // Two files were brought, the -wal and the -shm, and two are kept in "backups": the log is
    // moved out of the way and not thrown away.
    QCOMPARE(setAside.size(), 2);
    QVERIFY2(setAside.first().startsWith(QStringLiteral("diary.mdb-")) && setAside.first().endsWith(QStringLiteral(".foreign")),
             qPrintable(setAside.join(QLatin1Char(' '))));
}

void DiaryFileTest::rowsOfOtherToolsTakeTheirPlace()
{
    {
        DiaryStore store;
        QVERIFY(store.open(m_path));
        QVERIFY(addEntry(store, QStringLiteral("2026-03-01"), QStringLiteral("ours")));
    }
    // The rows are added without a sort key, which other tools know nothing of, and are
    // deliberately out of date order. One date is written in another form and one is no date at
    // all.
    sql(m_path, QStringLiteral("INSERT INTO \"Date Sort\" (\"Entry Date\", \"Entry\") VALUES ('2026-04-01', 'april');"
                               "INSERT INTO \"Date Sort\" (\"Entry Date\", \"Entry\") VALUES ('02-01-2026', 'february');"
                               "INSERT INTO \"Date Sort\" (\"Entry Date\", \"Entry\") VALUES ('someday', 'undated')"));
    DiaryStore store;
    QVERIFY(store.open(m_path));
    // The rows stand among the store's own entry by date. The one without a readable date goes to
    // the end.
    QCOMPARE(entriesOf(records(store)), (QStringList{QStringLiteral("february"), QStringLiteral("ours"),
                                                     QStringLiteral("april"), QStringLiteral("undated")}));
    // Opening must have given every row a key. An empty text sorts before all others, so a row
    // left without one would move to the front whatever its date.
    QCOMPARE(sql(m_path, QStringLiteral("SELECT count(*) FROM \"Date Sort\" WHERE \"Sort Key\" = ''")).value(0).value(0),
             QStringLiteral("0"));
}

void DiaryFileTest::windows1252TextIsShownAndKept()
{
    {
        // Opened only to create the file with its current tables; the old bytes then go in by raw
        // SQL.
        DiaryStore store;
        QVERIFY(store.open(m_path));
    }
    // "Café – naïve" and the date "Février" as an older tool stored them, in Windows-1252.
    const QString entryHex = QStringLiteral("436166E9209620 6E61EF7665").remove(QLatin1Char(' '));
    // The cast makes text of the bytes without checking them. E9 followed by a space is not valid
    // UTF-8, so the store has to notice that and read the field as Windows-1252.
    sql(m_path, QStringLiteral("INSERT INTO \"Date Sort\" (\"Entry Date\", \"Entry\") "
                               "VALUES (CAST(X'46E976726965722031' AS TEXT), CAST(X'%1' AS TEXT))").arg(entryHex));
    DiaryStore store;
    QVERIFY(store.open(m_path));
    QCOMPARE(store.current()->entry, QStringLiteral("Caf\u00e9 \u2013 na\u00efve"));
    QCOMPARE(store.current()->entryDate, QStringLiteral("F\u00e9vrier 1"));
    // Saved without an edit, the fields keep their bytes; a new date is written as UTF-8.
    QVERIFY(store.updateRecord(PendingEdit{store.current()->entryDate, store.current()->entry}));
    // hex shows the stored bytes. Comparing the text would not tell whether the field had been
    // rewritten as UTF-8.
    QCOMPARE(sql(m_path, QStringLiteral("SELECT hex(\"Entry\"), hex(\"Entry Date\") FROM \"Date Sort\"")).value(0),
             (QStringList{entryHex, QStringLiteral("46E976726965722031")}));
    // Only the date differs from what is stored, so only the date may be written; the entry keeps
    // its old bytes.
    QVERIFY(store.updateRecord(PendingEdit{QStringLiteral("2026-02-01"), store.current()->entry}));
    QCOMPARE(sql(m_path, QStringLiteral("SELECT hex(\"Entry\"), \"Entry Date\" FROM \"Date Sort\"")).value(0),
             (QStringList{entryHex, QStringLiteral("2026-02-01")}));
    // Sealed as it is, the text reads the same once opened, in the date list too.
    QVERIFY(store.encryptEntries(PassPhrase));
    // A second store, which has to read the sealed text from the file and cannot rely on what the
    // first one has in memory.
    DiaryStore reopened;
    QVERIFY(reopened.open(m_path));
    QVERIFY(reopened.unlock(PassPhrase));
    QCOMPARE(reopened.current()->entry, QStringLiteral("Caf\u00e9 \u2013 na\u00efve"));
    // The date became 2026-02-01 above, so the old bytes are put back for the date list to decode.
    // This happens while the store is open, so the list has to come from the file.
    sql(m_path, QStringLiteral("UPDATE \"Date Sort\" SET \"Entry Date\" = CAST(X'46E976726965722031' AS TEXT)"));
    QCOMPARE(reopened.dateList()->entryDate(0), QStringLiteral("F\u00e9vrier 1"));
}

void DiaryFileTest::datesKeepTheirOrderAcrossARestart_data()
{
    // nl_NL is the hard case: its own short dates and the proposed mm-dd-yyyy both use hyphens, so
    // the separator does not tell which part is the day.
    QTest::addColumn<QString>("locale");
    QTest::newRow("day first with hyphens (nl_NL)") << QStringLiteral("nl_NL");
    QTest::newRow("day first with dots (de_DE)") << QStringLiteral("de_DE");
    QTest::newRow("month first (en_US)") << QStringLiteral("en_US");
    QTest::newRow("ISO (sv_SE)") << QStringLiteral("sv_SE");
}

// The first four dates come in pairs that turn into each other when day and month are swapped: 5
// March and 3 May, 12 January and 1 December. A date read the wrong way round therefore changes
// the order and fails the test.
void DiaryFileTest::datesKeepTheirOrderAcrossARestart()
{
    QFETCH(QString, locale);
    QLocale::setDefault(QLocale(locale));
    // New entries get the locale's short date; Change date proposes mm-dd-yyyy; other tools
    // write ISO dates.
    const QList<QDate> dates = {QDate(2026, 3, 5), QDate(2026, 5, 3), QDate(2026, 1, 12), QDate(2026, 12, 1)};
    QStringList written;
    for (const QDate &date : dates)
        written << QLocale().toString(date, QLocale::ShortFormat);
    // These two are the same in every locale. 04-20-2026 can only be month first, as there is no
    // month 20, so it must be understood even where days come first.
    written << QStringLiteral("04-20-2026") << QStringLiteral("2026-02-14");
    // Runs parallel to written: position by position, the day that is meant by the text there.
    const QList<QDate> all = dates + QList<QDate>{QDate(2026, 4, 20), QDate(2026, 2, 14)};
    {
        DiaryStore store;
        QVERIFY(store.open(m_path));
        // The entry's text is its true date in ISO form, whatever form the date field has, so the
        // order can later be read from the texts.
        for (int i = 0; i < written.size(); ++i)
            QVERIFY(addEntry(store, written[i], all[i].toString(Qt::ISODate)));
    }
    // A new store, so the order comes from what the file holds and not from the session that wrote
    // it.
    DiaryStore store;
    QVERIFY(store.open(m_path));
    QStringList expected;
    QList<QDate> sorted = all;
    // The expected order is worked out from the dates themselves, independent of the store's sort
    // keys.
    std::sort(sorted.begin(), sorted.end());
    for (const QDate &date : sorted)
        expected << date.toString(Qt::ISODate);
    QCOMPARE(entriesOf(records(store)), expected);
}

void DiaryFileTest::twoFirstStartsMakeOneDiary()
{
    // Whether the two threads really meet depends on timing, so it is tried ten times, each time
    // with a path that does not exist yet.
    for (int round = 0; round < 10; ++round) {
        const QString path = m_dir.filePath(QStringLiteral("race%1.mdb").arg(round));
        Result first;
        Result second;
        // Each thread writes to its own Result, and both are joined before either is read, so the
        // results need no lock.
        std::thread a([&] { first = DiarySchema::createDiaryFile(path); });
        std::thread b([&] { second = DiarySchema::createDiaryFile(path); });
        a.join();
        b.join();
        // Both have to succeed: the one that comes second must accept the diary made by the other
        // and not report an error.
        QVERIFY2(first && second, qPrintable(first.error + second.error));
        DiaryStore store;
        QVERIFY(store.open(path));
        // Opening and saving show that the two creations left one whole diary that can be used.
        QVERIFY(addEntry(store, QStringLiteral("2026-01-01"), QStringLiteral("one")));
    }
    // Nothing of either creation is left beside the diaries.
    QDir folder(m_dir.path());
    // Looks over the folder after all ten rounds, for any file with ".new" in its name.
    QCOMPARE(folder.entryList({QStringLiteral("*.new*")}, QDir::Files), QStringList());
}

// No window system is needed. The moc output is included at the end because DiaryFileTest is
// declared in this source file.
QTEST_GUILESS_MAIN(DiaryFileTest)
#include "diaryfile_test.moc"
