#pragma once

#include <QDate>
#include <QDateTime>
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

    /** The local date and time. */
    virtual QDateTime now() const = 0;
};

/** The system's clocks. */
class SystemClock : public Clock
{
public:
    qint64 monotonicMs() const override;
    QDate today() const override;
    QDateTime now() const override;
};
