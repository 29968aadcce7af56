/*
 * Turns termination signals into a call on the GUI thread through a socket pair. The handler
 * writes one byte into one end, and a notifier on the other end runs endTerminal. That slot drains
 * the byte, marks the signal received, rejects visible dialogs and exits the event loop.
 */
#include "app/TerminationSignals.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
// The handler's only safe way to the GUI thread: a byte into a socket the thread watches.
int signalSockets[2] = {-1, -1};

void HandOver(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(signalSockets[0], &byte, 1);
}

}  // namespace

TerminationSignals::TerminationSignals()
{
    // If the pair cannot be made, no handler is installed and the signals keep their default
    // action.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalSockets) != 0)
        return;
    notifier = new QSocketNotifier(signalSockets[1], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &TerminationSignals::endTerminal);
    struct sigaction handler = {};
    handler.sa_handler = &HandOver;
    handler.sa_flags = SA_RESTART;
    for (const int signal : kSignals)
        sigaction(signal, &handler, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    // Default actions return before the sockets close, so a late signal never writes to a closed
    // descriptor.
    for (const int signal : kSignals)
        std::signal(signal, SIG_DFL);
    for (int &socket : signalSockets) {
        if (socket >= 0)
            close(socket);
        socket = -1;
    }
}

void TerminationSignals::endTerminal()
{
    char byte = 0;
    // Draining the byte clears the readable state, so the notifier does not fire again for the
    // same signal.
    [[maybe_unused]] const ssize_t drained = read(signalSockets[1], &byte, 1);
    received = true;
    for (QWidget *window : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<QDialog *>(window); dialog && dialog->isVisible())
            dialog->reject();
    QCoreApplication::exit(0);
}
