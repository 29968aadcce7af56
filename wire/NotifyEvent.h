#pragma once
// The event sink "NotifyEvent": the three events the trading server raises for its clients, each
// a complete event message whose parameters follow its names in the order of the fields below.
// Text parameters travel as 8-bit GBK strings, data as variants (a data packet is a byte array).
//
// A poll for events answers with an "EventsData" blob: the queued event messages one after the
// other, each after its byte count as a little-endian int32. The client reads events and blobs
// here; the sandbox server writes them.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QUuid>
#include <QVariant>

#include <variant>

// What handles the events. Its handlers run on the event receiver's thread.
class NotifyEventSink {
public:
    virtual ~NotifyEventSink() = default;

    virtual void OnSendMessage(const QString &aClientID, const QString &aMessage, const QString &aType, const QVariant &Adata) = 0;
    virtual void OnShutDown(const QString &aClientID, const QString &aReason) = 0;
    virtual void OnTickerBroad(const QString &AClientID, const QString &ASymbol, const QString &ATime, const QVariant &AData,
                               const QVariant &AData2) = 0;
};

namespace notifyevent {

inline constexpr const char *kSinkName = "NotifyEvent";

struct OnSendMessage {
    static constexpr const char *kName = "OnSendMessage";
    QString aClientID;
    QString aMessage;
    QString aType;
    QVariant Adata;
    friend bool operator==(const OnSendMessage &, const OnSendMessage &) = default;
};

struct OnShutDown {
    static constexpr const char *kName = "OnShutDown";
    QString aClientID;
    QString aReason;
    friend bool operator==(const OnShutDown &, const OnShutDown &) = default;
};

struct OnTickerBroad {
    static constexpr const char *kName = "OnTickerBroad";
    QString AClientID;
    QString ASymbol;
    QString ATime;
    QVariant AData;
    QVariant AData2;
    friend bool operator==(const OnTickerBroad &, const OnTickerBroad &) = default;
};

using Event = std::variant<OnSendMessage, OnShutDown, OnTickerBroad>;

// The whole event message, addressed to `clientId` in its header. Text GBK cannot hold goes as '?'.
QByteArray encode(const Event &event, const QUuid &clientId);
// Throws BinMessageError for bytes that are no readable event message of this sink.
Event decode(QByteArrayView message);
// Calls the sink's handler of the event.
void deliver(const Event &event, NotifyEventSink &sink);

QByteArray joinEventsData(const QList<QByteArray> &messages);
// The messages of a blob; throws BinMessageError for a count that does not fit the bytes left.
QList<QByteArray> splitEventsData(QByteArrayView eventsData);

}  // namespace notifyevent
