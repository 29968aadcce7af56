// Server events from the sandbox to the terminal's event receiver: settlement, broadcasts and
// shutdown orders, polled over HTTP and TCP and pushed over SuperTCP on the event port.

#include "sandbox/SandboxSeed.h"
#include "serverlink/EventReceiver.h"
#include "serverlink/HttpChannel.h"
#include "serverlink/TcpChannel.h"
#include "tests/sandbox/RecordingSink.h"
#include "tests/sandbox/RunningSandbox.h"
#include "tests/sandbox/SandboxClient.h"

#include <gtest/gtest.h>


namespace {

using namespace std::chrono_literals;

// A logged-in terminal with its event receiver: on SuperTCP the link's own event channel on the
// event port, on HTTP and TCP a channel of its own to the request port.
class Terminal {
public:
    // Logging in comes before the receiver is built because the receiver takes the link's client
    // id. The constructor then waits for the sandbox's event hub to list that id, so an event
    // raised right after construction is not missed while registration is still under way.
    Terminal(RunningSandbox &sandbox, const Transport &transport, const QString &user = demo::kRealUser)
        : client(sandbox, transport)
    {
        EXPECT_TRUE(client.login(user, demo::kPassword).Result);
        // Events land in sink, which the tests read back with waitFor. The channel comes from
        // eventChannel and so depends on the transport.
        receiver = std::make_unique<EventReceiver>(eventChannel(sandbox, transport), client.link.clientId(), sink,
                                                   QStringLiteral("SysLogin"), 100ms);
        receiver->Activate();
        waitUntilRegistered(sandbox);
    }

    SandboxClient client;
    // Holds every event this terminal's receiver delivers. The tests compare the size of waitFor's
    // list with the count they asked for, so both a missing event and an extra one fail.
    RecordingSink sink;

private:
    // Events go only to registered clients, and the receiver registers on its own thread.
    void waitUntilRegistered(RunningSandbox &sandbox)
    {
        // Checks every 10 ms for up to five seconds. Each check runs through sandbox.run, so the
        // hub is read on the server's side.
        const QDeadlineTimer deadline(5s);
        bool registered = false;
        while (!registered && !deadline.hasExpired()) {
            sandbox.run([&](SandboxServer &server) { registered = server.eventHub().isRegistered(client.link.clientId()); });
            QThread::msleep(10);
        }
        // A timeout fails the test but does not end the constructor, so the test goes on and its
        // own event waits fail after it.
        EXPECT_TRUE(registered);
    }

    ClientChannel &eventChannel(const RunningSandbox &sandbox, const Transport &transport)
    {
        // Case 1 reuses the link's SupertCPChTick, pointed at the event port. Case 2 and the
        // default configure this object's own TcpChannel or HttpChannel, aimed at the request
        // ports.
        switch (transport.channelType) {
        case 2:
            tcp.setAddress(QStringLiteral("127.0.0.1"), sandbox.tcpPort());
            return tcp;
        case 1:
            client.link.SupertCPChTick.setAddress(QStringLiteral("127.0.0.1"), sandbox.eventPort());
            return client.link.SupertCPChTick;
        default:
            http.setTargetUrl(ServerAddress(QStringLiteral("127.0.0.1"), sandbox.httpPort()));
            return http;
        }
    }

    // Only the channel that matches the transport is configured. Both live as members so the
    // reference handed to the receiver stays valid for as long as the receiver runs.
    HttpChannel http;
    TcpChannel tcp;

public:
    std::unique_ptr<EventReceiver> receiver;  // last: stops before the channels go
};

// Every test gets a fresh sandbox, built before the test body and so before its Terminals.
class EventsOverEachTransport : public testing::TestWithParam<Transport> {
protected:
    RunningSandbox sandbox;
};

// One run per entry of kTransports, named after the transport so a failure shows which one broke.
INSTANTIATE_TEST_SUITE_P(Sandbox, EventsOverEachTransport, testing::ValuesIn(kTransports),
                         [](const testing::TestParamInfo<Transport> &transport) { return std::string(transport.param.name); });

TEST_P(EventsOverEachTransport, ASettledOrderTellsItsCustomer)
{
    Terminal terminal(sandbox, GetParam());
    Terminal otherCustomer(sandbox, GetParam(), demo::kPracticeUser);
    // Places one order by saving a delta built on the 888800 dataset. Moving the clock 61 seconds
    // is what lets it settle, and exactly one event must follow.
    ClientDataSet order = terminal.client.table("888800");
    order.AppendRecord({0, demo::kRealCustomer, 4, "GBPUSD", 0, 100.0, 0.0, 0.0, QVariant(), 1, "checksum"});
    ASSERT_TRUE(terminal.client.save("888802", order.Delta()).Result);
    sandbox.run([](SandboxServer &server) { server.advanceClock(61); });

    const QList<RecordingSink::Event> events = terminal.sink.waitFor(1);
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].name, QStringLiteral("OnSendMessage"));
    EXPECT_EQ(events[0].type, QStringLiteral("WM_BILL_OVER"));
    // The settlement notice is addressed to this client's own guid.
    EXPECT_EQ(events[0].clientId, terminal.client.guid());

    // The broadcast acts as a barrier. Once the other customer has it, the test relies on anything
    // sent to them earlier having arrived, so a count of one shows no settlement reached them.
    sandbox.run([](SandboxServer &server) { server.service().broadcast(QStringLiteral("barrier"), QString(), QString()); });
    const QList<RecordingSink::Event> others = otherCustomer.sink.waitFor(1);
    ASSERT_EQ(others.size(), 1);
    EXPECT_EQ(others[0].message, QStringLiteral("系统广播")) << "the other customer hears of no settlement of ours";
}

TEST_P(EventsOverEachTransport, ABroadcastCarriesItsNewRowsToEveryClient)
{
    Terminal terminal(sandbox, GetParam());
    // broadcast takes a theme, content and a third string. The first two come back as ctheme and
    // ccontent in the event's data rows.
    sandbox.run([](SandboxServer &server) { server.service().broadcast(QStringLiteral("停市通知"), QStringLiteral("明日休市"), QStringLiteral("运营")); });
    const QList<RecordingSink::Event> events = terminal.sink.waitFor(1);
    ASSERT_EQ(events.size(), 1);
    // A broadcast is addressed to "*" rather than to one client id.
    EXPECT_EQ(events[0].clientId, QStringLiteral("*"));
    EXPECT_EQ(events[0].message, QStringLiteral("系统广播"));
    EXPECT_EQ(events[0].type, QStringLiteral("WM_NOTICE"));
    ClientDataSet rows;
    // The event carries a serialized dataset. SetData rebuilds it so the new row can be read.
    rows.SetData(events[0].data.toByteArray());
    ASSERT_EQ(rows.RecordCount(), 1);
    EXPECT_EQ(rows.FieldByName("ctheme").AsString(), QStringLiteral("停市通知"));
    EXPECT_EQ(rows.FieldByName("ccontent").AsString(), QStringLiteral("明日休市"));
    // Query 100312 with a null SetActive lists the stored notices. Four of them shows the
    // broadcast was stored as well as pushed.
    EXPECT_EQ(terminal.client.table("100312", MakeParams({{"SetActive", FieldType::String, QVariant()}})).RecordCount(), 4)
        << "stored beside the three seeded ones";
}

TEST_P(EventsOverEachTransport, AShutdownReachesOnlyTheClientItNames)
{
    Terminal named(sandbox, GetParam());
    Terminal other(sandbox, GetParam());
    const QString target = named.client.guid();
    // Both calls run in one sandbox step with the shutdown first, so on the named terminal the
    // barrier follows the shutdown.
    sandbox.run([&](SandboxServer &server) {
        server.service().shutDown(target, QStringLiteral("maintenance"));
        server.service().broadcast(QStringLiteral("barrier"), QString(), QString());
    });
    // The named terminal gets the shutdown and then the barrier. The other terminal gets only the
    // barrier, which shows the shutdown stayed with its target.
    const QList<RecordingSink::Event> namedEvents = named.sink.waitFor(2);
    ASSERT_EQ(namedEvents.size(), 2);
    EXPECT_EQ(namedEvents[0].name, QStringLiteral("OnShutDown"));
    EXPECT_EQ(namedEvents[0].clientId, target);
    const QList<RecordingSink::Event> otherEvents = other.sink.waitFor(1);
    ASSERT_EQ(otherEvents.size(), 1);
    EXPECT_EQ(otherEvents[0].name, QStringLiteral("OnSendMessage")) << "only the barrier";
}

}  // namespace
