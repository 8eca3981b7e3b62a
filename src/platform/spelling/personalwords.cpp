/*
 * Keeps each language's added words in a small text file that is read whole and replaced whole.
 * Both load() and add() find it through path(), and add() does its reading, duplicate check and
 * writing under a lock file beside the list.
 */
#include "platform/spelling/personalwords.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QSaveFile>

namespace PersonalWords {

QString path(const QString &folder, const QString &code)
{
    return QDir(folder).filePath(QStringLiteral("words-%1.txt").arg(code));
}

QStringList load(const QString &folder, const QString &code)
{
    QFile file(path(folder, code));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList words;
    for (const QByteArray &line : file.readAll().split('\n')) {
        // Trimming also drops the carriage return of a CRLF line, and the empty piece after the
        // final newline is skipped below.
        const QString word = QString::fromUtf8(line).trimmed();
        if (!word.isEmpty())
            words.append(word);
    }
    return words;
}

bool add(const QString &folder, const QString &code, const QString &word, QString *error)
{
    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    const QString cleaned = word.trimmed();
    // A line break inside the word would make load() read it back as two words; those at its ends
    // are already trimmed.
    if (cleaned.isEmpty() || cleaned.contains(u'\n') || cleaned.contains(u'\r'))
        return fail(QStringLiteral("\"%1\" cannot be added to the dictionary.").arg(word));
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("The folder \"%1\" cannot be made.").arg(QDir::toNativeSeparators(folder)));
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Another run of the program may add a word at the same moment: one reads and writes the
    // list at a time, so neither word is lost.
    QLockFile lock(path(folder, code) + QStringLiteral(".lock"));
    // Waits up to five seconds, blocking the caller. The lock file lies in the folder, so the
    // folder has to be made first; the lock is freed on every return.
    if (!lock.tryLock(5000)) {
        const QString list = QDir::toNativeSeparators(path(folder, code));
        if (lock.error() == QLockFile::LockFailedError)
            return fail(QStringLiteral("The list of your words \"%1\" is in use; try again.").arg(list));
        return fail(QStringLiteral("The word could not be added to \"%1\": the folder cannot be written.").arg(list));
    }
    // Read only once the lock is held: a list read earlier could lack another run's word, and
    // writing it back would drop that word.
    QStringList words = load(folder, code);
    if (words.contains(cleaned))
        return true;
    words.append(cleaned);
    // The data goes to a temporary file that replaces the list only in commit(), so a failure at
    // any step before leaves the old list whole. Permissions are narrowed before the words are
    // written.
    QSaveFile file(path(folder, code));
    const QByteArray data = words.join(u'\n').toUtf8() + '\n';
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(data) != data.size() || !file.commit())
        return fail(QStringLiteral("The word could not be added to \"%1\": %2")
                        .arg(QDir::toNativeSeparators(path(folder, code)), file.errorString()));
    return true;
}

} // namespace PersonalWords
