#pragma once

#include "store/diarystore.h"

#include <QAbstractListModel>

/** The rows of the date list: one a record, in the recordset's order, showing "Entry Date"
 *  and carrying the record's bookmark. It holds the dates only, never the entries' text. */
class DateListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role { BookmarkRole = Qt::UserRole + 1 };

    explicit DateListModel(DiaryStore &store, QObject *parent = nullptr);

    /** Reads the rows again from the diary. */
    void ReFill();

    QByteArray bookmarkAt(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    DiaryStore &m_store;
    DateList m_rows;
};
