/*
 * Shows the data module's broadcast list one record at a time. Every read or step of CDSmsg
 * happens under the data module's broadcast lock. When a step needs rows not held yet, the query
 * runs on the fetcher thread with both step buttons off, and fetched merges the answer, takes the
 * step and shows the record. showCurrent re-enables the buttons from the record's position unless
 * a fetch is running.
 */
#include "trading/ui/UBroadCast.h"

#include "serverlink/UDM.h"
#include "shell/RunLog.h"
#include "shell/ULanguage.h"
#include "shell/WorkerCall.h"
#include "shell/ui/MessageBoxes.h"
#include "shell/ui/NamedWidget.h"
#include "shell/ui/WindowLanguage.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

constexpr int kBroadCastTag = 5004;
// One log prefix serves every failure in this window.
const QString kStepErrorLog = QStringLiteral("TfrmSystemBroadCastInfo.BitBPriorClick");
const QColor kOffButtonText(120, 120, 120);

QLineEdit *readOnlyField(const char *name, QWidget *parent)
{
    auto *field = Named(new QLineEdit(parent), name);
    field->setReadOnly(true);
    return field;
}

int endOfListText(BroadcastStep step)
{
    // Each direction has its own end-of-list text.
    return step == BroadcastStep::Older ? 2013 : 2015;
}

}  // namespace

TfrmBroadCast::TfrmBroadCast(TDM &dm, QWidget *parent)
    : TfrmRzPanelFL(parent)
    , dataModule(dm)
{
    setObjectName(QStringLiteral("frmSystemBroadCastInfo"));
    SetTag(*this, kBroadCastTag);
    setWindowTitle(QStringLiteral("系统广播"));
    resize(520, 400);
    buildControls();
    // A broadcast arriving while the window is open: the data module stands on it.
    connect(&dm, &TDM::broadcastsArrived, this, &TfrmBroadCast::showCurrent);
}

void TfrmBroadCast::buildControls()
{
    DBEdtctheme = readOnlyField("DBEdtctheme", RzPanel1);
    DBEdtdt = readOnlyField("DBEdtdt", RzPanel1);
    DBEdtcsender = readOnlyField("DBEdtcsender", RzPanel1);
    mmoContent = Named(new QPlainTextEdit(RzPanel1), "mmoContent");
    mmoContent->setReadOnly(true);
    lblRecNo = Named(new QLabel(QStringLiteral("0/0"), RzPanel1), "lblRecNo");
    SetTag(*lblRecNo, kUntranslatedTag);
    BitBPrior = Named(new QPushButton(QStringLiteral("上一条"), RzPanel1), "BitBPrior");
    BitBNext = Named(new QPushButton(QStringLiteral("下一条"), RzPanel1), "BitBNext");
    // The step buttons are not auto-default, so focus on one of them doesn't make Enter press it.
    for (QPushButton *button : {BitBPrior, BitBNext})
        button->setAutoDefault(false);
    connect(BitBPrior, &QPushButton::clicked, this, [this] { stepClicked(BroadcastStep::Older); });
    connect(BitBNext, &QPushButton::clicked, this, [this] { stepClicked(BroadcastStep::Newer); });

    auto *grid = new QGridLayout(RzPanel1);
    grid->addWidget(Named(new QLabel(QStringLiteral("主题"), RzPanel1), "lblctheme"), 0, 0);
    grid->addWidget(DBEdtctheme, 0, 1, 1, 3);
    grid->addWidget(Named(new QLabel(QStringLiteral("时间"), RzPanel1), "lbldt"), 1, 0);
    grid->addWidget(DBEdtdt, 1, 1);
    auto *senderCaption = Named(new QLabel(QStringLiteral("发件人"), RzPanel1), "lblcsender");
    grid->addWidget(senderCaption, 1, 2);
    grid->addWidget(DBEdtcsender, 1, 3);
    // The sender stays hidden, though showCurrent still fills it.
    senderCaption->hide();
    DBEdtcsender->hide();
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(lblRecNo);
    buttons->addStretch();
    buttons->addWidget(BitBPrior);
    buttons->addWidget(BitBNext);
    grid->addLayout(buttons, 2, 0, 1, 4);
    grid->addWidget(mmoContent, 3, 0, 1, 4);
    // The content row takes the spare height.
    grid->setRowStretch(3, 1);
}

void TfrmBroadCast::FormShow()
{
    TfrmRzPanelFL::FormShow();
    greyWhenOff();
    showCurrent();
}

// The dark skin paints a button alike in every state; a step that leads nowhere is greyed.
void TfrmBroadCast::greyWhenOff()
{
    for (QPushButton *button : {BitBPrior, BitBNext}) {
        QPalette colours = button->palette();
        colours.setColor(QPalette::Disabled, QPalette::ButtonText, kOffButtonText);
        button->setPalette(colours);
    }
}

void TfrmBroadCast::stepClicked(BroadcastStep step)
{
    try {
        std::optional<BroadcastFetch> fetch;
        {
            // Whether a fetch is needed, and the in-memory step, are both decided under one lock;
            // the fetch itself runs after the lock is released.
            QMutexLocker locker(&dataModule.BroadcastLock());
            fetch = FetchBeforeStep(dataModule.CDSmsg, step);
            if (!fetch)
                Step(dataModule.CDSmsg, step);
        }
        if (fetch)
            fetchThenStep(*fetch, step);
        else
            showCurrent();
    } catch (const std::exception &error) {
        WriteLog(kStepErrorLog + ErrorText(error));
    }
}

// The query runs off the window's thread into a dataset of its own; its rows come back here.
void TfrmBroadCast::fetchThenStep(const BroadcastFetch &fetch, BroadcastStep step)
{
    // Any earlier fetch's thread is joined before fetcher takes a new one.
    if (fetcher.joinable())
        fetcher.join();
    // While fetching is set, enableSteps leaves both buttons off, even if a broadcast arriving
    // calls showCurrent.
    fetching = true;
    BitBPrior->setEnabled(false);
    BitBNext->setEnabled(false);
    const auto fetchMessage = [this, fetch] {
        ClientDataSet answer;
        answer.SetName(QStringLiteral("CDSmsgFetch"));
        SetFetchParameter(answer, fetch);
        dataModule.getData(answer, QStringLiteral("100312"));
        // An inactive answer comes back empty and merges nothing.
        return answer.Active() ? answer.Data() : QByteArray();
    };
    RunOnWorker(fetcher, this, fetchMessage,
                [this, fetch, step](const QByteArray &packet) { fetched(fetch, step, packet); });
}

void TfrmBroadCast::fetched(const BroadcastFetch &fetch, BroadcastStep step, const QByteArray &packet)
{
    // Cleared first, so showCurrent below can enable the buttons again.
    fetching = false;
    int message = 0;
    try {
        QMutexLocker locker(&dataModule.BroadcastLock());
        ClientDataSet &messages = dataModule.CDSmsg;
        if (!packet.isEmpty())
            MergeBroadcasts(messages, packet);
        // A fetch of the whole list steps only when rows came back; an empty list gets its own
        // message.
        if (fetch.loadsAll()) {
            if (messages.Active() && !messages.IsEmpty())
                Step(messages, step);
            else
                message = 2014;
        } else if (!StepFrom(messages, fetch.pid, step)) {
            message = endOfListText(step);
            if (step == BroadcastStep::Older)
                oldestReached = true;
        }
    } catch (const std::exception &error) {
        WriteLog(kStepErrorLog + ErrorText(error));
    }
    showCurrent();
    // The box comes after the record is shown.
    if (message != 0)
        ShowInfo(LanguageText(message));
}

void TfrmBroadCast::showCurrent()
{
    std::optional<BroadcastView> view;
    bool atFirst = false;
    bool atLast = false;
    try {
        QMutexLocker locker(&dataModule.BroadcastLock());
        ClientDataSet &messages = dataModule.CDSmsg;
        view = CurrentBroadcast(messages);
        // RecNo counts from 1: of 5 records, RecNo 1 is the first and RecNo 5 the last.
        atFirst = view && messages.RecNo() == 1;
        atLast = view && messages.RecNo() == messages.RecordCount();
    } catch (const std::exception &error) {
        WriteLog(kStepErrorLog + ErrorText(error));
    }
    // With no record both flags are false, so both buttons are enabled unless a fetch is running.
    enableSteps(atFirst, atLast);
    if (!view)
        return;
    DBEdtctheme->setText(view->subject);
    DBEdtdt->setText(view->time);
    DBEdtcsender->setText(view->sender);
    mmoContent->setPlainText(view->content);
    lblRecNo->setText(view->position);
}

void TfrmBroadCast::enableSteps(bool atFirst, bool atLast)
{
    if (fetching)
        return;
    // At the first record, 上一条 stays on until the oldest is reached, so a click can still ask for
    // older ones; 下一条 turns off at the last record.
    BitBPrior->setEnabled(!(atFirst && oldestReached));
    BitBNext->setEnabled(!atLast);
}
