#pragma once

#include "platform/programexit.h"

/** Counts the requests to end the program instead of ending the test; the last step runs. */
class RecordingExit : public ProgramExit
{
public:
    int calls = 0;

protected:
    void end() override { ++calls; }
};
