/*
 * Keeps one shared log configuration under a lock and appends whole lines either to the day's
 * run-log file or to the debug-log file. OpenRunLog and CloseRunLog set and clear the file places,
 * and SetRunLogClocks swaps the clocks. Each write copies the state first, reads the clocks
 * without holding a lock, and takes the matching lock only for the append. Lines go out as UTF-8
 * ending in CRLF, and each append opens the file anew.
 */
#include "shell/RunLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <mutex>
#include <optional>

namespace {

struct LogState {
    std::optional<LogFiles> files;
    std::function<QDateTime()> stampClock = &QDateTime::currentDateTime;
    std::function<QDateTime()> localClock = &QDateTime::currentDateTime;
};

// The run-log lock guards the configuration and keeps run-log lines whole; the debug log
// has a lock of its own.
std::mutex runLogLock;
std::mutex debugLogLock;
LogState state;

// Copies the whole state under the lock, so a later open, close or clock change cannot alter what
// a write already in progress uses; it is empty while the log is closed.
std::optional<LogState> Snapshot()
{
    const std::lock_guard lock(runLogLock);
    if (!state.files)
        return std::nullopt;
    return state;
}

// When the file cannot be opened, the line is dropped without any report.
void AppendLine(const QString &path, const QString &line)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(line.toUtf8());
}

}  // namespace

LogFiles LogFilesFor(const QString &executablePath)
{
    const QFileInfo program(executablePath);
    const QString programDir = QDir::cleanPath(program.absolutePath());
    // For "/opt/zor/bin/zor" the program folder is "/opt/zor/bin" and the log base is "/opt/zor".
    // A program in "/" keeps "/" as its base because the root has no parent.
    const QString logBase = programDir == QLatin1String("/") ? programDir : QFileInfo(programDir).path();
    LogFiles files;
    files.runLogDir = QDir(logBase).filePath(QStringLiteral("log"));
    // For the same program the debug log is "/opt/zor/bin/zor.log".
    files.debugLogFile = QDir(programDir).filePath(program.completeBaseName() + QStringLiteral(".log"));
    return files;
}

void OpenRunLog(const LogFiles &files)
{
    const std::lock_guard lock(runLogLock);
    state.files = files;
}

void CloseRunLog()
{
    const std::lock_guard lock(runLogLock);
    state.files.reset();
}

void SetRunLogClocks(std::function<QDateTime()> stampClock, std::function<QDateTime()> localClock)
{
    const std::lock_guard lock(runLogLock);
    state.stampClock = std::move(stampClock);
    state.localClock = std::move(localClock);
}

void WriteLog(const QString &message) noexcept
{
    try {
        const std::optional<LogState> current = Snapshot();
        if (!current)
            return;
        // The clocks run outside the lock: the server clock may log through here itself.
        const QString line = current->stampClock().toString(QLatin1String(kLogTimeFormat)) +
                             QStringLiteral(" Log: ") + message + QStringLiteral("\r\n");
        // The day comes from the local clock while the stamp comes from the stamp clock, so near
        // midnight a line can carry a stamp from a different day than the one in its file's name.
        const QString day = current->localClock().toString(QStringLiteral("yyyy-MM-dd"));
        const QDir logDir(current->files->runLogDir);
        const std::lock_guard lock(runLogLock);
        // mkdir makes only the last folder level, and its failure is ignored. If the folder
        // exists, the append goes ahead; if its parent is missing, the append cannot open the file
        // and the line is lost.
        QDir().mkdir(logDir.path());
        AppendLine(logDir.filePath(day + QStringLiteral("_Log.txt")), line);
    } catch (...) {
        // A log line that cannot be written is lost; the caller carries on.
    }
}

void WriteDebugLog(const QString &message) noexcept
{
    try {
        const std::optional<LogState> current = Snapshot();
        if (!current)
            return;
        const QString time = current->localClock().toString(QLatin1String(kLogTimeFormat));
        const std::lock_guard lock(debugLogLock);
        AppendLine(current->files->debugLogFile, time + QLatin1Char(';') + message + QStringLiteral("\r\n"));
    } catch (...) {
        // As for the run log.
    }
}

QString ErrorText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}
