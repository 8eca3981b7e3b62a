// Search over a diary of 100,000 entries of about 2 KB of RTF.
//   build/bench/search_bench --benchmark_counters_tabular=true
// BM_Search: what the window does for a query: every matching entry in the diary's order,
// and the date and words around the match of the first screen of rows. BM_RawFts: the
// reference in the same run, FTS5 on its own: a table holding the entries' words itself, every
// matching rowid and the snippets of the first screen in rowid order. Queries: a word in every
// entry (the worst case: 100,000 rows ordered), a number in a few thousand, a phrase in most, a
// rare phrase, and prefixes of one and two letters that every entry matches many times.
// BM_BuildIndex: the index built from scratch in the file, with the file's size before and
// after; BM_ReadEveryEntry: only reading every entry's RTF for its words, the part of the build
// that is not FTS5's. BM_BuildInMemory: the index of the encrypted diary built in memory, with
// the memory it takes; BM_EncryptedSearchMemory: a process of its own that opens the encrypted
// diary, unlocks it, builds the index and searches, with its resident memory before the build
// and after the search. BM_SaveEntry: a Save with the index in step, beside one without an index.
#include "diarygenerator.h"
#include "processstatus.h"
#include "platform/rtf/rtfreader.h"
#include "store/diarystore.h"
#include "store/entrycrypto.h"
#include "store/memorysearchindex.h"
#include "store/searchindex.h"
#include "text/searchquery.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <sqlite3.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

constexpr int Entries = 100000;
constexpr int FirstScreen = 20;

const QStringList &queries()
{
    static const QStringList all = {QStringLiteral("walked"), QStringLiteral("999"),
                                    QStringLiteral("\"walked 7 miles\""), QStringLiteral("\"bold 999\""),
                                    QStringLiteral("w*"), QStringLiteral("wa*")};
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

// FTS5 on its own, for reference: the words of every entry in a table that holds them itself,
// in a file of its own.
const QString &referenceIndex()
{
    static const QString path = [] {
        const QString reference = benchFile(QStringLiteral("reference-fts5.db"));
        QFile::remove(reference);
        sqlite3 *source = nullptr;
        sqlite3 *target = nullptr;
        sqlite3_open_v2(QFile::encodeName(diary(Entries)).constData(), &source, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_open(QFile::encodeName(reference).constData(), &target);
        sqlite3_exec(target,
                     "CREATE VIRTUAL TABLE \"Entry Words\" USING fts5(\"Words\", tokenize = \"unicode61 "
                     "remove_diacritics 2 categories 'L* N* Co M*'\"); BEGIN",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt *select = nullptr;
        sqlite3_stmt *insert = nullptr;
        sqlite3_prepare_v2(source, "SELECT \"Id\", \"Entry\" FROM \"Date Sort\"", -1, &select, nullptr);
        sqlite3_prepare_v2(target, "INSERT INTO \"Entry Words\" (rowid, \"Words\") VALUES (?, ?)", -1, &insert, nullptr);
        while (sqlite3_step(select) == SQLITE_ROW) {
            const QByteArray words =
                SearchIndex::plainWords(QByteArrayView(static_cast<const char *>(sqlite3_column_blob(select, 1)),
                                                       sqlite3_column_bytes(select, 1)))
                    .toUtf8();
            sqlite3_bind_int64(insert, 1, sqlite3_column_int64(select, 0));
            sqlite3_bind_text(insert, 2, words.constData(), static_cast<int>(words.size()), SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(select);
        sqlite3_finalize(insert);
        sqlite3_exec(target, "COMMIT; INSERT INTO \"Entry Words\" (\"Entry Words\") VALUES ('optimize')", nullptr,
                     nullptr, nullptr);
        sqlite3_close_v2(source);
        sqlite3_close_v2(target);
        return reference;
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
    sqlite3_open_v2(QFile::encodeName(referenceIndex()).constData(), &connection, SQLITE_OPEN_READONLY, nullptr);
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
        state.counters["ratio"] = state.counters["file MB"] / state.counters["file MB before"];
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

// The process of BM_EncryptedSearchMemory: prints its resident kB with the diary unlocked, and
// after the index is built and a word in every entry is searched for, its first screen shown.
int encryptedSearchProbe(const QString &path)
{
    DiaryStore store;
    if (!store.open(path) || !store.unlock(benchPassPhrase()))
        return 1;
    const long long unlocked = statusKb("VmRSS");
    const std::unique_ptr<EntryCrypto> key = store.beginMemoryIndexBuild();
    std::atomic_bool cancel = false;
    QString error;
    if (!key || !store.finishMemoryIndexBuild(MemorySearchIndex::build(path, *key, store.wrappedKey(), cancel, &error)))
        return 1;
    const SearchQuery query = SearchQuery::parse(QStringLiteral("walked"));
    const std::optional<QList<qint64>> ids = store.searchEntries(query);
    if (!ids || ids->size() != Entries || store.searchHits(ids->mid(0, FirstScreen), query).size() != FirstScreen)
        return 1;
    std::printf("%lld %lld %lld\n", unlocked, statusKb("VmRSS"), statusKb("VmHWM"));
    return 0;
}

void BM_EncryptedSearchMemory(benchmark::State &state)
{
    const QString copy = diaryCopy(Entries, true);
    for (auto _ : state) {
        QProcess probe;
        probe.start(QStringLiteral("/proc/self/exe"),
                    {QStringLiteral("--encrypted-search-probe"), copy});
        probe.waitForFinished(-1);
        const QList<QByteArray> kb = probe.readAllStandardOutput().trimmed().split(' ');
        if (probe.exitCode() != 0 || kb.size() != 3) {
            state.SkipWithError("the probe failed");
            break;
        }
        state.counters["RSS MB unlocked"] = kb[0].toDouble() / 1024;
        state.counters["RSS MB searched"] = kb[1].toDouble() / 1024;
        state.counters["peak MB"] = kb[2].toDouble() / 1024;
    }
    QFile::remove(copy);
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

BENCHMARK(BM_Search)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawFts)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveEntry)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadEveryEntry)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_BuildIndex)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_BuildInMemory)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_EncryptedSearchMemory)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--encrypted-search-probe") == 0)
        return encryptedSearchProbe(QString::fromLocal8Bit(argv[2]));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
