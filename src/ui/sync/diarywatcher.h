#pragma once

#include "store/diarystore.h"
#include "ui/sync/copymerger.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QSet>
#include <QTimer>

class QWidget;
struct Services;

/** Keeps the open diary in step with a file-sync service that syncs its folder (Syncthing,
 *  Nextcloud, ownCloud, Dropbox): when the program becomes active, when the folder changes and
 *  every few seconds while idle, it takes up another copy of the diary put at its path, and
 *  merges the conflict copies the service left beside it. Never while a dialog is open or the
 *  diary is locked; the next look does it. */
class DiaryWatcher : public QObject
{
    Q_OBJECT

public:
    DiaryWatcher(DiaryStore &store, Services &services, QWidget *window, QObject *parent = nullptr);

    /** The diary is open and unlocked as far as it will be: watching starts with a look now. */
    void diaryReady();

    /** One look, as the timer, the folder's changes and the program's activation make it. */
    void look();

    /** How often it looks while idle, in milliseconds. */
    static constexpr int IdleMs = 2000;

signals:
    /** The diary's entries changed under the program: another copy was taken up at its path,
     *  or a conflict copy was merged. What the window shows follows. */
    void diaryChanged();

private:
    void fileEvent(const DiaryStore::FileEvent &event);
    void tell(const QString &message);

    DiaryStore &m_store;
    Services &m_services;
    QWidget *m_window;
    CopyMerger m_merger;
    QFileSystemWatcher m_folder;
    QTimer m_idle;
    // The folder's changes come in bursts while a service writes; one look after them.
    QTimer m_soon;
    bool m_ready = false;
    bool m_looking = false;
    // A failure to take up the file at the path is told once, not at every look.
    QSet<QString> m_told;
};
