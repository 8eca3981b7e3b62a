#pragma once

#include <QList>
#include <QMap>
#include <QWidget>

class QChartView;

/** The entries of each month of the last years as bars, one colour a year, drawn by Qt Charts. */
class MonthChart : public QWidget
{
    Q_OBJECT

public:
    explicit MonthChart(QWidget *parent = nullptr);

    /** Shows the entries per month (index 0 is January) of each year. */
    void setMonths(const QMap<int, QList<int>> &perMonth);
    /** What the chart shows, year by year: "2026: 1 0 3 ...", for tests and the accessible name. */
    QStringList describe() const;

private:
    QChartView *m_view;
    QMap<int, QList<int>> m_perMonth;
};
