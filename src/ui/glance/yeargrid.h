#pragma once

#include "ui/glance/daytally.h"

#include <QColor>
#include <QDate>
#include <QMap>
#include <QWidget>

/** A year at a glance: one small square a day, the weeks as columns and the days of the week
 *  as rows (the locale's first day on top), each day shaded by the words written that day,
 *  today outlined. Pointing at a day tells its date and counts; a click on a day says so.
 *
 *  The shades are steps of one blue, told apart by lightness alone, so that they read for
 *  people who do not see every colour; on a dark desktop theme the steps run the other way,
 *  so that more words always stand out more from the background. */
class YearGrid : public QWidget
{
    Q_OBJECT

public:
    /** The shades beyond "no entry": a day with words in the last one has at least
     *  WordSteps[Shades - 2] of them. */
    static constexpr int Shades = 4;
    static constexpr int WordSteps[Shades - 1] = {250, 500, 1000};

    explicit YearGrid(QWidget *parent = nullptr);

    /** Shows the year with its written days; without words, every written day has one shade. */
    void setYear(int year, const QMap<QDate, DayTally> &days, bool wordsCounted, const QDate &today);
    int year() const { return m_year; }

    /** The shade of a day: 0 for no entry, up to Shades. */
    int shadeOf(const QDate &date) const;
    /** The square of a day in the widget; empty for a day outside the year. */
    QRect cellRect(const QDate &date) const;
    /** The day under a point; invalid outside the squares. */
    QDate dateAt(const QPoint &point) const;
    /** What pointing at a day tells. */
    QString toolTipFor(const QDate &date) const;
    /** The day the keys stand on: the arrows move it a day (up, down) or a week (left, right),
     *  Enter or Space opens it as a click does. */
    QDate currentDate() const { return m_current; }
    /** The colour of a shade on this widget's palette. */
    QColor colourOf(int shade) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void dayClicked(const QDate &date);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    /** The column and row of a day. */
    QPoint gridPosition(const QDate &date) const;
    int columns() const;

    int m_year = 0;
    QMap<QDate, DayTally> m_days;
    bool m_wordsCounted = true;
    QDate m_today;
    QDate m_current;
};
