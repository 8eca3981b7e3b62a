// The diary's search: its full-text index kept in step with every write, and its queries.

#include "store/diarystore.h"

#include "store/diarystoreprivate.h"
#include "store/memorysearchindex.h"
#include "store/searchindex.h"
#include "store/sqlitestatement.h"
#include "store/storedtext.h"
#include "text/searchquery.h"

#include <algorithm>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// The entry with that id as it is stored now; nothing when there is none, or it cannot be read.
std::optional<QByteArray> storedEntry(sqlite3 *connection, qint64 id, bool *failed = nullptr)
{
    SqliteStatement select(connection, "SELECT \"Entry\" FROM \"Date Sort\" WHERE \"Id\" = ?");
    select.bind(1, id);
    const int status = select.prepared() ? sqlite3_step(select.get()) : SQLITE_ERROR;
    if (failed)
        *failed = status != SQLITE_ROW && status != SQLITE_DONE;
    if (status != SQLITE_ROW)
        return std::nullopt;
    return select.bytes(0).toByteArray();
}

} // namespace

void DiaryStore::prepareSearch()
{
    sqlite3 *connection = d->handle();
    if (!connection || !SearchIndex::available())
        return;
    // A failure leaves the index to be built again; it never stops the diary from opening.
    SearchIndex::keepChangeCount(connection);
    // An encrypted diary keeps no words on disk: an index another program left in it goes.
    if (d->encrypted && SearchIndex::inFile(connection) && Sqlite::execute(connection, "BEGIN IMMEDIATE")) {
        if (SearchIndex::removeFromFile(connection))
            Sqlite::execute(connection, "COMMIT");
        else
            Sqlite::execute(connection, "ROLLBACK");
        checkpoint(100);
    }
}

DiaryStore::SearchIndexState DiaryStore::searchIndexState() const
{
    sqlite3 *connection = isOpen() ? d->handle() : nullptr;
    if (!connection || !SearchIndex::available())
        return SearchIndexState::Unavailable;
    // Triggers another program dropped since the diary opened let its changes go uncounted.
    std::optional<qint64> count;
    if (SearchIndex::countsChanges(connection))
        count = SearchIndex::changeCount(connection);
    if (d->encrypted) {
        if (isLocked())
            return SearchIndexState::Locked;
        return d->memoryIndex && count && d->memoryIndex->changeCount() == *count ? SearchIndexState::Ready
                                                                                   : SearchIndexState::NeedsBuild;
    }
    const std::optional<qint64> indexed = SearchIndex::fileIndexCount(connection);
    return count && indexed && *indexed == *count ? SearchIndexState::Ready : SearchIndexState::NeedsBuild;
}

Result DiaryStore::buildSearchIndex(const Progress &progress)
{
    if (!isOpen())
        return Result::failure(QStringLiteral("No diary is open."));
    if (d->encrypted)
        return Result::failure(QStringLiteral("The words of an encrypted diary are never kept in its file."));
    const Result begun = beginWrite();
    if (!begun)
        return begun;
    sqlite3 *connection = d->handle();
    // Triggers another tool dropped are made again first, or the index would fall out of step.
    Result built = SearchIndex::keepChangeCount(connection);
    if (built)
        built = SearchIndex::fill(connection, connection, nullptr, progress);
    if (built) {
        const std::optional<qint64> count = SearchIndex::changeCount(connection);
        built = count ? SearchIndex::setFileIndexBuilt(connection, *count) : Result::failure(Sqlite::errorOf(connection));
    }
    built = endWrite(built);
    if (built)
        checkpoint(100);
    return built;
}

std::unique_ptr<EntryCrypto> DiaryStore::beginMemoryIndexBuild()
{
    if (!isOpen() || !d->encrypted || !d->crypto)
        return nullptr;
    // Triggers another program dropped are put back first, or no index built would count as in
    // step. Without them in place no build starts: it would never be in step.
    if (!SearchIndex::keepChangeCount(d->handle()))
        return nullptr;
    d->memoryIndexBuilding = true;
    d->memoryIndexFileGeneration = d->fileGeneration;
    d->writesWhileBuilding.clear();
    return d->crypto->copy();
}

Result DiaryStore::finishMemoryIndexBuild(std::unique_ptr<MemorySearchIndex> index)
{
    const QList<Private::IndexedWrite> writes = std::exchange(d->writesWhileBuilding, {});
    d->memoryIndexBuilding = false;
    if (!index)
        return Result::failure(QStringLiteral("The search index was not built."));
    if (!isOpen() || !d->encrypted || !d->crypto)
        return Result::failure(QStringLiteral("The diary's encryption changed while its search index was built."));
    if (d->memoryIndexFileGeneration != d->fileGeneration)
        return Result::failure(QStringLiteral("Another copy of the diary file was put in its place while its search "
                                              "index was built."));
    // The writes made here since the build began are indexed as the entries stand now; a
    // change of another program's among them leaves the index to be built again. The build
    // read each of those entries as it stood before one of the writes or after the last: the
    // form it read, known by its digest, is the one whose words are taken out.
    d->memoryIndex = std::move(index);
    QHash<qint64, QList<QByteArray>> earlierForms;
    QList<qint64> written;
    for (const Private::IndexedWrite &write : writes) {
        // A write nothing counted (-1) leaves the index out of step for good.
        if (write.before < 0)
            d->memoryIndex->setChangeCount(-1);
        if (write.before != d->memoryIndex->changeCount())
            continue;
        if (!earlierForms.contains(write.id))
            written.append(write.id);
        if (write.storedBefore)
            earlierForms[write.id].append(*write.storedBefore);
        d->memoryIndex->setChangeCount(write.after);
    }
    for (const qint64 id : std::as_const(written)) {
        const std::optional<MemorySearchIndex::Digest> read = d->memoryIndex->builtFrom(id);
        std::optional<QByteArray> readForm;
        bool known = !read;
        if (read) {
            const std::optional<QByteArray> now = storedEntry(d->handle(), id);
            if (now && MemorySearchIndex::digestOf(*now) == *read)
                continue;
            for (const QByteArray &form : earlierForms.value(id)) {
                if (MemorySearchIndex::digestOf(form) == *read) {
                    readForm = form;
                    known = true;
                    break;
                }
            }
        }
        if (!known) {
            d->memoryIndex->setChangeCount(-1);
            break;
        }
        indexFromDiary(id, readForm);
    }
    d->memoryIndex->forgetBuiltFrom();
#ifdef __GLIBC__
    malloc_trim(0);
#endif
    return Result::success();
}

qint64 DiaryStore::memoryIndexBytes() const
{
    return d->memoryIndex ? d->memoryIndex->bytesUsed() : 0;
}

DiaryStore::BeforeWrite DiaryStore::beforeWrite(qint64 id, bool newRow) const
{
    sqlite3 *connection = d->handle();
    BeforeWrite before;
    before.count = SearchIndex::changeCount(connection);
    before.indexed = d->encrypted ? d->memoryIndex || d->memoryIndexBuilding
                                  : before.count && fileIndexReflects() == before.count;
    // The entry is read only for an index that will be given its old words.
    if (before.indexed && !newRow)
        before.stored = storedEntry(connection, id);
    return before;
}

void DiaryStore::indexFromDiary(qint64 id, const std::optional<QByteArray> &storedBefore)
{
    sqlite3 *index = d->memoryIndex ? d->memoryIndex->connection() : nullptr;
    sqlite3 *connection = d->handle();
    if (!index || !connection)
        return;
    bool failed = false;
    const std::optional<QByteArray> stored = storedEntry(connection, id, &failed);
    const std::optional<QByteArray> before =
        storedBefore ? SearchIndex::indexedForm(*storedBefore, id, d->crypto.get()) : std::nullopt;
    const std::optional<QByteArray> now = stored ? SearchIndex::indexedForm(*stored, id, d->crypto.get()) : std::nullopt;
    Result indexed = before ? SearchIndex::forget(index, id, *before) : Result::success();
    if (indexed && now)
        indexed = SearchIndex::add(index, id, *now);
    // What cannot be read cannot be indexed: the index is built again before the next search.
    if (!indexed || failed || (stored && !now))
        d->memoryIndex->setChangeCount(-1);
}

Result DiaryStore::indexInWrite(const BeforeWrite &before, qint64 id, const QString *entry)
{
    sqlite3 *connection = d->handle();
    const std::optional<qint64> after = SearchIndex::changeCount(connection);
    if (!before.count || !after)
        return Result::success();
    if (*before.count == *after) {
        // The entry changed and nothing counted it: the triggers are gone, and the index
        // cannot follow the diary any more. It is built again once they are back.
        if (d->memoryIndex)
            d->memoryIndex->setChangeCount(-1);
        if (d->memoryIndexBuilding)
            d->writesWhileBuilding.append(Private::IndexedWrite{-1, -1, id, std::nullopt});
        if (d->encrypted)
            return Result::success();
        d->forgetFileIndexWrites();
        return SearchIndex::setFileIndexCount(connection, -1);
    }
    if (d->encrypted) {
        d->writesToIndex.append(Private::IndexedWrite{*before.count, *after, id, before.stored});
        return Result::success();
    }
    if (!before.indexed)
        return Result::success();
    Private::FileIndexWrite write{id, std::nullopt, std::nullopt};
    if (before.stored)
        write.before = SearchIndex::indexedForm(*before.stored, id, nullptr);
    // Only an entry that opens is in the index: one another tool stored in a sealed form is
    // not, though this program's text can only be saved sealed in an encrypted diary.
    if (entry)
        write.after = SearchIndex::indexedForm(entry->toUtf8(), id, nullptr);
    d->fileIndexWriteBytes += write.before.value_or(QByteArray()).size() + write.after.value_or(QByteArray()).size();
    d->fileIndexWrites.append(std::move(write));
    d->fileIndexCountAfterWrites = after;
    // A megabyte of text at most waits.
    return d->fileIndexWriteBytes > 1024 * 1024 ? writeFileIndex() : Result::success();
}

std::optional<qint64> DiaryStore::fileIndexReflects() const
{
    return d->fileIndexCountAfterWrites ? d->fileIndexCountAfterWrites : SearchIndex::fileIndexCount(d->handle());
}

Result DiaryStore::writeFileIndex()
{
    const QList<Private::FileIndexWrite> writes = d->fileIndexWrites;
    const std::optional<qint64> count = d->fileIndexCountAfterWrites;
    d->forgetFileIndexWrites();
    if (!count)
        return Result::success();
    // The index is written beside the entries; should it fail, they are still written and the
    // index is marked to be built again, from scratch, whatever the failure left in it.
    sqlite3 *connection = d->handle();
    Result indexed = Result::success();
    for (const Private::FileIndexWrite &write : writes) {
        if (indexed && write.before)
            indexed = SearchIndex::forget(connection, write.id, *write.before);
        if (indexed && write.after)
            indexed = SearchIndex::add(connection, write.id, *write.after);
    }
    if (indexed)
        indexed = SearchIndex::setFileIndexCount(connection, *count);
    return indexed ? indexed : SearchIndex::setFileIndexCount(connection, -1);
}

void DiaryStore::indexAfterCommit()
{
    const QList<Private::IndexedWrite> writes = std::exchange(d->writesToIndex, {});
    // The writes of one transaction reach the index in memory in one too: FTS5 writes out
    // what it holds at every commit.
    // An entry written more than once is indexed once, as it stands now, in place of its form
    // before the first of the writes.
    QList<qint64> written;
    QHash<qint64, std::optional<QByteArray>> firstForm;
    for (const Private::IndexedWrite &write : writes) {
        if (d->memoryIndexBuilding)
            d->writesWhileBuilding.append(write);
        if (!d->memoryIndex || d->memoryIndex->changeCount() != write.before)
            continue;
        if (!firstForm.contains(write.id)) {
            written.append(write.id);
            firstForm.insert(write.id, write.storedBefore);
        }
        d->memoryIndex->setChangeCount(write.after);
    }
    if (written.isEmpty())
        return;
    const bool together = written.size() > 1 && Sqlite::execute(d->memoryIndex->connection(), "BEGIN");
    for (const qint64 id : std::as_const(written))
        indexFromDiary(id, firstForm.value(id));
    if (together && !Sqlite::execute(d->memoryIndex->connection(), "COMMIT"))
        d->memoryIndex->setChangeCount(-1);
}

std::optional<QList<qint64>> DiaryStore::searchEntries(const SearchQuery &query) const
{
    if (query.isEmpty())
        return QList<qint64>();
    sqlite3 *index = !isOpen() ? nullptr : d->encrypted ? (d->memoryIndex ? d->memoryIndex->connection() : nullptr)
                                                         : d->handle();
    if (!index)
        return std::nullopt;
    std::optional<QList<qint64>> found = SearchIndex::matches(index, query.ftsExpression());
    if (!found)
        return found;
    if (d->positionsGeneration != d->idsGeneration) {
        const qint64 highest = d->ids.isEmpty() ? 0 : *std::max_element(d->ids.cbegin(), d->ids.cend());
        const bool dense = highest <= 4 * static_cast<qint64>(d->ids.size()) + 4096;
        d->positionById.clear();
        d->positionBySparseId.clear();
        if (dense)
            d->positionById.resize(highest + 1, -1);
        for (int position = 0; position < d->ids.size(); ++position) {
            if (dense)
                d->positionById[d->ids[position]] = position;
            else
                d->positionBySparseId.insert(d->ids[position], position);
        }
        d->positionsGeneration = d->idsGeneration;
    }
    const auto positionOf = [this](qint64 id) {
        if (!d->positionBySparseId.isEmpty())
            return d->positionBySparseId.value(id, -1);
        return id >= 0 && id < d->positionById.size() ? d->positionById[id] : -1;
    };
    // The recordset's order, as the data bar and the date list have it: a few positions found
    // are sorted, many are marked and the marks read in order (no sort, however many are
    // found); entries another program added since the diary opened come after, oldest first.
    QList<qint64> beyond;
    if (found->size() < d->ids.size() / 16) {
        QList<int> positions;
        positions.reserve(found->size());
        for (const qint64 id : std::as_const(*found)) {
            const int position = positionOf(id);
            if (position >= 0)
                positions.append(position);
            else
                beyond.append(id);
        }
        std::sort(positions.begin(), positions.end());
        found->clear();
        for (const int position : std::as_const(positions))
            found->append(d->ids[position]);
    } else {
        QList<bool> marked(d->ids.size(), false);
        for (const qint64 id : std::as_const(*found)) {
            const int position = positionOf(id);
            if (position >= 0)
                marked[position] = true;
            else
                beyond.append(id);
        }
        found->clear();
        for (qsizetype position = 0; position < marked.size(); ++position) {
            if (marked[position])
                found->append(d->ids[position]);
        }
    }
    found->append(beyond);
    return found;
}

DiaryStore::SearchHit DiaryStore::searchHit(qint64 id, const SearchQuery &query) const
{
    return searchHits({id}, query).value(0, SearchHit{id, QString(), QString()});
}

QList<DiaryStore::SearchHit> DiaryStore::searchHits(const QList<qint64> &ids, const SearchQuery &query) const
{
    QList<SearchHit> hits;
    QHash<qint64, qsizetype> rowOf;
    QByteArrayList numbers;
    numbers.reserve(ids.size());
    for (const qint64 id : ids) {
        rowOf.insert(id, hits.size());
        hits.append(SearchHit{id, QString(), QString()});
        numbers << QByteArray::number(id);
    }
    sqlite3 *connection = isOpen() ? d->handle() : nullptr;
    if (!connection || ids.isEmpty())
        return hits;
    // The ids are numbers of our own, so the list of them is written into the statement: one
    // statement for a screen of rows. The words around the match are taken from the entry
    // itself, so that a row costs the reading of its entry, whatever the query.
    const QByteArray sql = "SELECT \"Id\", \"Entry Date\", \"Entry\" FROM \"Date Sort\" WHERE \"Id\" IN (" +
                           numbers.join(',') + ")";
    SqliteStatement select(connection, sql.constData());
    while (select.prepared() && sqlite3_step(select.get()) == SQLITE_ROW) {
        const qint64 id = sqlite3_column_int64(select.get(), 0);
        SearchHit &hit = hits[rowOf.value(id)];
        hit.entryDate = StoredText::decode(select.bytes(1));
        const OpenedEntry opened = StoredEntry::open(select.bytes(2), id, d->crypto.get());
        if (opened.readable() && !query.isEmpty())
            hit.snippet = query.snippetOf(SearchIndex::plainWords(opened.bytes));
    }
    return hits;
}
