#pragma once
// The installation's start-up, before any window: the run log, the system information record
// and its pictures from "sysinfo.qv" (when the file is missing the user is told and the program
// ends), the settings files "zor.ini" and "Custom.ini", the skin and the language pack. It sets
// the installation's globals (`SysInfo`, `SysInfoPath`, `SysInfoImages`, `Language`) and undoes
// them when it goes, after every window.

#include "shell/IniFile.h"

#include <QString>

class TDM;
class TfrmLogin;
class TfrmMain;
class TradingDesk;

class TerminalStart {
public:
    explicit TerminalStart(const QString &installDir);
    ~TerminalStart();
    TerminalStart(const TerminalStart &) = delete;
    TerminalStart &operator=(const TerminalStart &) = delete;

    // False when the installation has no "sysinfo.qv": the user was told, the program ends.
    bool ready() const { return installationFound; }

    const QString &folder() const { return installFolder; }
    IniFile &zorIni() { return zorSettings; }
    const IniFile &customIni() const { return customSettings; }

private:
    void loadInstallation();

    const QString installFolder;
    IniFile zorSettings;
    IniFile customSettings;
    bool installationFound = false;
};

// What a login window tells the main window: the start sequence after a login, the feed once the
// window closed logged in, another system information record, another language.
void ConnectLoginWindow(TfrmLogin &login, TfrmMain &mainWindow);

// The end of the program, after its event loop: calls to the server cease at once, so that every
// worker waiting on the server ends within moments, whatever state the session is in; then the
// workers stop. The data module logs out as it goes.
void EndTerminal(TDM &dataModule, TradingDesk &desk, TfrmMain &mainWindow);
