#include "ui/main/searchhighlight.h"

#include "text/searchquery.h"

#include <QTextEdit>

SearchHighlight::SearchHighlight(QTextEdit &box, QObject *parent) : QObject(parent), m_box(box)
{
    // The marks cannot go in the middle of the document's change, whose cursors they are: they
    // go once it is done, unless they were made for the text as it is after it.
    connect(&box, &QTextEdit::textChanged, this, [this] {
        const quint64 change = ++m_changes;
        QMetaObject::invokeMethod(this, [this, change] {
            if (m_shownAt < change)
                clear();
        }, Qt::QueuedConnection);
    });
}

int SearchHighlight::show(const SearchQuery &query)
{
    QTextDocument *document = m_box.document();
    // The plain text has one character for each position of the document, so the places
    // found in it are the document's.
    const QString text = document->toPlainText();
    QList<QTextEdit::ExtraSelection> selections;
    QTextCharFormat format;
    format.setBackground(QColor(255, 230, 0));
    format.setForeground(Qt::black);
    for (const auto &[start, length] : query.matchesIn(text)) {
        QTextCursor cursor(document);
        cursor.setPosition(static_cast<int>(start));
        cursor.setPosition(static_cast<int>(start + length), QTextCursor::KeepAnchor);
        selections.append({cursor, format});
    }
    m_box.setExtraSelections(selections);
    m_shownAt = m_changes;
    if (!selections.isEmpty())
        m_box.setTextCursor([&] {
            // The first match is brought into view; the caret stands before it.
            QTextCursor caret(document);
            caret.setPosition(selections.first().cursor.selectionStart());
            return caret;
        }());
    return static_cast<int>(selections.size());
}

void SearchHighlight::clear()
{
    if (!m_box.extraSelections().isEmpty())
        m_box.setExtraSelections({});
}

int SearchHighlight::marked() const
{
    return static_cast<int>(m_box.extraSelections().size());
}
