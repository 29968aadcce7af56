#pragma once
// The system broadcast viewer ("系统广播"): the data module's broadcasts one at a time, with a
// step to the previous and the next one. A step before the first one asks the server for older
// ones on a thread of its own, the buttons waiting for its answer; once it said there are none,
// "上一条" is off on the first message. "下一条" is off on the newest: newer ones arrive by
// themselves and the window moves to them. With nothing loaded, either button loads the list.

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

    // While the server is asked for messages.
    bool busy() const { return fetching; }

protected:
    void FormShow() override;

private:
    void buildControls();
    void greyWhenOff();
    void stepClicked(BroadcastStep step);
    void fetchThenStep(const BroadcastFetch &fetch, BroadcastStep step);
    void fetched(const BroadcastFetch &fetch, BroadcastStep step, const QByteArray &packet);
    void showCurrent();
    void enableSteps(bool atFirst, bool atLast);

    TDM &dataModule;
    bool fetching = false;
    bool oldestReached = false;  // the server has nothing before the first message
    // A fetch still running is waited for when the window goes.
    std::jthread fetcher;
};
