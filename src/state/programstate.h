#pragma once

#include "state/vbboolean.h"

#include <QString>

/** The values of ProgramState::ScreenMode, the page the main window shows. */
inline constexpr quint8 ModeNone = 0;
inline constexpr quint8 ModeMenu = 1;
inline constexpr quint8 ModeEntry = 2;
inline constexpr quint8 ModeWelcome = 3;

/** The program-wide record of settings and run-time state. One instance lives for the whole
 *  run; start-up fills it from the settings store and the Options window changes it. */
struct ProgramState
{
    VbBoolean FirstSession = VbFalse;
    VbBoolean PasswordProtected = VbFalse;
    /** The stored pass phrase: its digest, or a clear text left by an earlier release. */
    QString PassPhrase;
    QString UserName;
    VbBoolean EncryptEntries = VbFalse;
    VbBoolean Sound = VbFalse;
    VbBoolean AutoCompress = VbFalse;
    quint8 DaysSinceCompress = 0;
    QString DataPath;
    quint8 ScreenMode = ModeNone;
};
