/*
 * Builds the four pages of the calendar window and turns what is done in them into signals. The
 * constructor creates the widgets once; afterwards the setters replace texts, marks, rows and
 * chart data, so they can be called again and again. Data comes in through the setters, and
 * signals carry out a date, a page index, a step or an entry id; no diary is read here. The lists
 * keep an entry's id in the item's user data, which links a row back to its entry. F1 and Escape
 * are handled by the window itself.
 */
#include "ui/glance/glancewindow.h"

#include "ui/glance/monthchart.h"
#include "ui/glance/yeargrid.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QTabWidget>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QListWidget *makeList(const char *name, const QString &accessibleName, QWidget *parent)
{
    auto *list = new QListWidget(parent);
    list->setObjectName(QLatin1String(name));
    list->setAccessibleName(accessibleName);
    list->setUniformItemSizes(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    return list;
}

// Only exactly 1 takes the singular, and other numbers follow the locale's grouping: 0 gives "0
// entries", 1 gives "1 entry", and 1200 gives "1,200 entries" in an English locale.
QString count(qint64 n, const QString &one, const QString &many)
{
    return n == 1 ? QStringLiteral("1 ") + one : QLocale().toString(n) + QLatin1Char(' ') + many;
}

QString dayText(const QDate &date)
{
    return date.isValid() ? QLocale().toString(date, QLocale::LongFormat) : QStringLiteral("none");
}

} // namespace

GlanceWindow::GlanceWindow(QWidget *parent)
    : QWidget(parent, Qt::Tool), pages(new QTabWidget(this)), status(new QLabel(this))
{
    setObjectName(QStringLiteral("Calendar"));
    setWindowTitle(QStringLiteral("Calendar"));
    status->setObjectName(QStringLiteral("status"));
    // Plain text, so that angle brackets in an error message appear as they are instead of being
    // taken for markup.
    status->setTextFormat(Qt::PlainText);
    status->setWordWrap(true);
    status->hide();
    pages->setObjectName(QStringLiteral("pages"));
    // The access keys of the pages are none of the main window's menus (F, E, T, H): its menu
    // bar answers them in this window too.
    pages->addTab(makeMonthPage(), QStringLiteral("&Month"));
    // The tabs are added in the order of the Page enum, because the tab's index is used as the
    // page number by pageShown and by the controller. A tab moved without the enum would make the
    // controller read for the wrong page.
    pages->addTab(makeYearPage(), QStringLiteral("&Year"));
    pages->addTab(makeOnThisDayPage(), QStringLiteral("On This &Day"));
    pages->addTab(makeFiguresPage(), QStringLiteral("F&igures"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pages, 1);
    layout->addWidget(status);
    // Connected only now: adding the first tab already changes the current index from -1 to 0, and
    // that should not count as a page shown.
    connect(pages, &QTabWidget::currentChanged, this, &GlanceWindow::pageShown);
}

QWidget *GlanceWindow::makeMonthPage()
{
    auto *page = new QWidget;
    calendar = new QCalendarWidget(page);
    calendar->setObjectName(QStringLiteral("calendar"));
    calendar->setAccessibleName(QStringLiteral("Calendar of written days"));
    calendar->setFirstDayOfWeek(QLocale().firstDayOfWeek());
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setGridVisible(false);
    dayTitle = new QLabel(page);
    dayTitle->setObjectName(QStringLiteral("dayTitle"));
    dayTitle->setTextFormat(Qt::PlainText);
    dayList = makeList("dayList", QStringLiteral("Entries of the day"), page);
    dayTitle->setBuddy(dayList);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(calendar);
    layout->addWidget(dayTitle);
    layout->addWidget(dayList, 1);
    connect(calendar, &QCalendarWidget::currentPageChanged, this, &GlanceWindow::monthShown);
    // Fires for moves by arrow key as well as for clicks, so stepping through the days lists their
    // entries without opening one; opening hangs on the two signals below.
    connect(calendar, &QCalendarWidget::selectionChanged, this, [this] { emit daySelected(calendar->selectedDate()); });
    connect(calendar, &QCalendarWidget::clicked, this, &GlanceWindow::dayClicked);
    // Enter on a day in the calendar does what a click does.
    connect(calendar, &QCalendarWidget::activated, this, &GlanceWindow::dayClicked);
    connect(dayList, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) { emit entryChosen(idOf(item)); });
    return page;
}

QWidget *GlanceWindow::makeYearPage()
{
    auto *page = new QWidget;
    previousYear = new QToolButton(page);
    previousYear->setObjectName(QStringLiteral("previousYear"));
    previousYear->setArrowType(Qt::LeftArrow);
    previousYear->setAccessibleName(QStringLiteral("Previous year"));
    previousYear->setToolTip(QStringLiteral("Previous year"));
    nextYear = new QToolButton(page);
    nextYear->setObjectName(QStringLiteral("nextYear"));
    nextYear->setArrowType(Qt::RightArrow);
    nextYear->setAccessibleName(QStringLiteral("Next year"));
    nextYear->setToolTip(QStringLiteral("Next year"));
    yearTitle = new QLabel(page);
    yearTitle->setObjectName(QStringLiteral("yearTitle"));
    yearTitle->setAlignment(Qt::AlignCenter);
    QFont bold = yearTitle->font();
    bold.setBold(true);
    yearTitle->setFont(bold);
    yearGrid = new YearGrid(page);
    yearSummary = new QLabel(page);
    yearSummary->setObjectName(QStringLiteral("yearSummary"));
    yearSummary->setTextFormat(Qt::PlainText);
    yearSummary->setWordWrap(true);
    auto *arrows = new QHBoxLayout;
    arrows->addWidget(previousYear);
    arrows->addWidget(yearTitle, 1);
    arrows->addWidget(nextYear);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(arrows);
    layout->addWidget(yearGrid, 0, Qt::AlignHCenter);
    layout->addWidget(yearSummary);
    layout->addStretch(1);
    // The window does not keep the year as a number: it sends only the step, and the controller
    // adds it to its own year, so -1 while 2025 is shown asks for 2024.
    connect(previousYear, &QToolButton::clicked, this, [this] { emit yearStepped(-1); });
    connect(nextYear, &QToolButton::clicked, this, [this] { emit yearStepped(1); });
    connect(yearGrid, &YearGrid::dayClicked, this, &GlanceWindow::yearDayClicked);
    return page;
}

QWidget *GlanceWindow::makeOnThisDayPage()
{
    auto *page = new QWidget;
    onThisDayTitle = new QLabel(page);
    onThisDayTitle->setObjectName(QStringLiteral("onThisDayTitle"));
    onThisDayTitle->setTextFormat(Qt::PlainText);
    onThisDayTitle->setWordWrap(true);
    onThisDayList = makeList("onThisDayList", QStringLiteral("Entries on this day in earlier years"), page);
    onThisDayTitle->setBuddy(onThisDayList);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(onThisDayTitle);
    layout->addWidget(onThisDayList, 1);
    connect(onThisDayList, &QListWidget::itemActivated, this,
            [this](QListWidgetItem *item) { emit entryChosen(idOf(item)); });
    return page;
}

QWidget *GlanceWindow::makeFiguresPage()
{
    auto *page = new QWidget;
    figuresText = new QLabel(page);
    figuresText->setObjectName(QStringLiteral("figuresText"));
    figuresText->setTextFormat(Qt::PlainText);
    figuresText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    chart = new MonthChart(page);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(figuresText);
    layout->addWidget(chart, 1);
    return page;
}

// Gives 0 when there is no item or the item holds no number; the controller opens nothing for 0.
qint64 GlanceWindow::idOf(const QListWidgetItem *item)
{
    return item ? item->data(Qt::UserRole).toLongLong() : 0;
}

// Joins the age, the date and the opening: with yearsAgo 3 the row starts "3 years ago: ", then
// come the date, two spaces and the opening. An unreadable entry shows "(encrypted)" in place of
// its opening, and one with an empty opening ends after the date.
QString GlanceWindow::rowText(const DiaryGlance::Row &row, bool withYearsAgo)
{
    QString text;
    if (withYearsAgo)
        text = (row.yearsAgo == 1 ? QStringLiteral("1 year ago") : QStringLiteral("%1 years ago").arg(row.yearsAgo)) +
               QStringLiteral(": ");
    text += row.entryDate;
    if (!row.readable)
        text += QStringLiteral("  (encrypted)");
    else if (!row.opening.isEmpty())
        text += QStringLiteral("  ") + row.opening;
    return text;
}

// Refills the list while keeping the chosen entry: its id is noted first, because clear() deletes
// the items. If none of the new rows has that id, as when another day is listed, no row is made
// current here.
void GlanceWindow::fillList(QListWidget *list, const QList<DiaryGlance::Row> &rows, bool withYearsAgo)
{
    const qint64 current = idOf(list->currentItem());
    list->clear();
    for (const DiaryGlance::Row &row : rows) {
        auto *item = new QListWidgetItem(rowText(row, withYearsAgo), list);
        item->setData(Qt::UserRole, row.id);
        if (row.id == current)
            list->setCurrentItem(item);
    }
}

void GlanceWindow::setMonthMarks(const QMap<QDate, DayTally> &days)
{
    // The calendar keeps a date's format until it is replaced, so the marks of the last call are
    // reset first. Left out, a day whose last entry was deleted would stay bold; done after the
    // marking, it would wipe the bold from dates that are in both sets.
    for (const QDate &date : std::as_const(m_marked))
        calendar->setDateTextFormat(date, QTextCharFormat());
    m_marked.clear();
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    for (auto day = days.cbegin(); day != days.cend(); ++day) {
        QTextCharFormat format = bold;
        format.setToolTip(day->entries == 1 ? QStringLiteral("1 entry") : QStringLiteral("%1 entries").arg(day->entries));
        calendar->setDateTextFormat(day.key(), format);
        m_marked.append(day.key());
    }
}

void GlanceWindow::setDayRows(const QDate &date, const QList<DiaryGlance::Row> &rows)
{
    const QString day = QLocale().toString(date, QLocale::LongFormat);
    dayTitle->setText(rows.isEmpty() ? day + QStringLiteral(": no entry")
                                     : day + QStringLiteral(": ") + count(rows.size(), QStringLiteral("entry"), QStringLiteral("entries")));
    fillList(dayList, rows, false);
}

void GlanceWindow::setYear(int year, const QMap<QDate, DayTally> &days, bool wordsCounted, const QDate &today)
{
    yearTitle->setText(QString::number(year));
    yearGrid->setYear(year, days, wordsCounted, today);
    // Adds up the days of the map: tallies of 2, 1 and 2 entries give "5 entries on 3 days". The
    // number of days is the map's size, so it relies on the map holding written days only.
    qint64 entries = 0;
    qint64 words = 0;
    for (const DayTally &day : days) {
        entries += day.entries;
        words += day.words;
    }
    QString summary = count(entries, QStringLiteral("entry"), QStringLiteral("entries")) + QStringLiteral(" on ") +
                      count(days.size(), QStringLiteral("day"), QStringLiteral("days"));
    if (wordsCounted)
        summary += QStringLiteral(", ") + count(words, QStringLiteral("word"), QStringLiteral("words"));
    yearSummary->setText(summary + QLatin1Char('.'));
}

void GlanceWindow::setOnThisDay(const QDate &today, const QList<DiaryGlance::Row> &rows)
{
    const QString day = QLocale().toString(today, QStringLiteral("d MMMM"));
    onThisDayTitle->setText(rows.isEmpty() ? QStringLiteral("Nothing was written on %1 in earlier years.").arg(day)
                                           : QStringLiteral("Written on %1 in earlier years:").arg(day));
    fillList(onThisDayList, rows, true);
}

void GlanceWindow::setFigures(const DiaryFigures &figures, bool wordsCounted, bool locked)
{
    QStringList lines;
    lines << QStringLiteral("Entries: ") + QLocale().toString(figures.entries);
    // A negative word total stands for no count, as does wordsCounted being false. The line then
    // tells what the count waits for: the password if the diary is locked, otherwise the search
    // index.
    if (wordsCounted && figures.words >= 0)
        lines << QStringLiteral("Words: ") + QLocale().toString(figures.words);
    else
        lines << (locked ? QStringLiteral("Words: counted once the diary's password is given")
                         : QStringLiteral("Words: counted once the search index is ready"));
    lines << QStringLiteral("Days written: ") + QLocale().toString(figures.daysWritten);
    lines << QStringLiteral("First entry: ") + dayText(figures.first);
    lines << QStringLiteral("Last entry: ") + dayText(figures.last);
    lines << QStringLiteral("Longest run: ") + count(figures.longestRun, QStringLiteral("day"), QStringLiteral("days"));
    lines << QStringLiteral("Current run: ") + count(figures.currentRun, QStringLiteral("day"), QStringLiteral("days"));
    figuresText->setText(lines.join(QLatin1Char('\n')));
    chart->setMonths(figures.perMonth);
}

void GlanceWindow::setStatus(const QString &text)
{
    status->setText(text);
    // Hidden while empty, so the line takes no height in the layout.
    status->setVisible(!text.isEmpty());
}

bool GlanceWindow::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        emit activated();
    // F1 here is help on this window, not the main window's guide that its menu offers.
    if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F1) {
        // Accepting the override makes Qt deliver F1 as an ordinary key press instead of
        // triggering a shortcut, and keyPressEvent then emits helpRequested.
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void GlanceWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F1) {
        emit helpRequested();
        return;
    }
    // Closing only hides the window, as it is not set to be deleted on close, so the next
    // showWindow brings back the same page, month and year.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
