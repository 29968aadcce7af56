/*
 * Runs the whole demo. It makes the installation folder and locks it, prepares a temporary run
 * folder, picks free loopback ports and writes the installation. It then starts zord and an FTP
 * update server as children that die with the demo, waits for zord to announce that it listens,
 * and starts the client launcher. As a child subreaper, the demo adopts the terminal the launcher
 * leaves behind and reaps children until that terminal ends. Leaving RunDemo destroys Servers,
 * which stops both servers.
 */
#include "sandbox/demo/DemoRun.h"

#include "sandbox/demo/DemoSetup.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <set>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kServerStartMilliseconds = 30000;
constexpr int kPollMilliseconds = 100;
const QString kClockFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// Only the signal handler sets it; WaitForTheTerminal reads and clears it.
volatile std::sig_atomic_t stopAsked = 0;

void AskToStop(int)
{
    stopAsked = 1;
}

void Say(const QString &text)
{
    std::printf("zor-demo: %s\n", qPrintable(text));
    std::fflush(stdout);
}

int Fail(const QString &text)
{
    std::fprintf(stderr, "zor-demo: %s\n", qPrintable(text));
    return 1;
}

struct Launch {
    QString program;
    QStringList arguments;
    QString output;            // stdout and stderr go here; empty: the demo's own
    QString installation;      // ZOR_INSTALLATION of the process; empty: none
    bool endsWithDemo = false;  // a server: it ends when the demo does, killed or not
};

// fork and exec, without Qt's process handling: the demo reaps every child itself.
pid_t Start(const Launch &launch)
{
    // The byte arrays outlive the argv pointers into their data, and all conversions happen before
    // fork, so the child only makes system calls before exec.
    std::vector<QByteArray> words{launch.program.toLocal8Bit()};
    for (const QString &argument : launch.arguments)
        words.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const QByteArray output = launch.output.toLocal8Bit();
    const QByteArray installation = launch.installation.toLocal8Bit();
    // The parent's pid is taken before fork. A child whose parent died before PR_SET_PDEATHSIG
    // took effect sees another parent pid and exits with 127.
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    if (launch.endsWithDemo && (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent))
        _exit(127);
    if (!output.isEmpty()) {
        // The output file is opened for appending with mode 0600. O_CLOEXEC applies only to this
        // descriptor, so the dup2 copies stay open across exec; if open fails, the inherited
        // outputs remain.
        const int file = open(output.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (file >= 0) {
            dup2(file, STDOUT_FILENO);
            dup2(file, STDERR_FILENO);
        }
    }
    if (!installation.isEmpty())
        setenv("ZOR_INSTALLATION", installation.constData(), 1);
    execvp(argv[0], argv.data());
    _exit(127);
}

// Reaps `pid` when it ended, and forgets it (-1): a pid once reaped may be another process's.
bool Ended(pid_t &pid)
{
    int status = 0;
    // A return of 0 means still running. Anything else, including an error, counts as ended and
    // forgets the pid.
    const pid_t reaped = waitpid(pid, &status, WNOHANG);
    if (reaped == 0)
        return false;
    pid = -1;
    return true;
}

void Stop(pid_t &pid)
{
    if (pid <= 0 || Ended(pid))
        return;
    // Asks politely first, then polls every 100 ms for up to 5 seconds before SIGKILL and a
    // blocking wait.
    kill(pid, SIGTERM);
    for (int waited = 0; waited < 5000; waited += kPollMilliseconds) {
        if (Ended(pid))
            return;
        QThread::msleep(kPollMilliseconds);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// zord says on its first line of output that it listens; false when it ended before.
bool ZordListening(pid_t &zord, const QString &output)
{
    for (int waited = 0; waited < kServerStartMilliseconds; waited += kPollMilliseconds) {
        // Rereads the whole output file on every poll, for up to 30 seconds counted in 100 ms
        // steps.
        if (ReadAll(output).contains("zord listening"))
            return true;
        if (Ended(zord))
            return false;
        QThread::msleep(kPollMilliseconds);
    }
    return false;
}

bool Accepting(pid_t &server, int port)
{
    // Each attempt can take up to 100 ms to connect plus 100 ms of sleep, while the count grows by
    // 100 per attempt.
    for (int waited = 0; waited < kServerStartMilliseconds; waited += kPollMilliseconds) {
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
        if (socket.waitForConnected(kPollMilliseconds))
            return true;
        if (Ended(server))
            return false;
        QThread::msleep(kPollMilliseconds);
    }
    return false;
}

// The processes whose parent is the demo, apart from `known`: the terminal the launcher started,
// adopted by the demo when the launcher's intermediate process ended.
std::set<pid_t> AdoptedChildren(const std::set<pid_t> &known)
{
    std::set<pid_t> adopted;
    const QString self = QString::number(getpid());
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isProcess = false;
        const pid_t pid = pid_t(entry.toInt(&isProcess));
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!isProcess || known.count(pid) || !stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold spaces and parentheses.
        const QByteArray text = stat.readAll();
        // The state follows ") ", so after the last ')' the fields are state and then ppid. "7 (a
        // b) S 42 ..." yields fields "S" and "42".
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1] == self.toLatin1())
            adopted.insert(pid);
    }
    return adopted;
}

// The servers of the demo, stopped when it ends; a server that ended by itself is forgotten.
struct Servers {
    pid_t zord = -1;
    pid_t updates = -1;
    // Stops the update server before zord, each with SIGTERM and then SIGKILL after 5 seconds.
    ~Servers()
    {
        Stop(updates);
        Stop(zord);
    }
    // Returns true when `ended` was one of the servers; that server is then no longer stopped.
    bool Forget(pid_t ended)
    {
        for (pid_t *server : {&zord, &updates})
            if (*server == ended) {
                *server = -1;
                return true;
            }
        return false;
    }
};

// Reaps children until the launcher and the terminal it started have ended.
void WaitForTheTerminal(pid_t launcher, Servers &servers)
{
    std::set<pid_t> terminals;
    bool launcherRunning = true;
    while (launcherRunning || !terminals.empty()) {
        int status = 0;
        // Blocks for any child. With no SA_RESTART, a stop signal interrupts it with EINTR so the
        // stop request is seen.
        const pid_t ended = waitpid(-1, &status, 0);
        // Any other failure, such as having no children left, ends the wait.
        if (ended < 0 && errno != EINTR)
            return;
        if (stopAsked) {
            stopAsked = 0;
            // The terminals and the launcher are asked to end, and the loop keeps reaping until
            // they have.
            for (const pid_t terminal : terminals)
                kill(terminal, SIGTERM);
            if (launcherRunning)
                kill(launcher, SIGTERM);
        }
        if (ended == launcher) {
            launcherRunning = false;
            // When the launcher ends, the demo's remaining children, other than the servers and
            // the launcher, are taken to be the terminals it started.
            terminals = AdoptedChildren({servers.zord, servers.updates, launcher});
        } else if (ended > 0) {
            terminals.erase(ended);
            if (servers.Forget(ended))
                Say(QStringLiteral("a server of the demo ended before the terminal (see its output)"));
        }
    }
}

}  // namespace

int RunDemo(const DemoPlaces &places)
{
    if (!QDir().mkpath(places.installDir))
        return Fail(QStringLiteral("cannot make the demo installation ") + places.installDir);
    QLockFile oneDemo(QDir(places.installDir).filePath(QStringLiteral("demo.lock")));
    // tryLock(0) does not wait, so a second demo on the same installation fails at once.
    if (!oneDemo.tryLock(0))
        return Fail(QStringLiteral("a demo is already running (%1)").arg(oneDemo.fileName()));
    // runFolder is declared before servers, so the servers are stopped before the folder holding
    // their logs and database is removed.
    QTemporaryDir runFolder(QDir(places.runtimeBase).filePath(QStringLiteral("zor-demo.XXXXXX")));
    if (!runFolder.isValid())
        return Fail(QStringLiteral("cannot make a folder in ") + places.runtimeBase);
    const std::optional<DemoPorts> ports = FreeDemoPorts();
    if (!ports)
        return Fail(QStringLiteral("no free loopback ports"));
    const QStringList errors = WriteDemoInstallation(places.shippedDir, places.installDir, *ports);
    if (!errors.isEmpty())
        return Fail(errors.join(QStringLiteral("; ")));

    // Orphaned descendants, such as the terminal the launcher starts, become children of the demo,
    // so AdoptedChildren and waitpid can see them.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    struct sigaction stop = {};
    stop.sa_handler = &AskToStop;  // no SA_RESTART: the wait for the terminal hears it
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &stop, nullptr);

    Servers servers;
    const QString zordOutput = runFolder.filePath(QStringLiteral("zord.log"));
    QStringList zordArguments{QStringLiteral("--db"), runFolder.filePath(QStringLiteral("zord.db")), QStringLiteral("--fresh"),
                              QStringLiteral("--host"), QStringLiteral("127.0.0.1"),
                              QStringLiteral("--supertcp-port"), QString::number(ports->superTcp),
                              QStringLiteral("--tcp-port"), QString::number(ports->tcp),
                              QStringLiteral("--http-port"), QString::number(ports->http),
                              QStringLiteral("--event-port"), QString::number(ports->event),
                              QStringLiteral("--ticker-port"), QString::number(ports->ticker)};
    // --clock is passed only when DemoClockStart yields a valid time; otherwise zord keeps the
    // machine's clock.
    if (const QDateTime clock = DemoClockStart(QDateTime::currentDateTime()); clock.isValid())
        zordArguments << QStringLiteral("--clock") << clock.toString(kClockFormat);
    servers.zord = Start({QDir(places.programDir).filePath(QStringLiteral("zord")), zordArguments, zordOutput, {}, true});
    // Debian's Python, which the package's FTP server library is for.
    servers.updates = Start({QStringLiteral("/usr/bin/python3"),
                             {QStringLiteral("-m"), QStringLiteral("pyftpdlib"), QStringLiteral("-i"), QStringLiteral("127.0.0.1"),
                              QStringLiteral("-p"), QString::number(ports->update), QStringLiteral("-d"),
                              QDir(places.shippedDir).filePath(QStringLiteral("update")), QStringLiteral("-u"), QStringLiteral("zorupdate"),
                              QStringLiteral("-P"), QStringLiteral("plimsoxtarun")},
                             runFolder.filePath(QStringLiteral("updates.log")), {}, true});
    // Returning here destroys servers, which stops both the failed zord and the update server.
    if (!ZordListening(servers.zord, zordOutput))
        return Fail(QStringLiteral("zord did not start:\n") + QString::fromLocal8Bit(ReadAll(zordOutput)));
    // The update server is optional: the demo goes on without it.
    if (!Accepting(servers.updates, ports->update))
        Say(QStringLiteral("the demo's update server did not start; the terminal starts without the update"));

    // Reports the lowest and highest of the three socket ports, then the HTTP port.
    Say(QStringLiteral("zord on 127.0.0.1 (ports %1 to %2 and %3), database %4")
            .arg(std::min({ports->superTcp, ports->tcp, ports->event}))
            .arg(std::max({ports->superTcp, ports->tcp, ports->event}))
            .arg(ports->http)
            .arg(runFolder.filePath(QStringLiteral("zord.db"))));
    Say(QStringLiteral("log in with MN2001 (practice account) or ZR1001 (real account), password 123456"));
    Say(QStringLiteral("the demo installation and its run log: ") + places.installDir);
    // The launcher does not end with the demo. It inherits the demo's output and gets
    // ZOR_INSTALLATION pointing at the demo installation.
    const pid_t launcher = Start({QDir(places.programDir).filePath(QStringLiteral("client")), {}, {}, places.installDir, false});
    WaitForTheTerminal(launcher, servers);
    Say(QStringLiteral("the terminal ended; zord stops"));
    return 0;
}
