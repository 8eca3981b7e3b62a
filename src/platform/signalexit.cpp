/*
 * Carries termination signals out of the signal handler into the event loop. The handler writes
 * one byte to a pipe, and the notifier on the reading end then calls endNow() as ordinary code.
 * The pipe has to exist before the handlers are installed and outlast them, which fixes the order
 * of steps in the constructor and destructor.
 */
#include "platform/signalexit.h"

#include "platform/programexit.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A signal handler may do almost nothing; it hands the signal to the event loop by a pipe.
int signalPipe[2] = {-1, -1};

void onSignal(int number)
{
    const char byte = static_cast<char>(number);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

} // namespace

SignalExit::SignalExit(ProgramExit &exit, QObject *parent) : QObject(parent), m_exit(exit)
{
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char byte;
        // Empties the pipe, so signals that arrived together cause one call; the non-blocking read
        // ends the loop.
        while (::read(signalPipe[0], &byte, 1) > 0) {
        }
        m_exit.endNow();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : {SIGTERM, SIGHUP, SIGINT})
        ::sigaction(number, &action, nullptr);
}

SignalExit::~SignalExit()
{
    for (const int number : {SIGTERM, SIGHUP, SIGINT})
        ::signal(number, SIG_DFL);
    delete m_notifier;
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}
