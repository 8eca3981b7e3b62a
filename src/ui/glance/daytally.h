#pragma once

#include "store/datedentry.h"

#include <QDate>
#include <QList>
#include <QMap>

/** What was written on one day: how many entries and how many words. */
struct DayTally
{
    int entries = 0;
    int words = 0;
    /** Whether every entry of the day had its words counted. */
    bool wordsKnown = true;

    /** The days of the entries given, each with its tally. */
    static QMap<QDate, DayTally> byDay(const QList<DatedEntry> &entries);
};
