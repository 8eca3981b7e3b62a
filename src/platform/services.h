#pragma once

class SettingsStore;
class Prompts;
class ProgramExit;
class Clock;
class CommonDialog;

/** The outside world as the windows reach it. Production passes the real implementations;
 *  tests pass scripted doubles. */
struct Services
{
    SettingsStore &settings;
    Prompts &prompts;
    ProgramExit &exit;
    Clock &clock;
    CommonDialog &commonDialog;
};
