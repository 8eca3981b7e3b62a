// Start-up of the real program, measured from outside.
//   xvfb-run -a -s "-screen 0 1024x768x24" build/bench/startup_bench --benchmark_counters_tabular=true
// BM_Startup: from starting the process to its main window mapped on the X display (the
// window named "Quillo 96" reported by the X server), with an empty diary and with one of
// 100,000 entries, each run in a fresh home. The start-up sequence waits 3.5 s on purpose
// (the splash's pause); "beyond ms" is what it takes beyond that pause.
// BM_ReferenceWindow: the reference in the same run, the smallest Qt program that shows a
// window (startup_reference), started and watched the same way; "x reference" is BM_Startup's
// time beyond the pause over the reference's whole time.
#include "diarygenerator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/select.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>

namespace {

constexpr double PauseMs = 3500;

using Clock = std::chrono::steady_clock;

double referenceMs = 0;

QString besideThisProgram(const QString &relative)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(relative);
}

// Watches the X display for top-level windows being mapped.
class MapWatch
{
public:
    MapWatch() : m_display(XOpenDisplay(nullptr))
    {
        if (m_display)
            XSelectInput(m_display, DefaultRootWindow(m_display), SubstructureNotifyMask);
    }
    ~MapWatch()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    MapWatch(const MapWatch &) = delete;
    MapWatch &operator=(const MapWatch &) = delete;

    bool ready() const { return m_display != nullptr; }

    // When a window of that name was mapped, or nothing within the time allowed.
    std::optional<Clock::time_point> waitForWindow(const char *name, std::chrono::milliseconds allowed)
    {
        const Clock::time_point until = Clock::now() + allowed;
        const int socket = ConnectionNumber(m_display);
        while (Clock::now() < until) {
            while (XPending(m_display) > 0) {
                XEvent event;
                XNextEvent(m_display, &event);
                if (event.type == MapNotify && named(event.xmap.window, name))
                    return Clock::now();
            }
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(socket, &readable);
            timeval wait{0, 20000};
            select(socket + 1, &readable, nullptr, nullptr, &wait);
        }
        return std::nullopt;
    }

private:
    bool named(Window window, const char *name) const
    {
        char *title = nullptr;
        const bool same = XFetchName(m_display, window, &title) != 0 && title && qstrcmp(title, name) == 0;
        if (title)
            XFree(title);
        return same;
    }

    Display *m_display;
};

// Starts the program in a fresh home (with the diary given, if any) and gives the
// milliseconds to its window of that name.
std::optional<double> startAndWatch(const QString &program, const char *windowName, const QString &diary)
{
    QTemporaryDir home;
    const QString data = home.filePath(QStringLiteral("data/Quillo 96"));
    QDir().mkpath(data);
    QDir().mkpath(home.filePath(QStringLiteral("config")));
    QDir().mkpath(home.filePath(QStringLiteral("tmp")));
    if (!diary.isEmpty() && !QFile::copy(diary, QDir(data).filePath(QStringLiteral("diary.mdb"))))
        return std::nullopt;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("TMPDIR"), home.filePath(QStringLiteral("tmp")));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    MapWatch watch;
    if (!watch.ready())
        return std::nullopt;
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(home.path());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    const Clock::time_point start = Clock::now();
    process.start(program, {});
    const std::optional<Clock::time_point> shown = watch.waitForWindow(windowName, std::chrono::seconds(30));
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
    }
    if (!shown)
        return std::nullopt;
    return std::chrono::duration<double, std::milli>(*shown - start).count();
}

void BM_ReferenceWindow(benchmark::State &state)
{
    double total = 0;
    for (auto _ : state) {
        const std::optional<double> ms =
            startAndWatch(besideThisProgram(QStringLiteral("startup_reference")), "Reference", QString());
        if (!ms) {
            state.SkipWithError("the reference window did not appear (is there an X display?)");
            return;
        }
        state.SetIterationTime(*ms / 1000);
        total += *ms;
    }
    referenceMs = total / static_cast<double>(state.iterations());
    state.counters["ms"] = referenceMs;
}

// Arg 0: entries in the diary.
void BM_Startup(benchmark::State &state)
{
    const int entries = static_cast<int>(state.range(0));
    const QString diaryFile = entries > 0 ? diary(entries) : QString();
    double total = 0;
    for (auto _ : state) {
        const std::optional<double> ms =
            startAndWatch(besideThisProgram(QStringLiteral("../src/quillo96")), "Quillo 96", diaryFile);
        if (!ms) {
            state.SkipWithError("the main window did not appear (is there an X display?)");
            return;
        }
        state.SetIterationTime(*ms / 1000);
        total += *ms;
    }
    const double beyond = total / static_cast<double>(state.iterations()) - PauseMs;
    state.counters["beyond ms"] = beyond;
    if (referenceMs > 0)
        state.counters["x reference"] = beyond / referenceMs;
}

} // namespace

BENCHMARK(BM_ReferenceWindow)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
BENCHMARK(BM_Startup)->Arg(0)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
