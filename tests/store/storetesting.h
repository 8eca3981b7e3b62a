#pragma once

// Small steps the store's tests take again and again.

#include "store/diarystore.h"

#include <QList>
#include <QStringList>

namespace StoreTesting {

/** Bound controls as a test drives them: an edit is pending until the store writes it. */
struct Controls : PendingEditSource
{
    std::optional<PendingEdit> edit;
    int written = 0;
    int asked = 0;
    std::optional<PendingEdit> pendingEdit() override
    {
        ++asked;
        return edit;
    }
    void pendingEditWritten() override
    {
        edit.reset();
        ++written;
    }
};

/** Starts a new record and writes it. */
inline Result addEntry(DiaryStore &store, const QString &date, const QString &text)
{
    const Result added = store.addNew();
    return added ? store.updateRecord(PendingEdit{date, text}) : added;
}

/** Every record in the diary's order, as the store shows it. */
inline QList<DiaryRecord> records(DiaryStore &store)
{
    QList<DiaryRecord> all;
    if (!store.moveFirst())
        return all;
    do {
        all << *store.current();
    } while (store.moveNext() && store.hasCurrent());
    return all;
}

} // namespace StoreTesting
