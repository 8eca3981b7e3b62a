/*
 * Walks back from the year before today's to firstYear and collects the dates whose anniversary
 * falls today.
 */
#include "ui/glance/anniversaries.h"

namespace Anniversaries {

QList<Day> of(const QDate &today, int firstYear)
{
    QList<Day> days;
    if (!today.isValid())
        return days;
    const bool lastOfFebruaryWithoutLeap =
        today.month() == 2 && today.day() == 28 && !QDate::isLeapYear(today.year());
    for (int year = today.year() - 1; year >= firstYear && year > 0; --year) {
        const int yearsAgo = today.year() - year;
        // Newest first: a leap year's 29 February before its 28th.
        if (lastOfFebruaryWithoutLeap && QDate::isLeapYear(year))
            days.append(Day{QDate(year, 2, 29), yearsAgo});
        // A day the year lacks is invalid and skipped: from 29 February 2024, 2023 gives nothing
        // and 2020 gives its 29th.
        const QDate same(year, today.month(), today.day());
        if (same.isValid())
            days.append(Day{same, yearsAgo});
    }
    return days;
}

} // namespace Anniversaries
