#pragma once
// The project's version: the one every program shows with "--version" and the packages carry.
// It comes from the build (the project's version in the top CMakeLists.txt).

#include <QString>

QString ProgramVersion();

// True when the only argument is "--version": "PROGRAM VERSION" went to standard output, and
// the program ends without opening anything (no display needed).
bool PrintVersionWhenAsked(int argc, const char *const *argv, const char *program);
