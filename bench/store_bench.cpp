// The diary store on diaries of 1,000, 10,000 and 100,000 entries of about 2 KB of RTF each:
// opening to the first record beside the raw SQLite query that lists the same ids in the same
// order, moves, and the write of a pending edit with its fsync.
//   build/bench/store_bench --benchmark_counters_tabular=true
#include "store/diarystore.h"
#include "diarygenerator.h"
#include "processstatus.h"
#include "store/diarybackup.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

void BM_OpenToFirstRecord(benchmark::State &state)
{
    const QString path = diary(static_cast<int>(state.range(0)));
    long long memory = 0;
    for (auto _ : state) {
        const long long before = statusKb("VmRSS");
        DiaryStore store;
        store.open(path);
        benchmark::DoNotOptimize(store.current()->entry.size());
        memory = statusKb("VmRSS") - before;
    }
    state.counters["rss_kB"] = static_cast<double>(memory);
}

void BM_RawSqliteIdsInOrder(benchmark::State &state)
{
    const QByteArray path = QFile::encodeName(diary(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        sqlite3 *database = nullptr;
        sqlite3_open_v2(path.constData(), &database, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(database, "SELECT rowid FROM \"Date Sort\" ORDER BY \"Sort Key\"", -1, &statement, nullptr);
        long long sum = 0;
        while (sqlite3_step(statement) == SQLITE_ROW)
            sum += sqlite3_column_int64(statement, 0);
        benchmark::DoNotOptimize(sum);
        sqlite3_finalize(statement);
        sqlite3_close(database);
    }
}

void BM_MoveNext(benchmark::State &state)
{
    DiaryStore store;
    store.open(diary(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        if (!store.moveNext() || !store.hasCurrent())
            store.moveFirst();
        benchmark::DoNotOptimize(store.current());
    }
}

void BM_MoveFirstLast(benchmark::State &state)
{
    DiaryStore store;
    store.open(diary(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        store.moveLast();
        store.moveFirst();
    }
    state.SetItemsProcessed(state.iterations() * 2);
}

void BM_PendingEditWrite(benchmark::State &state)
{
    DiaryStore store;
    store.open(diary(static_cast<int>(state.range(0))));
    const DiaryRecord record = *store.current();
    int round = 0;
    for (auto _ : state)
        store.updateRecord(PendingEdit{record.entryDate, record.entry + QString::number(round++ % 2)});
}

// The same write as SQLite alone does it, the reference for a save: one transaction that
// replaces the entry's text, with the store's journal and synchronisation.
void rawSave(benchmark::State &state, const QString &path, const QByteArray &text)
{
    sqlite3 *database = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &database, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(database, "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; PRAGMA secure_delete = ON", nullptr,
                 nullptr, nullptr);
    sqlite3_stmt *update = nullptr;
    sqlite3_prepare_v2(database, "UPDATE \"Date Sort\" SET \"Entry\" = ? WHERE \"Id\" = 1", -1, &update, nullptr);
    int round = 0;
    for (auto _ : state) {
        const QByteArray changed = text + QByteArray::number(round++ % 2);
        sqlite3_exec(database, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_bind_text(update, 1, changed.constData(), static_cast<int>(changed.size()), SQLITE_TRANSIENT);
        sqlite3_step(update);
        sqlite3_reset(update);
        sqlite3_exec(database, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(update);
    sqlite3_close(database);
}

void BM_RawSave(benchmark::State &state)
{
    DiaryStore store;
    store.open(diary(static_cast<int>(state.range(0))));
    rawSave(state, store.path(), store.current()->entry.toUtf8());
}

// The worst entry a person can paste: 5 MB of text, saved with the check that no other
// program changed it, beside SQLite's own write of the same text.
QString largeEntryDiary()
{
    static const QString path = [] {
        const QString made = benchFile(QStringLiteral("large-entry.mdb"));
        DiaryStore store;
        store.open(made);
        store.addNew();
        store.updateRecord(PendingEdit{QStringLiteral("01-01-2026"), QString(5 * 1024 * 1024, QLatin1Char('w'))});
        return made;
    }();
    return path;
}

void BM_LargeEntrySave(benchmark::State &state)
{
    DiaryStore store;
    store.open(largeEntryDiary());
    const DiaryRecord record = *store.current();
    int round = 0;
    for (auto _ : state)
        store.updateRecord(PendingEdit{record.entryDate, record.entry + QString::number(round++ % 2)});
}

void BM_RawLargeEntrySave(benchmark::State &state)
{
    rawSave(state, largeEntryDiary(), QByteArray(5 * 1024 * 1024, 'w'));
}

// Looking for rows of other tools without a sort key when there are none, as every open does.
void BM_FillMissingSortKeysWhenNone(benchmark::State &state)
{
    DiaryStore store;
    store.open(diary(static_cast<int>(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(store.fillMissingSortKeys());
}

// The daily copy of a 100,000-entry diary, taken on its own thread when the diary opens.
void BM_DailyCopy(benchmark::State &state)
{
    const QString path = diary(static_cast<int>(state.range(0)));
    QDateTime now(QDate(2030, 1, 1), QTime(0, 0));
    for (auto _ : state) {
        now = now.addDays(1);
        DiaryBackup::makeIfDue(path, now);
    }
}

} // namespace

BENCHMARK(BM_DailyCopy)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_OpenToFirstRecord)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawSqliteIdsInOrder)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MoveNext)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MoveFirstLast)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PendingEditWrite)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawSave)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LargeEntrySave)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawLargeEntrySave)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FillMissingSortKeysWhenNone)->Arg(100000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
