#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QListView;
class QTimer;
class SearchResultsModel;

/** The "Search Entries" window: a tool window of the main window with the box for what to find,
 *  the line that says how many entries match, and the list of the entries found. What is typed
 *  is searched for once typing pauses; Enter or a double-click opens the entry of a row. */
class SearchWindow : public QWidget
{
    Q_OBJECT

public:
    /** How long typing must pause before the search runs. */
    static constexpr int PauseMs = 150;

    SearchWindow(SearchResultsModel &results, QWidget *parent);

    /** Shows a line under the box: how many entries match, or why none can be listed. */
    void setStatus(const QString &text);
    QString status() const;

    QLineEdit *searchFor;
    QLabel *count;
    QListView *resultList;

signals:
    /** Typing paused on this text (or Enter was pressed in the box). */
    void searchRequested(const QString &text);
    /** Enter in the box with the index not built: the person asks for it to be built. */
    void enterPressed(const QString &text);
    /** The person chose the entry of that row. */
    void resultChosen(int row);
    /** F1: the guide's section on search. */
    void helpRequested();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QTimer *m_pause;
};
