#pragma once

#include "store/datedentry.h"

#include <QDate>
#include <QList>
#include <QMap>

/** The diary's figures: how much was written, over how many days, and in what runs. */
struct DiaryFigures
{
    /** Every entry, those whose date is no date too. */
    int entries = 0;
    /** The words of every dated entry; -1 when they cannot be counted. */
    qint64 words = -1;
    /** Days with at least one entry. */
    int daysWritten = 0;
    QDate first;
    QDate last;
    /** The longest run of consecutive days with an entry, in days. */
    int longestRun = 0;
    /** The run that reaches today, or yesterday while today has no entry yet: a run is only
     *  broken by a whole day without one. */
    int currentRun = 0;
    /** Entries per month (index 0 is January) of the years shown, the oldest first. */
    QMap<int, QList<int>> perMonth;

    /** The figures of the dated entries given, in any order; allEntries counts the undated ones
     *  too. perMonth holds the years from today's back to years - 1 before it. */
    static DiaryFigures of(const QList<DatedEntry> &dated, int allEntries, const QDate &today, int years = 3);
};
