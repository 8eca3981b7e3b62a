/*
 * Reads stamps, whole rows and recorded deletions straight from SQLite, copying every value out of
 * its statement so that results outlive it. A cursor has one of two sources, a running query or a
 * list held in memory, and next() tells them apart by whether a statement is there. Both sources
 * give their stamps by key and then by id, so a caller need not know which one it walks.
 */
#include "store/stampedrows.h"

#include "store/entrystamps.h"
#include "store/sqlitestatement.h"

#include <algorithm>

namespace StampedRows {

// Defined here because the header only declares SqliteStatement, and the unique_ptr needs the
// whole type to delete it.
Cursor::~Cursor() = default;

std::unique_ptr<Cursor> Cursor::open(sqlite3 *diary)
{
    std::unique_ptr<Cursor> cursor(new Cursor);
    cursor->m_select = std::make_unique<SqliteStatement>(
        diary, "SELECT \"Entry Key\", \"Id\", \"Version\" FROM \"Date Sort\" ORDER BY \"Entry Key\", \"Id\"");
    if (!cursor->m_select->prepared())
        return nullptr;
    return cursor;
}

std::unique_ptr<Cursor> Cursor::over(QList<Stamp> stamps)
{
    // The same order as the query in open(): equal keys fall back to the id.
    std::sort(stamps.begin(), stamps.end(), [](const Stamp &a, const Stamp &b) {
        return a.key != b.key ? a.key < b.key : a.id < b.id;
    });
    std::unique_ptr<Cursor> cursor(new Cursor);
    cursor->m_stamps = std::move(stamps);
    return cursor;
}

std::optional<Stamp> Cursor::next()
{
    if (!m_select) {
        if (m_at >= m_stamps.size())
            return std::nullopt;
        return m_stamps[m_at++];
    }
    const int status = sqlite3_step(m_select->get());
    if (status != SQLITE_ROW) {
        // SQLITE_DONE is the plain end. Any other status ends the walk too, so a caller has to ask
        // failed() before taking the end as complete.
        m_failed = status != SQLITE_DONE;
        return std::nullopt;
    }
    // Copied, since SQLite's column bytes last only until the next step.
    return Stamp{m_select->bytes(0).toByteArray(), sqlite3_column_int64(m_select->get(), 1),
                 m_select->bytes(2).toByteArray()};
}

std::optional<Row> read(sqlite3 *diary, qint64 id)
{
    SqliteStatement select(diary, "SELECT \"Entry Date\", \"Sort Key\", \"Entry\", \"Entry Key\", \"Version\", "
                                  "\"History\", \"Changed\" FROM \"Date Sort\" WHERE \"Id\" = ?");
    select.bind(1, id);
    if (!select.prepared() || sqlite3_step(select.get()) != SQLITE_ROW)
        return std::nullopt;
    return Row{id,
               select.bytes(0).toByteArray(),
               select.bytes(1).toByteArray(),
               select.bytes(2).toByteArray(),
               select.bytes(3).toByteArray(),
               select.bytes(4).toByteArray(),
               select.bytes(5).toByteArray(),
               select.bytes(6).toByteArray()};
}

QList<Deletion> deletionsOf(sqlite3 *diary, const QByteArray &key)
{
    QList<Deletion> deletions;
    SqliteStatement select(diary, "SELECT \"Version\", \"History\", \"Deleted\" FROM \"Deleted Entries\" "
                                  "WHERE \"Entry Key\" = ?");
    select.bind(1, key);
    while (select.prepared() && sqlite3_step(select.get()) == SQLITE_ROW)
        deletions.append(Deletion{key, select.bytes(0).toByteArray(), select.bytes(1).toByteArray(),
                                  select.bytes(2).toByteArray()});
    return deletions;
}

bool deletedAt(const QList<Deletion> &deletions, const QByteArray &version)
{
    // One covering deletion is enough; an empty list covers nothing.
    return std::any_of(deletions.cbegin(), deletions.cend(), [&version](const Deletion &deletion) {
        return EntryStamps::knows(version, deletion.version, deletion.history);
    });
}

} // namespace StampedRows
