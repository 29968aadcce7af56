#pragma once
// SIGTERM, SIGINT and SIGHUP (a session that ends, the demo stopping, an operator) end the
// terminal as a user's exit does, not in the middle of a write: the signal is handed to the GUI
// thread, which cancels the open dialogs (the login window among them) and ends the event loops,
// so that the program's end runs and the workers stop.

#include <QObject>

class QSocketNotifier;

class TerminationSignals : public QObject {
public:
    TerminationSignals();
    ~TerminationSignals() override;

    // A signal came: the event loop is not to be entered again.
    bool Received() const { return received; }

private:
    void endTerminal();

    QSocketNotifier *notifier = nullptr;
    bool received = false;
};
