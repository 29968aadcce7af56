#pragma once
// The system broadcast viewer ("系统广播"): the data module's broadcasts one at a time, with a
// step to the previous and the next one. A step past either end asks the server for more on a
// thread of its own; the buttons wait for its answer.

#include "shell/ui/URzPanelFL.h"
#include "trading/BroadcastList.h"

#include <thread>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TDM;

class TfrmBroadCast : public TfrmRzPanelFL {
    Q_OBJECT

public:
    explicit TfrmBroadCast(TDM &dm, QWidget *parent = nullptr);

    QLineEdit *DBEdtctheme = nullptr;
    QLineEdit *DBEdtdt = nullptr;
    QPlainTextEdit *mmoContent = nullptr;
    QLineEdit *DBEdtcsender = nullptr;
    QLabel *lblRecNo = nullptr;
    QPushButton *BitBPrior = nullptr;
    QPushButton *BitBNext = nullptr;

protected:
    void FormShow() override;

private:
    void buildControls();
    void stepClicked(BroadcastStep step);
    void fetchThenStep(const BroadcastFetch &fetch, BroadcastStep step);
    void fetched(const BroadcastFetch &fetch, BroadcastStep step, const QByteArray &packet);
    void showCurrent();

    TDM &dataModule;
    // A fetch still running is waited for when the window goes.
    std::jthread fetcher;
};
