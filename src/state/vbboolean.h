#pragma once

#include <QtGlobal>

/** A boolean as a 16-bit integer: true is -1 and false is 0. */
using VbBoolean = qint16;

inline constexpr VbBoolean VbTrue = -1;
inline constexpr VbBoolean VbFalse = 0;

inline constexpr VbBoolean toVbBoolean(bool value)
{
    return value ? VbTrue : VbFalse;
}
