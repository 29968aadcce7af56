/*
 * Helpers shared by the command-line tools: an error line on standard error that yields the
 * failure exit code, the argument list with help handling, and a whole-file read that reports its
 * own failure.
 */
#include "tools/CdsToolIo.h"

#include <QFile>

namespace cdstool {

int fail(const QString &program, const QString &message)
{
    err() << program << ": " << message << Qt::endl;
    return kFailed;
}

std::optional<QStringList> argumentsUnlessHelp(const QCoreApplication &application, const QString &help)
{
    // mid(1) drops the program's own name.
    const QStringList arguments = application.arguments().mid(1);
    if (!arguments.contains("--help") && !arguments.contains("-h"))
        return arguments;
    out() << help;
    return std::nullopt;
}

std::optional<QByteArray> readFile(const QString &program, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(program, QString("cannot read %1: %2").arg(path, file.errorString()));
        return std::nullopt;
    }
    return file.readAll();
}

}  // namespace cdstool
