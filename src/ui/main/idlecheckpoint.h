#pragma once

#include <QObject>
#include <QTimer>

class DiaryStore;

/** Moves the diary's log into its file once the store has written and then been idle for a
 *  while, so that a copy or a sync of the diary file taken while the program runs holds every
 *  saved entry. Looking costs nothing while nothing is written. */
class IdleCheckpoint : public QObject
{
    Q_OBJECT

public:
    /** Looks every interval; a checkpoint follows the first look that finds no new write. */
    IdleCheckpoint(DiaryStore &store, int intervalMs, QObject *parent = nullptr);

    /** One look, as the timer makes it. */
    void look();

private:
    DiaryStore &m_store;
    QTimer m_timer;
    quint64 m_seen = 0;
    quint64 m_checkpointed = 0;
};
