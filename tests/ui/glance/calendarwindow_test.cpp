/*
 * Drives the calendar window the way a person does, through the main window's command, clicks and
 * keys, and reads the outcome from the widgets, the program's state and the diary file. A test
 * makes a Diary, which fixes the clock, then starts the main window, in most cases fills it with
 * entries, and opens the calendar window at one of its pages. The entries of fill() are shared, so
 * the expected marks, rows, word counts and runs of days all follow from them. One of those
 * entries is left with an unsaved edit, which separates what is stored from what is merely typed.
 */
#include "platform/richtextbox.h"
#include "platform/transparentlabel.h"
#include "state/programstate.h"
#include "support/rawdiary.h"
#include "ui/dialogs/help.h"
#include "ui/glance/glancecontroller.h"
#include "ui/glance/glancewindow.h"
#include "ui/glance/yeargrid.h"
#include "ui/main/entrybinding.h"
#include "ui/main/main.h"
#include "ui/main/searchcontroller.h"

#include "../main/diaryrun.h"

#include <QAction>
#include <QCalendarWidget>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextBrowser>

namespace {

// The entries of fill() are laid around this day: 5 March 2024 and 2025 are its anniversaries, and
// 4 March 2026 makes a run of two days with it. Moving it changes the expected rows and figures.
const QDate Today(2026, 3, 5);

struct Diary : DiaryRun
{
    // The clock is set here, before start() makes the main window, so that the window does not
    // begin with the real date.
    Diary() { doubles.clock.date = Today; }

    // Goes through the window's own buttons, so a save here sets off whatever a person's save
    // would. The entry view must be showing, which callers see to first.
    static void addEntry(Main &window, const QString &date, const QString &text)
    {
        window.Command1_Click();
        window.binding().setDateCaption(date);
        window.Entry->setPlainText(text);
        window.Command3_Click();
    }

    // A few entries across years, the last one left open in the entry view with an edit typed
    // into it and not saved; then the menu page is shown.
    static void fill(Main &window)
    {
        window.HideMenu();
        window.ShowEntryView();
        addEntry(window, QStringLiteral("2024-03-05"), QStringLiteral("Two years back"));
        addEntry(window, QStringLiteral("2025-03-05"), QStringLiteral("A year back"));
        addEntry(window, QStringLiteral("2026-03-02"), QStringLiteral("Monday morning"));
        addEntry(window, QStringLiteral("2026-03-04"), QStringLiteral("First of two"));
        addEntry(window, QStringLiteral("2026-03-04"), QStringLiteral("Second of two"));
        addEntry(window, QStringLiteral("2026-03-05"), QStringLiteral("Today so far"));
        // Setting the text leaves the cursor at its start; without this move the typed words would
        // come before "Today so far".
        window.Entry->moveCursor(QTextCursor::End);
        // Typed and not saved: the file still holds "Today so far" until something makes the
        // program write the edit.
        QTest::keyClicks(window.Entry, QStringLiteral(" and more"));
        window.HideEntryView();
        window.ShowMenu();
    }

    // The reference belongs to the main window's controller and must not outlive that window. The
    // page is set after the command, since a window brought back keeps the page it had.
    static GlanceWindow &open(Main &window, int page)
    {
        window.mnuCalendar_Click();
        GlanceWindow &glance = *window.glance().window();
        glance.pages->setCurrentIndex(page);
        return glance;
    }

    static bool bold(GlanceWindow &glance, const QDate &date)
    {
        return glance.calendar->dateTextFormat(date).fontWeight() == QFont::Bold;
    }

    static QStringList rows(QListWidget &list)
    {
        QStringList texts;
        for (int row = 0; row < list.count(); ++row)
            texts << list.item(row)->text();
        return texts;
    }

    // Reads the file through a connection of its own, so the result is what was written and not
    // what the editor holds. The date goes into the SQL as it is, so pass plain dates; several
    // entries of one day are joined by line breaks, in no promised order.
    QString stored(const QString &date) const
    {
        QStringList texts;
        for (const QStringList &row : RawDiary::sql(
                 state.DataPath, QStringLiteral("SELECT \"Entry\" FROM \"Date Sort\" WHERE \"Entry Date\" = '%1'").arg(date)))
            texts << row.value(0);
        return texts.join(QLatin1Char('\n'));
    }
};

} // namespace

class CalendarWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void commandStandsAfterSearchEntriesOnEveryPage();
    void escapeClosesAndHelpKeyOpensItsSection();
    void monthMarksItsWrittenDaysAsThePersonPages();
    void openingIsAGotoPick_data();
    void openingIsAGotoPick();
    void dayWithSeveralEntriesListsThemToChoose();
    void windowFollowsASaveAndADelete();
    void figuresPageShowsTheDiarysFigures();
    void anotherProgramsEntryShowsWhenTheWindowComesBack();
    void lockedDiaryShowsDaysAndUnlockedOneItsWords();
    void fileThatIsNoDiaryIsToldOnEveryPage();
};

void CalendarWindowTest::commandStandsAfterSearchEntriesOnEveryPage()
{
    Diary diary;
    const std::unique_ptr<Main> window = diary.start();
    const QList<QAction *> items = window->menu.mnuEdit->actions();
    const qsizetype searchAt = items.indexOf(window->menu.mnuSearchEntries);
    // Checked before the index is used: a command that is not found gives -1, and searchAt + 1
    // would then quietly pick the menu's first item.
    QVERIFY(searchAt >= 0 && searchAt + 1 < items.size());
    QAction *item = items[searchAt + 1];
    QCOMPARE(item, window->menu.mnuCalendar);
    QCOMPARE(item->text(), QStringLiteral("Calen&dar..."));
    QCOMPARE(item->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D));
    QVERIFY(item->isVisible());
    for (const auto show : {&Main::ShowWelcome, &Main::ShowMenu, &Main::ShowEntryView}) {
        // The pages are switched by separate hide and show calls, so all three are hidden before
        // the next one is shown.
        window->HideWelcome();
        window->HideMenu();
        window->HideEntryView();
        (window.get()->*show)();
        QVERIFY(item->isEnabled());
    }
    // One window, non-modal, over the main window; the command again brings the same one back.
    item->trigger();
    GlanceWindow *glance = window->glance().window();
    QVERIFY(glance && glance->isVisible());
    QCOMPARE(glance->windowTitle(), QStringLiteral("Calendar"));
    QCOMPARE(glance->parentWidget(), window.get());
    QVERIFY(glance->windowFlags() & Qt::Tool);
    QVERIFY(!glance->isModal());
    QCOMPARE(glance->pages->count(), 4);
    QCOMPARE(glance->calendar->firstDayOfWeek(), QLocale().firstDayOfWeek());
    // A page is chosen before the window is hidden, so that the last check can tell a window that
    // kept its page from one that started afresh.
    glance->pages->setCurrentIndex(GlanceWindow::FiguresPage);
    glance->hide();
    item->trigger();
    QCOMPARE(window->glance().window(), glance);
    QVERIFY(glance->isVisible());
    QCOMPARE(glance->pages->currentIndex(), int(GlanceWindow::FiguresPage));
}

void CalendarWindowTest::escapeClosesAndHelpKeyOpensItsSection()
{
    Diary diary;
    const std::unique_ptr<Main> window = diary.start();
    GlanceWindow &glance = Diary::open(*window, GlanceWindow::MonthPage);
    QVERIFY(QTest::qWaitForWindowExposed(&glance));
    glance.activateWindow();
    glance.calendar->setFocus();
    // The calendar may hand the focus to a widget inside it, so the key goes to whichever widget
    // has it. Where the platform gives the focus to none, the calendar itself gets the key.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : glance.calendar, Qt::Key_F1);
    QTRY_VERIFY(window->helpWindow() && window->helpWindow()->isVisible());
    // Searches the guide for the command's shortcut, which ties the section that F1 opens to the
    // one describing this window.
    QVERIFY(window->helpWindow()->sectionsMatching(QStringLiteral("Ctrl+Shift+D")).contains(GlanceController::helpSection()));
    QVERIFY(window->helpWindow()->browser->toPlainText().contains(GlanceController::helpSection()));
    // The section's picture of the window ships inside the program.
    const QVariant picture = window->helpWindow()->browser->loadResource(QTextDocument::ImageResource,
                                                                         QUrl(QStringLiteral("qrc:/help/calendar.png")));
    QVERIFY(picture.isValid() && !picture.toByteArray().isEmpty());
    // Escape is tried from two places, as a list and a calendar handle keys on their own. The
    // casts give the braces a single pointer type to loop over.
    for (QWidget *focus : {static_cast<QWidget *>(glance.dayList), static_cast<QWidget *>(glance.calendar)}) {
        // The round before closed the window, so each round opens it again.
        window->mnuCalendar_Click();
        QVERIFY(glance.isVisible());
        focus->setFocus();
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : focus, Qt::Key_Escape);
        QVERIFY2(!glance.isVisible(), focus->objectName().toLatin1());
    }
}

void CalendarWindowTest::monthMarksItsWrittenDaysAsThePersonPages()
{
    Diary diary;
    const std::unique_ptr<Main> window = diary.start();
    Diary::fill(*window);
    GlanceWindow &glance = Diary::open(*window, GlanceWindow::MonthPage);
    QCOMPARE(glance.calendar->selectedDate(), Today);
    for (const int day : {2, 4, 5})
        QVERIFY(Diary::bold(glance, QDate(2026, 3, day)));
    // These are the gaps between the written days, the day after today and the month's last day,
    // so a mark that slips by one day shows up.
    for (const int day : {1, 3, 6, 31})
        QVERIFY(!Diary::bold(glance, QDate(2026, 3, day)));
    // Today is selected from the start, so its entry is listed without a click. The row shows the
    // stored text, without the " and more" typed in the editor.
    QCOMPARE(Diary::rows(*glance.dayList), QStringList{QStringLiteral("2026-03-05  Today so far")});
    // A year back: that month's days are marked, this month's no longer.
    glance.calendar->setCurrentPage(2025, 3);
    QVERIFY(Diary::bold(glance, QDate(2025, 3, 5)));
    QVERIFY(!Diary::bold(glance, QDate(2026, 3, 5)));
    // 4 March has entries in 2026 but none in 2025: the marks must go by the full date, not by the
    // day's number in the month.
    QVERIFY(!Diary::bold(glance, QDate(2025, 3, 4)));
}

// Each row picks a day with a single entry, which opens at once; a day with several is listed
// instead and has a test of its own.
void CalendarWindowTest::openingIsAGotoPick_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("text");

    QTest::newRow("month: Enter on a day with one entry") << int(GlanceWindow::MonthPage) << QStringLiteral("2026-03-02")
                                                          << QStringLiteral("Monday morning");
    QTest::newRow("year: a click on a day with one entry") << int(GlanceWindow::YearPage) << QStringLiteral("2026-03-02")
                                                           << QStringLiteral("Monday morning");
    QTest::newRow("on this day: Enter on a row") << int(GlanceWindow::OnThisDayPage) << QStringLiteral("2024-03-05")
                                                 << QStringLiteral("Two years back");
}

void CalendarWindowTest::openingIsAGotoPick()
{
    QFETCH(int, page);
    QFETCH(QString, date);
    QFETCH(QString, text);
    Diary diary;
    const std::unique_ptr<Main> window = diary.start();
    Diary::fill(*window);
    // Starting from the menu page is what gives the later check for the entry view its meaning.
    QCOMPARE(diary.state.ScreenMode, ModeMenu);
    GlanceWindow &glance = Diary::open(*window, page);
    // The clicks below aim at cell positions and the keys at a focused widget, so the window has
    // to be on screen first.
    QVERIFY(QTest::qWaitForWindowExposed(&glance));
    const QDate day = QDate::fromString(date, Qt::ISODate);
    switch (page) {
    case GlanceWindow::MonthPage: {
        glance.calendar->setSelectedDate(day);
        // QCalendarWidget shows its days in a table view inside it, and that view takes the keys;
        // it can be reached just by searching the children.
        auto *view = glance.calendar->findChild<QTableView *>();
        QVERIFY(view);
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Return);
        break;
    }
    case GlanceWindow::YearPage:
        // A cell's place depends on the year shown, so the grid must stand at 2026 before the date
        // is turned into a point to click.
        QCOMPARE(glance.yearGrid->year(), 2026);
        QTest::mouseClick(glance.yearGrid, Qt::LeftButton, {}, glance.yearGrid->cellRect(day).center());
        break;
    case GlanceWindow::OnThisDayPage:
        // The newest anniversary comes first, which puts 2024-03-05, the row's expected date, at
        // index 1. Today's own entry is not among them.
        QCOMPARE(Diary::rows(*glance.onThisDayList),
                 (QStringList{QStringLiteral("1 year ago: 2025-03-05  A year back"),
                              QStringLiteral("2 years ago: 2024-03-05  Two years back")}));
        glance.onThisDayList->setFocus();
        glance.onThisDayList->setCurrentRow(1);
        QTest::keyClick(glance.onThisDayList, Qt::Key_Return);
        break;
    }
    // The entry view shows the entry chosen, from the menu page; the edit typed into the entry
    // that was open was written first, as a pick in the Goto list writes it.
    QCOMPARE(diary.state.ScreenMode, ModeEntry);
    QCOMPARE(window->entrydate->text(), date);
    QCOMPARE(window->Entry->toPlainText(), text);
    // The entry picked is another one, so these words can be in the file only because the pick
    // saved the edit before moving on.
    QVERIFY(diary.stored(QStringLiteral("2026-03-05")).contains(QLatin1String("Today so far and more")));
    QVERIFY(diary.doubles.prompts.messages.isEmpty());
}

void CalendarWindowTest::dayWithSeveralEntriesListsThemToChoose()
{
    Diary diary;
    const std::unique_ptr<Main> window = diary.start();
    Diary::fill(*window);
    GlanceWindow &glance = Diary::open(*window, GlanceWindow::YearPage);
    QVERIFY(QTest::qWaitForWindowExposed(&glance));
    // "First of two" and "Second of two" have three words each, which makes 6. Only the end of the
    // tip is compared, leaving the wording before it free.
    QCOMPARE(glance.yearGrid->toolTipFor(QDate(2026, 3, 4)).endsWith(QLatin1String(": 2 entries, 6 words")), true);
    // A click on a day without entries does nothing.
    QTest::mouseClick(glance.yearGrid, Qt::LeftButton, {}, glance.yearGrid->cellRect(QDate(2026, 3, 3)).center());
    QCOMPARE(glance.pages->currentIndex(), int(GlanceWindow::YearPage));
    QCOMPARE(diary.state.ScreenMode, ModeMenu);
    // A click on a day of two entries opens neither: the month lists both, to choose from.
    QTest::mouseClick(glance.yearGrid, Qt::LeftButton, {}, glance.yearGrid->cellRect(QDate(2026, 3, 4)).center());
    QCOMPARE(diary.state.ScreenMode, ModeMenu);
    QCOMPARE(glance.pages->currentIndex(), int(GlanceWindow::MonthPage));
    QCOMPARE(glance.calendar->selectedDate(), QDate(2026, 3, 4));
    QCOMPARE(Diary::rows(*glance.dayList), (QStringList{QStringLiteral("2026-03-04  First of two"),
                                                        QStringLiteral("2026-03-04  Second of two")}));
    glance.dayList->setFocus();
    // The second row is taken on purpose: both entries share a date, so opening by date alone
    // could bring up the first.
    glance.dayList->setCurrentRow(1);
    QTest::keyClick(glance.dayList, Qt::Key_Return);
    QCOMPARE(diary.state.ScreenMode, ModeEntry);
    QCOMPARE(window->Entry->toPlainText(), QStringLiteral("Second of two"));
}

void CalendarWindowTest::windowFollowsASaveAndADelete()
{
    Diary diary;
    const std::unique_ptr<Main> window = diary.start();
    Diary::fill(*window);
    GlanceWindow &glance = Diary::open(*window, GlanceWindow::MonthPage);
    // fill() ends on the menu page, and the buttons used next work on the entry view.
    window->HideMenu();
    window->ShowEntryView();
    // A new entry dated the 10th, saved while the window is open.
    Diary::addEntry(*window, QStringLiteral("2026-03-10"), QStringLiteral("Saved with the window open"));
    // Nothing reopens or activates the calendar window in between, so the save itself must have
    // refreshed it.
    QVERIFY(Diary::bold(glance, QDate(2026, 3, 10)));
    // Its date changed to the 11th.
    window->binding().setDateCaption(QStringLiteral("2026-03-11"));
    // The entry just saved is still the current one, so this save moves it to the new date rather
    // than adding another, and the 10th loses its mark.
    window->Command3_Click();
    QVERIFY(!Diary::bold(glance, QDate(2026, 3, 10)));
    QVERIFY(Diary::bold(glance, QDate(2026, 3, 11)));
    glance.calendar->setSelectedDate(QDate(2026, 3, 11));
    QCOMPARE(Diary::rows(*glance.dayList), QStringList{QStringLiteral("2026-03-11  Saved with the window open")});
    // Deleted: the day is plain again and lists nothing.
    window->Command2_Click();
    QVERIFY(!Diary::bold(glance, QDate(2026, 3, 11)));
    QVERIFY(Diary::rows(*glance.dayList).isEmpty());
    QVERIFY(glance.dayTitle->text().endsWith(QLatin1String(": no entry")));
    // The year's page, read when it is shown, follows too.
    glance.pages->setCurrentIndex(GlanceWindow::YearPage);
    QCOMPARE(glance.yearGrid->shadeOf(QDate(2026, 3, 11)), 0);
    // A grid that had read nothing would give 0 for the 11th as well; the shade on the 5th shows
    // that the year was really read.
    QVERIFY(glance.yearGrid->shadeOf(QDate(2026, 3, 5)) > 0);
}

void CalendarWindowTest::figuresPageShowsTheDiarysFigures()
{
    Diary diary;
    const std::unique_ptr<Main> window = diary.start();
    Diary::fill(*window);
    GlanceWindow &glance = Diary::open(*window, GlanceWindow::FiguresPage);
    // The edit typed into today's entry is not saved yet: its words are not counted.
    const QStringList lines = glance.figuresText->text().split(QLatin1Char('\n'));
    QCOMPARE(lines.value(0), QStringLiteral("Entries: 6"));
    // The stored texts have 3 + 3 + 2 + 3 + 3 + 3 = 17 words; counting the unsaved " and more"
    // would give 19.
    QCOMPARE(lines.value(1), QStringLiteral("Words: 17"));
    // Six entries make five days because two of them are dated 4 March.
    QCOMPARE(lines.value(2), QStringLiteral("Days written: 5"));
    // The run is 4 and 5 March. The empty 3rd cuts off the 2nd, and the days in 2024 and 2025
    // stand alone.
    QCOMPARE(lines.value(5), QStringLiteral("Longest run: 2 days"));
    QCOMPARE(lines.value(6), QStringLiteral("Current run: 2 days"));
    window->HideMenu();
    window->ShowEntryView();
    // Filling the 3rd joins the 2nd to the 4th and 5th, so the run that ends today grows from 2
    // days to 4.
    Diary::addEntry(*window, QStringLiteral("2026-03-03"), QStringLiteral("A gap filled"));
    QCOMPARE(glance.figuresText->text().split(QLatin1Char('\n')).value(0), QStringLiteral("Entries: 7"));
    QCOMPARE(glance.figuresText->text().split(QLatin1Char('\n')).value(6), QStringLiteral("Current run: 4 days"));
}

void CalendarWindowTest::anotherProgramsEntryShowsWhenTheWindowComesBack()
{
    Diary diary;
    const std::unique_ptr<Main> window = diary.start();
    Diary::fill(*window);
    GlanceWindow &glance = Diary::open(*window, GlanceWindow::MonthPage);
    QVERIFY(!Diary::bold(glance, QDate(2026, 3, 20)));
    // This row goes in through a separate connection, past the program's own save, so the window
    // is not told of it.
    RawDiary::sql(diary.state.DataPath, QStringLiteral("INSERT INTO \"Date Sort\" (\"Entry Date\", \"Entry\") "
                                                       "VALUES ('2026-03-20', 'Written by another program')"));
    // The event is sent directly, standing for the person coming back to the window, so the test
    // does not depend on the desktop really switching windows.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&glance, &activate);
    QVERIFY(Diary::bold(glance, QDate(2026, 3, 20)));
    glance.calendar->setSelectedDate(QDate(2026, 3, 20));
    QCOMPARE(Diary::rows(*glance.dayList), QStringList{QStringLiteral("2026-03-20  Written by another program")});
}

void CalendarWindowTest::lockedDiaryShowsDaysAndUnlockedOneItsWords()
{
    const QString passPhrase = QStringLiteral("Blue Sky at Night");
    Diary diary;
    {
        // The inner scope closes this store before the main window opens the same file.
        DiaryStore store;
        QVERIFY(store.open(diary.state.DataPath));
        for (const QString &date : {QStringLiteral("2026-03-02"), QStringLiteral("2026-03-05")}) {
            QVERIFY(store.addNew());
            QVERIFY(store.updateRecord(PendingEdit{date, QStringLiteral("Sealed words of ") + date}));
        }
        QVERIFY(store.encryptEntries(passPhrase));
    }
    {
        // No password given: the days show, their words and first lines do not.
        const std::unique_ptr<Main> window = diary.start();
        // The scripted prompts have no password to give, which answers Cancel, and the diary stays
        // locked.
        QVERIFY(window->diary().isLocked());
        GlanceWindow &glance = Diary::open(*window, GlanceWindow::MonthPage);
        QVERIFY(Diary::bold(glance, QDate(2026, 3, 2)));
        QVERIFY(Diary::bold(glance, QDate(2026, 3, 5)));
        QCOMPARE(Diary::rows(*glance.dayList), QStringList{QStringLiteral("2026-03-05  (encrypted)")});
        glance.pages->setCurrentIndex(GlanceWindow::FiguresPage);
        const QStringList lines = glance.figuresText->text().split(QLatin1Char('\n'));
        QCOMPARE(lines.value(0), QStringLiteral("Entries: 2"));
        QCOMPARE(lines.value(1), QStringLiteral("Words: counted once the diary's password is given"));
        QCOMPARE(lines.value(2), QStringLiteral("Days written: 2"));
    }
    // With the password, the words are counted once the index in memory is built (the date in
    // each text is three words of it).
    diary.doubles.prompts.passwordAnswers = {passPhrase};
    // The answer is put in place before this start, because the password is asked for while the
    // window starts.
    const std::unique_ptr<Main> window = diary.start();
    QVERIFY(!window->diary().isLocked());
    GlanceWindow &glance = Diary::open(*window, GlanceWindow::FiguresPage);
    QCOMPARE(glance.figuresText->text().split(QLatin1Char('\n')).value(1),
             QStringLiteral("Words: counted once the search index is ready"));
    // The count comes from the index, so the test waits for it to be built; the text must then
    // change without the page being opened again.
    window->search().waitForBuild();
    // Each text is "Sealed words of" and a date: 3 + 3 = 6 words, and two entries make 12.
    QCOMPARE(glance.figuresText->text().split(QLatin1Char('\n')).value(1), QStringLiteral("Words: 12"));
    glance.pages->setCurrentIndex(GlanceWindow::MonthPage);
    QCOMPARE(Diary::rows(*glance.dayList), QStringList{QStringLiteral("2026-03-05  Sealed words of 2026-03-05")});
    // The window has just shown these words, so this checks that reading the entries did not write
    // them to the file in plain form.
    QVERIFY(!RawDiary::fileBytes(diary.state.DataPath).contains("Sealed words"));
}

void CalendarWindowTest::fileThatIsNoDiaryIsToldOnEveryPage()
{
    Diary diary;
    QFile notADiary(diary.state.DataPath);
    // The file is written before the main window starts, so the program meets it as its diary when
    // it first opens one.
    QVERIFY(notADiary.open(QIODevice::WriteOnly));
    notADiary.write("Dear diary, this is a letter, not a database.\n");
    notADiary.close();
    const std::unique_ptr<Main> window = diary.start();
    QVERIFY(!window->diary().isOpen());
    for (const int page : {GlanceWindow::MonthPage, GlanceWindow::YearPage, GlanceWindow::OnThisDayPage,
                           GlanceWindow::FiguresPage}) {
        GlanceWindow &glance = Diary::open(*window, page);
        // The page number is the failure message, since the same check runs for each of the four
        // pages.
        QVERIFY2(!glance.status->isHidden(), qPrintable(QString::number(page)));
        QCOMPARE(glance.status->text(), QStringLiteral("The diary could not be read: No diary is open."));
    }
    // The file is left as it was.
    QVERIFY(RawDiary::fileBytes(diary.state.DataPath).startsWith("Dear diary"));
}

QTEST_MAIN(CalendarWindowTest)
#include "calendarwindow_test.moc"
