/*
 * Runs the optional last step, then ends the process with C streams flushed but no destructors
 * run.
 */
#include "platform/programexit.h"

#include <cstdio>
#include <unistd.h>

void ProgramExit::endNow()
{
    if (m_lastStep)
        m_lastStep();
    end();
}

void ProgramExit::setLastStep(std::function<void()> step)
{
    m_lastStep = std::move(step);
}

void ImmediateExit::end()
{
    std::fflush(nullptr);
    ::_exit(0);
}
