// The date list at 100,000 entries: reading its rows again (ReFill) and the first paint of
// the list after it, beside the raw SQLite query that reads the same dates in the same order.
//   build/bench/gotolist_bench
#include "diarygenerator.h"
#include "store/diarystore.h"
#include "ui/main/datelistmodel.h"

#include <QFile>
#include <QListView>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

// The store is opened and the model built once, before the loop, so the timing covers ReFill and
// the row count alone.
void BM_ReFill(benchmark::State &state)
{
    DiaryStore store;
    store.open(diary(static_cast<int>(state.range(0))));
    DateListModel model(store);
    for (auto _ : state) {
        model.ReFill();
        benchmark::DoNotOptimize(model.rowCount());
    }
}

void BM_ReFillAndFirstPaint(benchmark::State &state)
{
    DiaryStore store;
    store.open(diary(static_cast<int>(state.range(0))));
    DateListModel model(store);
    // Declared after the model, so it is destroyed first and never outlives the model it points
    // to.
    QListView view;
    // Lets the view measure one row and reuse its size instead of asking for 100,000 size hints.
    view.setUniformItemSizes(true);
    view.setModel(&model);
    view.resize(233, 121);
    view.show();
    for (auto _ : state) {
        model.ReFill();
        // grab() renders at once, pending layout included, without waiting for the event loop.
        const QPixmap shown = view.grab();
        benchmark::DoNotOptimize(shown.cacheKey());
    }
}

void BM_RawSqliteDatesInOrder(benchmark::State &state)
{
    const QByteArray path = QFile::encodeName(diary(static_cast<int>(state.range(0))));
    sqlite3 *database = nullptr;
    sqlite3_open_v2(path.constData(), &database, SQLITE_OPEN_READWRITE, nullptr);
    for (auto _ : state) {
        sqlite3_stmt *statement = nullptr;
        // Prepared anew each round, so compiling the SQL counts towards the time.
        sqlite3_prepare_v2(database, "SELECT rowid, \"Entry Date\" FROM \"Date Sort\" ORDER BY \"Sort Key\"",
                           -1, &statement, nullptr);
        // Summing both columns makes SQLite fetch them: rowid 7 with a ten-byte date adds 17.
        long long sum = 0;
        while (sqlite3_step(statement) == SQLITE_ROW)
            sum += sqlite3_column_int64(statement, 0) + sqlite3_column_bytes(statement, 1);
        benchmark::DoNotOptimize(sum);
        sqlite3_finalize(statement);
    }
    // Needs every statement finalized first, or SQLite refuses to close.
    sqlite3_close(database);
}

} // namespace

BENCHMARK(BM_ReFill)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReFillAndFirstPaint)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawSqliteDatesInOrder)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
