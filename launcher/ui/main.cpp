// The update launcher: brings the installation up to date, then starts the terminal.

#include "launcher/ui/UUpdate.h"
#include "shell/Installation.h"
#include "shell/RunLog.h"
#include "shell/Version.h"

#include <QApplication>

int main(int argc, char **argv)
{
    // A version request is answered before any window or run log is opened.
    if (PrintVersionWhenAsked(argc, argv, "client"))
        return 0;
    QApplication application(argc, argv);
    const Installation &installation = CurrentInstallation();
    OpenRunLog(installation.LogFilesOf(QStringLiteral("client")));
    TFrmUpdate window(installation);
    // The window's constructor has already told the user that "sysinfo.qv" is missing.
    if (!window.ready())
        return 1;
    // The event loop ends once the terminal has been started, or could not be.
    QObject::connect(&window, &TFrmUpdate::finished, &application, &QApplication::quit);
    window.show();
    const int exitCode = application.exec();
    CloseRunLog();
    return exitCode;
}
