#pragma once

#include <QObject>

class QTextEdit;
class SearchQuery;

/** Marks where a search's words occur in the entry box, over the text and not in it: the
 *  entry is not changed, and the marks go at the next change of the box's text, an edit or a
 *  move to another entry. */
class SearchHighlight : public QObject
{
    Q_OBJECT

public:
    explicit SearchHighlight(QTextEdit &box, QObject *parent = nullptr);

    /** Marks the query's matches in the text the box shows now; how many words it marked. */
    int show(const SearchQuery &query);
    void clear();
    /** How many words are marked. */
    int marked() const;

private:
    QTextEdit &m_box;
    // Changes of the box's text so far, and the change the marks were made after.
    quint64 m_changes = 0;
    quint64 m_shownAt = 0;
};
