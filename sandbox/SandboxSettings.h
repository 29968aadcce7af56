#pragma once
// Where the sandbox listens and keeps its state. The defaults are the demo installation's
// addresses; a settings file (section [zord]) and then the command line override them.

#include <QString>

#include <optional>

struct SandboxSettings {
    QString host = QStringLiteral("127.0.0.1");
    int superTcpPort = 18090;
    int tcpPort = 18091;
    int httpPort = 18099;
    int eventPort = 18092;
    int tickerPort = 19100;
    QString tickerUser = QStringLiteral("demo");
    QString tickerPassword = QStringLiteral("demo");
    int tickerRate = 4;  // ticks per second of every product
    int chartHistoryPort = -1;  // -1: the ticker port + 1, where terminals look for it
    QString databasePath = QStringLiteral("zord.db");
    quint64 seed = 20261213;

    // Reads keys host, supertcp_port, tcp_port, http_port, event_port, ticker_port, ticker_user,
    // ticker_password, ticker_rate, database and seed; a relative database path is taken from
    // the file's folder.
    void readFile(const QString &path);
};
