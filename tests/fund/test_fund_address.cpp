// Where the fund window goes: the installation's setting before the system information's page.

#include "fund/FundAddress.h"
#include "sysinfo/SysInfo.h"
#include "tests/support/SysInfoFixtures.h"

#include <gtest/gtest.h>

namespace {

// Turns plain text into the scrambled form the setting holds: converted to the ANSI code page,
// encoded, then read as Latin-1 so each encoded byte stays one character.
QString scrambled(const QString &plain)
{
    return QString::fromLatin1(Encode(ansi::fromUnicode(plain)));
}

// One row of the table: a scrambled setting (empty or blank meaning none), the page the system
// information record holds, and the address FundPageAddress must give.
struct AddressCase {
    const char *name;
    QString setting;  // scrambled, as "Custom.ini" holds it
    QString recordPage;
    QString expected;
};

class FundAddress : public testing::TestWithParam<AddressCase> {};

TEST_P(FundAddress, TheSettingWinsOverTheSystemInformation)
{
    // Zero-initialised, so every field but the fund page address is empty.
    TSysInfoRecord record{};
    fixtures::setText(record.fundPageAddress, GetParam().recordPage);
    EXPECT_EQ(FundPageAddress(GetParam().setting, record), QUrl(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Sources, FundAddress,
    testing::Values(AddressCase{"Setting", scrambled(QStringLiteral("http://127.0.0.1:18099/fund")),
                                QStringLiteral("http://other.example/fund"), QStringLiteral("http://127.0.0.1:18099/fund")},
                    AddressCase{"Record", QString(), QStringLiteral("http://127.0.0.1:18099/fund"),
                                QStringLiteral("http://127.0.0.1:18099/fund")},
                    AddressCase{"BlankSetting", QStringLiteral("  "), QStringLiteral("https://bank.example/入金"),
                                QStringLiteral("https://bank.example/入金")},
                    AddressCase{"WithoutScheme", QString(), QStringLiteral("127.0.0.1:18099/fund"),
                                QStringLiteral("http://127.0.0.1:18099/fund")},
                    AddressCase{"Neither", QString(), QString(), QString()}),
    [](const testing::TestParamInfo<AddressCase> &source) { return std::string(source.param.name); });

// "not hex" is neither empty nor blank, so it reaches the decoder, and the error must come out
// rather than a fall-back to the record.
TEST(FundAddressErrors, ASettingThatIsNoScrambledTextThrows)
{
    const TSysInfoRecord record{};
    EXPECT_THROW(FundPageAddress(QStringLiteral("not hex"), record), DecodeError);
}

}  // namespace
