#pragma once

#include "IniFile.h"

#include <QMainWindow>

class QLabel;

// The terminal's main window. Creating it prepares the installation: the settings files,
// the run log, the system information record and its pictures.
class TfrmMain : public QMainWindow {
    Q_OBJECT

public:
    explicit TfrmMain(const QString &installDir);
    ~TfrmMain() override;

    // False when the installation has no "sysinfo.qv": the user was told, the program ends.
    bool ready() const { return installationFound; }

    IniFile &zorIni() { return zorSettings; }
    const IniFile &customIni() const { return customSettings; }
    bool darkSkin() const { return darkSkinChosen; }

private:
    void LoadInstallation(const QString &installDir);
    void ShowSysInfo();

    IniFile zorSettings;
    IniFile customSettings;
    bool installationFound = false;
    bool darkSkinChosen = false;
    QLabel *picture = nullptr;
};
