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
    for (const QString &format : {QStringLiteral("MM-dd-yyyy"), QStringLiteral("yyyy-MM-dd")}) {
        const QDate date = QDate::fromString(text, format);
        if (date.isValid())
            return date;
    }
    const QLocale locale = QLocale::system();
    const QString shortFormat = locale.dateFormat(QLocale::ShortFormat);
    return withFullYear(locale.toDate(text, shortFormat), shortFormat);
}

QString of(const QString &entryDate, qint64 rowId)
{
    const QDate date = dateOf(entryDate);
    const QString prefix = date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QStringLiteral("~");
    return prefix + QLatin1Char('|') + QStringLiteral("%1").arg(rowId, 16, 10, QLatin1Char('0'));
}

} // namespace SortKey
