// The main window after a login: the start sequence, and the actions that need a session.

#include "trading/ui/UMain.h"

#include "shell/ui/MessageBoxes.h"
#include "shell/RunLog.h"
#include "shell/ULanguage.h"
#include "serverlink/UDM.h"
#include "trading/UFixAdv.h"
#include "trading/UsetBill.h"
#include "shell/ui/UMiddle.h"
#include "serverlink/USession.h"
#include "shell/ui/WindowLanguage.h"

#include <QAction>
#include <QDateTimeEdit>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QUrl>

namespace {

const QString kSavedParameters = QStringLiteral("system.dat");
constexpr int kLivePeriodLimit = 60;  // minutes; longer periods have no live line item

QString textOf(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

bool holdsOneRecord(const ClientDataSet &dataSet)
{
    return dataSet.Active() && dataSet.RecordCount() == 1;
}

}  // namespace

void TfrmMain::init(const QByteArray &account)
{
    setLoggedInActionsEnabled(true);
    reloadAccount(account);
    loadTradingParameters();
    initUmain();
    fillProductGrid();
    addLivePeriodItems();
    initThread();
}

void TfrmMain::reloadAccount(const QByteArray &account)
{
    try {
        ClientDataSet &users = dataModule->CDSUersInfo;
        dataModule->AccountBalance = 0;
        dataModule->BonusBalance = 0;
        users.SetData(account);
        if (users.Active() && !users.IsEmpty()) {
            CustID = users.FieldByName(QStringLiteral("Custid")).AsInteger();
            AccountName = users.FieldByName(QStringLiteral("sname")).AsString();
            LoginUserID = users.FieldByName(QStringLiteral("userid")).AsString();
            if (!users.FieldByName(QStringLiteral("balance")).IsNull()) {
                dataModule->AccountBalance = users.FieldByName(QStringLiteral("balance")).AsFloat();
                dataModule->BonusBalance = users.FieldByName(QStringLiteral("zsbalance")).AsFloat();
            }
        }
    } catch (const std::exception &error) {
        WriteLog(QStringLiteral("DM.getData(CDSUersInfo, 100215); //刷新账户信息") + textOf(error));
    }
}

// The login loaded the parameters; a copy without their names is kept in "system.dat" for the
// times the server cannot give them.
void TfrmMain::loadTradingParameters()
{
    Limits = {};
    try {
        ClientDataSet &parameters = dataModule->CDSsysconf;
        const QString saved = QDir(installFolder).filePath(kSavedParameters);
        if (parameters.Active() && !parameters.IsEmpty()) {
            ClientDataSet copy;
            copy.SetData(parameters.Data());
            for (copy.First(); !copy.Eof(); copy.Next()) {
                copy.Edit();
                copy.FieldByName(QStringLiteral("PName")).SetValue(QString());
                copy.Post();
            }
            copy.MergeChangeLog();
            copy.SaveToFile(saved);
        } else if (QFileInfo::exists(saved)) {
            parameters.LoadFromFile(saved);
        }
        Limits = TradingParameters::From(parameters);
    } catch (const std::exception &) {
        // No parameters: no limits and no default amount.
    }
}

void TfrmMain::initUmain()
{
    try {
        for (QPushButton *button : periodButtons)
            button->setEnabled(true);
        if (!dataModule->ProductSnapshot.isEmpty()) {
            CDSproduct.SetData(dataModule->ProductSnapshot);
            CDSproduct.SetIndexFieldNames(QStringLiteral("ord"));
        }
        if (!products) {
            try {
                products = ProductTable::From(CDSproduct);
            } catch (const std::exception &error) {
                WriteLog(QStringLiteral(" TfrmMain.getTable ") + textOf(error));
            }
        }
        actRelogin->setVisible(false);
        setWindowTitle(titleBase() + QLatin1Char(':') + LoginUserID + QLatin1Char('(') + AccountName + QLatin1Char(')'));
        rzglyphsts1->setText(LanguageText(1017) + serverLineLabel());
        rzglyphsts1->show();
        const QDate today = QDate::currentDate();
        for (QDateTimeEdit *start : {DTPStartD, DTPStartT})
            start->setDateTime(QDateTime(today, QTime(0, 0, 0)));
        for (QDateTimeEdit *end : {DTPEndD, DTPEndT})
            end->setDateTime(QDateTime(today, QTime(23, 59, 59)));
    } catch (const std::exception &error) {
        WriteLog(QStringLiteral("TfrmMain.initUmain") + textOf(error));
    }
}

// A pop-up item per enabled period of up to an hour; a relogin replaces them.
void TfrmMain::addLivePeriodItems()
{
    qDeleteAll(livePeriodItems);
    livePeriodItems.clear();
    try {
        ClientDataSet &periods = dataModule->CDSFreamDate;
        if (!periods.Active())
            return;
        int index = 0;
        for (periods.First(); !periods.Eof(); periods.Next(), ++index) {
            const int minutes = periods.FieldByName(QStringLiteral("FRAMEDATA")).AsInteger();
            if (periods.FieldByName(QStringLiteral("state")).AsInteger() != 1 || minutes > kLivePeriodLimit)
                continue;
            auto *item = new QAction(periods.FieldByName(QStringLiteral("SNAME")).AsString() + QStringLiteral("图"), pmMain);
            item->setObjectName(QStringLiteral("mniCN") + QString::number(minutes));
            item->setData(minutes);
            SetTag(*item, kUntranslatedTag);
            connect(item, &QAction::triggered, this, [this, minutes] {
                pgcntrlTicker->setCurrentIndex(0);
                LivePeriod = minutes;
                openLiveLine(ADVColGProduct->currentRow());
            });
            pmMain->addAction(item);
            livePeriodItems << item;
        }
    } catch (const std::exception &error) {
        WriteLog(QStringLiteral("TfrmMain.init  遍历 dm.CDSFreamDate 出错") + textOf(error));
    }
}

void TfrmMain::initThread()
{
    try {
        dataModule->StartReConnect();
        if (!orderSubmission)
            orderSubmission = std::make_unique<TsetBill>(*dataModule);
    } catch (const std::exception &error) {
        WriteLog(QStringLiteral("TfrmMain.initThread setBillBut(True)") + textOf(error));
    }
}

QString TfrmMain::GetCbbTimeFreamText(int minutes) const
{
    return PeriodCloseText(minutes, ServerTime());
}

bool TfrmMain::CheckTradingTime() const
{
    const std::optional<QString> refusal = TradingTimeRefusal(ServerTime());
    if (refusal)
        ShowWarning(*refusal);
    return !refusal;
}

// The refresh itself belongs to the live grid refresher; the action only asks for it.
void TfrmMain::refreshAccount()
{
    actAcountRefrush->setEnabled(false);
    if (liveRefresher)
        liveRefresher->RequestReload();
    actAcountRefrush->setEnabled(true);
}

// A new order needs the account's balances: reloaded first (off this thread) when the account
// dataset does not hold exactly one record.
void TfrmMain::NewBill()
{
    if (holdsOneRecord(dataModule->CDSUersInfo))
        return openOrderWindow();
    if (accountReload.joinable())
        accountReload.join();
    dataModule->AccountBalance = 0;
    dataModule->BonusBalance = 0;
    actNewBill->setEnabled(false);
    accountReload = std::jthread([this] {
        QByteArray account;
        for (int attempt = 0; attempt < 2 && account.isEmpty(); ++attempt)
            account = dataModule->LoadAccount();
        QMetaObject::invokeMethod(this, [this, account] {
            actNewBill->setEnabled(true);
            try {
                dataModule->CDSUersInfo.SetData(account);
            } catch (const std::exception &) {
                return;
            }
            if (holdsOneRecord(dataModule->CDSUersInfo))
                openOrderWindow();
        });
    });
}

void TfrmMain::openOrderWindow()
{
    try {
        ClientDataSet &users = dataModule->CDSUersInfo;
        dataModule->AccountBalance = users.FieldByName(QStringLiteral("balance")).AsFloat();
        dataModule->BonusBalance = users.FieldByName(QStringLiteral("zsbalance")).AsFloat();
        TMiddle::instance().ShowFormWith(FormName::OrderBill, chosenProduct());
    } catch (const std::exception &) {
        // The user may try again.
    }
}

// The product of the product grid's current row, else the first product.
int TfrmMain::chosenProduct()
{
    if (!CDSproduct.Active() || CDSproduct.IsEmpty())
        return 0;
    CDSproduct.SetRecNo(std::max(ADVColGProduct->currentRow(), 0) + 1);
    return CDSproduct.FieldByName(QStringLiteral("symbol")).AsInteger();
}

void TfrmMain::RequestSubmission()
{
    if (orderSubmission)
        orderSubmission->RequestSubmission();
}

void TfrmMain::setKLinePeriod(int minutes)
{
    KLinePeriod = minutes;
    pgcntrlTicker->setCurrentIndex(1);
}

// A desktop tool: the program named in Custom.ini [tools], else the first of `candidates` that starts.
void TfrmMain::startTool(const QString &settingKey, const QStringList &candidates)
{
    const QString chosen = customSettings.ReadString(QStringLiteral("tools"), settingKey, QString()).trimmed();
    for (const QString &program : chosen.isEmpty() ? candidates : QStringList{chosen}) {
        if (QProcess::startDetached(program, {}))
            return;
    }
    ShowWarning(QStringLiteral("无法启动: ") + (chosen.isEmpty() ? candidates.join(QStringLiteral(", ")) : chosen));
}

void TfrmMain::openManual()
{
    const QString manual = QDir(installFolder).filePath(QStringLiteral("help.chm"));
    if (!QFileInfo::exists(manual) || !QDesktopServices::openUrl(QUrl::fromLocalFile(manual)))
        ShowWarning(QStringLiteral("无法打开: ") + manual);
}
