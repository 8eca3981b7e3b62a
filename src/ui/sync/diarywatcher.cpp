/*
 * Keeps the open diary in step with what other programs do to its file and folder. A timer,
 * changes in the folder and the program's return to the front all lead to look(), which reports
 * journals set aside, follows a changed file and merges conflict copies. Events from the store
 * take another path, through a queued call to fileEvent(). Both end in diaryChanged() when entries
 * may differ, and in tell() when the person should know.
 */
#include "ui/sync/diarywatcher.h"

#include "platform/prompts.h"
#include "platform/services.h"
#include "store/conflictcopies.h"
#include "store/journalguard.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

DiaryWatcher::DiaryWatcher(DiaryStore &store, Services &services, QWidget *window, QObject *parent)
    : QObject(parent), m_store(store), m_services(services), m_window(window), m_merger(store, services, window)
{
    m_idle.setInterval(IdleMs);
    connect(&m_idle, &QTimer::timeout, this, &DiaryWatcher::look);
    // One change can bring several folder signals; each starts the 300 ms anew, so a burst leads
    // to one look after it has settled.
    m_soon.setSingleShot(true);
    m_soon.setInterval(300);
    connect(&m_soon, &QTimer::timeout, this, &DiaryWatcher::look);
    connect(&m_folder, &QFileSystemWatcher::directoryChanged, &m_soon, qOverload<>(&QTimer::start));
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            look();
    });
    // The store tells of a file taken up or written again from inside its work: the window
    // follows once that work is done.
    QPointer<DiaryWatcher> self(this);
    // The store keeps this observer, which may outlive the watcher, so it holds a QPointer and not
    // the bare this.
    m_store.setFileObserver([self](const DiaryStore::FileEvent &event) {
        QMetaObject::invokeMethod(
            self, [self, event] {
                if (self)
                    self->fileEvent(event);
            },
            Qt::QueuedConnection);
    });
}

void DiaryWatcher::diaryReady()
{
    if (!m_store.isOpen())
        return;
    // Until this is set, look() returns at once, even if the program comes to the front.
    m_ready = true;
    const QString folder = QFileInfo(m_store.path()).absolutePath();
    // The folder is added only if it is not watched yet, so this can run again for another diary.
    if (!m_folder.directories().contains(folder))
        m_folder.addPath(folder);
    m_idle.start();
    look();
}

void DiaryWatcher::fileEvent(const DiaryStore::FileEvent &event)
{
    switch (event.kind) {
    case DiaryStore::FileEvent::Kind::Replaced:
        emit diaryChanged();
        break;
    case DiaryStore::FileEvent::Kind::WrittenAgain:
        emit diaryChanged();
        tell(event.message);
        break;
    case DiaryStore::FileEvent::Kind::Lost:
        tell(event.message);
        break;
    }
}

void DiaryWatcher::tell(const QString &message)
{
    if (m_told.contains(message))
        return;
    // Noted before the box opens, so the same message arriving while it is open is not shown
    // twice.
    m_told.insert(message);
    m_services.prompts.messageBox(m_window, message, MessageStyle::Exclamation);
}

void DiaryWatcher::look()
{
    // A dialog of the person's is never interrupted; nor is a look by another.
    if (!m_ready || m_looking || !m_store.isOpen() || QApplication::activeModalWidget())
        return;
    // Message and password boxes opened below keep events running, so a timer could call look()
    // again in the middle of this one.
    m_looking = true;
    for (const QString &journal : JournalGuard::takeSetAside())
        tell(QStringLiteral("\"%1\" lay beside the diary but does not belong to it (a file-sync service may have "
                            "brought it from another machine), so it was not applied to the diary and was moved to "
                            "\"%2\".")
                 .arg(QFileInfo(journal).fileName(), QDir::toNativeSeparators(QFileInfo(journal).absolutePath())));
    // Done before the merging, so that copies go into the file that now lies at the path. Success
    // empties m_told, and a later failure with the same words is then told again.
    if (m_store.fileAtPath() != DiaryStore::FileAtPath::Same) {
        const Result followed = m_store.followFile();
        if (!followed)
            tell(followed.error);
        else
            m_told.clear();
    }
    bool merged = false;
    // Copies wait while the diary is locked.
    if (!m_store.isLocked()) {
        // The call stands before "|| merged" on purpose: the other way round, the first copy that
        // changed something would keep the rest from being merged.
        for (const QString &copy : ConflictCopies::of(m_store.path()))
            merged = m_merger.merge(copy) || merged;
    }
    // Cleared before the signal, so a slot that leads back to look() is not turned away.
    m_looking = false;
    if (merged)
        emit diaryChanged();
}
