/*
 * Tests DiaryStore from creating a diary to refusing a file it cannot use, with ordering, moving,
 * saving and deleting in between. No file stands at the path when a test begins, so the test
 * decides what open() will meet. Actions go through the store, while many checks read the file
 * directly with sql() or fileBytes(), so a wrong idea the store has of itself cannot hide. Where a
 * Controls object is set as the source of pending edits, it plays the part of text typed but not
 * yet saved: a move first writes that edit and goes on only if this succeeds. Entries keep the
 * order of adding while a store is open and are sorted by date when the diary is opened again.
 */
#include "store/diarystore.h"
#include "store/storetesting.h"
#include "support/rawdiary.h"

#include <QFile>
#include <QSqlDatabase>
#include <QDir>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

using StoreTesting::Controls;

using RawDiary::fileBytes;
using RawDiary::sql;

// Walks the store by its own moves, so it shows the recordset's order and not the table's. It
// moves the store away from the record it was on. An empty diary gives an empty list, since
// moveFirst() fails there.
QStringList datesInOrder(DiaryStore &store)
{
    QStringList dates;
    if (!store.moveFirst())
        return dates;
    // The first record is read before any move. hasCurrent() is asked as well because a move may
    // succeed and find no record, and current() must not be used then.
    do {
        dates << store.current()->entryDate;
    } while (store.moveNext() && store.hasCurrent());
    return dates;
}

// addNew() only begins a blank record; updateRecord() stores it. The new entry stays current, so
// after several calls the store stands on the one added last, and tests that need another must
// move first.
Result addEntry(DiaryStore &store, const QString &date, const QString &text)
{
    const Result added = store.addNew();
    if (!added)
        return added;
    return store.updateRecord(PendingEdit{date, text});
}

} // namespace

class DiaryStoreTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() before each test function and again for each row a _data slot gives it,
    // so the tests do not depend on their order.
    void init();
    void missingFileBecomesPrivateEmptyDiary();
    void newDiaryIsMadeWholeOverAnInterruptedOne();
    void schemaIsReadableByOtherTools();
    void entriesPersistInDiaryOrder();
    void newRecordIsStoredByUpdateAndStaysCurrent();
    void moveWritesPendingEditFirst();
    void failedPendingWriteCancelsTheMove();
    void uneditedRecordIsNeverRewritten();
    void deleteMiddleLastAndEmpty();
    void cancelNewGoesBack();
    void bookmarks();
    void movesAtTheEnds();
    void dateRowsFollowTheRecordset();
    void foreignFilesAreLeftUntouched_data();
    void foreignFilesAreLeftUntouched();
    void legacyDiaryIsMigrated();
    void twoStoresShareOneFile();
    void newerVersionIsRefused();
    void lockedDiaryKeepsThePendingEdit();

private:
    // Assigned anew in init(), which removes the folder of the test before together with its
    // files.
    QTemporaryDir m_dir;
    QString m_path;
};

// Makes only the path, not the diary.
void DiaryStoreTest::init()
{
    m_dir = QTemporaryDir();
    m_path = m_dir.filePath(QStringLiteral("diary.mdb"));
}

// The diary is created by open() itself, before any entry is added.
void DiaryStoreTest::missingFileBecomesPrivateEmptyDiary()
{
    DiaryStore store;
    QVERIFY(store.open(m_path));
    QVERIFY(store.isOpen());
    QCOMPARE(store.recordCount(), 0);
    QVERIFY(!store.hasCurrent());
    // Qt reports the running user's own rights in the User flags beside the Owner flags, so mode
    // 0600 gives these four. Comparing for equality makes any right for the group or others fail
    // the test.
    QCOMPARE(QFile::permissions(m_path), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    // SQLite leaves a new file empty until something is written, so the header shows that the
    // database is really there.
    QVERIFY(fileBytes(m_path).startsWith("SQLite format 3"));
}

// The leftover is no usable database, so open() must not carry on with it or be stopped by it.
// Once the diary is made, nothing may remain under the building name.
void DiaryStoreTest::newDiaryIsMadeWholeOverAnInterruptedOne()
{
    // What a creation killed half-way leaves: its file under the building name, never the diary.
    QFile stale(m_path + QStringLiteral(".new"));
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.write("SQLite format 3\0 half a header");
    stale.close();
    {
        DiaryStore store;
        const Result opened = store.open(m_path);
        QVERIFY2(opened, qPrintable(opened.error));
        QVERIFY(store.addNew());
        QVERIFY(store.updateRecord(PendingEdit{QStringLiteral("01-01-2026"), QStringLiteral("first")}));
    }
    QVERIFY(!QFile::exists(m_path + QStringLiteral(".new")));
    QCOMPARE(sql(m_path, QStringLiteral("SELECT \"Entry\" FROM \"Date Sort\"")), (QList<QStringList>{{QStringLiteral("first")}}));
}

// Other tools depend on the table and field names, on the text being stored as given and on the
// file being complete once the store is closed, so all this is read without a store.
void DiaryStoreTest::schemaIsReadableByOtherTools()
{
    {
        DiaryStore store;
        QVERIFY(store.open(m_path));
        QVERIFY(addEntry(store, QStringLiteral("12-13-2026"), QStringLiteral("{\\rtf1 hello}")));
    }
    const auto rows = sql(m_path, QStringLiteral("SELECT \"Entry Date\", \"Entry\" FROM \"Date Sort\""));
    QCOMPARE(rows, (QList<QStringList>{{QStringLiteral("12-13-2026"), QStringLiteral("{\\rtf1 hello}")}}));
    QCOMPARE(sql(m_path, QStringLiteral("PRAGMA user_version")).value(0).value(0), QStringLiteral("4"));
    // WAL mode is recorded in the database file itself, so this shows how the closed diary was
    // left: with SQLite's ordinary rollback journal, which needs no -wal file beside it.
    QCOMPARE(sql(m_path, QStringLiteral("PRAGMA journal_mode")).value(0).value(0), QStringLiteral("delete"));
    // Listing the dates in order reads only the index.
    const auto plan = sql(m_path, QStringLiteral("EXPLAIN QUERY PLAN SELECT rowid, \"Entry Date\" FROM "
                                                 "\"Date Sort\" ORDER BY \"Sort Key\""));
    // A covering index answers the query alone: it holds the sort key and the date, and each index
    // entry carries the rowid anyway. If the date were missing from it, SQLite would have to visit
    // the rows with their long texts.
    QVERIFY2(plan.value(0).join(QLatin1Char(' ')).contains(QLatin1String("COVERING INDEX")),
             qPrintable(plan.value(0).join(QLatin1Char(' '))));
}

// On reopening, dates come first in order of time, then text that is no date, then the empty one.
// As plain text "03-01-2026" would come before "2025-12-31", so the expected order holds only if
// the dates are understood and not compared as strings.
void DiaryStoreTest::entriesPersistInDiaryOrder()
{
    {
        DiaryStore store;
        QVERIFY(store.open(m_path));
        // Two ways of writing a date, a duplicate, a text that is no date and an empty value: each
        // must be accepted and come back exactly as typed.
        for (const QString &date : {QStringLiteral("03-01-2026"), QStringLiteral("no date"),
                                    QStringLiteral("2025-12-31"), QStringLiteral("03-01-2026"),
                                    QString()})
            QVERIFY(addEntry(store, date, QStringLiteral("text of ") + date));
        // Within the run, new entries stay in the order they were added.
        QCOMPARE(datesInOrder(store), (QStringList{QStringLiteral("03-01-2026"), QStringLiteral("no date"),
                                                   QStringLiteral("2025-12-31"), QStringLiteral("03-01-2026"),
                                                   QString()}));
    }
    DiaryStore reopened;
    QVERIFY(reopened.open(m_path));
    QCOMPARE(reopened.current()->entryDate, QStringLiteral("2025-12-31"));
    QCOMPARE(datesInOrder(reopened),
             (QStringList{QStringLiteral("2025-12-31"), QStringLiteral("03-01-2026"), QStringLiteral("03-01-2026"),
                          QStringLiteral("no date"), QString()}));
}

// Between addNew() and updateRecord() the record exists only in the store, so it has no bookmark.
// Saving gives it one, and a second save must update that record and not add another.
void DiaryStoreTest::newRecordIsStoredByUpdateAndStaysCurrent()
{
    DiaryStore store;
    QVERIFY(store.open(m_path));
    QVERIFY(addEntry(store, QStringLiteral("a"), QStringLiteral("first")));
    QVERIFY(store.addNew());
    QVERIFY(store.isNewRecord());
    QVERIFY(store.bookmark().isEmpty());
    QCOMPARE(store.current()->entry, QString());
    QVERIFY(store.updateRecord(PendingEdit{QStringLiteral("b"), QStringLiteral("second")}));
    QVERIFY(!store.isNewRecord());
    QCOMPARE(store.lastModified(), store.bookmark());
    QVERIFY(store.setBookmark(store.lastModified()));
    QCOMPARE(store.current()->entry, QStringLiteral("second"));
    QCOMPARE(store.recordCount(), 2);
    // Saving again stores the same record again; it stays current.
    QVERIFY(store.updateRecord(PendingEdit{QStringLiteral("b"), QStringLiteral("second")}));
    QCOMPARE(store.recordCount(), 2);
    // Positions count from 0, so this is the second of two records.
    QCOMPARE(store.currentPosition(), 1);
}

// A move stores the pending edit before it leaves the record. First the edit belongs to a new
// record, so moveFirst() raises the count from 1 to 2. Then it belongs to a stored one, and
// setBookmark() has to write it just as the other moves do.
void DiaryStoreTest::moveWritesPendingEditFirst()
{
    DiaryStore store;
    Controls controls;
    store.setPendingEditSource(&controls);
    QVERIFY(store.open(m_path));
    QVERIFY(addEntry(store, QStringLiteral("01-01-2026"), QStringLiteral("one")));
    QVERIFY(store.addNew());
    // Stands for typing: nothing is stored until the next move asks for it.
    controls.edit = PendingEdit{QStringLiteral("01-02-2026"), QStringLiteral("typed")};
    QVERIFY(store.moveFirst());
    QCOMPARE(controls.written, 1);
    QCOMPARE(store.recordCount(), 2);
    QVERIFY(store.moveLast());
    QCOMPARE(store.current()->entry, QStringLiteral("typed"));
    // An edit of a stored record is written by a bookmark move too.
    controls.edit = PendingEdit{QStringLiteral("01-02-2026"), QStringLiteral("changed")};
    QVERIFY(store.setBookmark(DiaryStore::bookmarkOf(1)));
    // Looked up in the file, because the store itself has moved on to record 1.
    QCOMPARE(sql(m_path, QStringLiteral("SELECT \"Entry\" FROM \"Date Sort\" WHERE rowid = 2")).value(0).value(0),
             QStringLiteral("changed"));
}

// If the write before a move fails, the move must fail with it, or the typed words would be left
// behind. The edit then counts as a new record, so the second moveNext() stores it under a higher
// id, after "two".
void DiaryStoreTest::failedPendingWriteCancelsTheMove()
{
    DiaryStore store;
    Controls controls;
    store.setPendingEditSource(&controls);
    QVERIFY(store.open(m_path));
    QVERIFY(addEntry(store, QStringLiteral("a"), QStringLiteral("one")));
    QVERIFY(addEntry(store, QStringLiteral("b"), QStringLiteral("two")));
    QVERIFY(store.moveFirst());
    // Another program removes the record under us; the edit cannot be written there and must
    // stay, now as a new record that the next move stores.
    sql(m_path, QStringLiteral("DELETE FROM \"Date Sort\" WHERE rowid = 1"));
    controls.edit = PendingEdit{QStringLiteral("a"), QStringLiteral("my words")};
    const Result moved = store.moveNext();
    QVERIFY(!moved);
    QVERIFY2(moved.error.contains(QLatin1String("deleted")), qPrintable(moved.error));
    QVERIFY(store.isNewRecord());
    // The pending edit is the only copy of these words, so a failed write must not clear it.
    QVERIFY(controls.edit.has_value());
    QVERIFY(store.moveNext());
    QVERIFY(!controls.edit.has_value());
    QCOMPARE(sql(m_path, QStringLiteral("SELECT \"Entry\" FROM \"Date Sort\" ORDER BY \"Id\"")),
             (QList<QStringList>{{QStringLiteral("two")}, {QStringLiteral("my words")}}));
}

// Browsing must not write. Storing the same text again would not show in the entry, so a marker is
// put into "Sort Key", a column that is otherwise filled when an entry is saved, and must still be
// there after the moves.
void DiaryStoreTest::uneditedRecordIsNeverRewritten()
{
    // Bytes another tool stored, in a form our writer would never produce.
    const QString stored = QStringLiteral("{\\rtf1\\ansi {\\b  odd   spacing}\\par}\r\n\t");
    {
        DiaryStore store;
        QVERIFY(store.open(m_path));
        QVERIFY(addEntry(store, QStringLiteral("x"), stored));
        QVERIFY(addEntry(store, QStringLiteral("y"), QStringLiteral("other")));
    }
    // Kept to show that the column had a value of its own before the marker replaced it.
    const QString versionBefore = sql(m_path, QStringLiteral("SELECT \"Sort Key\" FROM \"Date Sort\" WHERE rowid = 1")).value(0).value(0);
    DiaryStore store;
    Controls controls;
    store.setPendingEditSource(&controls);
    QVERIFY(store.open(m_path));
    // Done after open(), when the order in which the store walks the two records is already
    // settled.
    sql(m_path, QStringLiteral("UPDATE \"Date Sort\" SET \"Sort Key\" = 'marker' WHERE rowid = 1"));
    for (int i = 0; i < 3; ++i) {
        QVERIFY(store.moveNext());
        QVERIFY(store.movePrevious());
    }
    // Shows that the moves did ask for an edit, so the zero below means that there was none to
    // write and not that nobody looked.
    QVERIFY(controls.asked > 0);
    QCOMPARE(controls.written, 0);
    // Nothing rewrote the record: the marker set from outside is still there.
    QCOMPARE(sql(m_path, QStringLiteral("SELECT \"Sort Key\", \"Entry\" FROM \"Date Sort\" WHERE rowid = 1")).value(0),
             (QStringList{QStringLiteral("marker"), stored}));
    QVERIFY(!versionBefore.isEmpty());
}

// Deleting leaves no current record instead of jumping to a neighbour, and the next move goes to
// the entry after the gap. Of the entries 1, 2 and 3, deleting 2 and moving on gives 3. Deleting 3
// and moving on succeeds without a record, and only the move after that fails.
void DiaryStoreTest::deleteMiddleLastAndEmpty()
{
    DiaryStore store;
    QVERIFY(store.open(m_path));
    QVERIFY(!store.deleteCurrent());
    QCOMPARE(store.deleteCurrent().error, QStringLiteral("No current record."));
    for (const QString &date : {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")})
        QVERIFY(addEntry(store, date, date));
    QVERIFY(store.moveFirst());
    QVERIFY(store.moveNext());
    QVERIFY(store.deleteCurrent());
    QVERIFY(!store.hasCurrent());
    QVERIFY(store.moveNext());
    QCOMPARE(store.current()->entryDate, QStringLiteral("3"));
    // The last one: the move after it finds no record, and a further move fails.
    QVERIFY(store.deleteCurrent());
    QVERIFY(store.moveNext());
    QVERIFY(!store.hasCurrent());
    QVERIFY(!store.moveNext());
    QCOMPARE(store.recordCount(), 1);
    QCOMPARE(sql(m_path, QStringLiteral("SELECT count(*) FROM \"Date Sort\"")).value(0).value(0), QStringLiteral("1"));
}

// cancelNew() returns to the record that was current before addNew(). Moving to the first one
// beforehand matters: otherwise the store would stand on the last entry added, and going back
// could not be told from going to the end.
void DiaryStoreTest::cancelNewGoesBack()
{
    DiaryStore store;
    QVERIFY(store.open(m_path));
    QVERIFY(addEntry(store, QStringLiteral("1"), QStringLiteral("one")));
    QVERIFY(addEntry(store, QStringLiteral("2"), QStringLiteral("two")));
    QVERIFY(store.moveFirst());
    QVERIFY(store.addNew());
    store.cancelNew();
    QCOMPARE(store.current()->entry, QStringLiteral("one"));
    QCOMPARE(store.recordCount(), 2);
}

// A bookmark is 8 bytes long, and bookmarkOf() makes the one for a given number, here 1 and 2 in
// the order of adding. One that matches no entry, or has the wrong length, must be refused and
// leave the current record where it was.
void DiaryStoreTest::bookmarks()
{
    DiaryStore store;
    QVERIFY(store.open(m_path));
    QVERIFY(addEntry(store, QStringLiteral("1"), QStringLiteral("one")));
    QVERIFY(addEntry(store, QStringLiteral("2"), QStringLiteral("two")));
    QCOMPARE(store.bookmark().size(), 8);
    QCOMPARE(store.bookmark(), DiaryStore::bookmarkOf(2));
    QVERIFY(store.setBookmark(DiaryStore::bookmarkOf(1)));
    QCOMPARE(store.current()->entry, QStringLiteral("one"));
    QVERIFY(!store.setBookmark(DiaryStore::bookmarkOf(99)));
    QVERIFY(!store.setBookmark(QByteArray("short")));
    QCOMPARE(store.current()->entry, QStringLiteral("one"));
}

// canMoveBackwards() and canMoveForwards() must agree with what the moves do: both are false in an
// empty diary, and on the first of two entries only the way forwards is open.
void DiaryStoreTest::movesAtTheEnds()
{
    DiaryStore store;
    QVERIFY(store.open(m_path));
    QVERIFY(!store.moveFirst());
    QVERIFY(!store.moveNext());
    QVERIFY(!store.canMoveBackwards());
    QVERIFY(!store.canMoveForwards());
    QVERIFY(addEntry(store, QStringLiteral("1"), QStringLiteral("one")));
    QVERIFY(addEntry(store, QStringLiteral("2"), QStringLiteral("two")));
    QVERIFY(store.moveFirst());
    QVERIFY(!store.canMoveBackwards());
    QVERIFY(store.canMoveForwards());
    QVERIFY(!store.movePrevious());
    QVERIFY(store.moveLast());
    QVERIFY(!store.canMoveForwards());
    QCOMPARE(store.current()->entry, QStringLiteral("two"));
}

// The list is asked for again after each change, and its rows must match the store's records.
// deleteCurrent() removes "earlier", the entry added last, so one row is left and the next entry
// becomes row 1.
void DiaryStoreTest::dateRowsFollowTheRecordset()
{
    DiaryStore store;
    QVERIFY(store.open(m_path));
    QVERIFY(addEntry(store, QStringLiteral("2026-05-01"), QStringLiteral("later")));
    QVERIFY(addEntry(store, QStringLiteral("2026-01-01"), QStringLiteral("earlier")));
    auto rows = store.dateList();
    QVERIFY(rows);
    QCOMPARE(rows->size(), 2);
    // Within the run, the list keeps the recordset's order, not the dates'.
    QCOMPARE(rows->entryDate(0), QStringLiteral("2026-05-01"));
    // Rows count from 0 but ids from 1, so row 1 holds id 2.
    QCOMPARE(rows->id(1), qint64(2));
    QVERIFY(store.deleteCurrent());
    QCOMPARE(store.dateList()->size(), 1);
    // The date field takes any text, and letters outside ASCII must come back unharmed.
    QVERIFY(addEntry(store, QStringLiteral("Grüße"), QStringLiteral("x")));
    QCOMPARE(store.dateList()->entryDate(1), QStringLiteral("Grüße"));
}

// The contents column is either the bytes of the file or an instruction to the test: "folder",
// "unreadable" and "read-only" name a special set-up, and "sqlite:" is followed by the SQL for
// building a database. The reason column is a piece of the expected message.
void DiaryStoreTest::foreignFilesAreLeftUntouched_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("reason");
    QTest::newRow("garbage") << QByteArray("\x01\x02garbage bytes that are not a database") << QStringLiteral("not a diary file");
    QTest::newRow("empty file") << QByteArray() << QStringLiteral("empty");
    QByteArray jet(2048, '\0');
    // Puts the 15 letters of the Jet signature over 15 zero bytes from offset 4 on, so the length
    // stays 2048.
    jet.replace(4, 15, "Standard Jet DB");
    QTest::newRow("Access database") << jet << QStringLiteral("Microsoft Access");
    // The length is given because the data contains zero bytes: 15 letters and a zero make 16, and
    // two more bytes give 18, far short of SQLite's 100-byte header.
    QTest::newRow("truncated SQLite header") << QByteArray("SQLite format 3\0\x10\x00", 18) << QStringLiteral("damaged");
    QTest::newRow("other SQLite schema") << QByteArray("sqlite:CREATE TABLE notes(body TEXT)") << QStringLiteral("no record source");
    QTest::newRow("Date Sort without the fields") << QByteArray("sqlite:CREATE TABLE \"Date Sort\"(a, b)") << QStringLiteral("lacks the fields");
    QTest::newRow("folder") << QByteArray("folder") << QStringLiteral("folder");
    QTest::newRow("no read permission") << QByteArray("unreadable") << QStringLiteral("cannot be read");
    QTest::newRow("read-only file") << QByteArray("read-only") << QStringLiteral("read-only");
}

// A refused open() must leave the bytes at the path as they were, name the path and the reason,
// and leave the store closed, so that later calls fail as well.
void DiaryStoreTest::foreignFilesAreLeftUntouched()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, reason);
    // These two cases start from a real diary, so its permissions are the only reason to refuse
    // it. They mean nothing to root, hence the skip.
    if (contents == "unreadable" || contents == "read-only") {
        if (geteuid() == 0)
            QSKIP("root reads and writes every file");
        {
            DiaryStore store;
            QVERIFY(store.open(m_path));
        }
        // Cleared away so that the check for a -wal file at the end speaks only of the refused
        // open().
        QFile::remove(m_path + QStringLiteral("-wal"));
        QFile::remove(m_path + QStringLiteral("-shm"));
        QFile::setPermissions(m_path, contents == "read-only" ? QFile::ReadOwner : QFile::WriteOwner);
    } else if (contents == "folder") {
        QVERIFY(QDir().mkdir(m_path));
    } else if (contents.startsWith("sqlite:")) {
        // Skips the 7 characters of "sqlite:" and runs the rest as SQL, which makes a valid
        // database without a usable diary in it.
        sql(m_path, QString::fromUtf8(contents.mid(7)));
    } else {
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }
    const QByteArray before = fileBytes(m_path);
    DiaryStore store;
    const Result opened = store.open(m_path);
    QVERIFY(!opened);
    QVERIFY2(opened.error.contains(m_path), qPrintable(opened.error));
    QVERIFY2(opened.error.contains(reason), qPrintable(opened.error));
    QVERIFY(!store.isOpen());
    QCOMPARE(fileBytes(m_path), before);
    QVERIFY(!QFile::exists(m_path + QStringLiteral("-wal")));
    QVERIFY(!store.addNew());
    QVERIFY(!store.moveFirst());
}

// The old form has just the two fields, and its user_version is SQLite's default of 0. The later
// date is inserted first, so finding "first" current shows that the rows were sorted by date on
// opening and not left in table order.
void DiaryStoreTest::legacyDiaryIsMigrated()
{
    sql(m_path, QStringLiteral("CREATE TABLE \"Date Sort\"(\"Entry Date\" TEXT, \"Entry\" TEXT);"
                               "INSERT INTO \"Date Sort\" VALUES('2026-02-01', 'second');"
                               "INSERT INTO \"Date Sort\" VALUES('2026-01-01', 'first')"));
    DiaryStore store;
    QVERIFY(store.open(m_path));
    QCOMPARE(store.current()->entry, QStringLiteral("first"));
    QCOMPARE(datesInOrder(store), (QStringList{QStringLiteral("2026-01-01"), QStringLiteral("2026-02-01")}));
    QCOMPARE(sql(m_path, QStringLiteral("PRAGMA user_version")).value(0).value(0), QStringLiteral("4"));
}

// Both stores stay open while they write in turn, so neither may hold a write lock once its entry
// is stored. The third store counts what has really reached the file.
void DiaryStoreTest::twoStoresShareOneFile()
{
    DiaryStore first;
    QVERIFY(first.open(m_path));
    DiaryStore second;
    QVERIFY(second.open(m_path));
    QVERIFY(addEntry(first, QStringLiteral("1"), QStringLiteral("from the first")));
    QVERIFY(addEntry(second, QStringLiteral("2"), QStringLiteral("from the second")));
    DiaryStore third;
    QVERIFY(third.open(m_path));
    QCOMPARE(third.recordCount(), 2);
}

// A diary numbered above the 4 that this store writes may have a layout it does not know, so
// open() must refuse it and not try to read or convert it.
void DiaryStoreTest::newerVersionIsRefused()
{
    {
        DiaryStore store;
        QVERIFY(store.open(m_path));
    }
    sql(m_path, QStringLiteral("PRAGMA user_version = 99"));
    const QByteArray before = fileBytes(m_path);
    DiaryStore store;
    const Result opened = store.open(m_path);
    QVERIFY(!opened);
    QVERIFY(opened.error.contains(QLatin1String("newer version")));
}

// Unlike a deleted record, a lock passes. The failed move must therefore leave the store at
// position 0 with the edit still pending, and the same moveNext() after the ROLLBACK writes it
// once and goes on.
void DiaryStoreTest::lockedDiaryKeepsThePendingEdit()
{
    {
        DiaryStore store;
        QVERIFY(store.open(m_path));
        QVERIFY(addEntry(store, QStringLiteral("1"), QStringLiteral("one")));
        QVERIFY(addEntry(store, QStringLiteral("2"), QStringLiteral("two")));
    }
    const QString other = QStringLiteral("locker");
    {
        // Qt expects no QSqlDatabase or QSqlQuery object to use a connection any more when
        // removeDatabase() is called. The inner block ends their lives before that call.
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), other);
        database.setDatabaseName(m_path);
        QVERIFY(database.open());
        QSqlQuery lock(database);
        // Takes the write lock at once without changing anything, and holds it until the ROLLBACK
        // below.
        QVERIFY(lock.exec(QStringLiteral("BEGIN IMMEDIATE")));

        // Another program's write transaction does not keep the diary from opening.
        DiaryStore store;
        Controls controls;
        store.setPendingEditSource(&controls);
        QVERIFY(store.open(m_path));
        controls.edit = PendingEdit{QStringLiteral("1"), QStringLiteral("words to keep")};
        const Result moved = store.moveNext();
        QVERIFY(!moved);
        QVERIFY2(moved.error.contains(QLatin1String("locked")), qPrintable(moved.error));
        QVERIFY(controls.edit.has_value());
        QCOMPARE(store.currentPosition(), 0);

        QVERIFY(lock.exec(QStringLiteral("ROLLBACK")));
        QVERIFY(store.moveNext());
        QCOMPARE(controls.written, 1);
        QVERIFY(store.moveFirst());
        QCOMPARE(store.current()->entry, QStringLiteral("words to keep"));
        database.close();
    }
    QSqlDatabase::removeDatabase(other);
}

// Supplies a main() with a QCoreApplication, which the SQL driver plugin needs, but without a
// display. The .moc include belongs to the Q_OBJECT class defined in this .cpp file.
QTEST_GUILESS_MAIN(DiaryStoreTest)
#include "diarystore_test.moc"
