/*
 * Checks the panel that slides in from the right with the list of entry dates, and how choosing a
 * date moves the diary. Timer1 moves the panel in and Timer2 moves it out; most tests call their
 * tick methods by hand, so a slide is counted in steps and not in time, and the last test leaves
 * them to the event loop. The date list is a model of its own that follows a save but keeps a
 * deleted date until Goto refills it, and several tests turn on that gap.
 */
#include "openmainwindow.h"

#include "platform/databar.h"
#include "platform/picturecanvas.h"
#include "platform/richtextbox.h"
#include "platform/transparentlabel.h"
#include "platform/twips.h"
#include "state/programstate.h"
#include "support/testservices.h"
#include "ui/main/datelistmodel.h"
#include "ui/main/entrybinding.h"
#include "ui/main/gotopanel.h"

#include <QAction>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Puts entry and list helpers on top of OpenMainWindow, which supplies the main window, the
// program state and the test doubles.
struct Window : OpenMainWindow
{
    void addEntry(const QString &date, const QString &text)
    {
        main->Command1_Click();
        main->binding().setDateCaption(date);
        main->Entry->setPlainText(text);
        main->Command3_Click();
    }

    // Reads the model and not the view, so it works while the panel is parked or the window is not
    // shown.
    QStringList listed() const
    {
        QStringList dates;
        const auto *model = main->GotoBox->rows;
        for (int row = 0; row < model->rowCount(); ++row)
            dates << model->index(row).data().toString();
        return dates;
    }

    // Runs ticks of whichever timers are enabled, as the event loop would, until both stop.
    int tickUntilStill(QList<float> *positions = nullptr)
    {
        // Counts passes, not timer calls: with both timers active, one pass runs both. The limit
        // of 1000 turns a slide that never stops into a failed comparison instead of a hang.
        int ticks = 0;
        GotoPanel &panel = *main->GotoBox;
        while ((panel.Timer1->isActive() || panel.Timer2->isActive()) && ticks < 1000) {
            if (panel.Timer1->isActive())
                panel.Timer1_Timer();
            if (panel.Timer2->isActive())
                panel.Timer2_Timer();
            ++ticks;
            // Taken after the move, so the first position noted is one step away from the start.
            if (positions)
                positions->append(panel.Left());
        }
        return ticks;
    }

};

} // namespace

class GotoPanelTest : public QObject
{
    Q_OBJECT

private slots:
    void designedPlaces();
    void slides_data();
    void slides();
    void slideTakesTwentyTwoExactSteps();
    void gotoMenuOnlyStartsTheSlide();
    void gotoButtonRefillsBeforeTheFirstMove();
    void listFollowsSaveDeleteAndGoto();
    void choosingARowMovesAndWritesThePendingEdit();
    void staleRowOrNoRowDoesNothing();
    void panelKeepsItsPlaceAcrossPages();
    void timersRunOnTheEventLoop();
};

void GotoPanelTest::designedPlaces()
{
    Window w;
    GotoPanel &panel = *w.main->GotoBox;
    QCOMPARE(panel.Left(), 8520.0f);
    QCOMPARE(panel.geometry(), Twips::rect(8520, 480, 3975, 2415));
    QCOMPARE(panel.DBList1->geometry(), Twips::rect(120, 120, 3495, 1815));
    QCOMPARE(panel.Command6->geometry(), Twips::rect(2640, 2040, 975, 255));
    QCOMPARE(panel.Command6->text(), QStringLiteral("OK"));
    QCOMPARE(panel.Timer1->interval(), 10);
    QCOMPARE(panel.Timer2->interval(), 10);
    QVERIFY(!panel.Timer1->isActive());
    QVERIFY(!panel.Timer2->isActive());
    QVERIFY(panel.DBList1->uniformItemSizes());
    // Wholly beyond the client area's right edge at rest.
    QVERIFY(panel.x() >= w.main->clientArea()->width());
}

void GotoPanelTest::slides_data()
{
    QTest::addColumn<float>("start");
    QTest::addColumn<bool>("slideIn");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<float>("end");
    // The way between the two places is 8520 - 4560 = 3960 twips, and at 180 a tick that takes 22
    // ticks. From half way, 6540 - 4560 = 1980 takes 11. A panel already in place still needs one
    // tick, which finds the bound reached and stops the timer.
    QTest::newRow("in from out") << 8520.0f << true << 22 << 4560.0f;
    QTest::newRow("in when already in: one tick, no move") << 4560.0f << true << 1 << 4560.0f;
    QTest::newRow("out from in") << 4560.0f << false << 22 << 8520.0f;
    QTest::newRow("out when already out: one tick, no move") << 8520.0f << false << 1 << 8520.0f;
    QTest::newRow("in from half way") << 6540.0f << true << 11 << 4560.0f;
}

void GotoPanelTest::slides()
{
    QFETCH(float, start);
    QFETCH(bool, slideIn);
    QFETCH(int, ticks);
    QFETCH(float, end);
    Window w;
    w.main->GotoBox->setLeft(start);
    // The menu command starts the slide in and the panel's OK button the slide out; neither moves
    // the panel itself, so the ticks below do all the moving.
    if (slideIn)
        w.main->mnuGoto_Click();
    else
        w.main->Command6_Click();
    QCOMPARE(w.tickUntilStill(), ticks);
    QCOMPARE(w.main->GotoBox->Left(), end);
    // The place is kept in twips as a float, while the widget sits on whole pixels; both must
    // agree at the end.
    QCOMPARE(w.main->GotoBox->x(), Twips::toPixels(end));
}

void GotoPanelTest::slideTakesTwentyTwoExactSteps()
{
    Window w;
    QList<float> positions;
    w.main->mnuGoto_Click();
    w.tickUntilStill(&positions);
    QCOMPARE(positions.size(), 22);
    // The first position is 8520 - 180 = 8340 and the last, with i = 21, is 8520 - 3960 = 4560.
    for (int i = 0; i < positions.size(); ++i)
        QCOMPARE(positions[i], 8520.0f - 180.0f * float(i + 1));
    // Both timers at once: the moves cancel out tick by tick and neither bound is reached.
    w.main->GotoBox->setLeft(6540.0f);
    // Both timers are switched on directly, since no command does so here. No events are processed
    // in this test, so the only ticks are the calls in the loop.
    GotoPanel::enable(*w.main->GotoBox->Timer1);
    GotoPanel::enable(*w.main->GotoBox->Timer2);
    for (int i = 0; i < 10; ++i) {
        w.main->GotoBox->Timer1_Timer();
        w.main->GotoBox->Timer2_Timer();
    }
    QCOMPARE(w.main->GotoBox->Left(), 6540.0f);
    QVERIFY(w.main->GotoBox->Timer1->isActive() && w.main->GotoBox->Timer2->isActive());
}

void GotoPanelTest::gotoMenuOnlyStartsTheSlide()
{
    Window w;
    w.addEntry(QStringLiteral("2026-01-01"), QStringLiteral("one"));
    // Refills the list and brings the panel in, so the menu command further down finds the list
    // filled but out of date.
    w.main->Command5_Click();
    w.tickUntilStill();
    w.addEntry(QStringLiteral("2026-01-02"), QStringLiteral("two"));
    w.main->Command2_Click(); // deleted; the list keeps its date
    QCOMPARE(w.listed().size(), 2);
    // Qt keeps siblings in stacking order and raise() puts a widget at the end of its parent's
    // children, so the last child is the one on top.
    w.main->Command1->raise();
    w.main->menu.mnuGoto->trigger();
    QVERIFY(w.main->GotoBox->Timer1->isActive());
    QCOMPARE(w.listed().size(), 2);
    // Its z-order is not changed either: the button raised last stays on top.
    QCOMPARE(w.main->clientArea()->children().last(), w.main->Command1);
}

void GotoPanelTest::gotoButtonRefillsBeforeTheFirstMove()
{
    Window w;
    w.addEntry(QStringLiteral("2026-03-03"), QStringLiteral("x"));
    w.main->Command2_Click();
    QCOMPARE(w.listed(), QStringList{QStringLiteral("2026-03-03")});
    w.main->Command1->raise();
    QTest::mouseClick(w.main->Command5, Qt::LeftButton);
    // The refill has happened by the time the click returns, while Left is still 8520 because no
    // tick has run yet. Unlike the menu command, the button also raises the panel above its
    // siblings.
    QCOMPARE(w.listed(), QStringList());
    QCOMPARE(w.main->GotoBox->Left(), 8520.0f);
    QVERIFY(w.main->GotoBox->Timer1->isActive());
    QCOMPARE(w.main->clientArea()->children().last(), w.main->GotoBox);
}

void GotoPanelTest::listFollowsSaveDeleteAndGoto()
{
    Window w;
    w.addEntry(QStringLiteral("2026-01-01"), QStringLiteral("one"));
    w.addEntry(QStringLiteral("2026-01-02"), QStringLiteral("two"));
    // New and Save put the new date in the list without "Goto".
    QCOMPARE(w.listed(), (QStringList{QStringLiteral("2026-01-01"), QStringLiteral("2026-01-02")}));
    // The entry saved last is the current one, so this deletes 2026-01-02.
    w.main->Command2_Click();
    QCOMPARE(w.listed(), (QStringList{QStringLiteral("2026-01-01"), QStringLiteral("2026-01-02")}));
    w.main->Command5_Click();
    QCOMPARE(w.listed(), QStringList{QStringLiteral("2026-01-01")});
}

void GotoPanelTest::choosingARowMovesAndWritesThePendingEdit()
{
    Window w;
    w.addEntry(QStringLiteral("2026-01-01"), QStringLiteral("one"));
    w.addEntry(QStringLiteral("2026-01-02"), QStringLiteral("two"));
    w.main->Command5_Click();
    w.tickUntilStill();
    // The click below needs a laid out list to find the row's rectangle, so the window has to be
    // on screen.
    w.main->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.main.get()));
    // An edit of the current entry, not saved, is written by the move.
    w.main->Entry->moveCursor(QTextCursor::End);
    // The entry of 2026-01-02 is still current, so the typed words belong to "two" although
    // another row is clicked next.
    QTest::keyClicks(w.main->Entry, QStringLiteral(" and more"));
    QListView &list = *w.main->GotoBox->DBList1;
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(list.model()->index(0, 0)).center());
    QCOMPARE(w.main->entrydate->text(), QStringLiteral("2026-01-01"));
    QCOMPARE(w.main->Entry->toPlainText(), QStringLiteral("one"));
    // Choosing a row leaves the panel where it is; it does not slide out.
    QCOMPARE(w.main->GotoBox->Left(), 4560.0f);
    // By keyboard: Enter on a row chooses it.
    list.setFocus();
    // Making a row current does not choose it, the Return key does. Coming back to this entry
    // shows "two and more", which proves that the earlier move wrote the edit to the right entry.
    list.setCurrentIndex(list.model()->index(1, 0));
    QTest::keyClick(&list, Qt::Key_Return);
    QCOMPARE(w.main->Entry->toPlainText(), QStringLiteral("two and more"));
    QVERIFY(w.doubles.prompts.messages.isEmpty());
}

void GotoPanelTest::staleRowOrNoRowDoesNothing()
{
    Window w;
    w.addEntry(QStringLiteral("2026-01-01"), QStringLiteral("one"));
    w.addEntry(QStringLiteral("2026-01-02"), QStringLiteral("two"));
    // Taken while the entry still exists, so that after the delete it points at nothing. The list
    // would go on offering such a row until its next refill.
    const QByteArray deleted = w.main->GotoBox->rows->bookmarkAt(1);
    w.main->Command2_Click();
    w.main->Data1->setFocus();
    w.main->DBList1_Pick(deleted);
    w.main->DBList1_Pick(QByteArray());
    // Row 99 lies far beyond the list, so this follows the path from a row that does not exist to
    // the panel's signal.
    w.main->GotoBox->rowChosen(w.main->GotoBox->rows->bookmarkAt(99));
    QVERIFY(w.doubles.prompts.messages.isEmpty());
    // After the delete there is no current entry, and none of the three picks has made one.
    QVERIFY(!w.main->diary().hasCurrent());
    QCOMPARE(w.main->diary().recordCount(), 1);
}

void GotoPanelTest::panelKeepsItsPlaceAcrossPages()
{
    Window w;
    w.main->Command5_Click();
    w.tickUntilStill();
    w.main->mnuReturntoMain_Click();
    QCOMPARE(w.state.ScreenMode, ModeMenu);
    QCOMPARE(w.main->GotoBox->Left(), 4560.0f);
    QVERIFY(!w.main->GotoBox->isHidden());
}

// No tick is called by hand here: 22 ticks at 10 ms come to about a quarter of a second, and the
// polling macros run the event loop meanwhile.
void GotoPanelTest::timersRunOnTheEventLoop()
{
    Window w;
    w.main->show();
    w.main->mnuGoto_Click();
    QTRY_COMPARE(w.main->GotoBox->Left(), 4560.0f);
    QTRY_VERIFY(!w.main->GotoBox->Timer1->isActive());
    QTest::mouseClick(w.main->GotoBox->Command6, Qt::LeftButton);
    QTRY_COMPARE(w.main->GotoBox->Left(), 8520.0f);
}

QTEST_MAIN(GotoPanelTest)
#include "gotopanel_test.moc"
