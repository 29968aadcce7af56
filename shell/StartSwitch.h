#pragma once
// The terminal runs only when started by the launcher or for diagnosis.

#include <QStringList>

// True when a parameter after the program name is "DEBUG" or "REDUZ" behind '-', '/' or '\',
// in any letter case.
bool HasStartSwitch(const QStringList &arguments);
bool HasStartSwitch(int argc, const char *const *argv);
