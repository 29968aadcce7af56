// The proxies of "sysComm" and "SysLogin" over a real loopback connection: for every operation
// the request the server receives and the results of a canned answer, then the server's
// exceptions, unreadable answers and the asynchronous invoke and retrieve.

#include "serverlink/ServerException.h"
#include "serverlink/SysCommAsyncProxy.h"
#include "serverlink/SysCommProxy.h"
#include "serverlink/SysLoginProxy.h"
#include "serverlink/TcpChannel.h"
#include "tests/support/LoopbackServer.h"
#include "wire/BinMessageError.h"
#include "wire/BinMessageReader.h"
#include "wire/BinMessageWriter.h"
#include "wire/ChannelError.h"
#include "wire/LengthPrefixedFraming.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QSemaphore>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <atomic>

using namespace std::chrono_literals;

namespace {

// Fixed client id; kGuid is its braced text in upper case and is sent as the session string of
// most operations.
const QUuid kClientId("{6F9619FF-8B86-D011-B42D-00CF4FC964FF}");
const QString kGuid = kClientId.toString().toUpper();
// A fixed server time so DateTime values can be compared exactly after the round trip.
const QDateTime kServerTime(QDate(2024, 5, 6), QTime(9, 30, 15));
// The explicit length of 12 keeps the embedded zero byte; built from the literal alone, the array
// would end at the first zero.
const QByteArray kPacket("packet\0bytes", 12);
// A QVariant holding nullptr, written and read back as the null variant that marks a missing
// packet or parameter list.
const QVariant kNull = QVariant::fromValue(nullptr);
// One list nested in another, so the variant parameters carry an array inside an array.
const QVariantList kParamList{QVariantList{"AUserID", "8001", 1, 1, 0, 0, 0}};

// The wire types of the services' values; the test reads and writes them on its own.
enum class Wire { String, Integer, Boolean, DateTime, Variant };

// The wire type chooses both the writer call and the reader call, so one table describes the
// request the server reads and the answer it writes.
struct Value {
    Wire type;
    QVariant value;
};
using Values = QList<Value>;

// Values go out back to back in table order, with no count or separator, so their order and types
// must match what the proxy reads.
void writeValues(BinMessageWriter &writer, const Values &values)
{
    for (const Value &value : values) {
        switch (value.type) {
        case Wire::String: writer.writeAnsiString(value.value.toString()); break;
        case Wire::Integer: writer.writeInt32(value.value.toInt()); break;
        case Wire::Boolean: writer.writeBoolean(value.value.toBool()); break;
        case Wire::DateTime: writer.writeDateTime(value.value.toDateTime()); break;
        case Wire::Variant: writer.writeVariant(value.value); break;
        }
    }
}

// Reads one value of the given type from the reader's current position; a request is checked by
// calling this once per expected parameter.
QVariant readValue(BinMessageReader &reader, Wire type)
{
    switch (type) {
    case Wire::String: return reader.readAnsiString();
    case Wire::Integer: return reader.readInt32();
    case Wire::Boolean: return reader.readBoolean();
    case Wire::DateTime: return reader.readDateTime();
    case Wire::Variant: return reader.readVariant();
    }
    return {};
}

// Drops the wire types, so an answer table compares directly with the QVariantList an operation's
// call returns.
QVariantList plainValues(const Values &values)
{
    QVariantList plain;
    for (const Value &value : values)
        plain.append(value.value);
    return plain;
}

// The answer header repeats kClientId and the service, and its name is the operation plus
// "Response", as in GetDateTimeExtResponse; the values follow.
QByteArray answerOf(const QString &service, const QString &operation, const Values &values)
{
    BinMessageWriter writer({BinMessageType::Message, kClientId, 0, service, operation + "Response"});
    writeValues(writer, values);
    return writer.bytes();
}

// An exception answer has no values. Its class name and text sit where a normal answer has the
// service and operation name, and RaisesTheServersException expects them back as className() and
// what().
QByteArray exceptionAnswer(const QString &className, const QString &text)
{
    return BinMessageWriter({BinMessageType::Exception, kClientId, 0, className, text}).bytes();
}

// A plain TCP server that keeps the requests it receives and answers each with the canned bytes.
class RecordingServer {
public:
    // m_server is declared after the lock and both buffers, so replyTo finds them built. m_channel
    // comes after m_server and is destroyed first.
    RecordingServer()
        : m_server([this](const QByteArray &received) { return replyTo(received); })
    {
        m_channel.setAddress(QStringLiteral("127.0.0.1"), m_server.port());
    }

    // The lock guards m_answer and m_request, which replyTo reads and writes from the server's
    // side while the test sets and reads them.
    void answerWith(const QByteArray &answer)
    {
        QMutexLocker lock(&m_lock);
        m_answer = answer;
    }
    QByteArray lastRequest() const
    {
        QMutexLocker lock(&m_lock);
        return m_request;
    }
    TcpChannel &channel() { return m_channel; }

private:
    // An incomplete frame gets no reply. A whole one is recorded without its length prefix, so
    // lastRequest starts at the message header, and it is answered with the framed canned bytes.
    std::optional<LoopbackServer::Reply> replyTo(const QByteArray &received)
    {
        lengthprefixed::FrameReader reader;
        reader.append(received);
        const std::optional<QByteArray> request = reader.takeMessage();
        if (!request)
            return std::nullopt;
        QMutexLocker lock(&m_lock);
        m_request = *request;
        return LoopbackServer::Reply{request->size() + 4, lengthprefixed::frame(m_answer), false};
    }

    mutable QMutex m_lock;
    QByteArray m_request;
    QByteArray m_answer;
    LoopbackServer m_server;
    TcpChannel m_channel{5s};
};

// An operation's call must return its results in the answer's order. Comparing the list with
// plainValues(answer) then checks that each out parameter lands in the right field.
struct OperationCase {
    const char *name;
    const char *service;
    const char *operation;
    Values request;  // the in parameters as the server reads them
    Values answer;   // "Result" and the out parameters as the server writes them
    // Calls the proxy; returns what the caller gets, in the order of the answer.
    std::function<QVariantList(ClientChannel &)> call;
};

// One row per proxy operation; name becomes the test name. GetSvrDataByID has a second row with a
// null parameter list and a failed result.
const OperationCase kOperations[] = {
    {"GetDateTimeExt", "sysComm", "GetDateTimeExt", {{Wire::String, kGuid}}, {{Wire::Boolean, true}, {Wire::DateTime, kServerTime}},
     [](ClientChannel &channel) {
         const auto result = SysCommProxy(channel, kClientId).GetDateTimeExt(kGuid);
         return QVariantList{result.Result, result.ADateTime};
     }},
    {"GetSystemData", "sysComm", "GetSystemData",
     {{Wire::String, kGuid}, {Wire::String, "SQL7"}, {Wire::String, "F01"}, {Wire::Variant, kParamList}, {Wire::String, "R"}},
     {{Wire::Boolean, true}, {Wire::Variant, kPacket}, {Wire::String, ""}},
     [](ClientChannel &channel) {
         const auto result = SysCommProxy(channel, kClientId).GetSystemData(kGuid, "SQL7", "F01", kParamList, "R");
         return QVariantList{result.Result, result.AData, result.ErrMsg};
     }},
    {"GetUserInfo", "sysComm", "GetUserInfo", {{Wire::String, kGuid}},
     {{Wire::Boolean, false}, {Wire::Variant, kNull}, {Wire::String, QStringLiteral("用户不存在")}},
     [](ClientChannel &channel) {
         const auto result = SysCommProxy(channel, kClientId).GetUserInfo(kGuid);
         return QVariantList{result.Result, result.AData, result.ErrMsg};
     }},
    {"GetAutoNumberID", "sysComm", "GetAutoNumberID", {{Wire::String, kGuid}, {Wire::String, "ORD"}, {Wire::Integer, -3}},
     {{Wire::Boolean, true}, {Wire::String, "ORD000042"}, {Wire::String, ""}},
     [](ClientChannel &channel) {
         // A negative count checks that the Int32 travels signed.
         const auto result = SysCommProxy(channel, kClientId).GetAutoNumberID(kGuid, "ORD", -3);
         return QVariantList{result.Result, result.AID, result.ErrMsg};
     }},
    {"WriteAccessLog", "sysComm", "WriteAccessLog", {{Wire::String, kGuid}, {Wire::String, "M12"}, {Wire::String, "A7"}},
     {{Wire::Boolean, false}, {Wire::String, "no log"}},
     [](ClientChannel &channel) {
         const auto result = SysCommProxy(channel, kClientId).WriteAccessLog(kGuid, "M12", "A7");
         return QVariantList{result.Result, result.ErrMsg};
     }},
    {"UserCanAccessData", "sysComm", "UserCanAccessData", {{Wire::String, kGuid}, {Wire::String, "R"}, {Wire::String, "P9"}},
     {{Wire::Boolean, true}, {Wire::Boolean, true}, {Wire::String, ""}},
     [](ClientChannel &channel) {
         const auto result = SysCommProxy(channel, kClientId).UserCanAccessData(kGuid, "R", "P9");
         return QVariantList{result.Result, result.ACan, result.ErrMsg};
     }},
    {"SaveSystemData", "sysComm", "SaveSystemData", {{Wire::String, kGuid}, {Wire::String, "D3"}, {Wire::Variant, kPacket}},
     {{Wire::Boolean, true}, {Wire::String, ""}},
     [](ClientChannel &channel) {
         const auto result = SysCommProxy(channel, kClientId).SaveSystemData(kGuid, "D3", kPacket);
         return QVariantList{result.Result, result.ErrMsg};
     }},
    {"GetSvrDataByID", "sysComm", "GetSvrDataByID", {{Wire::String, kGuid}, {Wire::String, "100214"}, {Wire::Variant, kParamList}},
     {{Wire::Boolean, true}, {Wire::Variant, kPacket}, {Wire::String, ""}},
     [](ClientChannel &channel) {
         const auto result = SysCommProxy(channel, kClientId).GetSvrDataByID(kGuid, "100214", kParamList);
         return QVariantList{result.Result, result.ADataList, result.ErrMsg};
     }},
    // Without parameters the list is null; a failed call still brings its out parameters.
    {"GetSvrDataByIDFailed", "sysComm", "GetSvrDataByID", {{Wire::String, kGuid}, {Wire::String, "888TCT"}, {Wire::Variant, kNull}},
     {{Wire::Boolean, false}, {Wire::Variant, kNull}, {Wire::String, QStringLiteral("查询失败")}},
     [](ClientChannel &channel) {
         const auto result = SysCommProxy(channel, kClientId).GetSvrDataByID(kGuid, "888TCT", kNull);
         return QVariantList{result.Result, result.ADataList, result.ErrMsg};
     }},
    {"Login", "SysLogin", "Login",
     {{Wire::String, "9998"}, {Wire::String, "7c2e85a1d04b96f3"}, {Wire::Integer, 8080}, {Wire::Boolean, true}, {Wire::Variant, 1}},
     {{Wire::Boolean, true}, {Wire::Variant, kPacket}, {Wire::String, ""}},
     [](ClientChannel &channel) {
         const auto result = SysLoginProxy(channel, kClientId).Login("9998", "7c2e85a1d04b96f3", 8080, true, 1);
         return QVariantList{result.Result, result.AData, result.AErrMsg};
     }},
    {"LogOut", "SysLogin", "LogOut", {{Wire::String, kGuid}}, {},
     [](ClientChannel &channel) {
         // LogOut returns nothing; its answer has no values, so the call yields an empty list.
         SysLoginProxy(channel, kClientId).LogOut(kGuid);
         return QVariantList{};
     }},
    {"GetSiteURL", "SysLogin", "GetSiteURL", {{Wire::String, "S1"}}, {{Wire::Boolean, true}, {Wire::String, "http://127.0.0.1/"}},
     [](ClientChannel &channel) {
         const auto result = SysLoginProxy(channel, kClientId).GetSiteURL("S1");
         return QVariantList{result.Result, result.AURL};
     }},
    {"GetDateTime", "SysLogin", "GetDateTime", {{Wire::String, kGuid}}, {{Wire::Boolean, false}, {Wire::DateTime, kServerTime}},
     [](ClientChannel &channel) {
         const auto result = SysLoginProxy(channel, kClientId).GetDateTime(kGuid);
         return QVariantList{result.Result, result.ADateTime};
     }},
};

// Each parameter gets its own RecordingServer and so its own port and channel.
class Operation : public testing::TestWithParam<OperationCase> {
protected:
    // Returns the text of the BinMessageError the call throws, or "no error". Any other exception
    // is not caught and fails the test.
    QString bareErrorOf(const QByteArray &answer)
    {
        m_server.answerWith(answer);
        try {
            GetParam().call(m_server.channel());
        } catch (const BinMessageError &error) {
            return QString::fromUtf8(error.what());
        }
        return QStringLiteral("no error");
    }

    RecordingServer m_server;
};

// After comparing the results, the recorded request is decoded. The header must carry kClientId,
// the service and the bare operation name, then each in parameter in order, and nothing may
// follow.
TEST_P(Operation, SendsItsNamesAndParametersAndReturnsTheAnswer)
{
    const OperationCase &operation = GetParam();
    m_server.answerWith(answerOf(operation.service, operation.operation, operation.answer));
    EXPECT_EQ(operation.call(m_server.channel()), plainValues(operation.answer));

    BinMessageReader request(m_server.lastRequest());
    EXPECT_EQ(request.message(), (BinMessage{BinMessageType::Message, kClientId, 0, operation.service, operation.operation}));
    for (const Value &parameter : operation.request)
        EXPECT_EQ(readValue(request, parameter.type), parameter.value);
    EXPECT_TRUE(request.atEnd());
}

// The class name and the text, non-ASCII included, must reach ServerException unchanged; a call
// that does not throw is a failure.
TEST_P(Operation, RaisesTheServersException)
{
    const QString text = QStringLiteral("Socket Error # 10061 会话不存在");
    m_server.answerWith(exceptionAnswer("EROSessionNotFound", text));
    try {
        GetParam().call(m_server.channel());
        ADD_FAILURE() << "no exception";
    } catch (const ServerException &error) {
        EXPECT_EQ(error.className(), "EROSessionNotFound");
        EXPECT_EQ(QString::fromUtf8(error.what()), text);
    }
}

// One byte short must fail with the prefix naming service and operation; one byte extra must
// report "1 bytes follow the last value". For LogOut the short answer cuts into the header itself.
TEST_P(Operation, CutOffOrOverlongAnswersAreBadAnswers)
{
    const OperationCase &operation = GetParam();
    const QByteArray answer = answerOf(operation.service, operation.operation, operation.answer);
    const QString prefix = QStringLiteral("bad answer to %1.%2: binary message, byte ").arg(operation.service, operation.operation);
    EXPECT_TRUE(bareErrorOf(answer.chopped(1)).startsWith(prefix)) << bareErrorOf(answer.chopped(1)).toStdString();
    EXPECT_TRUE(bareErrorOf(answer + "x").contains("1 bytes follow the last value")) << bareErrorOf(answer + "x").toStdString();
}

// The row name becomes the test name, which is why the failing GetSvrDataByID row has a name of
// its own: gtest needs unique names.
INSTANTIATE_TEST_SUITE_P(Table, Operation, testing::ValuesIn(kOperations),
                         [](const testing::TestParamInfo<OperationCase> &param) { return std::string(param.param.name); });

// Event and PollResponse messages are not answers and must raise BinMessageError, as must bytes
// that are no message at all.
TEST(Proxies, AnswersOfAnotherKindAreBadAnswers)
{
    RecordingServer server;
    for (const BinMessageType type : {BinMessageType::Event, BinMessageType::PollResponse}) {
        server.answerWith(BinMessageWriter({type, kClientId, 0, "NotifyEvent", "OnShutDown"}).bytes());
        EXPECT_THROW(SysCommProxy(server.channel(), kClientId).GetDateTimeExt(kGuid), BinMessageError);
    }
    server.answerWith("not a message");
    EXPECT_THROW(SysLoginProxy(server.channel(), kClientId).LogOut(kGuid), BinMessageError);
}

// Polls every 5 ms for up to 5 s and returns the final state, so the caller can assert on it.
bool waitForAnswer(const SysCommAsyncProxy &proxy)
{
    const QDeadlineTimer deadline(5s);
    while (!proxy.AnswerReceived() && !deadline.hasExpired())
        QThread::msleep(5);
    return proxy.AnswerReceived();
}

TEST(SysCommAsyncProxy, InvokeReturnsAtOnceAndRetrieveReadsTheAnswer)
{
    // The server holds its reply until the test releases the semaphore. AnswerReceived is
    // therefore still false right after the invoke, which shows the invoke does not wait for the
    // answer.
    QSemaphore answerAllowed;
    QByteArray received;
    const Values answer{{Wire::Boolean, false}, {Wire::Variant, kNull}, {Wire::String, QStringLiteral("保存失败")}};
    LoopbackServer server([&](const QByteArray &bytes) -> std::optional<LoopbackServer::Reply> {
        lengthprefixed::FrameReader reader;
        reader.append(bytes);
        const std::optional<QByteArray> request = reader.takeMessage();
        // The 5000 ms limit keeps the server callback from blocking forever if the test stops
        // before the release.
        if (!request || !answerAllowed.tryAcquire(1, 5000))
            return std::nullopt;
        received = *request;
        return LoopbackServer::Reply{request->size() + 4, lengthprefixed::frame(answerOf("sysComm", "GetSvrDataByID", answer)), false};
    });
    TcpChannel channel(5s);
    channel.setAddress(QStringLiteral("127.0.0.1"), server.port());
    SysCommAsyncProxy proxy(channel, kClientId);

    EXPECT_FALSE(proxy.AnswerReceived());
    proxy.InvokeGetSvrDataByID(kGuid, "100207", kPacket);
    EXPECT_FALSE(proxy.AnswerReceived());
    answerAllowed.release();
    ASSERT_TRUE(waitForAnswer(proxy));
    const SysCommProxy::GetSvrDataByIDResult result = proxy.RetrieveGetSvrDataByID();
    // Fields are listed as Result, ADataList, ErrMsg, the order of the answer table.
    EXPECT_EQ((QVariantList{result.Result, result.ADataList, result.ErrMsg}), plainValues(answer));

    BinMessageReader request(received);
    EXPECT_EQ(request.message().messageName, "GetSvrDataByID");
    EXPECT_EQ(request.readAnsiString(), kGuid);
    EXPECT_EQ(request.readAnsiString(), "100207");
    EXPECT_EQ(request.readVariant(), QVariant(kPacket));
    EXPECT_TRUE(request.atEnd());

    // The answer is taken once.
    EXPECT_FALSE(proxy.AnswerReceived());
    EXPECT_THROW(proxy.RetrieveGetSvrDataByID(), std::logic_error);
}

TEST(SysCommAsyncProxy, EveryInvokeKeepsItsAnswerUntilRetrievedInOrder)
{
    // The server numbers its answers in ErrMsg as "1", "2", "3". The counter is atomic because the
    // server callback raises it while the test thread reads it.
    std::atomic<int> served = 0;
    LoopbackServer server([&](const QByteArray &bytes) -> std::optional<LoopbackServer::Reply> {
        lengthprefixed::FrameReader reader;
        reader.append(bytes);
        const std::optional<QByteArray> request = reader.takeMessage();
        if (!request)
            return std::nullopt;
        const Values answer{{Wire::Boolean, true}, {Wire::Variant, kNull}, {Wire::String, QString::number(++served)}};
        return LoopbackServer::Reply{request->size() + 4, lengthprefixed::frame(answerOf("sysComm", "GetSvrDataByID", answer)), false};
    });
    TcpChannel channel(5s);
    channel.setAddress(QStringLiteral("127.0.0.1"), server.port());
    SysCommAsyncProxy proxy(channel, kClientId);

    // Each invoke waits until the server has served it before the next one goes out, so the
    // answers are numbered in invoke order.
    for (int invoke = 1; invoke <= 3; ++invoke) {
        proxy.InvokeGetSvrDataByID(kGuid, "888802", kPacket);
        const QDeadlineTimer deadline(5s);
        while (served < invoke && !deadline.hasExpired())
            QThread::msleep(5);
    }
    ASSERT_TRUE(waitForAnswer(proxy));
    // All three answers are kept until retrieved, and retrieves hand them back first in, first
    // out.
    EXPECT_EQ(proxy.Outstanding(), 3);
    for (const char *expected : {"1", "2", "3"})
        EXPECT_EQ(proxy.RetrieveGetSvrDataByID().ErrMsg, QLatin1String(expected));
    EXPECT_EQ(proxy.Outstanding(), 0);
    EXPECT_FALSE(proxy.AnswerReceived());
}

TEST(SysCommAsyncProxy, TransportErrorsComeWithTheRetrieve)
{
    // Listening on port 0 obtains a free port; closing the server leaves nothing listening there.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    const quint16 port = closed.serverPort();
    closed.close();
    TcpChannel channel(5s);
    channel.setAddress(QStringLiteral("127.0.0.1"), port);
    SysCommAsyncProxy proxy(channel, kClientId);
    proxy.InvokeGetSvrDataByID(kGuid, "100214", kNull);
    // A failed send still counts as an answer received; the ChannelError, whose text carries
    // 10061, comes only with the retrieve.
    ASSERT_TRUE(waitForAnswer(proxy));
    try {
        proxy.RetrieveGetSvrDataByID();
        ADD_FAILURE() << "no exception";
    } catch (const ChannelError &error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains("10061")) << error.what();
    }
}

}  // namespace
