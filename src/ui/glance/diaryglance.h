#pragma once

#include "ui/glance/anniversaries.h"
#include "ui/glance/daytally.h"
#include "ui/glance/diaryfigures.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>

class DiaryStore;

/** The diary at a glance: its written days by month and by year, the entries of one day, those
 *  of today's date in earlier years and the diary's figures, each read from the store when asked.
 *  A read that fails gives nothing and leaves its reason in error(). */
class DiaryGlance
{
public:
    /** How many of an entry's first words a row shows. */
    static constexpr int OpeningWords = 8;

    explicit DiaryGlance(const DiaryStore &store);

    /** One entry as a row of a list. */
    struct Row
    {
        qint64 id = 0;
        QString entryDate;
        QDate date;
        /** Its first words; empty when its text cannot be read. */
        QString opening;
        bool readable = false;
        /** For "On this day": how many years before today. */
        int yearsAgo = 0;
    };

    /** The days of that month with entries. */
    QMap<QDate, DayTally> month(int year, int month) const;
    /** The days of that year with entries. */
    QMap<QDate, DayTally> year(int year) const;
    /** The entries of the day, in the diary's order. */
    QList<Row> day(const QDate &date) const;
    /** The entries whose anniversary is today, the newest first. */
    QList<Row> onThisDay(const QDate &today) const;
    DiaryFigures figures(const QDate &today) const;

    /** Whether the days carry their words. */
    bool countsWords() const;
    QString error() const { return m_error; }

private:
    QMap<QDate, DayTally> span(const QDate &from, const QDate &to) const;
    QList<Row> rows(const QList<DatedEntry> &entries, int yearsAgo) const;

    const DiaryStore &m_store;
    mutable QString m_error;
};
