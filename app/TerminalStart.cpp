/*
 * Builds the installation's start-up state in the constructor: first the run log and its clocks,
 * then the system information record and its pictures, then the skin and the language. The skin
 * and language steps are skipped when the record is missing. The destructor undoes the globals and
 * closes the log. Two free functions wire a login window to the main window and order the
 * program's end.
 */
#include "app/TerminalStart.h"

#include "serverlink/UDM.h"
#include "serverlink/USession.h"
#include "serverlink/ui/ULogin.h"
#include "shell/Installation.h"
#include "shell/RunLog.h"
#include "shell/ULanguage.h"
#include "shell/ui/Skin.h"
#include "shell/ui/UMiddle.h"
#include "shell/ui/WindowLanguage.h"
#include "trading/TradingDesk.h"
#include "trading/ui/UMain.h"

#include <QDir>

namespace {

// Run-log lines carry the server's time once a session has read it, the machine's before.
QDateTime serverClockOnceKnown()
{
    const QDateTime server = ServerTime();
    // An invalid time means no session has read the server's clock yet, so the machine's clock is
    // used instead.
    return server.isValid() ? server : QDateTime::currentDateTime();
}

}  // namespace

TerminalStart::TerminalStart(const QString &installDir)
    : installFolder(installDir)
    , zorSettings(QDir(installDir).filePath(QStringLiteral("zor.ini")))
    , customSettings(InstalledFile(installDir, QStringLiteral("Custom.ini")))
{
    // The log opens first so that loadInstallation can write its damaged-file line into it.
    OpenRunLog(InstallationLogFiles(installDir, QStringLiteral("zor")));
    SetRunLogClocks(&serverClockOnceKnown, &QDateTime::currentDateTime);
    loadInstallation();
    // With no record, the skin and Language stay unset and ready() reports false.
    if (!installationFound)
        return;
    // Dark only when the value is exactly 1; a missing entry reads as 0, which means light.
    SetDarkSkin(customSettings.ReadInteger(QStringLiteral("nomal"), QStringLiteral("skins"), 0) == 1);
    const int languageIndex = zorSettings.ReadInteger(QStringLiteral("user"), QStringLiteral("LG"), 0);
    const QString languagePack = InstalledFile(installDir, QStringLiteral("LGpack.lg"));
    Language = new TLanguage(languageIndex, languagePack);
    // A pack that fails to load is only logged; Language is kept either way.
    if (!Language->loaded())
        WriteLog(QStringLiteral("TerminalStart: no readable language pack ") + languagePack);
    UseToolkitLanguage(languageIndex);
}

TerminalStart::~TerminalStart()
{
    delete Language;
    Language = nullptr;
    SysInfoImages.clear();
    CloseRunLog();
    SetRunLogClocks(&QDateTime::currentDateTime, &QDateTime::currentDateTime);
}

void TerminalStart::loadInstallation()
{
    SysInfoPath = InstalledFile(installFolder, QStringLiteral("sysinfo.qv"));
    TMiddle &middle = TMiddle::instance();
    const SysInfoLoad loaded = middle.LoadSysInfo(SysInfo);
    // Missing leaves installationFound false and SysInfoImages unloaded.
    if (loaded == SysInfoLoad::Missing)
        return;
    installationFound = true;
    // An unreadable record still counts as found: the fault is logged and the pictures are loaded
    // anyway.
    if (loaded == SysInfoLoad::Unreadable)
        WriteLog(QStringLiteral("TfrmMain.FormCreate: damaged file ") + SysInfoPath);
    SysInfoImages = middle.LoadImages();
}

void EndTerminal(TDM &dataModule, TradingDesk &desk, TfrmMain &mainWindow)
{
    // Calls cease before the workers are released and stopped, so that workers blocked on the
    // server return instead of holding up the stop.
    dataModule.EndCalls();
    mainWindow.ReleaseWorkers();
    desk.StopWorkers();
}

void ConnectLoginWindow(TfrmLogin &login, TfrmMain &mainWindow)
{
    QObject::connect(&login, &TfrmLogin::loggedIn, &mainWindow, &TfrmMain::init);
    QObject::connect(&login, &TfrmLogin::closedLoggedIn, &mainWindow, &TfrmMain::loginWindowClosed);
    QObject::connect(&login, &TfrmLogin::sysInfoChanged, &mainWindow, &TfrmMain::ShowSysInfo);
    QObject::connect(&login, &TfrmLogin::languageChanged, &mainWindow, &TfrmMain::ShowLanguage);
}
