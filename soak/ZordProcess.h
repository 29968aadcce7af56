#pragma once
// The sandbox backend `zord` as a real child process: started on a database and ports, killed
// without warning, frozen and thawed, and started again on the same database and ports. What it
// prints goes to a log file, where its first line tells the ports it listens on.

#include <QString>

#include <sys/types.h>

struct ZordPorts {
    int superTcp = 0;
    int tcp = 0;
    int http = 0;
    int events = 0;
    int ticker = 0;
    int history = 0;
};

class ZordProcess {
public:
    ZordProcess(QString program, QString databasePath, QString logPath);
    ~ZordProcess();
    ZordProcess(const ZordProcess &) = delete;
    ZordProcess &operator=(const ZordProcess &) = delete;

    // Starts zord on `ports` (0: a free one) and waits until it says where it listens. `clock`
    // ("yyyy-MM-dd HH:mm:ss") places the clock of a database that has never been served. Throws
    // std::runtime_error when zord ends or stays silent.
    ZordPorts Start(const ZordPorts &ports, const QString &clock = {});
    // SIGKILL, and waits for the end.
    void Kill();
    // SIGSTOP / SIGCONT: zord keeps its connections and answers nothing meanwhile.
    void Freeze();
    void Thaw();

private:
    void spawn(const QStringList &arguments);
    ZordPorts waitForPortsLine(qint64 logOffset);

    const QString m_program;
    const QString m_databasePath;
    const QString m_logPath;
    pid_t m_pid = -1;
};
