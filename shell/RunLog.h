#pragma once
// The daily run log and the debug log. Logging never throws into its caller and never
// shows anything: a line that cannot be written is lost.

#include <QDateTime>
#include <QString>

#include <exception>
#include <functional>

struct LogFiles {
    QString runLogDir;     // one "yyyy-MM-dd_Log.txt" per local calendar day
    QString debugLogFile;  // the chart-data connection's problems
};

// The places for a program at `executablePath`: "log/" in the parent of the program's
// folder (the folder itself when it has no parent), and the program path with ".log".
LogFiles LogFilesFor(const QString &executablePath);

// Lines are written only between these two calls; the main window makes them.
void OpenRunLog(const LogFiles &files);
void CloseRunLog();

// Run-log stamps show the server clock; the local clock picks the day's file and stamps
// the debug log. Both default to the local time.
void SetRunLogClocks(std::function<QDateTime()> stampClock, std::function<QDateTime()> localClock);

void WriteLog(const QString &message) noexcept;
void WriteDebugLog(const QString &message) noexcept;

// The text of a caught exception, as the log lines after the operation's name carry it.
QString ErrorText(const std::exception &error);

inline constexpr const char *kLogTimeFormat = "yyyy-MM-dd HH:mm:ss";
