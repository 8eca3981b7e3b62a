/*
 * Tests what happens to a diary when two users of one SQLite file get in each other's way. Before
 * each test, init() stores two entries with the ids 1 and 2. A test then opens one or more
 * DiaryStore objects, changes the file through another store, raw SQL or a plain SQLite
 * connection, and lets a store that still holds the earlier state save, delete, convert or move.
 * The stores must be open before the outside change, or they would read the new state and have no
 * conflict to notice. Results are checked on the returned error and on rows read from the file
 * without a store.
 */
#include "store/diarystore.h"
#include "store/storetesting.h"
#include "support/rawdiary.h"

#include <QTemporaryDir>
#include <QFile>
#include <QTest>

#include <sqlite3.h>

using RawDiary::fileBytes;
using RawDiary::sql;
using StoreTesting::addEntry;

namespace {

// Differs from the other phrases spelled out in the tests, so encrypting again or changing the
// phrase there really brings in a different one.
const QString PassPhrase = QStringLiteral("Blue Sky at Night");

// Makes the record with that text current.
bool moveToEntry(DiaryStore &store, const QString &text)
{
    // Fails on an empty diary too, which then counts as text not found.
    if (!store.moveFirst())
        return false;
    // A move can succeed and still leave no current record, as after deleting the last one, so the
    // loop asks hasCurrent() again and does not rely on moveNext() alone.
    while (store.hasCurrent()) {
        if (store.current()->entry == text)
            return true;
        if (!store.moveNext())
            return false;
    }
    return false;
}

// Reads the table past the stores, so the checks see what is in the file and not what a store
// remembers. The rows come in id order, not date order: after init() they are {"1", "first"} and
// {"2", "second"}. In an encrypted diary the second column is the sealed form.
QList<QStringList> storedRows(const QString &path)
{
    return sql(path, QStringLiteral("SELECT \"Id\", \"Entry\" FROM \"Date Sort\" ORDER BY \"Id\""));
}

// What store A does to the diary's encryption while store B has the file open.
enum class OtherProgram { Encrypts, Decrypts, ChangesPassPhrase };

} // namespace

// Lets the enum be a column of test data for addColumn() and QFETCH. The macro specialises a Qt
// template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(OtherProgram)

/** Two programs on one diary file: neither ever writes over what the other wrote. */
class DiarySharingTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init() before each test function and again for each of its data rows, so no
    // test meets entries left by another. A slot ending in _data supplies the rows for the slot of
    // the same name.
    void init();
    void saveOverAnEntryDeletedAndReplacedElsewhere();
    void saveOverAnEntryChangedElsewhere();
    void saveOverAnEntryRedatedElsewhere_data();
    void saveOverAnEntryRedatedElsewhere();
    void deleteOfAnEntryGoneOrChangedElsewhere_data();
    void deleteOfAnEntryGoneOrChangedElsewhere();
    void writeAfterTheEncryptionChangedElsewhere_data();
    void writeAfterTheEncryptionChangedElsewhere();
    void conversionAfterTheEncryptionChangedElsewhere();
    void movesPassEntriesDeletedElsewhere();
    void diaryEncryptedAnewElsewhereIsLocked();
    void saveThatMeetsALockAfterItsEntryWasDeletedElsewhere();

private:
    // Owns the folder with the diary: when it is replaced or destroyed, the folder goes with the
    // files in it.
    QTemporaryDir m_dir;
    QString m_path;
};

// The ids 1 and 2 given here are written into the SQL of the tests. The local store is destroyed
// on return, so a test starts with nothing open, and a store it opens stands on "first", the
// earlier date.
void DiarySharingTest::init()
{
    m_dir = QTemporaryDir();
    m_path = m_dir.filePath(QStringLiteral("diary.mdb"));
    DiaryStore store;
    QVERIFY(store.open(m_path));
    QVERIFY(addEntry(store, QStringLiteral("2026-01-01"), QStringLiteral("first")));
    QVERIFY(addEntry(store, QStringLiteral("2026-01-02"), QStringLiteral("second")));
}

// SQLite may give the highest deleted rowid of a plain table to the next row. If A's new entry got
// id 2 that way, B's save, still aimed at id 2, would overwrite it. The ids 1 and 3 rule this out.
// B's refused save turns its text into a new record, so the second save adds id 4 and leaves A's
// rows alone.
void DiarySharingTest::saveOverAnEntryDeletedAndReplacedElsewhere()
{
    DiaryStore a;
    DiaryStore b;
    QVERIFY(a.open(m_path));
    QVERIFY(b.open(m_path));
    QVERIFY(moveToEntry(a, QStringLiteral("second")));
    QVERIFY(moveToEntry(b, QStringLiteral("second")));
    // A deletes the entry B shows and adds one: the new entry never gets the deleted one's id.
    QVERIFY(a.deleteCurrent());
    QVERIFY(addEntry(a, QStringLiteral("2026-01-03"), QStringLiteral("new in A")));
    QCOMPARE(storedRows(m_path), (QList<QStringList>{{QStringLiteral("1"), QStringLiteral("first")},
                                                     {QStringLiteral("3"), QStringLiteral("new in A")}}));

    const Result saved = b.updateRecord(PendingEdit{QStringLiteral("2026-01-02"), QStringLiteral("B's edit")});
    QVERIFY(!saved);
    // The message has to say both what happened to the entry and that the typed text is not lost.
    QVERIFY2(saved.error.contains(QLatin1String("deleted")) && saved.error.contains(QLatin1String("still in the box")),
             qPrintable(saved.error));
    QCOMPARE(storedRows(m_path), (QList<QStringList>{{QStringLiteral("1"), QStringLiteral("first")},
                                                     {QStringLiteral("3"), QStringLiteral("new in A")}}));
    // Saved again, B's text is kept as an entry of its own.
    QVERIFY(b.isNewRecord());
    QVERIFY(b.updateRecord(PendingEdit{QStringLiteral("2026-01-02"), QStringLiteral("B's edit")}));
    QCOMPARE(storedRows(m_path), (QList<QStringList>{{QStringLiteral("1"), QStringLiteral("first")},
                                                     {QStringLiteral("3"), QStringLiteral("new in A")},
                                                     {QStringLiteral("4"), QStringLiteral("B's edit")}}));
}

// B is refused because the row is no longer what B read. The refusal also loads the present row
// into B, which is why the very same call succeeds the second time.
void DiarySharingTest::saveOverAnEntryChangedElsewhere()
{
    DiaryStore a;
    DiaryStore b;
    QVERIFY(a.open(m_path));
    QVERIFY(b.open(m_path));
    QVERIFY(a.updateRecord(PendingEdit{QStringLiteral("2026-01-01"), QStringLiteral("A's edit")}));

    const Result saved = b.updateRecord(PendingEdit{QStringLiteral("2026-01-01"), QStringLiteral("B's edit")});
    QVERIFY(!saved);
    QVERIFY2(saved.error.contains(QLatin1String("changed")), qPrintable(saved.error));
    QCOMPARE(storedRows(m_path).value(0).value(1), QStringLiteral("A's edit"));
    // B now knows A's version; saving again is B's choice to replace it.
    QCOMPARE(b.current()->entry, QStringLiteral("A's edit"));
    QVERIFY(b.updateRecord(PendingEdit{QStringLiteral("2026-01-01"), QStringLiteral("B's edit")}));
    QCOMPARE(storedRows(m_path).value(0).value(1), QStringLiteral("B's edit"));
    // A re-dating elsewhere is a change too.
    sql(m_path, QStringLiteral("UPDATE \"Date Sort\" SET \"Entry Date\" = '2025-12-31' WHERE \"Id\" = 1"));
    // A last saw its own text, so by now both the words and the date differ from what it knows.
    // The date alone is tried in saveOverAnEntryRedatedElsewhere().
    QVERIFY(!a.updateRecord(PendingEdit{QStringLiteral("2026-01-01"), QStringLiteral("A again")}));
    QCOMPARE(storedRows(m_path).value(0).value(1), QStringLiteral("B's edit"));
}

void DiarySharingTest::saveOverAnEntryRedatedElsewhere_data()
{
    // SQL put directly in front of the outside UPDATE, so a statement here must end in its own
    // semicolon.
    QTest::addColumn<QString>("beforehand");
    QTest::newRow("stamped") << QString();
    // A tool that drops the stamping leaves the version as it was: the date itself tells.
    QTest::newRow("not stamped") << QStringLiteral("DROP TRIGGER \"Stamp Entry (update)\"; ");
}

// The words stay "first" while the date changes, so comparing texts would find nothing. The save
// must fail, leave the row as the other program made it and load the new date into A's record.
void DiarySharingTest::saveOverAnEntryRedatedElsewhere()
{
    QFETCH(QString, beforehand);
    DiaryStore a;
    QVERIFY(a.open(m_path));
    QCOMPARE(a.current()->entryDate, QStringLiteral("2026-01-01"));
    // Another program gives the entry another date and leaves its words.
    sql(m_path, beforehand + QStringLiteral("UPDATE \"Date Sort\" SET \"Entry Date\" = '2025-12-31' WHERE \"Id\" = 1"));
    const QString rows = QStringLiteral("SELECT \"Id\", \"Entry Date\", \"Entry\" FROM \"Date Sort\" ORDER BY \"Id\"");
    // Taken after the outside change and compared whole below, so a save that touched a date, a
    // text or the number of rows would show.
    const QList<QStringList> redated = sql(m_path, rows);
    QCOMPARE(redated.value(0).value(1), QStringLiteral("2025-12-31"));
    const Result saved = a.updateRecord(PendingEdit{QStringLiteral("2026-01-01"), QStringLiteral("A's edit")});
    QVERIFY(!saved);
    QVERIFY2(saved.error.contains(QLatin1String("changed")), qPrintable(saved.error));
    QCOMPARE(sql(m_path, rows), redated);
    QCOMPARE(a.current()->entryDate, QStringLiteral("2025-12-31"));
}

// The message column is a piece of the expected error, and rowsAfter is the whole table after the
// refused delete.
void DiarySharingTest::deleteOfAnEntryGoneOrChangedElsewhere_data()
{
    QTest::addColumn<QString>("elsewhere");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QList<QStringList>>("rowsAfter");
    QTest::newRow("deleted elsewhere") << QStringLiteral("DELETE FROM \"Date Sort\" WHERE \"Id\" = 1")
                                       << QStringLiteral("already deleted")
                                       << QList<QStringList>{{QStringLiteral("2"), QStringLiteral("second")}};
    QTest::newRow("changed elsewhere") << QStringLiteral("UPDATE \"Date Sort\" SET \"Entry\" = 'theirs' WHERE \"Id\" = 1")
                                       << QStringLiteral("was not deleted")
                                       << QList<QStringList>{{QStringLiteral("1"), QStringLiteral("theirs")},
                                                             {QStringLiteral("2"), QStringLiteral("second")}};
}

// A delete that went by the id alone would succeed in the changed case and destroy the other
// program's words.
void DiarySharingTest::deleteOfAnEntryGoneOrChangedElsewhere()
{
    QFETCH(QString, elsewhere);
    QFETCH(QString, message);
    QFETCH(QList<QStringList>, rowsAfter);
    DiaryStore store;
    QVERIFY(store.open(m_path));
    // Has to come after open(): otherwise the store would have read the changed table and there
    // would be nothing to refuse.
    sql(m_path, elsewhere);
    const Result deleted = store.deleteCurrent();
    QVERIFY(!deleted);
    QVERIFY2(deleted.error.contains(message), qPrintable(deleted.error));
    QCOMPARE(storedRows(m_path), rowsAfter);
}

// lockedAfter tells whether B lacks a usable key after its refused save. It is true where B opened
// a plain diary and never had a key. After a mere change of pass phrase B can go on saving with
// what it unlocked before.
void DiarySharingTest::writeAfterTheEncryptionChangedElsewhere_data()
{
    QTest::addColumn<bool>("encryptedBefore");
    QTest::addColumn<OtherProgram>("other");
    QTest::addColumn<bool>("lockedAfter");
    QTest::newRow("encrypted elsewhere") << false << OtherProgram::Encrypts << true;
    QTest::newRow("decrypted elsewhere") << true << OtherProgram::Decrypts << false;
    QTest::newRow("new pass phrase elsewhere") << true << OtherProgram::ChangesPassPhrase << false;
}

// B's first save would use the form B last knew, such as plain words in a diary that is now
// encrypted, so it must fail without changing a byte. The refusal brings B up to date. Without a
// key it goes on refusing; otherwise the second save is stored in the present form and A can read
// it.
void DiarySharingTest::writeAfterTheEncryptionChangedElsewhere()
{
    QFETCH(bool, encryptedBefore);
    QFETCH(OtherProgram, other);
    QFETCH(bool, lockedAfter);
    if (encryptedBefore) {
        DiaryStore store;
        QVERIFY(store.open(m_path));
        QVERIFY(store.encryptEntries(PassPhrase));
    }
    DiaryStore a;
    DiaryStore b;
    QVERIFY(a.open(m_path));
    QVERIFY(b.open(m_path));
    if (encryptedBefore) {
        QVERIFY(a.unlock(PassPhrase));
        QVERIFY(b.unlock(PassPhrase));
    }
    switch (other) {
    case OtherProgram::Encrypts:
        QVERIFY(a.encryptEntries(PassPhrase));
        break;
    case OtherProgram::Decrypts:
        QVERIFY(a.decryptEntries());
        break;
    case OtherProgram::ChangesPassPhrase:
        QVERIFY(a.changePassPhrase(QStringLiteral("another pass phrase")));
        break;
    }
    // In WAL mode a committed write can stand in the -wal file while the main file is unchanged,
    // so both are compared together.
    const QByteArray before = fileBytes(m_path) + fileBytes(m_path + QStringLiteral("-wal"));
    // Unusual words, so that finding "zanzibar" in the raw bytes means this save left plain text
    // there.
    const QString words = QStringLiteral("zanzibar quince");
    const Result saved = b.updateRecord(PendingEdit{QStringLiteral("2026-01-01"), words});
    QVERIFY(!saved);
    QVERIFY2(saved.error.contains(QLatin1String("encryption")), qPrintable(saved.error));
    QCOMPARE(fileBytes(m_path) + fileBytes(m_path + QStringLiteral("-wal")), before);
    QCOMPARE(b.isLocked(), lockedAfter);
    QCOMPARE(b.isEncrypted(), other != OtherProgram::Decrypts);
    if (lockedAfter) {
        QVERIFY(!b.updateRecord(PendingEdit{QStringLiteral("2026-01-01"), words}));
        QVERIFY(!(fileBytes(m_path) + fileBytes(m_path + QStringLiteral("-wal"))).contains("zanzibar"));
        return;
    }
    // Saved again, the text is stored in the diary's form of now, which the other program reads.
    QVERIFY(b.updateRecord(PendingEdit{QStringLiteral("2026-01-01"), words}));
    QVERIFY(a.moveFirst());
    QCOMPARE(a.current()->state, EntryState::Readable);
    QCOMPARE(a.current()->entry, words);
    // Row 0 is id 1, the entry B has just saved. The prefix marks a sealed text and must be
    // missing only after Decrypts.
    const bool sealed = storedRows(m_path).value(0).value(1).startsWith(QLatin1String("QENC1:"));
    QCOMPARE(sealed, other != OtherProgram::Decrypts);
}

// B still takes the diary for plain when it asks to encrypt. It must be refused and end up locked,
// and a fresh store, which knows only what is in the file, must still open the entries with A's
// phrase.
void DiarySharingTest::conversionAfterTheEncryptionChangedElsewhere()
{
    DiaryStore a;
    DiaryStore b;
    QVERIFY(a.open(m_path));
    QVERIFY(b.open(m_path));
    QVERIFY(a.encryptEntries(PassPhrase));
    // B's own encryption would put its key over A's and make A's entries unreadable.
    const Result encrypted = b.encryptEntries(QStringLiteral("B's pass phrase"));
    QVERIFY(!encrypted);
    QVERIFY(b.isLocked());
    DiaryStore reader;
    QVERIFY(reader.open(m_path));
    QVERIFY(reader.unlock(PassPhrase));
    QCOMPARE(reader.current()->entry, QStringLiteral("first"));
}

// Starting on "first" of three entries, moveNext() passes the deleted "second" and the count drops
// to 2. With "first" gone as well, movePrevious() succeeds but finds no record, and moveFirst()
// then lands on "third".
void DiarySharingTest::movesPassEntriesDeletedElsewhere()
{
    {
        DiaryStore store;
        QVERIFY(store.open(m_path));
        QVERIFY(addEntry(store, QStringLiteral("2026-01-03"), QStringLiteral("third")));
    }
    DiaryStore store;
    QVERIFY(store.open(m_path));
    sql(m_path, QStringLiteral("DELETE FROM \"Date Sort\" WHERE \"Entry\" = 'second'"));
    QVERIFY(store.moveNext());
    QCOMPARE(store.current()->entry, QStringLiteral("third"));
    QCOMPARE(store.recordCount(), 2);
    sql(m_path, QStringLiteral("DELETE FROM \"Date Sort\" WHERE \"Entry\" = 'first'"));
    QVERIFY(store.movePrevious());
    QVERIFY(!store.hasCurrent());
    QVERIFY(store.moveFirst());
    QCOMPARE(store.current()->entry, QStringLiteral("third"));
}

void DiarySharingTest::diaryEncryptedAnewElsewhereIsLocked()
{
    {
        DiaryStore store;
        QVERIFY(store.open(m_path));
        QVERIFY(store.encryptEntries(PassPhrase));
    }
    DiaryStore a;
    DiaryStore b;
    QVERIFY(a.open(m_path));
    QVERIFY(b.open(m_path));
    QVERIFY(a.unlock(PassPhrase));
    QVERIFY(b.unlock(PassPhrase));
    // B decrypts and encrypts again, under a new key: A's key opens nothing any more.
    QVERIFY(b.decryptEntries());
    QVERIFY(b.encryptEntries(QStringLiteral("another pass phrase")));
    // A plain move, with nothing to save, is enough for A to notice the new encryption.
    QVERIFY(a.moveNext());
    QCOMPARE(a.current()->state, EntryState::Locked);
    QVERIFY(a.isLocked());
}

void DiarySharingTest::saveThatMeetsALockAfterItsEntryWasDeletedElsewhere()
{
    // Another program deletes the entry shown here and keeps the diary locked for writing past
    // the wait: the save fails, and what is typed here must not land on the entry after it.
    DiaryStore a;
    QVERIFY(a.open(m_path));
    QVERIFY(a.moveFirst());
    sqlite3 *other = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(m_path).constData(), &other), SQLITE_OK);
    // The DELETE runs before BEGIN and is committed by itself, so the later ROLLBACK frees the
    // lock without bringing the entry back. IMMEDIATE takes the write lock at once, before any
    // write.
    QCOMPARE(sqlite3_exec(other, "DELETE FROM \"Date Sort\" WHERE \"Id\" = 1; BEGIN IMMEDIATE", nullptr, nullptr,
                          nullptr),
             SQLITE_OK);
    const PendingEdit typed{QStringLiteral("2026-01-01"), QStringLiteral("typed here")};
    QVERIFY(!a.updateRecord(typed));
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    QVERIFY(a.isNewRecord());
    // With the lock gone, the text becomes an entry of its own with id 3, and "second" keeps its
    // words.
    QVERIFY(a.updateRecord(typed));
    QCOMPARE(storedRows(m_path), (QList<QStringList>{{QStringLiteral("2"), QStringLiteral("second")},
                                                      {QStringLiteral("3"), QStringLiteral("typed here")}}));
}

// Makes a main() that needs no display. The .moc include is required because the Q_OBJECT class is
// defined in a .cpp file.
QTEST_GUILESS_MAIN(DiarySharingTest)
#include "diarysharing_test.moc"
