#pragma once

#include "platform/programexit.h"

/** Counts the requests to end the program instead of ending the test. */
class RecordingExit : public ProgramExit
{
public:
    void endNow() override { ++calls; }
    int calls = 0;
};
