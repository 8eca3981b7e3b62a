// Reading and writing large RTF documents, in MB/s, and the Debian unrtf tool turning the same
// files into text, measured side by side in one run:
//   build/bench/rtf_bench --benchmark_counters_tabular=true
#include "platform/rtf/rtfreader.h"
#include "platform/rtf/rtfwriter.h"

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>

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

} // namespace

BENCHMARK(BM_ReadRtf)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UnrtfText)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriteRtf)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
