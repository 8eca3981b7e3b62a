/*
 * Tests merging one diary file into another, on real files in a temporary directory. Before a
 * test, init writes a diary of two entries and copies it, so both files start from the same
 * entries. A test then changes the files through take, the store or raw SQL, merges them with the
 * merge helper or mergeCopy, and reads the result back. Most state passes from step to step
 * through the files, so the order counts: change first, then set aside the copies a later merge
 * needs, then merge, because a merge writes to its target.
 */
#include "store/diaryreader.h"
#include "store/diarystore.h"
#include "store/entrystamps.h"
#include "store/storetesting.h"
#include "support/rawdiary.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

using RawDiary::fileBytes;
using RawDiary::sql;
using StoreTesting::addEntry;
using StoreTesting::Controls;
using StoreTesting::records;

namespace {

const QString PassPhrase = QStringLiteral("Blue Sky at Night");

using Count = DiaryStore::MergeCount;

// What one machine does to its copy while apart.
enum class Step { Nothing, Add, Edit, Delete, EditLater };

// Moves to the entry with that text.
bool moveTo(DiaryStore &store, const QString &text)
{
    if (!store.moveFirst())
        return false;
    // Walks forward from the first entry and stops on the match, which leaves it current for the
    // updateRecord or deleteCurrent that follows. If two entries have the same text, the first one
    // met wins. The loop asks hasCurrent as well as moveNext, so current() is not read once a move
    // leaves no entry to read.
    do {
        if (store.current()->entry == text)
            return true;
    } while (store.moveNext() && store.hasCurrent());
    return false;
}

// Carries out one step on an open store. The machine name goes into the new text, so "added on
// laptop" and "added on desk" can be told apart after a merge. Edit and Delete look for the text
// "shared", so a store can take one of them once: after an edit the text is "edited on laptop" and
// moveTo finds nothing.
void take(DiaryStore &store, Step step, const QString &machine)
{
    switch (step) {
    case Step::Nothing:
        break;
    case Step::Add:
        QVERIFY(addEntry(store, QStringLiteral("2026-02-01"), QStringLiteral("added on ") + machine));
        break;
    case Step::Edit:
    case Step::EditLater:
        QVERIFY(moveTo(store, QStringLiteral("shared")));
        // The later edit is told apart by the time of its change.
        if (step == Step::EditLater)
            QTest::qWait(15);
        // The date is the one init gave the entry, so an edit changes the words alone.
        QVERIFY(store.updateRecord(PendingEdit{QStringLiteral("2026-01-02"), QStringLiteral("edited on ") + machine}));
        break;
    case Step::Delete:
        QVERIFY(moveTo(store, QStringLiteral("shared")));
        QVERIFY(store.deleteCurrent());
        break;
    }
}

// Every entry as merging sees it: identity, version, date and words, in the order of identities.
QList<QStringList> entries(const QString &path, const QString &passPhrase = QString())
{
    DiaryStore store;
    // The store is opened before the stamps are read with plain SQL, because opening is what gives
    // an identity to rows that lack one. A file that does not open or unlock yields an empty list.
    if (!store.open(path))
        return {};
    if (!passPhrase.isEmpty() && !store.unlock(passPhrase))
        return {};
    QList<QStringList> all;
    // The store's records carry no stamps here, so these are read from the table and joined to the
    // records by row id below. The row id serves for the join alone and is left out of the result,
    // since the same entry may have another id in another file.
    const QList<QStringList> stamps =
        sql(path, QStringLiteral("SELECT \"Id\", \"Entry Key\", \"Version\" FROM \"Date Sort\""));
    for (const DiaryRecord &record : records(store)) {
        for (const QStringList &stamp : stamps) {
            if (stamp.value(0).toLongLong() == record.id)
                all << QStringList{stamp.value(1), stamp.value(2), record.entryDate, record.entry};
        }
    }
    // Lists compare from their first element, the identity, so two files with the same entries
    // give equal lists whatever the order of their rows.
    std::sort(all.begin(), all.end());
    return all;
}

// Takes the text, element 3 of the lists built by entries, and sorts it. Expected lists in the
// tests must therefore be written in sorted order: "added on desk", "added on laptop", "shared",
// "untouched".
QStringList wordsOf(const QList<QStringList> &all)
{
    QStringList words;
    for (const QStringList &entry : all)
        words << entry.value(3);
    words.sort();
    return words;
}

// Opens both sides afresh, merges the file "from" into the file "into", and lets go of both on
// return, so the outcome can be checked from the file. An empty pass phrase skips unlocking the
// target. Each failure before the merge has its own message, which lets a test tell it from a
// refusal by mergeCopy itself.
Result merge(const QString &into, const QString &from, Count *count, const QString &passPhrase = QString())
{
    DiaryStore store;
    const Result opened = store.open(into);
    if (!opened)
        return opened;
    if (!passPhrase.isEmpty() && !store.unlock(passPhrase))
        return Result::failure(QStringLiteral("locked"));
    QString error;
    const std::unique_ptr<DiaryReader> copy = DiaryReader::open(from, &error);
    if (!copy)
        return Result::failure(error);
    // One pass phrase serves both sides, but a plain copy is not unlocked, so it can be merged
    // into an encrypted diary.
    if (copy->isEncrypted() && !copy->unlock(passPhrase))
        return Result::failure(QStringLiteral("the copy is locked"));
    return store.mergeCopy(*copy, count);
}

} // namespace

// Lets a Step travel through the data table's addColumn and QFETCH. The macro has to stand outside
// the namespace, and before the first use of the type there.
Q_DECLARE_METATYPE(Step)

/** Two copies of one diary, written apart on two machines, merged entry by entry: nothing typed
 *  on either is lost, a double edit keeps both versions, an edit beats a deletion, and merging
 *  again, or the other way round, gives the same entries. */
class DiaryMergeTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init before every test function and again before every data row, so no row sees
    // files changed by another. A slot ending in _data fills the table for the test function of
    // the same name.
    void init();
    void rules_data();
    void rules();
    void mergingAgainWritesNothing();
    void encryptedCopies_data();
    void encryptedCopies();
    void plainDiaryRefusesAnEncryptedCopy();
    void copyOfAnEarlierRelease();
    void orderStaysAsTheWritingMachineReadTheDates();
    void entryShownFollowsTheMerge();
    void deletionsTravel();
    void rowsAnotherToolAddedWithoutStampsAreMerged();
    void draftsInTheCopyComeAlong();
    void hiddenVersionsCompareAlike();

private:
    // Owns the directory that holds the files of the current test; they go when it is replaced or
    // destroyed.
    QTemporaryDir m_dir;
    QString m_desk;
    QString m_laptop;
};

void DiaryMergeTest::init()
{
    // A new directory gives each run an empty place. Without it the stores would open the files of
    // the run before, and QFile::copy would fail, as it does not overwrite.
    m_dir = QTemporaryDir();
    m_desk = m_dir.filePath(QStringLiteral("desk.mdb"));
    m_laptop = m_dir.filePath(QStringLiteral("laptop.mdb"));
    {
        DiaryStore store;
        QVERIFY(store.open(m_desk));
        QVERIFY(addEntry(store, QStringLiteral("2026-01-01"), QStringLiteral("untouched")));
        QVERIFY(addEntry(store, QStringLiteral("2026-01-02"), QStringLiteral("shared")));
    }
    // Copied after the block above has let go of the store. Both files now hold the same two
    // entries with the same stamps, which is what lets a merge recognise "shared" on both sides.
    QVERIFY(QFile::copy(m_desk, m_laptop));
}

void DiaryMergeTest::rules_data()
{
    // The four counts describe the merge of the laptop's copy into the desk's diary, not the one
    // the other way. The words are what both diaries hold in the end, in the sorted order wordsOf
    // gives.
    QTest::addColumn<Step>("onDesk");
    QTest::addColumn<Step>("onLaptop");
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<int>("added");
    QTest::addColumn<int>("changed");
    QTest::addColumn<int>("deleted");
    QTest::addColumn<int>("keptBoth");
    const QString untouched = QStringLiteral("untouched");
    const QString shared = QStringLiteral("shared");
    QTest::newRow("added on the laptop") << Step::Nothing << Step::Add
                                         << QStringList{QStringLiteral("added on laptop"), shared, untouched} << 1 << 0 << 0 << 0;
    QTest::newRow("added on both") << Step::Add << Step::Add
                                   << QStringList{QStringLiteral("added on desk"), QStringLiteral("added on laptop"), shared,
                                                  untouched}
                                   << 1 << 0 << 0 << 0;
    QTest::newRow("edited on the laptop") << Step::Nothing << Step::Edit
                                          << QStringList{QStringLiteral("edited on laptop"), untouched} << 0 << 1 << 0 << 0;
    // The desk already has the newer version, so the merge has nothing to write and the counts
    // stay zero, though the two files differ.
    QTest::newRow("edited on the desk") << Step::Edit << Step::Nothing
                                        << QStringList{QStringLiteral("edited on desk"), untouched} << 0 << 0 << 0 << 0;
    QTest::newRow("deleted on the laptop") << Step::Nothing << Step::Delete << QStringList{untouched} << 0 << 0 << 1 << 0;
    QTest::newRow("deleted on both") << Step::Delete << Step::Delete << QStringList{untouched} << 0 << 0 << 0 << 0;
    QTest::newRow("edited on the desk, deleted on the laptop")
        << Step::Edit << Step::Delete << QStringList{QStringLiteral("edited on desk"), untouched} << 0 << 0 << 0 << 0;
    // Counted as added, not changed: the desk no longer has the row, so the laptop's edited entry
    // has to be put back.
    QTest::newRow("deleted on the desk, edited on the laptop")
        << Step::Delete << Step::Edit << QStringList{QStringLiteral("edited on laptop"), untouched} << 1 << 0 << 0 << 0;
    // A double edit counts once under keptBoth and adds nothing to added or changed, though the
    // diary grows from two entries to three. This row and the next differ only in which edit is
    // later, and expect the same words and counts.
    QTest::newRow("edited on both, the laptop later")
        << Step::Edit << Step::EditLater << QStringList{QStringLiteral("edited on desk"), QStringLiteral("edited on laptop"), untouched}
        << 0 << 0 << 0 << 1;
    QTest::newRow("edited on both, the desk later")
        << Step::EditLater << Step::Edit << QStringList{QStringLiteral("edited on desk"), QStringLiteral("edited on laptop"), untouched}
        << 0 << 0 << 0 << 1;
}

void DiaryMergeTest::rules()
{
    QFETCH(Step, onDesk);
    QFETCH(Step, onLaptop);
    QFETCH(QStringList, words);
    QFETCH(int, added);
    QFETCH(int, changed);
    QFETCH(int, deleted);
    QFETCH(int, keptBoth);
    // The laptop writes first, so that a later edit is the desk's when the desk's comes later.
    if (onDesk == Step::EditLater) {
        DiaryStore laptop;
        QVERIFY(laptop.open(m_laptop));
        take(laptop, onLaptop, QStringLiteral("laptop"));
        DiaryStore desk;
        QVERIFY(desk.open(m_desk));
        take(desk, onDesk, QStringLiteral("desk"));
    } else {
        // Here the desk writes first, so an EditLater on the laptop waits 15 ms and then gets the
        // later time. For the rows without EditLater the order of the two machines does not matter
        // to the result.
        DiaryStore desk;
        QVERIFY(desk.open(m_desk));
        take(desk, onDesk, QStringLiteral("desk"));
        DiaryStore laptop;
        QVERIFY(laptop.open(m_laptop));
        take(laptop, onLaptop, QStringLiteral("laptop"));
    }
    // Both ways: the laptop's copy into the desk's diary, and the desk's into the laptop's.
    const QString deskAgain = m_dir.filePath(QStringLiteral("desk again.mdb"));
    const QString laptopCopy = m_dir.filePath(QStringLiteral("laptop copy.mdb"));
    // Both files are set aside before the first merge. That merge changes the desk's diary, so
    // without this copy the merge the other way would read a diary already merged instead of the
    // desk as it was left.
    QVERIFY(QFile::copy(m_desk, deskAgain));
    QVERIFY(QFile::copy(m_laptop, laptopCopy));
    Count count;
    const Result merged = merge(m_desk, laptopCopy, &count);
    QVERIFY2(merged, qPrintable(merged.error));
    QCOMPARE(wordsOf(entries(m_desk)), words);
    QCOMPARE(count.added, added);
    QCOMPARE(count.changed, changed);
    QCOMPARE(count.deleted, deleted);
    QCOMPARE(count.keptBoth, keptBoth);
    Count otherWay;
    QVERIFY(merge(m_laptop, deskAgain, &otherWay));
    // Stricter than the words: identity, version and date must agree too. After a double edit,
    // both machines must thus have given the two versions the same identities without knowing of
    // each other's merge.
    QCOMPARE(entries(m_laptop), entries(m_desk));
    // Both versions of a double edit stand under the entry's date.
    if (keptBoth) {
        for (const QStringList &entry : entries(m_desk)) {
            if (entry.value(3).startsWith(QLatin1String("edited")))
                QCOMPARE(entry.value(2), QStringLiteral("2026-01-02"));
        }
    }
    // Each machine's result merged into the other's changes nothing.
    Count again;
    // Now each diary meets the other's merged result. A version stamped anew by the merge itself
    // would show here as a change and could pass back and forth without end.
    QVERIFY(merge(m_desk, m_laptop, &again));
    QVERIFY(!again.any());
    QVERIFY(merge(m_laptop, m_desk, &again));
    QVERIFY(!again.any());
    QCOMPARE(entries(m_laptop), entries(m_desk));
}

void DiaryMergeTest::mergingAgainWritesNothing()
{
    {
        DiaryStore laptop;
        QVERIFY(laptop.open(m_laptop));
        take(laptop, Step::Add, QStringLiteral("laptop"));
        take(laptop, Step::Edit, QStringLiteral("laptop"));
        DiaryStore desk;
        QVERIFY(desk.open(m_desk));
        // With the desk's deletion, the first merge has to handle an addition, an edit and an
        // entry missing from the target together.
        QVERIFY(moveTo(desk, QStringLiteral("untouched")));
        QVERIFY(desk.deleteCurrent());
    }
    Count count;
    QVERIFY(merge(m_desk, m_laptop, &count));
    QVERIFY(count.any());
    const QByteArray merged = fileBytes(m_desk);
    // The same count object is used again, so mergeCopy has to set the counts afresh rather than
    // add to them. Several tests below depend on this too.
    QVERIFY(merge(m_desk, m_laptop, &count));
    QVERIFY(!count.any());
    // Counts of zero would not show a row rewritten with the same content, or a stamp refreshed on
    // opening. Comparing the whole file does.
    QCOMPARE(fileBytes(m_desk), merged);
}

void DiaryMergeTest::encryptedCopies_data()
{
    QTest::addColumn<bool>("deskEncrypted");
    QTest::addColumn<bool>("laptopEncrypted");
    QTest::newRow("both under the same key") << true << true;
    QTest::newRow("a plain copy into an encrypted diary") << true << false;
}

void DiaryMergeTest::encryptedCopies()
{
    QFETCH(bool, deskEncrypted);
    QFETCH(bool, laptopEncrypted);
    if (laptopEncrypted) {
        // Encrypted before the copies went apart: one key on both.
        DiaryStore desk;
        QVERIFY(desk.open(m_desk));
        QVERIFY(desk.encryptEntries(PassPhrase));
        // QFile::copy does not replace an existing file, so the plain copy made by init has to go
        // first.
        QVERIFY(QFile::remove(m_laptop));
        QVERIFY(QFile::copy(m_desk, m_laptop));
    }
    {
        DiaryStore desk;
        QVERIFY(desk.open(m_desk));
        // In the first row the desk was encrypted above, before the copies parted; in the second
        // it is encrypted here, while the laptop keeps init's plain copy.
        if (deskEncrypted && !desk.isEncrypted())
            QVERIFY(desk.encryptEntries(PassPhrase));
        QVERIFY(desk.unlock(PassPhrase));
        take(desk, Step::Edit, QStringLiteral("desk"));
        DiaryStore laptop;
        QVERIFY(laptop.open(m_laptop));
        // Runs for the plain laptop of the second row as well, so unlock has to succeed on a diary
        // that is not encrypted.
        QVERIFY(laptop.unlock(PassPhrase));
        take(laptop, Step::Add, QStringLiteral("laptop"));
        // Taken after the desk's edit and with a wait before it, so this is a double edit with the
        // laptop's the later: one entry added and one kept in both versions.
        take(laptop, Step::EditLater, QStringLiteral("laptop"));
    }
    Count count;
    const Result merged = merge(m_desk, m_laptop, &count, PassPhrase);
    QVERIFY2(merged, qPrintable(merged.error));
    QCOMPARE(count.added, 1);
    QCOMPARE(count.keptBoth, 1);
    QCOMPARE(wordsOf(entries(m_desk, PassPhrase)),
             (QStringList{QStringLiteral("added on laptop"), QStringLiteral("edited on desk"),
                          QStringLiteral("edited on laptop"), QStringLiteral("untouched")}));
    // Counts the rows whose stored text lacks the mark of an encrypted entry. In the second row
    // the laptop's entries arrive in the clear, so the merge must encrypt them as it writes them.
    QCOMPARE(sql(m_desk, QStringLiteral("SELECT count(*) FROM \"Date Sort\" WHERE \"Entry\" NOT LIKE 'QENC1:%'")).value(0).value(0),
             QStringLiteral("0"));
    // Searches the raw file, so words left behind outside the table's rows would be found as well.
    QVERIFY(!fileBytes(m_desk).contains("added on laptop"));
}

void DiaryMergeTest::plainDiaryRefusesAnEncryptedCopy()
{
    {
        DiaryStore laptop;
        QVERIFY(laptop.open(m_laptop));
        take(laptop, Step::Add, QStringLiteral("laptop"));
        QVERIFY(laptop.encryptEntries(PassPhrase));
    }
    // Taken before the merge opens the diary, so the comparison at the end covers opening,
    // unlocking and the refused merge alike.
    const QByteArray before = fileBytes(m_desk);
    Count count;
    const Result merged = merge(m_desk, m_laptop, &count, PassPhrase);
    QVERIFY(!merged);
    // Neither "locked" nor "the copy is locked" contains these words, so a pass phrase problem in
    // the merge helper cannot pass for the refusal meant here.
    QVERIFY2(merged.error.contains(QStringLiteral("Encrypt Entries")), qPrintable(merged.error));
    QCOMPARE(fileBytes(m_desk), before);
}

void DiaryMergeTest::copyOfAnEarlierRelease()
{
    // The laptop still runs the earlier release: its copy has no stamps. Entries both copies
    // hold unchanged are the same entries; one added there is added.
    const QString earlier = m_dir.filePath(QStringLiteral("earlier.mdb"));
    // Built by hand because a store would write the stamps this test has to do without: the table
    // has no "Entry Key" and no "Version" column.
    sql(earlier, QStringLiteral(
                     "CREATE TABLE \"Date Sort\" (\"Id\" INTEGER PRIMARY KEY AUTOINCREMENT, \"Entry Date\" TEXT NOT NULL "
                     "DEFAULT '', \"Entry\" TEXT NOT NULL DEFAULT '', \"Sort Key\" TEXT NOT NULL DEFAULT '');"
                     "CREATE TABLE \"Diary Info\" (\"Name\" TEXT PRIMARY KEY, \"Value\" TEXT NOT NULL);"
                     "INSERT INTO \"Diary Info\" VALUES ('Created', '2026-01-10');"
                     "INSERT INTO \"Date Sort\" (\"Entry Date\", \"Entry\") VALUES ('2026-01-01', 'one');"
                     "INSERT INTO \"Date Sort\" (\"Entry Date\", \"Entry\") VALUES ('2026-01-02', 'two');"
                     "PRAGMA user_version = 3"));
    const QString laptop = m_dir.filePath(QStringLiteral("earlier laptop.mdb"));
    // Copied before "three" is inserted, so "one" and "two" are the same rows in both files and
    // "three" is the laptop's alone.
    QVERIFY(QFile::copy(earlier, laptop));
    sql(laptop, QStringLiteral("INSERT INTO \"Date Sort\" (\"Entry Date\", \"Entry\") VALUES ('2026-01-03', 'three')"));
    Count count;
    QVERIFY(merge(earlier, laptop, &count));
    QCOMPARE(count.added, 1);
    // If the two sides gave "one" and "two" different identities, the merge would bring them in
    // again: added would be 3, and the words below would hold doubles.
    QCOMPARE(count.keptBoth, 0);
    QCOMPARE(wordsOf(entries(earlier)), (QStringList{QStringLiteral("one"), QStringLiteral("three"), QStringLiteral("two")}));
    QVERIFY(merge(earlier, laptop, &count));
    QVERIFY(!count.any());
}

void DiaryMergeTest::orderStaysAsTheWritingMachineReadTheDates()
{
    // The laptop reads dates as Germans write them; the desk does not read "05.03.2026" as a
    // date. The merged entry keeps the place the laptop gave it.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    {
        DiaryStore laptop;
        QVERIFY(laptop.open(m_laptop));
        QVERIFY(addEntry(laptop, QStringLiteral("31.12.25"), QStringLiteral("new year's eve")));
    }
    // The default locale belongs to the whole process, so switching it between the two blocks
    // stands for two machines with different settings. Under this one, "31.12.25" has no valid
    // month in first place.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    Count count;
    QVERIFY(merge(m_desk, m_laptop, &count));
    // Set back before the diary is read, so the order checked below comes from what the merge
    // stored and not from either machine's locale.
    QLocale::setDefault(QLocale::c());
    DiaryStore desk;
    QVERIFY(desk.open(m_desk));
    QStringList order;
    for (const DiaryRecord &record : records(desk))
        order << record.entry;
    // Read in the store's own order, not sorted by wordsOf: 31 December 2025 comes before 1 and 2
    // January 2026.
    QCOMPARE(order, (QStringList{QStringLiteral("new year's eve"), QStringLiteral("untouched"), QStringLiteral("shared")}));
}

void DiaryMergeTest::entryShownFollowsTheMerge()
{
    {
        DiaryStore laptop;
        QVERIFY(laptop.open(m_laptop));
        take(laptop, Step::Edit, QStringLiteral("laptop"));
    }
    DiaryStore desk;
    QVERIFY(desk.open(m_desk));
    Controls controls;
    // Lets the store ask for what is typed but not yet saved; the test plays the user by setting
    // and clearing controls.edit.
    desk.setPendingEditSource(&controls);
    QVERIFY(moveTo(desk, QStringLiteral("shared")));
    QString error;
    const std::unique_ptr<DiaryReader> copy = DiaryReader::open(m_laptop, &error);
    QVERIFY(copy);
    // Something typed waits: the merge takes the laptop's version, and the save of what was
    // typed is refused once, as over an entry another program changed.
    controls.edit = PendingEdit{QStringLiteral("2026-01-02"), QStringLiteral("typed on the desk")};
    Count count;
    QVERIFY(desk.mergeCopy(*copy, &count));
    // The waiting text is no saved edit, so the laptop's version counts as a plain change and not
    // as a double edit.
    QCOMPARE(count.changed, 1);
    Result saved = desk.updateRecord(*controls.edit);
    QVERIFY(!saved);
    QVERIFY(saved.error.contains(QStringLiteral("changed this entry")));
    // The same save goes through the second time: the refusal warns once and then lets the user's
    // words replace the merged ones.
    saved = desk.updateRecord(*controls.edit);
    QVERIFY2(saved, qPrintable(saved.error));
    controls.edit.reset();
    // Nothing typed: the entry shown is the merged one.
    const QString other = m_dir.filePath(QStringLiteral("other.mdb"));
    // Copied after the save, so the other file starts from "typed on the desk" and its edit is the
    // only one since the copies parted.
    QVERIFY(QFile::copy(m_desk, other));
    {
        DiaryStore there;
        QVERIFY(there.open(other));
        QVERIFY(moveTo(there, QStringLiteral("typed on the desk")));
        QVERIFY(there.updateRecord(PendingEdit{QStringLiteral("2026-01-02"), QStringLiteral("changed there")}));
    }
    const std::unique_ptr<DiaryReader> second = DiaryReader::open(other, &error);
    QVERIFY(desk.mergeCopy(*second, &count));
    // The store is not moved after the merge, so the entry it stands on must have been read again
    // from the file.
    QCOMPARE(desk.current()->entry, QStringLiteral("changed there"));
}

void DiaryMergeTest::deletionsTravel()
{
    // The laptop deletes an entry; the desk learns of it by a merge, and passes it on to a
    // third copy that still holds the entry.
    const QString third = m_dir.filePath(QStringLiteral("third.mdb"));
    // Must be copied before the desk learns of the deletion, so that it still holds "shared".
    QVERIFY(QFile::copy(m_desk, third));
    {
        DiaryStore laptop;
        QVERIFY(laptop.open(m_laptop));
        take(laptop, Step::Delete, QStringLiteral("laptop"));
    }
    Count count;
    QVERIFY(merge(m_desk, m_laptop, &count));
    QCOMPARE(count.deleted, 1);
    // The desk no longer has the row, and a missing row alone could equally mean an entry added in
    // the third copy. The desk must therefore keep a record of the deletion it received and hand
    // it on.
    QVERIFY(merge(third, m_desk, &count));
    QCOMPARE(count.deleted, 1);
    QCOMPARE(wordsOf(entries(third)), QStringList{QStringLiteral("untouched")});
}

void DiaryMergeTest::rowsAnotherToolAddedWithoutStampsAreMerged()
{
    // On the laptop another tool dropped the triggers and added an entry: it has no identity
    // there until the program opens that copy.
    sql(m_laptop, QStringLiteral("DROP TRIGGER \"Stamp Entry (insert)\";"
                                 "INSERT INTO \"Date Sort\" (\"Entry Date\", \"Entry\") VALUES ('2026-02-02', 'from a tool')"));
    const QString laptopAgain = m_dir.filePath(QStringLiteral("laptop again.mdb"));
    // Set aside before any store has opened the file, so the row still has no identity here and
    // gets one apart from the desk, when this copy is opened below.
    QVERIFY(QFile::copy(m_laptop, laptopAgain));
    Count count;
    QVERIFY(merge(m_desk, m_laptop, &count));
    QCOMPARE(count.added, 1);
    QVERIFY(wordsOf(entries(m_desk)).contains(QStringLiteral("from a tool")));
    // Opened on the laptop, the row gets the identity the desk gave it: nothing to merge again.
    {
        DiaryStore laptop;
        QVERIFY(laptop.open(laptopAgain));
    }
    QVERIFY(merge(m_desk, laptopAgain, &count));
    QVERIFY(!count.any());
}

void DiaryMergeTest::draftsInTheCopyComeAlong()
{
    // The laptop's run ended with words typed and not saved, in the copy the service set aside.
    {
        DiaryStore laptop;
        QVERIFY(laptop.open(m_laptop));
        laptop.setDraftOwner(QStringLiteral("{6a1b7a3e-1f0c-4c55-9f10-1d1d5c0a7b11}"));
        laptop.setDraftMachine(QStringLiteral("this machine"));
        QVERIFY(moveTo(laptop, QStringLiteral("shared")));
        QVERIFY(laptop.writeDraft(PendingEdit{QStringLiteral("2026-01-02"), QStringLiteral("shared, and an hour of typing")}));
    }
    Count count;
    QVERIFY(merge(m_desk, m_laptop, &count));
    DiaryStore desk;
    QVERIFY(desk.open(m_desk));
    // A different owner from the one that wrote the draft, but the same machine name;
    // draftsOfOthers is expected to list the draft under these conditions.
    desk.setDraftOwner(QStringLiteral("{00000000-0000-4000-8000-000000000001}"));
    desk.setDraftMachine(QStringLiteral("this machine"));
    const QList<Draft> drafts = desk.draftsOfOthers();
    QCOMPARE(drafts.size(), 1);
    QCOMPARE(drafts.value(0).entry, QStringLiteral("shared, and an hour of typing"));
    // The draft must point at the desk's row of the entry, so its recordId is followed to the
    // entry itself. The text found there is still "shared": the merge brings the draft along
    // without applying it.
    QVERIFY(desk.setBookmark(DiaryStore::bookmarkOf(drafts.value(0).recordId)));
    QCOMPARE(desk.current()->entry, QStringLiteral("shared"));
}

void DiaryMergeTest::hiddenVersionsCompareAlike()
{
    // The desk encrypted the diary, hiding its versions; the laptop kept it in the clear and
    // added an entry. Entries neither changed are the same entries, both ways.
    {
        DiaryStore desk;
        QVERIFY(desk.open(m_desk));
        QVERIFY(desk.encryptEntries(PassPhrase));
        DiaryStore laptop;
        QVERIFY(laptop.open(m_laptop));
        take(laptop, Step::Add, QStringLiteral("laptop"));
        take(laptop, Step::Edit, QStringLiteral("laptop"));
    }
    Count count;
    QVERIFY(merge(m_desk, m_laptop, &count, PassPhrase));
    QCOMPARE(count.added, 1);
    QCOMPARE(count.changed, 1);
    // Encrypting rewrites what the desk stores for an entry, yet must not count as an edit there.
    // If it did, the laptop's edit of "shared" would become a double edit and keptBoth would be 1.
    QCOMPARE(count.keptBoth, 0);
    QCOMPARE(wordsOf(entries(m_desk, PassPhrase)),
             (QStringList{QStringLiteral("added on laptop"), QStringLiteral("edited on laptop"), QStringLiteral("untouched")}));
    QVERIFY(merge(m_desk, m_laptop, &count, PassPhrase));
    QVERIFY(!count.any());
}

// Runs the tests with a QCoreApplication and no GUI. The moc file is included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(DiaryMergeTest)
#include "diarymerge_test.moc"
