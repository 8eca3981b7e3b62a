#pragma once

#include <QDate>
#include <QString>

/** An entry of the diary by its day: what the calendar, the year's grid and the figures are
 *  made of. */
struct DatedEntry
{
    qint64 id = 0;
    QString entryDate;
    /** The day its "Entry Date" names. */
    QDate date;
    /** Its words as the search index counts them; -1 when they cannot be counted (a locked
     *  diary, or an index not yet in step with the entries). */
    int words = -1;
};
