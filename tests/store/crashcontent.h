#pragma once

#include <QString>

/** The text the crash test saves as entry number n: long enough to span pages of the file. */
inline QString crashContent(long number)
{
    return QStringLiteral("{\\rtf1 entry %1 ").arg(number) +
           QString(static_cast<int>(500 + number % 3000), QChar(static_cast<char16_t>(u'a' + number % 26))) + QLatin1Char('}');
}
