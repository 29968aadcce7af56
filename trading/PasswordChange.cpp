/*
 * Checks a password change in a fixed order and compares only HashPassword digests,
 * case-insensitively. RefusalText maps each refusal to its language text number.
 */
#include "trading/PasswordChange.h"

#include "sysinfo/SysInfo.h"

namespace {

bool sameDigest(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;  // hexadecimal digits in either case
}

}  // namespace

PasswordChange CheckPasswordChange(const QString &oldPassword, const QString &newPassword,
                                   const QString &confirmation, const QString &storedDigest)
{
    const QString wanted = newPassword.trimmed();
    // This check runs before the emptiness check, so an empty new password with a non-empty
    // confirmation is reported as ConfirmationDiffers.
    if (wanted != confirmation.trimmed())
        return {PasswordRefusal::ConfirmationDiffers, {}};
    // An empty password would let anyone who knows the user id log in.
    if (wanted.isEmpty())
        return {PasswordRefusal::NewPasswordEmpty, {}};
    // The old password is trimmed before hashing, just as the new one is.
    if (!sameDigest(HashPassword(oldPassword.trimmed()), storedDigest))
        return {PasswordRefusal::OldPasswordWrong, {}};
    const QString digest = HashPassword(wanted);
    // A new password that hashes to the stored digest is refused as Unchanged, even though the old
    // one was right.
    if (sameDigest(digest, storedDigest))
        return {PasswordRefusal::Unchanged, {}};
    return {PasswordRefusal::None, digest};
}

int RefusalText(PasswordRefusal refusal)
{
    switch (refusal) {
    case PasswordRefusal::ConfirmationDiffers:
        return 2012;
    case PasswordRefusal::NewPasswordEmpty:
        return 2017;
    case PasswordRefusal::OldPasswordWrong:
        return 2011;
    case PasswordRefusal::Unchanged:
        return 1015;
    case PasswordRefusal::None:
        break;
    }
    // None has no text and gives 0.
    return 0;
}
