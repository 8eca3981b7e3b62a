#include "platform/clock.h"

#include <QDeadlineTimer>

qint64 SystemClock::monotonicMs() const
{
    // QDeadlineTimer::current() reads the monotonic clock (CLOCK_MONOTONIC on Linux).
    return QDeadlineTimer::current(Qt::PreciseTimer).deadline();
}

QDate SystemClock::today() const
{
    return QDate::currentDate();
}

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}
