#pragma once

#include "text/searchquery.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <memory>

class DiaryStore;
class MemorySearchIndex;
class QThread;
class QWidget;
class SearchResultsModel;
class SearchWindow;

/** The command "Search Entries": its window, the index it searches and the entries it opens.
 *
 *  A plain diary's index is built in its file, under a progress dialog that can be cancelled;
 *  an encrypted diary's is built in memory on a thread of its own while the program goes on.
 *  Either is built when the diary opens and again whenever a search finds it out of step. */
class SearchController : public QObject
{
    Q_OBJECT

public:
    SearchController(DiaryStore &store, QWidget *mainWindow);
    ~SearchController() override;

    /** The diary is open (and unlocked where it can be): the index is made ready. */
    void diaryReady();
    /** Opens the window, or brings it to the front with what it holds. */
    void showWindow();
    /** Searches for the text and lists what it finds. */
    void search(const QString &text);
    /** Opens the entry of a row of the results. */
    void chooseResult(int row);
    /** The diary changed here (a save or a delete): the results shown are searched again. */
    void refreshResults();

    SearchWindow *window() const;
    SearchResultsModel &results() { return *m_results; }
    /** Whether an index is being built in memory. */
    bool building() const { return m_thread != nullptr; }
    /** Waits until the index being built in memory is handed over (for tests). */
    void waitForBuild();

    static QString lockedText();
    static QString buildingText();
    static QString notBuiltText();
    static QString countText(qsizetype count);

signals:
    /** The person chose an entry found by the query; it carries that record's bookmark. */
    void entryChosen(const QByteArray &bookmark, const SearchQuery &query);
    /** F1 in the window. */
    void helpRequested();
    /** An index was built: it holds the words of every entry now. */
    void indexReady();

private:
    /** Builds the index of a plain diary in its file; whether it is ready. */
    bool buildInFile();
    void startMemoryBuild();
    void memoryBuildEnded(MemorySearchIndex *index, const QString &error);
    /** Searches again for what the window holds. */
    void refresh();

    DiaryStore &m_store;
    QWidget *m_mainWindow;
    SearchResultsModel *m_results;
    QPointer<SearchWindow> m_window;
    QThread *m_thread = nullptr;
    std::shared_ptr<std::atomic_bool> m_cancel;
    // The person cancelled building the index in the file: it is built again only when asked.
    bool m_buildCancelled = false;
    // The text searched for last, whose results are listed, and the diary's writes then.
    QString m_searched;
    quint64 m_searchedAt = 0;
};
