/*
 * Checks which days of earlier years are remembered on a given day, above all around 29 February.
 * Each result is flattened to "date:years ago", so one list comparison covers the dates, the
 * counts and their order.
 */
#include "ui/glance/anniversaries.h"

#include <QTest>

namespace {

QStringList texts(std::initializer_list<const char *> items)
{
    QStringList list;
    for (const char *item : items)
        list << QString::fromLatin1(item);
    return list;
}

} // namespace

class AnniversariesTest : public QObject
{
    Q_OBJECT

private slots:
    void daysRemembered_data();
    void daysRemembered();
};

void AnniversariesTest::daysRemembered_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("firstYear");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("nominal: the same day, newest first")
        << QDate(2026, 3, 5) << 2023 << texts({"2025-03-05:1", "2024-03-05:2", "2023-03-05:3"});
    QTest::newRow("nominal: nothing before the first year") << QDate(2026, 3, 5) << 2026 << QStringList{};
    QTest::newRow("leap: 29 February in a leap year remembers only the 29ths")
        << QDate(2028, 2, 29) << 2019 << texts({"2024-02-29:4", "2020-02-29:8"});
    // 2025 has no 29 February, so 2024 gives both its 29th and its 28th, each one year ago and the
    // later first; 2023 gives its 28th alone.
    QTest::newRow("leap: 28 February without a 29th remembers the 29ths of leap years too")
        << QDate(2025, 2, 28) << 2023 << texts({"2024-02-29:1", "2024-02-28:1", "2023-02-28:2"});
    // 2024 had a 29th, yet it is missing here: 2028 has one of its own, the next day.
    QTest::newRow("leap: 28 February of a leap year leaves the 29ths to tomorrow")
        << QDate(2028, 2, 28) << 2024 << texts({"2027-02-28:1", "2026-02-28:2", "2025-02-28:3", "2024-02-28:4"});
    QTest::newRow("robustness: no valid today") << QDate() << 2020 << QStringList{};
}

void AnniversariesTest::daysRemembered()
{
    QFETCH(QDate, today);
    QFETCH(int, firstYear);
    QStringList days;
    for (const Anniversaries::Day &day : Anniversaries::of(today, firstYear))
        days << day.date.toString(Qt::ISODate) + QLatin1Char(':') + QString::number(day.yearsAgo);
    QTEST(days, "expected");
}

QTEST_GUILESS_MAIN(AnniversariesTest)
#include "anniversaries_test.moc"
