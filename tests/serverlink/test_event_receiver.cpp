// Server events: the "NotifyEvent" messages and the poll answer's blob on their own, then the
// event receiver against a loopback "SysLogin" service over each transport: registration,
// polling, pushed events, unreadable events, a failing or absent server and deactivation.

#include "serverlink/EventReceiver.h"
#include "serverlink/HttpChannel.h"
#include "serverlink/SuperTcpChannel.h"
#include "serverlink/TcpChannel.h"
#include "shell/RunLog.h"
#include "tests/support/LoopbackServer.h"
#include "wire/BinMessageError.h"
#include "wire/BinMessageReader.h"
#include "wire/BinMessageWriter.h"
#include "wire/HttpFraming.h"
#include "wire/LengthPrefixedFraming.h"
#include "wire/NotifyEvent.h"
#include "wire/SuperTcpFraming.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using notifyevent::Event;

namespace {

const QUuid kClientId("{6F9619FF-8B86-D011-B42D-00CF4FC964FF}");
const QString kClientIdText = QStringLiteral("{6F9619FF-8B86-D011-B42D-00CF4FC964FF}");
const QByteArray kPacket("packet\0bytes", 12);
const QVariant kNull = QVariant::fromValue(nullptr);

const Event kBroadcast = notifyevent::OnSendMessage{"*", QStringLiteral("系统广播"), "WM_NOTICE", kPacket};
const Event kShutDown = notifyevent::OnShutDown{kClientIdText, QStringLiteral("服务器维护")};
const Event kTicker = notifyevent::OnTickerBroad{"*", "XAUUSD", "2024-05-06 09:30:15", QVariantList{1925.5, 12}, kNull};

// Encodes with kClientId in the header, so the message tests can expect that id and message id 0
// when they read the bytes back.
QByteArray encoded(const Event &event)
{
    return notifyevent::encode(event, kClientId);
}

// Builds a poll answer's blob: each event is encoded on its own, then all are joined, each after
// its length; the event count goes into the answer separately, as queueEvents does.
QByteArray eventsDataOf(const QList<Event> &events)
{
    QList<QByteArray> messages;
    for (const Event &event : events)
        messages.append(encoded(event));
    return notifyevent::joinEventsData(messages);
}

// How a parameter is written: String as an ANSI string, Variant as a variant; the table uses it to
// pick the reader or writer call for each value.
enum class Wire { String, Variant };

struct Parameter {
    Wire type;
    QVariant value;
};

struct EventCase {
    const char *name;
    Event event;
    // Matches the kind and the value of each parameter to the handler's arguments, so a test fails
    // when the order or the kind changes.
    QList<Parameter> parameters;  // in wire order
};

// One row for each handler of the sink; both directions run over it: encoding is checked against
// these parameters, and decoding of hand-written parameters against the event.
const EventCase kEvents[] = {
    {"OnSendMessage", kBroadcast,
     {{Wire::String, "*"}, {Wire::String, QStringLiteral("系统广播")}, {Wire::String, "WM_NOTICE"}, {Wire::Variant, kPacket}}},
    {"OnShutDown", kShutDown, {{Wire::String, kClientIdText}, {Wire::String, QStringLiteral("服务器维护")}}},
    {"OnTickerBroad", kTicker,
     {{Wire::String, "*"},
      {Wire::String, "XAUUSD"},
      {Wire::String, "2024-05-06 09:30:15"},
      {Wire::Variant, QVariantList{1925.5, 12}},
      {Wire::Variant, kNull}}},
};

class NotifyEventMessage : public testing::TestWithParam<EventCase> {};

TEST_P(NotifyEventMessage, IsWrittenWithTheSinksNamesAndTheParametersInOrder)
{
    // Reads the header first, then each parameter in table order, and then requires atEnd, so one
    // extra or missing value fails the test.
    BinMessageReader reader(encoded(GetParam().event));
    EXPECT_EQ(reader.message(), (BinMessage{BinMessageType::Event, kClientId, 0, "NotifyEvent", GetParam().name}));
    for (const Parameter &parameter : GetParam().parameters)
        EXPECT_EQ(parameter.type == Wire::String ? QVariant(reader.readAnsiString()) : reader.readVariant(), parameter.value);
    EXPECT_TRUE(reader.atEnd());
}

TEST_P(NotifyEventMessage, IsReadFromWhatTheServerWrites)
{
    // A fresh client id in the header: the decoded event holds only its String client id, so it
    // must come out equal whatever the header carries.
    BinMessageWriter writer({BinMessageType::Event, QUuid::createUuid(), 0, "NotifyEvent", GetParam().name});
    for (const Parameter &parameter : GetParam().parameters) {
        if (parameter.type == Wire::String)
            writer.writeAnsiString(parameter.value.toString());
        else
            writer.writeVariant(parameter.value);
    }
    EXPECT_EQ(notifyevent::decode(writer.bytes()), GetParam().event);
}

// Each test takes its name from the row's name, so a failure names the event.
INSTANTIATE_TEST_SUITE_P(Table, NotifyEventMessage, testing::ValuesIn(kEvents),
                         [](const testing::TestParamInfo<EventCase> &param) { return std::string(param.param.name); });

TEST(NotifyEventMessages, TextTravelsAsGbk)
{
    // "系统广播": eight bytes after their count.
    EXPECT_TRUE(encoded(kBroadcast).contains(QByteArray::fromHex("08000000cfb5cdb3b9e3b2a5")));
}

// The body is two String values, which is what OnShutDown takes, so a message built here with the
// right type, sink and name would decode; each case below breaks one part of the header only.
QByteArray eventMessage(BinMessageType type, const char *sink, const char *name)
{
    BinMessageWriter writer({type, kClientId, 0, sink, name});
    writer.writeAnsiString(u"*");
    writer.writeAnsiString(u"bye");
    return writer.bytes();
}

TEST(NotifyEventMessages, WhatIsNoEventOfTheSinkIsRefused)
{
    const QByteArray shutDown = encoded(kShutDown);
    // Besides the three header faults, the cases cut one byte off a good message, add one byte
    // after it, and pass bare text that is no message; every one must throw BinMessageError.
    const std::pair<const char *, QByteArray> unreadable[] = {
        {"another sink", eventMessage(BinMessageType::Event, "TickerEvent", "OnShutDown")},
        {"unknown event", eventMessage(BinMessageType::Event, "NotifyEvent", "OnRestart")},
        {"no event", eventMessage(BinMessageType::Message, "NotifyEvent", "OnShutDown")},
        {"cut off", shutDown.chopped(1)},
        {"values left over", shutDown + "x"},
        {"no message", "OnShutDown"},
    };
    for (const auto &[name, bytes] : unreadable)
        EXPECT_THROW(notifyevent::decode(bytes), BinMessageError) << name;
}

TEST(EventsData, IsEachMessageAfterItsLittleEndianLength)
{
    // The empty message in the middle shows that a zero length is kept as an empty entry rather
    // than skipped.
    const QList<QByteArray> messages{"abc", "", "defgh"};
    const QByteArray eventsData = notifyevent::joinEventsData(messages);
    // For example "abc" becomes the four length bytes 03 00 00 00 and then its three bytes; the
    // three entries take 7 + 4 + 9 = 20 bytes in all.
    EXPECT_EQ(eventsData, QByteArray::fromHex("03000000616263"
                                              "00000000"
                                              "050000006465666768"));
    // Splitting undoes joining, and empty input gives an empty list rather than an error.
    EXPECT_EQ(notifyevent::splitEventsData(eventsData), messages);
    EXPECT_TRUE(notifyevent::splitEventsData({}).isEmpty());
}

TEST(EventsData, LengthsThatRunPastTheEndAreRefused)
{
    const QByteArray eventsData = notifyevent::joinEventsData({"abc", "defgh"});
    // Each case either cuts the last message short or leaves a length that the bytes after it
    // can't satisfy; none may be read as a shorter list.
    const std::pair<const char *, QByteArray> refused[] = {
        {"message cut off", eventsData.chopped(1)},
        {"length cut off", eventsData + QByteArray::fromHex("0100")},
        {"negative length", QByteArray::fromHex("ffffffff") + "abc"},
        {"huge length", QByteArray::fromHex("ffffff7f") + "abc"},
    };
    for (const auto &[name, bytes] : refused)
        EXPECT_THROW(notifyevent::splitEventsData(bytes), BinMessageError) << name;
    // The cut blob is 15 bytes: "abc" takes bytes 0 to 6, so the second length starts at byte 7
    // and says 5, but only bytes 11 to 14, four of them, follow it.
    try {
        notifyevent::splitEventsData(eventsData.chopped(1));
    } catch (const BinMessageError &error) {
        EXPECT_STREQ(error.what(), "events data, byte 7: the event length 5 runs past the end, 4 bytes are left");
    }
}

// Polls `condition` for up to ten seconds.
bool eventually(const std::function<bool()> &condition)
{
    // The condition is checked before each expiry check, so a condition that holds at once returns
    // true without waiting.
    const QDeadlineTimer deadline(10s);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        // Waits 5 ms between checks; callers ASSERT on the result so that a timeout stops the test
        // instead of comparing partial results.
        QThread::msleep(5);
    }
    return true;
}

// Keeps the events in the order they came and the threads they came on; throws from every
// handler when asked to.
class RecordingSink : public NotifyEventSink {
public:
    // A sink that throws shows that a failing handler doesn't stop the receiver from delivering
    // later events.
    explicit RecordingSink(bool throws = false)
        : m_throws(throws)
    {
    }

    void OnSendMessage(const QString &aClientID, const QString &aMessage, const QString &aType, const QVariant &Adata) override
    {
        record(notifyevent::OnSendMessage{aClientID, aMessage, aType, Adata});
    }
    void OnShutDown(const QString &aClientID, const QString &aReason) override { record(notifyevent::OnShutDown{aClientID, aReason}); }
    void OnTickerBroad(const QString &AClientID, const QString &ASymbol, const QString &ATime, const QVariant &AData,
                       const QVariant &AData2) override
    {
        record(notifyevent::OnTickerBroad{AClientID, ASymbol, ATime, AData, AData2});
    }

    QList<Event> events() const
    {
        QMutexLocker lock(&m_lock);
        return m_events;
    }
    QSet<QThread *> threads() const
    {
        QMutexLocker lock(&m_lock);
        return m_threads;
    }

private:
    // The lock is released before the throw, so a throwing handler still leaves its event recorded
    // and the mutex free for the next call.
    void record(const Event &event)
    {
        {
            QMutexLocker lock(&m_lock);
            m_events.append(event);
            // Collects the delivering threads, so a test can check that delivery happens on one
            // thread and not on the test's own.
            m_threads.insert(QThread::currentThread());
        }
        if (m_throws)
            throw std::runtime_error("the sink fails");
    }

    bool m_throws;
    // Mutable so the const getters can lock it; the getters return copies because the receiver
    // thread appends while the test reads.
    mutable QMutex m_lock;
    QList<Event> m_events;
    QSet<QThread *> m_threads;
};

// A call as the server received it: the header and the String parameters.
struct Call {
    QUuid clientId;
    QString service;
    QString operation;
    // Only String values are kept: answer() reads every parameter as an ANSI string until the end
    // of the request.
    QStringList strings;
    friend bool operator==(const Call &, const Call &) = default;
};

Call registration(const QString &service = "SysLogin")
{
    // Registration sends the client id text and the sink name; the service defaults to "SysLogin"
    // unless a test passes another one to the receiver.
    return {kClientId, service, "RegisterEventClient", {kClientIdText, "NotifyEvent"}};
}

Call poll(const QString &service = "SysLogin")
{
    return {kClientId, service, "GetEventsData", {kClientIdText}};
}

Call unregistration()
{
    return {kClientId, "SysLogin", "UnregisterEventClient", {kClientIdText, "NotifyEvent"}};
}

enum class Transport { Tcp, Http, SuperTcp };
// ClosesTheConnection leaves a call unanswered and drops the connection; ServerException answers
// it with an exception message.
enum class Failure { ClosesTheConnection, ServerException };

// The event calls of a service over one transport: registrations are answered, each poll takes
// the next queued events data, and the next calls of an operation fail when told to.
class EventServer {
public:
    // m_server is built from script(), whose lambdas capture this, so it must be constructed after
    // the members those lambdas use.
    explicit EventServer(Transport transport)
        : m_transport(transport)
        , m_server(script())
    {
    }

    // Each channel gets a 5 s timeout and points at the loopback port; SuperTcp also gets the
    // client id, which goes into its handshake.
    std::unique_ptr<ClientChannel> makeChannel() const
    {
        const QString host = QStringLiteral("127.0.0.1");
        switch (m_transport) {
        case Transport::Tcp: {
            auto channel = std::make_unique<TcpChannel>(5s);
            channel->setAddress(host, port());
            return channel;
        }
        case Transport::Http: {
            auto channel = std::make_unique<HttpChannel>(5s);
            channel->setTargetUrl(QUrl(QStringLiteral("http://%1:%2/bin").arg(host).arg(port())));
            return channel;
        }
        case Transport::SuperTcp: {
            auto channel = std::make_unique<SuperTcpChannel>(kClientId, 5s);
            channel->setAddress(host, port());
            return channel;
        }
        }
        // Reached only for a value outside the enum, since every enumerator returns inside the
        // switch.
        return nullptr;
    }

    quint16 port() const { return m_server.port(); }
    // The count written into the answer is the number of events, not the number of bytes.
    void queueEvents(const QList<Event> &events) { queueEventsData(eventsDataOf(events), qint32(events.size())); }
    // The count is passed apart from the blob, so a test can queue a blob whose content doesn't
    // match the count it claims.
    void queueEventsData(const QByteArray &eventsData, qint32 count)
    {
        QMutexLocker lock(&m_lock);
        m_eventsData.append({count, eventsData});
    }
    // Replaces any earlier plan: the next `count` calls of `operation` fail, and later calls are
    // answered normally again.
    void failNext(const QString &operation, int count, Failure how)
    {
        QMutexLocker lock(&m_lock);
        m_failing = {operation, count, how};
    }
    // A SuperTCP package of the server's.
    void push(qint32 id, const QByteArray &message) { m_server.sendToAll(supertcp::Frame::package(id, message).toBytes()); }

    QList<Call> calls() const
    {
        QMutexLocker lock(&m_lock);
        return m_calls;
    }
    QList<qint32> acknowledged() const
    {
        QMutexLocker lock(&m_lock);
        return m_acknowledged;
    }

private:
    struct Failing {
        QString operation;
        // A zero count means that no call fails until failNext is called.
        int count = 0;
        Failure how = Failure::ServerException;
    };
    using Reply = std::optional<LoopbackServer::Reply>;

    // Answers a request as the transport wants it; an unanswered call closes the connection.
    static Reply reply(qsizetype consumed, const std::optional<QByteArray> &answer, const std::function<QByteArray(const QByteArray &)> &frame)
    {
        // With no answer, the reply sends nothing and its last field asks that the connection be
        // closed; otherwise the answer is framed as the transport wants.
        return LoopbackServer::Reply{consumed, answer ? frame(*answer) : QByteArray(), !answer};
    }

    // The script is chosen once, from the transport that was set before m_server is built.
    LoopbackServer::Script script()
    {
        switch (m_transport) {
        case Transport::Tcp: return [this](const QByteArray &received) { return replyByTcp(received); };
        case Transport::Http: return [this](const QByteArray &received) { return replyByHttp(received); };
        case Transport::SuperTcp: return [this](const QByteArray &received) { return replyBySuperTcp(received); };
        }
        return {};
    }

    // The whole input is parsed again each time; an incomplete frame returns nullopt so the server
    // waits for more bytes.
    Reply replyByTcp(const QByteArray &received)
    {
        lengthprefixed::FrameReader reader;
        reader.append(received);
        const std::optional<QByteArray> request = reader.takeMessage();
        if (!request)
            return std::nullopt;
        // Consumes the message plus its four-byte count, so bytes that follow stay for the next
        // request.
        return reply(request->size() + 4, answer(*request), [](const QByteArray &message) { return lengthprefixed::frame(message); });
    }

    Reply replyByHttp(const QByteArray &received)
    {
        http::MessageParser request(http::MessageParser::Kind::Request);
        request.append(received);
        if (!request.isComplete())
            return std::nullopt;
        // The consumed size is everything before the rest the parser holds, so a second request
        // that came right behind stays unread.
        const qsizetype consumed = received.size() - request.takeRest().size();
        return reply(consumed, answer(request.body()), [](const QByteArray &message) { return http::response(200, message, true); });
    }

    // A connection opens with the client's handshake, which is echoed back; after that, each frame
    // is read from the start of the input.
    Reply replyBySuperTcp(const QByteArray &received)
    {
        if (received.startsWith("ERSC10")) {
            const std::optional<supertcp::Handshake> handshake = supertcp::Handshake::fromBytes(received);
            if (!handshake)
                return std::nullopt;
            return LoopbackServer::Reply{supertcp::kHandshakeSize, handshake->toBytes(), false};
        }
        supertcp::FrameReader reader;
        reader.append(received);
        const std::optional<supertcp::Frame> frame = reader.takeFrame();
        if (!frame)
            return std::nullopt;
        // The consumed size comes from writing the frame out again, which holds as long as toBytes
        // gives back the bytes that were read.
        const qsizetype consumed = frame->toBytes().size();
        // Acknowledgements of the server's own packages, not of its answers.
        if (frame->command == supertcp::Command::Ack && frame->id < 0)
            acknowledge(frame->id);
        // Frames other than packages, such as acknowledgements, are consumed with nothing sent and
        // the connection kept open.
        if (frame->command != supertcp::Command::Package)
            return LoopbackServer::Reply{consumed, {}, false};
        const qint32 id = frame->id;
        // A package is acknowledged under its own id, and the answer goes back as a package with
        // that same id.
        return reply(consumed, answer(frame->payload), [id](const QByteArray &message) {
            return supertcp::Frame::ack(id).toBytes() + supertcp::Frame::package(id, message).toBytes();
        });
    }

    void acknowledge(qint32 id)
    {
        QMutexLocker lock(&m_lock);
        m_acknowledged.append(id);
    }

    // Nullopt: the call is not answered.
    std::optional<QByteArray> answer(const QByteArray &request)
    {
        BinMessageReader reader(request);
        // The client id comes from the header, while service and operation come from the interface
        // and message names.
        Call call{reader.message().clientId, reader.message().interfaceName, reader.message().messageName, {}};
        while (!reader.atEnd())
            call.strings.append(reader.readAnsiString());
        QMutexLocker lock(&m_lock);
        // Each call is recorded, failing ones too, under the lock, because the server thread
        // writes here while the test reads.
        m_calls.append(call);
        if (m_failing.operation == call.operation && m_failing.count > 0) {
            --m_failing.count;
            if (m_failing.how == Failure::ClosesTheConnection)
                return std::nullopt;
            // The exception text "unknown client" is the one the receiver's log lines are checked
            // for.
            return BinMessageWriter({BinMessageType::Exception, call.clientId, 0, "EROServerError", "unknown client"}).bytes();
        }
        // The answer is named after the operation with "Response" added; only GetEventsData
        // carries a body.
        BinMessageWriter writer({BinMessageType::Message, call.clientId, 0, call.service, call.operation + "Response"});
        if (call.operation == "GetEventsData") {
            // An empty queue answers a count of 0 and an empty blob, so polling can go on after
            // the queued answers run out.
            const auto [count, eventsData] = m_eventsData.isEmpty() ? std::pair<qint32, QByteArray>() : m_eventsData.takeFirst();
            writer.writeInt32(count);
            writer.writeBinary(eventsData);
        }
        return writer.bytes();
    }

    Transport m_transport;
    mutable QMutex m_lock;
    QList<Call> m_calls;
    QList<std::pair<qint32, QByteArray>> m_eventsData;
    Failing m_failing;
    QList<qint32> m_acknowledged;
    LoopbackServer m_server;  // last: its script uses the members above
};

// The debug log in a folder of its own while the test runs.
class DebugLog {
public:
    // Sends the run log to a temporary folder, so each test reads only its own lines; the
    // destructor closes the log before the folder goes away.
    DebugLog() { OpenRunLog({m_folder.path(), m_folder.filePath("debug.log")}); }
    ~DebugLog() { CloseRunLog(); }

    QString text() const
    {
        QFile file(m_folder.filePath("debug.log"));
        // Gives empty text when the file can't be opened, so a check for a logged line then fails
        // instead of throwing.
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    QTemporaryDir m_folder;
};

class EventReceiverOver : public testing::TestWithParam<Transport> {
protected:
    // Members are set up in order: the server first, then a channel to its port, then the sink.
    EventServer m_server{GetParam()};
    std::unique_ptr<ClientChannel> m_channel = m_server.makeChannel();
    RecordingSink m_sink;
};

TEST_P(EventReceiverOver, RegistersFirstThenDeliversThePolledEventsInOrderOnItsOwnThread)
{
    // Two answers are queued: the first poll takes three events and the second takes one, so four
    // in all means both were delivered in poll order.
    m_server.queueEvents({kBroadcast, kShutDown, kTicker});
    m_server.queueEvents({kShutDown});
    // With a 20 ms interval the receiver polls again and again; the service name it is given must
    // appear in every call it makes.
    EventReceiver receiver(*m_channel, kClientId, m_sink, "EventService", 20ms);
    receiver.Activate();
    ASSERT_TRUE(eventually([&] { return m_sink.events().size() == 4; }));
    EXPECT_EQ(m_sink.events(), (QList<Event>{kBroadcast, kShutDown, kTicker, kShutDown}));
    // Registered once, then polled.
    EXPECT_EQ(m_server.calls().mid(0, 3), (QList<Call>{registration("EventService"), poll("EventService"), poll("EventService")}));
    // All four events came on one thread, and that thread isn't the test's own.
    EXPECT_EQ(m_sink.threads().size(), 1);
    EXPECT_FALSE(m_sink.threads().contains(QThread::currentThread()));
}

// A server that refuses the registration, or has no such call, still has events to deliver.
TEST_P(EventReceiverOver, PollsWhenTheRegistrationIsRefusedAndLogsTheRefusalOnce)
{
    const DebugLog log;
    // A count of 1000 makes every registration in the test fail, so each round tries again and is
    // refused.
    m_server.failNext("RegisterEventClient", 1000, Failure::ServerException);
    m_server.queueEvents({kBroadcast});
    // An empty answer between the two others must deliver nothing and must not stop the polls that
    // follow.
    m_server.queueEvents({});
    m_server.queueEvents({kTicker});
    EventReceiver receiver(*m_channel, kClientId, m_sink, "SysLogin", 20ms);
    receiver.Activate();
    ASSERT_TRUE(eventually([&] { return m_sink.events().size() == 2; }));
    EXPECT_EQ(m_sink.events(), (QList<Event>{kBroadcast, kTicker}));
    EXPECT_EQ(m_server.calls().mid(0, 4), (QList<Call>{registration(), poll(), registration(), poll()})) << "tried again each round";
    // The receiver registers again every round, but the refusal is logged only once.
    EXPECT_EQ(log.text().count("registration at SysLogin failed: unknown client"), 1) << log.text().toStdString();
}

std::string transportName(const testing::TestParamInfo<Transport> &param)
{
    switch (param.param) {
    case Transport::Tcp: return "Tcp";
    case Transport::Http: return "Http";
    case Transport::SuperTcp: return "SuperTcp";
    }
    return {};
}

// Runs every receiver test of the fixture over all three transports, each named by transportName.
INSTANTIATE_TEST_SUITE_P(Table, EventReceiverOver, testing::Values(Transport::Tcp, Transport::Http, Transport::SuperTcp), transportName);

TEST(EventReceiver, TakesPushedEventsBetweenPollsAndTheyAreAcknowledged)
{
    EventServer server(Transport::SuperTcp);
    const auto channel = server.makeChannel();
    RecordingSink sink;
    // Only the first poll comes within the test.
    EventReceiver receiver(*channel, kClientId, sink, "SysLogin", 2min);
    receiver.Activate();
    ASSERT_TRUE(eventually([&] { return server.calls().size() == 2; }));
    server.push(-1, encoded(kTicker));
    // An undecodable package must still be acknowledged, and the event pushed after it must still
    // be delivered.
    server.push(-2, "no event");
    server.push(-3, encoded(kBroadcast));
    ASSERT_TRUE(eventually([&] { return sink.events().size() == 2; }));
    EXPECT_EQ(sink.events(), (QList<Event>{kTicker, kBroadcast}));
    // The pushed packages are acknowledged in the order they were sent, the bad one included.
    EXPECT_TRUE(eventually([&] { return server.acknowledged() == QList<qint32>{-1, -2, -3}; }));
    EXPECT_FALSE(sink.threads().contains(QThread::currentThread()));
}

TEST(EventReceiver, DropsUnreadableEventsAndDataAndHandlerFailuresAndGoesOn)
{
    const DebugLog log;
    EventServer server(Transport::Tcp);
    // The claimed count of 3 matches the entries, but the middle one is undecodable; it is dropped
    // and the two around it are delivered.
    server.queueEventsData(notifyevent::joinEventsData({encoded(kBroadcast), "no event", encoded(kTicker)}), 3);
    // Cut off: none of it counts.
    server.queueEventsData(eventsDataOf({kShutDown, kBroadcast}).chopped(1), 2);
    server.queueEvents({kShutDown});
    const auto channel = server.makeChannel();
    // Every handler throws after recording, so the three events recorded show that the receiver
    // went on after each failure.
    RecordingSink throwingSink(true);
    EventReceiver receiver(*channel, kClientId, throwingSink, "SysLogin", 20ms);
    receiver.Activate();
    ASSERT_TRUE(eventually([&] { return throwingSink.events().size() == 3; }));
    EXPECT_EQ(throwingSink.events(), (QList<Event>{kBroadcast, kTicker, kShutDown}));
    EXPECT_TRUE(log.text().contains("Event receiver: dropped an event")) << log.text().toStdString();
    // The blob that was cut off is reported as a failed poll, with the splitter's "events data"
    // message in the log.
    EXPECT_TRUE(log.text().contains("Event receiver: polling at SysLogin failed: events data")) << log.text().toStdString();
}

struct FailureCase {
    const char *name;
    const char *operation;
    int count;
    Failure how;
    const char *logged;
    // Only this many calls from the start are compared, because later polls come at the interval
    // and their number isn't known.
    QList<Call> calls;  // the first ones, up to the poll that delivers
};

class EventReceiverRecovers : public testing::TestWithParam<FailureCase> {};

TEST_P(EventReceiverRecovers, GoesOnAndDelivers)
{
    const DebugLog log;
    EventServer server(Transport::Tcp);
    server.queueEvents({kShutDown});
    // The failure plan is set before the receiver starts, so the first calls of that operation are
    // the ones that fail.
    server.failNext(GetParam().operation, GetParam().count, GetParam().how);
    const auto channel = server.makeChannel();
    RecordingSink sink;
    EventReceiver receiver(*channel, kClientId, sink, "SysLogin", 20ms);
    receiver.Activate();
    ASSERT_TRUE(eventually([&] { return sink.events() == QList<Event>{kShutDown}; }));
    EXPECT_EQ(server.calls().mid(0, GetParam().calls.size()), GetParam().calls);
    EXPECT_TRUE(log.text().contains(GetParam().logged)) << log.text().toStdString();
}

// The first two cases fail the registration twice, yet a poll follows the first failure; in the
// third, a refused poll makes the receiver register again before its next poll.
INSTANTIATE_TEST_SUITE_P(
    Table, EventReceiverRecovers,
    testing::Values(FailureCase{"RegistrationUnanswered", "RegisterEventClient", 2, Failure::ClosesTheConnection,
                                "registration at SysLogin failed: 网络异常", {registration(), poll()}},
                    FailureCase{"RegistrationRefused", "RegisterEventClient", 2, Failure::ServerException,
                                "registration at SysLogin failed: unknown client", {registration(), poll()}},
                    // The server has restarted and forgotten the client.
                    FailureCase{"PollRefused", "GetEventsData", 1, Failure::ServerException, "polling at SysLogin failed: unknown client",
                                {registration(), poll(), registration(), poll()}}),
    [](const testing::TestParamInfo<FailureCase> &param) { return std::string(param.param.name); });

TEST(EventReceiver, KeepsTryingWhileNothingListensAndDeliversOnceTheServerIsUp)
{
    const DebugLog log;
    // The temporary server is destroyed at the end of this statement, so its port has no listener
    // afterwards.
    const quint16 downPort = EventServer(Transport::Tcp).port();  // nothing listens there once it is gone
    TcpChannel channel(5s);
    channel.setAddress(QStringLiteral("127.0.0.1"), downPort);
    RecordingSink sink;
    EventReceiver receiver(channel, kClientId, sink, "SysLogin", 20ms);
    receiver.Activate();
    // Polling failures are logged every round, but the registration failure only once; the
    // receiver stays active through them.
    ASSERT_TRUE(eventually([&] { return log.text().count("polling at SysLogin failed: Socket Error # 10061") >= 2; }))
        << log.text().toStdString();
    EXPECT_EQ(log.text().count("registration at SysLogin failed: Socket Error # 10061"), 1) << log.text().toStdString();
    EXPECT_TRUE(receiver.Active());

    EventServer server(Transport::Tcp);
    server.queueEvents({kTicker});
    // Points the same channel at a live server without restarting the receiver, which then
    // registers again before it polls.
    channel.setAddress(QStringLiteral("127.0.0.1"), server.port());
    ASSERT_TRUE(eventually([&] { return sink.events() == QList<Event>{kTicker}; }));
    EXPECT_EQ(server.calls().mid(0, 2), (QList<Call>{registration(), poll()}));
}

TEST(EventReceiver, DeactivateStopsWithoutWaitingOutTheIntervalAndUnregisters)
{
    EventServer server(Transport::Tcp);
    const auto channel = server.makeChannel();
    RecordingSink sink;
    // With a two-minute interval, a Deactivate that returns in under a minute must have cut the
    // wait short.
    EventReceiver receiver(*channel, kClientId, sink, "SysLogin", 2min);
    EXPECT_FALSE(receiver.Active());
    receiver.Activate();
    EXPECT_TRUE(receiver.Active());
    ASSERT_TRUE(eventually([&] { return server.calls().size() == 2; }));

    QElapsedTimer stopping;
    stopping.start();
    receiver.Deactivate();
    EXPECT_LT(stopping.elapsed(), 60000);
    EXPECT_FALSE(receiver.Active());
    // Checked right away without waiting, so the unregistration call is sent before Deactivate
    // returns.
    EXPECT_EQ(server.calls(), (QList<Call>{registration(), poll(), unregistration()}));

    // Active again, it registers again.
    receiver.Activate();
    // Calls 4 and 5 show that activating again starts over with a registration and then a poll.
    ASSERT_TRUE(eventually([&] { return server.calls().size() == 5; }));
    EXPECT_EQ(server.calls().mid(3), (QList<Call>{registration(), poll()}));
}

}  // namespace
