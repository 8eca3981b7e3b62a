/*
 * Tests the main window as a shell: its pages, menus, shortcuts, layout and the windows it opens.
 * Pages are sets of controls on one form, shown and hidden by pairs of procedures that also set
 * ScreenMode, and the menu commands and links combine those procedures to change pages. The
 * fixture loads the form without showing it or opening the diary, so tests that need real mouse or
 * key input show the window and wait for it first. Exit requests and message boxes go to doubles,
 * which let a test count or read them while the program runs on.
 */
#include "ui/main/main.h"
#include "ui/main/gotopanel.h"

#include "platform/databar.h"
#include "platform/picturecanvas.h"
#include "platform/richtextbox.h"
#include "platform/transparentlabel.h"
#include "state/programstate.h"
#include "support/testservices.h"
#include "store/diarystore.h"
#include "ui/dialogs/about.h"
#include "platform/appinfo.h"
#include "ui/dialogs/help.h"
#include "ui/dialogs/options.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// None stands for no page at all, and f1ShowsHelpOnEveryPage uses it for the case where the
// Options window has the focus.
enum class Page { None, Welcome, Menu, Entry };

// A loaded main window over a diary path in a temporary directory of its own.
struct MainFixture
{
    MainFixture()
    {
        // The path has to be in the state before Form_Load, which hands it on to Data1.
        state.DataPath = directory.filePath(QStringLiteral("diary.mdb"));
        window = std::make_unique<Main>(state, doubles.services);
        window->Form_Load();
    }

    // These lists say which controls make up a page, and the checks see no others. A control added
    // to a page has to be added here as well, or the tests will not notice if it stays behind.
    QList<QWidget *> welcome() const
    {
        return {window->Label1, window->Label2, window->Label3, window->Label4, window->Label5};
    }
    QList<QWidget *> menuPage() const
    {
        return {window->Label40[0], window->Label40[1], window->Label40[2], window->Label40[3],
                window->Label40[4]};
    }
    QList<QWidget *> entryView() const
    {
        return {window->Label6,   window->entrydate, window->Entry,    window->Command1,
                window->Command2, window->Command3,  window->Command5, window->Data1};
    }
    // Shows a page without hiding another, so it is meant for a window that has none showing yet.
    void showPage(Page page)
    {
        switch (page) {
        case Page::Welcome:
            window->ShowWelcome();
            break;
        case Page::Menu:
            window->ShowMenu();
            break;
        case Page::Entry:
            window->ShowEntryView();
            break;
        case Page::None:
            break;
        }
    }

    // Uses isHidden(), which tells whether the control itself was hidden. isVisible() would be
    // false for every control as long as the window is not shown, and most tests here never show
    // it.
    static bool allShown(const QList<QWidget *> &controls)
    {
        for (QWidget *control : controls)
            if (control->isHidden())
                return false;
        return true;
    }
    static bool allHidden(const QList<QWidget *> &controls)
    {
        for (QWidget *control : controls)
            if (!control->isHidden())
                return false;
        return true;
    }

    // Members are destroyed in reverse order: the window goes first, while the state and services
    // it was given and the directory with its files still exist.
    QTemporaryDir directory;
    TestServices doubles;
    ProgramState state;
    std::unique_ptr<Main> window;
};

} // namespace

class MainTest : public QObject
{
    Q_OBJECT

private slots:
    void loadsWithEveryPageHidden();
    void designedLayout();
    void pageTexts();
    void pageProcedures();
    void closeByScreenMode_data();
    void closeByScreenMode();
    void openEntryFromWelcome();
    void welcomeLink();
    void menuLinks();
    void exitEndsTheProgram();
    void menuBar();
    void hiddenItemsAreAbsentAndInert_data();
    void hiddenItemsAreAbsentAndInert();
    void shownShortcutsWork();
    void aboutOpenedTwiceLeavesOne();
    void optionsOpenedTwiceKeepsEdits();
    void autoCompressRunsOnlyWhenDue_data();
    void autoCompressRunsOnlyWhenDue();
    void f1ShowsHelpOnEveryPage_data();
    void f1ShowsHelpOnEveryPage();
    void searchAndTechnicalSupport();
    void everyControlHasAnAccessibleName();
};

void MainTest::loadsWithEveryPageHidden()
{
    MainFixture f;
    QVERIFY(f.allHidden(f.welcome()));
    QVERIFY(f.allHidden(f.menuPage()));
    QVERIFY(f.allHidden(f.entryView()));
    QCOMPARE(f.state.ScreenMode, ModeNone);
    QCOMPARE(f.window->Data1->databaseName(), f.state.DataPath);
    // Form_Load prepares the window but leaves showing it to the caller.
    QVERIFY(!f.window->isVisible());
}

void MainTest::designedLayout()
{
    MainFixture f;
    QCOMPARE(f.window->windowTitle(), QStringLiteral("Quillo 96"));
    QCOMPARE(f.window->clientArea()->size(), QSize(555, 414));
    QCOMPARE(f.window->clientArea()->picture().size(), QSize(556, 414));
    QCOMPARE(f.window->Label40[2]->geometry(), QRect(200, 208, 169, 17));
    QCOMPARE(f.window->Entry->geometry(), QRect(16, 88, 521, 297));
    QCOMPARE(f.window->Data1->geometry(), QRect(0, 394, 555, 20));
    QCOMPARE(f.window->Command2->geometry(), QRect(456, 64, 81, 17));
    QVERIFY(!(f.window->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(f.window->windowFlags() & Qt::WindowMinimizeButtonHint);
    // The welcome paragraph is never cut off: it grows to fit its text.
    QVERIFY(f.window->Label2->height() >= f.window->Label2->heightForWidth(f.window->Label2->width()));
    QCOMPARE(f.window->Label40[0]->font().bold(), true);
    QCOMPARE(f.window->Label2->palette().color(QPalette::WindowText), QColor(Qt::white));
    QCOMPARE(f.window->Entry->font().pointSizeF(), 9.75);
    // The controls that take the focus by Tab, in their designed order, the goto panel itself
    // among them while it is in; parked out of sight, it and its controls take no focus.
    auto tabChain = [&] {
        // Starts at Command1 and follows Qt's focus chain, which is a ring, until it comes round
        // again. Widgets without the Tab focus bit are passed over.
        QStringList chain;
        QWidget *widget = f.window->Command1;
        // The test stands at the end because the walk starts on the widget it stops at; checked
        // first, it would end at once. The limit of 20 names stops the walk if it does not get
        // back to Command1.
        do {
            if (widget->focusPolicy() & Qt::TabFocus)
                chain << widget->objectName();
            widget = widget->nextInFocusChain();
        } while (widget != f.window->Command1 && chain.size() < 20);
        return chain;
    };
    QCOMPARE(tabChain(), (QStringList{QStringLiteral("Command1"), QStringLiteral("Command2"), QStringLiteral("Command3"),
                                      QStringLiteral("Command5"), QStringLiteral("Entry")}));
    // Placing the panel directly is enough to change its focus, without a slide. Compared with the
    // first chain, the panel, its list and its button come in between Command5 and Entry.
    f.window->GotoBox->setLeft(GotoPanel::InLeft);
    QCOMPARE(tabChain(), (QStringList{QStringLiteral("Command1"), QStringLiteral("Command2"), QStringLiteral("Command3"),
                                      QStringLiteral("Command5"), QStringLiteral("GotoBox"), QStringLiteral("DBList1"),
                                      QStringLiteral("Command6"), QStringLiteral("Entry")}));
}

void MainTest::pageTexts()
{
    MainFixture f;
    QCOMPARE(f.window->Label1->text(), QStringLiteral("Welcome"));
    // Only the beginning and the end of the paragraph are compared, so the words between may
    // change. The double spaces are part of the text.
    QVERIFY(f.window->Label2->text().startsWith(
        QStringLiteral("to Quillo 96.  The diary program for everyone.  ")));
    QVERIFY(f.window->Label2->text().endsWith(
        QStringLiteral("any event, writting, or thing you can image.")));
    QCOMPARE(f.window->Label3->text(), QStringLiteral("For More Information"));
    QCOMPARE(f.window->Label5->text(), QStringLiteral("To start Quillo 96, Click here"));
    // The order is that of the Label40 array: 0 is the heading, 3 opens Options and 4 exits. Other
    // tests here use these numbers directly, so moving a label changes what they click.
    const QStringList links = {QStringLiteral("Main Menu"), QStringLiteral("New Entry"),
                               QStringLiteral("Read Entry"), QStringLiteral("Options"),
                               QStringLiteral("Exit")};
    for (int i = 0; i < links.size(); ++i)
        QCOMPARE(f.window->Label40[i]->text(), links[i]);
    QCOMPARE(f.window->Label6->text(), QStringLiteral("Entry Date:"));
    QCOMPARE(f.window->Command1->text(), QStringLiteral("New"));
    QCOMPARE(f.window->Command5->text(), QStringLiteral("Goto"));
    QCOMPARE(f.window->Command3->text(), QStringLiteral("Save"));
    QCOMPARE(f.window->Command2->text(), QStringLiteral("Delete"));
    QCOMPARE(f.window->Data1->caption(), QStringLiteral("Quillo 96"));
}

void MainTest::pageProcedures()
{
    MainFixture f;
    f.window->ShowWelcome();
    QVERIFY(f.allShown(f.welcome()));
    QCOMPARE(f.state.ScreenMode, ModeWelcome);
    // Hiding a page also sets the mode back to none, so code that changes pages has to hide the
    // old one before it shows the new one.
    f.window->HideWelcome();
    QVERIFY(f.allHidden(f.welcome()));
    QCOMPARE(f.state.ScreenMode, ModeNone);
    f.window->ShowMenu();
    QVERIFY(f.allShown(f.menuPage()));
    QCOMPARE(f.state.ScreenMode, ModeMenu);
    // A show procedure touches no other page.
    f.window->ShowEntryView();
    QVERIFY(f.allShown(f.menuPage()));
    QVERIFY(f.allShown(f.entryView()));
    // The mode names the page shown last, even while the menu's controls are still on the form.
    QCOMPARE(f.state.ScreenMode, ModeEntry);
    f.window->HideMenu();
    // The mode goes to none although the entry view still shows: hiding the menu does not ask
    // which page the mode stands for. With the calls the other way round, the mode would be wrong
    // for the page on screen.
    QCOMPARE(f.state.ScreenMode, ModeNone);
    f.window->HideEntryView();
    QVERIFY(f.allHidden(f.entryView()));
}

void MainTest::closeByScreenMode_data()
{
    QTest::addColumn<int>("page");
    QTest::newRow("no page") << int(Page::None);
    QTest::newRow("welcome page") << int(Page::Welcome);
    QTest::newRow("menu page") << int(Page::Menu);
    QTest::newRow("entry view") << int(Page::Entry);
}

// Whatever page was up, and also with none, the command ends on the menu page with the other two
// hidden.
void MainTest::closeByScreenMode()
{
    QFETCH(int, page);
    MainFixture f;
    f.showPage(Page(page));
    f.window->menu.mnuReturntoMain->trigger();
    QCOMPARE(f.state.ScreenMode, ModeMenu);
    QVERIFY(f.allShown(f.menuPage()));
    QVERIFY(f.allHidden(f.welcome()));
    QVERIFY(f.allHidden(f.entryView()));
}

void MainTest::openEntryFromWelcome()
{
    MainFixture f;
    f.window->HideEntryView();
    // Shown last, so that the mode says welcome when the command runs; the command must then take
    // that page away itself.
    f.window->ShowWelcome();
    f.window->menu.mnuOpenEntry->trigger();
    QVERIFY(f.allHidden(f.welcome()));
    QVERIFY(f.allHidden(f.menuPage()));
    QVERIFY(f.allShown(f.entryView()));
    QCOMPARE(f.state.ScreenMode, ModeEntry);
}

void MainTest::welcomeLink()
{
    MainFixture f;
    f.window->ShowWelcome();
    f.window->show();
    // The click goes through real mouse events, so the window is waited for before the label is
    // clicked.
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    QTest::mouseClick(f.window->Label5, Qt::LeftButton);
    QVERIFY(f.window->isVisible());
    QCOMPARE(f.state.ScreenMode, ModeMenu);
    QVERIFY(f.allHidden(f.welcome()));
    QVERIFY(f.allShown(f.menuPage()));
}

void MainTest::menuLinks()
{
    MainFixture f;
    f.window->ShowMenu();
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    // The heading is not a link.
    QTest::mouseClick(f.window->Label40[0], Qt::LeftButton);
    // Mode, page and exit count together show that a click on the heading changed nothing.
    QCOMPARE(f.state.ScreenMode, ModeMenu);
    QVERIFY(f.allShown(f.menuPage()));
    QCOMPARE(f.doubles.exit.calls, 0);
    QTest::mouseClick(f.window->Label40[4], Qt::LeftButton);
    // The double counts the request in place of ending the process, which is why the test can go
    // on after Exit.
    QCOMPARE(f.doubles.exit.calls, 1);
}

void MainTest::exitEndsTheProgram()
{
    MainFixture f;
    f.window->ShowEntryView();
    f.window->menu.mnuExit->trigger();
    QCOMPARE(f.doubles.exit.calls, 1);
    f.window->show();
    f.window->close();
    // The menu item asked once and closing the window asks again, so both ways out lead to the
    // same exit service and the count goes from 1 to 2.
    QCOMPARE(f.doubles.exit.calls, 2);
}

void MainTest::menuBar()
{
    MainFixture f;
    QStringList menus;
    for (QAction *action : f.window->menuBar()->actions())
        menus << action->text();
    QCOMPARE(menus, (QStringList{QStringLiteral("&File"), QStringLiteral("&Edit"),
                                 QStringLiteral("&Tools"), QStringLiteral("&Help")}));
    QStringList file;
    // A separator has no text of its own, so it is noted as "-" and its place in the menu is
    // compared along with the items.
    for (QAction *action : f.window->menu.mnuFile->actions())
        file << (action->isSeparator() ? QStringLiteral("-") : action->text());
    QCOMPARE(file, (QStringList{QStringLiteral("&New Entry"), QStringLiteral("&Open Entry..."),
                                QStringLiteral("-"), QStringLiteral("&Close"),
                                QStringLiteral("&Save Entry"), QStringLiteral("Save Diary &As..."),
                                QStringLiteral("E&xport Diary..."), QStringLiteral("&Import Entries..."),
                                QStringLiteral("&Delete Entry"), QStringLiteral("-"),
                                QStringLiteral("&Print..."), QStringLiteral("-"),
                                QStringLiteral("Exit")}));
    QCOMPARE(f.window->menu.mnuNewEntry->shortcut(), QKeySequence(QStringLiteral("Ctrl+N")));
    QCOMPARE(f.window->menu.mnuSaveEntry->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
    QCOMPARE(f.window->menu.mnuPrint->shortcut(), QKeySequence(QStringLiteral("Ctrl+P")));
    QCOMPARE(f.window->menu.mnuGoto->shortcut(), QKeySequence(QStringLiteral("Ctrl+G")));
    QCOMPARE(f.window->menu.mnuContents->shortcut(), QKeySequence(QStringLiteral("F1")));
    QCOMPARE(f.window->menu.mnuSearchHelp->text(), QStringLiteral("&Search For Help On.."));
    QCOMPARE(f.window->menu.mnuTechSupport->text(),
             QStringLiteral("&Obtaining Technical Support.."));
    QCOMPARE(f.window->menu.mnuAbout->text(), QStringLiteral("&About Quillo 96"));
    QCOMPARE(f.window->menu.mnuOptions->text(), QStringLiteral("&Options..."));
}

// Items of the menus that are not shown, with the keys they would take from the text box if their
// shortcuts were live. The plugin items have an empty sequence, so for them nothing is typed.
void MainTest::hiddenItemsAreAbsentAndInert_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QKeySequence>("keys");
    QTest::newRow("Cut") << QStringLiteral("mnuCut") << QKeySequence(Qt::CTRL | Qt::Key_X);
    QTest::newRow("Copy") << QStringLiteral("mnuCopy") << QKeySequence(Qt::CTRL | Qt::Key_C);
    QTest::newRow("Paste") << QStringLiteral("mnuPaste") << QKeySequence(Qt::CTRL | Qt::Key_V);
    QTest::newRow("Delete") << QStringLiteral("mnuDelete") << QKeySequence(Qt::Key_Delete);
    QTest::newRow("Find") << QStringLiteral("mnuFind") << QKeySequence(Qt::CTRL | Qt::Key_F);
    QTest::newRow("Plugin 1") << QStringLiteral("mnuPlug1") << QKeySequence();
    QTest::newRow("Plugin 4") << QStringLiteral("mnuPlug4") << QKeySequence();
}

void MainTest::hiddenItemsAreAbsentAndInert()
{
    QFETCH(QString, item);
    QFETCH(QKeySequence, keys);
    MainFixture f;
    // Found by object name, since the action still exists and is merely not visible.
    auto *action = f.window->findChild<QAction *>(item);
    QVERIFY(action);
    QVERIFY(!action->isVisible());
    // Set up before the keys are sent, so that a shortcut taking the key away from the box would
    // be counted.
    QSignalSpy triggered(action, &QAction::triggered);

    f.window->ShowEntryView();
    f.window->show();
    // Shortcuts and focus depend on the active window, so being exposed is not enough here.
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    // A new entry, so that the box takes text.
    f.window->Command1_Click();
    f.window->Entry->setPlainText(QStringLiteral("abc"));
    f.window->Entry->setFocus();
    // With all of "abc" selected, Cut and Delete empty the box and Paste replaces the whole text,
    // so each key leaves a result that can be told apart.
    f.window->Entry->selectAll();
    // The clipboard starts with a different word, so that Copy can be seen to have put "abc"
    // there.
    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    if (!keys.isEmpty())
        QTest::keySequence(f.window->Entry, keys);
    QCOMPARE(triggered.count(), 0);

    // The key did its ordinary work in the focused box.
    const QString text = f.window->Entry->toPlainText();
    // Copy, Find and the plugin items fall through to the last case, where the text stays "abc".
    if (item == QLatin1String("mnuCut") || item == QLatin1String("mnuDelete"))
        QCOMPARE(text, QString());
    else if (item == QLatin1String("mnuPaste"))
        QCOMPARE(text, QStringLiteral("pasted"));
    else
        QCOMPARE(text, QStringLiteral("abc"));
    if (item == QLatin1String("mnuCopy"))
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("abc"));
}

void MainTest::shownShortcutsWork()
{
    MainFixture f;
    f.window->ShowMenu();
    f.window->show();
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    // Counts the actions themselves, so the test does not depend on what the commands do
    // afterwards.
    QSignalSpy newEntry(f.window->menu.mnuNewEntry, &QAction::triggered);
    QSignalSpy gotoPanel(f.window->menu.mnuGoto, &QAction::triggered);
    QTest::keySequence(f.window.get(), QKeySequence(Qt::CTRL | Qt::Key_N));
    QTest::keySequence(f.window.get(), QKeySequence(Qt::CTRL | Qt::Key_G));
    QCOMPARE(newEntry.count(), 1);
    QCOMPARE(gotoPanel.count(), 1);
}

void MainTest::aboutOpenedTwiceLeavesOne()
{
    MainFixture f;
    f.window->show();
    f.window->menu.mnuAbout->trigger();
    // A QPointer turns null when the window is destroyed, which lets the test see the closing
    // without touching a deleted object.
    QPointer<About> first = f.window->aboutWindow();
    QVERIFY(first);
    QVERIFY(first->isVisible());
    f.window->menu.mnuAbout->trigger();
    // The second command brings back the window that is already open; the child count rules out a
    // second one hidden behind it.
    QCOMPARE(f.window->aboutWindow(), first.data());
    QCOMPARE(f.window->findChildren<About *>().size(), 1);
    // The main window stays usable: About is not modal.
    QVERIFY(!first->isModal());
    first->Command1_Click();
    // The window is not destroyed inside the click but once events have run, so this polls. The
    // command after it must then make a new window instead of using the one that is gone.
    QTRY_VERIFY(!first);
    f.window->menu.mnuAbout->trigger();
    QVERIFY(f.window->aboutWindow());
}

void MainTest::optionsOpenedTwiceKeepsEdits()
{
    MainFixture f;
    f.window->ShowMenu();
    f.window->show();
    // Index 3 is the "Options" link of the menu page. The checks below expect the window to open
    // over that page without changing page or mode.
    f.window->Label40_Click(3);
    QPointer<Options> options = f.window->optionsWindow();
    QVERIFY(options);
    QVERIFY(options->isVisible());
    QCOMPARE(f.state.ScreenMode, ModeMenu);
    QVERIFY(f.allShown(f.menuPage()));
    // The second command must not fill the fields again from the saved options, or the words typed
    // here would be lost.
    options->Text1->setText(QStringLiteral("typed but not saved"));
    f.window->menu.mnuOptions->trigger();
    QCOMPARE(f.window->optionsWindow(), options.data());
    QCOMPARE(options->Text1->text(), QStringLiteral("typed but not saved"));
    QCOMPARE(f.window->findChildren<Options *>().size(), 1);
}

void MainTest::autoCompressRunsOnlyWhenDue_data()
{
    QTest::addColumn<bool>("autoCompress");
    QTest::addColumn<int>("daysAgo");
    QTest::addColumn<int>("daysAfterOpen");
    // Seven days is the first count that is due, and compressing sets it back to 0, while six days
    // leaves the count at 6. In the last row the count stops at 255 instead of reaching 300, and
    // nothing runs because the setting is off.
    QTest::newRow("on, due") << true << 7 << 0;
    QTest::newRow("on, not due") << true << 6 << 6;
    QTest::newRow("off, long overdue") << false << 300 << 255;
}

void MainTest::autoCompressRunsOnlyWhenDue()
{
    QFETCH(bool, autoCompress);
    QFETCH(int, daysAgo);
    QFETCH(int, daysAfterOpen);
    MainFixture f;
    {
        // A store of its own stamps the file with an earlier date. It goes out of scope before the
        // main window opens the same file.
        DiaryStore diary;
        QVERIFY(diary.open(f.state.DataPath));
        QVERIFY(diary.compact(f.doubles.clock.date.addDays(-daysAgo)));
    }
    f.state.AutoCompress = toVbBoolean(autoCompress);
    // Opening the diary counts the days and, when due, compresses, so the setting must be in the
    // state before this call.
    f.window->openDiary();
    QCOMPARE(int(f.state.DaysSinceCompress), daysAfterOpen);
    // A count of 0 appears only in the row where compressing ran, so the stamp must then be
    // today's date by the test clock. Otherwise it must still be the date put there above.
    QCOMPARE(f.window->diary().lastCompressed(),
             daysAfterOpen == 0 ? f.doubles.clock.date : f.doubles.clock.date.addDays(-daysAgo));
}

void MainTest::f1ShowsHelpOnEveryPage_data()
{
    QTest::addColumn<int>("page");
    QTest::newRow("welcome page") << int(Page::Welcome);
    QTest::newRow("menu page") << int(Page::Menu);
    QTest::newRow("entry view") << int(Page::Entry);
    QTest::newRow("Options window") << int(Page::None);
}

void MainTest::f1ShowsHelpOnEveryPage()
{
    QFETCH(int, page);
    MainFixture f;
    f.window->show();
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    // By default the key goes to the main window itself; two of the cases below replace the target
    // with the widget that has the focus.
    QWidget *target = f.window.get();
    f.showPage(Page(page));
    if (Page(page) == Page::Entry) {
        // The entry box gets the focus, so that F1 is tried from inside a text box that handles
        // keys itself.
        f.window->Command1_Click();
        f.window->Entry->setFocus();
        target = f.window->Entry;
    } else if (Page(page) == Page::None) {
        // No page: the Options window has the focus.
        f.window->mnuOptions_Click();
        target = f.window->optionsWindow();
        // Options is a window of its own, so F1 pressed there has to reach the main window's help
        // as well, and it must be active before the key is sent.
        QVERIFY(QTest::qWaitForWindowActive(target));
    }
    QTest::keyClick(target, Qt::Key_F1);
    QVERIFY(f.window->helpWindow());
    QVERIFY(f.window->helpWindow()->isVisible());
    QVERIFY(!f.window->helpWindow()->isModal());
}

void MainTest::searchAndTechnicalSupport()
{
    MainFixture f;
    f.window->menu.mnuSearchHelp->trigger();
    QVERIFY(f.window->helpWindow());
    // Search opens the same help window as F1 does, but here the search field has to be showing.
    QVERIFY(!f.window->helpWindow()->searchField->isHidden());
    f.window->menu.mnuTechSupport->trigger();
    // One message in all: the search command gave none, so this one comes from technical support.
    QCOMPARE(f.doubles.prompts.messages.size(), 1);
    QVERIFY(f.doubles.prompts.messages[0].prompt.contains(About::supportAddress()));
    QVERIFY(f.doubles.prompts.messages[0].prompt.contains(AppInfo::version()));
    // Every text contains the empty string, so the check before this one would pass with no
    // version at all.
    QVERIFY(!AppInfo::version().isEmpty());
}

void MainTest::everyControlHasAnAccessibleName()
{
    MainFixture f;
    // The windows and the panel are all opened first, because controls that are not visible are
    // skipped further down.
    f.window->show();
    f.window->ShowEntryView();
    f.window->mnuOptions_Click();
    f.window->mnuAbout_Click();
    f.window->mnuSearchHelp_Click();
    f.window->mnuGoto_Click();
    QStringList nameless;
    // The Options, About and help windows are children of the main window, so this one search
    // reaches their controls too.
    for (QWidget *widget : f.window->findChildren<QWidget *>()) {
        const bool interactive = qobject_cast<QAbstractButton *>(widget) || qobject_cast<QLineEdit *>(widget) ||
                                 qobject_cast<QTextEdit *>(widget) || qobject_cast<QAbstractItemView *>(widget);
        // Qt's own helpers (the menu bar's overflow button, a line edit's clear button) are
        // hidden until needed.
        if (!interactive || !widget->isVisible() || qobject_cast<QAbstractItemView *>(widget->parentWidget()))
            continue;
        // Asks for the name as a screen reader would get it, so it may come from a button's own
        // text as well as from a name that was set. A widget without an accessible interface
        // counts as nameless.
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
        if (!accessible || accessible->text(QAccessible::Name).trimmed().isEmpty())
            nameless << QStringLiteral("%1 %2").arg(QLatin1String(widget->metaObject()->className()), widget->objectName());
    }
    // The names are collected first and checked once, so a failure lists all the controls at fault
    // with their class and object name.
    QVERIFY2(nameless.isEmpty(), qPrintable(nameless.join(QStringLiteral(", "))));
}

QTEST_MAIN(MainTest)
#include "main_test.moc"
