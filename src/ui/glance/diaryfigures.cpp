/*
 * Gathers words, month counts and one Julian day number per entry in a single pass, then works on
 * the day numbers alone. Sorted and without duplicates, they give the first and last day at their
 * ends. Consecutive dates differ by exactly 1, which both run counts rely on.
 */
#include "ui/glance/diaryfigures.h"

#include <QSet>

#include <algorithm>

DiaryFigures DiaryFigures::of(const QList<DatedEntry> &dated, int allEntries, const QDate &today, int years)
{
    DiaryFigures figures;
    figures.entries = allEntries;
    // Years without entries keep twelve zeros. With today in 2026 and years at 3, the keys are
    // 2024 to 2026.
    for (int year = today.year() - years + 1; year <= today.year(); ++year)
        figures.perMonth.insert(year, QList<int>(12, 0));

    QList<qint64> days;
    days.reserve(dated.size());
    qint64 words = 0;
    bool wordsKnown = true;
    for (const DatedEntry &entry : dated) {
        days.append(entry.date.toJulianDay());
        if (entry.words < 0)
            wordsKnown = false;
        else
            words += entry.words;
        const auto year = figures.perMonth.find(entry.date.year());
        if (year != figures.perMonth.end())
            ++(*year)[entry.date.month() - 1];
    }
    figures.words = wordsKnown ? words : -1;
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());
    figures.daysWritten = static_cast<int>(days.size());
    if (days.isEmpty())
        return figures;
    figures.first = QDate::fromJulianDay(days.first());
    figures.last = QDate::fromJulianDay(days.last());

    int run = 0;
    for (qsizetype i = 0; i < days.size(); ++i) {
        // Days 10, 11 and 13 give runs of 1, 2 and 1, so the longest is 2.
        run = i > 0 && days[i] == days[i - 1] + 1 ? run + 1 : 1;
        figures.longestRun = std::max(figures.longestRun, run);
    }
    // The run that ends on the last day written counts as current while it reaches today or
    // yesterday; entries dated after today do not lengthen it.
    const qint64 todayDay = today.toJulianDay();
    auto end = std::upper_bound(days.begin(), days.end(), todayDay);
    if (end != days.begin()) {
        // The last day not after today, since upper_bound stops at the first day beyond it.
        qsizetype at = (end - days.begin()) - 1;
        if (days[at] >= todayDay - 1) {
            int current = 1;
            while (at > 0 && days[at - 1] == days[at] - 1) {
                ++current;
                --at;
            }
            figures.currentRun = current;
        }
    }
    return figures;
}
