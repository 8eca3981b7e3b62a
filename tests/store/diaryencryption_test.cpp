/*
 * Tests the encryption of diary entries from two sides: through DiaryStore, as its user meets it,
 * and in the raw bytes and tables of the file, read past the store. Most tests make a diary in a
 * temporary directory, encrypt it, change or damage it, and open the file again with a new store,
 * so that what is checked has gone through the disk. Entries are sealed under a key that the diary
 * itself holds, wrapped with the pass phrase; a newly opened encrypted diary is therefore locked
 * until unlock is given the phrase.
 */
#include "store/diarykeyatlogin.h"
#include "store/diarystore.h"
#include "store/entrycrypto.h"
#include "store/memorysearchindex.h"
#include "text/searchquery.h"
#include "support/rawdiary.h"

#include <QTemporaryDir>
#include <QTest>

using RawDiary::fileBytes;
using RawDiary::sql;

namespace {

// The capitals matter: the tests use the same words in lower case as a wrong pass phrase.
const QString PassPhrase = QStringLiteral("Blue Sky at Night");

// Entries whose words can be searched for in the raw file.
QStringList sampleEntries()
{
    // One RTF entry in ASCII, one with umlauts and an RTF escape, and one that is not RTF at all.
    // The tests pick them by position, and index 0, 1 and 2 become rowid 1, 2 and 3.
    return {QStringLiteral("{\\rtf1 Met Marigold at the lighthouse.}"),
            QStringLiteral("{\\rtf1 Grüße from the quarry, \\u10003? tick}"),
            QStringLiteral("plain words of another tool: periwinkle")};
}

// Holds at least one word from each sample entry, and "pomegranate", which is written only after
// the encryption. A new sample entry needs a word here too, or its plain text on disk would go
// unnoticed.
QStringList secretWords()
{
    return {QStringLiteral("Marigold"), QStringLiteral("lighthouse"), QStringLiteral("quarry"),
            QStringLiteral("periwinkle"), QStringLiteral("pomegranate")};
}

// updateRecord fills the record that addNew has just made current. When addNew fails, its own
// error is passed on and nothing is written.
Result addEntry(DiaryStore &store, const QString &date, const QString &text)
{
    const Result added = store.addNew();
    return added ? store.updateRecord(PendingEdit{date, text}) : added;
}

// A diary with the sample entries, dated 01-01-2026 onwards.
void makeDiary(const QString &path)
{
    DiaryStore store;
    QVERIFY(store.open(path));
    const QStringList entries = sampleEntries();
    // For i = 0, 1, 2 the dates are 01-01-2026, 01-02-2026 and 01-03-2026. The test of damaged
    // entries looks for the second one in an error message. The pattern has room for one digit, so
    // it serves nine entries at most.
    for (int i = 0; i < entries.size(); ++i)
        QVERIFY(addEntry(store, QStringLiteral("01-0%1-2026").arg(i + 1), entries[i]));
}

// The same diary with its entries encrypted under PassPhrase.
void makeEncryptedDiary(const QString &path)
{
    // makeDiary's store is gone when it returns, so the entries encrypted here are those read back
    // from the file.
    makeDiary(path);
    DiaryStore store;
    QVERIFY(store.open(path));
    QVERIFY(store.encryptEntries(PassPhrase));
}

// Every record in the diary's order, as the store shows it.
QList<DiaryRecord> records(DiaryStore &store)
{
    // The walk moves the store's own position and ends behind the last record, so a caller goes
    // back with moveFirst before it edits. An empty diary gives an empty list.
    QList<DiaryRecord> all;
    if (!store.moveFirst())
        return all;
    // Each round dereferences current(), so the loop goes on only when the move succeeded and also
    // left a record current.
    do {
        all << *store.current();
    } while (store.moveNext() && store.hasCurrent());
    return all;
}

// Reads the column past the store, so sealed entries come as their sealed text even when a store
// is unlocked. The order is that of the rowids, not of the dates.
QStringList storedEntries(const QString &path)
{
    QStringList entries;
    for (const QStringList &row : sql(path, QStringLiteral("SELECT \"Entry\" FROM \"Date Sort\" ORDER BY rowid")))
        entries << row[0];
    return entries;
}

// The wrapped key is one named row in "Diary Info"; the diary is taken to hold a key when that row
// exists, whatever its value.
bool holdsKey(const QString &path)
{
    return !sql(path, QStringLiteral("SELECT 1 FROM \"Diary Info\" WHERE \"Name\" = 'Entry Key'")).isEmpty();
}

// Returns the words themselves rather than a yes or no, so a failed comparison with an empty list
// names what was found. The search is for exact UTF-8 bytes, capitals included.
QStringList wordsFoundIn(const QByteArray &bytes)
{
    QStringList found;
    for (const QString &word : secretWords())
        if (bytes.contains(word.toUtf8()))
            found << word;
    return found;
}

} // namespace

// Every test makes its own temporary directory, so none depends on what another left. A slot whose
// name ends in _data supplies the rows for the test of the same name, which QtTest runs once for
// each row.
class DiaryEncryptionTest : public QObject
{
    Q_OBJECT

private slots:
    void encryptedEntriesReadBackAndLeaveNoPlainTextOnDisk();
    void lockedDiaryShowsNothingAndChangesNothing();
    void decryptingRestoresEveryEntryAsItWas();
    void newPassPhraseRewrapsTheKeyOnly();
    void damagedEntriesAreToldApartAndKept_data();
    void damagedEntriesAreToldApartAndKept();
    void cancelledConversionChangesNothing();
    void earlierWrappingIsSetBack();
    void keyOpenedAtLoginUnlocksTheDiary_data();
    void keyOpenedAtLoginUnlocksTheDiary();
};

void DiaryEncryptionTest::encryptedEntriesReadBackAndLeaveNoPlainTextOnDisk()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("diary.mdb"));
    makeDiary(path);
    // Without this check the later searches would prove nothing: the words must be found in the
    // plain file before their absence can count.
    QVERIFY(!wordsFoundIn(fileBytes(path)).isEmpty());
    {
        // The block ends the store's life before the file is read raw, so the checks after it see
        // the diary at rest.
        DiaryStore store;
        QVERIFY(store.open(path));
        QVERIFY(!store.isEncrypted());
        // The plain diary's search index holds the words too, until the entries are encrypted.
        QVERIFY(store.buildSearchIndex());
        const Result encrypted = store.encryptEntries(PassPhrase);
        QVERIFY2(encrypted, qPrintable(encrypted.error));
        // The store that encrypted the diary holds the key already and goes on without an unlock.
        QVERIFY(store.isEncrypted() && !store.isLocked());
        // Written after the change, and changed after it: sealed as they are written.
        QVERIFY(addEntry(store, QStringLiteral("02-01-2026"), QStringLiteral("{\\rtf1 pomegranate}")));
        // addEntry left the new record current, so the edit of the first entry has to go back to
        // it.
        QVERIFY(store.moveFirst());
        QCOMPARE(store.current()->entry, sampleEntries()[0]);
        QVERIFY(store.updateRecord(PendingEdit{QStringLiteral("01-01-2026"),
                                               QStringLiteral("{\\rtf1 Met Marigold at the lighthouse again.}")}));
        // Searched through an index in memory, kept in step by a save.
        const std::unique_ptr<EntryCrypto> key = store.beginMemoryIndexBuild();
        QVERIFY(key);
        std::atomic_bool cancel = false;
        QString error;
        // build is given the path and a key of its own, not the store, so the index is made apart
        // from the store and then handed over. The wrapped key goes along with it, and cancel
        // stays false throughout.
        QVERIFY(store.finishMemoryIndexBuild(MemorySearchIndex::build(path, *key, store.wrappedKey(), cancel, &error)));
        QVERIFY(addEntry(store, QStringLiteral("02-02-2026"), QStringLiteral("{\\rtf1 pomegranate lighthouse}")));
        // The two hits are the first entry, edited above, and the one added after the index was
        // built. One hit would mean that the save had not reached the index.
        QCOMPARE(store.searchEntries(SearchQuery::parse(QStringLiteral("lighthouse")))->size(), 2);
        // While the diary is open the newest pages are in the log beside it.
        QCOMPARE(wordsFoundIn(fileBytes(path) + fileBytes(path + QStringLiteral("-wal"))), QStringList());
    }
    // The prefix marks a sealed entry. The loop covers the converted entries as well as those
    // written after the conversion.
    for (const QString &stored : storedEntries(path))
        QVERIFY2(stored.startsWith(QLatin1String("QENC1:")), qPrintable(stored));
    QVERIFY(holdsKey(path));
    QCOMPARE(wordsFoundIn(fileBytes(path) + fileBytes(path + QStringLiteral("-wal"))), QStringList());

    DiaryStore store;
    QVERIFY(store.open(path));
    QVERIFY(store.isLocked());
    // A wrong phrase, differing only in case, must fail and leave the diary locked, and must not
    // keep the right one from working next.
    QVERIFY(!store.unlock(QStringLiteral("blue sky at night")));
    QVERIFY(store.isLocked());
    const Result unlocked = store.unlock(PassPhrase);
    QVERIFY2(unlocked, qPrintable(unlocked.error));
    // The record that was current when the diary opened is read again, now readable.
    QCOMPARE(store.current()->state, EntryState::Readable);
    const QList<DiaryRecord> all = records(store);
    // Three sample entries and two added ones, in date order: 01-01, 01-02, 01-03, 02-01 and
    // 02-02.
    QCOMPARE(all.size(), 5);
    QCOMPARE(all[0].entry, QStringLiteral("{\\rtf1 Met Marigold at the lighthouse again.}"));
    QCOMPARE(all[1].entry, sampleEntries()[1]);
    QCOMPARE(all[2].entry, sampleEntries()[2]);
    QCOMPARE(all[3].entry, QStringLiteral("{\\rtf1 pomegranate}"));
    QCOMPARE(all[3].entryDate, QStringLiteral("02-01-2026"));
    QCOMPARE(all[4].entry, QStringLiteral("{\\rtf1 pomegranate lighthouse}"));
}

void DiaryEncryptionTest::lockedDiaryShowsNothingAndChangesNothing()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("diary.mdb"));
    makeEncryptedDiary(path);
    // All columns are kept, not the entries alone, so a changed date or sort key would show as
    // well.
    const QList<QStringList> before = sql(path, QStringLiteral("SELECT * FROM \"Date Sort\" ORDER BY rowid"));

    DiaryStore store;
    QVERIFY(store.open(path));
    QVERIFY(store.isLocked());
    const QList<DiaryRecord> all = records(store);
    QCOMPARE(all.size(), 3);
    // A locked diary still lists its records, with the sealed text in place of the entry. Only the
    // state tells that this text is not the entry's own words.
    for (const DiaryRecord &record : all) {
        QCOMPARE(record.state, EntryState::Locked);
        QVERIFY(record.entry.startsWith(QLatin1String("QENC1:")));
    }
    QVERIFY(store.moveFirst());
    const Result saved = store.updateRecord(PendingEdit{QStringLiteral("05-05-2026"), QStringLiteral("new")});
    QVERIFY(!saved);
    QCOMPARE(saved.error, DiaryStore::lockedMessage());
    // Each way to change the diary is refused, encrypting it a second time included. The count and
    // the rows compared below show that no refusal left half a change, such as an empty new
    // record.
    QVERIFY(!store.addNew());
    QVERIFY(!store.deleteCurrent());
    QVERIFY(!store.decryptEntries());
    QVERIFY(!store.changePassPhrase(QStringLiteral("other")));
    QVERIFY(!store.encryptEntries(QStringLiteral("other")));
    QCOMPARE(store.recordCount(), 3);
    QCOMPARE(sql(path, QStringLiteral("SELECT * FROM \"Date Sort\" ORDER BY rowid")), before);
}

void DiaryEncryptionTest::decryptingRestoresEveryEntryAsItWas()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("diary.mdb"));
    makeDiary(path);
    // An empty entry comes back empty.
    sql(path, QStringLiteral("INSERT INTO \"Date Sort\" (\"Entry Date\", \"Entry\", \"Sort Key\") "
                             "VALUES ('09-09-2026', '', '9')"));
    // Taken after the raw insert, so the empty entry is part of the comparison at the end.
    const QList<QStringList> before = sql(path, QStringLiteral("SELECT * FROM \"Date Sort\" ORDER BY rowid"));
    {
        DiaryStore store;
        QVERIFY(store.open(path));
        QVERIFY(store.encryptEntries(PassPhrase));
    }
    // Shows that the encryption did change the table; otherwise finding it equal at the end would
    // mean little.
    QVERIFY(sql(path, QStringLiteral("SELECT * FROM \"Date Sort\" ORDER BY rowid")) != before);
    {
        DiaryStore store;
        QVERIFY(store.open(path));
        QVERIFY(store.unlock(PassPhrase));
        const Result decrypted = store.decryptEntries();
        QVERIFY2(decrypted, qPrintable(decrypted.error));
        QVERIFY(!store.isEncrypted() && !store.isLocked());
        // Plain again, and written plain from now on.
        QVERIFY(store.moveFirst());
        QCOMPARE(store.current()->entry, sampleEntries()[0]);
    }
    QCOMPARE(sql(path, QStringLiteral("SELECT * FROM \"Date Sort\" ORDER BY rowid")), before);
    // Decrypting also takes the key out of the diary, so it opens again without a pass phrase.
    QVERIFY(!holdsKey(path));
    DiaryStore store;
    QVERIFY(store.open(path));
    QVERIFY(!store.isEncrypted());
    QVERIFY(addEntry(store, QStringLiteral("03-03-2026"), QStringLiteral("open text")));
    // The new entry has the highest rowid and so comes last. It is read through another connection
    // while the store is still open.
    QCOMPARE(storedEntries(path).last(), QStringLiteral("open text"));
}

void DiaryEncryptionTest::newPassPhraseRewrapsTheKeyOnly()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("diary.mdb"));
    makeEncryptedDiary(path);
    // The entries are sealed under the key and the pass phrase only wraps that key, so a new
    // phrase must leave these texts exactly as they are.
    const QStringList sealed = storedEntries(path);
    {
        DiaryStore store;
        QVERIFY(store.open(path));
        QVERIFY(store.unlock(PassPhrase));
        QVERIFY(store.changePassPhrase(QStringLiteral("Red Sky in the Morning")));
    }
    QCOMPARE(storedEntries(path), sealed);
    DiaryStore store;
    QVERIFY(store.open(path));
    // The old phrase is tried first, on the same store, so a failed unlock must not stand in the
    // way of the right one.
    QVERIFY(!store.unlock(PassPhrase));
    QVERIFY(store.unlock(QStringLiteral("Red Sky in the Morning")));
    QCOMPARE(records(store).at(1).entry, sampleEntries()[1]);
}

void DiaryEncryptionTest::damagedEntriesAreToldApartAndKept_data()
{
    // Each row is an SQL statement run on the closed diary. The first keeps characters 1 to 40 and
    // those from 42 on, and turns the 41st into A, or into B when it was an A. So the text is sure
    // to differ while its length stays the same.
    QTest::addColumn<QString>("damage");
    // The second entry is damaged; the others stay readable.
    QTest::newRow("a character changed") << QStringLiteral(
        "UPDATE \"Date Sort\" SET \"Entry\" = substr(\"Entry\", 1, 40) || "
        "CASE substr(\"Entry\", 41, 1) WHEN 'A' THEN 'B' ELSE 'A' END || substr(\"Entry\", 42) WHERE rowid = 2");
    // This text is whole but was sealed for rowid 1. It must not open in rowid 2, for a seal is
    // bound to the id of its entry.
    QTest::newRow("moved from another entry") << QStringLiteral(
        "UPDATE \"Date Sort\" SET \"Entry\" = (SELECT \"Entry\" FROM \"Date Sort\" WHERE rowid = 1) WHERE rowid = 2");
    // Of the 30 characters 6 are the prefix. The other 24 are still whole groups of four, so
    // decoding them as base64 would not by itself show the loss.
    QTest::newRow("cut short") << QStringLiteral(
        "UPDATE \"Date Sort\" SET \"Entry\" = substr(\"Entry\", 1, 30) WHERE rowid = 2");
    // The prefix stays, so the entry still counts as sealed and is not taken for plain words.
    QTest::newRow("not base64") << QStringLiteral(
        "UPDATE \"Date Sort\" SET \"Entry\" = 'QENC1:?!' WHERE rowid = 2");
}

void DiaryEncryptionTest::damagedEntriesAreToldApartAndKept()
{
    QFETCH(QString, damage);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("diary.mdb"));
    makeEncryptedDiary(path);
    sql(path, damage);
    const QString damaged = storedEntries(path).at(1);

    DiaryStore store;
    QVERIFY(store.open(path));
    QVERIFY(store.unlock(PassPhrase));
    QList<DiaryRecord> all = records(store);
    QCOMPARE(all[0].state, EntryState::Readable);
    QCOMPARE(all[1].state, EntryState::Damaged);
    // The record carries the stored text unchanged, which lets it be written back without loss.
    QCOMPARE(all[1].entry, damaged);
    QCOMPARE(all[2].state, EntryState::Readable);

    // Decrypting stops at it and changes nothing.
    const QStringList before = storedEntries(path);
    const Result decrypted = store.decryptEntries();
    QVERIFY(!decrypted);
    // The error has to name the damaged entry by its date, the one makeDiary gave to i = 1.
    QVERIFY2(decrypted.error.contains(QLatin1String("01-02-2026")), qPrintable(decrypted.error));
    QCOMPARE(storedEntries(path), before);
    QVERIFY(store.isEncrypted() && holdsKey(path));

    // A new date keeps the damaged text as it is stored; writing over it replaces it.
    QVERIFY(store.moveFirst() && store.moveNext());
    // The text handed back is the sealed text itself. Sealing it again as if it were words would
    // turn the state to Readable and hide the damage.
    QVERIFY(store.updateRecord(PendingEdit{QStringLiteral("07-07-2026"), store.current()->entry}));
    QCOMPARE(storedEntries(path).at(1), damaged);
    QCOMPARE(store.current()->state, EntryState::Damaged);
    QVERIFY(store.updateRecord(PendingEdit{QStringLiteral("07-07-2026"), QStringLiteral("{\\rtf1 written anew}")}));
    // The record is expected to be still the second in this store, though its new date is later
    // than the third entry's 01-03-2026.
    QVERIFY(store.moveFirst() && store.moveNext());
    QCOMPARE(store.current()->state, EntryState::Readable);
    QCOMPARE(store.current()->entry, QStringLiteral("{\\rtf1 written anew}"));
    QVERIFY(storedEntries(path).at(1).startsWith(QLatin1String("QENC1:")));
}

void DiaryEncryptionTest::cancelledConversionChangesNothing()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("diary.mdb"));
    makeDiary(path);
    const QStringList before = storedEntries(path);
    DiaryStore store;
    QVERIFY(store.open(path));
    QList<qint64> told;
    // The callback reports progress, and its return value decides whether the conversion goes on:
    // false cancels it.
    const Result encrypted = store.encryptEntries(PassPhrase, [&told](qint64 done, qint64 total) {
        told << done << total;
        return false;
    });
    QVERIFY(!encrypted);
    // One call, with 0 of 3 done: the callback is asked before the first entry is converted, and
    // not again after its refusal.
    QCOMPARE(told, (QList<qint64>{0, 3}));
    QVERIFY(!store.isEncrypted());
    QCOMPARE(storedEntries(path), before);
    QVERIFY(!holdsKey(path));
    // The diary goes on as it was.
    QVERIFY(addEntry(store, QStringLiteral("04-04-2026"), QStringLiteral("still plain")));
    QCOMPARE(storedEntries(path).last(), QStringLiteral("still plain"));
}

void DiaryEncryptionTest::earlierWrappingIsSetBack()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("diary.mdb"));
    makeEncryptedDiary(path);
    {
        DiaryStore store;
        QVERIFY(store.open(path));
        QVERIFY(store.unlock(PassPhrase));
        // Kept from before the change of phrase, as a caller would who may have to take that
        // change back.
        const QByteArray earlier = store.wrappedKey();
        QVERIFY(!earlier.isEmpty());
        QVERIFY(store.changePassPhrase(QStringLiteral("Red Sky")));
        QVERIFY(store.wrappedKey() != earlier);
        QVERIFY(store.restoreWrappedKey(earlier));
        QCOMPARE(store.wrappedKey(), earlier);
        // An empty wrapping is refused. The diary opening below with the first phrase shows that
        // the refusal left the restored wrapping in place.
        QVERIFY(!store.restoreWrappedKey(QByteArray()));
    }
    DiaryStore store;
    QVERIFY(store.open(path));
    QVERIFY(!store.unlock(QStringLiteral("Red Sky")));
    QVERIFY(store.unlock(PassPhrase));
    QCOMPARE(records(store).at(0).entry, sampleEntries()[0]);
}

void DiaryEncryptionTest::keyOpenedAtLoginUnlocksTheDiary_data()
{
    // The first column says what lies at the path: an encrypted or plain diary, bytes that are no
    // diary, or nothing. "opens" is the answer to the pass phrase at login, and "unlocks" tells
    // whether the key then opens the store. The last row alone has a key that opens but does not
    // unlock.
    QTest::addColumn<QString>("diary");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("opens");          // -1: no key to try, 0: refused, 1: opened
    QTest::addColumn<bool>("rewrappedMeanwhile");
    QTest::addColumn<bool>("unlocks");
    QTest::newRow("the diary's pass phrase") << "encrypted" << PassPhrase << 1 << false << true;
    QTest::newRow("another pass phrase") << "encrypted" << QStringLiteral("blue sky at night") << 0 << false << false;
    QTest::newRow("a plain diary has no key") << "plain" << PassPhrase << -1 << false << false;
    QTest::newRow("no diary yet") << "missing" << PassPhrase << -1 << false << false;
    QTest::newRow("not a diary") << "garbage" << PassPhrase << -1 << false << false;
    // Another program gave the diary a new pass phrase between the login and the opening.
    QTest::newRow("re-wrapped meanwhile") << "encrypted" << PassPhrase << 1 << true << false;
}

void DiaryEncryptionTest::keyOpenedAtLoginUnlocksTheDiary()
{
    QFETCH(QString, diary);
    QFETCH(QString, typed);
    QFETCH(int, opens);
    QFETCH(bool, rewrappedMeanwhile);
    QFETCH(bool, unlocks);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("diary.mdb"));
    // For "missing" no branch applies and the path stays empty; the store opened further down then
    // makes a new, plain diary there.
    if (diary == QLatin1String("encrypted"))
        makeEncryptedDiary(path);
    else if (diary == QLatin1String("plain"))
        makeDiary(path);
    else if (diary == QLatin1String("garbage")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
    }
    DiaryKeyAtLogin key;
    key.setPath(path);
    // An empty optional means there was no key to try, which is something else than a refused
    // phrase. The comparison below turns it into -1.
    const std::optional<bool> opened = key.tryPassPhrase(typed);
    QCOMPARE(opened.has_value() ? int(*opened) : -1, opens);
    if (rewrappedMeanwhile) {
        DiaryStore other;
        QVERIFY(other.open(path));
        QVERIFY(other.unlock(PassPhrase));
        // The phrase stays the same and only the wrapping is new, so it is the wrapping that makes
        // the key from the login unfit.
        QVERIFY(other.changePassPhrase(PassPhrase));
    }
    // This row is about the login only; the file is not opened as a diary.
    if (diary == QLatin1String("garbage"))
        return;
    DiaryStore store;
    QVERIFY(store.open(path));
    QCOMPARE(key.unlock(store), unlocks);
    // The key is given up either way.
    QVERIFY(!key.unlock(store));
    // Only an encrypted diary has a lock to compare. When the key does not fit, it must still be
    // locked.
    if (diary == QLatin1String("encrypted")) {
        QCOMPARE(store.isLocked(), !unlocks);
        if (unlocks)
            QCOMPARE(records(store).at(2).entry, sampleEntries()[2]);
    }
}

// Runs without a window system. The moc file is included below because the Q_OBJECT class is
// declared in this source file and not in a header.
QTEST_GUILESS_MAIN(DiaryEncryptionTest)
#include "diaryencryption_test.moc"
