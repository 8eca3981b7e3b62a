/*
 * Builds the search window and turns typing and keys into signals, while the searching is left to
 * whoever receives them. An edit starts a short timer whose timeout asks for a search; Enter stops
 * the timer and reports the text at once. The answer comes back through setStatus() and through
 * the results model that the list shows.
 */
#include "ui/main/searchwindow.h"

#include "ui/main/searchresultsmodel.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTimer>
#include <QVBoxLayout>

SearchWindow::SearchWindow(SearchResultsModel &results, QWidget *parent)
    : QWidget(parent, Qt::Tool), searchFor(new QLineEdit(this)), count(new QLabel(this)),
      resultList(new QListView(this)), m_pause(new QTimer(this))
{
    setObjectName(QStringLiteral("SearchEntries"));
    setWindowTitle(QStringLiteral("Search Entries"));
    // Closing hides the window and keeps its text and list for the next time it is shown.
    setAttribute(Qt::WA_DeleteOnClose, false);

    auto *prompt = new QLabel(QStringLiteral("Search &for:"), this);
    prompt->setBuddy(searchFor);
    searchFor->setObjectName(QStringLiteral("searchFor"));
    searchFor->setAccessibleName(QStringLiteral("Search for"));
    searchFor->setClearButtonEnabled(true);
    count->setObjectName(QStringLiteral("count"));
    // Status lines can contain error texts, which must not be read as markup.
    count->setTextFormat(Qt::PlainText);
    resultList->setObjectName(QStringLiteral("resultList"));
    resultList->setAccessibleName(QStringLiteral("Search results"));
    resultList->setModel(&results);
    resultList->setItemDelegate(new SearchResultDelegate(resultList));
    // Lets the view measure one row for all, which fits the delegate, whose height is the same for
    // each row.
    resultList->setUniformItemSizes(true);
    resultList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    resultList->setSelectionMode(QAbstractItemView::SingleSelection);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    layout->addWidget(searchFor);
    layout->addWidget(count);
    layout->addWidget(resultList, 1);
    resize(480, 360);

    m_pause->setSingleShot(true);
    m_pause->setInterval(PauseMs);
    // textEdited comes from the person's typing, not from setText(). Starting a running timer
    // begins its interval anew: letters at 0, 100 and 200 ms give one search at 350 ms.
    connect(searchFor, &QLineEdit::textEdited, m_pause, qOverload<>(&QTimer::start));
    connect(m_pause, &QTimer::timeout, this, [this] { emit searchRequested(searchFor->text()); });
    connect(searchFor, &QLineEdit::returnPressed, this, [this] {
        // Otherwise the pause still running would search for the same text again after Enter.
        m_pause->stop();
        emit enterPressed(searchFor->text());
    });
    connect(resultList, &QListView::activated, this, [this](const QModelIndex &index) { emit resultChosen(index.row()); });
}

void SearchWindow::setStatus(const QString &text)
{
    count->setText(text);
}

QString SearchWindow::status() const
{
    return count->text();
}

bool SearchWindow::event(QEvent *event)
{
    // F1 here is help on search, not the main window's guide that its menu offers.
    if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F1) {
        // Accepting the override makes F1 arrive as an ordinary key press, which keyPressEvent()
        // handles, and not as a shortcut.
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void SearchWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F1) {
        emit helpRequested();
        return;
    }
    // Down from the box goes into the list, to choose a row with the keys.
    if (event->key() == Qt::Key_Down && searchFor->hasFocus() && resultList->model()->rowCount() > 0) {
        resultList->setFocus();
        // Starts at the top row, even if another row was current before.
        resultList->setCurrentIndex(resultList->model()->index(0, 0));
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
