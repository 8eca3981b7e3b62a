#pragma once

#include <QByteArrayView>
#include <QDate>
#include <QString>

/** The order of the diary: by the date an "Entry Date" text names, when it reads as a date in
 *  one of the forms the program writes, tried in this order: the short date of the locale
 *  (QLocale(), the system's unless a default is set), yyyy-mm-dd, mm-dd-yyyy; texts
 *  that read as no date come after all dates; ties keep the order of creation. */
namespace SortKey {

/** The date a text names, or an invalid date. */
QDate dateOf(const QString &entryDate);

/** The key that sorts a record: its date (or a mark after every date) and its row id, so that
 *  every key is unique and a plain ORDER BY gives the diary's order. */
QString of(const QString &entryDate, qint64 rowId);

/** The key of a row whose date another copy of the diary read already: "2026-03-05", or "~"
 *  for none, as the head of that copy's key gives it. */
QString withDate(const QString &date, qint64 rowId);

/** The date at the head of a key ("2026-03-05", or "~"); empty when the key has none. */
QString dateOfKey(QByteArrayView key);

} // namespace SortKey
