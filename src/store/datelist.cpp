/*
 * Packs the dates end to end in one text block and finds each by its end offset. Appending adds
 * one id, the date's bytes and the new end, so ids and ends stay equal in length and a row number
 * indexes both. Text is decoded only when a row's date is asked for.
 */
#include "store/datelist.h"

#include "store/storedtext.h"

#include <QHash>

QString DateList::entryDate(qsizetype row) const
{
    // A row starts where the one before ends: with two dates of 10 bytes the ends are 10 and 20,
    // and row 1 is bytes 10 to 19.
    const qsizetype begin = row == 0 ? 0 : m_ends[row - 1];
    return StoredText::decode(QByteArrayView(m_text.constData() + begin, m_ends[row] - begin));
}

void DateList::reserve(qsizetype rows, qsizetype bytes)
{
    m_ids.reserve(rows);
    m_ends.reserve(rows);
    m_text.reserve(bytes);
}

void DateList::append(qint64 id, const char *date, qsizetype length)
{
    m_ids.append(id);
    m_text.append(date, length);
    // Must follow the text's append, since the new size is this row's end.
    m_ends.append(m_text.size());
}

DateList DateList::reordered(const QList<qint64> &ids) const
{
    // Maps ids to rows once, so each lookup avoids a scan of the list.
    QHash<qint64, qsizetype> rowOf;
    rowOf.reserve(size());
    for (qsizetype row = 0; row < size(); ++row)
        rowOf.insert(m_ids[row], row);
    DateList result;
    result.reserve(ids.size(), m_text.size());
    // An id given twice yields its row twice.
    for (const qint64 id : ids) {
        const auto found = rowOf.constFind(id);
        if (found == rowOf.constEnd())
            continue;
        const qsizetype begin = *found == 0 ? 0 : m_ends[*found - 1];
        result.append(id, m_text.constData() + begin, m_ends[*found] - begin);
    }
    return result;
}
