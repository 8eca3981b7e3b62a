/*
 * Holds the caller in a loop that alternates a clock check with a callback, so event handlers can
 * run in the middle of the wait.
 */
#include "app/pause.h"

#include "platform/clock.h"

#include <QCoreApplication>
#include <QThread>

void Pause(double delay, const Clock &clock, const std::function<void()> &processEvents)
{
    const qint64 start = clock.monotonicMs();
    for (;;) {
        const double elapsedSeconds = static_cast<double>(clock.monotonicMs() - start) / 1000.0;
        // A delay of 2.5 returns once 3.5 seconds have passed; a slow callback makes the wait
        // longer.
        if (elapsedSeconds >= delay + 1.0)
            return;
        processEvents();
    }
}

void processWindowEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QThread::msleep(5);
}
