#pragma once
// The data module: the terminal's link to the trading server. It owns the channels and proxies,
// the shared datasets and the numbered queries that fill them, the session (login, relogin,
// logout, the server clock, the reconnect thread) and the handlers of the server's events.
//
// It lives on the GUI thread, where its timers run. Queries may be made from any thread: the
// synchronous ones take the query lock, the asynchronous save and the clock reads look at the
// channel's busy state instead. A dataset is filled on whichever thread asks; windows read the
// shared ones on the GUI thread after the filling thread has handed over (the login thread's
// base load, for one, completes before the main window reads its datasets). What a window must
// show or say goes out as a signal, queued to the GUI thread when it comes from elsewhere.
//
// The broadcast dataset is the exception: server events append to it on the event thread, so
// its readers take BroadcastLock().

#include "dataset/ClientDataSet.h"
#include "serverlink/EventReceiver.h"
#include "serverlink/ServerLink.h"
#include "wire/NotifyEvent.h"

#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class TDM;
// The program's data module, set by the program's main while it lives. The libraries do not
// read it: what needs the data module is handed it.
extern TDM *DM;

class TDM : public QObject, public NotifyEventSink {
    Q_OBJECT

public:
    TDM();
    ~TDM() override;

    ServerLink &Link() { return link; }

    // ---- shared datasets ----
    ClientDataSet CDSsysconf;    // "100304": system parameters
    ClientDataSet CDSFreamDate;  // "100204": order periods
    ClientDataSet CDSProduct;    // "100214": products, with the current prices in "tick"
    ClientDataSet CDStransInfo;  // a copy of the products after the base load
    ClientDataSet CDSguide;      // "100221": the customers under this login
    ClientDataSet CDSPathner;    // "100222": partners
    ClientDataSet CDSBill;       // "888801": open orders
    ClientDataSet CDSsetbill;    // "888800": the order table the order window appends to
    ClientDataSet CDSmsg;        // "100312": broadcasts; read under BroadcastLock()
    ClientDataSet CDShisTick;    // "888Q05": tick history
    ClientDataSet CDSUersInfo;   // "100215" / "888Q03": the account the main window shows

    QByteArray BillTemplate;     // CDSsetbill's empty table, taken after it was loaded
    QByteArray ProductSnapshot;  // CDSProduct's data after the base load
    std::atomic<double> AccountBalance = 0;
    std::atomic<double> BonusBalance = 0;

    QMutex &BroadcastLock() { return broadcastLock; }
    // CDSsetbill is written by the order window and sent by the submission thread: both hold this.
    QMutex &SetBillLock() { return setBillLock; }

    // ---- queries ----
    void getData(ClientDataSet &DS, const QString &ID);
    bool gethisData_F(ClientDataSet &DS, const QString &ID);
    void saveData(ClientDataSet &DS, const QString &ID);

    // The outcome of one asynchronous save: accepted (after the reloads that follow it), or why
    // not: the link was busy, the send failed or the server refused. When the answer was lost on
    // the way back (the link failed or was made anew after the send), the server may have taken
    // the changes or not: the outcome is not known.
    struct SaveAnswer {
        bool accepted = false;
        QString message;
        bool known = true;
    };
    using SaveAnswered = std::function<void(const SaveAnswer &)>;
    // Sends DS's changes without waiting; the answer timer takes the server's answer. `takeSent`
    // runs under SetBillLock() at the moment the changes are taken (or dropped) and gives what to
    // call with this send's answer, on the GUI thread once the server answered, else on the
    // calling thread. Every send is answered once, in the order of the sends.
    void saveDataP_asyc(ClientDataSet &DS, const QString &ID, const std::function<SaveAnswered()> &takeSent = {});
    void GetCustBill();
    // "time=price" lines of one product between two server-clock seconds.
    QStringList getHistickData_Th(const QString &symbol, qint64 start, qint64 end);
    QString getCurrticker();
    void FillProductTicks();
    void GetBroMsg();
    // Loads the order template when the order dataset does not hold it; from any thread.
    bool EnsureSetBill();
    bool GetBaseData();
    // The account record ("100215") as a packet, read on the calling thread; empty on failure.
    QByteArray LoadAccount();

    // ---- session ----
    struct LoginOutcome {
        bool ok = false;
        QString message;
    };
    // The login thread's work: choose the channel, log in, check the account kind, load the base
    // data. `progress` receives the texts to show meanwhile (on the calling thread).
    LoginOutcome login(const QString &userId, const QString &password, bool simulate,
                       const std::function<void(const QString &)> &progress);
    // Throws what the call throws.
    bool GetServerTime();
    void SyncServerTime();
    void logout();
    void LogOutQuiet();
    // The user ends the session: it is logged out, and not logged in again until the next login.
    // Waits on the server: not on the GUI thread.
    void EndSession();
    bool relogin();
    void checkNetError(const QString &text);
    // Starts `TReConnect`, which logs in again whenever the session is lost.
    void StartReConnect();
    // Asks the reconnect thread to read the server clock at once, from any thread: a server that
    // is gone is then noticed (the session reads as lost) without waiting for the next call.
    void ProbeSession();
    // The program ends: the reconnect thread stops and every call to the server, under way or to
    // come, fails at once, so that the threads waiting on the server end within moments. The
    // data module's destructor then logs out, allowing that last call a second.
    void EndCalls();

    // ---- server events ----
    void RegTicker();
    void UnRegTicker();
    void OnSendMessage(const QString &aClientID, const QString &aMessage, const QString &aType, const QVariant &Adata) override;
    void OnShutDown(const QString &aClientID, const QString &aReason) override;
    void OnTickerBroad(const QString &AClientID, const QString &ASymbol, const QString &ATime, const QVariant &AData,
                       const QVariant &AData2) override;
    // The broadcasts that arrived before the ticker feed started are to be shown now: on the GUI
    // thread the broadcast dataset goes to its first message by "pid" and broadcastsArrived
    // follows. Callable from any thread.
    void ShowPendingBroadcasts();

    // How the process ends when the server orders it and nobody hears shutDownOrdered; called on
    // the event receiver's thread after the logout with the server's reason. The default ends
    // the process at once.
    std::function<void(const QString &reason)> endProcess;

signals:
    void infoMessage(const QString &text);
    void errorMessage(const QString &text);
    // Open orders and balances were reloaded.
    void accountChanged();
    // The server settled orders of the session's account ("WM_BILL_OVER"); the account is read.
    void ordersSettled();
    // New broadcast rows are in CDSmsg (the main window's message 2027).
    void broadcastsArrived();
    void clockTicked(const QDateTime &clock);
    // The server clock could not be read after a login: the terminal ends.
    void serverClockUnreadable();
    // The server ended this terminal's session and orders it to end, for `reason`.
    void shutDownOrdered(const QString &reason);
    // The reconnect thread logged in again after the session was lost; what the terminal shows
    // of the account may be stale.
    void loggedInAgain();

private:
    void nameDataSets();
    void tmrsetBillTimer();
    // One send's answer and whom to tell it.
    struct SaveOutcome {
        SaveAnswer answer;
        SaveAnswered tell;
    };
    void takeLostSends(std::vector<SaveOutcome> &outcomes);
    SaveOutcome retrieveSaveAnswer();
    void tellOutcomes(const std::vector<SaveOutcome> &outcomes);
    void reloadAfterOrder(std::vector<SaveOutcome> outcomes);
    void takeChanges(ClientDataSet &DS, QByteArray *delta, const std::function<SaveAnswered()> &takeSent,
                     SaveAnswered &answered);
    void takeBalances();
    void takeBalancePacket(const QByteArray &packet);
    void tmrTimeTimer();
    void keepRunning(QTimer &timer);
    SysCommProxy::GetSvrDataByIDResult callGetSvrDataByID(ClientDataSet &DS, const QString &ID);
    bool readServerClock();
    void reloadAccountAfterSettlement();
    void appendBroadcasts(const QByteArray &rows);
    void runReConnect(std::stop_token stop);
    QString terminalGuid() const;

    ServerLink link;
    QMutex queryLock;
    QMutex broadcastLock;
    QMutex setBillLock;
    QTimer tmrsetBill;
    QMutex pendingSaveLock;                 // pairs the proxy's outstanding answers with whom to tell
    std::deque<SaveAnswered> pendingSaves;  // guarded by pendingSaveLock, oldest first
    QTimer tmrTime;
    std::unique_ptr<EventReceiver> EventRe1;
    std::mutex reconnectLock;
    std::condition_variable_any reconnectWake;  // a network failure was noticed
    bool sessionLossNoticed = false;            // guarded by reconnectLock
    bool probeAsked = false;                    // guarded by reconnectLock
    std::atomic_bool sessionWanted = false;     // a login succeeded and the user has not logged out
    std::jthread TReConnect;
    std::jthread orderReload;    // the reloads after accepted orders
    bool answersInHand = false;  // on the GUI thread: answers taken and not yet all told
};
