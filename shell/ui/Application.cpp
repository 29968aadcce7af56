/*
 * Wraps every event delivery in a try block, so an escaping exception is logged instead of ending
 * the program.
 */
#include "shell/ui/Application.h"

#include "shell/RunLog.h"

#include <exception>

TApplication::TApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        WriteLog(QStringLiteral("application Err:") + QString::fromLocal8Bit(error.what()));
    } catch (...) {
        WriteLog(QStringLiteral("application Err:unknown exception"));
    }
    // Reached only after a caught exception: the event counts as not handled, and the event loop
    // carries on.
    return false;
}
