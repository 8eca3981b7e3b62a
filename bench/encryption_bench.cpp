// Encrypted diaries beside plain ones of 100,000 entries of about 2 KB of RTF each: the
// conversion of every entry there and back, and opening and stepping, in the store alone and
// as the entry view shows the entries, where the encrypted diary's cost is to stay within
// 1.2 times the plain one's. The one Argon2id derivation of an
// unlock (as at login) is measured on its own.
//   build/bench/encryption_bench --benchmark_counters_tabular=true
#include "diarygenerator.h"
#include "platform/databar.h"
#include "platform/richtextbox.h"
#include "state/passphraserule.h"
#include "store/diarykeyatlogin.h"
#include "store/diarystore.h"
#include "ui/main/entrybinding.h"

#include <QFile>
#include <QLabel>
#include <QToolButton>

#include <memory>

#include <benchmark/benchmark.h>

namespace {

constexpr int Entries = 100000;

// Arg 0: plain, 1: encrypted, 2: encrypted and locked (the larger sealed rows read, none opened).
bool encrypted(const benchmark::State &state)
{
    return state.range(0) != 0;
}

const QString &copyOf(bool encrypted)
{
    static const QString plain = diaryCopy(Entries, false);
    static const QString sealed = diaryCopy(Entries, true);
    return encrypted ? sealed : plain;
}

// Converts every entry of a fresh copy of the diary, plain or encrypted, the other way; only the
// conversion is timed.
void convertEveryEntry(benchmark::State &state, bool fromEncrypted)
{
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = diaryCopy(Entries, fromEncrypted);
        {
            DiaryStore store;
            store.open(path);
            store.unlock(benchPassPhrase());
            state.ResumeTiming();
            const Result converted =
                fromEncrypted ? store.decryptEntries() : store.encryptEntries(benchPassPhrase());
            if (!converted)
                state.SkipWithError("the conversion failed");
            state.PauseTiming();
        }
        QFile::remove(path);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * Entries);
}

void BM_EncryptEveryEntry(benchmark::State &state)
{
    convertEveryEntry(state, false);
}

void BM_DecryptEveryEntry(benchmark::State &state)
{
    convertEveryEntry(state, true);
}

// Opening to the first record: for the encrypted diary the unlock is left out (its derivation,
// measured on its own, and the opening of the one first entry, a step's worth).
void BM_OpenToFirstEntry(benchmark::State &state)
{
    const QString &path = copyOf(encrypted(state));
    for (auto _ : state) {
        DiaryStore store;
        store.open(path);
        if (encrypted(state)) {
            state.PauseTiming();
            store.unlock(benchPassPhrase());
            state.ResumeTiming();
        }
        if (store.current()->state != EntryState::Readable)
            state.SkipWithError("the first entry is not readable");
        benchmark::DoNotOptimize(store.current()->entry.size());
    }
}

void BM_Unlock(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto store = std::make_unique<DiaryStore>();
        store->open(copyOf(true));
        state.ResumeTiming();
        benchmark::DoNotOptimize(store->unlock(benchPassPhrase()).ok);
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
}

// A login, from the click to the first entry readable: the pass phrase checked and the diary of
// 100,000 entries opened. Arg 0: a plain diary, checked by the stored digest. Arg 1: an
// encrypted diary, checked by opening its key, which the diary then takes. Arg 2, the
// reference: the encrypted diary checked by the digest and then unlocked by deriving its key.
void BM_Login(benchmark::State &state)
{
    static const QString digest = PassPhraseRule::make(benchPassPhrase());
    const QString &path = copyOf(state.range(0) != 0);
    for (auto _ : state) {
        DiaryKeyAtLogin key;
        key.setPath(path);
        bool passed = false;
        if (state.range(0) == 1) {
            const std::optional<bool> opens = key.tryPassPhrase(benchPassPhrase());
            passed = (opens && *opens) || PassPhraseRule::test(benchPassPhrase(), digest);
        } else {
            passed = PassPhraseRule::test(benchPassPhrase(), digest);
        }
        DiaryStore store;
        store.open(path);
        if (store.isLocked() && !key.unlock(store))
            store.unlock(benchPassPhrase());
        if (!passed || store.current()->state != EntryState::Readable)
            state.SkipWithError("the login did not open the diary");
    }
}

void BM_StepThrough(benchmark::State &state)
{
    DiaryStore store;
    store.open(copyOf(encrypted(state)));
    if (state.range(0) != 2)
        store.unlock(benchPassPhrase());
    for (auto _ : state) {
        if (!store.moveNext() || !store.hasCurrent())
            store.moveFirst();
        benchmark::DoNotOptimize(store.current()->entry.size());
    }
}

// A step as the person sees it: the data bar's next button, the record read (and opened), and
// the entry shown in the rich-text box.
void BM_StepInEntryView(benchmark::State &state)
{
    DiaryStore store;
    store.open(copyOf(encrypted(state)));
    store.unlock(benchPassPhrase());
    QLabel date;
    RichTextBox box;
    DataBar bar;
    EntryBinding binding(store, date, box, bar);
    for (auto _ : state) {
        if (!store.canMoveForwards())
            store.moveFirst();
        bar.nextButton()->click();
        benchmark::DoNotOptimize(box.document()->characterCount());
    }
}

void BM_SaveEntry(benchmark::State &state)
{
    DiaryStore store;
    store.open(copyOf(encrypted(state)));
    store.unlock(benchPassPhrase());
    const DiaryRecord record = *store.current();
    int round = 0;
    for (auto _ : state)
        store.updateRecord(PendingEdit{record.entryDate, record.entry + QString::number(round++ % 2)});
}

} // namespace

BENCHMARK(BM_EncryptEveryEntry)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_DecryptEveryEntry)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_Unlock)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Login)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_OpenToFirstEntry)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StepThrough)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepInEntryView)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveEntry)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
