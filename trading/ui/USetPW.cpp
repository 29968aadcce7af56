/*
 * Builds the password-change window from three masked entries and two buttons, and drives the
 * record through worker calls. Each show closes CDSUser and reads the record again through
 * RunOnWorker; the callback recordLoaded fills CDSUser or disables the commit button. On commit,
 * CheckPasswordChange judges the entries against the digest in CDSUser, and only an accepted
 * change reaches save. save writes and then re-reads on the worker, and the window is accepted
 * only when the re-read digest equals the new one. The waiting flag, set through setWaiting around
 * each worker call, keeps commits out while a call runs.
 */
#include "trading/ui/USetPW.h"

#include "serverlink/UDM.h"
#include "serverlink/USession.h"
#include "shell/RunLog.h"
#include "shell/ULanguage.h"
#include "shell/WorkerCall.h"
#include "shell/ui/MessageBoxes.h"
#include "shell/ui/WindowLanguage.h"
#include "trading/PasswordChange.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int kSetPWTag = 5010;
// One name for the field that is read, changed and compared, so all three places agree on it.
const QString kPassword = QStringLiteral("password");

// The account's record as "100212" returns it, or an empty packet when the query failed.
QByteArray readRecord(TDM &dm)
{
    // A dataset of its own, filled by getData with CustID as its parameter; callers test the
    // packet for emptiness instead of catching, because an inactive or empty result comes back as
    // an empty array.
    ClientDataSet record;
    record.SetName(QStringLiteral("CDSUser"));
    record.Params().CreateParam(FieldType::Integer, QStringLiteral("CustID")).value = int(CustID);
    dm.getData(record, QStringLiteral("100212"));
    return record.Active() && !record.IsEmpty() ? record.Data() : QByteArray();
}

// "100211" with the record's "password" changed to `digest`.
void saveDigest(TDM &dm, const QByteArray &record, const QString &digest)
{
    // Works on its own dataset loaded from the copied packet, so the worker thread never touches
    // the window's CDSUser.
    ClientDataSet changed;
    changed.SetName(QStringLiteral("CDSUser"));
    try {
        changed.SetData(record);
        // The packet holds the one account's record, so the edit goes to its first row.
        changed.First();
        changed.Edit();
        changed.FieldByName(kPassword).SetValue(digest);
        changed.Post();
    } catch (const std::exception &) {
        return;  // the record is read again and shows that nothing changed
    }
    dm.saveData(changed, QStringLiteral("100211"));
}

// Any failure to load the packet or find the field gives an empty string instead of an exception,
// so the worker's callback never throws.
QString storedDigest(const QByteArray &packet)
{
    try {
        ClientDataSet record;
        record.SetData(packet);
        return record.FieldByName(kPassword).AsString();
    } catch (const std::exception &) {
        return {};
    }
}

}  // namespace

// dataModule is held by reference, so the TDM passed in must outlive the window and any worker
// call it starts.
TfrmSetPW::TfrmSetPW(TDM &dm, QWidget *parent)
    : TfrmRzPanelFL(parent)
    , dataModule(dm)
{
    setObjectName(QStringLiteral("FrmSetPw"));
    SetTag(*this, kSetPWTag);
    setWindowTitle(QStringLiteral("设置密码"));
    buildControls();
}

void TfrmSetPW::buildControls()
{
    // addEntry puts each label and entry pair on the next free grid row, read from rowCount, so
    // the order of the three calls below is their order on screen.
    auto *grid = new QGridLayout(RzPanel1);
    const auto addEntry = [&](const char *captionName, const QString &caption, const char *editName) {
        auto *label = new QLabel(caption, RzPanel1);
        label->setObjectName(QString::fromLatin1(captionName));
        auto *edit = new QLineEdit(RzPanel1);
        edit->setObjectName(QString::fromLatin1(editName));
        edit->setEchoMode(QLineEdit::Password);
        edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));  // '*'
        const int row = grid->rowCount();
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1);
        return edit;
    };
    edtOldPW = addEntry("lblOldPW", QStringLiteral("旧密码"), "edtOldPW");
    edtNewPW = addEntry("lblNewPW", QStringLiteral("新密码"), "edtNewPW");
    edtSurePW = addEntry("lblSurePW", QStringLiteral("确认密码"), "edtSurePW");

    btnCommit = new QPushButton(QStringLiteral("确定"), RzPanel1);
    btnCommit->setObjectName(QStringLiteral("btnCommit"));
    btnCancel = new QPushButton(QStringLiteral("取消"), RzPanel1);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Only Enter in the confirmation commits; elsewhere it must not press a default button.
    for (QPushButton *button : {btnCommit, btnCancel})
        button->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnCommit);
    buttons->addWidget(btnCancel);
    // The button row goes below the entries and spans both columns.
    grid->addLayout(buttons, grid->rowCount(), 0, 1, 2);

    connect(btnCommit, &QPushButton::clicked, this, &TfrmSetPW::commitClicked);
    // Enter in the confirmation takes the same path as the button, so commitClicked itself has to
    // check that no call is running.
    connect(edtSurePW, &QLineEdit::returnPressed, this, &TfrmSetPW::commitClicked);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmSetPW::reject);
}

bool TfrmSetPW::busy() const
{
    return waiting;
}

// The base class shows first; the record is read on every show, so the check uses the digest as it
// is at that moment.
void TfrmSetPW::FormShow()
{
    TfrmRzPanelFL::FormShow();
    loadRecord();
}

void TfrmSetPW::loadRecord()
{
    // Closing first makes commitClicked refuse until a fresh packet has arrived.
    CDSUser.Close();
    setWaiting(true);
    RunOnWorker(worker, this, [this] { return readRecord(dataModule); },
                [this](const QByteArray &packet) { recordLoaded(packet); });
}

// setWaiting(false) comes before the failure branch, because done the other way round it would
// enable again the commit button that the failure turns off. A later successful read enables it
// again through setWaiting.
void TfrmSetPW::recordLoaded(const QByteArray &packet)
{
    setWaiting(false);
    try {
        if (!packet.isEmpty()) {
            CDSUser.SetData(packet);
            return;
        }
    } catch (const std::exception &) {
        // A dataset that SetData left half loaded must not pass the Active check in commitClicked.
        CDSUser.Close();
    }
    btnCommit->setEnabled(false);  // nothing to check the old password against
    ShowError(LanguageText(2024));
}

void TfrmSetPW::commitClicked()
{
    // Enter in the confirmation still fires while the buttons are disabled, so both the flag and a
    // loaded record are checked here.
    if (waiting || !CDSUser.Active())
        return;
    PasswordChange change;
    try {
        // Reading the field or checking the entries may throw; the error text is shown and nothing
        // is saved.
        change = CheckPasswordChange(edtOldPW->text(), edtNewPW->text(), edtSurePW->text(),
                                     CDSUser.FieldByName(kPassword).AsString());
    } catch (const std::exception &error) {
        ShowError(ErrorText(error));
        return;
    }
    // A refusal to change to the same password is shown as information with the focus left where
    // it is; a wrong old password moves focus to the old entry, and the two new-password refusals
    // move it to the new entry.
    switch (change.refusal) {
    case PasswordRefusal::None:
        save(change.newDigest);
        return;
    case PasswordRefusal::Unchanged:
        ShowInfo(LanguageText(RefusalText(change.refusal)));
        return;
    case PasswordRefusal::OldPasswordWrong:
        ShowError(LanguageText(RefusalText(change.refusal)));
        edtOldPW->setFocus();
        return;
    case PasswordRefusal::ConfirmationDiffers:
    case PasswordRefusal::NewPasswordEmpty:
        ShowError(LanguageText(RefusalText(change.refusal)));
        edtNewPW->setFocus();
        return;
    }
}

// The save reports its outcome itself; reading the record again tells whether the server took
// the new digest, and only then does the window close.
void TfrmSetPW::save(const QString &newDigest)
{
    setWaiting(true);
    // The record's packet and the digest are captured by value, so the worker reads nothing of the
    // window but dataModule.
    const auto saveAndReread = [this, record = CDSUser.Data(), newDigest] {
        saveDigest(dataModule, record, newDigest);
        return readRecord(dataModule);
    };
    RunOnWorker(worker, this, saveAndReread, [this, newDigest](const QByteArray &reread) {
        // An empty re-read or a stored digest that differs, ignoring letter case, counts as not
        // taken.
        const bool taken = !reread.isEmpty() && storedDigest(reread).compare(newDigest, Qt::CaseInsensitive) == 0;
        saved(taken, reread);
    });
}

void TfrmSetPW::saved(bool changed, const QByteArray &packet)
{
    setWaiting(false);
    if (changed) {
        accept();
        return;
    }
    // After a failed save CDSUser is loaded with the re-read packet; an empty packet leaves the
    // previous record in place.
    if (!packet.isEmpty())
        CDSUser.SetData(packet);  // compare with what the server holds now
}

// Both buttons follow the flag, which also holds back the Enter path that the disabled buttons do
// not cover.
void TfrmSetPW::setWaiting(bool wait)
{
    waiting = wait;
    btnCommit->setEnabled(!wait);
    btnCancel->setEnabled(!wait);
}
