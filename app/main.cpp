// The terminal. It runs only with its start switch; the launcher gives it.

#include "trading/ui/AccountForms.h"
#include "shell/ui/Application.h"
#include "trading/ui/DeskForms.h"
#include "shell/Installation.h"
#include "shell/ui/ShellForms.h"
#include "serverlink/UDM.h"
#include "serverlink/ui/ULogin.h"
#include "shell/StartSwitch.h"
#include "trading/ui/UMain.h"
#include "shell/ui/UMiddle.h"
#include "trading/ui/UOrderBill.h"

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
    TDM dataModule;
    DM = &dataModule;
    mainWindow.ConnectDataModule(dataModule);
    RegisterShellForms();
    RegisterLoginForm(dataModule, InstallationDir());
    RegisterOrderBillForm(mainWindow, dataModule);
    RegisterAccountForms(mainWindow, dataModule);
    RegisterDeskForms(dataModule);
    mainWindow.show();
    TMiddle::instance().ShowForm(FormName::Login);
    const int exitCode = application.exec();
    mainWindow.ReleaseWorkers();
    DM = nullptr;
    return exitCode;
}
