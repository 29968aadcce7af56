/*
 * Runs the zord program as a child process through posix_spawn, with its stdout and stderr
 * appended to the log file, and learns its ports by reading that log. Start builds the serve
 * arguments and notes the log's size before spawning. It then polls the log from that offset for
 * the listening line for up to 20 s, and fails if the child ends or stays silent. m_pid is the
 * shared state: -1 means no child. Kill, Freeze and Thaw act only on a positive pid, and Kill
 * reaps the child so the same object can be started again.
 */
#include "soak/ZordProcess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QThread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

extern char **environ;

namespace {

// How long waitForPortsLine waits for the listening line before it kills the child and throws.
constexpr int kStartSeconds = 20;

std::runtime_error failure(const QString &text)
{
    return std::runtime_error(text.toStdString());
}

}  // namespace

ZordProcess::ZordProcess(QString program, QString databasePath, QString logPath)
    : m_program(std::move(program))
    , m_databasePath(std::move(databasePath))
    , m_logPath(std::move(logPath))
{
}

ZordProcess::~ZordProcess()
{
    Kill();
}

ZordPorts ZordProcess::Start(const ZordPorts &ports, const QString &clock)
{
    QStringList arguments = {QStringLiteral("serve"), QStringLiteral("--db"), m_databasePath};
    const std::pair<const char *, int> options[] = {{"--supertcp-port", ports.superTcp}, {"--tcp-port", ports.tcp},
                                                    {"--http-port", ports.http},         {"--event-port", ports.events},
                                                    {"--ticker-port", ports.ticker},     {"--history-port", ports.history}};
    for (const auto &[option, port] : options)
        arguments << QString::fromLatin1(option) << QString::number(port);
    if (!clock.isEmpty())
        arguments << QStringLiteral("--clock") << clock;
    // The log is appended to across restarts, so only text after this offset belongs to this
    // start; without it an earlier run's ports line would match at once. A log that does not exist
    // yet gives size 0.
    const qint64 logOffset = QFileInfo(m_logPath).size();
    spawn(arguments);
    return waitForPortsLine(logOffset);
}

void ZordProcess::spawn(const QStringList &arguments)
{
    // argv points into these strings, so texts is filled completely first and must outlive
    // posix_spawn.
    std::vector<std::string> texts{m_program.toStdString()};
    for (const QString &argument : arguments)
        texts.push_back(argument.toStdString());
    std::vector<char *> argv;
    for (std::string &text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string log = m_logPath.toStdString();
    // O_APPEND without O_TRUNC keeps every start's output in one file, which the offset in Start
    // relies on.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // posix_spawn takes argv[0] as a path without searching PATH, and returns an error number
    // instead of setting errno.
    const int error = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        m_pid = -1;
        throw failure(QStringLiteral("cannot start %1: %2").arg(m_program, QString::fromLocal8Bit(strerror(error))));
    }
}

ZordPorts ZordProcess::waitForPortsLine(qint64 logOffset)
{
    // The six captures follow the order of the ZordPorts fields; the closing ';' keeps a line
    // still being written from matching with a cut-off number.
    static const QRegularExpression portsLine(QStringLiteral(
        "zord listening on \\S+: supertcp (\\d+) tcp (\\d+) http (\\d+) events (\\d+) ticker (\\d+) history (\\d+);"));
    const QDeadlineTimer deadline(kStartSeconds * 1000);
    while (!deadline.hasExpired()) {
        // The log is reopened and read from the offset on every pass; until the child has written
        // it, open or seek may fail and the loop just waits.
        QFile log(m_logPath);
        if (log.open(QIODevice::ReadOnly) && log.seek(logOffset)) {
            const QRegularExpressionMatch match = portsLine.match(QString::fromUtf8(log.readAll()));
            if (match.hasMatch())
                return {match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt(),
                        match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt()};
        }
        int status = 0;
        // WNOHANG only asks; a child that ended is reaped here, so m_pid is cleared and Kill will
        // not wait on it.
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            throw failure(QStringLiteral("zord ended at its start; see %1").arg(m_logPath));
        }
        QThread::msleep(10);
    }
    // On timeout the child is still running, so it is killed and reaped before the throw.
    Kill();
    throw failure(QStringLiteral("zord did not say where it listens within %1 s; see %2").arg(kStartSeconds).arg(m_logPath));
}

void ZordProcess::Kill()
{
    // Makes repeated calls, and the destructor after a failed Start, do nothing.
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGKILL);
    // Blocks until the child is gone, so a following Start does not overlap it.
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
}

void ZordProcess::Freeze()
{
    // SIGSTOP cannot be caught or ignored; the process stays stopped until Thaw sends SIGCONT.
    if (m_pid > 0)
        kill(m_pid, SIGSTOP);
}

void ZordProcess::Thaw()
{
    if (m_pid > 0)
        kill(m_pid, SIGCONT);
}
