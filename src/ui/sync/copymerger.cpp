/*
 * Merges one conflict copy into the diary: opens it, finds a key for it, lets the store merge it,
 * then moves it to the kept copies and reports the counts. A merge can end in three ways: done,
 * refused with a message, or put off without one. m_leftAlone holds the state of copies not to be
 * tried again, and m_passwords holds passwords for merges that were put off. Both last as long as
 * this object.
 */
#include "ui/sync/copymerger.h"

#include "platform/prompts.h"
#include "platform/services.h"
#include "store/conflictcopies.h"
#include "store/diarybackup.h"
#include "store/diaryreader.h"
#include "store/diarystore.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

CopyMerger::CopyMerger(DiaryStore &store, Services &services, QWidget *window)
    : m_store(store), m_services(services), m_window(window)
{
}

QString CopyMerger::mergedText(const QString &madeOn, int added, int changed, int deleted, int keptBoth)
{
    return QStringLiteral("Entries from a copy made by your sync service on %1 were merged: %2 added, %3 changed, "
                          "%4 deleted, %5 kept in both versions.")
        .arg(madeOn)
        .arg(added)
        .arg(changed)
        .arg(deleted)
        .arg(keptBoth);
}

// Names a copy by path, size and time of change: 2048 bytes changed at 5000 ms give
// "path|2048|5000". When a sync service writes the file anew, the key differs and the copy gets
// another try.
QString CopyMerger::stateOf(const QString &copyPath)
{
    const QFileInfo file(copyPath);
    return copyPath + QLatin1Char('|') + QString::number(file.size()) + QLatin1Char('|') +
           QString::number(file.lastModified().toMSecsSinceEpoch());
}

void CopyMerger::refuse(const QString &copyPath, const QString &reason)
{
    // Noted before the message is shown, so the copy already counts as left alone while the
    // message stands open.
    m_leftAlone.insert(stateOf(copyPath));
    m_services.prompts.messageBox(
        m_window,
        QStringLiteral("\"%1\", a copy of the diary that your sync service made, was not merged: %2 It stays where it "
                       "is.")
            .arg(QDir::toNativeSeparators(copyPath), reason),
        MessageStyle::Exclamation);
}

bool CopyMerger::merge(const QString &copyPath)
{
    if (m_leftAlone.contains(stateOf(copyPath)))
        return false;
    QString error;
    std::unique_ptr<DiaryReader> copy = DiaryReader::open(copyPath, &error);
    if (!copy) {
        const QString prefix = QStringLiteral("\"%1\" cannot be read: ").arg(QDir::toNativeSeparators(copyPath));
        // The message made by refuse() names the file itself, so the same words at the start of
        // the reader's error are cut off.
        refuse(copyPath, error.startsWith(prefix) ? error.mid(prefix.size()) : error);
        return false;
    }
    const QString name = QFileInfo(copyPath).fileName();
    // Under this diary's key it merges without a question; under another key, with its password.
    if (copy->isEncrypted() && m_store.isEncrypted() && !m_store.lendKey(*copy) &&
        !(m_passwords.contains(copyPath) && copy->unlock(m_passwords.value(copyPath)))) {
        // Reached only when both sides are encrypted, the diary's own key does not open the copy,
        // and no remembered password does. Asks until a password fits or the person gives up.
        for (;;) {
            const std::optional<QString> password = m_services.prompts.passwordBox(
                m_window,
                QStringLiteral("The entries of \"%1\", a copy of the diary that your sync service made, are encrypted "
                               "under another password. Enter its password to merge it:")
                    .arg(name),
                QStringLiteral("Merge a Copy of the Diary"));
            if (!password) {
                // Giving up is the person's own choice, so it is noted without a message.
                m_leftAlone.insert(stateOf(copyPath));
                return false;
            }
            if (copy->unlock(*password)) {
                // Asked once: a merge that has to wait for another program tries again with it.
                m_passwords.insert(copyPath, *password);
                break;
            }
            m_services.prompts.messageBox(m_window, QStringLiteral("That is not the password of \"%1\".").arg(name),
                                          MessageStyle::Exclamation);
        }
    }
    DiaryStore::MergeCount count;
    const Result merged = m_store.mergeCopy(*copy, &count);
    // The reader goes before keepFile() moves the file, since some systems refuse to move a file
    // that is open.
    copy.reset();
    // Another program holding the diary, or another copy arriving meanwhile, passes: the next
    // look tries again, without a word.
    if (!merged && count.tryAgain)
        return false;
    // Stands after the return for another try, so the password is still there for the next look.
    // Once the merge is done or refused it is no longer needed and is forgotten.
    m_passwords.remove(copyPath);
    if (!merged) {
        refuse(copyPath, merged.error);
        return false;
    }
    // Asked while the copy still lies at its path, before it is moved.
    const QDate madeOn = ConflictCopies::madeOn(m_store.path(), copyPath);
    // Merged, the copy is kept like a copy of the diary, under its own name.
    const Result kept = DiaryBackup::keepFile(m_store.path(), copyPath, name);
    DiaryBackup::pruneKept(m_store.path());
    if (!kept) {
        // The entries are in the diary already; without this note each later look would find the
        // copy in its old place and merge it again.
        m_leftAlone.insert(stateOf(copyPath));
        m_services.prompts.messageBox(
            m_window,
            QStringLiteral("The entries of \"%1\" were merged, but the copy could not be moved to the folder of copies "
                           "(%2), so it stays where it is.")
                .arg(QDir::toNativeSeparators(copyPath), kept.error),
            MessageStyle::Exclamation);
    }
    // A copy that adds nothing (both machines merged it already) goes without a word.
    if (count.any())
        m_services.prompts.messageBox(m_window,
                                      mergedText(QLocale().toString(madeOn, QLocale::ShortFormat), count.added,
                                                 count.changed, count.deleted, count.keptBoth),
                                      MessageStyle::Information);
    // False also for a merge that went well but changed nothing, so the caller does not reload the
    // window for it.
    return count.any();
}
