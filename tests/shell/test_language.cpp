/*
 * Tests TLanguage and the process-wide LanguageText cache it fills. TLanguage loads a language
 * pack stored as a DataPacket and looks texts up either by number or by form, collection and
 * component. PackBytes builds packs in memory with the shipped column layout; the LanguageTest
 * fixture writes one into a temporary installation and opens it, while ShippedPack checks the pack
 * the build produces. The tests cover duplicate and unreadable numbers, missing language columns,
 * damaged or empty packs, refresh and lifetime of the cache, and cache reads from another thread
 * while the language changes.
 */
#include "dataset/DataPacket.h"
#include "shell/ULanguage.h"
#include "tests/support/TempInstallation.h"
#include "tests/support/TestPaths.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

struct PackRow {
    // A QVariant, so a test can store the number as an integer or as text.
    QVariant number;
    QString form, component, collection;
    QStringList texts;  // one per language the pack has
};

FieldDef TextField(const char *name)
{
    // A string column of width 100 with no further attributes.
    return FieldDef{QLatin1String(name), FieldType::String, 100, {}, {}};
}

// A pack in the shipped column order; `languages` text columns follow the name columns.
QByteArray PackBytes(const QList<PackRow> &rows, int languages = 3, FieldType numberType = FieldType::Integer)
{
    DataPacket pack;
    // The ID column has width 10 only when it is a text column. The name columns come in the order
    // Frmname, Collection, Component.
    pack.fields = {FieldDef{QStringLiteral("ID"), numberType, numberType == FieldType::String ? 10 : 0, {}, {}},
                   TextField("Frmname"), TextField("Collection"), TextField("Component")};
    for (int language = 0; language < languages; ++language)
        pack.fields << TextField(QByteArray("Text").append(char('0' + language)).constData());
    for (const PackRow &row : rows) {
        PacketRow packetRow;
        // Values follow the column order, so collection goes before component even though PackRow
        // declares those members the other way round.
        packetRow.values = {row.number, row.form, row.collection, row.component};
        for (int language = 0; language < languages; ++language)
            packetRow.values << row.texts.value(language);
        pack.rows << packetRow;
    }
    return pack.ToBytes();
}

class LanguageTest : public testing::Test {
protected:
    // Writes the rows as LGpack.lg and opens it. By default the language is SimplifiedChinese and
    // the pack has three text columns.
    TLanguage load(const QList<PackRow> &rows, int language = TLanguage::SimplifiedChinese, int languages = 3)
    {
        installation.write(QStringLiteral("LGpack.lg"), PackBytes(rows, languages));
        return TLanguage(language, installation.file(QStringLiteral("LGpack.lg")));
    }

    TempInstallation installation;
};

TEST_F(LanguageTest, TheFirstRowOfANumberWins)
{
    // Of the two rows numbered 1001, the first is used, and English reads the third text column
    // here. A number with no row, such as 4242, gives an empty string.
    const TLanguage language = load({{1001, {}, {}, {}, {"第一", "第一", "first"}},
                                     {1001, {}, {}, {}, {"第二", "第二", "second"}},
                                     {1111, {}, {}, {}, {"提示", "提示", "Notice"}}},
                                    TLanguage::English);
    ASSERT_TRUE(language.loaded());
    EXPECT_EQ(language.GetText(1001), "first");
    EXPECT_EQ(language.GetText(1111), "Notice");
    EXPECT_EQ(language.GetText(4242), "");
}

TEST_F(LanguageTest, ARowWithoutAReadableNumberEndsNumberLookupsThere)
{
    // The IDs are stored as text. "1000" parses, but the row "x" cannot, and number lookups stop
    // at that row, so 1001 after it is never found.
    installation.write(QStringLiteral("LGpack.lg"),
                       PackBytes({{"1000", {}, {}, {}, {"合计"}}, {"x", {}, {}, {}, {"?"}}, {"1001", {}, {}, {}, {"后"}}},
                                 3, FieldType::String));
    const TLanguage language(TLanguage::SimplifiedChinese, installation.file(QStringLiteral("LGpack.lg")));
    EXPECT_EQ(language.GetText(1000), QStringLiteral("合计"));
    EXPECT_EQ(language.GetText(1001), "");
}

TEST_F(LanguageTest, ComponentTextsMatchTheCollectionOnlyWhenOneIsGiven)
{
    // With an empty collection the lookup returns the first row for the form and component; a
    // non-empty collection must equal the row's collection. Form names are compared with case, so
    // "frmmain" never matches "frmMain".
    const TLanguage language = load({{0, "frmMain", "ADVColG1", "", {"无集合"}},
                                     {0, "frmMain", "ADVColG1", "Pname", {"产品"}},
                                     {0, "frmmain", "btnOK", "", {"小写窗体"}}});
    EXPECT_EQ(language.GetCompText("frmMain", "", "ADVColG1"), QStringLiteral("无集合"));
    EXPECT_EQ(language.GetCompText("frmMain", "Pname", "ADVColG1"), QStringLiteral("产品"));
    EXPECT_EQ(language.GetCompText("frmMain", "Amount", "ADVColG1"), "");
    EXPECT_EQ(language.GetCompText("frmMain", "", "btnOK"), "");  // names compare exactly
}

TEST_F(LanguageTest, ALanguageWithoutItsColumnFindsNothing)
{
    // The pack has only two text columns, so English has none and finds nothing even though
    // loaded() is true. SetLanguage takes effect on the next GetText without reloading the pack.
    TLanguage language = load({{1111, {}, {}, {}, {"提示", "提示"}}}, TLanguage::English, 2);
    EXPECT_TRUE(language.loaded());
    EXPECT_EQ(language.GetText(1111), "");
    language.SetLanguage(TLanguage::TraditionalChinese);
    EXPECT_EQ(language.GetText(1111), QStringLiteral("提示"));
}

TEST_F(LanguageTest, WithoutAUsablePackEveryLookupIsEmpty)
{
    installation.write(QStringLiteral("damaged.lg"), "not a packet");
    installation.write(QStringLiteral("empty.lg"), PackBytes({}));
    // A missing file, bytes that are not a packet, and a packet with no rows all leave loaded()
    // false. Every lookup, the cached LanguageText included, is then empty.
    for (const char *name : {"missing.lg", "damaged.lg", "empty.lg"}) {
        const TLanguage language(TLanguage::SimplifiedChinese, installation.file(QLatin1String(name)));
        EXPECT_FALSE(language.loaded()) << name;
        EXPECT_EQ(language.GetText(0), "") << name;
        EXPECT_EQ(language.GetCompText("frmMain", "", ""), "") << name;
        EXPECT_EQ(LanguageText(1111), "") << name;
    }
}

TEST_F(LanguageTest, CachedTextsFollowTheLanguageAndEndWithTheObject)
{
    {
        // LanguageText reads a cache that the live TLanguage fills when it loads. SetLanguage does
        // not refresh that cache until CacheTexts is called, and destroying the object at the end
        // of this block empties it.
        TLanguage language = load({{1111, {}, {}, {}, {"提示", "提示", "Notice"}}, {3000, {}, {}, {}, {"图表", "圖表", "Chart"}}});
        EXPECT_EQ(LanguageText(1111), QStringLiteral("提示"));
        EXPECT_EQ(LanguageText(3000), QStringLiteral("图表"));  // every numbered text, not a fixed list

        language.SetLanguage(TLanguage::English);
        EXPECT_EQ(LanguageText(1111), QStringLiteral("提示"));  // until the cache is read again
        language.CacheTexts();
        EXPECT_EQ(LanguageText(1111), "Notice");
        EXPECT_EQ(LanguageText(3000), "Chart");
    }
    EXPECT_EQ(LanguageText(1111), "");
}

TEST_F(LanguageTest, WorkerThreadsNeverSeeAHalfReplacedText)
{
    const QStringList texts{QStringLiteral("正在登录，请稍候……"), QStringLiteral("正在登錄，請稍候……"),
                            QStringLiteral("Logging in, please wait…")};
    TLanguage language = load({{2020, {}, {}, {}, texts}});
    std::atomic<bool> done = false;
    std::atomic<int> torn = 0;
    // The reader thread polls LanguageText while the main thread switches between languages 0, 1
    // and 2 three hundred times. Each read must equal one of the three whole texts, never a mix of
    // two or a partial string.
    std::thread reader([&] {
        while (!done) {
            if (!texts.contains(LanguageText(2020)))
                ++torn;
        }
    });
    for (int change = 0; change < 300; ++change) {
        language.SetLanguage(change % 3);
        language.CacheTexts();
    }
    done = true;
    reader.join();
    EXPECT_EQ(torn, 0);
}

// The pack the build ships beside the programs.
class ShippedPack : public testing::Test {
protected:
    // BuiltFile resolves the pack that the build puts beside the programs.
    static QString packPath() { return BuiltFile(QStringLiteral("LGpack.lg")); }
};

TEST_F(ShippedPack, HoldsEveryMessageAndCaptionInEveryLanguage)
{
    QList<int> numbers = TLanguage::RequiredNumbers();
    // Besides RequiredNumbers, texts 5001 to 5010 (without 5007) must be non-empty in all three
    // languages.
    numbers << 5001 << 5002 << 5003 << 5004 << 5005 << 5006 << 5008 << 5009 << 5010;
    for (const int index : {TLanguage::SimplifiedChinese, TLanguage::TraditionalChinese, TLanguage::English}) {
        const TLanguage language(index, packPath());
        ASSERT_TRUE(language.loaded());
        for (const int number : numbers)
            EXPECT_FALSE(language.GetText(number).isEmpty()) << "text " << number << " in language " << index;
    }
}

TEST_F(ShippedPack, FormatTextsTakeTheArgumentsTheirCallersPass)
{
    // Matches printf-style specifiers with optional flags, width and precision and captures the
    // conversion letter; for example "%-10.2f" yields f. The letters of one text, joined in order,
    // must match the arguments its caller passes.
    const QRegularExpression specifier(QStringLiteral("%[-0-9.]*([a-z])"));
    const auto kinds = [&](const QString &text) {
        QString letters;
        for (const QRegularExpressionMatch &match : specifier.globalMatch(text))
            letters += match.captured(1);
        return letters;
    };
    for (const int index : {TLanguage::SimplifiedChinese, TLanguage::TraditionalChinese, TLanguage::English}) {
        const TLanguage language(index, packPath());
        EXPECT_EQ(kinds(language.GetText(2001)), "ss") << index;       // user id, user id in capitals
        EXPECT_EQ(kinds(language.GetText(2026)), "ssfff") << index;    // user, name, balance, bonus, total
        for (const int plain : {1005, 1010, 1011, 1012, 1013, 1014, 2021, 2022})
            EXPECT_EQ(kinds(language.GetText(plain)), "") << plain;  // shown followed by other text
    }
}

}  // namespace
