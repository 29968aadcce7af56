/*
 * Writes POST requests and responses, and parses either kind incrementally with a state machine.
 * append adds bytes, and parse runs the current state's step until one reports it needs more. The
 * head is read line by line, then startBody picks a counted, chunked or read-to-close body. The
 * body states move bytes from m_buffer into m_body under binformat::kMaxMessageSize. Bytes beyond
 * a complete message stay in m_buffer for takeRest. Limits on line, head and body size throw
 * ChannelError::framing.
 */
#include "wire/HttpFraming.h"

#include "wire/BinMessageFormat.h"
#include "wire/ChannelError.h"

#include <algorithm>
#include <utility>

namespace http {

namespace {

// The longest line takeLine waits for without finding a CRLF.
constexpr qsizetype kMaxLine = 8 * 1024;
// The headers are kept, so their number is bounded by the size of the whole head.
constexpr qsizetype kMaxHead = 64 * 1024;

QByteArray reasonOf(int status)
{
    // Any status not listed keeps its own number but gets the phrase "Internal Server Error".
    switch (status) {
    case 200:
        return "OK";
    case 303:
        return "See Other";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 413:
        return "Content Too Large";
    case 415:
        return "Unsupported Media Type";
    default:
        return "Internal Server Error";
    }
}

std::optional<qint64> decimalOf(QByteArrayView text, int base)
{
    bool ok = false;
    // Trims first. Negatives and text that does not parse in `base` give nullopt; for example, "
    // 1a " in base 16 gives 26.
    const qint64 value = text.trimmed().toLongLong(&ok, base);
    if (!ok || value < 0)
        return std::nullopt;
    return value;
}

}  // namespace

QByteArray postRequest(const QUrl &target, QByteArrayView body)
{
    const QByteArray path = target.path(QUrl::FullyEncoded).toLatin1();
    // An empty path, as for a URL with only a host, becomes "/".
    return "POST " + (path.isEmpty() ? QByteArray("/") : path) + " HTTP/1.1\r\n"
        + "Host: " + target.authority(QUrl::FullyEncoded).toLatin1() + "\r\n"
        + "Content-Type: text/html\r\n"
        + "Accept: text/html, */*\r\n"
        + "Content-Length: " + QByteArray::number(body.size()) + "\r\n"
        + "Connection: keep-alive\r\n\r\n" + body.toByteArray();
}

QByteArray response(int status, QByteArrayView body, bool keepAlive, const HeaderList &headers)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonOf(status) + "\r\n";
    const auto isContentType = [](const auto &header) { return header.first.compare("Content-Type", Qt::CaseInsensitive) == 0; };
    // The match ignores case, so a caller's "content-type" also suppresses the default.
    if (std::none_of(headers.begin(), headers.end(), isContentType))
        head += "Content-Type: application/octet-stream\r\n";
    for (const auto &[name, value] : headers)
        head += name + ": " + value + "\r\n";
    return head + "Content-Length: " + QByteArray::number(body.size()) + "\r\n"
        + "Connection: " + (keepAlive ? "keep-alive" : "close") + "\r\n\r\n" + body.toByteArray();
}

void MessageParser::append(QByteArrayView bytes)
{
    m_buffer.append(bytes);
    // Parsing runs at once, so isComplete can be true right after this call.
    parse();
}

void MessageParser::finishAtClose()
{
    // Other states are left alone, so a connection closed mid-head or mid-counted body stays
    // incomplete.
    if (m_state == State::BodyToClose) {
        addToBody(m_buffer.size());
        m_state = State::Complete;
    }
}

QByteArray MessageParser::header(QByteArrayView name) const
{
    // Stored names are lower case, so lowering the wanted name makes the match ignore case. The
    // linear scan returns the first match.
    const QByteArray wanted = name.toByteArray().toLower();
    for (const auto &[headerName, value] : m_headers)
        if (headerName == wanted)
            return value;
    return {};
}

QByteArray MessageParser::takeRest()
{
    // Leaves the buffer empty.
    return std::exchange(m_buffer, {});
}

void MessageParser::parse()
{
    bool progress = true;
    // A step returns true after consuming a line or changing state, so the loop goes on. It
    // returns false when it needs more bytes or the message is complete.
    while (progress) {
        switch (m_state) {
        case State::Head: progress = parseHead(); break;
        case State::FixedBody: progress = parseCountedBody(State::Complete); break;
        case State::ChunkSize: progress = parseChunkSize(); break;
        case State::ChunkData: progress = parseCountedBody(State::ChunkEnd); break;
        case State::ChunkEnd: progress = parseLineEnd(State::ChunkSize); break;
        case State::Trailer: progress = parseTrailer(); break;
        case State::BodyToClose:
            // Takes everything buffered and waits, because only finishAtClose ends this body.
            addToBody(m_buffer.size());
            progress = false;
            break;
        case State::Complete: progress = false; break;
        }
    }
}

std::optional<QByteArray> MessageParser::takeLine()
{
    const qsizetype end = m_buffer.indexOf("\r\n");
    if (end < 0) {
        if (m_buffer.size() > kMaxLine)
            throw ChannelError::framing(QStringLiteral("an HTTP line longer than %1 bytes").arg(kMaxLine));
        return std::nullopt;
    }
    QByteArray line = m_buffer.first(end);
    m_buffer.remove(0, end + 2);
    return line;
}

bool MessageParser::parseHead()
{
    // This is checked before the line is taken: no status and no method yet means the start line
    // is still unread.
    const bool first = m_status == 0 && m_method.isEmpty();
    std::optional<QByteArray> line = takeLine();
    if (!line)
        return false;
    if (first) {
        parseStartLine(*line);
        return true;
    }
    if (!line->isEmpty()) {
        parseHeader(*line);
        return true;
    }
    // The empty line ends the head.
    startBody();
    return true;
}

void MessageParser::startBody()
{
    // Chunked wins over Content-Length when both are sent.
    if (m_chunked) {
        m_state = State::ChunkSize;
    } else if (m_contentLength) {
        m_state = State::FixedBody;
        m_left = *m_contentLength;
    } else if (m_kind == Kind::Response) {
        m_state = State::BodyToClose;
        // The close is what ends the body, so the connection cannot be kept.
        m_keepAlive = false;
    } else {
        m_state = State::Complete;  // a request without a length has no body
    }
}

void MessageParser::parseStartLine(QByteArrayView line)
{
    // Split on single spaces. A request's version part is not checked.
    const QList<QByteArray> parts = line.toByteArray().split(' ');
    if (parts.size() < 3)
        throw ChannelError::framing(QStringLiteral("\"%1\" is no HTTP start line").arg(QString::fromLatin1(line)));
    if (m_kind == Kind::Request) {
        m_method = parts[0];
        m_path = parts[1];
        return;
    }
    const std::optional<qint64> status = decimalOf(parts[1], 10);
    if (!parts[0].startsWith("HTTP/1.") || !status || *status < 100 || *status > 999)
        throw ChannelError::framing(QStringLiteral("\"%1\" is no HTTP status line").arg(QString::fromLatin1(line)));
    m_status = int(*status);
    // HTTP/1.0 defaults to close and any other 1.x version to keep-alive. Headers come after the
    // start line, so a Connection header overrides this.
    m_keepAlive = parts[0] != "HTTP/1.0";
}

void MessageParser::parseHeader(QByteArrayView line)
{
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0)
        throw ChannelError::framing(QStringLiteral("\"%1\" is no HTTP header").arg(QString::fromLatin1(line)));
    // Counts header lines without their CRLF, and without the start line.
    m_headSize += line.size();
    if (m_headSize > kMaxHead)
        throw ChannelError::framing(QStringLiteral("HTTP headers longer than %1 bytes").arg(kMaxHead));
    const QByteArray name = line.first(colon).trimmed().toByteArray().toLower();
    // The value keeps its case in m_headers; the lowered copy below is only for comparisons.
    m_headers.append({name, line.sliced(colon + 1).trimmed().toByteArray()});
    const QByteArray value = m_headers.last().second.toLower();
    if (name == "content-length") {
        m_contentLength = decimalOf(value, 10);
        // A later Content-Length replaces an earlier one.
        if (!m_contentLength || *m_contentLength > binformat::kMaxMessageSize)
            throw ChannelError::framing(QStringLiteral("the content length \"%1\" is no size up to %2").arg(QString::fromLatin1(value)).arg(binformat::kMaxMessageSize));
    } else if (name == "transfer-encoding") {
        // "chunked" may appear anywhere in the value.
        m_chunked = value.contains("chunked");
    } else if (name == "connection") {
        // Only the exact value "close" ends keep-alive.
        m_keepAlive = value != "close";
    }
}

void MessageParser::addToBody(qsizetype count)
{
    // Checked before copying, so m_body never grows past kMaxMessageSize.
    if (m_body.size() + count > binformat::kMaxMessageSize)
        throw ChannelError::framing(QStringLiteral("an HTTP body larger than %1 bytes").arg(binformat::kMaxMessageSize));
    m_body.append(m_buffer.first(count));
    m_buffer.remove(0, count);
}

// The rest of a fixed body or a chunk, then on to `next`.
bool MessageParser::parseCountedBody(State next)
{
    // Takes at most what is buffered. A Content-Length of 0 gives count 0 and moves straight to
    // `next`.
    const qsizetype count = qsizetype(std::min<qint64>(m_left, m_buffer.size()));
    addToBody(count);
    m_left -= count;
    if (m_left > 0)
        return false;
    m_state = next;
    return true;
}

bool MessageParser::parseChunkSize()
{
    const std::optional<QByteArray> line = takeLine();
    if (!line)
        return false;
    const qsizetype extension = line->indexOf(';');
    // Chunk extensions after ';' are ignored and the size is hex: "1A;x=y" gives 26.
    const std::optional<qint64> size = decimalOf(extension < 0 ? *line : line->first(extension), 16);
    if (!size || *size > binformat::kMaxMessageSize)
        throw ChannelError::framing(QStringLiteral("\"%1\" is no chunk size").arg(QString::fromLatin1(*line)));
    m_left = *size;
    // A zero-size chunk ends the data, and trailer lines follow.
    m_state = *size == 0 ? State::Trailer : State::ChunkData;
    return true;
}

bool MessageParser::parseLineEnd(State next)
{
    const std::optional<QByteArray> line = takeLine();
    if (!line)
        return false;
    // The CRLF after chunk data must stand alone. Other bytes there mean the chunk held more than
    // its size line said.
    if (!line->isEmpty())
        throw ChannelError::framing(QStringLiteral("a chunk runs past its size"));
    m_state = next;
    return true;
}

bool MessageParser::parseTrailer()
{
    const std::optional<QByteArray> line = takeLine();
    if (!line)
        return false;
    // Trailer lines are read and dropped until the empty line.
    if (line->isEmpty())
        m_state = State::Complete;
    return true;
}

}  // namespace http
