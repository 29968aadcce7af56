/*
 * Builds the terminal's main window and wires it to the login and the data module. The constructor
 * reads the two settings files, applies the skin, opens the run log and loads the system
 * information record with its pictures; the language pack is made only when that record exists.
 * ConnectDataModule must come before any login, since init, loginWindowClosed and WMBroadcast all
 * use the data module pointer it stores. After a login, init fills the account fields and the
 * title and starts reconnecting. Closing the login window then makes the ticker feed, once.
 */
#include "UMain.h"

#include "Installation.h"
#include "MessageBoxes.h"
#include "Skin.h"
#include "UAcceptTick.h"
#include "UDM.h"
#include "ULogin.h"
#include "USession.h"
#include "WindowLanguage.h"
#include "RunLog.h"
#include "ULanguage.h"
#include "UMiddle.h"

#include <QApplication>
#include <QDir>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QPixmap>

namespace {

// ShowSysInfo uses only these two positions of the loaded image list.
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

    buildActions();
    // A skin value of 1 means dark; any other or missing value gives the light skin.
    darkSkinChosen = customSettings.ReadInteger(QStringLiteral("nomal"), QStringLiteral("skins"), 0) == 1;
    SetDarkSkin(darkSkinChosen);
    // The run log opens before LoadInstallation, so its note about a damaged sysinfo.qv can be
    // written.
    OpenRunLog(LogFilesFor(QDir(installDir).filePath(QStringLiteral("zor"))));
    LoadInstallation(installDir);
    // Without an installation no TLanguage is created here.
    if (installationFound) {
        const int languageIndex = zorSettings.ReadInteger(QStringLiteral("user"), QStringLiteral("LG"), 0);
        Language = new TLanguage(languageIndex, QDir(installDir).filePath(QStringLiteral("LGpack.lg")));
    }
}

TfrmMain::~TfrmMain()
{
    // The feed is released before the language and the run log are torn down.
    ReleaseFeed();
    delete Language;
    Language = nullptr;
    SysInfoImages.clear();
    CloseRunLog();
}

void TfrmMain::buildActions()
{
    actRelogin = new QAction(QStringLiteral("登录"), this);
    actRelogin->setObjectName(QStringLiteral("actRelogin"));
    actRelogin->setToolTip(QStringLiteral("登录"));
    // The action only asks TMiddle to show the login window; init hides the action after a
    // successful login.
    connect(actRelogin, &QAction::triggered, this, [] { TMiddle::instance().ShowForm(FormName::Login); });
    actExit = new QAction(QStringLiteral("退出系统"), this);
    actExit->setObjectName(QStringLiteral("actExit"));
    connect(actExit, &QAction::triggered, this, &QWidget::close);

    QMenu *file = menuBar()->addMenu(QStringLiteral("文件(&W)"));
    file->addAction(actRelogin);
    file->addAction(actExit);
    QToolBar *toolbar = addToolBar(QStringLiteral("RzToolbar1"));
    toolbar->setObjectName(QStringLiteral("RzToolbar1"));
    toolbar->addAction(actRelogin);
    toolbar->addAction(actExit);
    pnltime = new QLabel(this);
    pnltime->setObjectName(QStringLiteral("pnltime"));
    SetTag(*pnltime, kUntranslatedTag);
    toolbar->addWidget(pnltime);
    rzglyphsts1 = new QLabel(this);
    rzglyphsts1->setObjectName(QStringLiteral("rzglyphsts1"));
    SetTag(*rzglyphsts1, kUntranslatedTag);
    rzglyphsts1->hide();
    statusBar()->addPermanentWidget(rzglyphsts1);
}

void TfrmMain::ConnectDataModule(TDM &dm)
{
    dataModule = &dm;
    // An absent setting means the order dialog is shown.
    dm.ShowOrderDialog = customSettings.ReadBool(QStringLiteral("dzdialog"), QStringLiteral("setbill"), true);
    connect(&dm, &TDM::infoMessage, this, [](const QString &text) { ShowInfo(text); });
    connect(&dm, &TDM::errorMessage, this, [](const QString &text) { ShowError(text); });
    connect(&dm, &TDM::clockTicked, this, [this](const QDateTime &clock) {
        pnltime->setText(clock.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    });
    // An unreadable server clock shows the message, then ends the program with exit code 0.
    connect(&dm, &TDM::serverClockUnreadable, this, [] {
        ShowInfo(LanguageText(1001));
        QApplication::exit(0);
    });
    connect(&dm, &TDM::broadcastsArrived, this, &TfrmMain::WMBroadcast);
    // The four hooks, in order: init with the account after a login, the login window closing,
    // redisplaying the system information, and reapplying this window's language.
    SetLoginHooks({[this](const QByteArray &account) { init(account); }, [this] { loginWindowClosed(); }, [this] { ShowSysInfo(); },
                   [this] { ApplyLanguage(*this); }});
}

// After a successful login: the feed, once, from the products the login loaded.
void TfrmMain::loginWindowClosed()
{
    try {
        // The feed is made only once, and later logins keep it. Its endpoint comes from the system
        // information and its products from CDStransInfo.
        if (!feed)
            feed = std::make_unique<TAcceptTick>(TickerEndpoint::FromSysInfo(SysInfo), dataModule->CDStransInfo, nullptr);
        // Puts CDStransInfo's cursor back on its first record.
        if (dataModule->CDStransInfo.Active())
            dataModule->CDStransInfo.First();
    } catch (const std::exception &error) {
        WriteLog(QStringLiteral("TfrmLogin.FormClose ") + QString::fromUtf8(error.what()));
    }
}

void TfrmMain::ReleaseFeed()
{
    feed.reset();
}

// Message 2027: broadcasts are waiting.
void TfrmMain::WMBroadcast()
{
    try {
        bool any = false;
        {
            // The lock covers only the check, so the broadcast window is opened after the lock is
            // released.
            QMutexLocker locker(&dataModule->BroadcastLock());
            any = dataModule->CDSmsg.Active() && !dataModule->CDSmsg.IsEmpty();
        }
        if (any)
            TMiddle::instance().ShowForm(FormName::BroadCast);
    } catch (const std::exception &) {
        // The next broadcast tries again.
    }
}

void TfrmMain::init(const QByteArray &account)
{
    try {
        ClientDataSet &users = dataModule->CDSUersInfo;
        // The balances are zeroed first, so an empty account packet or a null balance leaves them
        // at 0 rather than at the previous login's values.
        dataModule->AccountBalance = 0;
        dataModule->BonusBalance = 0;
        users.SetData(account);
        if (users.Active() && !users.IsEmpty()) {
            CustID = users.FieldByName(QStringLiteral("Custid")).AsInteger();
            AccountName = users.FieldByName(QStringLiteral("sname")).AsString();
            LoginUserID = users.FieldByName(QStringLiteral("userid")).AsString();
            // zsbalance is read only when balance is not null.
            if (!users.FieldByName(QStringLiteral("balance")).IsNull()) {
                dataModule->AccountBalance = users.FieldByName(QStringLiteral("balance")).AsFloat();
                dataModule->BonusBalance = users.FieldByName(QStringLiteral("zsbalance")).AsFloat();
            }
        }
    } catch (const std::exception &error) {
        WriteLog(QStringLiteral("DM.getData(CDSUersInfo, 100215); //刷新账户信息") + QString::fromUtf8(error.what()));
    }
    try {
        actRelogin->setVisible(false);
        setWindowTitle(titleBase() + QLatin1Char(':') + LoginUserID + QLatin1Char('(') + AccountName + QLatin1Char(')'));
        rzglyphsts1->setText(LanguageText(1017) + serverLineLabel());
        rzglyphsts1->show();
    } catch (const std::exception &error) {
        WriteLog(QStringLiteral("TfrmMain.initUmain") + QString::fromUtf8(error.what()));
    }
    // Reconnecting starts even when reading the account failed.
    dataModule->StartReConnect();
}

QString TfrmMain::titleBase() const
{
    return DecodeField(SysInfo.windowTitle);
}

// The last byte of the first server's address.
QString TfrmMain::serverLineLabel() const
{
    // The fourth byte of superTcpServer's address is printed as a number: 12 for 192.168.1.12.
    return QString::number(SysInfo.superTcpServer.address[3]);
}

void TfrmMain::LoadInstallation(const QString &installDir)
{
    SysInfoPath = QDir(installDir).filePath(QStringLiteral("sysinfo.qv"));
    TMiddle &middle = TMiddle::instance();
    const SysInfoLoad loaded = middle.LoadSysInfo(SysInfo);
    // A missing file leaves installationFound false, which ready() reports.
    if (loaded == SysInfoLoad::Missing)
        return;
    installationFound = true;
    // A damaged file still counts as found: it is logged, and the pictures and title are loaded
    // anyway.
    if (loaded == SysInfoLoad::Unreadable)
        WriteLog(QStringLiteral("TfrmMain.FormCreate: damaged file ") + SysInfoPath);
    SysInfoImages = middle.LoadImages();
    ShowSysInfo();
}

void TfrmMain::ShowSysInfo()
{
    // Each picture is used only when the list is long enough to hold it.
    if (SysInfoImages.size() > ApplicationIcon)
        setWindowIcon(QIcon(QPixmap::fromImage(SysInfoImages[ApplicationIcon])));
    if (SysInfoImages.size() > MainWindowPicture)
        picture->setPixmap(QPixmap::fromImage(SysInfoImages[MainWindowPicture]));
    // A title that cannot be decoded leaves the current title in place and is logged.
    try {
        setWindowTitle(titleBase());
    } catch (const DecodeError &error) {
        WriteLog(QStringLiteral("TfrmMain.FormCreate") + QString::fromLocal8Bit(error.what()));
    }
}
