/*
 * Lists found entries by id and reads their text from the store only when a view asks for it.
 * setResults() takes the ids and the query; data() goes through hitAt(), which reads a page of
 * hits and keeps them by row until the next reset. Snippets carry marks around the matching words,
 * which are removed for the plain text and become bold in the HTML. The delegate lets the style
 * draw the row without text, then draws that HTML over it.
 */
#include "ui/main/searchresultsmodel.h"

#include "text/searchquery.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QPainter>
#include <QTextDocument>

namespace {

// A snippet on one line: its line ends become blanks.
QString oneLine(QString text)
{
    for (QChar &c : text) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\t') || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    // Blanks made from line ends are folded with their neighbours and trimmed at both ends, so
    // "one\n\n two" becomes "one two".
    return text.simplified();
}

QString plainSnippet(QString snippet)
{
    snippet.remove(SearchQuery::MatchStart);
    snippet.remove(SearchQuery::MatchEnd);
    return oneLine(snippet);
}

QString htmlSnippet(const QString &snippet)
{
    // Escaped first, so that the entry's own text is never read as markup.
    QString html = oneLine(snippet).toHtmlEscaped();
    // The tags are put in after the escaping, which would have turned them into visible text.
    html.replace(SearchQuery::MatchStart, QStringLiteral("<b>"));
    html.replace(SearchQuery::MatchEnd, QStringLiteral("</b>"));
    return html;
}

} // namespace

SearchResultsModel::SearchResultsModel(const DiaryStore &store, QObject *parent)
    : QAbstractListModel(parent), m_store(store)
{
}

void SearchResultsModel::setResults(const QList<qint64> &ids, const SearchQuery &query)
{
    beginResetModel();
    m_ids = ids;
    m_query = query;
    // Hits are kept by row number, so they are worth nothing once the rows stand for other ids or
    // another query.
    m_hits.clear();
    endResetModel();
}

void SearchResultsModel::clear()
{
    setResults({}, SearchQuery());
}

qint64 SearchResultsModel::idAt(int row) const
{
    // A row outside the list gives 0, which the controller takes as no entry.
    return row >= 0 && row < m_ids.size() ? m_ids[row] : 0;
}

int SearchResultsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_ids.size());
}

// Fills the cache from a const method, hence the mutable m_hits. The reference points into that
// hash, so it is to be used before another row is asked for: an insert can move the hits.
const DiaryStore::SearchHit &SearchResultsModel::hitAt(int row) const
{
    auto found = m_hits.find(row);
    if (found != m_hits.end())
        return *found;
    // The rows are read a screen at a time.
    const int first = row - row % PageRows;
    // Row 95 gives 95 - 15 = 80, so rows 80 to 119 are read together. mid() stops at the end of
    // the list: with 100 ids the page holds 20.
    const QList<qint64> ids = m_ids.mid(first, PageRows);
    const QList<DiaryStore::SearchHit> hits = m_store.searchHits(ids, m_query);
    // Hits are matched to rows by position alone, so they must come in the order of the ids.
    for (qsizetype i = 0; i < hits.size(); ++i)
        m_hits.insert(first + static_cast<int>(i), hits[i]);
    return *m_hits.find(row);
}

QVariant SearchResultsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_ids.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: {
        const DiaryStore::SearchHit &hit = hitAt(index.row());
        return hit.entryDate + QStringLiteral(": ") + plainSnippet(hit.snippet);
    }
    case HtmlRole: {
        const DiaryStore::SearchHit &hit = hitAt(index.row());
        return hit.entryDate.toHtmlEscaped() + QStringLiteral("&nbsp;&nbsp;&nbsp;") + htmlSnippet(hit.snippet);
    }
    case IdRole:
        return m_ids[index.row()];
    default:
        return {};
    }
}

void SearchResultDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QString html = index.data(SearchResultsModel::HtmlRole).toString();
    // The row's frame and selection as the style draws them, without its plain text.
    item.text.clear();
    // An option without a widget is drawn in the application's style.
    QStyle *style = item.widget ? item.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, item.widget);

    QTextDocument document;
    document.setDefaultFont(item.font);
    document.setDocumentMargin(2);
    document.setHtml(html);
    painter->save();
    // The document draws from its own origin, so the painter is moved to the row's corner and the
    // clip is given relative to it. The clip also keeps text that wraps to a second line out of
    // the next row.
    painter->translate(item.rect.topLeft());
    const QRect clip(0, 0, item.rect.width(), item.rect.height());
    painter->setClipRect(clip);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = clip;
    context.palette = item.palette;
    // The layout takes its default text colour from the palette's Text role, so a selected row
    // needs the highlight's colour put there.
    if (item.state & QStyle::State_Selected)
        context.palette.setColor(QPalette::Text, item.palette.color(QPalette::HighlightedText));
    document.documentLayout()->draw(painter, context);
    painter->restore();
}

QSize SearchResultDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // One line each, so that a long list needs no layout of every row.
    return QSize(option.rect.width(), option.fontMetrics.height() + 6);
}
