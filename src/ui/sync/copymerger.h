#pragma once

#include <QHash>
#include <QSet>
#include <QString>

class DiaryStore;
class QWidget;
struct Services;

/** Merges a conflict copy that a file-sync service left beside the diary into it, and tells the
 *  person in one message; the copy is then kept in the folder of copies. A copy under another
 *  password asks for it; one that cannot be merged (not a diary, damaged, of a newer version,
 *  its password not given) stays where it is and is named in a message once in this run. */
class CopyMerger
{
public:
    CopyMerger(DiaryStore &store, Services &services, QWidget *window);

    /** Merges the copy at the path; whether the diary's entries changed. */
    bool merge(const QString &copyPath);

    /** The message after a merge. */
    static QString mergedText(const QString &madeOn, int added, int changed, int deleted, int keptBoth);

private:
    void refuse(const QString &copyPath, const QString &reason);
    /** A copy told about or declined is not tried again in this run while it stays the same. */
    static QString stateOf(const QString &copyPath);

    DiaryStore &m_store;
    Services &m_services;
    QWidget *m_window;
    QSet<QString> m_leftAlone;
    // The passwords given for copies whose merge waits for another program.
    QHash<QString, QString> m_passwords;
};
