#pragma once
// The update server's FTP link, on libcurl: passive mode, binary transfers, one connection kept
// for the whole run. Every call blocks; the launcher makes them on its worker thread.

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class FtpClient {
public:
    // Bytes so far of the transfer in progress.
    using Progress = std::function<void(qint64 received)>;

    FtpClient(const QString &host, int port, const QString &user, const QString &password);
    ~FtpClient();
    FtpClient(const FtpClient &) = delete;
    FtpClient &operator=(const FtpClient &) = delete;

    // Connects and logs in; false when either fails (lastError() says why).
    bool Connect();
    // The server's size of a file; -1 when it has no such file or does not say.
    qint64 Size(const QString &remotePath);
    // The file into `bytes`; false when the transfer fails or the file has more than `maxSize`.
    bool Download(const QString &remotePath, QByteArray &bytes, qint64 maxSize, const Progress &progress);
    // Hands the file's bytes to `sink` as they arrive; false on any failure of the transfer or
    // when the sink refuses bytes.
    using Sink = std::function<bool(const char *data, size_t count)>;
    bool Download(const QString &remotePath, const Sink &sink, const Progress &progress);

    const QString &lastError() const { return m_lastError; }

private:
    struct Handle;
    bool perform(const QString &remotePath, bool bodyWanted, const Sink &sink, const Progress &progress);

    std::unique_ptr<Handle> m_handle;
    QString m_base;  // "ftp://host:port/"
    QString m_lastError;
};
