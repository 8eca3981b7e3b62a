#pragma once

/** Ends the program. */
class ProgramExit
{
public:
    virtual ~ProgramExit() = default;

    /** Ends the process at once: no window is closed one by one and no handler runs on the way
     *  out, so nothing pending is written. */
    virtual void endNow() = 0;
};

/** Ends the process with _exit(). Settings are synced by every save, so none is lost. */
class ImmediateExit : public ProgramExit
{
public:
    void endNow() override;
};
