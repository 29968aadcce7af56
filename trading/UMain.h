#pragma once

#include "IniFile.h"

#include <QMainWindow>

#include <memory>

class QAction;
class QLabel;
class TAcceptTick;
class TDM;

// The terminal's main window. Creating it prepares the installation: the settings files,
// the run log, the system information record and its pictures.
class TfrmMain : public QMainWindow {
    Q_OBJECT

public:
    explicit TfrmMain(const QString &installDir);
    ~TfrmMain() override;

    // False when the installation has no "sysinfo.qv": the user was told, the program ends.
    bool ready() const { return installationFound; }

    // Connects the window to the data module: its messages, the clock, broadcasts and the login.
    void ConnectDataModule(TDM &dm);
    // The post-login initialisation, with the account record the login read.
    void init(const QByteArray &account);
    // The ticker feed, made when the login window closes after the first successful login.
    TAcceptTick *Feed() const { return feed.get(); }
    // Stops the feed; the program does so before the data module it calls goes.
    void ReleaseFeed();

    IniFile &zorIni() { return zorSettings; }
    const IniFile &customIni() const { return customSettings; }
    bool darkSkin() const { return darkSkinChosen; }

    QAction *actRelogin = nullptr;
    QAction *actExit = nullptr;
    QLabel *pnltime = nullptr;
    QLabel *rzglyphsts1 = nullptr;
    QString AccountName;

private:
    void LoadInstallation(const QString &installDir);
    void ShowSysInfo();
    void buildActions();
    void WMBroadcast();
    void loginWindowClosed();
    QString titleBase() const;
    QString serverLineLabel() const;

    IniFile zorSettings;
    IniFile customSettings;
    bool installationFound = false;
    bool darkSkinChosen = false;
    QLabel *picture = nullptr;
    TDM *dataModule = nullptr;
    std::unique_ptr<TAcceptTick> feed;
};
