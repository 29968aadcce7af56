// The update launcher: brings the installation up to date, then starts the terminal.

#include "launcher/ui/UUpdate.h"
#include "shell/RunLog.h"

#include <QApplication>
#include <QDir>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    const QString installDir = QApplication::applicationDirPath();
    OpenRunLog(LogFilesFor(QDir(installDir).filePath(QStringLiteral("client"))));
    TFrmUpdate window(installDir);
    if (!window.ready())
        return 1;
    QObject::connect(&window, &TFrmUpdate::finished, &application, &QApplication::quit);
    window.show();
    const int exitCode = application.exec();
    CloseRunLog();
    return exitCode;
}
