// The update launcher.

#include "UUpdate.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    TFrmUpdate window(QApplication::applicationDirPath());
    window.show();
    // The event loop runs until the application quits; its result is the exit code.
    return application.exec();
}
