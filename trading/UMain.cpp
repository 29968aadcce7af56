#include "UMain.h"

#include "Installation.h"
#include "RunLog.h"
#include "ULanguage.h"
#include "UMiddle.h"

#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QPixmap>

namespace {

enum PictureIndex { ApplicationIcon = 0, MainWindowPicture = 2 };

}  // namespace

TfrmMain::TfrmMain(const QString &installDir)
    : zorSettings(QDir(installDir).filePath(QStringLiteral("zor.ini")))
    , customSettings(QDir(installDir).filePath(QStringLiteral("Custom.ini")))
{
    setObjectName(QStringLiteral("frmMain"));
    resize(1024, 700);
    picture = new QLabel(this);
    picture->setAlignment(Qt::AlignCenter);
    setCentralWidget(picture);

    darkSkinChosen = customSettings.ReadInteger(QStringLiteral("nomal"), QStringLiteral("skins"), 0) == 1;
    OpenRunLog(LogFilesFor(QDir(installDir).filePath(QStringLiteral("zor"))));
    LoadInstallation(installDir);
    if (installationFound) {
        const int languageIndex = zorSettings.ReadInteger(QStringLiteral("user"), QStringLiteral("LG"), 0);
        Language = new TLanguage(languageIndex, QDir(installDir).filePath(QStringLiteral("LGpack.lg")));
    }
}

TfrmMain::~TfrmMain()
{
    delete Language;
    Language = nullptr;
    SysInfoImages.clear();
    CloseRunLog();
}

void TfrmMain::LoadInstallation(const QString &installDir)
{
    SysInfoPath = QDir(installDir).filePath(QStringLiteral("sysinfo.qv"));
    TMiddle &middle = TMiddle::instance();
    const SysInfoLoad loaded = middle.LoadSysInfo(SysInfo);
    if (loaded == SysInfoLoad::Missing)
        return;
    installationFound = true;
    if (loaded == SysInfoLoad::Unreadable)
        WriteLog(QStringLiteral("TfrmMain.FormCreate: damaged file ") + SysInfoPath);
    SysInfoImages = middle.LoadImages();
    ShowSysInfo();
}

void TfrmMain::ShowSysInfo()
{
    if (SysInfoImages.size() > ApplicationIcon)
        setWindowIcon(QIcon(QPixmap::fromImage(SysInfoImages[ApplicationIcon])));
    if (SysInfoImages.size() > MainWindowPicture)
        picture->setPixmap(QPixmap::fromImage(SysInfoImages[MainWindowPicture]));
    try {
        setWindowTitle(DecodeField(SysInfo.windowTitle));
    } catch (const DecodeError &error) {
        WriteLog(QStringLiteral("TfrmMain.FormCreate") + QString::fromLocal8Bit(error.what()));
    }
}
