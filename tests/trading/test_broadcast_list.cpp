// Stepping through broadcasts: when a step must ask the server first, merging what it sends,
// and what the window shows of a message.

#include "sandbox/QueryCatalogue.h"
#include "trading/BroadcastList.h"

#include <gtest/gtest.h>

namespace {

// Messages numbered by "Pid", an hour apart in the order of their numbers.
QByteArray messagesNumbered(const QList<int> &pids, const QString &content = QStringLiteral("text"))
{
    // Each row holds the number, a send time of a fixed second plus that many hours (pid 10 gives
    // base + 36000), the subject "subject N", the content and the sender. That is the column order
    // the broadcast packet is built from.
    QList<QVariantList> rows;
    for (int pid : pids)
        rows.append({pid, 1'700'000'000 + pid * 3600, QStringLiteral("subject %1").arg(pid), content, QStringLiteral("系统")});
    return QueryCatalogue::broadcastPacket(rows);
}

// Starts from an empty data set and merges one packet, so every test list arrives through the same
// merge used for server replies.
ClientDataSet loaded(const QList<int> &pids)
{
    ClientDataSet messages;
    MergeBroadcasts(messages, messagesNumbered(pids));
    return messages;
}

TEST(BroadcastList, AStepAsksTheServerOnlyBeyondTheEndsOfWhatIsLoaded)
{
    struct Case {
        const char *what;
        int recNo;
        BroadcastStep step;
        std::optional<std::pair<QString, QString>> fetch;  // parameter, Pid
    };
    // With 10, 20 and 30 loaded, only an older step from record 1 or a newer step from record 3
    // needs the server. The fetch names the loaded end as "First" with Pid 10 or "Last" with Pid
    // 30.
    const Case cases[] = {
        {"older from the first", 1, BroadcastStep::Older, std::pair{QStringLiteral("First"), QStringLiteral("10")}},
        {"newer from the first", 1, BroadcastStep::Newer, std::nullopt},
        {"older from the middle", 2, BroadcastStep::Older, std::nullopt},
        {"newer from the last", 3, BroadcastStep::Newer, std::pair{QStringLiteral("Last"), QStringLiteral("30")}},
    };
    for (const Case &c : cases) {
        // A fresh set for each case, since SetRecNo moves the cursor that FetchBeforeStep reads.
        ClientDataSet messages = loaded({10, 20, 30});
        messages.SetRecNo(c.recNo);
        const std::optional<BroadcastFetch> fetch = FetchBeforeStep(messages, c.step);
        ASSERT_EQ(fetch.has_value(), c.fetch.has_value()) << c.what;
        if (fetch) {
            EXPECT_EQ(fetch->parameter, c.fetch->first) << c.what;
            EXPECT_EQ(fetch->pid, c.fetch->second) << c.what;
        }
    }

    // With nothing loaded, a step asks for everything, and SetFetchParameter turns that into a
    // single "SetActive" parameter holding an invalid QVariant.
    ClientDataSet nothing;
    const std::optional<BroadcastFetch> load = FetchBeforeStep(nothing, BroadcastStep::Newer);
    ASSERT_TRUE(load.has_value());
    EXPECT_TRUE(load->loadsAll());
    ClientDataSet query;
    SetFetchParameter(query, *load);
    ASSERT_EQ(query.Params().Count(), 1);
    EXPECT_EQ(query.Params()[0].name, QStringLiteral("SetActive"));
    EXPECT_FALSE(query.Params()[0].value.isValid()) << "no value";
}

TEST(BroadcastList, MergingAddsOnlyNewMessagesInTimeOrderAndStaysOnTheCurrentOne)
{
    ClientDataSet messages = loaded({20, 30});
    messages.Last();
    // Of 5, 10, 20, 30 and 40, only 5, 10 and 40 are new, so the count is 3. The cursor stays on
    // 30, which is fourth of five in time order and reads "4/5 " with a trailing space.
    EXPECT_EQ(MergeBroadcasts(messages, messagesNumbered({5, 10, 20, 30, 40})), 3) << "20 and 30 are there already";
    EXPECT_EQ(messages.RecordCount(), 5);
    EXPECT_EQ(messages.FieldByName("Pid").AsInteger(), 30);
    EXPECT_EQ(CurrentBroadcast(messages)->position, QStringLiteral("4/5 "));

    // StepFrom first finds the message by Pid, then steps; from 20 the older one is 10.
    EXPECT_TRUE(StepFrom(messages, QStringLiteral("20"), BroadcastStep::Older));
    EXPECT_EQ(messages.FieldByName("Pid").AsInteger(), 10);
    // From the oldest message it returns false but still leaves the cursor on the Pid it found. An
    // unknown Pid also returns false.
    EXPECT_FALSE(StepFrom(messages, QStringLiteral("5"), BroadcastStep::Older)) << "nothing before the first";
    EXPECT_EQ(messages.FieldByName("Pid").AsInteger(), 5) << "stays on it";
    EXPECT_FALSE(StepFrom(messages, QStringLiteral("99"), BroadcastStep::Newer));
}

TEST(BroadcastList, TheCurrentMessageIsShownAsTextAlsoWhenWrittenAsRichText)
{
    ClientDataSet messages;
    // An empty set yields no view at all rather than an empty one.
    EXPECT_FALSE(CurrentBroadcast(messages).has_value());
    // Rich text content: the font table and the bold switches drop out, and each \par becomes a
    // line break. The trailing \par is why the result is trimmed.
    MergeBroadcasts(messages, messagesNumbered({7}, QStringLiteral(R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}\f0 Market \b closed\b0\par Monday\par})")));
    const std::optional<BroadcastView> view = CurrentBroadcast(messages);
    ASSERT_TRUE(view.has_value());
    EXPECT_EQ(view->content.trimmed(), QStringLiteral("Market closed\nMonday"));
    EXPECT_EQ(view->subject, QStringLiteral("subject 7"));
    EXPECT_EQ(view->sender, QStringLiteral("系统"));
    EXPECT_EQ(view->position, QStringLiteral("1/1 "));
    EXPECT_FALSE(view->time.isEmpty());
}

}  // namespace
