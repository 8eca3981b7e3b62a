/*
 * Draws monthly entry counts as grouped bars, one set of bars for each year. setMonths builds a
 * whole new chart from the data, swaps it into the view and renews the accessible name, so nothing
 * of an earlier chart carries over. The data is also kept, because describe() reads it for that
 * name.
 */
#include "ui/glance/monthchart.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QLocale>
#include <QValueAxis>
#include <QVBoxLayout>

namespace {

// The years in steps of one blue, the latest the darkest, so they read without colour vision.
const QColor YearColours[] = {QColor(0x9e, 0xca, 0xe1), QColor(0x42, 0x92, 0xc6), QColor(0x08, 0x45, 0x94)};

} // namespace

MonthChart::MonthChart(QWidget *parent) : QWidget(parent), m_view(new QChartView(this))
{
    setObjectName(QStringLiteral("monthChart"));
    m_view->setRenderHint(QPainter::Antialiasing);
    m_view->setMinimumHeight(220);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
}

void MonthChart::setMonths(const QMap<int, QList<int>> &perMonth)
{
    m_perMonth = perMonth;
    auto *chart = new QChart;
    chart->setTitle(QStringLiteral("Entries per month"));
    chart->legend()->setAlignment(Qt::AlignBottom);
    // The chart follows the desktop's light or dark theme.
    chart->setTheme(palette().color(QPalette::Window).lightness() > 128 ? QChart::ChartThemeLight
                                                                          : QChart::ChartThemeDark);
    auto *series = new QBarSeries;
    int most = 0;
    // The map runs from the earliest year to the latest, and a later start in the colours lets the
    // last year be the darkest: one year uses 2, two years use 1 and 2, three use 0, 1 and 2.
    // Years beyond the third stay at 2.
    int shade = std::max(0, 3 - static_cast<int>(perMonth.size()));
    for (auto year = perMonth.cbegin(); year != perMonth.cend(); ++year) {
        auto *set = new QBarSet(QString::number(year.key()));
        set->setColor(YearColours[std::min(shade++, 2)]);
        for (const int count : year.value()) {
            *set << count;
            most = std::max(most, count);
        }
        series->append(set);
    }
    chart->addSeries(series);
    QStringList months;
    const QLocale locale;
    for (int month = 1; month <= 12; ++month)
        months << locale.standaloneMonthName(month, QLocale::ShortFormat);
    auto *axisX = new QBarCategoryAxis;
    axisX->append(months);
    chart->addAxis(axisX, Qt::AlignBottom);
    // An axis can only be attached when it and the series already belong to the chart, hence
    // addSeries and addAxis before this.
    series->attachAxis(axisX);
    auto *axisY = new QValueAxis;
    axisY->setLabelFormat(QStringLiteral("%d"));
    // At least 4, so that a diary without entries gets a usable scale and not the empty range 0 to
    // 0.
    axisY->setRange(0, std::max(most, 4));
    // Whole numbers of entries at round steps.
    axisY->applyNiceNumbers();
    chart->addAxis(axisY, Qt::AlignLeft);
    series->attachAxis(axisY);
    QChart *old = m_view->chart();
    m_view->setChart(chart);
    // setChart hands the previous chart back to the caller, so without this every update would
    // leak one.
    delete old;
    setAccessibleName(describe().join(QStringLiteral("; ")));
}

QStringList MonthChart::describe() const
{
    QStringList lines;
    for (auto year = m_perMonth.cbegin(); year != m_perMonth.cend(); ++year) {
        QStringList counts;
        for (const int count : year.value())
            counts << QString::number(count);
        lines << QString::number(year.key()) + QStringLiteral(": ") + counts.join(QLatin1Char(' '));
    }
    return lines;
}
