/*
 * Groups entries by date in one pass; a negative word count clears wordsKnown for that day instead
 * of being added.
 */
#include "ui/glance/daytally.h"

QMap<QDate, DayTally> DayTally::byDay(const QList<DatedEntry> &entries)
{
    QMap<QDate, DayTally> days;
    for (const DatedEntry &entry : entries) {
        DayTally &day = days[entry.date];
        ++day.entries;
        if (entry.words < 0)
            day.wordsKnown = false;
        else
            day.words += entry.words;
    }
    return days;
}
