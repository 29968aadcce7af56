/*
 * Gives the build's ZOR_VERSION as text and prints it when "--version" is the only argument.
 */
#include "shell/Version.h"

#include <cstdio>
#include <cstring>

QString ProgramVersion()
{
    return QStringLiteral(ZOR_VERSION);
}

bool PrintVersionWhenAsked(int argc, const char *const *argv, const char *program)
{
    // Any other argument count, including "--version" followed by more, lets the program start
    // normally.
    if (argc != 2 || std::strcmp(argv[1], "--version") != 0)
        return false;
    std::printf("%s %s\n", program, ZOR_VERSION);
    return true;
}
