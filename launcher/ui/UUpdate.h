#pragma once
// The launcher's window: the installation's picture, its footer and the progress of the update,
// which runs on a worker thread so that the window never freezes. When the update has ended,
// the terminal is started with its start switch and the launcher ends. When the update server
// could not be reached, the window first says so, and that the installed version starts, for
// long enough to read it. The terminal starts from the launcher's own folder, in the user's
// installation.

#include "launcher/UpdateRun.h"

#include <QWidget>

#include <memory>
#include <thread>

class QLabel;
class QProgressBar;
class QTimer;

class TFrmUpdate : public QWidget {
    Q_OBJECT

public:
    explicit TFrmUpdate(const Installation &installation);
    ~TFrmUpdate() override;

    // False when the installation has no "sysinfo.qv": the user was told, the launcher ends.
    bool ready() const { return sysInfoFound; }

    QLabel *imgRUpdate;
    QLabel *lblCopy;
    QLabel *lblmsg;
    QLabel *lblNotice;  // hidden until the update server could not be reached
    QProgressBar *ProBar;

signals:
    // The update has ended and the terminal was started (or could not be).
    void finished();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void ShowSysInfo();
    void tmr1Timer();
    void updateEnded(UpdateOutcome outcome);
    void startTerminal();

    const Installation installation;
    bool sysInfoFound = false;
    QTimer *tmr1;
    std::unique_ptr<std::jthread> updateThread;
};
