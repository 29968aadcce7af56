#pragma once
// The trading desk's windows that need nothing but the data module: the broadcast viewer and
// the password change.

class TDM;

// Registers "frmSystemBroadCastInfo" (a new broadcast replaces an open viewer) and "FrmSetPw".
void RegisterDeskForms(TDM &dm);
