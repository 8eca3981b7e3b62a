#pragma once

#include <functional>

class Clock;

/** Waits delay + 1 seconds on the monotonic clock, processing pending window events meanwhile.
 *  The clock is read before any event is processed, so a delay of -1 or less returns at once. */
void Pause(double delay, const Clock &clock, const std::function<void()> &processEvents);

/** Processes the pending window events and then yields the processor for a moment, so that a
 *  wait in Pause keeps the windows painted without spinning. */
void processWindowEvents();
