#include "ui/main/idlecheckpoint.h"

#include "store/diarystore.h"

IdleCheckpoint::IdleCheckpoint(DiaryStore &store, int intervalMs, QObject *parent)
    : QObject(parent), m_store(store)
{
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, &IdleCheckpoint::look);
    m_timer.start();
}

void IdleCheckpoint::look()
{
    const quint64 writes = m_store.writeCount();
    // Still writing, or a write since the last look: wait for a quiet interval.
    if (writes != m_seen) {
        m_seen = writes;
        return;
    }
    if (writes == m_checkpointed)
        return;
    // A reader in another program may hold it up; then the next quiet look tries again.
    if (m_store.checkpoint(200))
        m_checkpointed = writes;
}
