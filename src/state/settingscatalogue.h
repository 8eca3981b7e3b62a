#pragma once

#include "state/vbboolean.h"

#include <QString>

/** The keys of the settings store and the text forms of their values. */
namespace SettingsCatalogue {

QString application();

QString sectionGeneral();
QString sectionSecurity();
/** Checking spelling as one types: whether it is on, and the dictionary chosen. */
QString sectionSpelling();

QString keyAutoCompress();
QString keySound();
QString keyEncrypt();
QString keyDataPath();
QString keySession();
/** The protection marker; it lives in section "General". */
QString keySecurity();
QString keyPassPhrase();
QString keyUserName();
/** "True" or "False"; on when missing. */
QString keyCheckSpelling();
/** The code of the dictionary chosen ("en_GB"); the locale's when missing. */
QString keySpellingLanguage();

QString defaultDataPath();

/** "True" and "False". */
QString booleanText(VbBoolean value);

/** "True" reads as true and "False" as false. Any other text reads as the given fallback. */
VbBoolean readBoolean(const QString &text, VbBoolean fallback);

/** The texts of the protection marker, compared letter for letter. */
QString protectionOn();
QString protectionOff();

/** "Session" holds "no" until the first start has run, "yes" afterwards. */
QString sessionFirst();
QString sessionLater();

} // namespace SettingsCatalogue
