// The data module's session: login, the server clock, logout, relogin and the reconnect thread.

#include "serverlink/PlainErrors.h"
#include "serverlink/UDM.h"

#include "serverlink/USession.h"
#include "shell/Installation.h"
#include "shell/RunLog.h"
#include "shell/ULanguage.h"
#include "sysinfo/SysInfo.h"
#include "wire/ChannelError.h"

#include <QThread>

#include <chrono>
#include <utility>

namespace {

// The wire gives the server's wall clock as a local time; keep its digits.
QDateTime wallClock(const QDateTime &onTheWire)
{
    // The server's digits are kept and only marked UTC, so no later conversion shifts them by the
    // terminal's own zone: a wire value of 09:30 stays 09:30 in the result.
    return QDateTime(onTheWire.date(), onTheWire.time(), Qt::UTC);
}

// How often the reconnect thread looks at the session, and tries again while it is lost.
constexpr std::chrono::milliseconds kReconnectBeat(2000);
// runReConnect waits kReloginRetry while a wanted session is down and kReconnectBeat otherwise; a
// noticed loss or a probe ends either wait early.
constexpr std::chrono::milliseconds kReloginRetry(500);

// Account kinds the terminal refuses for the kind of login asked for.
bool isKindMismatch(int itype, int iusertype, bool simulate)
{
    // A type-0 account with user type 2 is refused for a real login, and a type-1 account with
    // user type 2 for a practice login; every other combination passes.
    return (itype == 0 && iusertype == 2 && !simulate) || (itype == 1 && iusertype == 2 && simulate);
}

}  // namespace

// Points the link at the chosen server entry, logs in with the hashed password, checks the account
// packet and its kind, records the session globals, then loads the base data. Every failure
// returns false with a language text (2021 to 2025) or the error text; progress is reported once,
// before the server call.
TDM::LoginOutcome TDM::login(const QString &userId, const QString &password, bool simulate,
                             const std::function<void(const QString &)> &progress)
{
    // Names the phase for the log; it stays empty while the failure lies in the setup before the
    // reply.
    QString step;
    try {
        const ServerEntry entry = ServerEntryFor(SysInfo);
        link.setchannel(SysInfo.channelType, entry.port, entry.eventPort, entry.host);
        const QString hash = HashPassword(password);
        progress(LanguageText(2020));
        SysLoginProxy::LoginResult reply;
        try {
            reply = link.sysLogin().Login(userId, hash, entry.port, simulate, 1);
        } catch (const std::exception &error) {
            // A failing Login call gets text 2022 and a plain network message, unlike the outer
            // catch, which returns the raw error text.
            WriteLog(QStringLiteral("Tlogin.login") + ErrorText(error));
            return {false, LanguageText(2022) + PlainNetworkError(ErrorText(error))};
        }
        if (!reply.Result)
            return {false, LanguageText(2021) + reply.AErrMsg};
        // Set before any check because the logout on a kind mismatch below sends SessionGuid to
        // the server.
        SessionGuid = terminalGuid();
        // Only a non-empty byte array counts as account data; any other variant type gets text
        // 2024.
        if (reply.AData.metaType() != QMetaType::fromType<QByteArray>() || reply.AData.toByteArray().isEmpty())
            return {false, LanguageText(2024)};

        step = QStringLiteral(" reading the reply ");
        ClientDataSet account;
        account.SetData(reply.AData.toByteArray());
        CustID = account.FieldByName(QStringLiteral("custid")).AsInteger();
        const int itype = account.FieldByName(QStringLiteral("itype")).AsInteger();
        const int iusertype = account.FieldByName(QStringLiteral("iusertype")).AsInteger();
        if (isKindMismatch(itype, iusertype, simulate)) {
            // logout() acts only while SessionAlive is 1, so the flag is raised just long enough
            // for the server to drop the session it has opened, then cleared again.
            SessionAlive = 1;
            logout();
            SessionAlive = 0;
            return {false, LanguageText(2023)};
        }
        // The hash, port and kind are kept for relogin(); SessionAlive and sessionWanted come
        // last, and sessionWanted lets the reconnect thread log in again after a loss.
        LoginPasswordHash = hash;
        LoginPort = entry.port;
        SessionGuid = terminalGuid();
        LoginSimulate = simulate ? 1 : 0;
        SessionAlive = 1;
        sessionWanted = true;

        step = QStringLiteral(" loading the base data ");
        // A failed base-data load leaves the session alive and wanted; only the result carries
        // text 2025.
        const bool loaded = GetBaseData();
        return {loaded, loaded ? QString() : LanguageText(2025)};
    } catch (const std::exception &error) {
        WriteLog(QStringLiteral("Tlogin.login") + step + ErrorText(error));
        return {false, ErrorText(error)};
    }
}

bool TDM::readServerClock()
{
    // Exceptions from the call are not caught here; the time is stored only when Result is true.
    const SysCommProxy::GetDateTimeExtResult clock = link.sysComm().GetDateTimeExt(SessionGuid);
    if (clock.Result)
        SetServerTime(wallClock(clock.ADateTime));
    return clock.Result;
}

bool TDM::GetServerTime()
{
    // A second read is made only when the first returns false; on success the shown clock restarts
    // from the server time.
    if (!readServerClock() && !readServerClock())
        return false;
    SetClockTime(ServerTime());
    return true;
}

void TDM::SyncServerTime()
{
    try {
        ClientChannel *channel = link.ActiveChannel();
        // With no active channel, or a busy one, the clocks run on as they are until the next
        // call.
        if (!channel || channel->Busy())
            return;
        GetServerTime();
    } catch (const std::exception &error) {
        // A server that is gone is noticed here too, while nothing else is asked of it: the
        // reconnect thread takes over. Other failures wait for the next resynchronisation.
        checkNetError(ErrorText(error));
    }
}

void TDM::tmrTimeTimer()
{
    // Moves both clocks by one second per call, so it must run once a second for them to keep
    // pace.
    AdvanceSessionClocks(1);
    emit clockTicked(ClockTime());
}

void TDM::logout()
{
    if (SessionAlive != 1)
        return;
    try {
        if (link.ActiveChannel() == &link.SuperTCPCh)
            link.SuperTCPCh.Disconnect();
        // Cleared before the server call, so a failing LogOut still leaves the session marked
        // ended. sessionWanted is untouched, so the reconnect thread may log in again.
        SessionAlive = 0;
        link.sysLogin().LogOut(SessionGuid);
    } catch (const std::exception &error) {
        WriteLog(QStringLiteral("TDM.logout ") + ErrorText(error));
    }
}

void TDM::EndSession()
{
    // Cleared first so the reconnect thread stops logging in again; SessionAlive is forced to 0
    // even when logout() returned early.
    sessionWanted = false;
    logout();
    SessionAlive = 0;
}

void TDM::LogOutQuiet()
{
    // Unlike logout(), this neither checks SessionAlive nor touches the channel. It drops whatever
    // the server still holds before each relogin.
    SessionAlive = 0;
    try {
        link.sysLogin().LogOut(SessionGuid);
    } catch (const std::exception &) {
        // Quiet: the server may be gone.
    }
}

bool TDM::relogin()
{
    try {
        // Logs in with CustID as the user id text, not LoginUserID, and with the saved hash, port
        // and kind; an exception counts as failure.
        return link.sysLogin().Login(QString::number(CustID), LoginPasswordHash, LoginPort, LoginSimulate != 0, 1).Result;
    } catch (const std::exception &error) {
        WriteLog(QStringLiteral("Tlogin.relogin") + ErrorText(error));
        return false;
    }
}

void TDM::checkNetError(const QString &text)
{
    // Only a failure text holding one of these three markers counts as a lost connection; any
    // other leaves the session alone.
    if (!text.contains(QStringLiteral("10061")) && !text.contains(QStringLiteral("网络异常"))
        && !text.contains(QStringLiteral("connection available")))
        return;
    // Cleared before the wake-up, so the woken thread takes the relogin branch at once.
    SessionAlive = 0;
    {
        std::lock_guard lock(reconnectLock);
        sessionLossNoticed = true;
    }
    reconnectWake.notify_all();
}

void TDM::StartReConnect()
{
    // A joinable thread, even one asked to stop, is kept, so calls start at most one thread.
    if (!TReConnect.joinable())
        TReConnect = std::jthread([this](std::stop_token stop) { runReConnect(stop); });
}

void TDM::ProbeSession()
{
    {
        std::lock_guard lock(reconnectLock);
        probeAsked = true;
    }
    reconnectWake.notify_all();
}

void TDM::EndCalls()
{
    // The stop request ends the thread's wait at once, through the stop token given to wait_for.
    TReConnect.request_stop();
    link.AbandonCalls();
}

// A lost session is taken up at once when a failure is noticed, and then tried again every half
// second until the server answers, so that the terminal is back soon after the server.
void TDM::runReConnect(std::stop_token stop)
{
    try {
        while (!stop.stop_requested()) {
            if (SessionAlive == 0 && sessionWanted) {
                WriteLog(QStringLiteral("TReConnect 重新登录"));
                LogOutQuiet();
                SessionAlive = relogin() ? 1 : 0;
                if (SessionAlive)
                    emit loggedInAgain();
            }
            bool probe = false;
            {
                std::unique_lock lock(reconnectLock);
                // A flag set while the thread was busy logging in is not lost: the predicate sees
                // it and returns at once.
                const auto beat = SessionAlive == 0 && sessionWanted ? kReloginRetry : kReconnectBeat;
                reconnectWake.wait_for(lock, stop, beat, [this] { return sessionLossNoticed || probeAsked; });
                // The loss needs no handling here: SessionAlive already carries it to the next
                // pass.
                sessionLossNoticed = false;
                probe = std::exchange(probeAsked, false);
            }
            // A probe is dropped while the session is down or the thread is stopping.
            if (probe && SessionAlive && !stop.stop_requested())
                SyncServerTime();
        }
    } catch (const std::exception &error) {
        // An exception ends the thread for good; it is only logged.
        WriteLog(QStringLiteral("TReConnect ") + ErrorText(error));
    }
}
