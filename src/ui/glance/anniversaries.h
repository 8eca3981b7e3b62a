#pragma once

#include <QDate>
#include <QList>

/** The days of earlier years whose anniversary is today. An anniversary falls on the same month
 *  and day, and one of 29 February falls on 28 February in a year without a 29th (as
 *  QDate::addYears counts): on 28 February of such a year the 29ths of earlier leap years are
 *  remembered too, and on a 29 February only the 29ths. */
namespace Anniversaries {

struct Day
{
    QDate date;
    int yearsAgo = 0;

    bool operator==(const Day &other) const = default;
};

/** The days, newest first, from today's year back to the first year (included). */
QList<Day> of(const QDate &today, int firstYear);

} // namespace Anniversaries
