/*
 * Checks the full-text search of a diary from end to end, on a real SQLite file in a temporary
 * directory. A test usually writes a set of sample entries, opens the file in a `DiaryStore`,
 * builds the index and then compares the dates a typed query finds with those expected. A plain
 * diary keeps its index in its own file, while an encrypted one gets an index in memory, built in
 * three steps: begin, build, finish. Most of the rest is about when an index may still be
 * believed: after saves here, after raw SQL run behind the store's back, and after a cancelled
 * build. Where results alone could hide leftovers, the words held by the index are compared with
 * those of a newly built one.
 */
#include "store/diarystore.h"
#include "store/memorysearchindex.h"
#include "store/entrycrypto.h"
#include "store/searchindex.h"
#include "support/rawdiary.h"
#include "text/searchquery.h"

#include "storetesting.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

using RawDiary::fileBytes;
using RawDiary::sql;
using StoreTesting::addEntry;
using State = DiaryStore::SearchIndexState;

namespace {

// Shared by the tests that encrypt, so that a second store on the same file can unlock what the
// first one sealed.
const QString PassPhrase = QStringLiteral("Blue Sky at Night");

// The fixture: entries whose dates put them in another order than they were written in.
struct Sample
{
    QString date;
    QString entry;
};

// Tests lean on the order and number of these entries. Entry 1 is the beach entry and entry 2 the
// garden entry where they are taken by position, the first and third written are expected to have
// the ids 1 and 3, and a progress test expects a total of 7. Add new samples at the end, and look
// through the expected results for words they share.
QList<Sample> samples()
{
    return {
        {QStringLiteral("2026-03-05"), QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 The Caf\\'e9 on "
                                                      "{\\b Main} Street was busy.\\par}")},
        {QStringLiteral("2026-01-10"), QStringLiteral("{\\rtf1\\ansi We {\\i wal}ked to the long beach\\line and walked "
                                                      "back.\\par}")},
        {QStringLiteral("2026-02-01"), QStringLiteral("{\\rtf1 Rain in the garden; the garden flowers loved it.}")},
        // Stored by another tool as plain text.
        {QStringLiteral("2026-04-01"), QStringLiteral("Notes: e-mail from Anna about NEAR(the) meeting \"quoted\"")},
        {QStringLiteral("2025-12-31"), QStringLiteral("{\\rtf1 na\\u239?ve r\\'e9sum\\'e9, written {\\*\\secret hidden} "
                                                      "plainly}")},
        // Letters beyond the BMP, combining marks inside words, Korean composed.
        {QStringLiteral("2026-05-01"), QStringLiteral("Dinner at 𠮷野家")},
        {QStringLiteral("2026-05-02"), QStringLiteral("कहा नमस्ते दोस्त 한국어")},
    };
}

// The sample's position in the diary's order (by date) for each sample index.
QStringList datesOf(DiaryStore &store, const QList<qint64> &ids)
{
    // Keeps the order in which the ids came, so a comparison of the dates also tests the order of
    // the search. The query passed is empty because only the date of the hit is used here.
    QStringList dates;
    for (const qint64 id : ids)
        dates << store.searchHit(id, SearchQuery()).entryDate;
    return dates;
}

// Leaves the diary closed and without an index, so a test starts from a file as it lies on disk. A
// `QVERIFY` that fails in here returns from this helper alone: the failure is recorded, but the
// calling test runs on.
void makeDiary(const QString &path)
{
    DiaryStore store;
    QVERIFY(store.open(path));
    for (const Sample &sample : samples())
        QVERIFY(addEntry(store, sample.date, sample.entry));
}

// Turns a failed search into a text no date can equal. Without it, a test that expects no hits
// would also pass when the index could not be read at all.
QStringList found(DiaryStore &store, const QString &typed)
{
    const std::optional<QList<qint64>> ids = store.searchEntries(SearchQuery::parse(typed));
    if (!ids)
        return {QStringLiteral("(index not readable)")};
    return datesOf(store, *ids);
}

// Compares raw bytes, so case counts: a word must be given as it stands in the stored text. Words
// are looked for as UTF-8.
bool containsAny(const QByteArray &bytes, const QStringList &words)
{
    for (const QString &word : words) {
        if (bytes.contains(word.toUtf8()))
            return true;
    }
    return false;
}

// Every word an index holds, with its entry and place, in one order: an index kept in step
// holds exactly what one built from scratch does, with no word left over from an old text.
const char *const IndexedWordsSql =
    "CREATE VIRTUAL TABLE IF NOT EXISTS temp.\"Indexed Words\" USING fts5vocab(main, 'Entry Words', 'instance'); "
    "SELECT doc, term, offset FROM temp.\"Indexed Words\" ORDER BY doc, offset, term";

// The vocabulary table is made in the `temp` schema, which belongs to the connection, so looking
// at the index adds nothing to the diary file. The `instance` kind gives one row for each
// occurrence of a word, which is why a word left over or indexed twice shows up in a comparison.
QList<QStringList> indexedWords(const QString &path)
{
    return sql(path, QString::fromLatin1(IndexedWordsSql));
}

// For an index in memory, which has no path and can be reached only through its open connection.
// The table made here stays on that connection, so the `IF NOT EXISTS` in the statements is what
// lets the same index be read twice.
QList<QStringList> indexedWords(sqlite3 *index)
{
    QList<QStringList> rows;
    const QByteArray statements(IndexedWordsSql);
    // SQLite prepares one statement at a time, so the text is cut at its first semicolon: the part
    // before it is executed, the part after it is prepared and stepped through. The first
    // statement must therefore hold no semicolon of its own.
    const qsizetype split = statements.indexOf(';');
    if (sqlite3_exec(index, statements.first(split).constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        return {{QStringLiteral("(no index)")}};
    sqlite3_stmt *select = nullptr;
    sqlite3_prepare_v2(index, statements.constData() + split + 1, -1, &select, nullptr);
    // If preparing failed, `select` is still null: the loop is skipped, finalizing null does
    // nothing, and the result is an empty list. Callers should check the size before they compare
    // two results, as two empty lists are equal.
    while (select && sqlite3_step(select) == SQLITE_ROW) {
        QStringList row;
        // The entry's id and the word's place are read as text too, so a row is a plain list of
        // strings.
        for (int column = 0; column < 3; ++column)
            row << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(select, column)));
        rows << row;
    }
    sqlite3_finalize(select);
    return rows;
}

// The words of the diary's index in its file, built from scratch in a copy.
QList<QStringList> freshlyIndexedWords(const QString &path)
{
    // A copy left behind has to go first, since `QFile::copy` does not overwrite a file that
    // exists.
    const QString copy = path + QStringLiteral(".fresh");
    QFile::remove(copy);
    if (!QFile::copy(path, copy))
        return {{QStringLiteral("(no copy)")}};
    {
        // The inner scope closes the store before the copy is read through another connection and
        // then removed.
        DiaryStore store;
        if (!store.open(copy) || !store.buildSearchIndex())
            return {{QStringLiteral("(not built)")}};
    }
    const QList<QStringList> words = indexedWords(copy);
    QFile::remove(copy);
    return words;
}

// Builds an encrypted diary's index in memory as the program's worker does, here and now.
Result buildInMemory(DiaryStore &store)
{
    // Gives no key while the diary is locked, and there is nothing to build from then.
    const std::unique_ptr<EntryCrypto> key = store.beginMemoryIndexBuild();
    if (!key)
        return Result::failure(QStringLiteral("no key"));
    // The flag is atomic so that another thread can set it while a build runs. Here nothing sets
    // it, and the build runs to its end.
    std::atomic_bool cancel = false;
    QString error;
    // The build reads the diary by its path, not through the store, and so needs the key and the
    // wrapped key it belongs to. The wrapped key lets it refuse a diary that was encrypted anew in
    // the meantime.
    std::unique_ptr<MemorySearchIndex> index = MemorySearchIndex::build(store.path(), *key, store.wrappedKey(), cancel, &error);
    if (!index)
        return Result::failure(error);
    // Ownership of the index passes to the store here. Until this call the store has no index to
    // search, however complete the one just built is.
    return store.finishMemoryIndexBuild(std::move(index));
}

} // namespace

// Qt Test runs the private slots as tests, apart from `init`, which it calls before each of them,
// and the slots ending in `_data`, which supply the rows for the test of the same name. A new test
// has to be declared among these slots to be run.
class DiarySearchTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void queries_data();
    void queries();
    void foundInTheDiarysOrder();
    void snippetMarksTheMatchingWords();
    void indexFollowsEveryWrite();
    void indexIsBuiltAgainAfterAnOutsideWrite();
    void indexOfAnotherReaderIsBuiltAgain_data();
    void indexOfAnotherReaderIsBuiltAgain();
    void textThatLooksSealedIsNotIndexed();
    void importKeepsTheIndexInStep();
    void anotherToolsWritesAmongOurs();
    void outsideWriteWhileOpenIsNoticed();
    void renumberedIdsAreNoticed_data();
    void renumberedIdsAreNoticed();
    void cancelledBuildLeavesNoIndex();
    void encryptedDiaryKeepsNoWordsOnDisk();
    void writesDuringAMemoryBuildAreIndexed();
    void lockedDiaryCannotBeSearched();
    void decryptionCancelledWhileIndexingChangesNothing();
    void droppedTriggersLeaveTheIndexOutOfStep();
    void droppedTriggersAreBackAfterAMemoryBuild();
    void memoryBuildRefusesAnotherKey();
    void decryptedElsewhereDropsTheWordsInMemory();

private:
    // Owns the directory and deletes it with its files when it is replaced or destroyed.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Only names the file; nothing exists there until a store opens it. It is valid as long as the
    // directory in `m_dir` is.
    QString m_path;
};

// Runs before each row of a data-driven test as well, so no test or row sees a diary left by
// another.
void DiarySearchTest::init()
{
    // Replacing the pointer removes the directory of the test before. The stores are local to the
    // tests and are closed by then.
    m_dir = std::make_unique<QTemporaryDir>();
    m_path = m_dir->filePath(QStringLiteral("diary.mdb"));
}

// Each row holds a query as the user would type it and the dates expected, in the order expected.
// Many rows give text that means something to FTS5 itself, to show that it is taken as plain
// words.
void DiarySearchTest::queries_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("dates");

    const QString cafe = QStringLiteral("2026-03-05");
    const QString walk = QStringLiteral("2026-01-10");
    const QString rain = QStringLiteral("2026-02-01");
    const QString notes = QStringLiteral("2026-04-01");
    const QString naive = QStringLiteral("2025-12-31");
    QTest::newRow("one word") << QStringLiteral("garden") << QStringList{rain};
    QTest::newRow("words anywhere, all of them") << QStringLiteral("flowers rain") << QStringList{rain};
    // Both words are in the diary, but in different entries; a hit must hold all the words by
    // itself.
    QTest::newRow("one of the words missing") << QStringLiteral("rain beach") << QStringList();
    QTest::newRow("phrase") << QStringLiteral("\"long beach\"") << QStringList{walk};
    QTest::newRow("phrase out of order") << QStringLiteral("\"beach long\"") << QStringList();
    // In the entry, `\line` stands between "beach" and "and". It must part the two words and yet
    // leave them next to each other, or the phrase would not match.
    QTest::newRow("phrase over a line break") << QStringLiteral("\"beach and walked\"") << QStringList{walk};
    // The entry has `{\i wal}ked`, so the word is put together again across the end of an italic
    // group.
    QTest::newRow("word split by formatting") << QStringLiteral("walked") << QStringList{walk};
    QTest::newRow("prefix") << QStringLiteral("wal*") << QStringList{walk};
    // This also fails if the reader splits words where the formatting changes, since "wal" is a
    // group of its own in the entry.
    QTest::newRow("no prefix, whole words") << QStringLiteral("wal") << QStringList();
    QTest::newRow("accents ignored") << QStringLiteral("cafe") << QStringList{cafe};
    QTest::newRow("accents typed") << QStringLiteral("CAFÉ") << QStringList{cafe};
    QTest::newRow("accents in the query only") << QStringLiteral("résumé naïve") << QStringList{naive};
    QTest::newRow("case") << QStringLiteral("MAIN street") << QStringList{cafe};
    QTest::newRow("plain text of another tool") << QStringLiteral("anna meeting") << QStringList{notes};
    QTest::newRow("hyphenated") << QStringLiteral("e-mail") << QStringList{notes};
    // Passed on as it is, this would be an unfinished FTS5 expression and an error. Taken as a
    // word it matches the text "NEAR(the)" in the entry.
    QTest::newRow("operator typed") << QStringLiteral("NEAR(") << QStringList{notes};
    QTest::newRow("operator with words") << QStringLiteral("NEAR(the) meeting") << QStringList{notes};
    // Nothing is left to search for, and that has to give an empty result, not a failed search:
    // `found` would show the difference.
    QTest::newRow("quote alone") << QStringLiteral("\"") << QStringList();
    QTest::newRow("quote in text") << QStringLiteral("\"quoted\"") << QStringList{notes};
    QTest::newRow("AND is a word") << QStringLiteral("and walked") << QStringList{walk};
    // As an operator, OR would find both the rain and the beach entry. As a word it is required
    // like the others, and no entry holds all three.
    QTest::newRow("OR is a word") << QStringLiteral("rain OR beach") << QStringList();
    // Read as a column filter this would find the garden entry. Read as words it also asks for
    // "words", which no entry has.
    QTest::newRow("column name") << QStringLiteral("Words:garden") << QStringList();
    // `\*` marks an RTF group that a reader is to skip when it does not know it, so its text is
    // not part of what the user sees.
    QTest::newRow("hidden RTF text is no word") << QStringLiteral("hidden") << QStringList();
    // The first letter takes two UTF-16 units in a `QString`; it has to stay one letter, in the
    // query as in the entry.
    QTest::newRow("beyond the BMP") << QStringLiteral("𠮷野家") << QStringList{QStringLiteral("2026-05-01")};
    QTest::newRow("combining marks, whole word") << QStringLiteral("नमस्ते") << QStringList{QStringLiteral("2026-05-02")};
    // The typed text is the beginning of the stored word, up to a combining mark. If such marks
    // parted words, this beginning would be a word of its own and would be found.
    QTest::newRow("combining marks, no part") << QStringLiteral("नमस") << QStringList();
    // Each syllable is typed as separate letters here but stored composed, so the two match only
    // when they are brought to one form.
    QTest::newRow("typed decomposed") << QStringLiteral("한국어").normalized(QString::NormalizationForm_D)
                                      << QStringList{QStringLiteral("2026-05-02")};
    QTest::newRow("no match") << QStringLiteral("xyzzy") << QStringList();
    QTest::newRow("empty") << QString() << QStringList();
    // Listed in the diary's order, by date, not in the order they were written in.
    QTest::newRow("many in diary order") << QStringLiteral("t*") << QStringList{walk, rain, cafe, notes};
    // "written" of 2025-12-31, "We" of 2026-01-10 and "was" of 2026-03-05. The first of these was
    // the fifth entry written, so a list in the order of ids would begin with another.
    QTest::newRow("first and last") << QStringLiteral("w*") << QStringList{naive, walk, cafe};
}

// Runs once for each row, with a new diary and a new index each time.
void DiarySearchTest::queries()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, dates);
    makeDiary(m_path);
    DiaryStore store;
    QVERIFY(store.open(m_path));
    // Opening a diary does not build its index; that is left to an explicit call.
    QCOMPARE(store.searchIndexState(), State::NeedsBuild);
    const Result built = store.buildSearchIndex();
    QVERIFY2(built, qPrintable(built.error));
    QCOMPARE(store.searchIndexState(), State::Ready);
    QCOMPARE(found(store, typed), dates);
}

// Uses its own entries instead of the samples: enough of them for a large result, with a small one
// among them.
void DiarySearchTest::foundInTheDiarysOrder()
{
    // Written newest first, so that the order of ids is not the diary's; the few found are
    // put in order otherwise than the many.
    {
        DiaryStore store;
        QVERIFY(store.open(m_path));
        // Counts down, so the entry with the latest date is written first and a list sorted by id
        // would come out backwards.
        for (int day = 64; day >= 1; --day) {
            // Three of the 64 entries also hold "rare", written in the order 50, 33, 7 and
            // expected back as 7, 33, 50.
            const QString words = day == 50 || day == 7 || day == 33 ? QStringLiteral("common rare") : QStringLiteral("common");
            QVERIFY(addEntry(store, QDate(2026, 1, 1).addDays(day).toString(Qt::ISODate), words));
        }
    }
    DiaryStore store;
    QVERIFY(store.open(m_path));
    QVERIFY(store.buildSearchIndex());
    QStringList all;
    for (int day = 1; day <= 64; ++day)
        all << QDate(2026, 1, 1).addDays(day).toString(Qt::ISODate);
    QCOMPARE(found(store, QStringLiteral("common")), all);
    // `all` begins with day 1, so day 7 is at index 6, day 33 at 32 and day 50 at 49.
    QCOMPARE(found(store, QStringLiteral("rare")), (QStringList{all[6], all[32], all[49]}));
}

// The snippet shows the text as it is written in the entry, accents and capitals included,
// although the query was typed without them.
void DiarySearchTest::snippetMarksTheMatchingWords()
{
    makeDiary(m_path);
    DiaryStore store;
    QVERIFY(store.open(m_path));
    QVERIFY(store.buildSearchIndex());
    const SearchQuery query = SearchQuery::parse(QStringLiteral("cafe main"));
    const std::optional<QList<qint64>> ids = store.searchEntries(query);
    QVERIFY(ids && ids->size() == 1);
    const DiaryStore::SearchHit hit = store.searchHit(ids->first(), query);
    QCOMPARE(hit.entryDate, QStringLiteral("2026-03-05"));
    // The characters 1 and 2 enclose each matching word. The literal is split before "Café"
    // because a hex escape takes in all hex digits that follow, and C, a and f are such digits;
    // "Main" needs no split, as M is none. Blank space at the ends is not part of what is tested.
    QCOMPARE(hit.snippet.trimmed(), QStringLiteral("The \x01" "Café\x02 on \x01Main\x02 Street was busy."));
}

// Goes through the ways an entry can change by way of the store, and asks after each that the
// index is `Ready` or gives the right hits without being built again.
void DiarySearchTest::indexFollowsEveryWrite()
{
    makeDiary(m_path);
    {
        DiaryStore store;
        QVERIFY(store.open(m_path));
        QVERIFY(store.buildSearchIndex());
        // New.
        QVERIFY(addEntry(store, QStringLiteral("2026-05-01"), QStringLiteral("{\\rtf1 A zebra at the zoo.}")));
        // A sample has the same date already. Dates need not be unique, so it is the word that
        // tells the two entries apart.
        QCOMPARE(found(store, QStringLiteral("zebra")), QStringList{QStringLiteral("2026-05-01")});
        QCOMPARE(store.searchIndexState(), State::Ready);
        // Save of a changed text: the old words go, the new ones come.
        QVERIFY(store.updateRecord(PendingEdit{QStringLiteral("2026-05-01"), QStringLiteral("{\\rtf1 A giraffe.}")}));
        // The save replaced the entry just added, as that one is the current entry after
        // `addEntry`. The same holds for the change of date and the deletion below.
        QCOMPARE(found(store, QStringLiteral("zebra")), QStringList());
        QCOMPARE(found(store, QStringLiteral("giraffe")), QStringList{QStringLiteral("2026-05-01")});
        // Change date: the entry is still found, under its new date.
        QVERIFY(store.updateRecord(PendingEdit{QStringLiteral("2026-05-02"), QStringLiteral("{\\rtf1 A giraffe.}")}));
        QCOMPARE(found(store, QStringLiteral("giraffe")), QStringList{QStringLiteral("2026-05-02")});
        QCOMPARE(store.searchIndexState(), State::Ready);
        // Delete.
        QVERIFY(store.deleteCurrent());
        QCOMPARE(found(store, QStringLiteral("giraffe")), QStringList());
        QCOMPARE(store.searchIndexState(), State::Ready);
    }
    // In step across a restart: nothing to build again.
    DiaryStore store;
    // The state has to come from the file this time, as the new store has seen none of the writes.
    QVERIFY(store.open(m_path));
    QCOMPARE(store.searchIndexState(), State::Ready);
    QCOMPARE(found(store, QStringLiteral("giraffe")), QStringList());
    QCOMPARE(found(store, QStringLiteral("garden")), QStringList{QStringLiteral("2026-02-01")});
    // Every entry changed once more, one deleted: no old word is left anywhere.
    QVERIFY(store.moveFirst());
    // The date is kept in each save, so the order does not change under the loop and `moveNext`
    // reaches each entry once.
    for (;;) {
        QVERIFY(store.updateRecord(PendingEdit{store.current()->entryDate,
                                               store.current()->entry + QStringLiteral(" kestrel")}));
        // Asked after the save, not before it, so that the last entry is changed as well.
        if (!store.canMoveForwards())
            break;
        QVERIFY(store.moveNext());
    }
    QVERIFY(store.moveFirst());
    QVERIFY(store.deleteCurrent());
    QCOMPARE(store.searchIndexState(), State::Ready);
    // Keeps the next comparison from passing with two empty lists or two error rows.
    QVERIFY(indexedWords(m_path).size() > 20);
    // Searches show only the words one thinks to ask for; this finds a leftover of any entry,
    // including the deleted one.
    QCOMPARE(indexedWords(m_path), freshlyIndexedWords(m_path));
}

void DiarySearchTest::indexOfAnotherReaderIsBuiltAgain_data()
{
    // The text is more than a label: the test branches on "reader 1" and on the ending "reader
    // kept", so these must be changed in both places.
    QTest::addColumn<QString>("olderIndex");
    // An index made by a word reader that read the beach entry as other words.
    QTest::newRow("another reader version") << QStringLiteral("reader 1");
    // One an earlier release made, holding its words itself.
    QTest::newRow("an earlier release's index") << QStringLiteral("with its words");
    // The same, made again by that release in a diary this one had indexed, the version of
    // this reader still recorded.
    QTest::newRow("an earlier release's index made again") << QStringLiteral("with its words, reader kept");
}

// An index can be complete and still be of no use, because its words were read differently or its
// table is of another form. Each row prepares one such index, then has it replaced, with a save in
// between to make it harder.
void DiarySearchTest::indexOfAnotherReaderIsBuiltAgain()
{
    QFETCH(QString, olderIndex);
    makeDiary(m_path);
    const QString beach = QStringLiteral("2026-01-10");
    {
        DiaryStore store;
        QVERIFY(store.open(m_path));
        QVERIFY(store.buildSearchIndex());
    }
    // Rows of the index go by the id of the entry, so the id is needed to tamper with the right
    // one.
    const QString id = sql(m_path, QStringLiteral("SELECT \"Id\" FROM \"Date Sort\" WHERE \"Entry Date\" = '%1'")
                                       .arg(beach))
                           .value(0)
                           .value(0);
    if (olderIndex == QStringLiteral("reader 1")) {
        const QString entry = samples()[1].entry;
        sqlite3 *raw = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(m_path).constData(), &raw), SQLITE_OK);
        // The index keeps no text, so an entry's words can be taken out only by giving the text
        // they came from. This has to be the entry as it was indexed above.
        QVERIFY(SearchIndex::forget(raw, id.toLongLong(), entry.toUtf8()));
        // "wal ked" is what a reader that splits at formatting would make of "walked". "sandpiper"
        // is in no entry, so finding it later means that something of this index has survived.
        QVERIFY(SearchIndex::add(raw, id.toLongLong(), QByteArrayLiteral("We wal ked to the long beach sandpiper")));
        sqlite3_close(raw);
        sql(m_path, QStringLiteral("UPDATE \"Diary Info\" SET \"Value\" = '1' WHERE \"Name\" = 'Search Index Reader'"));
    } else {
        // With the reader's version left in place, only the form of the table can tell that the
        // index is not one of this program's.
        if (!olderIndex.endsWith(QStringLiteral("reader kept")))
            sql(m_path, QStringLiteral("DELETE FROM \"Diary Info\" WHERE \"Name\" = 'Search Index Reader'"));
        // This table has no `content` option, so FTS5 stores the text itself next to the words. It
        // holds a single entry, the beach one.
        sql(m_path, QStringLiteral("DROP TABLE \"Entry Words\"; CREATE VIRTUAL TABLE \"Entry Words\" USING fts5(\"Words\"); "
                                   "INSERT INTO \"Entry Words\" (rowid, \"Words\") VALUES (%1, 'We wal ked sandpiper')")
                        .arg(id));
    }
    DiaryStore store;
    QVERIFY(store.open(m_path));
    QCOMPARE(store.searchIndexState(), State::NeedsBuild);
    // The entry is saved with other words while the index is not in step: its old words, as
    // this reader reads them, are not the ones that index holds.
    QVERIFY(store.moveFirst());
    // Walks on from the first entry until the date matches; if it were missing, `moveNext` would
    // fail at the end and stop the test.
    while (store.current()->entryDate != beach)
        QVERIFY(store.moveNext());
    QVERIFY(store.updateRecord(PendingEdit{beach, QStringLiteral("{\\rtf1 We walked to the dunes.}")}));
    // A save must not turn an index that was out of step into one that passes for `Ready`.
    QCOMPARE(store.searchIndexState(), State::NeedsBuild);
    QVERIFY(store.buildSearchIndex());
    QCOMPARE(store.searchIndexState(), State::Ready);
    // "sandpiper" would still be found if the build had only taken out the words this reader finds
    // in the old text, instead of starting from nothing.
    QCOMPARE(found(store, QStringLiteral("sandpiper")), QStringList());
    QCOMPARE(found(store, QStringLiteral("beach")), QStringList());
    QCOMPARE(found(store, QStringLiteral("dunes")), QStringList{beach});
    QCOMPARE(indexedWords(m_path), freshlyIndexedWords(m_path));
    // The index made again holds no text of its own.
    QVERIFY(sql(m_path, QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'Entry Words'"))
                .value(0)
                .value(0)
                .contains(QStringLiteral("content = ''")));
}

// Follows one entry through the changes between text that is indexed and text that is not. The
// index must neither take in words of the second kind nor try to take out words it never held.
void DiarySearchTest::textThatLooksSealedIsNotIndexed()
{
    makeDiary(m_path);
    DiaryStore store;
    QVERIFY(store.open(m_path));
    QVERIFY(store.buildSearchIndex());
    // Stored as it is given, it reads as a sealed entry, which the index never holds.
    const QString date = QStringLiteral("2026-08-01");
    QVERIFY(addEntry(store, date, QStringLiteral("QENC1:alpha beta")));
    QCOMPARE(found(store, QStringLiteral("alpha")), QStringList());
    // The build from scratch has to leave the entry out as well, or saving and building would
    // disagree.
    QCOMPARE(indexedWords(m_path), freshlyIndexedWords(m_path));
    // From sealed-looking text to an ordinary one: there are no old words to remove, only new ones
    // to add.
    QVERIFY(store.updateRecord(PendingEdit{date, QStringLiteral("{\\rtf1 gamma}")}));
    QCOMPARE(found(store, QStringLiteral("gamma")), QStringList{date});
    // The other way round: "gamma" has to go, and nothing comes in its place.
    QVERIFY(store.updateRecord(PendingEdit{date, QStringLiteral("QENC1:delta")}));
    QCOMPARE(found(store, QStringLiteral("gamma")), QStringList());
    // Deletes the entry while it has no words in the index.
    QVERIFY(store.deleteCurrent());
    QCOMPARE(found(store, QStringLiteral("alpha")), QStringList());
    QCOMPARE(found(store, QStringLiteral("delta")), QStringList());
    QCOMPARE(store.searchIndexState(), State::Ready);
    QCOMPARE(indexedWords(m_path), freshlyIndexedWords(m_path));
}

void DiarySearchTest::importKeepsTheIndexInStep()
{
    makeDiary(m_path);
    DiaryStore store;
    QVERIFY(store.open(m_path));
    QVERIFY(store.buildSearchIndex());
    // More than a megabyte of words in one transaction, so that they reach the index in
    // several goes; one entry the diary holds already, and one imported twice.
    QList<DiaryStore::ImportedEntry> entries;
    // 1500 texts of at least 900 characters make some 1.35 million. The dates run from 2020 into
    // 2024, so none of them meets a sample.
    for (int made = 0; made < 1500; ++made) {
        QString text = QStringLiteral("Imported %1 lapwing").arg(made);
        while (text.size() < 900)
            text += QStringLiteral(" meadow %1").arg(made % 97);
        entries.append(DiaryStore::ImportedEntry(QDate(2020, 1, 1).addDays(made).toString(Qt::ISODate), text));
    }
    // Same date and same text as an entry in the diary: this is the one counted as skipped.
    entries.append(DiaryStore::ImportedEntry(samples()[2].date, samples()[2].entry));
    // A repeat within the import itself is not skipped: 1500 entries and this one make the 1501
    // counted below.
    entries.append(entries[3]);
    qsizetype next = 0;
    DiaryStore::ImportCount count;
    // The store pulls the entries one by one, and an empty optional ends the import.
    QVERIFY(store.importEntries([&]() -> std::optional<DiaryStore::ImportedEntry> {
        if (next == entries.size())
            return std::nullopt;
        return entries[next++];
    }, entries.size(), {}, &count));
    QCOMPARE(count.imported, 1501);
    QCOMPARE(count.skipped, 1);
    QCOMPARE(store.searchIndexState(), State::Ready);
    QCOMPARE(found(store, QStringLiteral("lapwing")).size(), 1501);
    // Entry 3 and its copy. Words match whole, so "Imported 13 lapwing" is no hit for this phrase.
    QCOMPARE(found(store, QStringLiteral("\"imported 3 lapwing\"")).size(), 2);
    // Still one hit, as the skipped entry was neither stored nor indexed a second time.
    QCOMPARE(found(store, QStringLiteral("garden")), QStringList{samples()[2].date});
    QCOMPARE(indexedWords(m_path), freshlyIndexedWords(m_path));
}

// Mixes outside writes with saves made here by a store that was open all along. The risk is that a
// save here brings the index's record up to date and so hides the changes it never saw.
void DiarySearchTest::anotherToolsWritesAmongOurs()
{
    makeDiary(m_path);
    DiaryStore store;
    QVERIFY(store.open(m_path));
    QVERIFY(store.buildSearchIndex());
    // While the diary is open here, another tool changes one entry, deletes one and adds one.
    sql(m_path, QStringLiteral("UPDATE \"Date Sort\" SET \"Entry\" = 'otters by the river' WHERE \"Entry Date\" = "
                               "'2026-02-01'; DELETE FROM \"Date Sort\" WHERE \"Entry Date\" = '2026-03-05'; "
                               "INSERT INTO \"Date Sort\" (\"Entry Date\", \"Entry\") VALUES ('2026-06-01', 'kingfisher')"));
    // Then this program saves and adds: none of it may be taken for a change the index could
    // follow.
    QVERIFY(store.moveFirst());
    QVERIFY(store.updateRecord(PendingEdit{store.current()->entryDate, QStringLiteral("{\\rtf1 heron}")}));
    QVERIFY(addEntry(store, QStringLiteral("2026-07-01"), QStringLiteral("{\\rtf1 plover}")));
    // Makes the entry of 2026-07-01 the current one, which the save after the build relies on.
    QVERIFY(store.moveLast());
    QCOMPARE(store.searchIndexState(), State::NeedsBuild);
    QVERIFY(store.buildSearchIndex());
    QCOMPARE(found(store, QStringLiteral("garden")), QStringList());
    QCOMPARE(found(store, QStringLiteral("otters")), QStringList{QStringLiteral("2026-02-01")});
    QCOMPARE(found(store, QStringLiteral("kingfisher")), QStringList{QStringLiteral("2026-06-01")});
    QCOMPARE(found(store, QStringLiteral("plover")), QStringList{QStringLiteral("2026-07-01")});
    // Only the number is compared, as the entry was picked by its place at the front of the diary
    // and not by its date.
    QCOMPARE(found(store, QStringLiteral("heron")).size(), 1);
    // The entry with this word was deleted from outside, so the build must drop it.
    QCOMPARE(found(store, QStringLiteral("busy")), QStringList());
    // And saves after the build are followed again.
    QVERIFY(store.updateRecord(PendingEdit{QStringLiteral("2026-07-01"), QStringLiteral("{\\rtf1 dotterel}")}));
    QCOMPARE(store.searchIndexState(), State::Ready);
    QCOMPARE(found(store, QStringLiteral("plover")), QStringList());
    // After the build the index follows saves word for word again, not just in its reported state.
    QCOMPARE(indexedWords(m_path), freshlyIndexedWords(m_path));
}

void DiarySearchTest::indexIsBuiltAgainAfterAnOutsideWrite()
{
    makeDiary(m_path);
    {
        DiaryStore store;
        QVERIFY(store.open(m_path));
        QVERIFY(store.buildSearchIndex());
    }
    // Another tool changes an entry and adds one, and knows nothing of the index.
    sql(m_path, QStringLiteral("UPDATE \"Date Sort\" SET \"Entry\" = 'otters by the river' WHERE \"Entry Date\" = "
                               "'2026-02-01'; INSERT INTO \"Date Sort\" (\"Entry Date\", \"Entry\") "
                               "VALUES ('2026-06-01', 'kingfisher')"));
    DiaryStore store;
    QVERIFY(store.open(m_path));
    // Found out on opening, although no store was there to see the write.
    QCOMPARE(store.searchIndexState(), State::NeedsBuild);
    QVERIFY(store.buildSearchIndex());
    QCOMPARE(store.searchIndexState(), State::Ready);
    QCOMPARE(found(store, QStringLiteral("garden")), QStringList());
    QCOMPARE(found(store, QStringLiteral("otters")), QStringList{QStringLiteral("2026-02-01")});
    QCOMPARE(found(store, QStringLiteral("kingfisher")), QStringList{QStringLiteral("2026-06-01")});
    // A change of a date alone is no change of words.
    sql(m_path, QStringLiteral("UPDATE \"Date Sort\" SET \"Entry Date\" = '2026-06-02' WHERE \"Entry\" = 'kingfisher'"));
    // The index holds words and ids but no dates, so it is still right after this update. The same
    // store notices that without being reopened.
    QCOMPARE(store.searchIndexState(), State::Ready);
}

void DiarySearchTest::outsideWriteWhileOpenIsNoticed()
{
    makeDiary(m_path);
    DiaryStore store;
    QVERIFY(store.open(m_path));
    QVERIFY(store.buildSearchIndex());
    sql(m_path, QStringLiteral("DELETE FROM \"Date Sort\" WHERE \"Entry Date\" = '2026-02-01'"));
    // The state is asked of the store that was open during the deletion, so it has to be looked up
    // anew and not remembered from the build.
    QCOMPARE(store.searchIndexState(), State::NeedsBuild);
    // A write here does not pretend the index is in step again.
    QVERIFY(addEntry(store, QStringLiteral("2026-07-01"), QStringLiteral("{\\rtf1 heron}")));
    // The index now lacks one change and the store has made another; following the second does not
    // make up for the first.
    QCOMPARE(store.searchIndexState(), State::NeedsBuild);
    QVERIFY(store.buildSearchIndex());
    QCOMPARE(found(store, QStringLiteral("garden")), QStringList());
    QCOMPARE(found(store, QStringLiteral("heron")), QStringList{QStringLiteral("2026-07-01")});
}

// SQLite lets an update name an integer primary key by any of these names, so a change of id must
// be noticed whichever one is used.
void DiarySearchTest::renumberedIdsAreNoticed_data()
{
    QTest::addColumn<QString>("id");
    QTest::newRow("rowid") << QStringLiteral("rowid");
    QTest::newRow("oid") << QStringLiteral("oid");
    QTest::newRow("_rowid_") << QStringLiteral("_rowid_");
    QTest::newRow("Id") << QStringLiteral("\"Id\"");
}

// The index knows entries by id alone. With ids swapped and no new build, a search for "garden"
// would lead to the entry about the café.
void DiarySearchTest::renumberedIdsAreNoticed()
{
    QFETCH(QString, id);
    makeDiary(m_path);
    DiaryStore store;
    QVERIFY(store.open(m_path));
    QVERIFY(store.buildSearchIndex());
    // Another tool swaps the ids of two entries; neither's words change.
    sql(m_path, QStringLiteral("UPDATE \"Date Sort\" SET %1 = 1000 WHERE \"Id\" = 3; "
                               "UPDATE \"Date Sort\" SET %1 = 3 WHERE \"Id\" = 1; "
                               "UPDATE \"Date Sort\" SET %1 = 1 WHERE \"Id\" = 1000")
                    .arg(id));
    // The swap goes by way of the unused id 1000, since two rows cannot share an id: 3 becomes
    // 1000, 1 becomes 3, 1000 becomes 1. Id 1 should now be the garden entry and id 3 the café
    // one; this makes sure the swap took place before its effect is tested.
    QCOMPARE(sql(m_path, QStringLiteral("SELECT \"Entry Date\" FROM \"Date Sort\" WHERE \"Id\" IN (1, 3) "
                                        "ORDER BY \"Id\"")),
             (QList<QStringList>{{QStringLiteral("2026-02-01")}, {QStringLiteral("2026-03-05")}}));
    QCOMPARE(store.searchIndexState(), State::NeedsBuild);
    QVERIFY(store.buildSearchIndex());
    QCOMPARE(found(store, QStringLiteral("garden")), QStringList{QStringLiteral("2026-02-01")});
    QCOMPARE(found(store, QStringLiteral("busy")), QStringList{QStringLiteral("2026-03-05")});
}

void DiarySearchTest::cancelledBuildLeavesNoIndex()
{
    makeDiary(m_path);
    DiaryStore store;
    QVERIFY(store.open(m_path));
    int calls = 0;
    // The first call makes `calls` 1, and 1 < 1 is false, so the build is cancelled at the first
    // report of progress.
    const Result built = store.buildSearchIndex([&calls](qint64, qint64) { return ++calls < 1; });
    QVERIFY(!built);
    QCOMPARE(store.searchIndexState(), State::NeedsBuild);
    // The table itself must be gone, not just be empty or half filled.
    QCOMPARE(sql(m_path, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'Entry Words'")),
             QList<QStringList>{{QStringLiteral("0")}});
    // Saving still works, and the next build makes it whole.
    QVERIFY(addEntry(store, QStringLiteral("2026-07-01"), QStringLiteral("{\\rtf1 heron}")));
    QVERIFY(store.buildSearchIndex());
    // Each word is in the diary, but in an entry of its own, so together they find nothing.
    QCOMPARE(found(store, QStringLiteral("heron garden")), QStringList());
    QCOMPARE(found(store, QStringLiteral("heron")), QStringList{QStringLiteral("2026-07-01")});
}

// Follows one diary from plain to encrypted and back. On the way it checks that the words do not
// reach the disk and that searches give the same results in either form.
void DiarySearchTest::encryptedDiaryKeepsNoWordsOnDisk()
{
    makeDiary(m_path);
    // Spelled as in the entries, since the bytes are compared with case. "pelican" is added only
    // after the encryption and so tests the path of a new save.
    const QStringList words = {QStringLiteral("garden"), QStringLiteral("beach"), QStringLiteral("Anna"),
                               QStringLiteral("meeting"), QStringLiteral("pelican")};
    QStringList plainResults;
    {
        DiaryStore store;
        QVERIFY(store.open(m_path));
        QVERIFY(store.buildSearchIndex());
        // These results are the measure for the encrypted diary later on. The entry added in
        // between must not match any of the three queries.
        for (const QString &query : {QStringLiteral("garden"), QStringLiteral("t*"), QStringLiteral("cafe")})
            plainResults << found(store, query).join(QLatin1Char(','));
        const Result encrypted = store.encryptEntries(PassPhrase);
        QVERIFY2(encrypted, qPrintable(encrypted.error));
        // The index in the file is given up with the encryption. The state is not `Locked`,
        // because this store still has the key.
        QCOMPARE(store.searchIndexState(), State::NeedsBuild);
        // Built in memory, searched, and written to by a save.
        const Result built = buildInMemory(store);
        QVERIFY2(built, qPrintable(built.error));
        QCOMPARE(store.searchIndexState(), State::Ready);
        QVERIFY(store.memoryIndexBytes() > 0);
        QVERIFY(addEntry(store, QStringLiteral("2026-08-01"), QStringLiteral("{\\rtf1 pelican}")));
        QCOMPARE(found(store, QStringLiteral("pelican")), QStringList{QStringLiteral("2026-08-01")});
        // Read while the store is open, and with the write-ahead log, where changed pages can lie
        // before they reach the main file.
        QVERIFY(!containsAny(fileBytes(m_path) + fileBytes(m_path + QStringLiteral("-wal")), words));
    }
    // FTS5 keeps its data in further tables named after the main one, so the pattern looks for
    // those too.
    QCOMPARE(sql(m_path, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name LIKE 'Entry Words%'")),
             QList<QStringList>{{QStringLiteral("0")}});
    QVERIFY(!containsAny(fileBytes(m_path) + fileBytes(m_path + QStringLiteral("-wal")), words));
    // The index of the file left by an older run or another program goes at open.
    sql(m_path, QStringLiteral("CREATE VIRTUAL TABLE \"Entry Words\" USING fts5(\"Words\"); "
                               "INSERT INTO \"Entry Words\" VALUES ('cormorant')"));
    DiaryStore store;
    QVERIFY(store.open(m_path));
    // Checked before `unlock`: removing the index must not depend on the password being typed.
    QVERIFY(!containsAny(fileBytes(m_path) + fileBytes(m_path + QStringLiteral("-wal")), {QStringLiteral("cormorant")}));
    QCOMPARE(store.searchIndexState(), State::Locked);
    QVERIFY(store.unlock(PassPhrase));
    QVERIFY(buildInMemory(store));
    QStringList encryptedResults;
    for (const QString &query : {QStringLiteral("garden"), QStringLiteral("t*"), QStringLiteral("cafe")})
        encryptedResults << found(store, query).join(QLatin1Char(','));
    QCOMPARE(encryptedResults, plainResults);
    // Decrypted, the diary has its index in its file at once.
    QVERIFY(store.decryptEntries());
    // No build is called for here; `decryptEntries` has made the index as part of its own work.
    QCOMPARE(store.searchIndexState(), State::Ready);
    QCOMPARE(found(store, QStringLiteral("pelican")), QStringList{QStringLiteral("2026-08-01")});
}

// A build in memory takes time, and the user may go on writing meanwhile. The test saves at three
// moments: before the build reads the diary, between the reading and the handover, and after it.
void DiarySearchTest::writesDuringAMemoryBuildAreIndexed()
{
    makeDiary(m_path);
    {
        DiaryStore store;
        QVERIFY(store.open(m_path));
        QVERIFY(store.encryptEntries(PassPhrase));
    }
    DiaryStore store;
    QVERIFY(store.open(m_path));
    QVERIFY(store.unlock(PassPhrase));
    const std::unique_ptr<EntryCrypto> key = store.beginMemoryIndexBuild();
    QVERIFY(key);
    // Saved after the build began, before it read the diary: it reads the new text.
    QVERIFY(store.moveLast());
    const QString last = store.current()->entryDate;
    QVERIFY(store.updateRecord(PendingEdit{last, QStringLiteral("{\\rtf1 avocet}")}));
    std::atomic_bool cancel = false;
    QString error;
    std::unique_ptr<MemorySearchIndex> index = MemorySearchIndex::build(store.path(), *key, store.wrappedKey(), cancel, &error);
    QVERIFY2(index, qPrintable(error));
    // Taken before the index is moved into the store, to look inside it later. It is last used
    // before a fresh index is handed over.
    sqlite3 *const memory = index->connection();
    // Saved after the build read the diary, before it was handed over; one entry twice.
    QVERIFY(addEntry(store, QStringLiteral("2026-09-01"), QStringLiteral("{\\rtf1 puffin}")));
    QVERIFY(store.moveFirst());
    const QString first = store.current()->entryDate;
    QVERIFY(store.updateRecord(PendingEdit{first, QStringLiteral("{\\rtf1 stint}")}));
    // Saved twice on purpose: catching up has to take out "stint" as well, which was in neither
    // the text the build read nor the final one.
    QVERIFY(store.updateRecord(PendingEdit{first, QStringLiteral("{\\rtf1 tern}")}));
    QVERIFY(store.finishMemoryIndexBuild(std::move(index)));
    QCOMPARE(store.searchIndexState(), State::Ready);
    QCOMPARE(found(store, QStringLiteral("puffin")), QStringList{QStringLiteral("2026-09-01")});
    QCOMPARE(found(store, QStringLiteral("tern")), QStringList{first});
    QCOMPARE(found(store, QStringLiteral("avocet")), QStringList{last});
    // The word was in the text the build did read, so it was in the index until the handover
    // replaced it.
    QCOMPARE(found(store, QStringLiteral("naive")), QStringList());
    QCOMPARE(found(store, QStringLiteral("stint")), QStringList());
    // Kept in step after the handover too, and holding just what a build from scratch holds.
    QVERIFY(store.updateRecord(PendingEdit{first, QStringLiteral("{\\rtf1 tern and dunlin}")}));
    QCOMPARE(found(store, QStringLiteral("dunlin")), QStringList{first});
    {
        // Builds a second index from the diary as it is now, and compares the two word for word
        // while the first is still the one in use.
        const std::unique_ptr<EntryCrypto> again = store.beginMemoryIndexBuild();
        std::unique_ptr<MemorySearchIndex> fresh =
            MemorySearchIndex::build(store.path(), *again, store.wrappedKey(), cancel, &error);
        QVERIFY2(fresh, qPrintable(error));
        QVERIFY(indexedWords(memory).size() > 20);
        QCOMPARE(indexedWords(memory), indexedWords(fresh->connection()));
        QVERIFY(store.finishMemoryIndexBuild(std::move(fresh)));
    }
    // A change by another program meanwhile is not one the index can catch up with.
    sql(m_path, QStringLiteral("DELETE FROM \"Date Sort\" WHERE \"Entry Date\" = '2026-02-01'"));
    // The store can repeat its own saves on the index, but it has no record of what others did.
    QCOMPARE(store.searchIndexState(), State::NeedsBuild);
    // A cancelled build gives nothing and leaves the index as it was.
    cancel = true;
    QVERIFY(store.beginMemoryIndexBuild());
    // The first key still fits, since the diary was not encrypted again. The build fails because
    // of the flag alone.
    QVERIFY(!MemorySearchIndex::build(store.path(), *key, store.wrappedKey(), cancel, &error));
    // Handing over null is how a build that came to nothing is ended, and it is reported as a
    // failure.
    QVERIFY(!store.finishMemoryIndexBuild(nullptr));
}

void DiarySearchTest::lockedDiaryCannotBeSearched()
{
    makeDiary(m_path);
    {
        DiaryStore store;
        QVERIFY(store.open(m_path));
        QVERIFY(store.encryptEntries(PassPhrase));
    }
    // A new store is needed: the one that encrypted the diary holds the key and would not be
    // locked.
    DiaryStore store;
    QVERIFY(store.open(m_path));
    QCOMPARE(store.searchIndexState(), State::Locked);
    QVERIFY(!store.beginMemoryIndexBuild());
    // No result at all, which is different from an empty list: the user is not to be told that
    // nothing matches.
    QVERIFY(!store.searchEntries(SearchQuery::parse(QStringLiteral("garden"))));
    QVERIFY(!store.buildSearchIndex());
}

// Decrypting and indexing have to succeed or fail together. Otherwise a cancel during the second
// part would leave the entries open on disk.
void DiarySearchTest::decryptionCancelledWhileIndexingChangesNothing()
{
    makeDiary(m_path);
    DiaryStore store;
    QVERIFY(store.open(m_path));
    QVERIFY(store.encryptEntries(PassPhrase));
    const QList<QStringList> sealed = sql(m_path, QStringLiteral("SELECT \"Entry\" FROM \"Date Sort\""));
    // The progress runs over the entries, then over the index; Cancel comes during the index.
    QList<qint64> told;
    // Each call adds two numbers, so the size is 2, 4 and then 6, and the third call cancels.
    const Result decrypted = store.decryptEntries([&told](qint64 done, qint64 total) {
        told << done << total;
        return told.size() < 6;
    });
    QVERIFY(!decrypted);
    // Three reports of done and total: 0 of 7 and 7 of 7 for the entries, then 0 of 7 for the
    // index. That shows the cancel did come in the second part.
    QCOMPARE(told, (QList<qint64>{0, 7, 7, 7, 0, 7}));
    QVERIFY(store.isEncrypted());
    // The stored texts must be the very same, not sealed anew, which would show that the work was
    // undone as a whole.
    QCOMPARE(sql(m_path, QStringLiteral("SELECT \"Entry\" FROM \"Date Sort\"")), sealed);
    QCOMPARE(sql(m_path, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name LIKE 'Entry Words%'")),
             QList<QStringList>{{QStringLiteral("0")}});
    // The cancel leaves the store fit for another try, which then runs through.
    QVERIFY(store.decryptEntries());
    QCOMPARE(store.searchIndexState(), State::Ready);
}

void DiarySearchTest::droppedTriggersLeaveTheIndexOutOfStep()
{
    makeDiary(m_path);
    // Drops three of the four triggers; the one for changes of id has its turn in the next test.
    const QString dropTriggers = QStringLiteral("DROP TRIGGER \"Count Entry Changes (insert)\"; "
                                                "DROP TRIGGER \"Count Entry Changes (delete)\"; "
                                                "DROP TRIGGER \"Count Entry Changes (update)\"");
    {
        DiaryStore store;
        QVERIFY(store.open(m_path));
        QVERIFY(store.buildSearchIndex());
    }
    // Another tool drops the triggers and changes an entry, uncounted.
    sql(m_path, dropTriggers + QStringLiteral("; UPDATE \"Date Sort\" SET \"Entry\" = 'otters' WHERE \"Entry Date\" = '2026-02-01'"));
    {
        DiaryStore store;
        QVERIFY(store.open(m_path));
        // The change itself was not counted, so a count alone would look right. It is the missing
        // triggers that must give it away.
        QCOMPARE(store.searchIndexState(), State::NeedsBuild);
        // Building also puts the triggers back, which the next drop and the count at the end rely
        // on.
        QVERIFY(store.buildSearchIndex());
        QCOMPARE(found(store, QStringLiteral("otters")), QStringList{QStringLiteral("2026-02-01")});
        // Dropped while the diary is open: a save here does not pass for one the index has.
        sql(m_path, dropTriggers);
        QVERIFY(store.moveFirst());
        QVERIFY(store.updateRecord(PendingEdit{store.current()->entryDate, QStringLiteral("{\\rtf1 heron}")}));
        // The save went through the store, but without the triggers it cannot be told from changes
        // nobody counted.
        QCOMPARE(store.searchIndexState(), State::NeedsBuild);
        QVERIFY(store.buildSearchIndex());
        QCOMPARE(found(store, QStringLiteral("heron")).size(), 1);
        // Dropped while open and a change made without them: the next search sees they are gone.
        sql(m_path, dropTriggers + QStringLiteral("; UPDATE \"Date Sort\" SET \"Entry\" = 'egrets' WHERE "
                                                  "\"Entry Date\" = '2026-03-05'"));
        // Nothing was saved or opened here since the drop; asking for the state is enough to find
        // out.
        QCOMPARE(store.searchIndexState(), State::NeedsBuild);
        QVERIFY(store.buildSearchIndex());
        QCOMPARE(found(store, QStringLiteral("egrets")), QStringList{QStringLiteral("2026-03-05")});
    }
    // All four are there once more after the last build.
    QCOMPARE(sql(m_path, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND "
                                        "name LIKE 'Count Entry Changes%'")),
             QList<QStringList>{{QStringLiteral("4")}});
}

void DiarySearchTest::droppedTriggersAreBackAfterAMemoryBuild()
{
    makeDiary(m_path);
    DiaryStore store;
    QVERIFY(store.open(m_path));
    QVERIFY(store.encryptEntries(PassPhrase));
    QVERIFY(buildInMemory(store));
    QCOMPARE(store.searchIndexState(), State::Ready);
    // Another program drops a trigger of an encrypted diary: the next build puts it back, and
    // the index built is in step, not built again and again.
    sql(m_path, QStringLiteral("DROP TRIGGER \"Count Entry Changes (id)\""));
    // A single missing trigger is enough, even though no entry was changed.
    QCOMPARE(store.searchIndexState(), State::NeedsBuild);
    QVERIFY(buildInMemory(store));
    QCOMPARE(store.searchIndexState(), State::Ready);
    QCOMPARE(found(store, QStringLiteral("garden")), QStringList{QStringLiteral("2026-02-01")});
}

// The key is the right one here and just the wrapped key differs, so the build has to compare the
// latter with what the diary holds.
void DiarySearchTest::memoryBuildRefusesAnotherKey()
{
    makeDiary(m_path);
    DiaryStore store;
    QVERIFY(store.open(m_path));
    QVERIFY(store.encryptEntries(PassPhrase));
    const std::unique_ptr<EntryCrypto> key = store.beginMemoryIndexBuild();
    std::atomic_bool cancel = false;
    QString error;
    // As when another program encrypted the diary anew under another password meanwhile.
    QVERIFY(!MemorySearchIndex::build(m_path, *key, QByteArray("another wrapping"), cancel, &error));
    // The refusal comes with a message, so it can be told from a build that was quietly given up.
    QVERIFY(!error.isEmpty());
    QVERIFY(!store.finishMemoryIndexBuild(nullptr));
    QCOMPARE(store.searchIndexState(), State::NeedsBuild);
}

// Two stores share one file. The first must not go on with a key and an index in memory that no
// longer belong to the diary as it now is.
void DiarySearchTest::decryptedElsewhereDropsTheWordsInMemory()
{
    makeDiary(m_path);
    DiaryStore store;
    QVERIFY(store.open(m_path));
    QVERIFY(store.encryptEntries(PassPhrase));
    const std::unique_ptr<EntryCrypto> key = store.beginMemoryIndexBuild();
    std::atomic_bool cancel = false;
    // The error text is optional; a null pointer is accepted for it.
    QVERIFY(store.finishMemoryIndexBuild(MemorySearchIndex::build(m_path, *key, store.wrappedKey(), cancel, nullptr)));
    QVERIFY(store.memoryIndexBytes() > 0);
    {
        // Another program decrypts the diary.
        DiaryStore other;
        QVERIFY(other.open(m_path));
        QVERIFY(other.unlock(PassPhrase));
        QVERIFY(other.decryptEntries());
    }
    // The next move here finds the diary decrypted: the words held in memory go with the key.
    QVERIFY(store.moveFirst());
    QVERIFY(!store.isEncrypted());
    // The words in memory are freed, not merely left unused.
    QCOMPARE(store.memoryIndexBytes(), 0);
    // This store has built nothing in the file. It takes up the index that the other store wrote
    // when it decrypted the diary.
    QCOMPARE(store.searchIndexState(), State::Ready);
    QCOMPARE(found(store, QStringLiteral("garden")).size(), 1);
}

// Runs without a GUI, so no display is needed. The `.moc` file is included below because the class
// with `Q_OBJECT` is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(DiarySearchTest)
#include "diarysearch_test.moc"
