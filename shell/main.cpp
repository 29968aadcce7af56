// The terminal. It runs only with its start switch; the launcher gives it.

#include "Application.h"
#include "Installation.h"
#include "StartSwitch.h"
#include "UMain.h"
#include "UMiddle.h"

int main(int argc, char **argv)
{
    // Before the application object exists: without the switch nothing at all happens,
    // not even a complaint about a missing display.
    if (!HasStartSwitch(argc, argv))
        return 0;

    TApplication application(argc, argv);
    TfrmMain mainWindow(InstallationDir());
    if (!mainWindow.ready())
        return 1;
    mainWindow.show();
    TMiddle::instance().ShowForm(FormName::Login);
    return application.exec();
}
