// The Calendar window over a diary of 100,000 entries of about 2 KB of RTF, dated over 35 years
// (about 2,800 entries a year, 230 a month), with its search index in the file.
//   build/bench/glance_bench --benchmark_counters_tabular=true
// BM_MonthMarks: the written days of one month with their counts, as the calendar pages;
// BM_DayRows: one day's entries with their first words (read and converted from RTF);
// BM_YearGrid: the year's days with their words, put into the grid and painted once;
// BM_OnThisDay: today's date in every earlier year, with each entry's first words;
// BM_Figures: the whole diary's figures (every dated entry and its words), with the memory the
// run adds. BM_YearGridEncrypted, BM_FiguresEncrypted: the same over the diary encrypted and
// unlocked, its words in the search index in memory (built once, before the runs). References in the same run: BM_ListAllDates, every date of the diary as the Goto list
// reads them, and BM_RawMonthRange, SQLite alone counting one month's keys in the order's index.
#include "diarygenerator.h"
#include "processstatus.h"
#include "store/diarystore.h"
#include "store/entrycrypto.h"
#include "store/memorysearchindex.h"
#include "ui/glance/diaryglance.h"
#include "ui/glance/yeargrid.h"

#include <QFile>
#include <QPixmap>

#include <sqlite3.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>

namespace {

constexpr int Entries = 100000;
constexpr double MB = 1024.0 * 1024.0;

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

/** The peak memory of a run over what the process held before it: the high-water mark is set
 *  back to the resident size first (Linux, "5" into clear_refs). */
class MemoryWatch
{
public:
    MemoryWatch()
    {
        if (std::FILE *clear = std::fopen("/proc/self/clear_refs", "w")) {
            m_reset = std::fputs("5", clear) >= 0;
            m_reset = std::fclose(clear) == 0 && m_reset;
        }
        m_before = statusKb("VmRSS");
    }

    void report(benchmark::State &state) const
    {
        if (m_reset)
            state.counters["grew MB"] = static_cast<double>(statusKb("VmHWM") - m_before) * 1024 / MB;
    }

private:
    bool m_reset = false;
    long long m_before = 0;
};

// The encrypted copy, unlocked, with its index in memory: built once for every run.
DiaryStore &encryptedDiary()
{
    static DiaryStore *store = [] {
        auto *opened = new DiaryStore;
        opened->open(diaryCopy(Entries, true));
        opened->unlock(benchPassPhrase());
        std::unique_ptr<EntryCrypto> key = opened->beginMemoryIndexBuild();
        std::atomic_bool cancel = false;
        QString error;
        if (key)
            opened->finishMemoryIndexBuild(
                MemorySearchIndex::build(opened->path(), *key, opened->wrappedKey(), cancel, &error));
        return opened;
    }();
    return *store;
}

struct OpenDiary
{
    OpenDiary()
    {
        store.open(indexedCopy());
        ready = store.wordsCounted();
    }
    DiaryStore store;
    bool ready = false;
};

// The months and days gone through, so that no run reads the same pages of the file only.
QDate nthDay(int round)
{
    return QDate(1992, 1, 1).addDays((round * 397) % 11000);
}

void BM_MonthMarks(benchmark::State &state)
{
    OpenDiary diary;
    if (!diary.ready)
        state.SkipWithError("the index is not ready");
    const DiaryGlance glance(diary.store);
    int round = 0;
    qsizetype days = 0;
    for (auto _ : state) {
        const QDate day = nthDay(round++);
        days = glance.month(day.year(), day.month()).size();
        benchmark::DoNotOptimize(days);
    }
    state.counters["days"] = static_cast<double>(days);
}

void BM_DayRows(benchmark::State &state)
{
    OpenDiary diary;
    const DiaryGlance glance(diary.store);
    int round = 0;
    qsizetype rows = 0;
    for (auto _ : state) {
        rows = glance.day(nthDay(round++)).size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = static_cast<double>(rows);
}

void BM_YearGrid(benchmark::State &state)
{
    OpenDiary diary;
    if (!diary.ready)
        state.SkipWithError("the index is not ready");
    const DiaryGlance glance(diary.store);
    YearGrid grid;
    grid.resize(grid.sizeHint());
    QPixmap canvas(grid.size());
    int round = 0;
    qsizetype days = 0;
    for (auto _ : state) {
        const int year = 1991 + (round++ % 34);
        const QMap<QDate, DayTally> tally = glance.year(year);
        days = tally.size();
        grid.setYear(year, tally, true, QDate(2025, 3, 5));
        grid.render(&canvas);
    }
    state.counters["days"] = static_cast<double>(days);
}

void BM_OnThisDay(benchmark::State &state)
{
    OpenDiary diary;
    const DiaryGlance glance(diary.store);
    int round = 0;
    qsizetype rows = 0;
    for (auto _ : state) {
        rows = glance.onThisDay(QDate(2026, 1, 1).addDays(round++ * 37 % 365)).size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = static_cast<double>(rows);
}

void BM_Figures(benchmark::State &state)
{
    OpenDiary diary;
    if (!diary.ready)
        state.SkipWithError("the index is not ready");
    const DiaryGlance glance(diary.store);
    DiaryFigures figures;
    const MemoryWatch memory;
    for (auto _ : state) {
        figures = glance.figures(QDate(2025, 8, 1));
        benchmark::DoNotOptimize(figures.words);
    }
    memory.report(state);
    state.counters["days"] = figures.daysWritten;
    state.counters["words"] = static_cast<double>(figures.words);
}

void BM_YearGridEncrypted(benchmark::State &state)
{
    DiaryStore &store = encryptedDiary();
    if (!store.wordsCounted())
        state.SkipWithError("the index in memory is not ready");
    const DiaryGlance glance(store);
    YearGrid grid;
    grid.resize(grid.sizeHint());
    QPixmap canvas(grid.size());
    int round = 0;
    for (auto _ : state) {
        const int year = 1991 + (round++ % 34);
        grid.setYear(year, glance.year(year), true, QDate(2025, 3, 5));
        grid.render(&canvas);
    }
}

void BM_FiguresEncrypted(benchmark::State &state)
{
    DiaryStore &store = encryptedDiary();
    if (!store.wordsCounted())
        state.SkipWithError("the index in memory is not ready");
    const DiaryGlance glance(store);
    DiaryFigures figures;
    const MemoryWatch memory;
    for (auto _ : state) {
        figures = glance.figures(QDate(2025, 8, 1));
        benchmark::DoNotOptimize(figures.words);
    }
    memory.report(state);
    state.counters["words"] = static_cast<double>(figures.words);
}

void BM_ListAllDates(benchmark::State &state)
{
    OpenDiary diary;
    qsizetype rows = 0;
    for (auto _ : state) {
        const std::optional<DateList> dates = diary.store.dateList();
        rows = dates ? dates->size() : -1;
    }
    state.counters["rows"] = static_cast<double>(rows);
}

void BM_RawMonthRange(benchmark::State &state)
{
    sqlite3 *connection = nullptr;
    sqlite3_open_v2(QFile::encodeName(indexedCopy()).constData(), &connection, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *count = nullptr;
    sqlite3_prepare_v2(connection, "SELECT count(*) FROM \"Date Sort\" WHERE \"Sort Key\" >= ? AND \"Sort Key\" < ?", -1,
                       &count, nullptr);
    int round = 0;
    for (auto _ : state) {
        const QDate day = nthDay(round++);
        const QDate first(day.year(), day.month(), 1);
        const QByteArray from = first.toString(Qt::ISODate).toLatin1();
        const QByteArray to = first.addMonths(1).toString(Qt::ISODate).toLatin1();
        sqlite3_bind_text(count, 1, from.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(count, 2, to.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_step(count);
        benchmark::DoNotOptimize(sqlite3_column_int(count, 0));
        sqlite3_reset(count);
    }
    sqlite3_finalize(count);
    sqlite3_close(connection);
}

} // namespace

BENCHMARK(BM_MonthMarks)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawMonthRange)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DayRows)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_YearGrid)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OnThisDay)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Figures)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_YearGridEncrypted)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FiguresEncrypted)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ListAllDates)->Unit(benchmark::kMillisecond)->UseRealTime();
