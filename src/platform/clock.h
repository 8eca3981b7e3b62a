#pragma once

#include <QDate>
#include <QtGlobal>

/** The clocks the program reads. */
class Clock
{
public:
    virtual ~Clock() = default;

    /** Milliseconds on a monotonic clock: changes of the wall-clock time do not move it. */
    virtual qint64 monotonicMs() const = 0;

    /** Today's date. */
    virtual QDate today() const = 0;
};

/** The system's clocks. */
class SystemClock : public Clock
{
public:
    qint64 monotonicMs() const override;
    QDate today() const override;
};
