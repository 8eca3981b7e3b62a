#include "store/searchindex.h"

#include "platform/rtf/rtfreader.h"
#include "store/storedentry.h"
#include "store/sqlitestatement.h"

#include <sqlite3.h>

#include <limits>

namespace SearchIndex {
namespace {

using Sqlite::errorOf;

// How often a build tells its progress, in entries.
constexpr qint64 ProgressStep = 128;

const char *const CountName = "Entry Changes";
const char *const FileIndexName = "Search Index";
const char *const FileReaderName = "Search Index Reader";

// Every trigger adds one to the count; an entry's date and sort key are not its words, so
// changing only them counts nothing. A count that was removed starts again at a random number,
// so that it never comes back to the number an index records.
#define QUILLO_COUNT_ONE_CHANGE                                                                                        \
    "BEGIN INSERT OR REPLACE INTO \"Diary Info\" (\"Name\", \"Value\") VALUES ('Entry Changes', "                       \
    "COALESCE((SELECT CAST(\"Value\" AS INTEGER) FROM \"Diary Info\" WHERE \"Name\" = 'Entry Changes'), "                \
    "abs(random() % 1000000000000)) + 1); END"

const char *const Triggers[] = {
    "CREATE TRIGGER IF NOT EXISTS \"Count Entry Changes (insert)\" AFTER INSERT ON \"Date Sort\" " QUILLO_COUNT_ONE_CHANGE,
    "CREATE TRIGGER IF NOT EXISTS \"Count Entry Changes (delete)\" AFTER DELETE ON \"Date Sort\" " QUILLO_COUNT_ONE_CHANGE,
    "CREATE TRIGGER IF NOT EXISTS \"Count Entry Changes (update)\" AFTER UPDATE OF \"Entry\", \"Id\" ON \"Date Sort\" "
    QUILLO_COUNT_ONE_CHANGE,
    // An id renumbered through rowid, oid or _rowid_ names no column, so it is caught by
    // comparing the ids themselves.
    "CREATE TRIGGER IF NOT EXISTS \"Count Entry Changes (id)\" AFTER UPDATE ON \"Date Sort\" "
    "WHEN OLD.rowid IS NOT NEW.rowid " QUILLO_COUNT_ONE_CHANGE,
};

#undef QUILLO_COUNT_ONE_CHANGE

std::optional<qint64> infoNumber(sqlite3 *diary, const char *name)
{
    SqliteStatement select(diary, "SELECT CAST(\"Value\" AS INTEGER) FROM \"Diary Info\" WHERE \"Name\" = ?");
    if (!select.prepared())
        return std::nullopt;
    sqlite3_bind_text(select.get(), 1, name, -1, SQLITE_STATIC);
    const int status = sqlite3_step(select.get());
    if (status == SQLITE_ROW)
        return sqlite3_column_int64(select.get(), 0);
    if (status == SQLITE_DONE)
        return std::optional<qint64>(0);
    return std::nullopt;
}

int triggerCount(sqlite3 *diary)
{
    SqliteStatement select(diary, "SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND "
                                  "tbl_name = 'Date Sort' AND name LIKE 'Count Entry Changes (%'");
    if (!select.prepared() || sqlite3_step(select.get()) != SQLITE_ROW)
        return -1;
    return sqlite3_column_int(select.get(), 0);
}

} // namespace

namespace {

// Composed characters, so that an accent typed as a separate mark folds away like a composed
// one.
QByteArray wordsOf(QByteArrayView entry)
{
    return plainWords(entry).toUtf8();
}

} // namespace

QString plainWords(QByteArrayView entry)
{
    return RtfReader::plainText(entry).normalized(QString::NormalizationForm_C);
}

bool available()
{
    return sqlite3_compileoption_used("ENABLE_FTS5") == 1;
}

bool countsChanges(sqlite3 *diary)
{
    return triggerCount(diary) == static_cast<int>(std::size(Triggers));
}

Result keepChangeCount(sqlite3 *diary)
{
    if (countsChanges(diary))
        return Result::success();
    // Inside a transaction under way the triggers become part of it.
    const bool ownTransaction = sqlite3_get_autocommit(diary) != 0;
    Result result = Sqlite::execute(diary, ownTransaction ? "BEGIN IMMEDIATE" : "SAVEPOINT \"Count Changes\"");
    if (!result)
        return result;
    for (const char *trigger : Triggers) {
        if (result)
            result = Sqlite::execute(diary, trigger);
    }
    // Without the triggers, changes went uncounted: an index in the file cannot be trusted.
    if (result)
        result = removeFromFile(diary);
    if (ownTransaction) {
        result = result ? Sqlite::execute(diary, "COMMIT") : result;
        if (!result)
            Sqlite::execute(diary, "ROLLBACK");
        return result;
    }
    if (!result)
        Sqlite::execute(diary, "ROLLBACK TO \"Count Changes\"");
    Sqlite::execute(diary, "RELEASE \"Count Changes\"");
    return result;
}

std::optional<qint64> changeCount(sqlite3 *diary)
{
    return infoNumber(diary, CountName);
}

bool inFile(sqlite3 *diary)
{
    SqliteStatement select(diary, "SELECT 1 FROM sqlite_master WHERE name = 'Entry Words'");
    return select.prepared() && sqlite3_step(select.get()) == SQLITE_ROW;
}

std::optional<qint64> fileIndexCount(sqlite3 *diary)
{
    // Asked at every write, so in one statement. An index an earlier release made holds its
    // words itself (and that release, saving, may make one again under the reader version
    // this one left), and one of another reader version may hold words this reader would not
    // give back to take them out.
    SqliteStatement select(diary, "SELECT (SELECT CAST(\"Value\" AS INTEGER) FROM \"Diary Info\" WHERE \"Name\" = ?1), "
                                  "(SELECT CAST(\"Value\" AS INTEGER) FROM \"Diary Info\" WHERE \"Name\" = ?2), "
                                  "EXISTS (SELECT 1 FROM sqlite_master WHERE name = 'Entry Words' AND "
                                  "instr(sql, 'content = ''''') > 0)");
    if (!select.prepared())
        return std::nullopt;
    sqlite3_bind_text(select.get(), 1, FileIndexName, -1, SQLITE_STATIC);
    sqlite3_bind_text(select.get(), 2, FileReaderName, -1, SQLITE_STATIC);
    if (sqlite3_step(select.get()) != SQLITE_ROW || sqlite3_column_type(select.get(), 0) == SQLITE_NULL ||
        sqlite3_column_int(select.get(), 2) == 0 || sqlite3_column_type(select.get(), 1) == SQLITE_NULL ||
        sqlite3_column_int64(select.get(), 1) != ReaderVersion)
        return std::nullopt;
    return sqlite3_column_int64(select.get(), 0);
}

namespace {

Result setInfoNumber(sqlite3 *diary, const char *name, qint64 value)
{
    SqliteStatement insert(diary, "INSERT OR REPLACE INTO \"Diary Info\" (\"Name\", \"Value\") VALUES (?, ?)");
    if (!insert.prepared())
        return Result::failure(errorOf(diary));
    sqlite3_bind_text(insert.get(), 1, name, -1, SQLITE_STATIC);
    insert.bind(2, QByteArray::number(value));
    return insert.execute();
}

} // namespace

Result setFileIndexCount(sqlite3 *diary, qint64 count)
{
    return setInfoNumber(diary, FileIndexName, count);
}

Result setFileIndexBuilt(sqlite3 *diary, qint64 count)
{
    const Result reader = setInfoNumber(diary, FileReaderName, ReaderVersion);
    return reader ? setFileIndexCount(diary, count) : reader;
}

Result removeFromFile(sqlite3 *diary)
{
    SqliteStatement forget(diary, "DELETE FROM \"Diary Info\" WHERE \"Name\" IN (?, ?)");
    if (!forget.prepared())
        return Result::failure(errorOf(diary));
    sqlite3_bind_text(forget.get(), 1, FileIndexName, -1, SQLITE_STATIC);
    sqlite3_bind_text(forget.get(), 2, FileReaderName, -1, SQLITE_STATIC);
    const Result forgotten = forget.execute();
    if (!forgotten)
        return forgotten;
    // The diary keeps secure deletion on, so the pages of the dropped words are overwritten.
    return Sqlite::execute(diary, "DROP TABLE IF EXISTS \"Entry Words\"");
}

Result create(sqlite3 *index)
{
    // No text of its own (content=''): the entries hold it. Combining marks belong to the word
    // they are part of, as in Hindi or Korean typed decomposed.
    return Sqlite::execute(index, "CREATE VIRTUAL TABLE IF NOT EXISTS \"Entry Words\" USING fts5(\"Words\", "
                                  "content = '', "
                                  "tokenize = \"unicode61 remove_diacritics 2 categories 'L* N* Co M*'\")");
}

Result add(sqlite3 *index, qint64 id, QByteArrayView entry)
{
    SqliteStatement insert(index, "INSERT INTO \"Entry Words\" (rowid, \"Words\") VALUES (?, ?)");
    insert.bind(1, id);
    insert.bind(2, wordsOf(entry));
    return insert.execute();
}

Result forget(sqlite3 *index, qint64 id, QByteArrayView entry)
{
    SqliteStatement remove(index, "INSERT INTO \"Entry Words\" (\"Entry Words\", rowid, \"Words\") "
                                  "VALUES ('delete', ?, ?)");
    remove.bind(1, id);
    remove.bind(2, wordsOf(entry));
    return remove.execute();
}

std::optional<QByteArray> indexedForm(QByteArrayView stored, qint64 id, const EntryCrypto *crypto)
{
    OpenedEntry opened = StoredEntry::open(stored, id, crypto);
    if (!opened.readable())
        return std::nullopt;
    return std::move(opened.bytes);
}

Result fill(sqlite3 *diary, sqlite3 *index, const EntryCrypto *crypto, const Progress &progress, int slice,
            const std::function<void(qint64 id, QByteArrayView stored)> &indexed)
{
    // Made anew: emptying a full index row by row would cost more than building it.
    Result result = Sqlite::execute(index, "DROP TABLE IF EXISTS \"Entry Words\"");
    if (result)
        result = create(index);
    if (!result)
        return result;
    qint64 total = 0;
    {
        SqliteStatement count(diary, "SELECT count(*) FROM \"Date Sort\"");
        if (!count.prepared() || sqlite3_step(count.get()) != SQLITE_ROW)
            return Result::failure(errorOf(diary));
        total = sqlite3_column_int64(count.get(), 0);
    }
    // In slices, each read on its own, the entries are read by id from where the last slice
    // ended; otherwise all in one read.
    SqliteStatement select(diary, slice > 0 ? "SELECT \"Id\", \"Entry\" FROM \"Date Sort\" WHERE \"Id\" > ? "
                                              "ORDER BY \"Id\" LIMIT ?"
                                            : "SELECT \"Id\", \"Entry\" FROM \"Date Sort\"");
    SqliteStatement insert(index, "INSERT INTO \"Entry Words\" (rowid, \"Words\") VALUES (?, ?)");
    if (!select.prepared())
        return Result::failure(errorOf(diary));
    if (!insert.prepared())
        return Result::failure(errorOf(index));
    qint64 done = 0;
    qint64 lastId = std::numeric_limits<qint64>::min();
    int inSlice = 0;
    if (slice > 0) {
        select.bind(1, lastId);
        select.bind(2, static_cast<qint64>(slice));
    }
    int status;
    for (;;) {
        status = sqlite3_step(select.get());
        if (status == SQLITE_DONE && slice > 0 && inSlice == slice) {
            // The next slice, in a read of its own: a writer waits for one slice at most.
            sqlite3_reset(select.get());
            select.bind(1, lastId);
            inSlice = 0;
            continue;
        }
        if (status != SQLITE_ROW)
            break;
        if (done % ProgressStep == 0 && progress && !progress(done, total))
            return Result::failure(QStringLiteral("The search index was not built: it was cancelled."));
        ++done;
        ++inSlice;
        const qint64 id = sqlite3_column_int64(select.get(), 0);
        lastId = id;
        const QByteArrayView stored = select.bytes(1);
        // A sealed entry without the key, or one that does not open, has no words to give.
        const std::optional<QByteArray> clear = indexedForm(stored, id, crypto);
        if (!clear)
            continue;
        insert.bind(1, id);
        insert.bind(2, wordsOf(*clear));
        const Result inserted = insert.execute();
        if (!inserted)
            return inserted;
        if (indexed)
            indexed(id, stored);
    }
    if (status != SQLITE_DONE)
        return Result::failure(errorOf(diary));
    // In the diary file, one segment: the smallest file, and the quickest to read. In memory
    // the merge would hold the index twice for a while, for a few percent.
    if (index == diary) {
        const Result merged =
            Sqlite::execute(index, "INSERT INTO \"Entry Words\" (\"Entry Words\") VALUES ('optimize')");
        if (!merged)
            return merged;
    }
    if (progress)
        progress(total, total);
    return Result::success();
}

std::optional<QList<qint64>> matches(sqlite3 *index, const QString &expression)
{
    SqliteStatement select(index, "SELECT rowid FROM \"Entry Words\" WHERE \"Entry Words\" MATCH ?");
    if (!select.prepared())
        return std::nullopt;
    select.bind(1, expression.toUtf8());
    QList<qint64> ids;
    int status;
    while ((status = sqlite3_step(select.get())) == SQLITE_ROW)
        ids.append(sqlite3_column_int64(select.get(), 0));
    if (status != SQLITE_DONE)
        return std::nullopt;
    return ids;
}

} // namespace SearchIndex
