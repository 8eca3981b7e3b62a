/*
 * Checks what DiaryReader reads from a diary file and what DiaryStore::importEntries merges into
 * one, using SQLite files in a temporary folder. A test usually builds its diary through a
 * DiaryStore, changes rows with raw SQL where another program is to be imitated, then compares the
 * store's answers with the rows in the file. Imports draw their entries one at a time from a
 * source built by listed(), so a test can state its input as a plain list. Stores are often closed
 * by ending a block, because several checks depend on the diary being opened afresh: locked again,
 * with its order and index read from the file.
 */
#include "store/diaryreader.h"
#include "store/diarystore.h"
#include "store/memorysearchindex.h"
#include "store/entrycrypto.h"
#include "support/rawdiary.h"
#include "text/searchquery.h"

#include "storetesting.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

using RawDiary::fileBytes;
using RawDiary::sql;
using StoreTesting::addEntry;
using Imported = DiaryStore::ImportedEntry;

namespace {

const QString PassPhrase = QStringLiteral("Blue Sky at Night");

// Hands the entries to an import one after another.
DiaryStore::ImportSource listed(const QList<Imported> &entries)
{
    // The position is held through a shared pointer so that copies of the closure continue from
    // the same place, and so that a lambda not marked mutable can still advance it.
    auto next = std::make_shared<qsizetype>(0);
    // The list is captured by value because callers pass temporaries. After the last entry the
    // source gives nullopt, and does so again on any further call: with two entries, the first two
    // calls return them and the third ends the import.
    return [entries, next]() -> std::optional<Imported> {
        if (*next >= entries.size())
            return std::nullopt;
        return entries[(*next)++];
    };
}

// Returns the dates as the texts stored, so that a comparison checks their spelling as well as the
// order in which the store walks its records.
QStringList datesInOrder(DiaryStore &store)
{
    QStringList dates;
    for (const DiaryRecord &record : StoreTesting::records(store))
        dates << record.entryDate;
    return dates;
}

// Runs the text through sqlite3_exec, which parses it whole; a trigger can therefore be created
// although its body holds a semicolon of its own. Returns false both when the file cannot be
// opened and when a statement fails.
bool runSql(const QString &path, const char *statements)
{
    sqlite3 *connection = nullptr;
    const bool opened = sqlite3_open(QFile::encodeName(path).constData(), &connection) == SQLITE_OK;
    const bool ran = opened && sqlite3_exec(connection, statements, nullptr, nullptr, nullptr) == SQLITE_OK;
    // SQLite usually hands out a connection even when opening failed, so it is closed in either
    // case; closing a null one does nothing.
    sqlite3_close(connection);
    return ran;
}

} // namespace

// The tests share only the folder and the path, which init() sets anew, so they may run singly or
// in any order.
class DiaryImportTest : public QObject
{
    Q_OBJECT

private slots:
    void init();

    // The reader.
    void readerLeavesTheFileAsItWas();
    void readerListsByDate_data();
    void readerListsByDate();
    void readerOfAnEncryptedDiaryNeedsItsKey();
    void readerRefusesWhatIsNoDiary_data();
    void readerRefusesWhatIsNoDiary();
    void readerSeesOneMoment();

    // The import.
    void importSkipsWhatTheDiaryHolds();
    void cancelledImportAddsNothing();
    void failedImportAddsNothing();
    void importedEntriesTakeTheirPlacesAndOutliveARestart();
    void importIntoAnEncryptedDiarySealsAndIndexes();
    void lockedDiaryImportsNothing();
    void currentRecordDeletedElsewhereStaysUntilTheNextWrite_data();
    void currentRecordDeletedElsewhereStaysUntilTheNextWrite();
    void picturesTellEntriesApart();
    void lastRecordDeletedElsewhereStaysLast();
    void datesWrittenUnderAnotherLocaleStillMatch();

private:
    // Made with the test object and removed with it, so files of earlier tests stay in the folder
    // while later ones run.
    QTemporaryDir m_dir;
    QString m_path;
};

void DiaryImportTest::init()
{
    QVERIFY(m_dir.isValid());
    // Naming the file after the test function keeps the tests apart in the shared folder. The rows
    // of a data-driven test get the same name, which is why the removal below is needed too.
    m_path = m_dir.filePath(QStringLiteral("diary-%1.mdb").arg(QLatin1String(QTest::currentTestFunction())));
    // The empty suffix stands for the database itself. Its companions go with it, since SQLite
    // looks for a log by the database's name and must not find one left from an earlier row.
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(m_path + suffix);
}

void DiaryImportTest::readerLeavesTheFileAsItWas()
{
    {
        // The store lives only in this block, so its connection is closed before the file is
        // examined. March is added before January so that the order expected below cannot come
        // from the order of insertion.
        DiaryStore store;
        QVERIFY(store.open(m_path));
        QVERIFY(addEntry(store, QStringLiteral("2026-03-05"), QStringLiteral("{\\rtf1 March}")));
        QVERIFY(addEntry(store, QStringLiteral("2026-01-10"), QStringLiteral("{\\rtf1 January}")));
    }
    // A copy no program has open: the file alone, no log beside it.
    QVERIFY(!QFile::exists(m_path + QStringLiteral("-wal")));
    // Both the bytes and the list of files are kept: the first shows a change to the diary itself,
    // the second a log or other file left beside it.
    const QByteArray before = fileBytes(m_path);
    const QStringList filesBefore = QDir(m_dir.path()).entryList(QDir::Files);
    {
        QString error;
        const std::unique_ptr<DiaryReader> reader = DiaryReader::open(m_path, &error);
        QVERIFY2(reader, qPrintable(error));
        const std::optional<QList<EntryHeading>> headings = reader->headings();
        QVERIFY(headings);
        QCOMPARE(headings->size(), 2);
        QCOMPARE(headings->at(0).entryDate, QStringLiteral("2026-01-10"));
        QCOMPARE(reader->entry(headings->at(1)).entry, QStringLiteral("{\\rtf1 March}"));
    }
    // Compared after the reader is destroyed, so that closing it is covered as well as reading.
    QCOMPARE(fileBytes(m_path), before);
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files), filesBefore);
}

void DiaryImportTest::readerListsByDate_data()
{
    // An invalid QDate leaves that end of the span open, and with both ends open there is no
    // filter at all.
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QStringList>("dates");
    // The order expected by date: "02-01-2026" is 1 February, so it stands between 10 January and
    // 5 March. Read day first it would be 2 January and come before the 10th.
    const QStringList all = {QStringLiteral("2025-12-31"), QStringLiteral("2026-01-10"), QStringLiteral("02-01-2026"),
                             QStringLiteral("2026-03-05"), QStringLiteral("2026-03-05"), QStringLiteral("someday")};
    QTest::newRow("every entry, the undated after") << QDate() << QDate() << all;
    // Both bounds belong to the span: mid(1, 4) runs from the entry of 10 January to both entries
    // of 5 March, leaving out 31 December and "someday".
    QTest::newRow("a span leaves out the undated")
        << QDate(2026, 1, 10) << QDate(2026, 3, 5) << all.mid(1, 4);
    QTest::newRow("one day") << QDate(2026, 2, 1) << QDate(2026, 2, 1) << QStringList{QStringLiteral("02-01-2026")};
    // One bound is enough to leave out the undated: mid(3, 2) takes the two entries of 5 March and
    // stops before "someday".
    QTest::newRow("from a date on") << QDate(2026, 3, 1) << QDate() << all.mid(3, 2);
    QTest::newRow("up to a date") << QDate() << QDate(2025, 12, 31) << all.mid(0, 1);
    QTest::newRow("a span with no entries") << QDate(2024, 1, 1) << QDate(2024, 12, 31) << QStringList();
}

void DiaryImportTest::readerListsByDate()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QStringList, dates);
    if (!QFile::exists(m_path)) {
        DiaryStore store;
        QVERIFY(store.open(m_path));
        // Added out of order, with one date twice and one text that is no date, so the list
        // expected can only come from sorting. The date doubles as the entry's text.
        for (const QString &date : {QStringLiteral("2026-03-05"), QStringLiteral("someday"), QStringLiteral("2026-01-10"),
                                    QStringLiteral("2026-03-05"), QStringLiteral("2025-12-31")})
            QVERIFY(addEntry(store, date, date));
    }
    // Another tool adds a row without a sort key (in the month-first form "Change date" offers).
    sql(m_path, QStringLiteral("INSERT INTO \"Date Sort\" (\"Entry Date\", \"Entry\") VALUES ('02-01-2026', 'x')"));
    QString error;
    const std::unique_ptr<DiaryReader> reader = DiaryReader::open(m_path, &error);
    QVERIFY2(reader, qPrintable(error));
    const std::optional<QList<EntryHeading>> headings = reader->headings(from, to);
    QVERIFY(headings);
    QStringList read;
    for (const EntryHeading &heading : *headings)
        read << heading.entryDate;
    QCOMPARE(read, dates);
    sql(m_path, QStringLiteral("DELETE FROM \"Date Sort\" WHERE \"Entry\" = 'x'"));
}

void DiaryImportTest::readerOfAnEncryptedDiaryNeedsItsKey()
{
    {
        DiaryStore store;
        QVERIFY(store.open(m_path));
        QVERIFY(addEntry(store, QStringLiteral("2026-03-05"), QStringLiteral("{\\rtf1 secret words}")));
        QVERIFY(store.encryptEntries(PassPhrase));
    }
    QString error;
    const std::unique_ptr<DiaryReader> reader = DiaryReader::open(m_path, &error);
    QVERIFY(reader);
    QVERIFY(reader->isEncrypted());
    // The headings can be read while the diary is locked; only the entry's text needs the key. The
    // same heading is used again after unlocking.
    const EntryHeading heading = reader->headings()->value(0);
    QCOMPARE(reader->entry(heading).state, EntryState::Locked);
    QVERIFY(reader->entry(heading).entry.isEmpty());
    // A wrong pass phrase is refused without spoiling the reader: the right one is accepted
    // directly afterwards on the same object.
    QVERIFY(!reader->unlock(QStringLiteral("wrong")));
    QVERIFY(reader->unlock(PassPhrase));
    QCOMPARE(reader->entry(heading).entry, QStringLiteral("{\\rtf1 secret words}"));
    // A sealed entry moved to another row does not open there.
    QCOMPARE(reader->entry(EntryHeading{heading.id + 1000, heading.entryDate, heading.date}).state,
             EntryState::Damaged);
}

void DiaryImportTest::readerRefusesWhatIsNoDiary_data()
{
    // The content is written as raw bytes, while the setup is SQL that makes a database. A row
    // with neither leaves no file at the path.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("setup");
    QTest::newRow("no file") << QByteArray() << QString();
    QTest::newRow("text") << QByteArray("Dear diary, this is no database.") << QString();
    QTest::newRow("another database") << QByteArray() << QStringLiteral("CREATE TABLE notes (x)");
    QTest::newRow("no date field") << QByteArray() << QStringLiteral("CREATE TABLE \"Date Sort\" (\"Entry\")");
    // The table has the fields a diary needs, so the version number alone is the reason for
    // refusing it.
    QTest::newRow("a newer version") << QByteArray()
                                     << QStringLiteral("CREATE TABLE \"Date Sort\" (\"Entry Date\", \"Entry\"); "
                                                       "PRAGMA user_version = 99");
}

void DiaryImportTest::readerRefusesWhatIsNoDiary()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, setup);
    if (!content.isEmpty()) {
        // The file object ends with this block, which flushes and closes it before the reader
        // opens the path.
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    if (!setup.isEmpty())
        sql(m_path, setup);
    const QByteArray before = fileBytes(m_path);
    QString error;
    QVERIFY(!DiaryReader::open(m_path, &error));
    // The message must name the file in the platform's own spelling, whatever the reason for the
    // refusal.
    QVERIFY2(error.contains(QDir::toNativeSeparators(m_path)), qPrintable(error));
    // A refused file keeps its bytes: opening it must not convert it, add tables or change its
    // version.
    QCOMPARE(fileBytes(m_path), before);
}

void DiaryImportTest::readerSeesOneMoment()
{
    DiaryStore store;
    QVERIFY(store.open(m_path));
    QVERIFY(addEntry(store, QStringLiteral("2026-03-05"), QStringLiteral("{\\rtf1 first}")));
    QString error;
    // This reader comes from the open store rather than from DiaryReader::open, so it works beside
    // the store's own connection.
    std::unique_ptr<DiaryReader> reader = store.reader(&error);
    QVERIFY2(reader, qPrintable(error));
    const QList<EntryHeading> headings = *reader->headings();
    // Another program that writes while the reader goes through the diary waits until it is
    // done: the reader sees the diary as it was.
    const QString writer = QStringLiteral("impatient writer");
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), writer);
        database.setDatabaseName(m_path);
        // Without this Qt's SQLite driver would wait some seconds for the lock; with a timeout of
        // zero the blocked write fails at once.
        database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        QVERIFY(database.open());
        QSqlQuery query(database);
        QVERIFY(!query.exec(QStringLiteral("UPDATE \"Date Sort\" SET \"Entry\" = 'changed'")));
        QCOMPARE(reader->entry(headings.value(0)).entry, QStringLiteral("{\\rtf1 first}"));
        QCOMPARE(reader->headings()->size(), 1);
        // Destroying the reader gives up its hold on the file. The same statement then succeeds
        // while the store is still open, which shows that the reader was what held it back.
        reader.reset();
        QVERIFY(query.exec(QStringLiteral("UPDATE \"Date Sort\" SET \"Entry\" = 'changed'")));
        database.close();
    }
    // Done outside the block because the database handle and the query must be gone first;
    // otherwise Qt warns that the connection is still in use.
    QSqlDatabase::removeDatabase(writer);
}

void DiaryImportTest::importSkipsWhatTheDiaryHolds()
{
    DiaryStore store;
    QVERIFY(store.open(m_path));
    QVERIFY(addEntry(store, QStringLiteral("2026-03-05"), QStringLiteral("{\\rtf1 {\\b Rain} all day.}")));
    QVERIFY(addEntry(store, QStringLiteral("2026-03-05"), QStringLiteral("{\\rtf1 {\\b Rain} all day.}")));
    QVERIFY(addEntry(store, QStringLiteral("2026-03-06"), QStringLiteral("{\\rtf1 Sun.}")));
    QVERIFY(addEntry(store, QStringLiteral("someday"), QStringLiteral("Plans")));
    DiaryStore::ImportCount count;
    // Entries match by day and words, not by formatting or the way the date is written:
    // "03-05-2026" counts as 5 March, and bold type makes no difference. Each entry held can match
    // only one incoming entry.
    const Result imported = store.importEntries(
        listed({// Held twice: the third one is new.
                {QStringLiteral("2026-03-05"), QStringLiteral("Rain all day.")},
                {QStringLiteral("03-05-2026"), QStringLiteral("{\\rtf1\\ansi Rain all day.\\par}")},
                {QStringLiteral("2026-03-05"), QStringLiteral("Rain all day.")},
                // The same words on another day, other words on the same day.
                {QStringLiteral("2026-03-07"), QStringLiteral("Sun.")},
                {QStringLiteral("2026-03-06"), QStringLiteral("Sun again.")},
                {QStringLiteral("someday"), QStringLiteral("Plans")},
                {QStringLiteral("another day"), QStringLiteral("Plans")}}),
        7, {}, &count);
    QVERIFY2(imported, qPrintable(imported.error));
    // Skipped are two of the Rain entries and "Plans" on "someday". The third Rain, the two about
    // the sun and "Plans" on "another day" come in, so the four entries held become eight.
    QCOMPARE(count.skipped, 3);
    QCOMPARE(count.imported, 4);
    QCOMPARE(store.recordCount(), 8);
}

void DiaryImportTest::cancelledImportAddsNothing()
{
    DiaryStore store;
    QVERIFY(store.open(m_path));
    QVERIFY(addEntry(store, QStringLiteral("2026-03-05"), QStringLiteral("kept")));
    QList<Imported> entries;
    // Gives 200 different days, from 2 January to 20 July 2025, none of which is the date of the
    // entry already held.
    for (int day = 1; day <= 200; ++day)
        entries.append(Imported{QDate(2025, 1, 1).addDays(day).toString(Qt::ISODate), QStringLiteral("day %1").arg(day)});
    QList<qint64> told;
    DiaryStore::ImportCount count;
    const Result imported = store.importEntries(listed(entries), entries.size(), [&told](qint64 done, qint64 total) {
        told << done;
        // Returning false cancels the import. The answer turns false when 128 entries are done, so
        // the cancel comes with 72 still to go; a wrong total would cancel at the first report.
        return total == 200 && done < 128;
    }, &count);
    QVERIFY(!imported);
    // The empty message is how a cancelled import is told from a failed one: there is nothing to
    // report to the person who stopped it.
    QVERIFY(imported.error.isEmpty());
    // That 128 is the last count told shows that no progress is reported after the cancel.
    QCOMPARE(told.last(), 128);
    QCOMPARE(store.recordCount(), 1);
    QCOMPARE(sql(m_path, QStringLiteral("SELECT count(*) FROM \"Date Sort\"")), QList<QStringList>{{QStringLiteral("1")}});
    // The count speaks of what stayed in the diary, so it is zero although entries had been
    // handled before the cancel.
    QCOMPARE(count.imported, 0);
}

void DiaryImportTest::failedImportAddsNothing()
{
    DiaryStore store;
    QVERIFY(store.open(m_path));
    QVERIFY(addEntry(store, QStringLiteral("2026-03-05"), QStringLiteral("kept")));
    // Another tool's trigger refuses one of the entries, after others were written.
    QVERIFY(runSql(m_path, "CREATE TRIGGER refuse BEFORE INSERT ON \"Date Sort\" "
                           "WHEN NEW.\"Entry\" LIKE '%poison%' BEGIN SELECT RAISE(ABORT, 'refused here'); END"));
    // The entry refused is the second of three, so the first has already been taken when the
    // failure comes and must be undone with it.
    const Result imported = store.importEntries(listed({{QStringLiteral("2026-01-01"), QStringLiteral("fine")},
                                                        {QStringLiteral("2026-01-02"), QStringLiteral("poison")},
                                                        {QStringLiteral("2026-01-03"), QStringLiteral("fine too")}}),
                                               3, {}, nullptr);
    QVERIFY(!imported);
    // The trigger's own words must reach the caller, so that the person learns why the diary
    // refused the entry.
    QVERIFY2(imported.error.contains(QStringLiteral("refused here")), qPrintable(imported.error));
    QCOMPARE(store.recordCount(), 1);
    QCOMPARE(sql(m_path, QStringLiteral("SELECT \"Entry\" FROM \"Date Sort\"")),
             QList<QStringList>{{QStringLiteral("kept")}});
    // The diary goes on working.
    QVERIFY(addEntry(store, QStringLiteral("2026-03-06"), QStringLiteral("later")));
}

void DiaryImportTest::importedEntriesTakeTheirPlacesAndOutliveARestart()
{
    {
        DiaryStore store;
        QVERIFY(store.open(m_path));
        QVERIFY(addEntry(store, QStringLiteral("2026-03-05"), QStringLiteral("March")));
        QVERIFY(addEntry(store, QStringLiteral("2026-05-05"), QStringLiteral("May")));
        QVERIFY(store.buildSearchIndex());
        QVERIFY(store.moveFirst());
        // The id is kept because the position is expected to change during the import.
        const qint64 current = store.current()->id;
        const Result imported = store.importEntries(
            listed({{QStringLiteral("2026-04-01"), QStringLiteral("{\\rtf1 An {\\i otter} in April}")},
                    {QStringLiteral("2025-01-01"), QStringLiteral("New year")}}),
            2, {}, nullptr);
        QVERIFY2(imported, qPrintable(imported.error));
        // The current record stays current, now at its place among the imported ones.
        QCOMPARE(store.current()->id, current);
        // "New year" of 2025 sorts before everything and takes position 0, which moves the March
        // entry from 0 to 1. April comes in after it and does not shift it.
        QCOMPARE(store.currentPosition(), 1);
        QCOMPARE(store.dateList()->size(), 4);
        QCOMPARE(store.searchIndexState(), DiaryStore::SearchIndexState::Ready);
        // The word stands inside italics in the RTF, so finding it shows that the import indexed
        // the text and that no rebuild was needed.
        QCOMPARE(store.searchEntries(SearchQuery::parse(QStringLiteral("otter")))->size(), 1);
        QCOMPARE(datesInOrder(store), (QStringList{QStringLiteral("2025-01-01"), QStringLiteral("2026-03-05"),
                                                   QStringLiteral("2026-04-01"), QStringLiteral("2026-05-05")}));
    }
    DiaryStore store;
    QVERIFY(store.open(m_path));
    QCOMPARE(datesInOrder(store), (QStringList{QStringLiteral("2025-01-01"), QStringLiteral("2026-03-05"),
                                               QStringLiteral("2026-04-01"), QStringLiteral("2026-05-05")}));
    // Ready straight after opening, without buildSearchIndex(): the index saved in the file
    // already covers the imported entries.
    QCOMPARE(store.searchIndexState(), DiaryStore::SearchIndexState::Ready);
}

void DiaryImportTest::importIntoAnEncryptedDiarySealsAndIndexes()
{
    DiaryStore store;
    QVERIFY(store.open(m_path));
    QVERIFY(addEntry(store, QStringLiteral("2026-03-05"), QStringLiteral("March")));
    QVERIFY(store.encryptEntries(PassPhrase));
    // The index of an encrypted diary lives in memory.
    const std::unique_ptr<EntryCrypto> key = store.beginMemoryIndexBuild();
    std::atomic_bool cancel = false;
    // The index is built apart from the store, from the file's path and the key handed out above,
    // and then given back to it. This must be complete before the import, which is expected to
    // keep it up to date.
    QVERIFY(store.finishMemoryIndexBuild(MemorySearchIndex::build(m_path, *key, store.wrappedKey(), cancel, nullptr)));
    const Result imported = store.importEntries(
        listed({{QStringLiteral("2026-04-01"), QStringLiteral("{\\rtf1 kingfisher}")}}), 1, {}, nullptr);
    QVERIFY2(imported, qPrintable(imported.error));
    QCOMPARE(store.searchIndexState(), DiaryStore::SearchIndexState::Ready);
    QCOMPARE(store.searchEntries(SearchQuery::parse(QStringLiteral("kingfisher")))->size(), 1);
    // Comes before the bytes are read, so that the search for the plain word also covers rows the
    // store may still hold outside the main file.
    store.checkpoint();
    QVERIFY(!fileBytes(m_path).contains("kingfisher"));
    const QList<QStringList> rows = sql(m_path, QStringLiteral("SELECT \"Entry\" FROM \"Date Sort\""));
    for (const QStringList &row : rows)
        QVERIFY(EntryCrypto::isSealed(row.value(0)));
    // A second store on the same file needs the pass phrase itself, so what it reads back was
    // really sealed with the diary's key and not remembered by the first store.
    DiaryStore again;
    QVERIFY(again.open(m_path));
    QVERIFY(again.unlock(PassPhrase));
    QCOMPARE(datesInOrder(again), (QStringList{QStringLiteral("2026-03-05"), QStringLiteral("2026-04-01")}));
    QVERIFY(again.moveLast());
    QCOMPARE(again.current()->entry, QStringLiteral("{\\rtf1 kingfisher}"));
}

void DiaryImportTest::lockedDiaryImportsNothing()
{
    {
        DiaryStore store;
        QVERIFY(store.open(m_path));
        QVERIFY(addEntry(store, QStringLiteral("2026-03-05"), QStringLiteral("March")));
        QVERIFY(store.encryptEntries(PassPhrase));
    }
    // A store opened anew on an encrypted diary is locked until unlock() is called, unlike the one
    // above that encrypted it.
    DiaryStore store;
    QVERIFY(store.open(m_path));
    const Result imported =
        store.importEntries(listed({{QStringLiteral("2026-04-01"), QStringLiteral("April")}}), 1, {}, nullptr);
    QVERIFY(!imported);
    QCOMPARE(imported.error, DiaryStore::lockedMessage());
    QCOMPARE(sql(m_path, QStringLiteral("SELECT count(*) FROM \"Date Sort\"")), QList<QStringList>{{QStringLiteral("1")}});
}

void DiaryImportTest::currentRecordDeletedElsewhereStaysUntilTheNextWrite_data()
{
    QTest::addColumn<bool>("save");
    QTest::newRow("then deleted here") << false;
    QTest::newRow("then saved here") << true;
}

void DiaryImportTest::currentRecordDeletedElsewhereStaysUntilTheNextWrite()
{
    QFETCH(bool, save);
    DiaryStore store;
    QVERIFY(store.open(m_path));
    // The letter gives the day: 'A' becomes 2026-01-01, 'B' 2026-01-02 and 'C' 2026-01-03.
    for (const QString &text : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")})
        QVERIFY(addEntry(store, QStringLiteral("2026-01-0%1").arg(text.front().unicode() - 'A' + 1), text));
    QVERIFY(store.moveFirst());
    QVERIFY(store.moveNext());
    // Another program deletes the entry shown here; an import follows.
    sql(m_path, QStringLiteral("DELETE FROM \"Date Sort\" WHERE \"Entry\" = 'B'"));
    QVERIFY(store.importEntries(listed({{QStringLiteral("2026-02-01"), QStringLiteral("D")}}), 1, {}, nullptr));
    // The import sorts the records anew, yet the entry on show keeps its text and its place
    // between A and C, although its row is gone from the file.
    QCOMPARE(store.current()->entry, QStringLiteral("B"));
    QCOMPARE(store.currentPosition(), 1);
    if (save) {
        // The text typed is kept as a new entry, as for any record deleted elsewhere.
        QVERIFY(!store.updateRecord(PendingEdit{QStringLiteral("2026-01-02"), QStringLiteral("B typed")}));
        QVERIFY(store.isNewRecord());
        QVERIFY(store.updateRecord(PendingEdit{QStringLiteral("2026-01-02"), QStringLiteral("B typed")}));
    } else {
        // Deleting a row that is already gone fails, and must not take a neighbouring entry
        // instead.
        QVERIFY(!store.deleteCurrent());
    }
    QStringList entries;
    for (const DiaryRecord &record : StoreTesting::records(store))
        entries << record.entry;
    // "B typed" stands after D although 2 January comes before 1 February: an entry added here
    // goes to the end of the open store's order, while imported ones are placed by date.
    QCOMPARE(entries, save ? QStringList({QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("D"),
                                          QStringLiteral("B typed")})
                           : QStringList({QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("D")}));
    // Compares the store's list with the file itself, so a record kept only in memory would show
    // as a difference: four rows after the save, three after the refused deletion.
    QCOMPARE(sql(m_path, QStringLiteral("SELECT count(*) FROM \"Date Sort\"")).value(0).value(0).toInt(),
             entries.size());
}

void DiaryImportTest::lastRecordDeletedElsewhereStaysLast()
{
    DiaryStore store;
    QVERIFY(store.open(m_path));
    for (const QString &text : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")})
        QVERIFY(addEntry(store, QStringLiteral("2026-01-0%1").arg(text.front().unicode() - 'A' + 1), text));
    QVERIFY(store.moveLast());
    sql(m_path, QStringLiteral("DELETE FROM \"Date Sort\" WHERE \"Entry\" = 'C'"));
    // X is dated before the others and goes to the front, so A, B and C move from 0, 1 and 2 to 1,
    // 2 and 3.
    QVERIFY(store.importEntries(listed({{QStringLiteral("2025-12-01"), QStringLiteral("X")}}), 1, {}, nullptr));
    // The entry stays where it stood: after B, the last.
    QCOMPARE(store.current()->entry, QStringLiteral("C"));
    QCOMPARE(store.currentPosition(), 3);
    // Two outcomes are accepted: the store offers no move forwards, or the move leads past the
    // last record, where there is no current one.
    QVERIFY(!store.canMoveForwards() || (store.moveNext() && !store.hasCurrent()));
}

void DiaryImportTest::picturesTellEntriesApart()
{
    DiaryStore store;
    QVERIFY(store.open(m_path));
    // The picture's data is interrupted by a control word here. Compared with the first entry
    // imported below, only the hex digits count, 89504e47aabbccdd, whatever their case, line
    // breaks or the width given.
    QVERIFY(addEntry(store, QStringLiteral("2026-03-05"),
                     QStringLiteral("{\\rtf1 Our dog {\\pict\\pngblip\\picw8 89504e47aabb\\par ccdd}}")));
    DiaryStore::ImportCount count;
    QVERIFY(store.importEntries(
        listed({// The same picture, its data broken into other lines and written in capitals.
                {QStringLiteral("2026-03-05"), QStringLiteral("{\\rtf1 Our dog {\\pict\\pngblip\\picw9\n89504E47\nAABBCCDD}}")},
                // Another picture with the same words.
                {QStringLiteral("2026-03-05"), QStringLiteral("{\\rtf1 Our dog {\\pict\\pngblip\\picw8 89504e47eeff}}")},
                // The words alone.
                {QStringLiteral("2026-03-05"), QStringLiteral("Our dog")}}),
        3, {}, &count));
    QCOMPARE(count.skipped, 1);
    QCOMPARE(count.imported, 2);
    // What came in is the other picture and the words alone; the same picture stayed out.
    QCOMPARE(sql(m_path, QStringLiteral("SELECT \"Entry\" FROM \"Date Sort\" ORDER BY \"Id\"")),
             (QList<QStringList>{{QStringLiteral("{\\rtf1 Our dog {\\pict\\pngblip\\picw8 89504e47aabb\\par ccdd}}")},
                                 {QStringLiteral("{\\rtf1 Our dog {\\pict\\pngblip\\picw8 89504e47eeff}}")},
                                 {QStringLiteral("Our dog")}}));
    // Links to other places are other entries too.
    QVERIFY(addEntry(store, QStringLiteral("2026-03-06"),
                     QStringLiteral("{\\rtf1 {\\field{\\*\\fldinst{HYPERLINK \"https://a.example/\"}}{\\fldrslt Plans}}}")));
    // Both entries show the same word as the one just added. The first links elsewhere and comes
    // in; the second has the same target, with an extra space and bold type, and is skipped.
    QVERIFY(store.importEntries(
        listed({{QStringLiteral("2026-03-06"), QStringLiteral("{\\rtf1 {\\field{\\*\\fldinst{HYPERLINK \"https://b.example/\"}}{\\fldrslt Plans}}}")},
                {QStringLiteral("2026-03-06"), QStringLiteral("{\\rtf1\\ansi {\\field{\\*\\fldinst{HYPERLINK  \"https://a.example/\"}}{\\fldrslt {\\b Plans}}}}")}}),
        2, {}, &count));
    // The same counter was used for the import before. One and one, not three and two, shows that
    // each import starts counting from zero.
    QCOMPARE(count.imported, 1);
    QCOMPARE(count.skipped, 1);
}

void DiaryImportTest::datesWrittenUnderAnotherLocaleStillMatch()
{
    // The default locale holds for the whole process and decides how a typed date is read: here
    // "05.03.26" is 5 March when the entry is stored.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    {
        DiaryStore store;
        QVERIFY(store.open(m_path));
        QVERIFY(addEntry(store, QStringLiteral("05.03.26"), QStringLiteral("Schnee")));
        QVERIFY(addEntry(store, QStringLiteral("2026-03-06"), QStringLiteral("Regen")));
    }
    // The diary opens where dates are written month first: "05.03.26" reads as no date now.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    DiaryStore store;
    QVERIFY(store.open(m_path));
    // "Schnee" has to match although its date no longer reads as one, and "Regen" although its day
    // is written in another form.
    QList<Imported> entries = {{QStringLiteral("05.03.26"), QStringLiteral("Schnee")},
                               {QStringLiteral("03-06-2026"), QStringLiteral("Regen")}};
    // Many entries whose dates read as none are compared by their texts, each read once.
    for (int day = 0; day < 2000; ++day)
        entries.append(Imported{QStringLiteral("Tag %1").arg(day), QStringLiteral("Worte")});
    DiaryStore::ImportCount count;
    QVERIFY(store.importEntries(listed(entries), entries.size(), {}, &count));
    // Put back before the comparisons, because a failed QCOMPARE returns at once and would leave
    // the American locale to the tests that follow.
    QLocale::setDefault(QLocale::c());
    QCOMPARE(count.skipped, 2);
    QCOMPARE(count.imported, 2000);
}

// The class is declared in a source file, so the output of moc has to be included below it;
// without that the members Q_OBJECT declares would have no definition.
QTEST_GUILESS_MAIN(DiaryImportTest)
#include "diaryimport_test.moc"
