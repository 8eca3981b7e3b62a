// Export and import of whole diaries.
//   QT_QPA_PLATFORM=offscreen build/bench/exchange_bench --benchmark_counters_tabular=true
// BM_Export: a diary of 100,000 (and 10,000) entries of about 2 KB of RTF written out as one
// HTML page and as one text file, from opening the reader to the file in its place.
// BM_RawExport: the reference in the same run, every entry's stored text read with plain
// SQLite and written to a file unchanged.
// BM_Import: 10,000 plain-text entries of 1 to 2 KB, dated over thirty years, brought into an
// empty diary, into the same diary again (every entry skipped as already there) and into a copy
// of the 100,000-entry diary, without and with its search index. BM_RawInsert: the reference, the same rows inserted with plain
// SQLite in one transaction into a fresh table.
// BM_ImportJournal: a plain-text journal just under the largest accepted (256 MB; 25,000
// entries of about 10 KB), read and imported into an empty diary; "x file" is the peak the run
// added to memory over the journal's size.
// Each run reports "x raw", its time over its reference's; "peak MB", the most the process held
// in memory during the run (VmHWM, its high-water mark set back to the resident size just
// before), and "grew MB", that peak less what was resident before, which stays flat in the
// number of entries when an export streams.
#include "diarygenerator.h"
#include "processstatus.h"
#include "store/diaryreader.h"
#include "store/diarystore.h"
#include "ui/exchange/diaryexport.h"
#include "ui/exchange/importsource.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringList>

#include <sqlite3.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr int Imported = 10000;
constexpr double MB = 1024.0 * 1024.0;

// Seconds of the reference runs, by what they stand for, for the runs measured after them.
std::map<std::string, double> &referenceSeconds()
{
    static std::map<std::string, double> seconds;
    return seconds;
}

std::string exportReference(int entries)
{
    return "export " + std::to_string(entries);
}

const std::string ImportReference = "import";

/** What the process holds in memory over a run: the high-water mark is set back to the
 *  resident size first (Linux, "5" into clear_refs), so that VmHWM afterwards is the run's own
 *  peak, not one left by making the diary. */
class MemoryWatch
{
public:
    MemoryWatch()
    {
        if (std::FILE *clear = std::fopen("/proc/self/clear_refs", "w")) {
            m_reset = std::fputs("5", clear) >= 0;
            m_reset = std::fclose(clear) == 0 && m_reset;
        }
        m_residentBefore = statusKb("VmRSS");
    }

    void report(benchmark::State &state) const
    {
        const long long peak = statusKb("VmHWM");
        state.counters["peak MB"] = static_cast<double>(peak) * 1024 / MB;
        if (m_reset)
            state.counters["grew MB"] = static_cast<double>(peak - m_residentBefore) * 1024 / MB;
    }

private:
    bool m_reset = false;
    long long m_residentBefore = 0;
};

// Stops the run with the failure's own text (the benchmark keeps a copy of it).
void skip(benchmark::State &state, const QString &error)
{
    state.SkipWithError(error.toStdString().c_str());
}

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void reportRatio(benchmark::State &state, const std::string &reference, double seconds)
{
    const auto found = referenceSeconds().find(reference);
    if (found != referenceSeconds().end() && found->second > 0)
        state.counters["x raw"] = seconds / found->second;
}

// Arg 0: entries in the diary; arg 1: 0 HTML, 1 text.
void BM_Export(benchmark::State &state)
{
    const int entries = static_cast<int>(state.range(0));
    const bool html = state.range(1) == 0;
    const QString source = diary(entries);
    const QString destination = benchFile(QStringLiteral("export-%1.%2").arg(entries).arg(html ? QStringLiteral("html") : QStringLiteral("txt")));
    double seconds = 0;
    for (auto _ : state) {
        const MemoryWatch memory;
        const Clock::time_point start = Clock::now();
        QString error;
        const std::unique_ptr<DiaryReader> reader = DiaryReader::open(source, &error);
        if (!reader) {
            skip(state, error);
            break;
        }
        DiaryExport::Outcome outcome;
        const Result written = DiaryExport::write(*reader, html ? DiaryExport::Format::Html : DiaryExport::Format::Text,
                                                  destination, QDate(), QDate(), {}, &outcome);
        seconds += secondsSince(start);
        if (!written) {
            skip(state, written.error);
            break;
        }
        state.PauseTiming();
        memory.report(state);
        state.counters["entries"] = outcome.entries;
        state.counters["unreadable"] = outcome.unreadable;
        state.counters["file MB"] = static_cast<double>(QFileInfo(destination).size()) / MB;
        QFile::remove(destination);
        state.ResumeTiming();
    }
    if (state.iterations() > 0)
        reportRatio(state, exportReference(entries), seconds / static_cast<double>(state.iterations()));
    state.SetLabel(html ? "HTML" : "text");
}

// Arg 0: entries in the diary.
void BM_RawExport(benchmark::State &state)
{
    const int entries = static_cast<int>(state.range(0));
    const QString source = diary(entries);
    const QString destination = benchFile(QStringLiteral("raw-export-%1.rtf").arg(entries));
    double seconds = 0;
    for (auto _ : state) {
        const MemoryWatch memory;
        const Clock::time_point start = Clock::now();
        sqlite3 *connection = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(source).constData(), &connection, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            state.SkipWithError(sqlite3_errmsg(connection));
            sqlite3_close_v2(connection);
            break;
        }
        QFile out(destination);
        out.open(QIODevice::WriteOnly);
        sqlite3_stmt *select = nullptr;
        sqlite3_prepare_v2(connection, "SELECT \"Entry\" FROM \"Date Sort\"", -1, &select, nullptr);
        while (sqlite3_step(select) == SQLITE_ROW)
            out.write(reinterpret_cast<const char *>(sqlite3_column_blob(select, 0)), sqlite3_column_bytes(select, 0));
        sqlite3_finalize(select);
        sqlite3_close_v2(connection);
        out.close();
        seconds += secondsSince(start);
        state.PauseTiming();
        memory.report(state);
        state.counters["file MB"] = static_cast<double>(QFileInfo(destination).size()) / MB;
        QFile::remove(destination);
        state.ResumeTiming();
    }
    if (state.iterations() > 0)
        referenceSeconds()[exportReference(entries)] = seconds / static_cast<double>(state.iterations());
}

// The entries to import: a few paragraphs of everyday sentences each, on dates over thirty
// years written as yyyy-MM-dd, the way a text file from another diary names them.
const QList<DiaryStore::ImportedEntry> &importedEntries()
{
    static const QList<DiaryStore::ImportedEntry> all = [] {
        static const QStringList subjects = {
            QStringLiteral("I"), QStringLiteral("We"), QStringLiteral("Mother"), QStringLiteral("The neighbours"),
            QStringLiteral("Tom"), QStringLiteral("Anna"), QStringLiteral("The children"), QStringLiteral("My sister")};
        static const QStringList verbs = {
            QStringLiteral("walked to"), QStringLiteral("talked about"), QStringLiteral("cleaned"),
            QStringLiteral("drove past"), QStringLiteral("wrote a letter about"), QStringLiteral("thought of"),
            QStringLiteral("painted"), QStringLiteral("finally fixed"), QStringLiteral("laughed at"),
            QStringLiteral("spent the afternoon at")};
        static const QStringList objects = {
            QStringLiteral("the old bridge"), QStringLiteral("the garden"), QStringLiteral("the market"),
            QStringLiteral("the kitchen window"), QStringLiteral("grandfather's clock"), QStringLiteral("the library"),
            QStringLiteral("the harbour"), QStringLiteral("the new car"), QStringLiteral("the school play"),
            QStringLiteral("the hill behind the church"), QStringLiteral("the station"), QStringLiteral("the attic")};
        static const QStringList endings = {
            QStringLiteral("in the rain"), QStringLiteral("before breakfast"), QStringLiteral("after work"),
            QStringLiteral("with a cup of tea"), QStringLiteral("for nearly two hours"), QStringLiteral("again"),
            QStringLiteral("without saying much"), QStringLiteral("while the radio played")};
        QRandomGenerator random(96);
        QList<DiaryStore::ImportedEntry> entries;
        entries.reserve(Imported);
        for (int made = 0; made < Imported; ++made) {
            const QString date = QDate(1995, 1, 1).addDays(random.bounded(11000)).toString(QStringLiteral("yyyy-MM-dd"));
            const qsizetype length = 1000 + random.bounded(1000);
            QString text;
            while (text.size() < length) {
                if (!text.isEmpty())
                    text += QStringLiteral("\n\n");
                const int sentences = 3 + random.bounded(4);
                for (int sentence = 0; sentence < sentences; ++sentence) {
                    if (sentence > 0)
                        text += QLatin1Char(' ');
                    text += QStringLiteral("%1 %2 %3 %4, and it was %5 degrees.")
                                .arg(subjects[random.bounded(subjects.size())], verbs[random.bounded(verbs.size())],
                                     objects[random.bounded(objects.size())], endings[random.bounded(endings.size())])
                                .arg(random.bounded(-5, 35));
                }
            }
            entries.append(DiaryStore::ImportedEntry{date, text});
        }
        return entries;
    }();
    return all;
}

DiaryStore::ImportSource importSource()
{
    return [next = qsizetype(0)]() mutable -> std::optional<DiaryStore::ImportedEntry> {
        const QList<DiaryStore::ImportedEntry> &entries = importedEntries();
        if (next >= entries.size())
            return std::nullopt;
        return entries[next++];
    };
}

enum class ImportInto { EmptyDiary, SameDiaryAgain, LargeDiary, LargeIndexedDiary };

// Arg 0: what the entries are imported into.
void BM_Import(benchmark::State &state)
{
    const auto into = static_cast<ImportInto>(state.range(0));
    importedEntries();
    static int made = 0;
    const auto freshDiary = [&] {
        if (into == ImportInto::LargeIndexedDiary) {
            const QString copy = diaryCopy(100000, false);
            DiaryStore indexed;
            indexed.open(copy);
            indexed.buildSearchIndex();
            return copy;
        }
        return into == ImportInto::LargeDiary ? diaryCopy(100000, false)
                                              : benchFile(QStringLiteral("import-%1.mdb").arg(++made));
    };
    QString path;
    std::unique_ptr<DiaryStore> store;
    const auto openStore = [&]() -> bool {
        path = freshDiary();
        store = std::make_unique<DiaryStore>();
        const Result opened = store->open(path);
        if (!opened)
            skip(state, opened.error);
        return opened.ok;
    };
    // Importing into the same diary again finds every entry there each time: one diary serves.
    if (into == ImportInto::SameDiaryAgain) {
        DiaryStore::ImportCount first;
        if (!openStore())
            return;
        if (const Result imported = store->importEntries(importSource(), Imported, {}, &first); !imported) {
            skip(state, imported.error);
            return;
        }
    }
    DiaryStore::ImportCount count;
    double seconds = 0;
    for (auto _ : state) {
        if (into != ImportInto::SameDiaryAgain) {
            state.PauseTiming();
            if (!openStore())
                break;
            state.ResumeTiming();
        }
        const MemoryWatch memory;
        const Clock::time_point start = Clock::now();
        const Result imported = store->importEntries(importSource(), Imported, {}, &count);
        seconds += secondsSince(start);
        if (!imported) {
            skip(state, imported.error);
            break;
        }
        state.PauseTiming();
        memory.report(state);
        if (into != ImportInto::SameDiaryAgain) {
            store.reset();
            QFile::remove(path);
        }
        state.ResumeTiming();
    }
    state.counters["imported"] = count.imported;
    state.counters["skipped"] = count.skipped;
    if (state.iterations() > 0)
        reportRatio(state, ImportReference, seconds / static_cast<double>(state.iterations()));
    state.SetLabel(into == ImportInto::EmptyDiary       ? "into an empty diary"
                   : into == ImportInto::SameDiaryAgain ? "again, all there"
                   : into == ImportInto::LargeDiary     ? "into 100,000 entries"
                                                        : "into 100,000 entries with their search index");
}

void BM_RawInsert(benchmark::State &state)
{
    QList<QByteArray> dates;
    QList<QByteArray> texts;
    for (const DiaryStore::ImportedEntry &entry : importedEntries()) {
        dates.append(entry.entryDate.toUtf8());
        texts.append(entry.entry.toUtf8());
    }
    static int made = 0;
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = benchFile(QStringLiteral("raw-insert-%1.db").arg(++made));
        sqlite3 *connection = nullptr;
        sqlite3_open_v2(QFile::encodeName(path).constData(), &connection, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr);
        // Written as durably as a diary is: a log beside the file, synced at the commit.
        sqlite3_exec(connection,
                     "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; "
                     "CREATE TABLE \"Date Sort\" (\"Id\" INTEGER PRIMARY KEY, \"Entry Date\" TEXT, \"Entry\" TEXT)",
                     nullptr, nullptr, nullptr);
        state.ResumeTiming();
        const MemoryWatch memory;
        const Clock::time_point start = Clock::now();
        sqlite3_exec(connection, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt *insert = nullptr;
        sqlite3_prepare_v2(connection, "INSERT INTO \"Date Sort\" (\"Entry Date\", \"Entry\") VALUES (?, ?)", -1, &insert,
                           nullptr);
        int inserted = 0;
        for (qsizetype row = 0; row < dates.size(); ++row) {
            sqlite3_bind_text(insert, 1, dates[row].constData(), static_cast<int>(dates[row].size()), SQLITE_STATIC);
            sqlite3_bind_text(insert, 2, texts[row].constData(), static_cast<int>(texts[row].size()), SQLITE_STATIC);
            inserted += sqlite3_step(insert) == SQLITE_DONE;
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        const bool committed = sqlite3_exec(connection, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
        seconds += secondsSince(start);
        state.PauseTiming();
        sqlite3_close_v2(connection);
        state.ResumeTiming();
        if (!committed || inserted != dates.size()) {
            state.SkipWithError("the rows were not inserted");
            break;
        }
        state.PauseTiming();
        memory.report(state);
        state.counters["imported"] = inserted;
        QFile::remove(path);
        QFile::remove(path + QStringLiteral("-wal"));
        QFile::remove(path + QStringLiteral("-shm"));
        state.ResumeTiming();
    }
    if (state.iterations() > 0)
        referenceSeconds()[ImportReference] = seconds / static_cast<double>(state.iterations());
}

// A journal of about 256 MB, made once: entries of about 10 KB, each a date line, an empty line
// and paragraphs of everyday sentences.
QString largeJournal()
{
    const QString path = benchFile(QStringLiteral("journal-256.txt"));
    constexpr qint64 Size = 256LL * 1024 * 1024 - 1024 * 1024;
    if (QFileInfo(path).size() > Size - 64 * 1024)
        return path;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    const QList<DiaryStore::ImportedEntry> &entries = importedEntries();
    qint64 written = 0;
    for (int at = 0; written < Size - 16 * 1024; ++at) {
        const QDate date = QDate(1960, 1, 1).addDays(at % 24000);
        QByteArray entry = date.toString(Qt::ISODate).toUtf8() + "\n\n";
        for (int part = 0; part < 6; ++part)
            entry += entries[(at * 6 + part) % entries.size()].entry.toUtf8() + "\n\n";
        written += file.write(entry);
    }
    return path;
}

void BM_ImportJournal(benchmark::State &state)
{
    const QString journal = largeJournal();
    const double fileMB = static_cast<double>(QFileInfo(journal).size()) / MB;
    static int made = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = benchFile(QStringLiteral("journal-import-%1.mdb").arg(++made));
        DiaryStore store;
        if (const Result opened = store.open(path); !opened) {
            skip(state, opened.error);
            break;
        }
        state.ResumeTiming();
        const MemoryWatch memory;
        QString error;
        const std::unique_ptr<ImportSource> source = ImportSource::journal(journal, &error);
        if (!source) {
            skip(state, error);
            break;
        }
        DiaryStore::ImportCount count;
        const Result imported =
            store.importEntries([&source] { return source->next(); }, source->total(), {}, &count);
        if (!imported) {
            skip(state, imported.error);
            break;
        }
        state.PauseTiming();
        memory.report(state);
        state.counters["file MB"] = fileMB;
        state.counters["x file"] = state.counters["grew MB"] / fileMB;
        state.counters["imported"] = count.imported;
        QFile::remove(path);
        state.ResumeTiming();
    }
}

} // namespace

// Each reference runs before the runs that are given as a ratio to it, and the smaller diary
// before the larger, so that memory the larger run freed cannot hide the smaller one's growth.
BENCHMARK(BM_RawExport)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Export)
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK(BM_RawInsert)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Import)
    ->Arg(static_cast<int>(ImportInto::EmptyDiary))
    ->Arg(static_cast<int>(ImportInto::SameDiaryAgain))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK(BM_Import)
    ->Arg(static_cast<int>(ImportInto::LargeDiary))
    ->Arg(static_cast<int>(ImportInto::LargeIndexedDiary))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK(BM_ImportJournal)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
