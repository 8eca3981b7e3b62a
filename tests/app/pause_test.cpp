/*
 * Checks that Pause waits its delay plus one second and keeps calling the given callback
 * meanwhile. The table-driven test moves a fake clock inside that callback, which makes elapsed
 * time and rounds exact without real waiting. The last test repeats a zero delay against the real
 * clock.
 */
#include "app/pause.h"

#include "support/fakeclock.h"

#include <QTest>

class PauseTest : public QObject
{
    Q_OBJECT

private slots:
    void waitsDelayPlusOneSecond_data();
    void waitsDelayPlusOneSecond();
    void realClockWaitsAboutOneSecond();
};

void PauseTest::waitsDelayPlusOneSecond_data()
{
    QTest::addColumn<double>("delay");
    QTest::addColumn<qint64>("expectedMs");
    QTest::addColumn<int>("expectedRounds");
    // The clock moves 10 ms each time events are processed.
    QTest::newRow("minus one returns before any event") << -1.0 << qint64(0) << 0;
    QTest::newRow("below minus one returns at once") << -7.0 << qint64(0) << 0;
    QTest::newRow("zero waits one second") << 0.0 << qint64(1000) << 100;
    // (2.5 + 1) * 1000 = 3500 ms, reached after 3500 / 10 = 350 rounds.
    QTest::newRow("the splash delay waits 3.5 seconds") << 2.5 << qint64(3500) << 350;
}

void PauseTest::waitsDelayPlusOneSecond()
{
    QFETCH(double, delay);
    QFETCH(qint64, expectedMs);
    QFETCH(int, expectedRounds);
    FakeClock clock;
    const qint64 start = clock.monotonic;
    int rounds = 0;
    Pause(delay, clock, [&] {
        ++rounds;
        // Time advances here, inside the callback; a wait that did not call it would not end.
        clock.monotonic += 10;
    });
    QCOMPARE(rounds, expectedRounds);
    QCOMPARE(clock.monotonic - start, expectedMs);
}

void PauseTest::realClockWaitsAboutOneSecond()
{
    SystemClock clock;
    QElapsedTimer timer;
    timer.start();
    const qint64 start = clock.monotonicMs();
    int rounds = 0;
    Pause(0, clock, [&] {
        ++rounds;
        processWindowEvents();
    });
    // No upper limit is checked, since a busy machine may wait longer.
    QVERIFY(clock.monotonicMs() - start >= 1000);
    // A second clock agrees, within the rounding of whole milliseconds.
    QVERIFY2(timer.elapsed() >= 990, qPrintable(QString::number(timer.elapsed())));
    QVERIFY2(rounds > 10, "events must be processed while waiting");
}

QTEST_MAIN(PauseTest)
#include "pause_test.moc"
