/*
 * Wraps one libcurl easy handle for FTP. The constructor sets login, timeouts and both callbacks
 * once. perform then sets the URL and per-call options and runs the transfer synchronously,
 * routing received bytes through a Transfer that holds the caller's sink and progress function.
 * Connect, Size and the two Downloads are calls to perform that differ in whether a body is
 * fetched and what the sink does. The libcurl error text of the latest call is kept for lastError.
 */
#include "launcher/FtpClient.h"

#include <QStringList>
#include <QUrl>

#include <curl/curl.h>

#include <mutex>

namespace {

// A server that sends nothing for this long has failed the transfer.
constexpr long kStallSeconds = 60;
constexpr long kConnectSeconds = 15;

void initialiseCurlOnce()
{
    static std::once_flag once;
    // curl_global_init is not thread-safe, so it runs once per process however many clients are
    // made.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
    FtpClient::Sink sink;
    FtpClient::Progress progress;
};

size_t writeData(char *data, size_t size, size_t count, void *context)
{
    auto *transfer = static_cast<Transfer *>(context);
    // Returning fewer bytes than given makes libcurl abort with a write error, so a sink that
    // answers false stops the download.
    return transfer->sink(data, size * count) ? size * count : 0;
}

int reportProgress(void *context, curl_off_t, curl_off_t received, curl_off_t, curl_off_t)
{
    auto *transfer = static_cast<Transfer *>(context);
    if (transfer->progress)
        transfer->progress(qint64(received));
    // Zero lets the transfer go on; progress reports never cancel it.
    return 0;
}

// Each segment of a remote path escaped for the URL; the separators stay.
QString encodedPath(const QString &remotePath)
{
    QStringList segments;
    for (const QString &segment : remotePath.split(QLatin1Char('/')))
        segments.append(QString::fromLatin1(QUrl::toPercentEncoding(segment)));
    return segments.join(QLatin1Char('/'));
}

}  // namespace

struct FtpClient::Handle {
    CURL *curl = nullptr;
    ~Handle()
    {
        if (curl)
            curl_easy_cleanup(curl);
    }
};

FtpClient::FtpClient(const QString &host, int port, const QString &user, const QString &password)
    : m_handle(std::make_unique<Handle>())
    , m_base(QStringLiteral("ftp://%1:%2/").arg(host).arg(port))
{
    initialiseCurlOnce();
    m_handle->curl = curl_easy_init();
    CURL *curl = m_handle->curl;
    if (!curl)
        return;
    // libcurl copies string options, so the temporary UTF-8 buffers may end with the statement.
    curl_easy_setopt(curl, CURLOPT_USERNAME, user.toUtf8().constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, password.toUtf8().constData());
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
    // A limit of 1 byte a second over kStallSeconds aborts a transfer that receives nothing for 60
    // seconds.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
    curl_easy_setopt(curl, CURLOPT_FTP_USE_EPSV, 1L);
    curl_easy_setopt(curl, CURLOPT_TRANSFERTEXT, 0L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeData);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, reportProgress);
}

FtpClient::~FtpClient() = default;

bool FtpClient::perform(const QString &remotePath, bool bodyWanted, const Sink &sink, const Progress &progress)
{
    CURL *curl = m_handle->curl;
    if (!curl) {
        m_lastError = QStringLiteral("no FTP client");
        return false;
    }
    Transfer transfer{sink, progress};
    const QByteArray url = (m_base + encodedPath(remotePath)).toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    // With NOBODY set, libcurl only asks about the file and downloads none of it.
    curl_easy_setopt(curl, CURLOPT_NOBODY, bodyWanted ? 0L : 1L);
    // `transfer` lives in this frame; both pointers are set again on every call before
    // curl_easy_perform, so the callbacks only see the current call's Transfer.
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, progress ? 0L : 1L);
    const CURLcode result = curl_easy_perform(curl);
    m_lastError = result == CURLE_OK ? QString() : QString::fromUtf8(curl_easy_strerror(result));
    return result == CURLE_OK;
}

bool FtpClient::Connect()
{
    return perform(QString(), false, [](const char *, size_t) { return true; }, {});
}

qint64 FtpClient::Size(const QString &remotePath)
{
    // After the no-body request libcurl holds the size the server gave, or -1 when it gave none.
    if (remotePath.isEmpty() || !perform(remotePath, false, [](const char *, size_t) { return true; }, {}))
        return -1;
    curl_off_t size = -1;
    curl_easy_getinfo(m_handle->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size);
    return qint64(size);
}

bool FtpClient::Download(const QString &remotePath, QByteArray &bytes, qint64 maxSize, const Progress &progress)
{
    bytes.clear();
    return perform(remotePath, true, [&](const char *data, size_t count) {
        // Refusing the chunk that would pass maxSize aborts the transfer; `bytes` keeps what
        // arrived before it.
        if (bytes.size() + qint64(count) > maxSize)
            return false;
        bytes.append(data, qsizetype(count));
        return true;
    }, progress);
}

bool FtpClient::Download(const QString &remotePath, const Sink &sink, const Progress &progress)
{
    return perform(remotePath, true, sink, progress);
}
