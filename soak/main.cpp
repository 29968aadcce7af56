// fault-soak: the terminal's session, trading desk and ticker feed (no windows) against a real
// zord on loopback, placing an order every 250 ms on a random product and period and asking for
// a random chart every 2 s, while faults are played in cycles of 20 s: zord killed and started
// again, the feed stalled and cut, the chart-history service refusing, and a client-side channel
// time-out while zord is frozen. At the end it prints its figures and checks them:
//
//   orders    every order placed was stored exactly once after it was accepted, or was refused
//             with a message and not stored; an order whose answer was lost counts as what the
//             terminal's look-up found; none unanswered, none answered or stored twice
//   session   the session was logged in again after every fault
//   feed      ticks arrive again after the last fault; every chart asked for was answered,
//             loaded or failed
//   relogin   from zord answering again to the session logged in again: median <= 1.5 s, max <= 3 s
//   stall     the longest hold-up of the event loop: <= 50 ms, with the handler that ran longest
//   memory    resident size at the end within 10 % of the size halfway
//
//   fault-soak [--cycles N] [--zord PATH] [--seed N] [--keep] [--no-time-goals]
//
// Six cycles (two minutes) by default; the exit code is 0 when every check passed. With
// --no-time-goals the relogin, stall and memory figures are printed without being judged: on a
// busy machine they speak of the machine as much as of the terminal (the tests run it so).

#include "sandbox/SandboxDatabase.h"
#include "sandbox/SandboxSeed.h"
#include "serverlink/USession.h"
#include "shell/Installation.h"
#include "shell/RunLog.h"
#include "soak/FaultProxy.h"
#include "soak/HandlerClock.h"
#include "soak/SoakTerminal.h"
#include "soak/ZordProcess.h"
#include "sysinfo/SysInfo.h"
#include "sysinfo/URecord.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr auto kCycle = 20s;
constexpr auto kOrderBeat = 250ms;
constexpr auto kHistoryBeat = 2s;
constexpr auto kShortChannelTimeout = 400ms;
constexpr auto kChannelTimeout = 60s;  // the HTTP channel's own
constexpr int kCustomer = 1001;
const QString kClock = QStringLiteral("2026-12-16 10:00:00");  // a Wednesday morning, within trading hours

struct Options {
    int cycles = 6;
    QString zord;
    quint32 seed = 20261214;
    bool keep = false;
    bool timeGoals = true;
};

Options parseOptions(const QCoreApplication &application)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Soaks the terminal's session, desk and feed in faults played on a real zord."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("cycles"), QStringLiteral("Fault cycles of 20 s (6)."), QStringLiteral("N"), QStringLiteral("6")});
    parser.addOption({QStringLiteral("zord"), QStringLiteral("The zord program (beside this one)."), QStringLiteral("PATH")});
    parser.addOption({QStringLiteral("seed"), QStringLiteral("Seed of the random orders."), QStringLiteral("N"), QStringLiteral("20261214")});
    parser.addOption({QStringLiteral("keep"), QStringLiteral("Keep the run's folder (database, zord's log).")});
    parser.addOption({QStringLiteral("no-time-goals"),
                      QStringLiteral("Print the relogin, stall and memory figures without judging them.")});
    parser.process(application);
    Options options;
    options.cycles = std::max(1, parser.value(QStringLiteral("cycles")).toInt());
    options.zord = parser.isSet(QStringLiteral("zord")) ? parser.value(QStringLiteral("zord"))
                                                        : QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("zord"));
    options.seed = parser.value(QStringLiteral("seed")).toUInt();
    options.keep = parser.isSet(QStringLiteral("keep"));
    options.timeGoals = !parser.isSet(QStringLiteral("no-time-goals"));
    return options;
}

qint64 residentKiB()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return qint64(resident) * sysconf(_SC_PAGESIZE) / 1024;
}

template<std::size_t N>
void setField(char (&field)[N], const QByteArray &plain)
{
    const QByteArray scrambled = Encode(plain);
    std::memset(field, 0, N);
    std::memcpy(field, scrambled.constData(), std::min<std::size_t>(N - 1, std::size_t(scrambled.size())));
}

// The installation's record: every channel at zord, the feed at its proxy.
void pointSysInfoAt(const ZordPorts &ports, quint16 feedPort)
{
    SysInfo = TSysInfoRecord{};
    SysInfo.channelType = 0;
    const auto setEntry = [](TServerEntry &entry, int port) {
        const std::uint8_t loopback[4] = {127, 0, 0, 1};
        std::memcpy(entry.address, loopback, 4);
        entry.port = port;
    };
    setEntry(SysInfo.httpServer, ports.http);
    setEntry(SysInfo.tcpServer, ports.tcp);
    setEntry(SysInfo.superTcpServer, ports.superTcp);
    SysInfo.eventPort = ports.events;
    setField(SysInfo.tickerHost, "127.0.0.1");
    SysInfo.tickerPort = feedPort;
    setField(SysInfo.tickerUser, "demo");
    setField(SysInfo.tickerPassword, "demo");
}

// A demo database with room for every order of the run: no limits that the orders would reach.
qint64 prepareDatabase(const QString &path)
{
    SandboxDatabase database(path);
    for (const char *limit : {"1017", "1021", "1022"})
        database.exec(QStringLiteral("UPDATE sysparams SET pvalue = '100000000' WHERE pid = ?"), {QString::fromLatin1(limit)});
    database.exec(QStringLiteral("UPDATE customers SET balance = 1000000000 WHERE custid = ?"), {kCustomer});
    return database.value(QStringLiteral("SELECT COALESCE(MAX(billid), 0) FROM orders")).value_or(0).toLongLong();
}

QList<double> storedAmounts(const QString &path, qint64 afterBill)
{
    SandboxDatabase database(path);
    QList<double> amounts;
    for (const QVariantList &row : database.rows(QStringLiteral("SELECT amount FROM orders WHERE custid = ? AND billid > ?"),
                                                 {kCustomer, afterBill}))
        amounts << row.value(0).toDouble();
    return amounts;
}

// The feed and the chart-history service behind proxies on two neighbouring ports, where the
// terminal looks for them.
std::pair<std::unique_ptr<FaultProxy>, std::unique_ptr<FaultProxy>> neighbouringProxies(const ZordPorts &ports)
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        auto feed = std::make_unique<FaultProxy>(0, quint16(ports.ticker));
        if (!feed->Listening() || feed->Port() == 65535)
            continue;
        auto history = std::make_unique<FaultProxy>(quint16(feed->Port() + 1), quint16(ports.history));
        if (history->Listening())
            return {std::move(feed), std::move(history)};
    }
    throw std::runtime_error("no two neighbouring free ports for the proxies");
}

// Watches the terminal's session on a thread of its own: when it was lost and when it was
// logged in again.
class SessionWatch {
public:
    SessionWatch()
    {
        m_clock.start();
        m_changes.append({0, SessionAlive == 1});
        m_thread = std::jthread([this](std::stop_token stop) { watch(stop); });
    }
    qint64 Now() const { return m_clock.elapsed(); }

    // From `answering`, when the server answered again, until the session was logged in for the
    // last time within the window that follows; none when it stood throughout.
    std::optional<qint64> ReloginAfter(qint64 answering) const
    {
        std::lock_guard lock(m_lock);
        const qint64 windowEnd = answering + kSettleMs;
        bool up = false;
        std::optional<qint64> lastLogin;
        for (const auto &[at, isUp] : m_changes) {
            if (at > windowEnd && !up && isUp)
                return at - answering;  // still lost at the window's end: its first login after
            if (at > windowEnd)
                break;
            if (at > answering && isUp)
                lastLogin = at;
            up = isUp;
        }
        if (!up)
            return Now() - answering;  // never logged in again
        return lastLogin ? std::optional<qint64>(*lastLogin - answering) : std::nullopt;
    }

    // Whether the session was logged in at some moment from `from` to `to`.
    bool LoggedInBetween(qint64 from, qint64 to) const
    {
        std::lock_guard lock(m_lock);
        bool up = false;
        for (const auto &[at, isUp] : m_changes) {
            if (at > to)
                break;
            if (at > from && isUp)
                return true;
            up = isUp;
        }
        return up;
    }

private:
    static constexpr qint64 kSettleMs = 5000;

    void watch(std::stop_token stop)
    {
        bool up = SessionAlive == 1;
        while (!stop.stop_requested()) {
            QThread::msleep(1);
            if ((SessionAlive == 1) == up)
                continue;
            up = !up;
            std::lock_guard lock(m_lock);
            m_changes.append({m_clock.elapsed(), up});
        }
    }

    QElapsedTimer m_clock;
    mutable std::mutex m_lock;
    QList<std::pair<qint64, bool>> m_changes;  // guarded by m_lock
    std::jthread m_thread;
};

struct Figures {
    QList<qint64> reloginMs;
    int restartsWithoutRelogin = 0;
    int faultsNotRecovered = 0;  // the session was not logged in again before the next fault or the end
    int zordKills = 0;
    int freezes = 0;
    qint64 residentHalfwayKiB = 0;
    qint64 residentEndKiB = 0;
};

// Plays the faults on a thread of its own, so that the terminal's thread only does its work.
class FaultPlayer {
public:
    FaultPlayer(ZordProcess &zord, const ZordPorts &ports, FaultProxy &feed, FaultProxy &history, TDM &dm, int cycles)
        : m_zord(zord), m_ports(ports), m_feed(feed), m_history(history), m_dm(dm), m_cycles(cycles)
    {
    }

    Figures Play()
    {
        QElapsedTimer run;
        run.start();
        for (int cycle = 0; cycle < m_cycles; ++cycle) {
            const auto at = [&](std::chrono::milliseconds offset) { waitUntil(run, kCycle * cycle + offset); };
            at(0ms);
            restartZord();
            at(5s);
            m_feed.SetStalled(true);
            at(8s);
            m_feed.SetStalled(false);
            at(9s);
            m_feed.Cut();
            at(11s);
            m_history.SetRefusing(true);
            at(13s);
            timeOutOnTheClientSide();
            at(16s);
            m_history.SetRefusing(false);
            if (cycle == (m_cycles - 1) / 2) {
                at(kCycle - 1s);
                m_figures.residentHalfwayKiB = residentKiB();
            }
        }
        waitUntil(run, kCycle * m_cycles);
        for (qsizetype i = 0; i < m_answering.size(); ++i) {
            const qint64 answering = m_answering[i];
            if (const std::optional<qint64> relogin = m_session.ReloginAfter(answering))
                m_figures.reloginMs << *relogin;
            else
                ++m_figures.restartsWithoutRelogin;
            const qint64 nextFault = i + 1 < m_answering.size() ? m_answering[i + 1] : m_session.Now();
            if (!m_session.LoggedInBetween(answering, nextFault))
                ++m_figures.faultsNotRecovered;
        }
        return m_figures;
    }

private:
    static void waitUntil(const QElapsedTimer &run, std::chrono::milliseconds offset)
    {
        const qint64 remaining = offset.count() - run.elapsed();
        if (remaining > 0)
            QThread::msleep(quint64(remaining));
    }

    void restartZord()
    {
        m_zord.Kill();
        ++m_figures.zordKills;
        QThread::sleep(1);
        m_zord.Start(m_ports);
        m_answering << m_session.Now();
    }

    // The channel gives up after 400 ms while zord, frozen for 1.5 s, answers nothing.
    void timeOutOnTheClientSide()
    {
        ClientChannel *channel = m_dm.Link().ActiveChannel();
        channel->setTimeout(kShortChannelTimeout);
        m_zord.Freeze();
        ++m_figures.freezes;
        QThread::msleep(1500);
        m_zord.Thaw();
        m_answering << m_session.Now();
        QThread::msleep(1000);
        channel->setTimeout(kChannelTimeout);
    }

    ZordProcess &m_zord;
    const ZordPorts m_ports;
    FaultProxy &m_feed;
    FaultProxy &m_history;
    TDM &m_dm;
    const int m_cycles;
    SessionWatch m_session;
    QList<qint64> m_answering;  // when zord answered again after each fault
    Figures m_figures;
};

// Runs `work` on the application's thread and waits for it.
template<typename Work>
auto onTerminalThread(QObject &terminal, Work work)
{
    std::optional<decltype(work())> result;
    QMetaObject::invokeMethod(&terminal, [&] { result.emplace(work()); }, Qt::BlockingQueuedConnection);
    return *result;
}

bool waitOnTerminal(QObject &terminal, const std::function<bool()> &done, std::chrono::seconds within)
{
    QElapsedTimer waited;
    waited.start();
    while (!onTerminalThread(terminal, done)) {
        if (waited.elapsed() > std::chrono::milliseconds(within).count())
            return false;
        QThread::msleep(50);
    }
    return true;
}

qint64 median(QList<qint64> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// What the terminal's thread measured, taken once the orders and charts are all answered.
struct TerminalFigures {
    OrderLedger orders;
    HistoryCounts charts;
    qint64 longestStallMs = 0;
    qint64 longestStallRunMs = 0;
    HandlerClock::Handler longestHandler;
    qint64 ticks = 0;
    qint64 longestTickGapMs = 0;
    bool ticksResumed = false;  // a tick came after the last fault
};

TerminalFigures drainTerminal(SoakTerminal &terminal, HandlerClock &application)
{
    const qint64 ticksAfterFaults = onTerminalThread(terminal, [&] {
        terminal.StopOrders();
        terminal.StopHistoryRequests();
        return terminal.Ticks().Count();
    });
    waitOnTerminal(terminal, [&] { return terminal.Orders().Unanswered() == 0; }, 30s);
    waitOnTerminal(terminal, [&] { return terminal.History().asked == terminal.History().answered(); },
                   SoakTerminal::kHistoryWait + 2s);
    const bool ticksResumed = waitOnTerminal(terminal, [&] { return terminal.Ticks().Count() > ticksAfterFaults; }, 30s);
    return onTerminalThread(terminal, [&] {
        return TerminalFigures{terminal.Orders(), terminal.History(), terminal.LongestStallMs(), terminal.LongestStallRunMs(), application.Longest(),
                               terminal.Ticks().Count(), terminal.Ticks().LongestGapMs(), ticksResumed};
    });
}

// Prints each figure with its verdict; a figure not judged reads "--".
class Verdict {
public:
    explicit Verdict(bool judgeTimes)
        : m_judgeTimes(judgeTimes)
    {
    }
    void check(bool ok, const char *what, const QString &figures) { print(ok ? "ok" : "FAIL", ok, what, figures); }
    // Relogin, stall and memory: judged only when the run judges them.
    void checkTimed(bool ok, const char *what, const QString &figures)
    {
        if (m_judgeTimes)
            check(ok, what, figures);
        else
            print("--", true, what, figures);
    }
    bool passed() const { return m_passed; }

private:
    void print(const char *verdict, bool ok, const char *what, const QString &figures)
    {
        std::printf("%-8s %-4s %s\n", what, verdict, qPrintable(figures));
        m_passed = m_passed && ok;
    }

    const bool m_judgeTimes;
    bool m_passed = true;
};

bool report(const Figures &faults, const TerminalFigures &terminal, const OrderLedger::Reconciliation &orders,
            bool judgeTimes)
{
    std::printf("fault-soak: zord killed %d times and frozen %d times; the feed stalled and cut, the chart history refused, "
                "as often\n", faults.zordKills, faults.freezes);
    for (const QString &fault : orders.faults.mid(0, 20))
        std::printf("  fault: %s\n", qPrintable(fault));
    Verdict verdict(judgeTimes);
    verdict.check(orders.faults.isEmpty(), "orders",
                  QStringLiteral("placed %1, accepted %2 (stored %3), refused %4 (of which reached the server %5), "
                                 "unanswered %6, answers lost and looked up %7 (found placed %8), faults %9")
                      .arg(orders.placed).arg(orders.accepted).arg(orders.stored).arg(orders.refused)
                      .arg(orders.refusedButStored).arg(orders.unanswered).arg(orders.answersLost).arg(orders.lostButPlaced)
                      .arg(orders.faults.size()));

    verdict.check(faults.faultsNotRecovered == 0, "session",
                  QStringLiteral("logged in again after %1 of %2 faults")
                      .arg(faults.zordKills + faults.freezes - faults.faultsNotRecovered).arg(faults.zordKills + faults.freezes));

    const HistoryCounts &charts = terminal.charts;
    verdict.check(terminal.ticksResumed && charts.unanswered == 0 && charts.loaded > 0, "feed",
                  QStringLiteral("%1 ticks, longest gap %2 ms, ticks %3 after the last fault; charts asked %4, loaded %5, "
                                 "failed %6, unanswered %7")
                      .arg(terminal.ticks).arg(terminal.longestTickGapMs)
                      .arg(terminal.ticksResumed ? QStringLiteral("came") : QStringLiteral("did not come")).arg(charts.asked)
                      .arg(charts.loaded).arg(charts.failed).arg(charts.unanswered));

    const QList<qint64> &relogins = faults.reloginMs;
    const qint64 longest = relogins.isEmpty() ? 0 : *std::max_element(relogins.begin(), relogins.end());
    QStringList each;
    for (const qint64 ms : relogins)
        each << QString::number(ms);
    verdict.checkTimed(!relogins.isEmpty() && median(relogins) <= 1500 && longest <= 3000, "relogin",
                       QStringLiteral("median %1 ms, max %2 ms over %3 relogins [%4]; the session stood %5 times")
                           .arg(median(relogins)).arg(longest).arg(relogins.size()).arg(each.join(QLatin1Char(' ')))
                           .arg(faults.restartsWithoutRelogin));

    verdict.checkTimed(terminal.longestStallMs <= 50, "stall",
                       QStringLiteral("longest hold-up of the event loop %1 ms (the thread ran %2 ms of it); "
                                      "longest handler %3.%4 ms: %5")
                           .arg(terminal.longestStallMs).arg(terminal.longestStallRunMs)
                           .arg(terminal.longestHandler.microseconds / 1000)
                           .arg(terminal.longestHandler.microseconds % 1000 / 100).arg(terminal.longestHandler.name));

    const double growth = faults.residentHalfwayKiB > 0 ? double(faults.residentEndKiB) / double(faults.residentHalfwayKiB) : 0;
    verdict.checkTimed(growth > 0 && growth <= 1.10, "memory",
                       QStringLiteral("resident %1 KiB halfway, %2 KiB at the end (%3 %)")
                           .arg(faults.residentHalfwayKiB).arg(faults.residentEndKiB).arg((growth - 1) * 100, 0, 'f', 1));
    std::fflush(stdout);
    return verdict.passed();
}

// The run's own folder holds zord's database and log and the terminal's run log.
int run(HandlerClock &application, const Options &options)
{
    QTemporaryDir folder;
    folder.setAutoRemove(!options.keep);
    OpenRunLog(LogFilesFor(folder.filePath(QStringLiteral("zor"))));
    const auto closeLog = qScopeGuard([] { CloseRunLog(); });
    const QString databasePath = folder.filePath(QStringLiteral("zord.db"));
    const qint64 lastBillBefore = prepareDatabase(databasePath);
    ZordProcess zord(options.zord, databasePath, folder.filePath(QStringLiteral("zord.log")));
    const ZordPorts ports = zord.Start({}, kClock);
    const auto proxies = neighbouringProxies(ports);
    FaultProxy &feed = *proxies.first;
    FaultProxy &history = *proxies.second;
    pointSysInfoAt(ports, feed.Port());

    SoakTerminal terminal(folder.path(), options.seed);
    std::atomic<int> loggedIn = -1;
    terminal.LogIn(demo::kRealUser, demo::kPassword, [&](bool ok, const QString &why) {
        loggedIn = ok ? 1 : 0;
        if (!ok)
            std::fprintf(stderr, "fault-soak: the login failed: %s\n", qPrintable(why));
    });
    const auto soak = [&] {
        while (loggedIn < 0)
            QThread::msleep(10);
        if (loggedIn == 0)
            return 1;
        onTerminalThread(terminal, [&] {
            terminal.StartOrders(kOrderBeat);
            terminal.StartHistoryRequests(kHistoryBeat, history.Port());
            terminal.StartStallMeter();
            application.Start();
            return true;
        });
        Figures faults = FaultPlayer(zord, ports, feed, history, terminal.DataModule(), options.cycles).Play();
        faults.residentEndKiB = residentKiB();
        const TerminalFigures measured = drainTerminal(terminal, application);
        zord.Kill();
        const OrderLedger::Reconciliation orders = measured.orders.Reconcile(storedAmounts(databasePath, lastBillBefore));
        if (options.keep)
            std::printf("fault-soak: the run's folder is kept: %s\n", qPrintable(folder.path()));
        return report(faults, measured, orders, options.timeGoals) ? 0 : 1;
    };
    std::thread controller([&] {
        int exitCode = 2;
        try {
            exitCode = soak();
        } catch (const std::exception &error) {
            std::fprintf(stderr, "fault-soak: %s\n", error.what());
        }
        QMetaObject::invokeMethod(&application, [exitCode] { QCoreApplication::exit(exitCode); });
    });
    const int exitCode = application.exec();
    controller.join();
    terminal.End();
    return exitCode;
}

}  // namespace

int main(int argc, char **argv)
{
    HandlerClock application(argc, argv);
    const Options options = parseOptions(application);
    try {
        return run(application, options);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "fault-soak: %s\n", error.what());
        return 2;
    }
}
