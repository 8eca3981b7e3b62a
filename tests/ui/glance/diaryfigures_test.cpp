/*
 * Checks DiaryFigures::of, which turns a list of dated entries, a total entry count and today's
 * date into figures on days, runs, words and months. No store or file is involved: entriesOn
 * builds the entries from bare dates, so the expected values follow from the dates alone. The rows
 * of runsAndDays_data feed runsAndDays one at a time, while the word and month tests set up their
 * own entries.
 */
#include "ui/glance/diaryfigures.h"

#include <QTest>

namespace {

// A fixed day in place of the real date, so that runs counted back from it stay the same whenever
// the tests run.
const QDate Today(2026, 3, 5);

// Ids go up from 1 in the order of the list. Nothing is sorted or merged, so shuffled or repeated
// days reach the code under test as given.
QList<DatedEntry> entriesOn(const QList<QDate> &days, int words = 10)
{
    QList<DatedEntry> entries;
    qint64 id = 0;
    for (const QDate &day : days)
        entries.append(DatedEntry{++id, day.toString(Qt::ISODate), day, words});
    return entries;
}

} // namespace

class DiaryFiguresTest : public QObject
{
    Q_OBJECT

private slots:
    void runsAndDays_data();
    void runsAndDays();
    void wordsAreSummedOrUnknown();
    void entriesPerMonthOfTheLastYears();
};

void DiaryFiguresTest::runsAndDays_data()
{
    QTest::addColumn<QList<QDate>>("days");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("daysWritten");
    QTest::addColumn<int>("longest");
    QTest::addColumn<int>("current");

    const auto t = [](int offset) { return Today.addDays(offset); };
    QTest::newRow("nominal: no entry") << QList<QDate>{} << Today << 0 << 0 << 0;
    QTest::newRow("nominal: written today only") << QList<QDate>{t(0)} << Today << 1 << 1 << 1;
    QTest::newRow("nominal: a run up to yesterday is still current")
        << QList<QDate>{t(-3), t(-2), t(-1)} << Today << 3 << 3 << 3;
    QTest::newRow("nominal: a run up to today") << QList<QDate>{t(-2), t(-1), t(0)} << Today << 3 << 3 << 3;
    // Days -6, -5 and -4 make the longest run of 3. Day -3 is missed, so the run that reaches
    // yesterday has 2.
    QTest::newRow("nominal: a missed day ends a run") << QList<QDate>{t(-6), t(-5), t(-4), t(-2), t(-1)} << Today
                                                      << 5 << 3 << 2;
    QTest::newRow("nominal: a run that ended two days ago is not current")
        << QList<QDate>{t(-4), t(-3), t(-2)} << Today << 3 << 3 << 0;
    QTest::newRow("robustness: two entries on one day count one day")
        << QList<QDate>{t(-1), t(-1), t(0), t(0)} << Today << 2 << 2 << 2;
    QTest::newRow("robustness: the order given does not count")
        << QList<QDate>{t(0), t(-9), t(-1), t(-10), t(-11)} << Today << 5 << 3 << 2;
    // Days -1 to 2 are one run of 4, but only -1 and 0 count towards the current one.
    QTest::newRow("robustness: entries dated after today do not lengthen the current run")
        << QList<QDate>{t(-1), t(0), t(1), t(2)} << Today << 4 << 4 << 2;
    QTest::newRow("robustness: only future entries") << QList<QDate>{t(5), t(6)} << Today << 2 << 2 << 0;
    QTest::newRow("calendar: a run across 29 February")
        << QList<QDate>{QDate(2024, 2, 28), QDate(2024, 2, 29), QDate(2024, 3, 1)} << Today << 3 << 3 << 0;
    QTest::newRow("calendar: no 29 February in 2025 breaks no run")
        << QList<QDate>{QDate(2025, 2, 27), QDate(2025, 2, 28), QDate(2025, 3, 1)} << Today << 3 << 3 << 0;
    // The row has its own today, 2 January 2026, so that the run ended yesterday and is still
    // current.
    QTest::newRow("calendar: a run across the new year")
        << QList<QDate>{QDate(2025, 12, 30), QDate(2025, 12, 31), QDate(2026, 1, 1)} << QDate(2026, 1, 2) << 3 << 3
        << 3;
}

void DiaryFiguresTest::runsAndDays()
{
    QFETCH(QList<QDate>, days);
    QFETCH(QDate, today);
    // The total passed is one more than the list holds, as if one entry had no usable date.
    // figures.entries must follow that total, not the size of the list.
    const DiaryFigures figures = DiaryFigures::of(entriesOn(days), static_cast<int>(days.size()) + 1, today);
    QCOMPARE(figures.entries, days.size() + 1);
    QTEST(figures.daysWritten, "daysWritten");
    QTEST(figures.longestRun, "longest");
    QTEST(figures.currentRun, "current");
    if (!days.isEmpty()) {
        QCOMPARE(figures.first, *std::min_element(days.begin(), days.end()));
        QCOMPARE(figures.last, *std::max_element(days.begin(), days.end()));
    } else {
        QVERIFY(!figures.first.isValid());
        QVERIFY(!figures.last.isValid());
    }
}

void DiaryFiguresTest::wordsAreSummedOrUnknown()
{
    QList<DatedEntry> entries = entriesOn({Today, Today.addDays(-1), Today.addDays(-40)}, 120);
    QCOMPARE(DiaryFigures::of(entries, 3, Today).words, 360);
    // One entry whose words are not known makes the total unknown rather than too small.
    entries[1].words = -1;
    QCOMPARE(DiaryFigures::of(entries, 3, Today).words, -1);
}

void DiaryFiguresTest::entriesPerMonthOfTheLastYears()
{
    // December 2023 falls before the years kept. 31 December 2026 lies after Today and is still
    // counted in its month.
    const QList<QDate> days = {QDate(2023, 12, 1), QDate(2024, 1, 31), QDate(2024, 2, 29), QDate(2024, 2, 29),
                               QDate(2026, 3, 5), QDate(2026, 12, 31)};
    const DiaryFigures figures = DiaryFigures::of(entriesOn(days), 6, Today);
    // The three years up to today's, each with its twelve months; older entries are not shown.
    QCOMPARE(figures.perMonth.keys(), (QList<int>{2024, 2025, 2026}));
    QCOMPARE(figures.perMonth[2024], (QList<int>{1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    QCOMPARE(figures.perMonth[2025], QList<int>(12, 0));
    QCOMPARE(figures.perMonth[2026], (QList<int>{0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
}

QTEST_GUILESS_MAIN(DiaryFiguresTest)
#include "diaryfigures_test.moc"
