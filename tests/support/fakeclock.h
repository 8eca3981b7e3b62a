/*
 * Returns what its public fields hold, so time stands still until a test assigns them; monotonic
 * moves independently of date and time.
 */
#pragma once

#include "platform/clock.h"

/** A clock the test moves by hand. */
class FakeClock : public Clock
{
public:
    qint64 monotonicMs() const override { return monotonic; }
    QDate today() const override { return date; }
    QDateTime now() const override { return QDateTime(date, time); }

    qint64 monotonic = 1000;
    QDate date = QDate(2026, 12, 13);
    QTime time = QTime(20, 45, 0);
};
