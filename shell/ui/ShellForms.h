#pragma once
// The shell's own dialogs in the window registry.

// Registers the risk notice under FormName::FXGZS. The program calls it once at start.
void RegisterShellForms();
