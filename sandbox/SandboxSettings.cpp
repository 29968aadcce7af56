/*
 * Overrides each field from section [zord] of the file. A missing key keeps the field's current
 * value, so defaults or earlier values survive.
 */
#include "sandbox/SandboxSettings.h"

#include "shell/IniFile.h"

#include <QDir>
#include <QFileInfo>

void SandboxSettings::readFile(const QString &path)
{
    const IniFile file(path);
    const QString section = QStringLiteral("zord");
    host = file.ReadString(section, "host", host);
    superTcpPort = file.ReadInteger(section, "supertcp_port", superTcpPort);
    tcpPort = file.ReadInteger(section, "tcp_port", tcpPort);
    httpPort = file.ReadInteger(section, "http_port", httpPort);
    eventPort = file.ReadInteger(section, "event_port", eventPort);
    tickerPort = file.ReadInteger(section, "ticker_port", tickerPort);
    tickerUser = file.ReadString(section, "ticker_user", tickerUser);
    tickerPassword = file.ReadString(section, "ticker_password", tickerPassword);
    tickerRate = file.ReadInteger(section, "ticker_rate", tickerRate);
    chartHistoryPort = file.ReadInteger(section, "history_port", chartHistoryPort);
    // An empty or missing database key keeps the current path. A relative one is joined to the
    // settings file's folder: "data/z.db" beside "/etc/zor/zord.ini" becomes "/etc/zor/data/z.db".
    const QString database = file.ReadString(section, "database");
    if (!database.isEmpty())
        databasePath = QFileInfo(database).isAbsolute() ? database : QFileInfo(path).dir().filePath(database);
    bool ok = false;
    // The seed changes only when the text parses as an unsigned 64-bit number.
    const quint64 fileSeed = file.ReadString(section, "seed").toULongLong(&ok);
    if (ok)
        seed = fileSeed;
}
