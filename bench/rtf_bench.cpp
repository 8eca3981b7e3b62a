// Reading and writing large RTF documents, in MB/s, and the Debian unrtf tool turning the same
// files into text, measured side by side in one run; and entries of many formatting runs shown
// in the entry box, beside Qt's own HTML import of the same runs:
//   build/bench/rtf_bench --benchmark_counters_tabular=true
#include "platform/richtextbox.h"
#include "platform/rtf/rtfreader.h"
#include "platform/rtf/rtfwriter.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <benchmark/benchmark.h>

#include <map>

namespace {

// A diary-like RTF document of about the given size: paragraphs of prose with bold, italic,
// coloured and accented runs, written by our own writer.
QByteArray makeRtf(qsizetype targetBytes)
{
    QTextDocument document;
    QTextCursor cursor(&document);
    QRandomGenerator random(42);
    const QStringList words = {QStringLiteral("diary"), QStringLiteral("morning"),
                               QStringLiteral("café"),  QStringLiteral("meeting"),
                               QStringLiteral("Grüße"), QStringLiteral("weather"),
                               QStringLiteral("€12"),   QStringLiteral("{notes}")};
    QByteArray rtf;
    int paragraph = 0;
    while (true) {
        if (paragraph++ > 0)
            cursor.insertBlock();
        for (int run = 0; run < 6; ++run) {
            QTextCharFormat format;
            format.setFontWeight(random.bounded(4) == 0 ? QFont::Bold : QFont::Normal);
            format.setFontItalic(random.bounded(5) == 0);
            if (random.bounded(7) == 0)
                format.setForeground(QColor(Qt::darkRed));
            QString text;
            for (int word = 0; word < 12; ++word)
                text += words[random.bounded(words.size())] + QLatin1Char(' ');
            cursor.insertText(text, format);
        }
        if (paragraph % 200 == 0) {
            rtf = RtfWriter::write(document);
            if (rtf.size() >= targetBytes)
                return rtf;
        }
    }
}

const QByteArray &document(qsizetype megabytes)
{
    static std::map<qsizetype, QByteArray> cache;
    auto found = cache.find(megabytes);
    if (found == cache.end())
        found = cache.emplace(megabytes, makeRtf(megabytes * 1024 * 1024)).first;
    return found->second;
}

void BM_ReadRtf(benchmark::State &state)
{
    const QByteArray &rtf = document(state.range(0));
    for (auto _ : state) {
        QTextDocument read;
        RtfReader::read(rtf, read);
        benchmark::DoNotOptimize(read.characterCount());
    }
    state.SetBytesProcessed(state.iterations() * rtf.size());
}

void BM_WriteRtf(benchmark::State &state)
{
    QTextDocument read;
    RtfReader::read(document(state.range(0)), read);
    qsizetype size = 0;
    for (auto _ : state) {
        const QByteArray written = RtfWriter::write(read);
        size = written.size();
        benchmark::DoNotOptimize(written.constData());
    }
    state.SetBytesProcessed(state.iterations() * size);
}

void BM_UnrtfText(benchmark::State &state)
{
    const QString unrtf = QStandardPaths::findExecutable(QStringLiteral("unrtf"));
    if (unrtf.isEmpty()) {
        state.SkipWithError("unrtf is not installed (apt-get install unrtf)");
        return;
    }
    const QByteArray &rtf = document(state.range(0));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.rtf"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(rtf);
    file.close();
    for (auto _ : state) {
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start(unrtf, {QStringLiteral("--text"), path});
        process.waitForFinished(-1);
    }
    state.SetBytesProcessed(state.iterations() * rtf.size());
}

// An entry of the given number of runs that alternate bold and plain, as text pasted from a web
// page or a word processor has them: about 12 bytes a run, in paragraphs of the given number of
// runs.
QByteArray runsRtf(int runs, int paragraphRuns = 1000)
{
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil Arial;}}\r\n";
    rtf.reserve(runs * 14 + 64);
    for (int run = 0; run < runs; ++run) {
        rtf += run % 2 ? "{\\b " : "{";
        rtf += "w" + QByteArray::number(run) + " }";
        if (run % paragraphRuns == paragraphRuns - 1)
            rtf += "\\par\r\n";
    }
    rtf += '}';
    return rtf;
}

// The same runs as HTML.
QString runsHtml(int runs, int paragraphRuns = 1000)
{
    QString html = QStringLiteral("<p>");
    for (int run = 0; run < runs; ++run) {
        const QString word = QStringLiteral("w%1 ").arg(run);
        html += run % 2 ? QStringLiteral("<b>") + word + QStringLiteral("</b>") : word;
        if (run % paragraphRuns == paragraphRuns - 1)
            html += QStringLiteral("</p><p>");
    }
    return html + QStringLiteral("</p>");
}

// Shows the entry in a visible entry box until it is painted, as the person sees it: the box
// lays out what it shows first and the rest after.
void BM_ShowRuns(benchmark::State &state)
{
    const QByteArray rtf = runsRtf(static_cast<int>(state.range(0)));
    RichTextBox box;
    box.resize(600, 400);
    box.show();
    for (auto _ : state) {
        box.setTextRTF(rtf);
        box.viewport()->repaint();
    }
    state.SetBytesProcessed(state.iterations() * rtf.size());
    state.counters["runs"] = static_cast<double>(state.range(0));
}

// The same, with the whole document laid out (the scroll bar's full length known).
void BM_ShowRunsLaidOut(benchmark::State &state)
{
    const QByteArray rtf = runsRtf(static_cast<int>(state.range(0)));
    RichTextBox box;
    box.resize(600, 400);
    box.show();
    for (auto _ : state) {
        box.setTextRTF(rtf);
        benchmark::DoNotOptimize(box.document()->size());
    }
    state.SetBytesProcessed(state.iterations() * rtf.size());
    state.counters["runs"] = static_cast<double>(state.range(0));
}

// Reference: Qt's own import of the same runs as HTML into the same box.
void BM_ShowRunsQtHtml(benchmark::State &state)
{
    const QString html = runsHtml(static_cast<int>(state.range(0)));
    RichTextBox box;
    box.resize(600, 400);
    box.show();
    for (auto _ : state) {
        box.setHtml(html);
        box.viewport()->repaint();
    }
    state.counters["runs"] = static_cast<double>(state.range(0));
}

// A numbered list of the given number of items, as a long pasted list has them, written and
// read back. The writer numbers items as it goes; Qt's lists themselves mark every item of a
// list anew when one is added, which makes reading long lists grow with the square of their
// length.
void BM_ListItemsRoundTrip(benchmark::State &state)
{
    QTextDocument document;
    QTextCursor cursor(&document);
    QTextListFormat format;
    format.setStyle(QTextListFormat::ListDecimal);
    cursor.insertText(QStringLiteral("item"));
    QTextList *list = cursor.createList(format);
    for (int item = 1; item < state.range(0); ++item) {
        cursor.insertBlock();
        cursor.insertText(QStringLiteral("item"));
        list->add(cursor.block());
    }
    for (auto _ : state) {
        const QByteArray rtf = RtfWriter::write(document);
        QTextDocument read;
        RtfReader::read(rtf, read);
        benchmark::DoNotOptimize(read.blockCount());
    }
    state.counters["items"] = static_cast<double>(state.range(0));
}

// The worst case for layout: all runs in one paragraph, which is laid out whole to be shown.
void BM_ShowRunsOneParagraph(benchmark::State &state)
{
    const int runs = static_cast<int>(state.range(0));
    const QByteArray rtf = runsRtf(runs, runs);
    RichTextBox box;
    box.resize(600, 400);
    box.show();
    for (auto _ : state) {
        box.setTextRTF(rtf);
        box.viewport()->repaint();
    }
    state.counters["runs"] = static_cast<double>(runs);
}

void BM_ShowRunsOneParagraphQtHtml(benchmark::State &state)
{
    const int runs = static_cast<int>(state.range(0));
    const QString html = runsHtml(runs, runs);
    RichTextBox box;
    box.resize(600, 400);
    box.show();
    for (auto _ : state) {
        box.setHtml(html);
        box.viewport()->repaint();
    }
    state.counters["runs"] = static_cast<double>(runs);
}

} // namespace

BENCHMARK(BM_ShowRunsOneParagraph)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ShowRunsOneParagraphQtHtml)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ListItemsRoundTrip)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ShowRuns)->Arg(2000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ShowRunsLaidOut)->Arg(2000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ShowRunsQtHtml)->Arg(2000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadRtf)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UnrtfText)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriteRtf)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
