#pragma once

#include <functional>

/** Ends the program. */
class ProgramExit
{
public:
    virtual ~ProgramExit() = default;

    /** Ends the process at once: no window is closed one by one and no handler runs on the way
     *  out, so nothing pending is written. Only the last step, if one is set, runs first. */
    void endNow();

    /** A step that runs right before the process ends, whichever way out was taken: the diary
     *  moves its log into its file there, so that the file alone is complete. It writes no
     *  pending edit. An empty function removes it. */
    void setLastStep(std::function<void()> step);

protected:
    /** Ends the process. */
    virtual void end() = 0;

private:
    std::function<void()> m_lastStep;
};

/** Ends the process with _exit(). Settings are synced by every save, so none is lost. */
class ImmediateExit : public ProgramExit
{
protected:
    void end() override;
};
