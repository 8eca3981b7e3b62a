/*
 * Supplies the fixed texts that settings are stored under, and turns booleans into their stored
 * text and back. The functions keep no state, so they can be called in any order. If a key's text
 * changes, values saved under the old one are no longer found.
 */
#include "state/settingscatalogue.h"

namespace SettingsCatalogue {

QString application() { return QStringLiteral("Quillo 96"); }

QString sectionGeneral() { return QStringLiteral("General"); }
QString sectionSecurity() { return QStringLiteral("Security"); }
QString sectionSpelling() { return QStringLiteral("Spelling"); }

QString keyAutoCompress() { return QStringLiteral("AutoCompress"); }
QString keySound() { return QStringLiteral("Sound"); }
QString keyEncrypt() { return QStringLiteral("Encrypt"); }
QString keyDataPath() { return QStringLiteral("DataPath"); }
QString keySession() { return QStringLiteral("Session"); }
QString keySecurity() { return QStringLiteral("Security"); }
QString keyPassPhrase() { return QStringLiteral("PassPhrase"); }
QString keyUserName() { return QStringLiteral("UserName"); }
QString keyCheckSpelling() { return QStringLiteral("CheckAsYouType"); }
QString keySpellingLanguage() { return QStringLiteral("Language"); }

QString defaultDataPath() { return QStringLiteral("diary.mdb"); }

QString booleanText(VbBoolean value)
{
    // Any non-zero value is written as "True", so a 1 comes back from readBoolean as -1.
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

VbBoolean readBoolean(const QString &text, VbBoolean fallback)
{
    if (text == QLatin1String("True"))
        return VbTrue;
    if (text == QLatin1String("False"))
        return VbFalse;
    // Case counts: "true", "1" and an empty text all end here.
    return fallback;
}

// Texts, not numbers: "0x1A" matches neither.
QString protectionOn() { return QStringLiteral("0x01A"); }
QString protectionOff() { return QStringLiteral("0x0"); }

QString sessionFirst() { return QStringLiteral("no"); }
QString sessionLater() { return QStringLiteral("yes"); }

} // namespace SettingsCatalogue
