#pragma once
// A sandbox server running in this test process on its own thread, on free loopback ports,
// with a fresh database in a temporary folder (or a given one, to restart on the same state).
// A new database's clock starts on a Wednesday at 10:00, inside trading hours, unless told
// otherwise; a restart passes an invalid time, and the database's clock goes on.

#include "sandbox/SandboxServer.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QThread>

#include <functional>
#include <memory>

// 0: a free one.
struct SandboxPorts {
    quint16 superTcp = 0;
    quint16 tcp = 0;
    quint16 http = 0;
    quint16 events = 0;
    quint16 ticker = 0;
    quint16 history = 0;
    // The history service on the port after the ticker's, where terminals look for it; both
    // free ones, the pair found by trying.
    bool historyBesideTicker = false;
};

class RunningSandbox {
public:
    static QDateTime wednesdayMorning() { return QDateTime(QDate(2026, 12, 16), QTime(10, 0), Qt::UTC); }

    explicit RunningSandbox(const QString &databasePath = {}, const QDateTime &clock = wednesdayMorning(), const SandboxPorts &ports = SandboxPorts());
    ~RunningSandbox();

    const QString &databasePath() const { return m_databasePath; }
    quint16 superTcpPort() const { return m_ports[0]; }
    quint16 tcpPort() const { return m_ports[1]; }
    quint16 httpPort() const { return m_ports[2]; }
    quint16 eventPort() const { return m_ports[3]; }
    quint16 tickerPort() const { return m_ports[4]; }
    quint16 chartHistoryPort() const { return m_ports[5]; }
    SandboxPorts ports() const { return {m_ports[0], m_ports[1], m_ports[2], m_ports[3], m_ports[4], m_ports[5]}; }

    // Runs `work` on the server's thread and waits for it.
    void run(const std::function<void(SandboxServer &)> &work);

private:
    void start(const QDateTime &clock, const SandboxPorts &ports);
    void startBesideTicker(const QDateTime &clock, SandboxPorts ports);

    QTemporaryDir m_folder;
    QString m_databasePath;
    QThread m_thread;
    SandboxServer *m_server = nullptr;
    quint16 m_ports[6] = {};
};
