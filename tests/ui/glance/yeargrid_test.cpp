/*
 * Checks YearGrid from outside: a test hands setYear a year, the tallies by day, whether words are
 * counted and a current date, then compares what the grid reports for single days. Layout is read
 * through cellRect and dateAt, shading through shadeOf and colourOf, and wording through
 * toolTipFor. Mouse and key events are simulated, and the dayClicked signal is recorded. Each test
 * builds its own grid, so the state they share is the default QLocale.
 */
#include "ui/glance/yeargrid.h"

#include <QSignalSpy>
#include <QTest>

class YearGridTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void weeksAreColumns_data();
    void weeksAreColumns();
    void everyDayIsFoundUnderItsSquare();
    void shadeFollowsTheWords_data();
    void shadeFollowsTheWords();
    void shadesAreOneHueInStepsOnLightAndDark_data();
    void shadesAreOneHueInStepsOnLightAndDark();
    void pointingTellsDateAndCounts();
    void clickTellsTheDay();
    void keysMoveByDayAndWeekAndOpen();
};

// Qt Test runs this after every test function and every data row, so a locale set by one row
// cannot reach the next.
void YearGridTest::cleanup()
{
    QLocale::setDefault(QLocale::c());
}

// Columns and rows count from 0, and rows count from the locale's first weekday. A Thursday is
// therefore row 3 when weeks start on Monday and row 4 when they start on Sunday.
void YearGridTest::weeksAreColumns_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("row");

    const QLocale monday(QLocale::English, QLocale::UnitedKingdom);
    const QLocale sunday(QLocale::English, QLocale::UnitedStates);
    // 1 January 2026 is a Thursday.
    QTest::newRow("Monday first: 1 January") << monday << QDate(2026, 1, 1) << 0 << 3;
    QTest::newRow("Monday first: the first Monday starts the second week") << monday << QDate(2026, 1, 5) << 1 << 0;
    // Day 365 lies 364 days after 1 January, which itself sits 3 rows down: 364 + 3 = 367, and 367
    // / 7 gives column 52, remainder 3.
    QTest::newRow("Monday first: 31 December") << monday << QDate(2026, 12, 31) << 52 << 3;
    QTest::newRow("Sunday first: 1 January") << sunday << QDate(2026, 1, 1) << 0 << 4;
    QTest::newRow("Sunday first: the first Sunday starts the second week") << sunday << QDate(2026, 1, 4) << 1 << 0;
    // 1 January 2024 is a Monday, so nothing is added: 365 / 7 gives column 52, remainder 1, a
    // Tuesday.
    QTest::newRow("leap year: 31 December 2024 is day 366") << monday << QDate(2024, 12, 31) << 52 << 1;
}

void YearGridTest::weeksAreColumns()
{
    QFETCH(QLocale, locale);
    QFETCH(QDate, date);
    QFETCH(int, column);
    QFETCH(int, row);
    // The grid is passed no locale, so the default has to be in place before it is built.
    QLocale::setDefault(locale);
    YearGrid grid;
    grid.setYear(date.year(), {}, true, QDate(2026, 3, 5));
    const QRect first = grid.cellRect(QDate(date.year(), 1, 1));
    const QRect cell = grid.cellRect(date);
    // 8 January is one week after 1 January, in the same row of the next column, so the difference
    // is a square plus its gap.
    const int step = grid.cellRect(QDate(date.year(), 1, 8)).left() - first.left();
    // Proves there is a gap, and that the divisions below do not divide by zero.
    QVERIFY(step > cell.width());
    QCOMPARE((cell.left() - first.left()) / step, column);
    // The rows are the days of the week from the locale's first: the first seven days of the
    // year fill all seven, the top one among them.
    int top = first.top();
    for (int day = 1; day <= 7; ++day)
        top = qMin(top, grid.cellRect(QDate(date.year(), 1, day)).top());
    // The horizontal step is used for the rows as well, so this also expects the same spacing
    // downwards.
    QCOMPARE((cell.top() - top) / step, row);
    QVERIFY(grid.sizeHint().width() >= cell.right());
    QVERIFY(!grid.cellRect(QDate(date.year() + 1, 1, 1)).isValid());
}

// Goes from date to square and back for a whole leap year. The set of corners shows that no two
// days share a square.
void YearGridTest::everyDayIsFoundUnderItsSquare()
{
    YearGrid grid;
    grid.setYear(2024, {}, true, QDate(2024, 6, 1));
    QSet<QPoint> seen;
    for (QDate date(2024, 1, 1); date.year() == 2024; date = date.addDays(1)) {
        // QRect::topRight() is still inside the square, so the point 2 to its right is the second
        // pixel beyond it.
        const QRect cell = grid.cellRect(date);
        QCOMPARE(grid.dateAt(cell.center()), date);
        QVERIFY(!seen.contains(cell.topLeft()));
        seen.insert(cell.topLeft());
        // The gap beside a square belongs to no day.
        QVERIFY(!grid.dateAt(cell.topRight() + QPoint(2, 0)).isValid());
    }
    QCOMPARE(seen.size(), 366);
    QVERIFY(!grid.dateAt(QPoint(0, 0)).isValid());
}

// The rows 249 and 250, and 999 and 1000, stand on either side of a change of shade.
void YearGridTest::shadeFollowsTheWords_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("words");
    QTest::addColumn<bool>("counted");
    QTest::addColumn<int>("shade");

    QTest::newRow("no entry") << 0 << 0 << true << 0;
    QTest::newRow("an empty entry is still a written day") << 1 << 0 << true << 1;
    QTest::newRow("a few words") << 1 << 249 << true << 1;
    QTest::newRow("the second step") << 2 << 250 << true << 2;
    QTest::newRow("the third step") << 1 << 999 << true << 3;
    QTest::newRow("the most") << 3 << 1000 << true << 4;
    QTest::newRow("far beyond the last step") << 9 << 50000 << true << 4;
    // Without a word count the shade cannot follow the words, so a written day gets the fixed
    // shade 2 even with 0 words.
    QTest::newRow("words not counted: one shade for a written day") << 1 << 0 << false << 2;
}

void YearGridTest::shadeFollowsTheWords()
{
    QFETCH(int, entries);
    QFETCH(int, words);
    QFETCH(bool, counted);
    const QDate day(2026, 3, 5);
    // A day without entries is missing from the map rather than stored with zeros, so the first
    // row tests an empty map.
    QMap<QDate, DayTally> days;
    if (entries)
        days.insert(day, DayTally{entries, words, counted});
    YearGrid grid;
    grid.setYear(2026, days, counted, day);
    QTEST(grid.shadeOf(day), "shade");
    QCOMPARE(grid.shadeOf(day.addDays(1)), 0);
}

void YearGridTest::shadesAreOneHueInStepsOnLightAndDark_data()
{
    QTest::addColumn<QColor>("base");
    QTest::newRow("light theme") << QColor(Qt::white);
    QTest::newRow("dark theme") << QColor(0x20, 0x20, 0x20);
}

// Distance from the background is taken as an absolute value, because shades grow darker on white
// but lighter on the dark base.
void YearGridTest::shadesAreOneHueInStepsOnLightAndDark()
{
    QFETCH(QColor, base);
    YearGrid grid;
    QPalette palette = grid.palette();
    palette.setColor(QPalette::Base, base);
    grid.setPalette(palette);
    const int baseLightness = base.lightness();
    int lastDistance = qAbs(grid.colourOf(0).lightness() - baseLightness);
    const int hue = grid.colourOf(1).hslHue();
    for (int shade = 1; shade <= YearGrid::Shades; ++shade) {
        const QColor colour = grid.colourOf(shade);
        // One hue; each step stands further from the background than the one before, by lightness
        // alone, which every kind of colour vision tells apart.
        QVERIFY2(qAbs(colour.hslHue() - hue) <= 12, qPrintable(colour.name()));
        const int distance = qAbs(colour.lightness() - baseLightness);
        // Lightness runs from 0 to 255, and each step must be at least 16 further away than the
        // last. The message names the shade that failed.
        QVERIFY2(distance > lastDistance + 15, qPrintable(QStringLiteral("%1 %2").arg(shade).arg(colour.name())));
        lastDistance = distance;
    }
}

// The British locale fixes the order of the date and the comma in 1,640. The second day covers the
// singular forms.
void YearGridTest::pointingTellsDateAndCounts()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    YearGrid grid;
    QMap<QDate, DayTally> days;
    days.insert(QDate(2026, 3, 5), DayTally{2, 1640, true});
    days.insert(QDate(2026, 3, 6), DayTally{1, 1, true});
    grid.setYear(2026, days, true, QDate(2026, 3, 5));
    QCOMPARE(grid.toolTipFor(QDate(2026, 3, 5)), QStringLiteral("Thursday, 5 March 2026: 2 entries, 1,640 words"));
    QCOMPARE(grid.toolTipFor(QDate(2026, 3, 6)), QStringLiteral("Friday, 6 March 2026: 1 entry, 1 word"));
    QCOMPARE(grid.toolTipFor(QDate(2026, 3, 7)), QStringLiteral("Saturday, 7 March 2026: no entry"));
    // The tallies still hold their words, but the flag given to setYear alone takes them out of
    // the tip.
    grid.setYear(2026, days, false, QDate(2026, 3, 5));
    QCOMPARE(grid.toolTipFor(QDate(2026, 3, 5)), QStringLiteral("Thursday, 5 March 2026: 2 entries"));
}

void YearGridTest::clickTellsTheDay()
{
    YearGrid grid;
    grid.setYear(2026, {}, true, QDate(2026, 3, 5));
    // At its size hint the widget has room for every column, so the July square can be clicked.
    grid.resize(grid.sizeHint());
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QSignalSpy clicked(&grid, &YearGrid::dayClicked);
    QTest::mouseClick(&grid, Qt::LeftButton, {}, grid.cellRect(QDate(2026, 7, 14)).center());
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(clicked.first().first().toDate(), QDate(2026, 7, 14));
    // Between the squares nothing is clicked.
    QTest::mouseClick(&grid, Qt::LeftButton, {}, QPoint(1, 1));
    QCOMPARE(clicked.size(), 1);
}

// Down and Up move one day, Right and Left one week, as the weeks are columns.
void YearGridTest::keysMoveByDayAndWeekAndOpen()
{
    YearGrid grid;
    grid.setYear(2026, {}, true, QDate(2026, 3, 5));
    QCOMPARE(grid.currentDate(), QDate(2026, 3, 5));
    QVERIFY(grid.focusPolicy() & Qt::TabFocus);
    QSignalSpy clicked(&grid, &YearGrid::dayClicked);
    QTest::keyClick(&grid, Qt::Key_Down);
    QCOMPARE(grid.currentDate(), QDate(2026, 3, 6));
    QTest::keyClick(&grid, Qt::Key_Right);
    QCOMPARE(grid.currentDate(), QDate(2026, 3, 13));
    QTest::keyClick(&grid, Qt::Key_Left);
    QTest::keyClick(&grid, Qt::Key_Left);
    QTest::keyClick(&grid, Qt::Key_Up);
    // From 13 March two weeks back is 27 February, and one day up is the 26th.
    QCOMPARE(grid.currentDate(), QDate(2026, 2, 26));
    QCOMPARE(grid.accessibleDescription(), grid.toolTipFor(QDate(2026, 2, 26)));
    QTest::keyClick(&grid, Qt::Key_Return);
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(clicked.first().first().toDate(), QDate(2026, 2, 26));
    // The keys stop at the year's ends.
    grid.setYear(2025, {}, true, QDate(2026, 3, 5));
    // The current date given lies outside 2025, so the grid falls back to 1 January.
    QCOMPARE(grid.currentDate(), QDate(2025, 1, 1));
    QTest::keyClick(&grid, Qt::Key_Up);
    QTest::keyClick(&grid, Qt::Key_Left);
    QCOMPARE(grid.currentDate(), QDate(2025, 1, 1));
}

// The moc file is included below because the Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_MAIN(YearGridTest)
#include "yeargrid_test.moc"
