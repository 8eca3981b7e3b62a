#include "store/sortkey.h"

#include <QLocale>

namespace SortKey {
namespace {

// A short date format with a two-digit year reads "26" as 1926; a diary's dates are of the
// last and the coming decades, so such years move to the century that keeps them near today.
QDate withFullYear(QDate date, const QString &format)
{
    if (!date.isValid() || format.contains(QLatin1String("yyyy")))
        return date;
    const int pivot = QDate::currentDate().year() + 20;
    while (date.year() + 100 <= pivot)
        date = date.addYears(100);
    return date;
}

} // namespace

QDate dateOf(const QString &entryDate)
{
    const QString text = entryDate.trimmed();
    if (text.isEmpty())
        return QDate();
    // First the form the program itself writes for a new entry, so that in a day-first locale
    // with hyphens (dd-MM-yyyy) a new entry's date is never read month first; then ISO; then
    // the form "Change date" proposes.
    const QLocale locale;
    const QString shortFormat = locale.dateFormat(QLocale::ShortFormat);
    const QDate local = withFullYear(locale.toDate(text, shortFormat), shortFormat);
    if (local.isValid())
        return local;
    for (const QString &format : {QStringLiteral("yyyy-MM-dd"), QStringLiteral("MM-dd-yyyy")}) {
        const QDate date = QDate::fromString(text, format);
        if (date.isValid())
            return date;
    }
    return QDate();
}

QString of(const QString &entryDate, qint64 rowId)
{
    const QDate date = dateOf(entryDate);
    return withDate(date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QStringLiteral("~"), rowId);
}

QString withDate(const QString &date, qint64 rowId)
{
    return date + QLatin1Char('|') + QStringLiteral("%1").arg(rowId, 16, 10, QLatin1Char('0'));
}

QString dateOfKey(QByteArrayView key)
{
    const qsizetype bar = key.indexOf('|');
    if (bar <= 0)
        return QString();
    const QString date = QString::fromLatin1(key.first(bar));
    if (date == QLatin1String("~") || QDate::fromString(date, QStringLiteral("yyyy-MM-dd")).isValid())
        return date;
    return QString();
}

} // namespace SortKey
