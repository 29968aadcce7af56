#pragma once
// Input and output shared by cdsdump and cdsmake.

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include "tools/ToolStreams.h"

#include <optional>

namespace cdstool {

using toolstreams::err;
using toolstreams::out;

constexpr int kFailed = 1;
constexpr int kUsageError = 2;

// Prints "PROGRAM: message" to standard error and gives kFailed.
int fail(const QString &program, const QString &message);

// The program's arguments after its name; nullopt when they ask for help, which is then shown.
std::optional<QStringList> argumentsUnlessHelp(const QCoreApplication &application, const QString &help);

// nullopt after telling standard error why the file cannot be read.
std::optional<QByteArray> readFile(const QString &program, const QString &path);

}  // namespace cdstool
