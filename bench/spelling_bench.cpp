// Spelling checked as one types, on the worst entries a person makes: about 1 MB of text, as
// short paragraphs with a formatting run every few words, and as one paragraph without a
// break. Each case runs with checking on and with it off, so the ratio is measured in one run:
// opening the entry up to its first paint, a keystroke in the middle of it, the whole entry
// checked in the background, and the memory one loaded dictionary takes.
#include "platform/richtextbox.h"
#include "platform/spelling/spellchecker.h"
#include "platform/spelling/spellingunderline.h"
#include "platform/spelling/spellingwords.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTextCursor>

#include <benchmark/benchmark.h>

#include <memory>

#include <malloc.h>

namespace {

const QStringList &vocabulary()
{
    static const QStringList words{
        QStringLiteral("the"),      QStringLiteral("garden"),  QStringLiteral("was"),
        QStringLiteral("wet"),      QStringLiteral("after"),   QStringLiteral("rain"),
        QStringLiteral("recieve"),  QStringLiteral("doesn't"), QStringLiteral("well-known"),
        QStringLiteral("neighbour"), QStringLiteral("teh"),    QStringLiteral("walked"),
        QStringLiteral("river"),    QStringLiteral("tommorow"), QStringLiteral("quietly"),
        QStringLiteral("evening"),  QStringLiteral("letters"), QStringLiteral("wrting")};
    return words;
}

// About 1 MB of RTF: paragraphs of about 60 words, every fifth word bold, or all one paragraph.
QByteArray megabyteEntry(bool oneParagraph)
{
    QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}\\f0 ";
    int word = 0;
    while (rtf.size() < 1000000) {
        const QByteArray text = vocabulary().at((word * 7 + word / 3) % vocabulary().size()).toUtf8();
        rtf += word % 5 == 0 ? "{\\b " + text + "} " : text + ' ';
        ++word;
        if (!oneParagraph && word % 60 == 0)
            rtf += "\\par ";
    }
    return rtf + '}';
}

struct Fixture
{
    QTemporaryDir personal;
    std::unique_ptr<SpellChecker> checker;
    std::unique_ptr<RichTextBox> box;
    std::unique_ptr<SpellingUnderline> underline;

    explicit Fixture(bool checking)
    {
        box = std::make_unique<RichTextBox>();
        box->resize(521, 297);
        box->show();
        if (checking) {
            checker = std::make_unique<SpellChecker>(QStringList{QStringLiteral("/usr/share/hunspell")},
                                                     personal.path());
            checker->setLanguage(QStringLiteral("en_US"));
            checker->waitUntilReady();
            underline = std::make_unique<SpellingUnderline>(*box, *checker);
        }
    }
};

void paint(RichTextBox &box)
{
    // What the event loop does before the window shows: queued work and timers due, then
    // the paint.
    QCoreApplication::processEvents();
    box.viewport()->repaint();
}

// Opening the entry up to its first paint.
void BM_OpenEntry(benchmark::State &state)
{
    const bool checking = state.range(0) != 0;
    const QByteArray entry = megabyteEntry(state.range(1) != 0);
    Fixture fixture(checking);
    for (auto _ : state) {
        fixture.box->setTextRTF(entry);
        paint(*fixture.box);
    }
    state.SetLabel(std::string(checking ? "checking on" : "checking off") +
                   (state.range(1) ? ", one paragraph" : ", short paragraphs"));
}
BENCHMARK(BM_OpenEntry)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->Iterations(5);

// A letter typed in the middle of the checked entry, and the letter taken away again.
void BM_Keystroke(benchmark::State &state)
{
    const bool checking = state.range(0) != 0;
    Fixture fixture(checking);
    fixture.box->setTextRTF(megabyteEntry(state.range(1) != 0));
    if (fixture.underline)
        fixture.underline->checkEverything();
    QTextCursor middle(fixture.box->document());
    middle.setPosition(fixture.box->document()->characterCount() / 2);
    middle.movePosition(QTextCursor::StartOfWord);
    fixture.box->setTextCursor(middle);
    for (auto _ : state) {
        QKeyEvent letter(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(fixture.box.get(), &letter);
        QKeyEvent back(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
        QApplication::sendEvent(fixture.box.get(), &back);
    }
    state.SetLabel(std::string(checking ? "checking on" : "checking off") +
                   (state.range(1) ? ", one paragraph" : ", short paragraphs") + ", two keys an iteration");
}
BENCHMARK(BM_Keystroke)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMicrosecond);

// The whole entry checked, as the idle slices do it, from a dictionary with nothing
// remembered yet.
void BM_CheckWholeEntry(benchmark::State &state)
{
    const QByteArray entry = megabyteEntry(state.range(0) != 0);
    Fixture fixture(true);
    fixture.box->setTextRTF(entry);
    for (auto _ : state) {
        fixture.checker->setLanguage(QStringLiteral("en_US"));
        fixture.checker->waitUntilReady();
        QCoreApplication::processEvents();
        state.PauseTiming();
        state.ResumeTiming();
        fixture.underline->checkEverything();
    }
    state.SetLabel(state.range(0) ? "one paragraph, with the dictionary's load" : "short paragraphs, with the dictionary's load");
}
BENCHMARK(BM_CheckWholeEntry)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// 1 MB without a space (a pasted picture's base64): the words to check are found in one pass.
void BM_WordsOfAPastedBlob(benchmark::State &state)
{
    QByteArray bytes(750000, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 7919) % 251);
    const QString blob = QString::fromLatin1(bytes.toBase64());
    for (auto _ : state)
        benchmark::DoNotOptimize(SpellingWords::in(blob));
    state.SetLabel("1 MB of base64 without a space");
}
BENCHMARK(BM_WordsOfAPastedBlob)->Unit(benchmark::kMillisecond);

// The heap in use, over every thread's arena: the dictionary is loaded on a thread of its own.
double heapMegabytes()
{
    return static_cast<double>(mallinfo2().uordblks + mallinfo2().hblkhd) / (1024 * 1024);
}

// The memory one loaded dictionary adds.
void BM_DictionaryMemory(benchmark::State &state)
{
    const QString code = state.range(0) == 0 ? QStringLiteral("en_US") : QStringLiteral("pl_PL");
    QTemporaryDir personal;
    double added = 0;
    for (auto _ : state) {
        const double before = heapMegabytes();
        SpellChecker checker({QStringLiteral("/usr/share/hunspell")}, personal.path());
        checker.setLanguage(code);
        checker.waitUntilReady(60000);
        added = heapMegabytes() - before;
    }
    state.counters["memory MB"] = added;
    state.SetLabel(code.toStdString() + ", load time and memory");
}
BENCHMARK(BM_DictionaryMemory)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
