#pragma once

/** A field of this process's /proc/self/status ("VmRSS", "VmHWM", …) in kB, or -1. */
long long statusKb(const char *field);
