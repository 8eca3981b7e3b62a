// One diary on two machines, at 10,000 and 100,000 entries of about 2 KB of RTF each: the look
// at the file's identity that precedes every write, a save with it beside SQLite's own write of
// the same text (in the WAL mode the diary was kept in before, and with the rollback journal it
// is kept with now), and the merge of a conflict copy in which 100 entries differ (40 changed
// there, 30 added there, 30 deleted there), with the memory it takes above what was in use.
//   build/bench/sync_bench --benchmark_counters_tabular=true
#include "diarygenerator.h"
#include "processstatus.h"
#include "store/diaryreader.h"
#include "store/diarystore.h"

#include <QFile>
#include <QMap>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <fstream>
#include <string>

namespace {

// Sets the peak of resident memory back to what is resident now, so the next peak is the
// work's own.
void resetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

void BM_FileCheck(benchmark::State &state)
{
    DiaryStore store;
    store.open(diary(static_cast<int>(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(store.fileAtPath());
}

void BM_Save(benchmark::State &state)
{
    DiaryStore store;
    store.open(diary(static_cast<int>(state.range(0))));
    const DiaryRecord record = *store.current();
    int round = 0;
    for (auto _ : state)
        store.updateRecord(PendingEdit{record.entryDate, record.entry + QString::number(round++ % 2)});
}

// The same write as SQLite alone does it: one transaction that replaces the entry's text, with
// full synchronisation, in the journal mode given. Run after BM_Save, it leaves the diary in
// that mode; the next open brings it back.
void rawSave(benchmark::State &state, const char *journal)
{
    QString path;
    QByteArray text;
    {
        DiaryStore store;
        store.open(diary(static_cast<int>(state.range(0))));
        path = store.path();
        text = store.current()->entry.toUtf8();
    }
    sqlite3 *database = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &database, SQLITE_OPEN_READWRITE, nullptr);
    const QByteArray setup = QByteArray("PRAGMA journal_mode = ") + journal +
                             "; PRAGMA synchronous = FULL; PRAGMA secure_delete = ON";
    sqlite3_exec(database, setup.constData(), nullptr, nullptr, nullptr);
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
    sqlite3_exec(database, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr);
    sqlite3_close(database);
}

void BM_RawSaveWal(benchmark::State &state)
{
    rawSave(state, "WAL");
}

void BM_RawSaveRollbackJournal(benchmark::State &state)
{
    rawSave(state, "DELETE");
}

// The other machine's copy: the diary as both had it, then 40 entries changed, 30 added and
// 30 deleted there. Made once per size.
QString otherMachine(int entries)
{
    static QMap<int, QString> made;
    if (made.contains(entries))
        return made.value(entries);
    const QString path = benchFile(QStringLiteral("other-%1.mdb").arg(entries));
    QFile::remove(path);
    QFile::copy(diary(entries), path);
    DiaryStore store;
    store.open(path);
    for (int step = 0; step < 70; ++step) {
        store.setBookmark(DiaryStore::bookmarkOf(1 + step * (entries / 100)));
        const DiaryRecord record = *store.current();
        if (step < 40)
            store.updateRecord(PendingEdit{record.entryDate, record.entry + QStringLiteral(" changed there")});
        else
            store.deleteCurrent();
    }
    for (int added = 0; added < 30; ++added) {
        store.addNew();
        store.updateRecord(PendingEdit{QStringLiteral("12-14-2026"), QStringLiteral("added there %1").arg(added)});
    }
    made.insert(entries, path);
    return path;
}

void BM_MergeConflictCopy(benchmark::State &state)
{
    const int entries = static_cast<int>(state.range(0));
    const QString copy = otherMachine(entries);
    const QString here = benchFile(QStringLiteral("here-%1.mdb").arg(entries));
    long long peak = 0;
    int differences = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(here);
        QFile::copy(diary(entries), here);
        {
            DiaryStore store;
            store.open(here);
            resetPeakMemory();
            const long long before = statusKb("VmRSS");
            state.ResumeTiming();
            QString error;
            const std::unique_ptr<DiaryReader> reader = DiaryReader::open(copy, &error);
            DiaryStore::MergeCount count;
            if (!reader || !store.mergeCopy(*reader, &count))
                state.SkipWithError("the merge failed");
            state.PauseTiming();
            peak = statusKb("VmHWM") - before;
            differences = count.added + count.changed + count.deleted + count.keptBoth;
        }
        state.ResumeTiming();
    }
    state.counters["differences"] = differences;
    state.counters["peak_kB_above_start"] = static_cast<double>(peak);
}

} // namespace

BENCHMARK(BM_FileCheck)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Save)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawSaveWal)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawSaveRollbackJournal)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MergeConflictCopy)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

BENCHMARK_MAIN();
