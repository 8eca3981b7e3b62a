// The draft of the open entry, written while the person types: an entry of 100 KB of RTF (a
// long entry with thousands of formatting runs) in a diary of 100,000 entries, plain and
// encrypted. Measured: the draft's write (the store's part), the text taken from the box (the
// box's part), and for reference a Save of the same entry in the same run. The draft is
// written when typing pauses or every two seconds, never per keystroke.
//   build/bench/draft_bench --benchmark_counters_tabular=true
#include "diarygenerator.h"
#include "platform/richtextbox.h"
#include "store/diarystore.h"

#include <QString>

#include <benchmark/benchmark.h>

namespace {

constexpr int Entries = 100000;

// About 100 KB of RTF in many short runs of changing formatting, as a long entry pasted from a
// word processor has.
QString longEntry()
{
    QString rtf = QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}{\\f1 Arial;}}\\f0\\fs20 ");
    int run = 0;
    while (rtf.size() < 100 * 1024) {
        rtf += (run % 3 == 0 ? QStringLiteral("{\\b ") : run % 3 == 1 ? QStringLiteral("{\\i\\f1 ") : QStringLiteral("{\\ul "));
        rtf += QStringLiteral("words of run %1 in a long entry").arg(run);
        rtf += QStringLiteral("}");
        if (++run % 20 == 0)
            rtf += QStringLiteral("\\par ");
    }
    return rtf + QLatin1Char('}');
}

const QString &copyOf(bool encrypted)
{
    static const QString plain = diaryCopy(Entries, false);
    static const QString sealed = diaryCopy(Entries, true);
    return encrypted ? sealed : plain;
}

std::unique_ptr<DiaryStore> openOnFirst(bool encrypted)
{
    auto store = std::make_unique<DiaryStore>();
    store->open(copyOf(encrypted));
    store->unlock(benchPassPhrase());
    store->setDraftOwner(QStringLiteral("bench run"));
    store->moveFirst();
    return store;
}

// Arg 0: plain, 1: encrypted.
void BM_DraftWrite(benchmark::State &state)
{
    const std::unique_ptr<DiaryStore> store = openOnFirst(state.range(0) != 0);
    const QString entry = longEntry();
    int round = 0;
    for (auto _ : state) {
        const Result written = store->writeDraft(PendingEdit{QStringLiteral("01-01-2026"), entry + QString::number(round++ % 2)});
        if (!written)
            state.SkipWithError("the draft was not written");
    }
    store->dropDraft();
    state.counters["KB"] = static_cast<double>(entry.size()) / 1024;
}

// The reference: a Save of the same entry into its record.
void BM_SaveEntry(benchmark::State &state)
{
    const std::unique_ptr<DiaryStore> store = openOnFirst(state.range(0) != 0);
    const QString entry = longEntry();
    int round = 0;
    for (auto _ : state)
        store->updateRecord(PendingEdit{QStringLiteral("01-01-2026"), entry + QString::number(round++ % 2)});
}

// The text of the draft taken from the entry box as it holds the long entry.
void BM_TextFromTheBox(benchmark::State &state)
{
    RichTextBox box;
    box.resize(521, 297);
    box.setTextRTF(longEntry().toUtf8());
    for (auto _ : state)
        benchmark::DoNotOptimize(box.textRTF().size());
}

} // namespace

BENCHMARK(BM_DraftWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveEntry)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TextFromTheBox)->Unit(benchmark::kMillisecond)->UseRealTime();
