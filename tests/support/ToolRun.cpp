/*
 * Runs one built program with the given environment and collects its exit code, its standard
 * output as bytes and its standard error decoded as UTF-8.
 */
#include "tests/support/ToolRun.h"
#include "tests/support/TestPaths.h"

#include <QProcess>

#include <gtest/gtest.h>

ToolRun RunTool(const char *program, const QStringList &arguments, const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(BuiltFile(QLatin1String(program)), arguments);
    // A program that fails to start, crashes or runs past 60 seconds adds a test failure and
    // yields a default ToolRun: exit code -1 and empty output.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << program << " did not finish: " << process.errorString().toStdString();
        return {};
    }
    return {process.exitCode(), process.readAllStandardOutput(), QString::fromUtf8(process.readAllStandardError())};
}
