// The catalogue read from real files in a temporary folder, and the shipped "Chart.ind".

#include "formula/TIndicators.h"
#include "tests/formula/FormulaFixtures.h"
#include "tests/support/GeneratedBars.h"
#include "tests/support/TestPaths.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The template's %1 is filled with the encoding named in the XML declaration. Only indicators
// under ChartIndicators are read, so NOT is never found. The unnamed parameter and unnamed series
// of MA are dropped, the second entry repeats MA's name in lower case and its parameters carry an
// unregistered class type, so three indicators load.
const char *const kCatalogue = R"(<?xml version="1.0" encoding="%1"?>
<Root>
  <Other><Indicator><SName>NOT</SName></Indicator></Other>
  <ChartIndicators>
    <Indicator>
      <GroupName>趋向类指标</GroupName><SName>MA</SName><STitle>均线</STitle><MainWin>true</MainWin>
      <SProgram>MA1:MA(CLOSE,N);</SProgram>
      <Parameters>(TIndParas)
        <P><SName>N</SName><VRangeS>1</VRangeS><VRangeE>100</VRangeE><Value>10</Value><VDefault>5</VDefault></P>
        <P><STitle>no name</STitle></P>
      </Parameters>
      <Serieses>(TIndSeries)<S><SName>MA1</SName><STitle>均线1</STitle></S><S/></Serieses>
    </Indicator>
    <Indicator><SName>ma</SName><STitle>second</STitle>
      <Parameters>(TWrong)<P><SName>X</SName></P></Parameters>
    </Indicator>
    <Indicator><SName>CDP</SName><SProgram>X:C;</SProgram></Indicator>
  </ChartIndicators>
</Root>
)";

// Writes the catalogue template in a chosen encoding and loads it through the same reader the
// program uses.
class CatalogueTest : public testing::Test {
protected:
    QString write(const QString &name, const char *encoding)
    {
        // The declaration states the same encoding the bytes are written in, so the reader has to
        // decode the file by its declaration.
        const QString text = QString::fromUtf8(kCatalogue).arg(QString::fromLatin1(encoding));
        QStringEncoder encoder(encoding);
        QFile file(m_dir.filePath(name));
        // EXPECT, not ASSERT, because gtest's ASSERT macros can only return from functions that
        // return void.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(encoder.encode(text));
        // Returns the full path, which LoadFromFile takes.
        return file.fileName();
    }

    QTemporaryDir m_dir;
    TIndicators m_catalogue;
};

// Both loads go into the same catalogue, and the count stays 3 with a single message, so each load
// replaces the items and messages instead of adding to them.
TEST_F(CatalogueTest, ReadsIndicatorsAndDropsUnnamedEntries)
{
    for (const char *encoding : {"UTF-8", "GBK"}) {
        SCOPED_TRACE(encoding);
        m_catalogue.LoadFromFile(write(QStringLiteral("Chart-%1.ind").arg(QString::fromLatin1(encoding)), encoding));
        ASSERT_EQ(m_catalogue.Count(), 3);
        const TIndicator &ma = m_catalogue.ItemAt(0);
        EXPECT_EQ(ma.STitle, QStringLiteral("均线"));
        EXPECT_EQ(ma.GroupName, QStringLiteral("趋向类指标"));
        EXPECT_TRUE(ma.MainWin);
        // Of MA's two parameters and two series, only the named ones are kept.
        ASSERT_EQ(ma.Parameters.Count(), 1);
        ASSERT_EQ(ma.Serieses.Count(), 1);
        EXPECT_EQ(ma.Serieses.ItemAt(0).STitle, QStringLiteral("均线1"));
        // A Parameters block of an unregistered class type gives no parameters at all and leaves
        // one load message.
        EXPECT_EQ(m_catalogue.ItemAt(1).Parameters.Count(), 0);
        EXPECT_EQ(m_catalogue.LoadMessages(),
                  QStringList{QStringLiteral("unregistered classtype encountered in Parameters")});
    }
}

TEST_F(CatalogueTest, LooksUpNamesAndBuildsTheFormulaText)
{
    m_catalogue.LoadFromFile(write(QStringLiteral("Chart.ind"), "UTF-8"));
    // Name lookup ignores case and returns the first match, so "ma" finds MA at index 0, not the
    // later "ma".
    EXPECT_EQ(m_catalogue.IndexOfName(QStringLiteral("ma")), 0);
    EXPECT_EQ(m_catalogue.FindByName(QStringLiteral("Cdp")), &m_catalogue.ItemAt(2));
    EXPECT_EQ(m_catalogue.FindByName(QStringLiteral("NOT")), nullptr);
    // The formula text is TECHNAME, TECHTITLE, one INPUT per parameter, then the program, each
    // ended by \r\n; INPUT takes VRangeS, VRangeE, VDefault and Value in that order, giving
    // INPUT(1,100,5,10).
    EXPECT_EQ(m_catalogue.ItemAt(0).FormulaText(),
              QStringLiteral("TECHNAME:=MA;\r\nTECHTITLE:=均线;\r\nN:=INPUT(1,100,5,10);\r\nMA1:MA(CLOSE,N);\r\n"));
    // CDP has no title and no parameters, so TECHTITLE is left empty and no INPUT line is written.
    EXPECT_EQ(m_catalogue.ItemAt(2).FormulaText(), QStringLiteral("TECHNAME:=CDP;\r\nTECHTITLE:=;\r\nX:C;\r\n"));
}

TEST_F(CatalogueTest, AMissingFileKeepsTheCatalogueAndItsFileName)
{
    const QString path = write(QStringLiteral("Chart.ind"), "UTF-8");
    m_catalogue.LoadFromFile(path);
    // Loading a file that does not exist keeps both the loaded items and the remembered file name.
    m_catalogue.LoadFromFile(m_dir.filePath(QStringLiteral("missing.ind")));
    EXPECT_EQ(m_catalogue.Count(), 3);
    EXPECT_EQ(m_catalogue.FileName(), path);
    m_catalogue.ItemAt(0).STitle = QStringLiteral("changed");
    // Called without a path, LoadFromFile reloads the remembered file, which undoes the edit made
    // through ItemAt.
    m_catalogue.LoadFromFile();
    EXPECT_EQ(m_catalogue.ItemAt(0).STitle, QStringLiteral("均线"));
}

TEST_F(CatalogueTest, AssignCopiesPropertiesAndCollections)
{
    m_catalogue.LoadFromFile(write(QStringLiteral("Chart.ind"), "UTF-8"));
    TIndicators copy;
    // Assign copies nested collections as well as plain properties, so the copy's formula text,
    // flags and series match the source.
    copy.Assign(m_catalogue);
    ASSERT_EQ(copy.Count(), 3);
    EXPECT_EQ(copy.ItemAt(0).FormulaText(), m_catalogue.ItemAt(0).FormulaText());
    EXPECT_TRUE(copy.ItemAt(0).MainWin);
    EXPECT_EQ(copy.ItemAt(0).Serieses.Count(), 1);
}

TEST(ShippedCatalogue, EveryIndicatorCompilesAndRunsOnGeneratedBars)
{
    TIndicators catalogue;
    catalogue.LoadFromFile(BuiltFile(QStringLiteral("Chart.ind")));
    // The shipped catalogue must hold at least 24 indicators, including each of the named
    // classics.
    ASSERT_GE(catalogue.Count(), 24);
    for (const char *name : {"BOLL", "DMI", "KDJ", "W&R", "BIAS", "MACD", "CCI", "CR", "MA", "RSI", "ROC", "PSY"})
        EXPECT_NE(catalogue.FindByName(QString::fromLatin1(name)), nullptr) << name;
    const GeneratedBars bars = GeneratedBars::Make(1500);
    for (int i = 0; i < catalogue.Count(); ++i) {
        const TIndicator &indicator = catalogue.ItemAt(i);
        SCOPED_TRACE(indicator.SName.toStdString());
        // A fresh engine for each indicator, so it starts with only the generated bars and none of
        // the series from the indicator before it.
        FormulaEngine f;
        bars.LoadInto(f.engine);
        ASSERT_TRUE(f.engine.CompileText(indicator.FormulaText())) << f.engine.LastError().toStdString();
        // Execute returns how many compiled lines ran, so equality means every line ran on the
        // 1500 bars.
        EXPECT_EQ(f.engine.Execute(), f.engine.CompiledLines().size()) << f.engine.LastError().toStdString();
        EXPECT_TRUE(f.messages.shown.isEmpty());
        // Each declared series must come out as one output and be findable by its name after the
        // run.
        EXPECT_EQ(f.engine.Outputs().size(), indicator.Serieses.Count());
        EXPECT_FALSE(indicator.GroupName.isEmpty());
        for (int s = 0; s < indicator.Serieses.Count(); ++s)
            EXPECT_NE(f.engine.FindSeries(indicator.Serieses.ItemAt(s).SName), nullptr);
    }
}

}  // namespace
