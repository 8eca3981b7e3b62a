#pragma once

#include "store/diarystore.h"
#include "text/searchquery.h"

#include <QAbstractListModel>
#include <QHash>
#include <QStyledItemDelegate>

/** The entries a search found, one row each in the diary's order: the entry's date and the
 *  words around its first match. A row's text is read from the diary only when the row is
 *  shown, so that a search that finds every entry lists them at once. */
class SearchResultsModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        /** The row as rich text: the matching words in bold. */
        HtmlRole = Qt::UserRole + 1,
        /** The entry's record id. */
        IdRole,
    };

    explicit SearchResultsModel(const DiaryStore &store, QObject *parent = nullptr);

    /** Lists the entries found for the query. */
    void setResults(const QList<qint64> &ids, const SearchQuery &query);
    void clear();

    qint64 idAt(int row) const;
    const SearchQuery &query() const { return m_query; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    // How many rows are read from the diary at a time: more than a screen shows.
    static constexpr int PageRows = 40;

    const DiaryStore::SearchHit &hitAt(int row) const;

    const DiaryStore &m_store;
    QList<qint64> m_ids;
    SearchQuery m_query;
    mutable QHash<int, DiaryStore::SearchHit> m_hits;
};

/** Draws a row of the search results as the rich text the model gives. */
class SearchResultDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
