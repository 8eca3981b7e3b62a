/*
 * Draws a year as squares, one column a week and one row a weekday, shaded by the words written,
 * and reports the day that is clicked or chosen by key. setYear supplies the data and has to come
 * first: while m_year is 0 nothing is painted and no day is found. gridPosition and cellRect turn
 * a date into a place and dateAt turns a place back into a date, so they must agree on the sizes
 * and on the first weekday. Painting, tooltips, clicks and keys rest on these conversions.
 */
#include "ui/glance/yeargrid.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace {

const int Cell = 10;
const int Gap = 2;
const int Step = Cell + Gap;
// Room for the months' names above and the days' names on the left.
const int Top = 18;
const int Left = 34;
// Below the squares: the key from fewer words to more.
const int KeyHeight = 24;

// One blue in steps of lightness (after ColorBrewer's "Blues"), told apart by lightness alone,
// which every kind of colour vision reads. On a light background the steps darken, on a dark one
// they brighten, so that more words always stand further from the background.
const QColor LightSteps[YearGrid::Shades] = {QColor(0xc6, 0xdb, 0xef), QColor(0x6b, 0xae, 0xd6),
                                             QColor(0x21, 0x71, 0xb5), QColor(0x08, 0x30, 0x6b)};
const QColor DarkSteps[YearGrid::Shades] = {QColor(0x1f, 0x4e, 0x79), QColor(0x2f, 0x7f, 0xc1),
                                            QColor(0x6b, 0xae, 0xd6), QColor(0xc6, 0xdb, 0xef)};

// Qt numbers the days from 1 for Monday to 7 for Sunday, and adding 7 keeps the remainder from
// going negative: with weeks starting on Sunday, Monday gives (1 - 7 + 7) % 7 = 1 and Sunday gives
// 0.
int dayOfWeekRow(const QDate &date)
{
    const int first = static_cast<int>(QLocale().firstDayOfWeek());
    return (date.dayOfWeek() - first + 7) % 7;
}

} // namespace

YearGrid::YearGrid(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("yearGrid"));
    setAccessibleName(QStringLiteral("The year's days"));
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

void YearGrid::setYear(int year, const QMap<QDate, DayTally> &days, bool wordsCounted, const QDate &today)
{
    m_year = year;
    m_days = days;
    m_wordsCounted = wordsCounted;
    m_today = today;
    // The day reached by keys survives a refresh of the same year. For another year it moves to
    // today, or to 1 January if today is not in that year, so m_current stays within m_year.
    if (m_current.year() != year)
        m_current = today.year() == year ? today : QDate(year, 1, 1);
    setAccessibleDescription(toolTipFor(m_current));
    updateGeometry();
    update();
}

// Counts up to the column of 31 December. That makes 53, or 54 when a leap year begins in the last
// row: (365 + 6) / 7 = 53, plus 1. Before a year is set, 53 serves the size hint.
int YearGrid::columns() const
{
    if (m_year == 0)
        return 53;
    return gridPosition(QDate(m_year, 12, 31)).x() + 1;
}

// Counts days from the top of the first column, which may lie before 1 January. If the year starts
// in row 2, 10 January has index 9 + 2 = 11 and lands in column 1, row 4. The date must lie in
// m_year; cellRect checks that.
QPoint YearGrid::gridPosition(const QDate &date) const
{
    const QDate first(m_year, 1, 1);
    const int offset = dayOfWeekRow(first);
    const int index = static_cast<int>(first.daysTo(date)) + offset;
    return QPoint(index / 7, index % 7);
}

QRect YearGrid::cellRect(const QDate &date) const
{
    if (!date.isValid() || date.year() != m_year)
        return QRect();
    const QPoint at = gridPosition(date);
    return QRect(Left + at.x() * Step, Top + at.y() * Step, Cell, Cell);
}

QDate YearGrid::dateAt(const QPoint &point) const
{
    // Points left of or above the squares are turned away first, because integer division rounds
    // towards zero and would put some of them in column or row 0.
    if (m_year == 0 || point.x() < Left || point.y() < Top)
        return QDate();
    const int column = (point.x() - Left) / Step;
    const int row = (point.y() - Top) / Step;
    // Gaps belong to no day: x = 45 is 11 pixels in, and 11 % 12 is not below 10. Rows from 7 on
    // lie below the squares.
    if (row >= 7 || (point.x() - Left) % Step >= Cell || (point.y() - Top) % Step >= Cell)
        return QDate();
    const QDate first(m_year, 1, 1);
    const QDate date = first.addDays(column * 7 + row - dayOfWeekRow(first));
    return date.year() == m_year ? date : QDate();
}

int YearGrid::shadeOf(const QDate &date) const
{
    const auto day = m_days.constFind(date);
    if (day == m_days.constEnd() || day->entries == 0)
        return 0;
    // Without the words, a written day is only a written day.
    if (!m_wordsCounted || !day->wordsKnown)
        return 2;
    // A written day with known words has at least shade 1 and gains one for each step reached, so
    // reaching two steps gives 3.
    int shade = 1;
    for (const int step : WordSteps)
        if (day->words >= step)
            ++shade;
    return shade;
}

QColor YearGrid::colourOf(int shade) const
{
    const QColor background = palette().color(QPalette::Base);
    if (shade <= 0)
        // A day without an entry: a little off the background, so the year's shape shows.
        return background.lightness() > 128 ? background.darker(108) : background.lighter(150);
    const int step = qMin(shade, Shades) - 1;
    return background.lightness() > 128 ? LightSteps[step] : DarkSteps[step];
}

QString YearGrid::toolTipFor(const QDate &date) const
{
    const QString day = QLocale().toString(date, QLocale::LongFormat);
    const auto found = m_days.constFind(date);
    if (found == m_days.constEnd() || found->entries == 0)
        return day + QStringLiteral(": no entry");
    QString text = day + (found->entries == 1 ? QStringLiteral(": 1 entry") : QStringLiteral(": %1 entries").arg(found->entries));
    if (m_wordsCounted && found->wordsKnown)
        text += found->words == 1 ? QStringLiteral(", 1 word") : QStringLiteral(", %1 words").arg(QLocale().toString(found->words));
    return text;
}

QSize YearGrid::sizeHint() const
{
    return QSize(Left + columns() * Step, Top + 7 * Step + KeyHeight);
}

bool YearGrid::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QDate date = dateAt(help->pos());
        // The square is passed along as the tip's area, so the tip goes away once the pointer
        // leaves that day.
        if (date.isValid())
            QToolTip::showText(help->globalPos(), toolTipFor(date), this, cellRect(date));
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

void YearGrid::mouseReleaseEvent(QMouseEvent *event)
{
    const QDate date = dateAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && date.isValid())
        emit dayClicked(date);
    QWidget::mouseReleaseEvent(event);
}

void YearGrid::keyPressEvent(QKeyEvent *event)
{
    if (m_year == 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    int days = 0;
    switch (event->key()) {
    case Qt::Key_Up:
        days = -1;
        break;
    case Qt::Key_Down:
        days = 1;
        break;
    case Qt::Key_Left:
        days = -7;
        break;
    case Qt::Key_Right:
        days = 7;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        emit dayClicked(m_current);
        return;
    default:
        // Passed on so that Escape and F1 reach the window, which handles them.
        QWidget::keyPressEvent(event);
        return;
    }
    // Up and Down move by a day, Left and Right by a week, as a column is a week. A step out of
    // the year is dropped: Right on 28 December would reach 4 January, so the day stays.
    const QDate next = m_current.addDays(days);
    if (next.year() != m_year)
        return;
    m_current = next;
    // What pointing would tell is told for the day the keys reach, and read out by a screen reader.
    setAccessibleDescription(toolTipFor(m_current));
    QToolTip::showText(mapToGlobal(cellRect(m_current).bottomRight()), toolTipFor(m_current), this);
    update();
}

void YearGrid::paintEvent(QPaintEvent *)
{
    if (m_year == 0)
        return;
    QPainter painter(this);
    const QLocale locale;
    const QColor text = palette().color(QPalette::WindowText);
    QFont small = font();
    // A font sized in pixels reports a point size of -1; the floor of 6 covers that as well as
    // very small fonts.
    small.setPointSizeF(qMax(6.0, small.pointSizeF() * 0.8));
    painter.setFont(small);
    painter.setPen(text);
    // The months' names over the week of their first day.
    for (int month = 1; month <= 12; ++month) {
        // A month covers at least 28 days, so the next name starts four or more columns on and a
        // width of four steps keeps the names apart.
        const QRect cell = cellRect(QDate(m_year, month, 1));
        painter.drawText(QRect(cell.left(), 0, 4 * Step, Top - 2), Qt::AlignLeft | Qt::AlignBottom,
                         locale.standaloneMonthName(month, QLocale::ShortFormat));
    }
    // Every other day of the week names its row.
    const int first = static_cast<int>(locale.firstDayOfWeek());
    for (int row = 1; row < 7; row += 2) {
        // Undoes dayOfWeekRow: with Monday first, row 1 gives (0 + 1) % 7 + 1 = 2, Tuesday; with
        // Sunday first it gives 1, Monday.
        const int day = (first - 1 + row) % 7 + 1;
        painter.drawText(QRect(0, Top + row * Step - 2, Left - 4, Cell + 4), Qt::AlignRight | Qt::AlignVCenter,
                         locale.standaloneDayName(day, QLocale::ShortFormat));
    }
    const QColor edge = palette().color(QPalette::Mid);
    for (QDate date(m_year, 1, 1); date.year() == m_year; date = date.addDays(1)) {
        const QRect cell = cellRect(date);
        painter.fillRect(cell, colourOf(shadeOf(date)));
        painter.setPen(edge);
        // An outline drawn by drawRect reaches one pixel past the rectangle's width and height, so
        // it is trimmed by one to stay on the square.
        painter.drawRect(cell.adjusted(0, 0, -1, -1));
    }
    if (m_today.year() == m_year) {
        QPen outline(text);
        outline.setWidth(2);
        painter.setPen(outline);
        painter.drawRect(cellRect(m_today).adjusted(-1, -1, 0, 0));
    }
    if (hasFocus()) {
        QPen dashed(palette().color(QPalette::Highlight));
        dashed.setStyle(Qt::DotLine);
        painter.setPen(dashed);
        painter.drawRect(cellRect(m_current).adjusted(-2, -2, 1, 1));
    }
    // The key: the shades in order, from none to the most words.
    const int keyTop = Top + 7 * Step + 6;
    painter.setPen(text);
    const QString fewer = m_wordsCounted ? QStringLiteral("Fewer words") : QStringLiteral("No entry");
    const int fewerWidth = painter.fontMetrics().horizontalAdvance(fewer);
    painter.drawText(QRect(Left, keyTop, fewerWidth + 2, Cell + 2), Qt::AlignLeft | Qt::AlignVCenter, fewer);
    int x = Left + fewerWidth + 6;
    // Without word counts shadeOf returns only 0 or 2, so the key shows just these two.
    const QList<int> shown = m_wordsCounted ? QList<int>{0, 1, 2, 3, 4} : QList<int>{0, 2};
    for (const int shade : shown) {
        const QRect cell(x, keyTop + 1, Cell, Cell);
        painter.fillRect(cell, colourOf(shade));
        painter.setPen(edge);
        painter.drawRect(cell.adjusted(0, 0, -1, -1));
        x += Step;
    }
    painter.setPen(text);
    painter.drawText(QRect(x + 3, keyTop, 200, Cell + 2), Qt::AlignLeft | Qt::AlignVCenter,
                     m_wordsCounted ? QStringLiteral("More words") : QStringLiteral("Written"));
}
