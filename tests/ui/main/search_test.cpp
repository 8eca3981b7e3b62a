/*
 * Searches diaries from the main window and checks the result rows, the status line, the marks in
 * the entry and the state of the index. Each test starts a window over its own Diary, which is
 * declared first and so outlives it, and fills the diary through the window's handlers, a
 * DiaryStore or raw SQL. Typed searches run only after a pause, and some updates arrive through
 * the event loop, so those checks poll with the QTRY macros. Calls to chooseResult skip the search
 * box but still need the rows of an earlier search.
 */
#include "platform/databar.h"
#include "platform/richtextbox.h"
#include "platform/transparentlabel.h"
#include "state/programstate.h"
#include "support/rawdiary.h"
#include "support/testservices.h"
#include "ui/dialogs/help.h"
#include "ui/main/entrybinding.h"
#include "ui/main/main.h"

#include "diaryrun.h"
#include "ui/main/searchcontroller.h"
#include "ui/main/searchhighlight.h"
#include "ui/main/searchresultsmodel.h"
#include "ui/main/searchwindow.h"

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Shared so that the encrypted test answers the password prompt with the phrase its entries were
// encrypted with.
const QString PassPhrase = QStringLiteral("Blue Sky at Night");

// The helpers are static and take the window, because one Diary can be started more than once, as
// the index test does.
struct Diary : DiaryRun
{
    static void addEntry(Main &window, const QString &date, const QString &text)
    {
        // Goes through the same handlers as the buttons, so saving also updates the search. The
        // saved entry stays on show, and tests rely on that when they type on into Entry or delete
        // it.
        window.Command1_Click();
        window.binding().setDateCaption(date);
        window.Entry->setPlainText(text);
        window.Command3_Click();
    }

    static void showEntryView(Main &window)
    {
        window.HideMenu();
        window.ShowEntryView();
    }

    // Types into the search box and waits for the search that follows the pause.
    static void searchFor(Main &window, const QString &text)
    {
        window.mnuSearchEntries_Click();
        SearchWindow &search = *window.search().window();
        search.searchFor->clear();
        // An empty status means that the search hasn't answered yet. Left in place, the status of
        // an earlier search would end the wait below at once, with old results.
        search.setStatus(QString());
        QTest::keyClicks(search.searchFor, text);
        // Blank text brings no status, so the second condition ends the wait for it. On a timeout
        // the macro records the failure and returns from this helper, not from the calling test.
        QTRY_VERIFY(!search.status().isEmpty() || text.trimmed().isEmpty());
    }

    static QStringList listed(Main &window)
    {
        QStringList rows;
        const SearchResultsModel &model = window.search().results();
        for (int row = 0; row < model.rowCount(); ++row)
            rows << model.index(row).data().toString();
        return rows;
    }
};

} // namespace

class SearchTest : public QObject
{
    Q_OBJECT

private slots:
    void commandStandsAfterGotoOnEveryPage();
    void typingSearchesOnceTypingPauses();
    void rowsShowTheDateAndTheWordsFound();
    void openingAResultIsAGotoPick();
    void marksGoAtTheNextEditOrMove();
    void openingFromTheMenuPageShowsTheEntryView();
    void indexMissingAtOpenIsBuilt();
    void lockedDiaryNeedsThePassword();
    void encryptedDiaryIsSearchedInMemory();
    void helpKeyOpensTheGuideOnSearch();
};

void SearchTest::commandStandsAfterGotoOnEveryPage()
{
    Diary diary;
    const std::unique_ptr<Main> window = diary.start();
    const QList<QAction *> items = window->menu.mnuEdit->actions();
    const qsizetype gotoAt = items.indexOf(window->menu.mnuGoto);
    // indexOf gives -1 for a missing action. Both bounds are checked before the item after it is
    // read.
    QVERIFY(gotoAt >= 0 && gotoAt + 1 < items.size());
    QAction *item = items[gotoAt + 1];
    QCOMPARE(item, window->menu.mnuSearchEntries);
    QCOMPARE(item->text(), QStringLiteral("&Search Entries..."));
    QCOMPARE(item->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    QVERIFY(item->isVisible());
    // All three pages are hidden before one is shown, so the command is checked with just that
    // page up.
    for (const auto show : {&Main::ShowWelcome, &Main::ShowMenu, &Main::ShowEntryView}) {
        window->HideWelcome();
        window->HideMenu();
        window->HideEntryView();
        (window.get()->*show)();
        QVERIFY(item->isEnabled());
    }
    // One window, non-modal, over the main window; choosing the command again brings it back.
    item->trigger();
    SearchWindow *search = window->search().window();
    QVERIFY(search && search->isVisible());
    QCOMPARE(search->windowTitle(), QStringLiteral("Search Entries"));
    QCOMPARE(search->parentWidget(), window.get());
    QVERIFY(search->windowFlags() & Qt::Tool);
    QVERIFY(!search->isModal());
    QCOMPARE(search->searchFor->accessibleName(), QStringLiteral("Search for"));
    QCOMPARE(search->resultList->accessibleName(), QStringLiteral("Search results"));
    // The text and the pointer must both survive hiding: the second trigger shows the same window
    // again and doesn't build a new one.
    search->searchFor->setText(QStringLiteral("kept"));
    search->hide();
    item->trigger();
    QCOMPARE(window->search().window(), search);
    QVERIFY(search->isVisible());
    QCOMPARE(search->searchFor->text(), QStringLiteral("kept"));
}

void SearchTest::typingSearchesOnceTypingPauses()
{
    Diary diary;
    const std::unique_ptr<Main> window = diary.start();
    // The later date is added first, so the rows can tell the order of adding from a sort by date.
    Diary::addEntry(*window, QStringLiteral("2026-01-02"), QStringLiteral("Rain in the garden."));
    Diary::addEntry(*window, QStringLiteral("2026-01-01"), QStringLiteral("Sun in the garden."));
    window->mnuSearchEntries_Click();
    SearchWindow &search = *window->search().window();
    QTest::keyClicks(search.searchFor, QStringLiteral("gard"));
    // Nothing yet while typing goes on.
    QCOMPARE(window->search().results().rowCount(), 0);
    // Whole words are matched: "gard" finds nothing although both entries contain "garden", until
    // the next two letters complete the word.
    QTRY_COMPARE(search.status(), QStringLiteral("No entry matches."));
    QTest::keyClicks(search.searchFor, QStringLiteral("en"));
    QTRY_COMPARE(search.status(), QStringLiteral("2 entries match."));
    // In the diary's order as the data bar and the date list have it: an entry added in this run
    // stands after the others until the next start.
    QCOMPARE(Diary::listed(*window), (QStringList{QStringLiteral("2026-01-02: Rain in the garden."),
                                                  QStringLiteral("2026-01-01: Sun in the garden.")}));
    // Enter opens the row chosen in the list; the change typed into the entry shown is saved by
    // the move, and the list, searched again, keeps the row chosen.
    window->Entry->moveCursor(QTextCursor::End);
    QTest::keyClicks(window->Entry, QStringLiteral(" more"));
    // Return in the search box opens the list's current row, so row 1, the entry of 2026-01-01, is
    // chosen first.
    search.resultList->setCurrentIndex(window->search().results().index(1));
    QTest::keyClick(search.searchFor, Qt::Key_Return);
    QCOMPARE(window->entrydate->text(), QStringLiteral("2026-01-01"));
    QCOMPARE(search.resultList->currentIndex().row(), 1);
    QCOMPARE(window->searchHighlight().marked(), 1);
    // The list follows a deletion made here.
    window->Command2_Click();
    QTRY_COMPARE(search.status(), QStringLiteral("1 entry matches."));
    QCOMPARE(Diary::listed(*window), QStringList{QStringLiteral("2026-01-02: Rain in the garden.")});
    Diary::addEntry(*window, QStringLiteral("2026-01-03"), QStringLiteral("Snow in the garden."));
    QTRY_COMPARE(search.status(), QStringLiteral("2 entries match."));
    // The query is now "garden snow", and an entry must hold both words: Rain drops out and only
    // Snow is left.
    QTest::keyClicks(search.searchFor, QStringLiteral(" snow"));
    QTRY_COMPARE(search.status(), QStringLiteral("1 entry matches."));
    // Emptying the box clears both the rows and the status, rather than reporting that nothing
    // matches.
    search.searchFor->selectAll();
    QTest::keyClick(search.searchFor, Qt::Key_Delete);
    QTRY_COMPARE(window->search().results().rowCount(), 0);
    QTRY_COMPARE(search.status(), QString());
    // What cannot be a query is read as words.
    Diary::searchFor(*window, QStringLiteral("NEAR( \"rain"));
    // Read as the words "near" and "rain", the text finds nothing: one entry has "Rain" but
    // neither has "near". A syntax error would show up as a different status.
    QCOMPARE(search.status(), QStringLiteral("No entry matches."));
}

void SearchTest::rowsShowTheDateAndTheWordsFound()
{
    Diary diary;
    const std::unique_ptr<Main> window = diary.start();
    Diary::addEntry(*window, QStringLiteral("2026-01-01"), QStringLiteral("<b>Café</b> & cake\nnext line"));
    Diary::searchFor(*window, QStringLiteral("cafe"));
    // The query has no accent and still finds "Café". In the plain row the line break becomes a
    // space; in the HTML row the only real bold tags are those around the word found.
    const QModelIndex row = window->search().results().index(0);
    QCOMPARE(row.data().toString(), QStringLiteral("2026-01-01: <b>Café</b> & cake next line"));
    // The entry's own text is never read as markup.
    QCOMPARE(row.data(SearchResultsModel::HtmlRole).toString(),
             QStringLiteral("2026-01-01&nbsp;&nbsp;&nbsp;&lt;b&gt;<b>Café</b>&lt;/b&gt; &amp; cake next line"));
}

void SearchTest::openingAResultIsAGotoPick()
{
    Diary diary;
    const std::unique_ptr<Main> window = diary.start();
    Diary::addEntry(*window, QStringLiteral("2026-01-01"), QStringLiteral("The heron stood still."));
    Diary::addEntry(*window, QStringLiteral("2026-01-02"), QStringLiteral("Two"));
    // An edit of the entry shown, not saved: written by the move, as a pick writes it.
    window->Entry->moveCursor(QTextCursor::End);
    // The entry on show is still "Two", the last one added, and becomes "Two herons" without being
    // saved.
    QTest::keyClicks(window->Entry, QStringLiteral(" herons"));
    Diary::searchFor(*window, QStringLiteral("heron"));
    // Only the first entry counts: the edit isn't saved yet, and "herons" is a different word from
    // "heron".
    QCOMPARE(window->search().window()->status(), QStringLiteral("1 entry matches."));
    // No row is chosen here, so Return opens the only match.
    QTest::keyClick(window->search().window()->searchFor, Qt::Key_Return);
    QCOMPARE(window->entrydate->text(), QStringLiteral("2026-01-01"));
    QCOMPARE(window->Entry->toPlainText(), QStringLiteral("The heron stood still."));
    QCOMPARE(window->searchHighlight().marked(), 1);
    QVERIFY(diary.doubles.prompts.messages.isEmpty());
    // Reads the table directly, past the window, to show that the move wrote the edit. The test
    // looks for the words inside the column and doesn't compare the whole value, and a missing row
    // reads as an empty string.
    const QList<QStringList> stored = RawDiary::sql(
        diary.state.DataPath, QStringLiteral("SELECT \"Entry\" FROM \"Date Sort\" WHERE \"Entry Date\" = '2026-01-02'"));
    QVERIFY(stored.value(0).value(0).contains(QLatin1String("Two herons")));
    // The saved words are found at once, and a double-click on a row opens it too.
    Diary::searchFor(*window, QStringLiteral("herons"));
    QCOMPARE(window->search().window()->status(), QStringLiteral("1 entry matches."));
    QListView &list = *window->search().window()->resultList;
    // The list needs to be on screen before its row rectangle is used to aim the mouse.
    window->search().window()->show();
    QVERIFY(QTest::qWaitForWindowExposed(window->search().window()));
    // The rectangle is in viewport coordinates, so the mouse events go to the viewport and not to
    // the list itself.
    const QPoint centre = list.visualRect(list.model()->index(0, 0)).center();
    // A double-click as the window system delivers it: a press, then the double-click.
    QTest::mousePress(list.viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, centre);
    QTest::mousePress(list.viewport(), Qt::LeftButton, {}, centre);
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, centre, list.viewport()->mapToGlobal(centre), Qt::LeftButton,
                            Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers before it returns, so the date can be checked without waiting.
    QApplication::sendEvent(list.viewport(), &doubleClick);
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, centre);
    QCOMPARE(window->entrydate->text(), QStringLiteral("2026-01-02"));
    QCOMPARE(window->searchHighlight().marked(), 1);
}

void SearchTest::marksGoAtTheNextEditOrMove()
{
    Diary diary;
    const std::unique_ptr<Main> window = diary.start();
    // The query "walk*" matches by prefix, so this entry gets three marks: "walk", "walked" and
    // "walk" again.
    Diary::addEntry(*window, QStringLiteral("2026-01-01"), QStringLiteral("walk, walked and a long walk"));
    Diary::addEntry(*window, QStringLiteral("2026-01-02"), QStringLiteral("walking"));
    Diary::searchFor(*window, QStringLiteral("walk*"));
    window->search().chooseResult(0);
    // Still there once the events of showing the entry are done.
    QCoreApplication::processEvents();
    QCOMPARE(window->searchHighlight().marked(), 3);
    // The marks lie over the text: the entry holds no change to save.
    QVERIFY(!window->binding().pendingEdit());
    // Emits what the data bar sends for its Next button. The entry reached also matches "walk*",
    // yet it must have no marks, because it wasn't opened from the results.
    emit window->Data1->nextClicked();
    QCOMPARE(window->entrydate->text(), QStringLiteral("2026-01-02"));
    QCOMPARE(window->searchHighlight().marked(), 0);
    // Row 1 is the entry already on show; choosing it must still put its mark on "walking".
    window->search().chooseResult(1);
    QCOMPARE(window->searchHighlight().marked(), 1);
    QTest::keyClicks(window->Entry, QStringLiteral("x"));
    // Polled, as the marks may go only once the event loop has run after the key press.
    QTRY_COMPARE(window->searchHighlight().marked(), 0);
}

void SearchTest::openingFromTheMenuPageShowsTheEntryView()
{
    Diary diary;
    const std::unique_ptr<Main> window = diary.start();
    Diary::addEntry(*window, QStringLiteral("2026-01-01"), QStringLiteral("otter"));
    Diary::addEntry(*window, QStringLiteral("2026-01-02"), QStringLiteral("badger"));
    // Leaves the entry view, so that opening a result has to change the page as well as the
    // record. "badger" was shown last, so the date checked below also proves the move.
    window->mnuReturntoMain_Click();
    QCOMPARE(diary.state.ScreenMode, ModeMenu);
    Diary::searchFor(*window, QStringLiteral("otter"));
    window->search().chooseResult(0);
    QCOMPARE(diary.state.ScreenMode, ModeEntry);
    QVERIFY(window->Entry->isVisible());
    QCOMPARE(window->entrydate->text(), QStringLiteral("2026-01-01"));
}

void SearchTest::indexMissingAtOpenIsBuilt()
{
    Diary diary;
    {
        // The inner block destroys the first window before the row is inserted and the diary is
        // started again.
        const std::unique_ptr<Main> window = diary.start();
        Diary::addEntry(*window, QStringLiteral("2026-01-01"), QStringLiteral("otter"));
    }
    // Another tool adds an entry; the next start brings the index up to it.
    RawDiary::sql(diary.state.DataPath, QStringLiteral("INSERT INTO \"Date Sort\" (\"Entry Date\", \"Entry\") "
                                                       "VALUES ('2026-02-01', 'otter and kingfisher')"));
    const std::unique_ptr<Main> window = diary.start();
    // Checked straight after the start, with no wait: the index has to be ready by the time start
    // returns.
    QCOMPARE(window->diary().searchIndexState(), DiaryStore::SearchIndexState::Ready);
    Diary::searchFor(*window, QStringLiteral("otter"));
    QCOMPARE(window->search().window()->status(), QStringLiteral("2 entries match."));
}

void SearchTest::lockedDiaryNeedsThePassword()
{
    Diary diary;
    {
        // The block closes this store before the window opens the same file.
        DiaryStore store;
        QVERIFY(store.open(diary.state.DataPath));
        // addNew has to come before updateRecord, which fills the new record; if it fails, the
        // update isn't tried. Encryption comes last, so that it covers this entry.
        QVERIFY(store.addNew() && store.updateRecord(PendingEdit{QStringLiteral("2026-01-01"), QStringLiteral("otter")}));
        QVERIFY(store.encryptEntries(PassPhrase));
    }
    // An empty answer stands for a password prompt that was dismissed, which leaves the diary
    // locked.
    diary.doubles.prompts.passwordAnswers = {std::nullopt};
    const std::unique_ptr<Main> window = diary.start();
    QVERIFY(window->diary().isLocked());
    Diary::searchFor(*window, QStringLiteral("otter"));
    // The entry does contain "otter", so the status must say that the diary is locked and not that
    // nothing matches.
    QCOMPARE(window->search().window()->status(), SearchController::lockedText());
    QCOMPARE(window->search().results().rowCount(), 0);
}

void SearchTest::encryptedDiaryIsSearchedInMemory()
{
    Diary diary;
    {
        DiaryStore store;
        QVERIFY(store.open(diary.state.DataPath));
        QVERIFY(store.addNew() && store.updateRecord(PendingEdit{QStringLiteral("2026-01-01"), QStringLiteral("otter")}));
        QVERIFY(store.encryptEntries(PassPhrase));
    }
    diary.doubles.prompts.passwordAnswers = {PassPhrase};
    const std::unique_ptr<Main> window = diary.start();
    QVERIFY(!window->diary().isLocked());
    // Built on a thread of its own once the diary is unlocked; the search waits for it.
    window->mnuSearchEntries_Click();
    SearchWindow &search = *window->search().window();
    search.searchFor->setText(QStringLiteral("otter"));
    // Searches at once instead of waiting for the typing pause, to catch the index while it may
    // still be building.
    window->search().search(search.searchFor->text());
    // Either status is right, depending on whether the building thread has finished by now.
    QVERIFY(search.status() == SearchController::buildingText() || search.status() == QStringLiteral("1 entry matches."));
    window->search().waitForBuild();
    // No new query is made after the wait, so a search that met an unfinished index must be
    // answered when the build ends.
    QCOMPARE(search.status(), QStringLiteral("1 entry matches."));
    Diary::showEntryView(*window);
    Diary::addEntry(*window, QStringLiteral("2026-01-02"), QStringLiteral("otters again"));
    Diary::searchFor(*window, QStringLiteral("otter*"));
    // The new entry has to reach the index in memory: "otter*" matches "otter" in the first entry
    // and "otters" in the second.
    QCOMPARE(search.status(), QStringLiteral("2 entries match."));
    // Neither the entries nor an index may leave the word readable on disk. The write-ahead log is
    // checked too, since SQLite can hold recent pages there before they reach the main file.
    QVERIFY(!RawDiary::fileBytes(diary.state.DataPath).contains("otter"));
    QVERIFY(!RawDiary::fileBytes(diary.state.DataPath + QStringLiteral("-wal")).contains("otter"));
}

void SearchTest::helpKeyOpensTheGuideOnSearch()
{
    Diary diary;
    const std::unique_ptr<Main> window = diary.start();
    window->mnuSearchEntries_Click();
    SearchWindow &search = *window->search().window();
    QVERIFY(QTest::qWaitForWindowExposed(&search));
    search.activateWindow();
    // The key is sent to the search box, so F1 has to work from there while the search window is
    // active.
    search.searchFor->setFocus();
    QTest::keyClick(search.searchFor, Qt::Key_F1);
    QTRY_VERIFY(window->helpWindow() && window->helpWindow()->isVisible());
    // Looks the shortcut up in the guide, so the section on searching has to mention Ctrl+Shift+F.
    QVERIFY(window->helpWindow()->sectionsMatching(QStringLiteral("Ctrl+Shift+F")).contains(Help::searchSection()));
}

QTEST_MAIN(SearchTest)
#include "search_test.moc"
