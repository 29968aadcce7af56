// The fuzzing corpus replayed through the fuzz entries, so that ordinary builds run it too.

#include "tests/fuzz/BinMessageFuzzEntry.h"
#include "tests/fuzz/ChartReplyFuzzEntry.h"
#include "tests/fuzz/DataPacketFuzzEntry.h"
#include "tests/fuzz/DescriptionFuzzEntry.h"
#include "tests/fuzz/EventsDataFuzzEntry.h"
#include "tests/fuzz/FeedLinesFuzzEntry.h"
#include "tests/fuzz/FormulaFuzzEntry.h"
#include "tests/fuzz/RtfFuzzEntry.h"
#include "tests/fuzz/SysInfoFuzzEntry.h"
#include "tests/support/TestPaths.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// The seeds of one corpus folder.
class CorpusTest : public testing::Test {
protected:
    // Only stores the folder; the seeds are read in SetUp, where a failed ASSERT stops the test
    // before its body runs.
    explicit CorpusTest(const QString &folder)
        : m_folder(folder)
    {
    }

    void SetUp() override
    {
        // Every regular file in the folder is one seed, read whole. QDir sorts entries by name by
        // default, so the seeds replay in the same order on every run.
        const QDir corpus(m_folder);
        for (const QString &name : corpus.entryList(QDir::Files)) {
            QFile seed(corpus.filePath(name));
            // A seed that cannot be opened fails the test, and the failure names the seed.
            ASSERT_TRUE(seed.open(QIODevice::ReadOnly)) << name.toStdString();
            m_seeds.append({name.toStdString(), seed.readAll()});
        }
        // A missing or empty folder fails the test instead of passing with nothing replayed.
        ASSERT_FALSE(m_seeds.isEmpty()) << "no seeds in " << corpus.path().toStdString();
    }

    // The fuzz entries take libFuzzer's pointer and size. This views the array's own bytes, so the
    // pointer is valid only while `bytes` lives.
    static const std::uint8_t *data(const QByteArray &bytes)
    {
        return reinterpret_cast<const std::uint8_t *>(bytes.constData());
    }

    QString m_folder;
    // Each seed's name is kept as a std::string for SCOPED_TRACE and the `<<` failure messages.
    QList<std::pair<std::string, QByteArray>> m_seeds;
};

// Each fixture below only fixes its corpus folder under the test sources. TEST_F needs a default
// constructor, which the base class lacks.
class SysInfoCorpusTest : public CorpusTest {
protected:
    SysInfoCorpusTest()
        : CorpusTest(TestSource(QStringLiteral("fuzz/corpus/sysinfo")))
    {
    }
};

class DataPacketCorpusTest : public CorpusTest {
protected:
    DataPacketCorpusTest()
        : CorpusTest(TestSource(QStringLiteral("fuzz/corpus/datapacket")))
    {
    }
};

class BinMessageCorpusTest : public CorpusTest {
protected:
    BinMessageCorpusTest()
        : CorpusTest(TestSource(QStringLiteral("fuzz/corpus/binmessage")))
    {
    }
};

class EventsDataCorpusTest : public CorpusTest {
protected:
    EventsDataCorpusTest()
        : CorpusTest(TestSource(QStringLiteral("fuzz/corpus/eventsdata")))
    {
    }
};

class FormulaCorpusTest : public CorpusTest {
protected:
    FormulaCorpusTest()
        : CorpusTest(TestSource(QStringLiteral("fuzz/corpus/formula")))
    {
    }
};

class RtfCorpusTest : public CorpusTest {
protected:
    RtfCorpusTest()
        : CorpusTest(TestSource(QStringLiteral("fuzz/corpus/rtf")))
    {
    }
};

class ChartReplyCorpusTest : public CorpusTest {
protected:
    ChartReplyCorpusTest()
        : CorpusTest(TestSource(QStringLiteral("fuzz/corpus/chartreply")))
    {
    }
};

class FeedLinesCorpusTest : public CorpusTest {
protected:
    FeedLinesCorpusTest()
        : CorpusTest(TestSource(QStringLiteral("fuzz/corpus/feedlines")))
    {
    }
};

TEST_F(SysInfoCorpusTest, EverySeedPassesTheReaders)
{
    // No result is checked here. SCOPED_TRACE tags any gtest failure raised while this seed runs
    // with its name; otherwise the seed only has to get through the readers.
    for (const auto &[name, bytes] : m_seeds) {
        SCOPED_TRACE(name);
        FuzzSysInfo(data(bytes), std::size_t(bytes.size()));
    }
}

TEST_F(SysInfoCorpusTest, EverySeedDumpsToADescriptionThatCreatesIt)
{
    // EXPECT rather than ASSERT, so every seed is replayed and each failing one is reported by
    // name.
    for (const auto &[name, bytes] : m_seeds)
        EXPECT_TRUE(FuzzSysInfoDescription(data(bytes), std::size_t(bytes.size()))) << name;
}

TEST_F(DataPacketCorpusTest, EverySeedThatReadsIsWrittenTheSame)
{
    for (const auto &[name, bytes] : m_seeds)
        EXPECT_TRUE(FuzzDataPacket(data(bytes), std::size_t(bytes.size()))) << name;
}

TEST_F(BinMessageCorpusTest, EverySeedThatReadsIsWrittenTheSame)
{
    for (const auto &[name, bytes] : m_seeds)
        EXPECT_TRUE(FuzzBinMessage(data(bytes), std::size_t(bytes.size()))) << name;
}

TEST_F(EventsDataCorpusTest, EverySeedSplitsAndEveryEventThatReadsIsWrittenTheSame)
{
    for (const auto &[name, bytes] : m_seeds)
        EXPECT_TRUE(FuzzEventsData(data(bytes), std::size_t(bytes.size()))) << name;
}

TEST_F(FormulaCorpusTest, EverySeedIsRefusedOrRunsWithinTheSeries)
{
    for (const auto &[name, bytes] : m_seeds)
        EXPECT_TRUE(FuzzFormula(data(bytes), std::size_t(bytes.size()))) << name;
}

TEST_F(RtfCorpusTest, EverySeedReadsToNoMoreCharactersThanItHasBytes)
{
    for (const auto &[name, bytes] : m_seeds)
        EXPECT_TRUE(FuzzRtf(data(bytes), std::size_t(bytes.size()))) << name;
}

TEST_F(ChartReplyCorpusTest, EverySeedKeepsOnlyWholeLiveBarsThatWriteBackTheSame)
{
    for (const auto &[name, bytes] : m_seeds)
        EXPECT_TRUE(FuzzChartReply(data(bytes), std::size_t(bytes.size()))) << name;
}

TEST_F(FeedLinesCorpusTest, EverySeedGivesWellFormedTicksWhateverTheChunks)
{
    for (const auto &[name, bytes] : m_seeds)
        EXPECT_TRUE(FuzzFeedLines(data(bytes), std::size_t(bytes.size()))) << name;
}

}  // namespace
