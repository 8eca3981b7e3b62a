#pragma once

#include <QObject>

class ProgramExit;
class QSocketNotifier;

/** Ends the program by its own way out when the system asks it to end (SIGTERM at a logout or
 *  shutdown, SIGHUP when its terminal goes, SIGINT for Ctrl+C), so that the last step runs as
 *  for Exit instead of the process dying with the diary's log not yet in its file. One a run. */
class SignalExit : public QObject
{
    Q_OBJECT

public:
    explicit SignalExit(ProgramExit &exit, QObject *parent = nullptr);
    ~SignalExit() override;

private:
    ProgramExit &m_exit;
    QSocketNotifier *m_notifier = nullptr;
};
