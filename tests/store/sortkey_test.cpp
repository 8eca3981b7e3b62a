/*
 * Checks reading dates from typed text and sorting by the keys built from them. The _data method
 * fills a table, and QtTest runs the method of the same name once per row.
 */
#include "store/sortkey.h"

#include <QLocale>
#include <QTest>

class SortKeyTest : public QObject
{
    Q_OBJECT

private slots:
    void dateOf_data();
    void dateOf();
    void keysOrderByDateThenCreation();
};

void SortKeyTest::dateOf_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date");
    QTest::newRow("mm-dd-yyyy") << QStringLiteral("12-13-2026") << QDate(2026, 12, 13);
    QTest::newRow("yyyy-mm-dd") << QStringLiteral("2026-01-02") << QDate(2026, 1, 2);
    // The text is made with the running system's locale, so the row fits whatever short format the
    // machine uses.
    QTest::newRow("locale short date")
        << QLocale::system().toString(QDate(2025, 3, 4), QLocale::ShortFormat) << QDate(2025, 3, 4);
    QTest::newRow("blanks around") << QStringLiteral(" 12-13-2026 ") << QDate(2026, 12, 13);
    QTest::newRow("not a date") << QStringLiteral("my birthday") << QDate();
    QTest::newRow("empty") << QString() << QDate();
    QTest::newRow("impossible day") << QStringLiteral("02-30-2026") << QDate();
}

void SortKeyTest::dateOf()
{
    QFETCH(QString, text);
    QFETCH(QDate, date);
    QCOMPARE(SortKey::dateOf(text), date);
}

void SortKeyTest::keysOrderByDateThenCreation()
{
    // The list is already in the expected order. Both spellings of 13 December 2026 count as one
    // day, so 2 comes before 10, which a bare text comparison of the numbers would reverse;
    // undated texts come last.
    const QStringList ordered = {
        SortKey::of(QStringLiteral("2019-05-01"), 9), SortKey::of(QStringLiteral("12-13-2026"), 2),
        SortKey::of(QStringLiteral("2026-12-13"), 10), SortKey::of(QStringLiteral("12-14-2026"), 1),
        SortKey::of(QStringLiteral("someday"), 3), SortKey::of(QString(), 11)};
    QStringList sorted = ordered;
    sorted.sort();
    QCOMPARE(sorted, ordered);
}

QTEST_GUILESS_MAIN(SortKeyTest)
#include "sortkey_test.moc"
