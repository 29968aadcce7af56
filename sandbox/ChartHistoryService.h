#pragma once
// The sandbox's chart-history service: answers each history request of the framed link
// (compressed) with the request echoed and the bars of that product and period, newest last,
// at most a reply's worth. The bars come from 1-minute bars in the database, made from the price
// walk: three weeks of a product's bars on its first request (not at start, which most runs of
// the server never need), then brought up to the last whole minute on each request; the current
// minute's bar is made on the spot. A connection that sends
// anything but history requests is dropped; the others never notice.

#include "wire/ChartHistoryWire.h"
#include "wire/FramedLink.h"

#include "sandbox/CappedServer.h"

#include <QObject>

class QTcpSocket;
class SandboxClock;
class SandboxDatabase;
class SandboxMarket;
struct SandboxProduct;

class ChartHistoryService : public QObject {
    Q_OBJECT

public:
    static constexpr int kMaxConnections = 256;
    static constexpr qint64 kStoredDays = 21;
    // A minute's bar is made of the walk's prices at every so many seconds of it: fast enough to
    // fill weeks of bars at once, fine enough to look like a market.
    static constexpr qint64 kSampleSeconds = 10;

    // Creates the bar table when new. Throws SandboxError when the database fails.
    ChartHistoryService(SandboxDatabase &database, const SandboxClock &clock, const SandboxMarket &market,
                        QObject *parent = nullptr);

    // Port 0 takes a free port. False when the address cannot be bound.
    bool listen(const QHostAddress &address, quint16 port) { return m_server.listen(address, port); }
    quint16 port() const { return m_server.port(); }
    QString errorString() const { return m_server.errorString(); }

private:
    void accept(QTcpSocket &socket);
    void serve(QTcpSocket &socket, framedlink::FrameReader &reader);
    QByteArray answer(const TChartRequest &request);
    QList<TChartData> barsOf(const SandboxProduct &product, quint32 period, qint64 now, qint64 before);
    QList<TChartData> minuteBarsSince(const SandboxProduct &product, qint64 from, qint64 now);
    void storeMinuteBars(const SandboxProduct &product, qint64 now);
    void insertMinuteBars(const SandboxProduct &product, const QList<TChartData> &bars);

    SandboxDatabase &m_database;
    const SandboxClock &m_clock;
    const SandboxMarket &m_market;
    CappedServer m_server;
};
