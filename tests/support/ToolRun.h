#pragma once
// Runs one of the built programs to its end, for the tests of the operator tools.

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

struct ToolRun {
    int exitCode = -1;
    QByteArray out;
    QString err;
};

// `program` is a file name in the build's bin/ folder. A program that does not finish
// normally fails the running test.
ToolRun RunTool(const char *program, const QStringList &arguments,
                const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());
