#pragma once

#include "ui/glance/diaryfigures.h"
#include "ui/glance/diaryglance.h"

#include <QWidget>

class MonthChart;
class QCalendarWidget;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QTabWidget;
class QToolButton;
class YearGrid;

/** The "Calendar" window: a tool window of the main window with four pages, the month with its
 *  written days in bold and the entries of the chosen day, the year as a grid of shaded days,
 *  the entries of today's date in earlier years, and the diary's figures. It shows what it is
 *  given and tells what the person does; GlanceController reads the diary for it. */
class GlanceWindow : public QWidget
{
    Q_OBJECT

public:
    enum Page { MonthPage, YearPage, OnThisDayPage, FiguresPage };

    explicit GlanceWindow(QWidget *parent);

    /** Marks the written days of the month shown in bold; the others plain. */
    void setMonthMarks(const QMap<QDate, DayTally> &days);
    /** Lists the entries of the chosen day. */
    void setDayRows(const QDate &date, const QList<DiaryGlance::Row> &rows);
    void setYear(int year, const QMap<QDate, DayTally> &days, bool wordsCounted, const QDate &today);
    void setOnThisDay(const QDate &today, const QList<DiaryGlance::Row> &rows);
    void setFigures(const DiaryFigures &figures, bool wordsCounted, bool locked);
    /** A line under the pages: why something cannot be shown; empty when all is well. */
    void setStatus(const QString &text);

    /** The entry a row of a list stands for. */
    static qint64 idOf(const QListWidgetItem *item);
    /** How a row shows an entry. */
    static QString rowText(const DiaryGlance::Row &row, bool withYearsAgo);

    QTabWidget *pages;
    QCalendarWidget *calendar;
    QLabel *dayTitle;
    QListWidget *dayList;
    QToolButton *previousYear;
    QLabel *yearTitle;
    QToolButton *nextYear;
    YearGrid *yearGrid;
    QLabel *yearSummary;
    QLabel *onThisDayTitle;
    QListWidget *onThisDayList;
    QLabel *figuresText;
    MonthChart *chart;
    QLabel *status;

signals:
    /** The calendar shows another month. */
    void monthShown(int year, int month);
    /** The person chose a day in the calendar (selected, or clicked: then clicked is true). */
    void daySelected(const QDate &date);
    void dayClicked(const QDate &date);
    /** Arrows of the year's page: one year back (-1) or on (+1). */
    void yearStepped(int by);
    /** A click on a day of the year's grid. */
    void yearDayClicked(const QDate &date);
    /** Enter or a double-click on a row. */
    void entryChosen(qint64 id);
    void pageShown(int page);
    /** The window came to the front. */
    void activated();
    /** F1: the guide's section on this window. */
    void helpRequested();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *makeMonthPage();
    QWidget *makeYearPage();
    QWidget *makeOnThisDayPage();
    QWidget *makeFiguresPage();
    void fillList(QListWidget *list, const QList<DiaryGlance::Row> &rows, bool withYearsAgo);

    QList<QDate> m_marked;
};
