/*
 * Links the calendar window to the diary: signals from the window lead to reads through the glance
 * object, and the results go back through the window's setters. showPage is the gate for a page
 * being shown or refreshed; it compares a stamp taken now with the one kept for that page and
 * skips the read when they agree. Paging the month, choosing a day and stepping the year bypass
 * that gate and read at once. The window is created by the first showWindow, and the reading
 * methods return early while it is missing.
 */
#include "ui/glance/glancecontroller.h"

#include "platform/clock.h"
#include "store/diarystore.h"
#include "ui/glance/glancewindow.h"

#include <QCalendarWidget>
#include <QTabWidget>

GlanceController::GlanceController(DiaryStore &store, const Clock &clock, QWidget *mainWindow)
    : QObject(mainWindow), m_store(store), m_clock(clock), m_mainWindow(mainWindow), m_glance(store)
{
}

GlanceWindow *GlanceController::window() const
{
    return m_window;
}

QString GlanceController::helpSection()
{
    return QStringLiteral("The diary at a glance");
}

// Having today's date in the stamp makes pages outdated at midnight too: a window left open from
// the 4th to the 5th reads its page again at the next refresh, even if nothing was written.
GlanceController::Stamp GlanceController::stamp() const
{
    return Stamp{m_store.writeCount(), m_store.fileGeneration(), m_store.dataVersion(), m_store.wordsCounted(),
                 m_store.isLocked(),
                 m_store.recordCount(), m_clock.today()};
}

void GlanceController::showWindow()
{
    if (!m_window) {
        m_window = new GlanceWindow(m_mainWindow);
        const QDate today = m_clock.today();
        m_year = today.year();
        // Selected before the signals are connected, so this first choice triggers no read;
        // showPage at the end does the first one.
        m_window->calendar->setSelectedDate(today);
        connect(m_window, &GlanceWindow::monthShown, this, &GlanceController::showMonth);
        connect(m_window, &GlanceWindow::daySelected, this, &GlanceController::showDay);
        connect(m_window, &GlanceWindow::dayClicked, this, &GlanceController::openDay);
        connect(m_window, &GlanceWindow::yearDayClicked, this, &GlanceController::openDay);
        connect(m_window, &GlanceWindow::entryChosen, this, &GlanceController::openEntry);
        connect(m_window, &GlanceWindow::yearStepped, this, [this](int by) { showYear(m_year + by); });
        connect(m_window, &GlanceWindow::pageShown, this, [this](int page) { showPage(page); });
        connect(m_window, &GlanceWindow::helpRequested, this, &GlanceController::helpRequested);
        // Another program may have written to the diary while the person was away from the window.
        connect(m_window, &GlanceWindow::activated, this, &GlanceController::refresh);
        // First shown over the main window, a little in from its corner, so both stay in view.
        m_window->move(m_mainWindow->frameGeometry().topLeft() + QPoint(60, 60));
        m_window->resize(m_window->sizeHint().expandedTo(QSize(560, 460)));
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    showPage(m_window->pages->currentIndex());
}

void GlanceController::refresh()
{
    if (m_window && m_window->isVisible())
        showPage(m_window->pages->currentIndex());
}

void GlanceController::showPage(int page, bool always)
{
    if (!m_window || page < 0 || page >= m_read.size())
        return;
    const Stamp now = stamp();
    if (!always && m_read[page] && m_readAt[page] == now)
        return;
    m_read[page] = true;
    m_readAt[page] = now;
    // Clears the message of an earlier read; the reads below set it again if they fail.
    report(QString());
    switch (page) {
    case GlanceWindow::MonthPage:
        showMonth(m_window->calendar->yearShown(), m_window->calendar->monthShown());
        showDay(m_window->calendar->selectedDate());
        break;
    case GlanceWindow::YearPage:
        showYear(m_year);
        break;
    case GlanceWindow::OnThisDayPage: {
        const QList<DiaryGlance::Row> rows = m_glance.onThisDay(now.today);
        m_window->setOnThisDay(now.today, rows);
        report(m_glance.error());
        break;
    }
    case GlanceWindow::FiguresPage: {
        const DiaryFigures figures = m_glance.figures(now.today);
        m_window->setFigures(figures, m_store.wordsCounted(), m_store.isLocked());
        report(m_glance.error());
        break;
    }
    default:
        break;
    }
}

void GlanceController::showMonth(int year, int month)
{
    if (!m_window)
        return;
    m_window->setMonthMarks(m_glance.month(year, month));
    report(m_glance.error());
}

void GlanceController::showDay(const QDate &date)
{
    if (!m_window)
        return;
    m_window->setDayRows(date, m_glance.day(date));
    report(m_glance.error());
}

void GlanceController::showYear(int year)
{
    // A year outside 1 to 9999 is refused before m_year changes, so stepping on from 9999 leaves
    // the year, its title and its grid as they are.
    if (!m_window || year < 1 || year > 9999)
        return;
    m_year = year;
    m_window->setYear(year, m_glance.year(year), m_store.wordsCounted(), m_clock.today());
    report(m_glance.error());
    // The year's page was read for this year now; paging to another is a read of its own.
    m_readAt[GlanceWindow::YearPage] = stamp();
}

void GlanceController::openDay(const QDate &date)
{
    if (!m_window || !date.isValid())
        return;
    const QList<DiaryGlance::Row> rows = m_glance.day(date);
    // The error is checked before the rows, since a failed read must not pass for a day without
    // entries.
    if (!m_glance.error().isEmpty()) {
        report(m_glance.error());
        return;
    }
    if (rows.size() == 1) {
        openEntry(rows.first().id);
        return;
    }
    // A day without entries in the year's grid opens nothing and leaves the grid in view.
    if (rows.isEmpty() && m_window->pages->currentIndex() != GlanceWindow::MonthPage)
        return;
    // Several entries: the day is shown in the month with its rows, to choose from.
    if (m_window->pages->currentIndex() != GlanceWindow::MonthPage)
        m_window->pages->setCurrentIndex(GlanceWindow::MonthPage);
    // Choosing another date makes the calendar signal daySelected, which lists the rows through
    // showDay. For the date already selected it signals nothing, so showDay is called directly.
    if (m_window->calendar->selectedDate() != date)
        m_window->calendar->setSelectedDate(date);
    else
        showDay(date);
}

void GlanceController::openEntry(qint64 id)
{
    // An id of 0 is what idOf gives for a missing row, so it opens nothing.
    if (id != 0)
        emit entryChosen(DiaryStore::bookmarkOf(id));
}

void GlanceController::report(const QString &error)
{
    if (m_window)
        m_window->setStatus(error.isEmpty() ? QString() : QStringLiteral("The diary could not be read: ") + error);
}
