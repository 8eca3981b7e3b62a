/*
 * Checks the days, rows, words and figures that DiaryGlance reports for a diary in a real file,
 * read through a DiaryStore. The tests build a Fixture, or in one case a file of 6,000 entries,
 * and mostly compare whole answers as short lines of text made by Fixture::describe. Words are
 * known only while an index covers the entries: buildSearchIndex makes it for a plain diary, and
 * the memory index steps make it for an encrypted one. Several tests keep one DiaryGlance while
 * the store changes, so its answers have to follow the store.
 */
#include "ui/glance/diaryglance.h"

#include "store/diarystore.h"
#include "store/entrycrypto.h"
#include "store/memorysearchindex.h"
#include "support/rawdiary.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const QString PassPhrase = QStringLiteral("Blue Sky at Night");

// Also takes strings that are known only at run time, such as the pairs in Fixture's list, which
// QStringLiteral cannot.
QString text(const char *latin1)
{
    return QString::fromLatin1(latin1);
}

QStringList texts(std::initializer_list<const char *> items)
{
    QStringList list;
    for (const char *item : items)
        list << text(item);
    return list;
}

// addNew has to come first, because updateRecord alone rewrites the current record, as
// savesDeletionsAndNewDatesAreFollowed does on purpose. A failed addNew is returned as it is and
// nothing is written.
Result addEntry(DiaryStore &store, const QString &date, const QString &entry)
{
    const Result added = store.addNew();
    return added ? store.updateRecord(PendingEdit{date, entry}) : added;
}

// A diary across four years: two entries on one day, one on 29 February, one whose date is no
// date, and a row another tool wrote before the diary was opened again, in another form of date.
struct Fixture
{
    Fixture()
    {
        path = directory.filePath(QStringLiteral("diary.mdb"));
        {
            // Lives only in this block, so that it is gone before the raw row is written and that
            // row is met by a freshly opened store.
            DiaryStore first;
            Result result = first.open(path);
            // After a failure the loop saves nothing more, so a later success cannot hide the
            // error from ok.
            for (const auto &[date, entry] : QList<std::pair<const char *, const char *>>{
                     {"2023-03-05", "Spring came early this year"},
                     {"2024-02-28", "The last day of February"},
                     {"2024-02-29", "A leap day walk by the river"},
                     {"2025-03-05", "Morning tea on the step"},
                     {"2025-03-05", "{\\rtf1\\ansi Evening {\\b storm}}"},
                     {"2025-03-06", "Quiet"},
                     {"someday", "Undated thoughts kept anyway"},
                     {"2026-03-04", "Words from yesterday evening"}})
                if (result)
                    result = addEntry(first, text(date), text(entry));
            ok = result.ok;
        }
        // The date has its month first and is read as 7 March 2025. With 5 and 6 March it makes
        // the fixture's longest run, three days.
        RawDiary::sql(path, QStringLiteral("INSERT INTO \"Date Sort\" (\"Entry Date\", \"Entry\") "
                                           "VALUES ('03-07-2025', 'Written by another tool')"));
        reopen();
    }

    // The former store is destroyed before the new one opens the file, so a DiaryGlance made on
    // the former one must not be used afterwards. ok can turn false here but never back to true.
    void reopen()
    {
        store = std::make_unique<DiaryStore>();
        ok = ok && store->open(path) && store->buildSearchIndex();
    }

    /** The days as "yyyy-MM-dd entries words". */
    static QStringList describe(const QMap<QDate, DayTally> &days)
    {
        // A question mark stands for words that are not known, so that an unknown count cannot
        // pass for 0. The lines come in date order because a QMap is sorted by its keys.
        QStringList lines;
        for (auto day = days.cbegin(); day != days.cend(); ++day)
            lines << day.key().toString(Qt::ISODate) + QStringLiteral(" %1 %2").arg(day->entries).arg(
                                                           day->wordsKnown ? QString::number(day->words) : text("?"));
        return lines;
    }

    // With yearsAgo at 0 the number and its bar are left out: day gives "2025-03-05|Evening storm"
    // where onThisDay gives "1|2025-03-05|Evening storm". The date is the entry's own text, so
    // another tool's form of it stays visible.
    static QStringList describe(const QList<DiaryGlance::Row> &rows)
    {
        QStringList lines;
        for (const DiaryGlance::Row &row : rows)
            lines << (row.yearsAgo ? QString::number(row.yearsAgo) + QLatin1Char('|') : QString()) + row.entryDate +
                         QLatin1Char('|') + (row.readable ? row.opening : text("(locked)"));
        return lines;
    }

    // Declared before store and therefore destroyed after it: the store lets go of the file before
    // the directory is removed.
    QTemporaryDir directory;
    QString path;
    std::unique_ptr<DiaryStore> store;
    bool ok = false;
};

} // namespace

class DiaryGlanceTest : public QObject
{
    Q_OBJECT

private slots:
    void monthMarksItsWrittenDays_data();
    void monthMarksItsWrittenDays();
    void dayListsItsEntries_data();
    void dayListsItsEntries();
    void yearCountsEntriesAndWords();
    void openingWordsOfAnyEntry_data();
    void openingWordsOfAnyEntry();
    void onThisDay_data();
    void onThisDay();
    void figuresOfTheDiary();
    void undatedEntryIsInNoCalendar();
    void manyEntriesCarryTheirWords_data();
    void manyEntriesCarryTheirWords();
    void rowAddedWhileOpenIsShownAndCountedOnceIndexed();
    void savesDeletionsAndNewDatesAreFollowed();
    void lockedDiaryShowsDaysOnlyAndUnlockedCountsInMemory();
};

void DiaryGlanceTest::monthMarksItsWrittenDays_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<QStringList>("days");

    // The entries of 5 March have 5 and 2 words. The RTF marks around "Evening storm" are not
    // counted, which gives 7.
    QTest::newRow("two entries on one day, and another tool's row")
        << 2025 << 3 << texts({"2025-03-05 2 7", "2025-03-06 1 1", "2025-03-07 1 4"});
    QTest::newRow("a leap February") << 2024 << 2 << texts({"2024-02-28 1 5", "2024-02-29 1 7"});
    QTest::newRow("a month without entries") << 2025 << 2 << QStringList();
    QTest::newRow("the last day of the month is in it") << 2026 << 3 << texts({"2026-03-04 1 4"});
    // The month after December belongs to another year, so this row covers a month whose end is at
    // the turn of the year.
    QTest::newRow("a December") << 2025 << 12 << QStringList();
}

void DiaryGlanceTest::monthMarksItsWrittenDays()
{
    Fixture fixture;
    QVERIFY(fixture.ok);
    QFETCH(int, year);
    QFETCH(int, month);
    const DiaryGlance glance(*fixture.store);
    QVERIFY(glance.countsWords());
    QTEST(Fixture::describe(glance.month(year, month)), "days");
    QCOMPARE(glance.error(), QString());
}

void DiaryGlanceTest::dayListsItsEntries_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QStringList>("rows");

    QTest::newRow("two entries, in the diary's order, formatting gone")
        << QDate(2025, 3, 5) << texts({"2025-03-05|Morning tea on the step", "2025-03-05|Evening storm"});
    QTest::newRow("another tool's row keeps its date text")
        << QDate(2025, 3, 7) << texts({"03-07-2025|Written by another tool"});
    QTest::newRow("29 February") << QDate(2024, 2, 29) << texts({"2024-02-29|A leap day walk by the river"});
    QTest::newRow("a day without entries") << QDate(2025, 3, 8) << QStringList();
}

void DiaryGlanceTest::dayListsItsEntries()
{
    Fixture fixture;
    QVERIFY(fixture.ok);
    QFETCH(QDate, date);
    QTEST(Fixture::describe(DiaryGlance(*fixture.store).day(date)), "rows");
}

void DiaryGlanceTest::yearCountsEntriesAndWords()
{
    Fixture fixture;
    QVERIFY(fixture.ok);
    const DiaryGlance glance(*fixture.store);
    QCOMPARE(Fixture::describe(glance.year(2025)), texts({"2025-03-05 2 7", "2025-03-06 1 1", "2025-03-07 1 4"}));
    QCOMPARE(Fixture::describe(glance.year(2024)), texts({"2024-02-28 1 5", "2024-02-29 1 7"}));
    QCOMPARE(Fixture::describe(glance.year(2022)), QStringList());
    // A long entry opens with its first words only.
    QVERIFY(addEntry(*fixture.store, text("2022-06-01"), text("one two three four five six seven eight nine ten")));
    // The same glance sees the new entry with its words. A save through the store needs no new
    // buildSearchIndex, unlike a row that another tool adds.
    QCOMPARE(Fixture::describe(glance.year(2022)), texts({"2022-06-01 1 10"}));
    QCOMPARE(Fixture::describe(glance.day(QDate(2022, 6, 1))),
             texts({"2022-06-01|one two three four five six seven eight..."}));
}

void DiaryGlanceTest::openingWordsOfAnyEntry_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("opening");

    // Forty fonts of 29 characters each make 1,160, so the words of the entry start beyond its
    // first 1,024 bytes.
    const QString fonts = QStringLiteral("{\\fonttbl") + QStringLiteral("{\\f0\\fswiss Liberation Sans;}").repeated(40) +
                          QLatin1Char('}');
    QTest::newRow("plain text") << text("Rain on the roof all night") << text("Rain on the roof all night");
    QTest::newRow("RTF, its words after a long font table")
        << QStringLiteral("{\\rtf1\\ansi%1 Heron at the quay}").arg(fonts) << text("Heron at the quay");
    // A shorter font table, then spaces, so that the first 1,024 bytes end inside "motionless".
    const QString head = QStringLiteral("{\\rtf1\\ansi{\\fonttbl") +
                         QStringLiteral("{\\f0\\fswiss Liberation Sans;}").repeated(20) + QLatin1Char('}');
    const QString words = text(" Heron stood motionless");
    // head has 601 characters and "tionless" starts at index 15 of words, so 408 spaces go between
    // them: 601 + 408 + 15 = 1,024. The first 1,024 bytes thus end just after "mo".
    const QString padded = head + QString(1024 - head.size() - words.indexOf(text("tionless")), QLatin1Char(' ')) + words;
    // The opening holds eight words, here the three of the sentence and five of the twenty x, and
    // the dots tell that more follow. The run of spaces before them leaves no trace.
    QTest::newRow("RTF whose head ends inside its third word")
        << padded + QString(text(" x")).repeated(20) + QLatin1Char('}') << text("Heron stood motionless x x x x x...");
    QTest::newRow("RTF of more words than a row shows")
        << text("{\\rtf1 one two {\\b three} four five six seven eight nine}") << text("one two three four five six seven eight...");
    QTest::newRow("an empty entry") << QString() << QString();
}

void DiaryGlanceTest::openingWordsOfAnyEntry()
{
    Fixture fixture;
    QVERIFY(fixture.ok);
    QFETCH(QString, entry);
    // The fixture has no entry of 2022, so the single row found below is the one added here.
    QVERIFY(addEntry(*fixture.store, text("2022-06-01"), entry));
    const QList<DiaryGlance::Row> rows = DiaryGlance(*fixture.store).day(QDate(2022, 6, 1));
    QCOMPARE(rows.size(), 1);
    QVERIFY(rows.first().readable);
    QTEST(rows.first().opening, "opening");
}

void DiaryGlanceTest::onThisDay_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QStringList>("rows");

    // The years go from newest to oldest, while the two entries of one day keep the diary's order.
    QTest::newRow("newest first, with how many years ago")
        << QDate(2026, 3, 5)
        << texts({"1|2025-03-05|Morning tea on the step", "1|2025-03-05|Evening storm",
                  "3|2023-03-05|Spring came early this year"});
    QTest::newRow("a day with one entry a year ago") << QDate(2026, 3, 6) << texts({"1|2025-03-06|Quiet"});
    // 2027 has no 29 February, so the entries of a 29th appear on the 28th and are listed before
    // those of the 28th itself. In a leap year they have their own day, as the next row shows.
    QTest::newRow("28 February without a 29th remembers the leap day")
        << QDate(2027, 2, 28)
        << texts({"3|2024-02-29|A leap day walk by the river", "3|2024-02-28|The last day of February"});
    QTest::newRow("29 February remembers only the 29ths")
        << QDate(2028, 2, 29) << texts({"4|2024-02-29|A leap day walk by the river"});
    QTest::newRow("today's own entries are not earlier years") << QDate(2025, 3, 5)
                                                               << texts({"2|2023-03-05|Spring came early this year"});
    // The first entry of the diary has this very date, but it is of the same year and so not an
    // earlier one.
    QTest::newRow("before the diary began") << QDate(2023, 3, 5) << QStringList();
}

void DiaryGlanceTest::onThisDay()
{
    Fixture fixture;
    QVERIFY(fixture.ok);
    QFETCH(QDate, today);
    QTEST(Fixture::describe(DiaryGlance(*fixture.store).onThisDay(today)), "rows");
}

void DiaryGlanceTest::figuresOfTheDiary()
{
    Fixture fixture;
    QVERIFY(fixture.ok);
    const DiaryFigures figures = DiaryGlance(*fixture.store).figures(QDate(2026, 3, 5));
    // All entries count here, the undated one too: eight saved by the fixture and one written by
    // the other tool.
    QCOMPARE(figures.entries, 9);
    // In date order, with the two entries of 5 March 2025 taken together as 7. The sum is 33 and
    // leaves out the four words of the undated entry.
    QCOMPARE(figures.words, 5 + 5 + 7 + 7 + 1 + 4 + 4);
    QCOMPARE(figures.daysWritten, 7);
    QCOMPARE(figures.first, QDate(2023, 3, 5));
    QCOMPARE(figures.last, QDate(2026, 3, 4));
    // The longest run is 5 to 7 March 2025. The current one is 4 March 2026 alone, which counts
    // because it is the day before the date given.
    QCOMPARE(figures.longestRun, 3);
    QCOMPARE(figures.currentRun, 1);
    QCOMPARE(figures.perMonth[2025], (QList<int>{0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

void DiaryGlanceTest::undatedEntryIsInNoCalendar()
{
    Fixture fixture;
    QVERIFY(fixture.ok);
    const std::optional<QList<DatedEntry>> all = fixture.store->entriesDated(QDate(1, 1, 1), QDate(9999, 12, 31));
    QVERIFY(all);
    // Eight of the nine entries: even the widest range of dates does not take in "someday".
    QCOMPARE(all->size(), 8);
    for (const DatedEntry &entry : *all)
        QVERIFY(entry.entryDate != text("someday"));
    QCOMPARE(fixture.store->firstDate(), std::optional<QDate>(QDate(2023, 3, 5)));
}

void DiaryGlanceTest::manyEntriesCarryTheirWords_data()
{
    QTest::addColumn<bool>("encrypted");
    QTest::newRow("plain: the words beside the keys in the file") << false;
    QTest::newRow("encrypted: the index in memory read whole") << true;
}

// Both rows of data expect the same counts, whether the words come from the file or from the index
// in memory. Each entry is checked against a count worked out from its date, so words given to the
// wrong entry are noticed even where the total would agree.
void DiaryGlanceTest::manyEntriesCarryTheirWords()
{
    QFETCH(bool, encrypted);
    // More entries than are looked up one by one: their words are read in one pass.
    QTemporaryDir directory;
    const QString path = directory.filePath(QStringLiteral("diary.mdb"));
    {
        // Opened and closed once so that the file and its table exist before raw rows are written
        // to it.
        DiaryStore store;
        QVERIFY(store.open(path));
    }
    const int count = 6000;
    // i runs from 0 to 5,999 and gives one entry a day, from 1 January 2020 to 4 June 2036. substr
    // keeps i % 7 + 1 words: for i = 3 it takes 7 characters, "w w w w", which are 4 words.
    RawDiary::sql(path, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                       "INSERT INTO \"Date Sort\" (\"Entry Date\", \"Entry\") "
                                       "SELECT date('2020-01-01', '+' || i || ' days'), "
                                       "substr('w w w w w w w', 1, 2 * (i % 7) + 1) FROM n")
                            .arg(count - 1));
    DiaryStore store;
    QVERIFY(store.open(path));
    QVERIFY(store.buildSearchIndex());
    // One more row another tool adds now, without a key yet, among them.
    RawDiary::sql(path, QStringLiteral("INSERT INTO \"Date Sort\" (\"Entry Date\", \"Entry\") VALUES ('2020-06-01', 'x y')"));
    QVERIFY(store.buildSearchIndex());
    if (encrypted) {
        QVERIFY(store.encryptEntries(PassPhrase));
        // The order matters: beginMemoryIndexBuild hands out the key, build reads the file by its
        // path with that key, and finishMemoryIndexBuild gives the result to the store. The key is
        // checked first because build is passed what it points to.
        const std::unique_ptr<EntryCrypto> key = store.beginMemoryIndexBuild();
        QVERIFY(key);
        std::atomic_bool cancel = false;
        QString error;
        QVERIFY(store.finishMemoryIndexBuild(
            MemorySearchIndex::build(store.path(), *key, store.wrappedKey(), cancel, &error)));
    }
    QVERIFY(store.wordsCounted());
    const std::optional<QList<DatedEntry>> all = store.entriesDated(QDate(2020, 1, 1), QDate(2040, 1, 1));
    QVERIFY(all);
    QCOMPARE(all->size(), count + 1);
    // Starts with the two words of "x y". The 6,000 entries add 857 full sevens of 28 words and
    // one last word, 23,997, so the total is 23,999.
    qint64 expected = 2;
    for (int i = 0; i < count; ++i)
        expected += i % 7 + 1;
    qint64 words = 0;
    for (const DatedEntry &entry : *all) {
        const int i = static_cast<int>(QDate(2020, 1, 1).daysTo(entry.date));
        // 1 June 2020 has two entries with the same date text. It is day 152 and 152 % 7 = 5, so
        // the generated one has 6 words and cannot be taken for "x y". If "x y" had a wrong count,
        // it would fail the comparison below.
        if (entry.entryDate == text("2020-06-01") && entry.words == 2)
            continue;
        QCOMPARE(entry.words, i % 7 + 1);
        words += entry.words;
    }
    QCOMPARE(words + 2, expected);
    QCOMPARE(DiaryGlance(store).figures(QDate(2024, 2, 8)).words, expected);
    // The second entry of 1 June 2020 adds no day, so the run is as long as the number of
    // generated entries.
    QCOMPARE(DiaryGlance(store).figures(QDate(2024, 2, 8)).longestRun, count);
}

void DiaryGlanceTest::rowAddedWhileOpenIsShownAndCountedOnceIndexed()
{
    Fixture fixture;
    QVERIFY(fixture.ok);
    const DiaryGlance glance(*fixture.store);
    RawDiary::sql(fixture.path, QStringLiteral("INSERT INTO \"Date Sort\" (\"Entry Date\", \"Entry\") "
                                               "VALUES ('2025-03-06', 'Another quiet day here')"));
    // The day shows at once; its words cannot be told until the index holds them.
    QVERIFY(!glance.countsWords());
    // One entry without counted words makes the words of all days unknown, also of 5 and 7 March,
    // whose entries have not changed. The numbers of entries are right all the same.
    QCOMPARE(Fixture::describe(glance.month(2025, 3)), texts({"2025-03-05 2 ?", "2025-03-06 2 ?", "2025-03-07 1 ?"}));
    QCOMPARE(Fixture::describe(glance.day(QDate(2025, 3, 6))),
             texts({"2025-03-06|Quiet", "2025-03-06|Another quiet day here"}));
    QVERIFY(fixture.store->buildSearchIndex());
    QCOMPARE(Fixture::describe(glance.month(2025, 3)), texts({"2025-03-05 2 7", "2025-03-06 2 5", "2025-03-07 1 4"}));
    // Counted among the entries as among the days.
    const DiaryFigures figures = glance.figures(QDate(2026, 3, 5));
    // The open store's own count does not take in the row another tool added, whereas the figures
    // do, hence the one more.
    QCOMPARE(figures.entries, fixture.store->recordCount() + 1);
}

void DiaryGlanceTest::savesDeletionsAndNewDatesAreFollowed()
{
    Fixture fixture;
    QVERIFY(fixture.ok);
    DiaryStore &store = *fixture.store;
    const DiaryGlance glance(store);
    // "Quiet" of 6 March is given another date and more words.
    const std::optional<QList<DatedEntry>> quiet = store.entriesDated(QDate(2025, 3, 6), QDate(2025, 3, 6));
    QVERIFY(quiet && quiet->size() == 1);
    // Moves the store to the record with this id, since updateRecord and deleteCurrent work on the
    // current record. Without it the change would go to whichever record is current.
    QVERIFY(store.setBookmark(DiaryStore::bookmarkOf(quiet->first().id)));
    QVERIFY(store.updateRecord(PendingEdit{text("2025-03-09"), text("Quiet no longer")}));
    QCOMPARE(Fixture::describe(glance.month(2025, 3)), texts({"2025-03-05 2 7", "2025-03-07 1 4", "2025-03-09 1 3"}));
    // One of the two entries of 5 March goes.
    const std::optional<QList<DatedEntry>> fifth = store.entriesDated(QDate(2025, 3, 5), QDate(2025, 3, 5));
    QVERIFY(fifth && fifth->size() == 2);
    QVERIFY(store.setBookmark(DiaryStore::bookmarkOf(fifth->first().id)));
    QVERIFY(store.deleteCurrent());
    // "Morning tea on the step" took its 5 words with it, so 5 March falls from 7 to 2. No index
    // was built again between the change and this answer.
    QCOMPARE(Fixture::describe(glance.month(2025, 3)), texts({"2025-03-05 1 2", "2025-03-07 1 4", "2025-03-09 1 3"}));
    QCOMPARE(Fixture::describe(glance.day(QDate(2025, 3, 5))), texts({"2025-03-05|Evening storm"}));
}

void DiaryGlanceTest::lockedDiaryShowsDaysOnlyAndUnlockedCountsInMemory()
{
    Fixture fixture;
    QVERIFY(fixture.ok);
    QVERIFY(fixture.store->encryptEntries(PassPhrase));
    // The new store has not been given the pass phrase, so it comes up locked. Dates can still be
    // read then, but neither texts nor words.
    fixture.reopen();
    DiaryStore &store = *fixture.store;
    QVERIFY(store.isLocked());
    const DiaryGlance glance(store);
    QVERIFY(!glance.countsWords());
    QCOMPARE(Fixture::describe(glance.month(2025, 3)), texts({"2025-03-05 2 ?", "2025-03-06 1 ?", "2025-03-07 1 ?"}));
    QCOMPARE(Fixture::describe(glance.day(QDate(2025, 3, 5))), texts({"2025-03-05|(locked)", "2025-03-05|(locked)"}));
    // -1 means unknown, as in DiaryFigures, and not a total of nothing.
    QCOMPARE(glance.figures(QDate(2026, 3, 5)).words, -1);
    QCOMPARE(glance.figures(QDate(2026, 3, 5)).daysWritten, 7);

    // Unlocked, the words are counted in the index in memory; none reaches the file.
    QVERIFY(store.unlock(PassPhrase));
    // The texts can be read as soon as the diary is unlocked. Only the words have to wait for the
    // index in memory.
    QCOMPARE(Fixture::describe(glance.day(QDate(2025, 3, 5))),
             texts({"2025-03-05|Morning tea on the step", "2025-03-05|Evening storm"}));
    const std::unique_ptr<EntryCrypto> key = store.beginMemoryIndexBuild();
    QVERIFY(key);
    std::atomic_bool cancel = false;
    QString error;
    // cancel stays false, so nothing stops the build. A null index is reported with the error text
    // before the index is moved into the store.
    std::unique_ptr<MemorySearchIndex> index = MemorySearchIndex::build(store.path(), *key, store.wrappedKey(), cancel, &error);
    QVERIFY2(index, qPrintable(error));
    QVERIFY(store.finishMemoryIndexBuild(std::move(index)));
    QVERIFY(glance.countsWords());
    QCOMPARE(Fixture::describe(glance.month(2025, 3)), texts({"2025-03-05 2 7", "2025-03-06 1 1", "2025-03-07 1 4"}));
    QCOMPARE(glance.figures(QDate(2026, 3, 5)).words, 33);
    // Comes before the file is read, because the checks below look only at the bytes found at the
    // store's path.
    QVERIFY(store.checkpoint());
    const QByteArray file = RawDiary::fileBytes(store.path());
    // Empty bytes would contain no text either, and the two checks after this one would then pass
    // without proving anything.
    QVERIFY(!file.isEmpty());
    QVERIFY(!file.contains("Morning tea"));
    QVERIFY(!file.contains("leap day walk"));
    // The percent sign matches any ending, so no table or index whose name begins this way may be
    // in the file.
    QVERIFY(RawDiary::sql(store.path(), QStringLiteral("SELECT name FROM sqlite_master WHERE name LIKE 'Entry Words%'"))
                .isEmpty());
}

QTEST_GUILESS_MAIN(DiaryGlanceTest)
#include "diaryglance_test.moc"
