// The diary store on diaries of 1,000, 10,000 and 100,000 entries of about 2 KB of RTF each:
// opening to the first record beside the raw SQLite query that lists the same ids in the same
// order, moves, and the write of a pending edit with its fsync.
//   build/bench/store_bench --benchmark_counters_tabular=true
#include "store/diarystore.h"
#include "store/sortkey.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <fstream>
#include <map>
#include <string>

namespace {

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

QString entryText(QRandomGenerator &random)
{
    QString text = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fnil\\fcharset0 Liberation Serif;}}"
                                  "{\\colortbl ;}\\viewkind4\r\n\\pard\\ql ");
    while (text.size() < 2000)
        text += QStringLiteral("{Today I walked %1 miles and wrote a page. }{\\b bold %2 }")
                    .arg(random.bounded(20))
                    .arg(random.bounded(1000));
    return text + QStringLiteral("\r\n}\r\n");
}

// Creates (once per size) a diary through the store, then fills it in one transaction.
QString diary(int entries)
{
    static std::map<int, QString> made;
    if (const auto found = made.find(entries); found != made.end())
        return found->second;
    const QString path = folder().filePath(QStringLiteral("diary-%1.mdb").arg(entries));
    {
        DiaryStore store;
        store.open(path);
    }
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
        database.setDatabaseName(path);
        database.open();
        database.transaction();
        QSqlQuery insert(database);
        insert.prepare(QStringLiteral("INSERT INTO \"Date Sort\" (rowid, \"Entry Date\", \"Entry\", \"Sort Key\") VALUES (?, ?, ?, ?)"));
        QRandomGenerator random(7);
        for (int id = 1; id <= entries; ++id) {
            const QString date = QDate(1990, 1, 1).addDays(random.bounded(13000)).toString(QStringLiteral("MM-dd-yyyy"));
            insert.addBindValue(id);
            insert.addBindValue(date);
            insert.addBindValue(entryText(random));
            insert.addBindValue(SortKey::of(date, id));
            insert.exec();
        }
        database.commit();
        QSqlQuery(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"), database);
        database.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fill"));
    made.emplace(entries, path);
    return path;
}

long residentKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

void BM_OpenToFirstRecord(benchmark::State &state)
{
    const QString path = diary(static_cast<int>(state.range(0)));
    long memory = 0;
    for (auto _ : state) {
        const long before = residentKilobytes();
        DiaryStore store;
        store.open(path);
        benchmark::DoNotOptimize(store.current()->entry.size());
        memory = residentKilobytes() - before;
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

} // namespace

BENCHMARK(BM_OpenToFirstRecord)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawSqliteIdsInOrder)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MoveNext)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MoveFirstLast)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PendingEditWrite)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
