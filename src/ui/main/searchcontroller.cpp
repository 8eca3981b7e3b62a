/*
 * Turns the text of the search window into a list of entry ids, and a chosen row into the
 * entryChosen signal. Typing, Enter, showing the window and a finished memory build lead to
 * search(), which asks the store for the state of its index before asking for matches. A plain
 * diary's missing index is built within that same call, which then goes on to list the results.
 * For an encrypted diary search() returns at once, and memoryBuildEnded() repeats it through
 * refresh(). m_thread is set while a memory build is pending, so it also keeps a second one from
 * starting.
 */
#include "ui/main/searchcontroller.h"

#include "platform/workprogress.h"
#include "store/diarystore.h"
#include "store/entrycrypto.h"
#include "store/memorysearchindex.h"
#include "ui/main/searchresultsmodel.h"
#include "ui/main/searchwindow.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QListView>
#include <QThread>

SearchController::SearchController(DiaryStore &store, QWidget *mainWindow)
    : QObject(mainWindow), m_store(store), m_mainWindow(mainWindow), m_results(new SearchResultsModel(store, this))
{
}

SearchController::~SearchController()
{
    // A running QThread must not be deleted, so the build is told to stop and then waited for.
    // m_cancel is set whenever m_thread is, because startMemoryBuild() makes the flag before the
    // thread.
    if (m_thread) {
        m_cancel->store(true);
        m_thread->wait();
        delete m_thread;
    }
}

SearchWindow *SearchController::window() const
{
    return m_window;
}

QString SearchController::lockedText()
{
    return QStringLiteral("Searching needs the diary's password: its entries are encrypted and were not opened. "
                          "Start Quillo 96 again and give the password.");
}

QString SearchController::buildingText()
{
    return QStringLiteral("The search index is being built. The results follow when it is ready.");
}

QString SearchController::notBuiltText()
{
    return QStringLiteral("The search index was not built. Press Enter to build it.");
}

QString SearchController::countText(qsizetype count)
{
    if (count == 0)
        return QStringLiteral("No entry matches.");
    if (count == 1)
        return QStringLiteral("1 entry matches.");
    return QStringLiteral("%1 entries match.").arg(count);
}

void SearchController::diaryReady()
{
    // A locked, unavailable or ready index has nothing to build, so those states end here without
    // a message; search() tells the person when they look for something.
    if (m_store.searchIndexState() != DiaryStore::SearchIndexState::NeedsBuild)
        return;
    if (m_store.isEncrypted())
        startMemoryBuild();
    else
        buildInFile();
}

bool SearchController::buildInFile()
{
    Result built = Result::success();
    bool cancelled = false;
    {
        // The inner scope ends the progress object before a status is shown or indexReady is
        // emitted. Whether it was cancelled must therefore be read inside the scope.
        WorkProgress progress(m_mainWindow, QStringLiteral("Building the search index..."));
        built = m_store.buildSearchIndex(progress.callback());
        cancelled = progress.wasCancelled();
    }
    // Kept for later searches: while it is true, search() does not start the build again by
    // itself. A later build that is not cancelled resets it.
    m_buildCancelled = cancelled;
    if (!built && !cancelled && m_window)
        m_window->setStatus(QStringLiteral("The search index could not be built: ") + built.error);
    if (built)
        emit indexReady();
    return built.ok;
}

void SearchController::startMemoryBuild()
{
    if (m_thread)
        return;
    // The key is shared with the worker's lambda, so it lives until the build has finished with
    // it. Without a key no thread is started.
    std::shared_ptr<EntryCrypto> key(m_store.beginMemoryIndexBuild());
    if (!key)
        return;
    // A fresh flag for this build, owned by both the controller and the worker.
    m_cancel = std::make_shared<std::atomic_bool>(false);
    QPointer<SearchController> self(this);
    // The path and the wrapped key are copied into the lambda here, on the controller's thread, so
    // the worker does not call the store while the person goes on using it.
    m_thread = QThread::create([path = m_store.path(), key, wrapped = m_store.wrappedKey(), cancel = m_cancel, self] {
        QString error;
        std::unique_ptr<MemorySearchIndex> index = MemorySearchIndex::build(path, *key, wrapped, *cancel, &error);
        if (cancel->load())
            return;
        // Handed to the window's thread, which owns the diary.
        MemorySearchIndex *built = index.release();
        QMetaObject::invokeMethod(self, [self, built, error] {
            if (self)
                self->memoryBuildEnded(built, error);
            else
                delete built;
        }, Qt::QueuedConnection);
    });
    m_thread->start(QThread::LowPriority);
}

void SearchController::memoryBuildEnded(MemorySearchIndex *index, const QString &error)
{
    // The worker posts this call before its function returns, so the thread may still be
    // finishing; it has to end before it is deleted. m_thread must be null before refresh(), or a
    // search that needs another build would find startMemoryBuild() returning at once.
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    const Result finished = m_store.finishMemoryIndexBuild(std::unique_ptr<MemorySearchIndex>(index));
    if (finished)
        emit indexReady();
    if (!m_window)
        return;
    // The search waiting for the index runs now. A build that failed is told, and tried again
    // only at the next search the person makes, never in a loop.
    // A diary decrypted meanwhile has its index in its file already.
    if (!finished && m_store.isEncrypted()) {
        m_results->clear();
        // The reason given by the build comes first; the store's own reason is used when the build
        // gave none.
        m_window->setStatus(QStringLiteral("The search index could not be built: ") +
                            (error.isEmpty() ? finished.error : error));
        return;
    }
    refresh();
}

// The thread's end alone does not clear m_thread: that happens in memoryBuildEnded(), which waits
// as a queued call. Sending this object's posted events runs it here without an event loop. The
// loop goes round again if the refresh that follows has started another build.
void SearchController::waitForBuild()
{
    while (m_thread) {
        m_thread->wait();
        QCoreApplication::sendPostedEvents(this);
    }
}

void SearchController::showWindow()
{
    // m_window is a QPointer and turns null when the window is destroyed, so the window is then
    // made and connected anew.
    if (!m_window) {
        m_window = new SearchWindow(*m_results, m_mainWindow);
        connect(m_window, &SearchWindow::searchRequested, this, &SearchController::search);
        connect(m_window, &SearchWindow::enterPressed, this, [this](const QString &text) {
            // Enter builds an index that was not built; with the results of this text listed it
            // opens the row chosen, or the first.
            if (m_buildCancelled) {
                // Reset before the search, since search() refuses to build a plain diary's index
                // while the flag is set.
                m_buildCancelled = false;
                search(text);
                return;
            }
            // Enter can come before the typing pause has run the search, so the rows may still
            // belong to an older text. They are brought up to date before a row is chosen from
            // them.
            if (text != m_searched || m_results->rowCount() == 0)
                search(text);
            if (m_results->rowCount() > 0) {
                const QModelIndex current = m_window->resultList->currentIndex();
                chooseResult(current.isValid() ? current.row() : 0);
            }
        });
        connect(m_window, &SearchWindow::resultChosen, this, &SearchController::chooseResult);
        connect(m_window, &SearchWindow::helpRequested, this, &SearchController::helpRequested);
        // First shown over the main window, a little in from its corner, so both stay in view.
        m_window->move(m_mainWindow->frameGeometry().topLeft() + QPoint(40, 40));
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    m_window->searchFor->setFocus();
    m_window->searchFor->selectAll();
    // Catches up with what was written while the window was hidden, since refreshResults() skips a
    // hidden window.
    refresh();
}

void SearchController::refresh()
{
    if (m_window)
        search(m_window->searchFor->text());
}

void SearchController::refreshResults()
{
    // Searched again only when something was written since.
    if (m_window && m_window->isVisible() && !m_searched.isEmpty() && m_store.writeCount() != m_searchedAt)
        search(m_searched);
}

void SearchController::search(const QString &text)
{
    // The same text searched again keeps the row the person stands on.
    const QModelIndex current = m_window ? m_window->resultList->currentIndex() : QModelIndex();
    // Taken before the list is cleared or refilled, while the row still leads to its old id. Zero
    // stands for no row to keep.
    const qint64 currentId = text == m_searched && current.isValid() ? m_results->idAt(current.row()) : 0;
    m_searched = text;
    // Noted even when the search ends early below, so that refreshResults() repeats it after a
    // further write and not before.
    m_searchedAt = m_store.writeCount();
    const SearchQuery query = SearchQuery::parse(text);
    const auto status = [this](const QString &line) {
        if (m_window)
            m_window->setStatus(line);
    };
    if (query.isEmpty()) {
        m_results->clear();
        status(QString());
        return;
    }
    switch (m_store.searchIndexState()) {
    case DiaryStore::SearchIndexState::Unavailable:
        m_results->clear();
        status(m_store.isOpen() ? QStringLiteral("Searching is not possible: this system's SQLite has no full-text "
                                                 "search.")
                                : QStringLiteral("No diary is open."));
        return;
    case DiaryStore::SearchIndexState::Locked:
        m_results->clear();
        status(lockedText());
        return;
    case DiaryStore::SearchIndexState::NeedsBuild:
        // Safe to reach repeatedly while typing goes on: startMemoryBuild() does nothing while a
        // build runs. When it ends, refresh() takes the text then in the box, not the one that
        // started it.
        if (m_store.isEncrypted()) {
            startMemoryBuild();
            m_results->clear();
            status(buildingText());
            return;
        }
        if (m_buildCancelled || !buildInFile()) {
            m_results->clear();
            // A failure was told by the build; a cancel is told here.
            if (m_buildCancelled)
                status(notBuiltText());
            return;
        }
        break;
    case DiaryStore::SearchIndexState::Ready:
        break;
    }
    const std::optional<QList<qint64>> found = m_store.searchEntries(query);
    // No value means that the index could not be read; an empty list is a search that worked and
    // found nothing, and goes on to the count.
    if (!found) {
        m_results->clear();
        status(QStringLiteral("The search index cannot be read."));
        return;
    }
    m_results->setResults(*found, query);
    status(countText(found->size()));
    // The row is found again by id because its number may have moved. With ids 7, 9, 12 and the
    // person on 9, deleting 7 gives 9, 12, and row 0 is selected instead of row 1. An id no longer
    // found gives -1, and no row is selected.
    if (const qsizetype row = currentId ? found->indexOf(currentId) : -1; row >= 0 && m_window)
        m_window->resultList->setCurrentIndex(m_results->index(static_cast<int>(row)));
}

void SearchController::chooseResult(int row)
{
    // An id of 0 means that the row holds no entry, and nothing is opened.
    const qint64 id = m_results->idAt(row);
    if (id == 0)
        return;
    emit entryChosen(DiaryStore::bookmarkOf(id), m_results->query());
}
