/*
 * Scans folders for pairs of Hunspell files and picks the pair that suits a person's locale. The
 * folder list from systemFolders() goes to find(), which keeps the files whose names read as a
 * code and names each through languageName(). Its result, with the locale text localeName() takes
 * from the environment, goes to choose(), which works on these alone and reads no disk. One
 * pattern both decides which files count and splits a code into the parts of its name.
 */
#include "platform/spelling/dictionarycatalogue.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>

namespace {

// A dictionary's code: a language, then optionally a territory and a variant (de_DE_frami).
const QRegularExpression &codePattern()
{
    // A longer start, as in hyph_en_US, fails the first group, which keeps such files out of the
    // list. de_DE_frami splits into de, DE and frami; in sr_Latn the second group does not fit, so
    // Latn lands in the third.
    static const QRegularExpression pattern(
        QStringLiteral("^([a-z]{2,3})(?:[_-]([A-Z]{2}|[0-9]{3}))?(?:[_-](\\w+))?$"));
    return pattern;
}

QString languageOf(const QString &code)
{
    return code.section(u'_', 0, 0).section(u'-', 0, 0).toLower();
}

// English outside North America is written the British way.
bool writesBritishEnglish(const QString &locale)
{
    static const QSet<QString> territories{
        QStringLiteral("GB"), QStringLiteral("AU"), QStringLiteral("NZ"), QStringLiteral("IE"),
        QStringLiteral("ZA"), QStringLiteral("IN"), QStringLiteral("SG"), QStringLiteral("HK"),
        QStringLiteral("MT"), QStringLiteral("NG"), QStringLiteral("KE"), QStringLiteral("JM")};
    // en_CA and a bare en find no match here, so choose() tries en_US first for them.
    return territories.contains(locale.section(u'_', 1, 1));
}

} // namespace

namespace DictionaryCatalogue {

QStringList systemFolders()
{
    QStringList folders;
    for (const QString &data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        folders << data + QStringLiteral("/hunspell") << data + QStringLiteral("/myspell")
                << data + QStringLiteral("/myspell/dicts");
    }
    return folders;
}

QList<InstalledDictionary> find(const QStringList &folders)
{
    QList<InstalledDictionary> found;
    QSet<QString> codes;
    for (const QString &folder : folders) {
        const QDir dir(folder);
        const QStringList dics =
            dir.entryList({QStringLiteral("*.dic")}, QDir::Files | QDir::Readable, QDir::Name);
        for (const QString &dic : dics) {
            const QString code = QFileInfo(dic).completeBaseName();
            // Hyphenation patterns and thesauri lie beside the dictionaries.
            if (!codePattern().match(code).hasMatch() || codes.contains(code))
                continue;
            const QString aff = dir.filePath(code + QStringLiteral(".aff"));
            if (!QFileInfo(aff).isReadable())
                continue;
            // Recorded only once the .aff has proved readable, so a lone .dic in an early folder
            // does not hide a complete pair of the same code in a later one.
            codes.insert(code);
            found.append({code, aff, dir.filePath(dic), languageName(code)});
        }
    }
    // de_DE and de-DE get the same name, so the code settles ties and the order stays fixed. The
    // last resort of choose() takes the first match in this order.
    std::sort(found.begin(), found.end(), [](const InstalledDictionary &a, const InstalledDictionary &b) {
        const int byName = QString::localeAwareCompare(a.languageName, b.languageName);
        return byName != 0 ? byName < 0 : a.code < b.code;
    });
    return found;
}

QString localeName()
{
    for (const char *variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        QString value = qEnvironmentVariable(variable);
        if (value.isEmpty())
            continue;
        // en_US.UTF-8@euro: the language and territory only.
        value = value.section(u'.', 0, 0).section(u'@', 0, 0);
        // A variable that is set ends the search even when it says C: LC_ALL=C.UTF-8 is cut to C,
        // and LANG is not looked at.
        if (value == QLatin1String("C") || value == QLatin1String("POSIX") || value.isEmpty())
            return QStringLiteral("C");
        return value;
    }
    return QStringLiteral("C");
}

QString choose(const QList<InstalledDictionary> &installed, const QString &chosen,
               const QString &locale)
{
    const auto has = [&installed](const QString &code) {
        return std::any_of(installed.begin(), installed.end(),
                           [&code](const InstalledDictionary &d) { return d.code == code; });
    };
    if (!chosen.isEmpty() && has(chosen))
        return chosen;
    // The C locale speaks English.
    const QString wanted = locale == QLatin1String("C") || locale.isEmpty() ? QStringLiteral("en_US")
                                                                           : locale;
    if (has(wanted))
        return wanted;
    const QString language = languageOf(wanted);
    QStringList nearest;
    if (language == QLatin1String("en"))
        nearest = writesBritishEnglish(wanted)
                      ? QStringList{QStringLiteral("en_GB"), QStringLiteral("en_US")}
                      : QStringList{QStringLiteral("en_US"), QStringLiteral("en_GB")};
    // The language as spoken in the country named after it: de_DE, fr_FR, pl_PL.
    nearest << language + u'_' + language.toUpper();
    // For en_AU this tries en_GB, en_US, then en_EN; for de_AT only de_DE.
    for (const QString &code : nearest) {
        if (has(code))
            return code;
    }
    // Doubling the language's letters does not always give a real code: sv_FI tries sv_SV in vain
    // and gets sv_SE here, if that is the first Swedish one listed.
    for (const InstalledDictionary &dictionary : installed) {
        if (languageOf(dictionary.code) == language)
            return dictionary.code;
    }
    return QString();
}

QString languageName(const QString &code)
{
    const QRegularExpressionMatch match = codePattern().match(code);
    if (!match.hasMatch())
        return code;
    const QLocale::Language language = QLocale::codeToLanguage(match.captured(1));
    if (language == QLocale::AnyLanguage)
        return code;
    QStringList details;
    if (!match.captured(2).isEmpty()) {
        const QLocale::Territory territory = QLocale::codeToTerritory(match.captured(2));
        // A territory Qt does not know is shown as the code spells it.
        details << (territory == QLocale::AnyTerritory ? match.captured(2)
                                                       : QLocale::territoryToString(territory));
    }
    if (!match.captured(3).isEmpty())
        details << match.captured(3);
    const QString name = QLocale::languageToString(language);
    // de_DE_frami becomes "German (Germany, frami)", a plain de just "German".
    return details.isEmpty() ? name : QStringLiteral("%1 (%2)").arg(name, details.join(QStringLiteral(", ")));
}

} // namespace DictionaryCatalogue
