// The fuzzing corpus replayed through the fuzz entries, so that ordinary builds run it too.

#include "DescriptionFuzzEntry.h"
#include "SysInfoFuzzEntry.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

class SysInfoCorpusTest : public testing::Test {
protected:
    void SetUp() override
    {
        const QDir corpus(ZOR_SYSINFO_CORPUS);
        for (const QString &name : corpus.entryList(QDir::Files)) {
            QFile seed(corpus.filePath(name));
            ASSERT_TRUE(seed.open(QIODevice::ReadOnly)) << name.toStdString();
            m_seeds.append({name.toStdString(), seed.readAll()});
        }
        ASSERT_FALSE(m_seeds.isEmpty()) << "no seeds in " << corpus.path().toStdString();
    }

    static const std::uint8_t *data(const QByteArray &bytes)
    {
        return reinterpret_cast<const std::uint8_t *>(bytes.constData());
    }

    QList<std::pair<std::string, QByteArray>> m_seeds;
};

TEST_F(SysInfoCorpusTest, EverySeedPassesTheReaders)
{
    for (const auto &[name, bytes] : m_seeds) {
        SCOPED_TRACE(name);
        FuzzSysInfo(data(bytes), std::size_t(bytes.size()));
    }
}

TEST_F(SysInfoCorpusTest, EverySeedDumpsToADescriptionThatCreatesIt)
{
    for (const auto &[name, bytes] : m_seeds)
        EXPECT_TRUE(FuzzSysInfoDescription(data(bytes), std::size_t(bytes.size()))) << name;
}

}  // namespace
