#pragma once
// The checks of a password change. Only digests (HashPassword, as the login sends them) are
// compared and kept; the typed passwords go no further than this check.

#include <QString>

enum class PasswordRefusal {
    None,
    ConfirmationDiffers,  // language text 2012, back to the new password
    NewPasswordEmpty,     // language text 2017, back to the new password
    OldPasswordWrong,     // language text 2011, back to the old password
    Unchanged,            // language text 1015, nothing to save
};

struct PasswordChange {
    PasswordRefusal refusal = PasswordRefusal::None;
    QString newDigest;  // set when accepted
};

// Blanks around each entry do not count. `storedDigest` is the account's "password" field.
PasswordChange CheckPasswordChange(const QString &oldPassword, const QString &newPassword,
                                   const QString &confirmation, const QString &storedDigest);

// The language text that explains a refusal.
int RefusalText(PasswordRefusal refusal);
