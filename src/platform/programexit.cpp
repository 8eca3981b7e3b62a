#include "platform/programexit.h"

#include <cstdio>
#include <unistd.h>

void ImmediateExit::endNow()
{
    std::fflush(nullptr);
    ::_exit(0);
}
