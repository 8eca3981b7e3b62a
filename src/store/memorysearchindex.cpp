#include "store/memorysearchindex.h"

#include "store/entryconversion.h"
#include "store/searchindex.h"
#include "store/sqlitestatement.h"

#include <QFile>
#include <QHashFunctions>

#include <sqlite3.h>

#include <algorithm>

namespace {

// Closes a connection that is not handed on.
struct Connection
{
    sqlite3 *handle = nullptr;
    ~Connection() { sqlite3_close_v2(handle); }
    sqlite3 *release() { return std::exchange(handle, nullptr); }
};

} // namespace

MemorySearchIndex::MemorySearchIndex(sqlite3 *connection) : m_connection(connection) {}

MemorySearchIndex::~MemorySearchIndex()
{
    sqlite3_close_v2(m_connection);
}

qint64 MemorySearchIndex::bytesUsed() const
{
    int current = 0;
    int highest = 0;
    sqlite3_db_status(m_connection, SQLITE_DBSTATUS_CACHE_USED, &current, &highest, 0);
    return current;
}

MemorySearchIndex::Digest MemorySearchIndex::digestOf(QByteArrayView stored)
{
    return qHash(stored, 0x51u);
}

std::optional<MemorySearchIndex::Digest> MemorySearchIndex::builtFrom(qint64 id) const
{
    const auto found = std::lower_bound(m_builtFrom.cbegin(), m_builtFrom.cend(), id,
                                        [](const std::pair<qint64, Digest> &read, qint64 wanted) {
                                            return read.first < wanted;
                                        });
    if (found == m_builtFrom.cend() || found->first != id)
        return std::nullopt;
    return found->second;
}

void MemorySearchIndex::forgetBuiltFrom()
{
    std::vector<std::pair<qint64, Digest>>().swap(m_builtFrom);
}

std::unique_ptr<MemorySearchIndex> MemorySearchIndex::build(const QString &path, const EntryCrypto &crypto,
                                                            const QByteArray &wrappedKey, const std::atomic_bool &cancel,
                                                            QString *error)
{
    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return nullptr;
    };
    Connection diary;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &diary.handle, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK)
        return fail(diary.handle ? Sqlite::errorOf(diary.handle) : QStringLiteral("The diary cannot be read."));
    sqlite3_busy_timeout(diary.handle, 5000);
    Connection memory;
    if (sqlite3_open_v2(":memory:", &memory.handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        return fail(QStringLiteral("There is not enough memory for the search index."));
    // Not even a temporary file may hold the words. The pages FTS5 frees as it merges its
    // segments are given back, not kept for later; and no journal keeps a copy of every page
    // the build rewrites, which would double its memory: a build that fails is thrown away.
    Sqlite::execute(memory.handle, "PRAGMA temp_store = MEMORY");
    Sqlite::execute(memory.handle, "PRAGMA page_size = 65536");
    Sqlite::execute(memory.handle, "PRAGMA auto_vacuum = FULL");
    Sqlite::execute(memory.handle, "PRAGMA journal_mode = OFF");

    // The index reflects the count of changes read before any entry: a change made after it is
    // either this program's, which the store indexes again when it takes the index, or
    // another program's, which leaves the index out of step, to be built again. So the entries
    // are read a slice at a time, and a save never waits for the whole build.
    std::optional<qint64> count = SearchIndex::changeCount(diary.handle);
    Result result = count ? Result::success() : Result::failure(Sqlite::errorOf(diary.handle));
    // Under another key every entry would be left out, and the index would find nothing.
    if (result)
        result = EntryConversion::checkKey(diary.handle, wrappedKey);
    if (result)
        result = Sqlite::execute(memory.handle, "BEGIN");
    std::vector<std::pair<qint64, Digest>> builtFrom;
    if (result)
        result = SearchIndex::fill(
            diary.handle, memory.handle, &crypto, [&cancel](qint64, qint64) { return !cancel.load(); }, 256,
            [&builtFrom](qint64 id, QByteArrayView stored) { builtFrom.emplace_back(id, digestOf(stored)); });
    if (result)
        result = Sqlite::execute(memory.handle, "COMMIT");
    if (result)
        result = EntryConversion::checkKey(diary.handle, wrappedKey);
    if (!result)
        return fail(result.error);
    std::unique_ptr<MemorySearchIndex> index(new MemorySearchIndex(memory.release()));
    index->m_count = *count;
    index->m_builtFrom = std::move(builtFrom);
    return index;
}
