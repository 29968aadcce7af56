#pragma once
// The HTTP channel's framing: one message is the body of a POST, its answer the body of the
// response. Used by both ends; the parser reads requests and responses alike. The sandbox's web
// pages use the same framing with headers of their own.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QUrl>

#include <optional>
#include <utility>

namespace http {

// Header lines as name and value, in the order they go out.
using HeaderList = QList<std::pair<QByteArray, QByteArray>>;

// The remote calls' request: a POST whose body is the message. Its content type ("text/html") and
// accepted types ("text/html, */*") are those the trading server knows from its clients; the
// body is read whatever the type says.
QByteArray postRequest(const QUrl &target, QByteArrayView body);
// `headers` come after the status line; a "Content-Type" among them replaces the default
// application/octet-stream. Their values are the caller's own, never a peer's text.
QByteArray response(int status, QByteArrayView body, bool keepAlive, const HeaderList &headers = {});

// Collects the bytes of one request or response until it is whole. A body goes by
// "Content-Length", by chunks, or (responses only) up to the end of the connection.
class MessageParser {
public:
    enum class Kind { Request, Response };

    explicit MessageParser(Kind kind)
        : m_kind(kind)
    {
    }

    // Throws ChannelError for bytes that are no HTTP message this program reads.
    void append(QByteArrayView bytes);
    // The peer closed the connection: a body that runs to the end is whole now.
    void finishAtClose();
    bool isComplete() const { return m_state == State::Complete; }
    bool hasStarted() const { return !m_buffer.isEmpty() || m_state != State::Head; }

    int status() const { return m_status; }
    const QByteArray &method() const { return m_method; }
    const QByteArray &path() const { return m_path; }
    const QByteArray &body() const { return m_body; }
    bool keepAlive() const { return m_keepAlive; }
    // The value of the first header called `name` (any letter case), trimmed; empty when absent.
    QByteArray header(QByteArrayView name) const;
    // Bytes that arrived after the message, the start of the next one.
    QByteArray takeRest();

private:
    enum class State { Head, FixedBody, ChunkSize, ChunkData, ChunkEnd, Trailer, BodyToClose, Complete };

    void parse();
    bool parseHead();
    void parseStartLine(QByteArrayView line);
    void parseHeader(QByteArrayView line);
    void startBody();
    bool parseCountedBody(State next);
    bool parseChunkSize();
    bool parseLineEnd(State next);
    bool parseTrailer();
    void addToBody(qsizetype count);
    std::optional<QByteArray> takeLine();

    Kind m_kind;
    State m_state = State::Head;
    QByteArray m_buffer;
    int m_status = 0;
    QByteArray m_method;
    QByteArray m_path;
    HeaderList m_headers;  // names in lower case
    qsizetype m_headSize = 0;
    std::optional<qint64> m_contentLength;
    bool m_chunked = false;
    bool m_keepAlive = true;
    qint64 m_left = 0;  // of the fixed body or the current chunk
    QByteArray m_body;
};

}  // namespace http
