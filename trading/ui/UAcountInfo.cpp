/*
 * Shows the account record as a grid of caption and edit pairs and drives its edit cycle. FormShow
 * loads copies of the data module's account and open orders, writes the order count and expected
 * gain into the account copy and fills the edits. Edit opens the editable fields and Save posts
 * the changed texts. Save, Refresh and 升级 all go through saveAndReload, which sends the changes
 * and reloads the account on a worker thread while the buttons are off. Every button handler logs
 * its exceptions and swallows them.
 */
#include "trading/ui/UAcountInfo.h"

#include "serverlink/UDM.h"
#include "shell/RunLog.h"
#include "shell/ULanguage.h"
#include "shell/WorkerCall.h"
#include "shell/ui/Skin.h"
#include "shell/ui/WindowLanguage.h"
#include "trading/AccountQueries.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace {

constexpr int kApplyForLevelText = 3201;

struct AccountRow {
    const char *field;
    const char *caption;
};

// Twenty-five rows, laid out two to a grid row in this order.
const AccountRow kAccountRows[] = {
    {"userID", "账户"},        {"Custid", "序号"},           {"OpenTrades", "订单数"},      {"MTMpl", "预收益"},
    {"Sname", "名称"},         {"Balance", "余额"},          {"zsBalance", "赠送金额"},     {"Freeze", "冻结资金"},
    {"itype", "类型"},         {"bankname", "开户银行"},     {"bankcode", "银行卡号"},      {"tel", "联系电话"},
    {"IDcard", "身份证"},      {"fax", "传真"},              {"email", "邮箱"},             {"area", "地区"},
    {"zipcode", "邮编"},       {"address", "地址"},          {"dtlogin", "最后登录时间"},   {"dtlogout", "最后登出时间"},
    {"iplogin", "最后登录IP"}, {"currency", "基准货币"},     {"dtopen", "创建时间"},        {"Ulevel", "等级"},
    {"upUlevel", "预升级"},
};

// Null fields show empty. Kind and level numbers become names, matched by lower-case field name,
// and datetimes get a fixed format.
QString shownValue(Field field)
{
    if (field.IsNull())
        return {};
    const QString name = field.FieldName().toLower();
    if (name == u"itype")
        return AccountKindName(field.AsInteger());
    if (name == u"ulevel" || name == u"upulevel")
        return UserLevelName(field.AsInteger());
    if (field.DataType() == FieldType::DateTime)
        return field.AsDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    return field.AsString();
}

void logSwallowed(const char *step, const std::exception &error)
{
    WriteLog(QStringLiteral("TfrmAcountInfo.") + QString::fromLatin1(step) + u' ' + ErrorText(error));
}

}  // namespace

TfrmAcountInfo::TfrmAcountInfo(TDM &dm, QWidget *parent)
    : TfrmRzPanelFL(parent)
    , dataModule(dm)
{
    setObjectName(QStringLiteral("frmAcountInfo"));
    SetTag(*this, 5001);
    setWindowTitle(QStringLiteral("账户信息"));
    CDS.SetName(QStringLiteral("CDS"));
    CDSBill.SetName(QStringLiteral("CDSBill"));
    buildControls();
}

// The worker hands its result to this window; the member's join keeps it from outliving it.
TfrmAcountInfo::~TfrmAcountInfo() = default;

void TfrmAcountInfo::buildControls()
{
    auto *fields = new QGridLayout;
    int index = 0;
    for (const AccountRow &row : kAccountRows) {
        const QString field = QString::fromLatin1(row.field);
        auto *label = new QLabel(QString::fromUtf8(row.caption), RzPanel1);
        label->setObjectName(QStringLiteral("lbl") + field);
        auto *edit = new QLineEdit(RzPanel1);
        edit->setObjectName(QStringLiteral("edt") + field);
        // Lower-case keys let FieldEdit match a name in any case. The object name keeps the row's
        // own case, and setFieldsWritable strips it back to the field name.
        edits.insert(field.toLower(), edit);
        // Index 0 fills columns 0 and 1 of row 0, index 1 fills columns 2 and 3, and index 2
        // starts row 1.
        fields->addWidget(label, index / 2, (index % 2) * 2);
        fields->addWidget(edit, index / 2, (index % 2) * 2 + 1);
        ++index;
    }
    pnlButtons = new QWidget(RzPanel1);
    auto *buttons = new QHBoxLayout(pnlButtons);
    const auto button = [&](QPushButton *&member, const char *name, const char *text, void (TfrmAcountInfo::*click)()) {
        member = new QPushButton(QString::fromUtf8(text), pnlButtons);
        member->setObjectName(QString::fromLatin1(name));
        connect(member, &QPushButton::clicked, this, click);
        buttons->addWidget(member);
    };
    button(BitBtnEdit, "BitBtnEdit", "编辑", &TfrmAcountInfo::BitBtnEditClick);
    button(BitBtnsave, "BitBtnsave", "保存", &TfrmAcountInfo::BitBtnsaveClick);
    button(BitBtnCancel, "BitBtnCancel", "取消", &TfrmAcountInfo::BitBtnCancelClick);
    button(BitBtnRef, "BitBtnRef", "刷新", &TfrmAcountInfo::BitBtnRefClick);
    button(BitBtnUlevel, "BitBtnUlevel", "升级", &TfrmAcountInfo::BitBtnUlevelClick);
    button(BitBtnclose, "BitBtnclose", "关闭", &QDialog::reject);
    // Save and Cancel stay off until Edit is pressed.
    setEditing(false);

    auto *layout = new QVBoxLayout(RzPanel1);
    layout->addLayout(fields);
    layout->addWidget(pnlButtons);
}

void TfrmAcountInfo::FormShow()
{
    TfrmRzPanelFL::FormShow();
    setFieldsWritable(false);
    try {
        LoadAccount();
    } catch (const std::exception &error) {
        // A failed load is only logged; offerUpgrade still runs and catches its own failures.
        logSwallowed("LoadAccount", error);
    }
    offerUpgrade();
}

void TfrmAcountInfo::LoadAccount()
{
    CDSBill.SetData(dataModule.CDSBill.Data());
    const OpenOrderSummary orders = SummariseOpenOrders(CDSBill);
    CDS.SetData(dataModule.CDSUersInfo.Data());
    // OpenTrades and MTMpl are overwritten with the counts from the open orders, in the window's
    // copy only.
    if (CDS.Active() && !CDS.IsEmpty()) {
        CDS.Edit();
        if (std::optional<Field> count = CDS.FindField(QStringLiteral("OpenTrades")))
            count->SetValue(orders.count);
        if (std::optional<Field> gain = CDS.FindField(QStringLiteral("MTMpl")))
            gain->SetValue(orders.expectedGain);
        CDS.Post();
    }
    showRecord();
}

void TfrmAcountInfo::showRecord()
{
    // Every edit is cleared first, so an edit whose field is missing stays empty instead of
    // keeping an old value.
    for (QLineEdit *edit : std::as_const(edits))
        edit->clear();
    if (!CDS.Active() || CDS.IsEmpty())
        return;
    for (int index = 0; index < CDS.FieldCount(); ++index) {
        const Field field = CDS.Fields(index);
        // Record fields without an edit are skipped.
        if (QLineEdit *edit = FieldEdit(field.FieldName()))
            edit->setText(shownValue(field));
    }
}

void TfrmAcountInfo::offerUpgrade()
{
    try {
        // Any failure here, such as reading these three fields, disables the button.
        const AccountLevel account{CDS.FieldByName(QStringLiteral("iusertype")).AsInteger(),
                                   CDS.FieldByName(QStringLiteral("Ulevel")).AsInteger(),
                                   CDS.FieldByName(QStringLiteral("upUlevel")).AsInteger()};
        const ClientDataSet &partners = dataModule.CDSPathner;
        // No partners are counted while the partner set is inactive.
        const std::optional<int> level = OfferedLevel(account, partners.Active() ? partners.RecordCount() : 0);
        BitBtnUlevel->setEnabled(level.has_value());
        if (level)
            BitBtnUlevel->setText(LanguageText(kApplyForLevelText) + UserLevelName(*level));
    } catch (const std::exception &error) {
        BitBtnUlevel->setEnabled(false);
        logSwallowed("offerUpgrade", error);
    }
}

// Writable fields stand out: white, or red on the dark skin; read-only ones take the tooltip
// colour, or stay dark.
void TfrmAcountInfo::setFieldsWritable(bool writable)
{
    for (QLineEdit *edit : std::as_const(edits)) {
        // mid(3) drops the "edt" prefix, so "edttel" gives "tel", which is checked against the
        // editable list. With writable false, every edit is read-only.
        const bool editable = writable && EditableAccountFields().contains(edit->objectName().mid(3));
        edit->setReadOnly(!editable);
        QPalette colours = edit->palette();
        if (editable)
            colours.setColor(QPalette::Base, DarkSkin() ? QColor(255, 0, 0) : QColor(Qt::white));
        else
            colours.setColor(QPalette::Base, DarkSkin() ? QColor(Qt::black) : palette().color(QPalette::ToolTipBase));
        edit->setPalette(colours);
    }
}

void TfrmAcountInfo::setEditing(bool editing)
{
    // Only Save and Cancel follow the edit state.
    BitBtnsave->setEnabled(editing);
    BitBtnCancel->setEnabled(editing);
}

void TfrmAcountInfo::BitBtnEditClick()
{
    try {
        if (!CDS.Active() || CDS.IsEmpty())
            return;
        setEditing(true);
        CDS.MergeChangeLog();
        setFieldsWritable(true);
        CDS.Edit();
    } catch (const std::exception &error) {
        logSwallowed("BitBtnEditClick", error);
    }
}

void TfrmAcountInfo::BitBtnsaveClick()
{
    try {
        setEditing(false);
        setFieldsWritable(false);
        // Outside edit mode, Save only closes the fields again.
        if (CDS.State() != ClientDataSet::DataSetState::Edit)
            return;
        // The texts go into the fields before Post commits them.
        takeEditedTexts();
        CDS.Post();
        // With false, the data module's account is reloaded but this window keeps showing its own
        // copy.
        saveAndReload(false);
    } catch (const std::exception &error) {
        logSwallowed("BitBtnsaveClick", error);
    }
}

// Only the editable fields, and only where the text differs, so an untouched record sends nothing.
void TfrmAcountInfo::takeEditedTexts()
{
    for (const QString &name : EditableAccountFields()) {
        std::optional<Field> field = CDS.FindField(name);
        const QLineEdit *edit = FieldEdit(name);
        // The values are compared as strings: a field still reading "123" is not set again.
        if (field && edit && edit->text() != field->AsString())
            field->SetValue(edit->text());
    }
}

void TfrmAcountInfo::BitBtnCancelClick()
{
    try {
        if (CDS.State() == ClientDataSet::DataSetState::Edit)
            CDS.Cancel();
        setFieldsWritable(false);
        setEditing(false);
        // Puts the record's values back over any typed text.
        showRecord();
    } catch (const std::exception &error) {
        logSwallowed("BitBtnCancelClick", error);
    }
}

void TfrmAcountInfo::BitBtnRefClick()
{
    try {
        setEditing(false);
        setFieldsWritable(false);
        if (CDS.State() == ClientDataSet::DataSetState::Edit)
            CDS.Cancel();
        CDS.MergeChangeLog();
        // With true, any remaining changes are sent and the reloaded account is shown again, with
        // the upgrade offer.
        saveAndReload(true);
    } catch (const std::exception &error) {
        logSwallowed("BitBtnRefClick", error);
    }
}

// Edits not saved yet are dropped first: the application carries the level and nothing else.
void TfrmAcountInfo::BitBtnUlevelClick()
{
    try {
        const int level = CDS.FieldByName(QStringLiteral("Ulevel")).AsInteger();
        // There is no application above the highest level.
        if (level >= kHighestUserLevel)
            return;
        // Cancelling first drops unsaved edits, so only upUlevel changes.
        BitBtnCancelClick();
        CDS.MergeChangeLog();
        CDS.Edit();
        // Level 2, for example, applies for level 3.
        CDS.FieldByName(QStringLiteral("upUlevel")).SetValue(level + 1);
        CDS.Post();
        showRecord();
        saveAndReload(false);
        // The button stays off after applying, until offerUpgrade runs again.
        BitBtnUlevel->setEnabled(false);
    } catch (const std::exception &error) {
        logSwallowed("BitBtnUlevelClick", error);
    }
}

void TfrmAcountInfo::saveAndReload(bool reloadWindow)
{
    pnlButtons->setEnabled(false);
    // The name and, when there are changes, the record's packet are captured here on the window's
    // thread, so the worker never reads CDS. An empty packet means nothing is saved.
    const auto saveAndLoad = [this, name = CDS.Name(), changes = CDS.ChangeCount() > 0 ? CDS.Data() : QByteArray()] {
        if (!changes.isEmpty()) {
            ClientDataSet record;
            record.SetName(name);
            record.SetData(changes);
            dataModule.saveData(record, QStringLiteral("100207"));
        }
        return dataModule.LoadAccount();
    };
    // saveAndLoad runs through serverCall; the lambda below takes the packet that LoadAccount
    // returned.
    RunOnWorker(serverCall, this, saveAndLoad, [this, reloadWindow](const QByteArray &account) {
        // The buttons are re-enabled before anything that may throw, so a failed reload still
        // leaves them usable.
        pnlButtons->setEnabled(true);
        try {
            // An empty answer leaves the data module's account as it was.
            if (!account.isEmpty())
                dataModule.CDSUersInfo.SetData(account);
            if (reloadWindow) {
                LoadAccount();
                offerUpgrade();
            }
        } catch (const std::exception &error) {
            logSwallowed("saveAndReload", error);
        }
    });
}
