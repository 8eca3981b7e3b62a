/*
 * Serves the view from one list of dates taken from the store: row count, captions and bookmarks
 * all come from m_rows, which changes only in ReFill.
 */
#include "ui/main/datelistmodel.h"

DateListModel::DateListModel(DiaryStore &store, QObject *parent)
    : QAbstractListModel(parent), m_store(store)
{
}

void DateListModel::ReFill()
{
    beginResetModel();
    // When the store gives no list, an empty one replaces the old rows.
    m_rows = m_store.dateList().value_or(DateList());
    endResetModel();
}

QByteArray DateListModel::bookmarkAt(int row) const
{
    // Rows outside 0 to size - 1 give an empty bookmark, which GotoPanel::choose ignores.
    return row >= 0 && row < m_rows.size() ? DiaryStore::bookmarkOf(m_rows.id(row)) : QByteArray();
}

int DateListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant DateListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return m_rows.entryDate(index.row());
    case BookmarkRole:
        return DiaryStore::bookmarkOf(m_rows.id(index.row()));
    default:
        return QVariant();
    }
}
