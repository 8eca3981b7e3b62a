// Search over a diary of 100,000 entries of about 2 KB of RTF.
//   build/bench/search_bench --benchmark_counters_tabular=true
// BM_Search: what the window does for a query: every matching entry in the diary's order,
// and the date and words around the match of the first screen of rows. BM_RawFts: the
// reference in the same run, FTS5 on its own: every matching rowid, and the snippets of the
// first screen in rowid order. Queries: a word in every entry (the worst case: 100,000 rows
// ordered), a number in a few thousand, a phrase in most, a rare phrase, and a prefix of one
// letter that every entry matches many times.
// BM_BuildIndex: the index built from scratch in the file; BM_ReadEveryEntry: only reading
// every entry's RTF for its words, the part of the build that is not FTS5's. BM_BuildInMemory:
// the index of the encrypted diary built in memory, with the memory it takes.
// BM_SaveEntry: a Save with the index in step, beside one without an index.
#include "diarygenerator.h"
#include "platform/rtf/rtfreader.h"
#include "store/diarystore.h"
#include "store/entrycrypto.h"
#include "store/memorysearchindex.h"
#include "store/searchindex.h"
#include "text/searchquery.h"

#include <QFile>

#include <sqlite3.h>

#include <benchmark/benchmark.h>

#include <atomic>

namespace {

constexpr int Entries = 100000;
constexpr int FirstScreen = 20;

const QStringList &queries()
{
    static const QStringList all = {QStringLiteral("walked"), QStringLiteral("999"),
                                    QStringLiteral("\"walked 7 miles\""), QStringLiteral("\"bold 999\""),
                                    QStringLiteral("w*")};
    return all;
}

const QString &indexedCopy()
{
    static const QString path = [] {
        const QString copy = diaryCopy(Entries, false);
        DiaryStore store;
        store.open(copy);
        store.buildSearchIndex();
        return copy;
    }();
    return path;
}

void BM_Search(benchmark::State &state)
{
    DiaryStore store;
    store.open(indexedCopy());
    if (store.searchIndexState() != DiaryStore::SearchIndexState::Ready)
        state.SkipWithError("the index is not ready");
    const QString typed = queries()[state.range(0)];
    qsizetype found = 0;
    for (auto _ : state) {
        const SearchQuery query = SearchQuery::parse(typed);
        const std::optional<QList<qint64>> ids = store.searchEntries(query);
        found = ids ? ids->size() : -1;
        if (ids)
            benchmark::DoNotOptimize(store.searchHits(ids->mid(0, FirstScreen), query).size());
    }
    state.SetLabel(typed.toStdString());
    state.counters["found"] = static_cast<double>(found);
}

void BM_RawFts(benchmark::State &state)
{
    sqlite3 *connection = nullptr;
    sqlite3_open_v2(QFile::encodeName(indexedCopy()).constData(), &connection, SQLITE_OPEN_READONLY, nullptr);
    const QByteArray expression = SearchQuery::parse(queries()[state.range(0)]).ftsExpression().toUtf8();
    sqlite3_stmt *all = nullptr;
    sqlite3_stmt *snippets = nullptr;
    sqlite3_prepare_v2(connection, "SELECT rowid FROM \"Entry Words\" WHERE \"Entry Words\" MATCH ?", -1, &all, nullptr);
    sqlite3_prepare_v2(connection,
                       "SELECT rowid, snippet(\"Entry Words\", 0, char(1), char(2), '…', 20) FROM \"Entry Words\" "
                       "WHERE \"Entry Words\" MATCH ? LIMIT 20",
                       -1, &snippets, nullptr);
    qint64 found = 0;
    for (auto _ : state) {
        found = 0;
        sqlite3_bind_text(all, 1, expression.constData(), static_cast<int>(expression.size()), SQLITE_STATIC);
        while (sqlite3_step(all) == SQLITE_ROW)
            ++found;
        sqlite3_reset(all);
        sqlite3_bind_text(snippets, 1, expression.constData(), static_cast<int>(expression.size()), SQLITE_STATIC);
        while (sqlite3_step(snippets) == SQLITE_ROW)
            benchmark::DoNotOptimize(sqlite3_column_bytes(snippets, 1));
        sqlite3_reset(snippets);
    }
    sqlite3_finalize(all);
    sqlite3_finalize(snippets);
    sqlite3_close_v2(connection);
    state.SetLabel(queries()[state.range(0)].toStdString());
    state.counters["found"] = static_cast<double>(found);
}

void BM_BuildIndex(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const QString copy = diaryCopy(Entries, false);
        DiaryStore store;
        store.open(copy);
        state.counters["file MB before"] = static_cast<double>(QFile(copy).size()) / (1024 * 1024);
        state.ResumeTiming();
        if (!store.buildSearchIndex())
            state.SkipWithError("the index was not built");
        state.PauseTiming();
        state.counters["file MB"] = static_cast<double>(QFile(copy).size()) / (1024 * 1024);
        QFile::remove(copy);
        state.ResumeTiming();
    }
}

void BM_ReadEveryEntry(benchmark::State &state)
{
    sqlite3 *connection = nullptr;
    sqlite3_open_v2(QFile::encodeName(diary(Entries)).constData(), &connection, SQLITE_OPEN_READONLY, nullptr);
    for (auto _ : state) {
        sqlite3_stmt *select = nullptr;
        sqlite3_prepare_v2(connection, "SELECT \"Entry\" FROM \"Date Sort\"", -1, &select, nullptr);
        qsizetype words = 0;
        while (sqlite3_step(select) == SQLITE_ROW) {
            const QByteArrayView entry(reinterpret_cast<const char *>(sqlite3_column_text(select, 0)),
                                       sqlite3_column_bytes(select, 0));
            words += RtfReader::plainText(entry).size();
        }
        sqlite3_finalize(select);
        benchmark::DoNotOptimize(words);
    }
    sqlite3_close_v2(connection);
}

void BM_BuildInMemory(benchmark::State &state)
{
    const QString copy = diaryCopy(Entries, true);
    DiaryStore store;
    store.open(copy);
    store.unlock(benchPassPhrase());
    for (auto _ : state) {
        const std::unique_ptr<EntryCrypto> key = store.beginMemoryIndexBuild();
        std::atomic_bool cancel = false;
        QString error;
        std::unique_ptr<MemorySearchIndex> index = MemorySearchIndex::build(copy, *key, store.wrappedKey(), cancel, &error);
        if (!index) {
            state.SkipWithError("the index was not built");
            break;
        }
        state.counters["memory MB"] = static_cast<double>(index->bytesUsed()) / (1024 * 1024);
        store.finishMemoryIndexBuild(std::move(index));
    }
}

// Arg 0: no index in the diary; 1: the index in step, written with the entry.
void BM_SaveEntry(benchmark::State &state)
{
    const QString copy = diaryCopy(Entries, false);
    DiaryStore store;
    store.open(copy);
    if (state.range(0) != 0)
        store.buildSearchIndex();
    store.moveFirst();
    const QString entry = store.current()->entry;
    int round = 0;
    for (auto _ : state)
        store.updateRecord(PendingEdit{store.current()->entryDate, entry + QString::number(round++ % 2)});
    state.SetLabel(store.searchIndexState() == DiaryStore::SearchIndexState::Ready ? "index in step" : "no index");
}

} // namespace

BENCHMARK(BM_Search)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawFts)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveEntry)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadEveryEntry)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_BuildIndex)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_BuildInMemory)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK_MAIN();
