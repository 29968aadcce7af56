#pragma once
// The chart-history link, as both ends speak it: the request record TChartRequest, the bar
// TChartData that replies carry, and the request and reply messages (each the payload of one
// frame of the framed link). Little-endian throughout.
//
// Request message: the command 100 (4 bytes), then the 148-byte request record.
// Reply message: the request record echoed, then 44 bytes per bar: time (4), open, low, high,
// close (8 each, IEEE doubles) and 8 reserved bytes.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <array>
#include <optional>

// One bar: the open, low, high and close of a period that starts at Time.
struct TChartData {
    double LastPrice = 0;    // of the last tick folded in; 0 for a bar from history
    double SecondValue = 0;  // of the last tick folded in, kept for the chart; 0 from history
    quint32 Time = 0;        // start of the bar's period, server-clock seconds
    double Open = 0;
    double Low = 0;
    double High = 0;
    double Close = 0;
    quint64 Reserved = 0;  // the history record's last 8 bytes as they came; 0 for a bar opened by a tick

    bool operator==(const TChartData &) const = default;
};

// What a chart asks the history service for. Its symbol and period also tell which replies and
// ticks belong to the chart. Bytes it has no accessor for travel as they are.
class TChartRequest {
public:
    static constexpr qsizetype kSize = 148;
    static constexpr qsizetype kSymbolOffset = 68;
    static constexpr qsizetype kMaxSymbolLength = 11;

    // The record in the first kSize bytes; nullopt when there are fewer.
    static std::optional<TChartRequest> fromBytes(QByteArrayView bytes);
    QByteArrayView bytes() const { return QByteArrayView(m_bytes.data(), kSize); }

    // The feed symbol ("dsymbol"): the text before the first NUL of its 12 bytes.
    QString symbol() const;
    // Cut to kMaxSymbolLength characters.
    void setSymbol(const QString &symbol);
    quint32 period() const { return number(80); }  // minutes
    void setPeriod(quint32 minutes) { setNumber(80, minutes); }
    quint32 digits() const { return number(84); }  // decimals of the product's price
    void setDigits(quint32 digits) { setNumber(84, digits); }
    // The chart-tab manager's value (8), for the service.
    quint32 requestValue() const { return number(88); }
    void setRequestValue(quint32 value) { setNumber(88, value); }
    // A page of older bars: the start of the oldest bar the chart holds (server-clock seconds);
    // 0 asks for the newest bars. A service that does not page answers the newest bars.
    quint32 before() const { return number(96); }

    // The same symbol (ignoring case) and the same period.
    bool sameChart(const TChartRequest &other) const;

private:
    quint32 number(qsizetype offset) const;
    void setNumber(qsizetype offset, quint32 value);

    std::array<char, kSize> m_bytes{};
};

namespace charthistory {

constexpr quint32 kHistoryCommand = 100;
constexpr qsizetype kRequestMessageSize = 4 + TChartRequest::kSize;
constexpr qsizetype kBarRecordSize = 44;
// A reply keeps its bars within 65,535 bytes.
constexpr qsizetype kMaxBarsPerReply = 65535 / kBarRecordSize;

// The request as sent: bytes 96..103 of the record are zero on the wire, but for the start of
// the oldest bar held in 96..99 when older bars are asked for.
QByteArray requestMessage(const TChartRequest &request, quint32 before = 0);
// Nullopt unless the message is exactly one history command with its record.
std::optional<TChartRequest> readRequest(QByteArrayView message);

// The bars' Time, Open, Low, High, Close and Reserved.
QByteArray replyMessage(const TChartRequest &header, const QList<TChartData> &bars);

struct Reply {
    TChartRequest header;
    QList<TChartData> bars;
};
// Nullopt when the message is shorter than the header. Every whole record after the header
// is read, as many as there are; bars that start before `cutOff` or have a price of zero are
// dropped. Bars keep the reply's order.
std::optional<Reply> readReply(QByteArrayView message, qint64 cutOff);

}  // namespace charthistory
