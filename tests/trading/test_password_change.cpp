// The checks of a password change, in the order the user meets them.

#include "sysinfo/SysInfo.h"
#include "trading/PasswordChange.h"

#include <gtest/gtest.h>

namespace {

TEST(PasswordChange, RefusalsComeInOrderAndBlanksAroundEntriesDoNotCount)
{
    // The stored value is a digest made by HashPassword, which is what the checks compare the
    // trimmed old password against.
    const QString stored = HashPassword(QStringLiteral("123456"));
    struct Case {
        const char *what;
        QString oldPassword, newPassword, confirmation;
        PasswordRefusal refusal;
    };
    // The confirmation is compared before the old password. A blank-only confirmation still counts
    // as an empty new password. Blanks around any entry are ignored, so " 123456" matches the
    // stored password, and a new password equal to the old one after trimming is refused as
    // unchanged.
    const Case cases[] = {
        {"confirmation differs, before the old one is looked at", "wrong", "abcdef", "abcdeg", PasswordRefusal::ConfirmationDiffers},
        {"empty new password", "123456", "", "  ", PasswordRefusal::NewPasswordEmpty},
        {"old password wrong", "12345", "abcdef", "abcdef", PasswordRefusal::OldPasswordWrong},
        {"new equals old", " 123456", "123456 ", " 123456 ", PasswordRefusal::Unchanged},
        {"accepted", "  123456 ", " abcdef", "abcdef  ", PasswordRefusal::None},
    };
    for (const Case &c : cases) {
        const PasswordChange change = CheckPasswordChange(c.oldPassword, c.newPassword, c.confirmation, stored);
        EXPECT_EQ(change.refusal, c.refusal) << c.what;
        // A new digest is produced only when the change is accepted, and it is left empty on every
        // refusal.
        EXPECT_EQ(change.newDigest.isEmpty(), c.refusal != PasswordRefusal::None) << c.what;
    }
    EXPECT_EQ(CheckPasswordChange("123456", "abcdef", "abcdef", stored).newDigest, HashPassword(QStringLiteral("abcdef")));
    EXPECT_EQ(CheckPasswordChange("123456", "abcdef", "abcdef", stored.toLower()).refusal, PasswordRefusal::None)
        << "a digest's hexadecimal digits in either case";
}

}  // namespace
