/*
 * The practice-account registration window. On show it loads the template packet from the install
 * folder and makes the practice system information current. A submission checks the fields, then
 * runs RegisterPracticeAccount on a worker thread with copies of every input and hands the outcome
 * back to the GUI thread through a queued call. busy() keeps the window open and a second
 * submission out until submitted() has run. A registered id is shown as both id and password and
 * handed to the login window if that still exists.
 */
#include "serverlink/ui/UCreateUser.h"

#include "serverlink/AccountRegistration.h"
#include "serverlink/ui/ULogin.h"
#include "shell/IniFile.h"
#include "shell/Installation.h"
#include "shell/RunLog.h"
#include "shell/ULanguage.h"
#include "shell/ui/MessageBoxes.h"
#include "shell/ui/UMiddle.h"
#include "shell/ui/WindowLanguage.h"
#include "sysinfo/SysInfo.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int kCreateUserTag = 5005;

QLabel *addLabel(QWidget *parent, const char *name, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

QPushButton *addButton(QWidget *parent, const char *name, const QString &text)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    // Kept from becoming the dialog's default button, so Enter in a field presses neither button.
    button->setAutoDefault(false);
    return button;
}

QString missingTemplateMessage(const QString &path)
{
    return QStringLiteral("Missing system files ") + path
           + QStringLiteral(",program  can not be registered simulation account,  restart the program or  Re install  May be able to help resolve the situation.");
}

}  // namespace

TfrmCreateUser::TfrmCreateUser(const QString &folder, TfrmLogin *login, QWidget *parent)
    : TfrmParent(parent)
    , installDir(folder)
    , loginWindow(login)
{
    setObjectName(FormName::CreateUser);
    SetTag(*this, kCreateUserTag);
    setWindowTitle(QStringLiteral("用户注册"));
    buildControls();
}

TfrmCreateUser::~TfrmCreateUser() = default;

void TfrmCreateUser::buildControls()
{
    auto *grid = new QGridLayout(this);
    grid->addWidget(addLabel(this, "lblTitle", QStringLiteral("个人资料")), 0, 0, 1, 2);
    grid->addWidget(addLabel(this, "lblHint", QStringLiteral("请填写下列所有字段以开户")), 1, 0, 1, 2);
    const auto addEntry = [&](const char *captionName, const QString &caption, const char *editName) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(editName));
        // rowCount grows with each added row, so the order of the calls below is the order on
        // screen.
        const int row = grid->rowCount();
        grid->addWidget(addLabel(this, captionName, caption), row, 0);
        grid->addWidget(edit, row, 1);
        return edit;
    };
    edtSName = addEntry("lblSName", QStringLiteral("名称"), "edtSName");
    edtArea = addEntry("lblArea", QStringLiteral("地区"), "edtArea");
    edtIDCard = addEntry("lblIDCard", QStringLiteral("身份证号"), "edtIDCard");
    edtEmail = addEntry("lblEmail", QStringLiteral("E_mail"), "edtEmail");
    edtAddress = addEntry("lblAddress", QStringLiteral("地址"), "edtAddress");
    edtTel = addEntry("lblTel", QStringLiteral("电话"), "edtTel");
    edtMobile = addEntry("lblMobile", QStringLiteral("手机"), "edtMobile");
    edtUserID = addEntry("lblUserID", QStringLiteral("账户ID"), "edtUserID");
    edtPW = addEntry("lblPW", QStringLiteral("密码"), "edtPW");
    // Both fields are filled only by accountRegistered.
    for (QLineEdit *shown : {edtUserID, edtPW})
        shown->setReadOnly(true);

    lblState = addLabel(this, "lblState", QString());
    SetTag(*lblState, kUntranslatedTag);  // progress of the submission
    grid->addWidget(lblState, grid->rowCount(), 0, 1, 2);

    btnCommit = addButton(this, "btnCommit", QStringLiteral("提交"));
    btnCancel = addButton(this, "btnCancel", QStringLiteral("取消"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnCommit);
    buttons->addWidget(btnCancel);
    grid->addLayout(buttons, grid->rowCount(), 0, 1, 2);

    connect(btnCommit, &QPushButton::clicked, this, &TfrmCreateUser::btnCommitClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmCreateUser::reject);
}

void TfrmCreateUser::FormShow()
{
    TfrmParent::FormShow();
    // Without a template the practice system information is not loaded either.
    if (!loadTemplate())
        return;
    setMNlogin();
}

// True only when the file exists and loads. A missing file or a failed load disables Commit and
// shows an error naming the absolute path; a failed load is also logged.
bool TfrmCreateUser::loadTemplate()
{
    const QString path = InstalledFile(installDir, kRegistrationTemplateFile);
    try {
        if (QFileInfo::exists(path)) {
            ClientDataSet record;
            record.LoadFromFile(path);
            templatePacket = record.Data();
            return true;
        }
    } catch (const std::exception &error) {
        WriteLog(QStringLiteral("TfrmCreateUser.FormShow") + QString::fromUtf8(error.what()));
    }
    btnCommit->setEnabled(false);
    ShowError(missingTemplateMessage(QFileInfo(path).absoluteFilePath()));
    return false;
}

// Opening the window makes the practice system's record the current one, as a practice login does.
void TfrmCreateUser::setMNlogin()
{
    try {
        const QString path = InstalledFile(installDir, kSimulatedSysInfoFile);
        TSysInfoRecord record{};
        // Any result other than Loaded becomes an exception, which is logged; SysInfo then stays
        // as it was.
        if (LoadSysInfo(path, record) != SysInfoLoad::Loaded)
            throw std::runtime_error(("cannot read " + path).toStdString());
        SysInfo = record;
        SysInfoPath = path;
    } catch (const std::exception &error) {
        WriteLog(QStringLiteral("TfrmLogin.setMNlogin") + QString::fromUtf8(error.what()));
    }
}

RegistrationForm TfrmCreateUser::enteredForm() const
{
    return {edtSName->text(), edtArea->text(), edtIDCard->text(), edtEmail->text(),
            edtAddress->text(), edtTel->text(), edtMobile->text()};
}

void TfrmCreateUser::btnCommitClick()
{
    // A click during a submission, or with no template loaded, does nothing.
    if (busy() || templatePacket.isEmpty())
        return;
    const RegistrationForm form = enteredForm();
    if (const std::optional<FormField> invalid = FirstInvalidField(form)) {
        // The array must follow FormField's numbering, because the invalid field's value picks the
        // edit that gets focus.
        QLineEdit *const edits[] = {edtSName, edtArea, edtIDCard, edtEmail, edtAddress, edtTel, edtMobile};
        ShowError(LanguageText(FieldErrorText(*invalid)));
        edits[int(*invalid)]->setFocus();
        return;
    }
    // The service account is read afresh from Custom.ini on each submission.
    const ServiceAccount service = ReadServiceAccount(IniFile(InstalledFile(installDir, QStringLiteral("Custom.ini"))));
    setWorking(true);
    // busy() is false here, so any earlier worker has posted its result; the join only collects
    // it.
    if (worker.joinable())
        worker.join();
    // Cleared before the thread starts, so busy() is true from this point.
    workerDone = false;
    // The thread gets copies of SysInfo, the service account, the client id, the template and the
    // form. While it runs it reads no global state and none of the window's fields; `this` serves
    // only to route the result back.
    worker = std::jthread([this, system = SysInfo, service, id = clientId, packet = templatePacket, form] {
        const RegistrationOutcome outcome = RegisterPracticeAccount(system, service, id, packet, form);
        // Queued to the window's own thread, so submitted() and every widget change run on the GUI
        // thread.
        QMetaObject::invokeMethod(this, [this, outcome] { submitted(outcome); }, Qt::QueuedConnection);
    });
}

void TfrmCreateUser::submitted(const RegistrationOutcome &outcome)
{
    // busy() turns false here; the finished thread is joined by the next submission or by the
    // jthread's destructor.
    workerDone = true;
    setWorking(false);
    switch (outcome.kind) {
    case RegistrationOutcome::Kind::Registered:
        accountRegistered(outcome.userId, outcome.message);
        return;
    case RegistrationOutcome::Kind::Notice:
        ShowInfo(outcome.message);
        return;
    case RegistrationOutcome::Kind::Error:
        ShowError(outcome.message);
        return;
    }
}

// The first password is the user id itself; the login window is filled with both.
void TfrmCreateUser::accountRegistered(const QString &userId, const QString &message)
{
    // This runs after setWorking(false) has re-enabled Commit, so the button stays off after a
    // success.
    btnCommit->setEnabled(false);
    edtUserID->setText(userId);
    edtPW->setText(userId);
    ShowInfo(message);
    // loginWindow is a QPointer, null once the login window is gone.
    if (!loginWindow)
        return;
    loginWindow->RegisteredUserID = userId;
    loginWindow->RegisteredPassword = userId;
    // Queued, so the login window fills its fields after this handler returns.
    QMetaObject::invokeMethod(loginWindow.data(), &TfrmLogin::OnAccountRegistered, Qt::QueuedConnection);  // message 3025
}

void TfrmCreateUser::setWorking(bool working)
{
    // Shows text 2020, the same progress text the login uses.
    lblState->setText(working ? LanguageText(2020) : QString());
    btnCommit->setEnabled(!working);
    btnCancel->setEnabled(!working);
}

// The window stays while its submission works: that ends within the channel's time-out.
void TfrmCreateUser::done(int result)
{
    // Every close, whether by reject or by accept, passes through here and is refused during a
    // submission.
    if (busy())
        return;
    TfrmParent::done(result);
}

void RegisterCreateUserForm(const QString &installDir)
{
    TMiddle::instance().RegisterForm(FormName::CreateUser, FormEntry{[installDir](const QVariant &data) -> QDialog * {
        // The data carries the login window as a QObject. qobject_cast gives null for anything
        // else, and accountRegistered then skips the hand-over.
        return new TfrmCreateUser(installDir, qobject_cast<TfrmLogin *>(data.value<QObject *>()));
    }, QStringLiteral("TfrmCreateUser "), false});
}
