#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

/** The dates of the diary as the date list shows them: one row a record. The dates are kept
 *  as one block of UTF-8 text, so that 100,000 rows are three allocations, not 100,000. */
class DateList
{
public:
    qsizetype size() const { return m_ids.size(); }
    qint64 id(qsizetype row) const { return m_ids[row]; }
    QString entryDate(qsizetype row) const;

    void reserve(qsizetype rows, qsizetype bytes);
    void append(qint64 id, const char *date, qsizetype length);
    /** The rows in the order of the given ids; ids without a row are left out. */
    DateList reordered(const QList<qint64> &ids) const;

private:
    QList<qint64> m_ids;
    QList<qsizetype> m_ends;
    QByteArray m_text;
};
