/*
 * Calls the store anew for each question and keeps only the last error between calls. Month and
 * year go through span(), which tallies entries by day, while day and onThisDay go through rows(),
 * which adds the opening words. These reads and figures() clear m_error first, so after an empty
 * result error() tells a failure from nothing found.
 */
#include "ui/glance/diaryglance.h"

#include "store/diarystore.h"

DiaryGlance::DiaryGlance(const DiaryStore &store) : m_store(store)
{
}

bool DiaryGlance::countsWords() const
{
    return m_store.wordsCounted();
}

QMap<QDate, DayTally> DiaryGlance::span(const QDate &from, const QDate &to) const
{
    m_error.clear();
    const std::optional<QList<DatedEntry>> entries = m_store.entriesDated(from, to, true, &m_error);
    return entries ? DayTally::byDay(*entries) : QMap<QDate, DayTally>();
}

QMap<QDate, DayTally> DiaryGlance::month(int year, int month) const
{
    const QDate first(year, month, 1);
    // The day before the next month's first, so leap years need no case: February 2024 ends on 1
    // March less one day, the 29th.
    return span(first, first.addMonths(1).addDays(-1));
}

QMap<QDate, DayTally> DiaryGlance::year(int year) const
{
    return span(QDate(year, 1, 1), QDate(year, 12, 31));
}

QList<DiaryGlance::Row> DiaryGlance::rows(const QList<DatedEntry> &entries, int yearsAgo) const
{
    QList<Row> rows;
    rows.reserve(entries.size());
    for (const DatedEntry &entry : entries) {
        const std::optional<QString> opening = m_store.openingWords(entry.id, OpeningWords);
        // An entry whose opening cannot be read still gets its row, with readable false.
        rows.append(Row{entry.id, entry.entryDate, entry.date, opening.value_or(QString()), opening.has_value(),
                        yearsAgo});
    }
    return rows;
}

QList<DiaryGlance::Row> DiaryGlance::day(const QDate &date) const
{
    m_error.clear();
    const std::optional<QList<DatedEntry>> entries = m_store.entriesDated(date, date, false, &m_error);
    return entries ? rows(*entries, 0) : QList<Row>();
}

QList<DiaryGlance::Row> DiaryGlance::onThisDay(const QDate &today) const
{
    m_error.clear();
    const std::optional<QDate> first = m_store.firstDate(&m_error);
    QList<Row> found;
    if (!first || !first->isValid())
        return found;
    for (const Anniversaries::Day &day : Anniversaries::of(today, first->year())) {
        const std::optional<QList<DatedEntry>> entries = m_store.entriesDated(day.date, day.date, false, &m_error);
        // One failed day drops the rows already found, so a partial list is not taken for the
        // whole.
        if (!entries)
            return {};
        found += rows(*entries, day.yearsAgo);
    }
    return found;
}

DiaryFigures DiaryGlance::figures(const QDate &today) const
{
    m_error.clear();
    const std::optional<QList<DatedEntry>> entries =
        m_store.entriesDated(QDate(1, 1, 1), QDate(9999, 12, 31), true, &m_error);
    if (!entries)
        return {};
    // Counted in the file as the days are, so that rows another program added since the diary
    // opened count among the entries as among the days.
    const std::optional<qint64> all = m_store.entryCount(&m_error);
    // Without the total the figures are given up too, leaving the default ones with words at -1.
    if (!all)
        return {};
    return DiaryFigures::of(*entries, static_cast<int>(*all), today);
}
