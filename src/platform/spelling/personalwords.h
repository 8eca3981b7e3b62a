#pragma once

#include <QString>
#include <QStringList>

/** The words a person added to a language's dictionary: one UTF-8 file per language in a
 *  folder of the program's data, a word per line, readable by its owner only. */
namespace PersonalWords {

/** The file that holds the language's words. */
QString path(const QString &folder, const QString &code);

/** The words the file holds; none when there is no file yet. */
QStringList load(const QString &folder, const QString &code);

/** Adds the word to the file, keeping the words another run added meanwhile; false, with the
 *  reason in error, when the file could not be written (it is then as it was). */
bool add(const QString &folder, const QString &code, const QString &word, QString *error);

} // namespace PersonalWords
