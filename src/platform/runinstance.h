#pragma once

#include <QString>

#include <memory>

class QLockFile;

/** This run of the program among the others on the machine: an id of its own, and a lock held
 *  for as long as it runs, so that another run can tell whether the run that wrote something
 *  (a draft) is still going or ended without cleaning up. */
class RunInstance
{
public:
    RunInstance();
    ~RunInstance();
    RunInstance(const RunInstance &) = delete;
    RunInstance &operator=(const RunInstance &) = delete;

    QString id() const { return m_id; }

    /** Frees the lock, as the run ends; the program may end without its destructors. */
    void release();

    /** The machine and the user this program runs as, for the things only they can tell about
     *  (whether a run is still going): the same on every start, another one on another machine
     *  or for another user of the same machine. */
    static QString machine();

    /** Whether the run with that id is still going: its lock is held by a live process. */
    static bool isRunning(const QString &id);

private:
    QString m_id;
    std::unique_ptr<QLockFile> m_lock;
};
