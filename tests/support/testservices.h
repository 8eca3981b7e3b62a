/*
 * Creates one of each test double together with the Services built from them.
 */
#pragma once

#include "platform/services.h"
#include "support/fakeclock.h"
#include "support/memorysettingsstore.h"
#include "support/recordingexit.h"
#include "support/scriptedcommondialog.h"
#include "support/scriptedprompts.h"

/** The doubles bundled the way the windows take them. */
struct TestServices
{
    MemorySettingsStore settings;
    ScriptedPrompts prompts;
    RecordingExit exit;
    FakeClock clock;
    ScriptedCommonDialog commonDialog;
    /* Members are initialised in declaration order, so this one stays below the five it is built
       from. */
    Services services{settings, prompts, exit, clock, commonDialog};
};
