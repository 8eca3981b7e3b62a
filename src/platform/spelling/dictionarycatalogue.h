#pragma once

#include <QList>
#include <QString>
#include <QStringList>

/** A dictionary found on the system: its code (en_US, de_DE, pl_PL), its files and the name
 *  of its language as a person reads it ("English (United States)"). */
struct InstalledDictionary
{
    QString code;
    QString affPath;
    QString dicPath;
    QString languageName;
};

/** The Hunspell dictionaries installed, and the one that fits a locale. */
namespace DictionaryCatalogue {

/** The folders dictionaries are installed in: hunspell/ and myspell/ (and myspell/dicts/)
 *  under each of the system's data folders ($XDG_DATA_HOME, then $XDG_DATA_DIRS, by default
 *  ~/.local/share, /usr/local/share and /usr/share), so a dictionary of one's own goes in
 *  ~/.local/share/hunspell. */
QStringList systemFolders();

/** The dictionaries in the folders, each code once (the first folder that has it wins),
 *  sorted by language name. */
QList<InstalledDictionary> find(const QStringList &folders);

/** The locale the person's messages are in: LC_ALL, LC_MESSAGES or LANG, as "en_US"; "C"
 *  when none names one. */
QString localeName();

/** The code of the dictionary to use: the chosen one when it is installed, otherwise the one
 *  the locale names, otherwise the nearest installed one of the locale's language (en_GB for
 *  en_AU); empty when no dictionary fits. */
QString choose(const QList<InstalledDictionary> &installed, const QString &chosen,
               const QString &locale);

/** The name of a dictionary's language, "German (Germany)", or its code when the code names
 *  no language. */
QString languageName(const QString &code);

} // namespace DictionaryCatalogue
