// The terminal. It runs only with its start switch; the launcher gives it. Here the parts meet:
// the installation's start-up, the data module, the trading desk and the windows, and the login
// window's signals to the main window.

#include "app/TerminalStart.h"
#include "app/TerminationSignals.h"
#include "fund/ui/UAmountManage.h"
#include "serverlink/UDM.h"
#include "serverlink/ui/ULogin.h"
#include "shell/Installation.h"
#include "shell/StartSwitch.h"
#include "shell/Version.h"
#include "shell/ui/Application.h"
#include "shell/ui/ShellForms.h"
#include "shell/ui/UMiddle.h"
#include "trading/TradingDesk.h"
#include "trading/ui/AccountForms.h"
#include "trading/ui/DeskForms.h"
#include "trading/ui/UMain.h"
#include "trading/ui/UOrderBill.h"

int main(int argc, char **argv)
{
    if (PrintVersionWhenAsked(argc, argv, "zor"))
        return 0;
    // Before the application object exists: without the switch nothing at all happens,
    // not even a complaint about a missing display.
    if (!HasStartSwitch(argc, argv))
        return 0;

    PrepareWebEngine();
    TApplication application(argc, argv);
    const TerminationSignals termination;
    TerminalStart start(InstallationDir());
    if (!start.ready())
        return 1;
    TDM dataModule;
    DM = &dataModule;
    TradingDesk desk(dataModule, DeskSettings::From(start.customIni()), start.folder());
    TfrmMain mainWindow(desk, start.zorIni(), start.customIni(), start.folder());
    RegisterShellForms();
    RegisterLoginForm(dataModule, start.folder(), [&mainWindow](TfrmLogin &login) { ConnectLoginWindow(login, mainWindow); });
    RegisterOrderBillForm(mainWindow, desk);
    RegisterAccountForms(mainWindow, dataModule);
    RegisterDeskForms(dataModule);
    RegisterAmountManageForm([&desk] { return desk.Settings().FundPage; });
    mainWindow.show();
    TMiddle::instance().ShowForm(FormName::Login);
    const int exitCode = termination.Received() ? 0 : application.exec();
    EndTerminal(dataModule, desk, mainWindow);
    DM = nullptr;
    return exitCode;
}
