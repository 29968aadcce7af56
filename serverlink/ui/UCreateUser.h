#pragma once
// The practice account registration ("用户注册"), opened from the login window. The service
// session runs on a thread of its own while the window shows that it works; the new user id
// goes back to the login window with message 3025.

#include "shell/ui/UParent.h"

#include <QPointer>
#include <QUuid>

#include <thread>

class QLabel;
class QLineEdit;
class QPushButton;
class TfrmLogin;
struct RegistrationForm;
struct RegistrationOutcome;

class TfrmCreateUser : public TfrmParent {
    Q_OBJECT

public:
    // `installDir` holds "MNcust.dat", "sysinfomn.qv" and "Custom.ini"; `login` receives the
    // new account (it may be gone by then).
    TfrmCreateUser(const QString &installDir, TfrmLogin *login, QWidget *parent = nullptr);
    ~TfrmCreateUser() override;

    // True while a submission is at work.
    bool busy() const { return worker.joinable() && !workerDone; }

    QLineEdit *edtSName;
    QLineEdit *edtArea;
    QLineEdit *edtIDCard;
    QLineEdit *edtEmail;
    QLineEdit *edtAddress;
    QLineEdit *edtTel;
    QLineEdit *edtMobile;
    QLineEdit *edtUserID;
    QLineEdit *edtPW;
    QLabel *lblState;
    QPushButton *btnCommit;
    QPushButton *btnCancel;

protected:
    void FormShow() override;
    void done(int result) override;

private:
    void buildControls();
    bool loadTemplate();
    void setMNlogin();
    void btnCommitClick();
    RegistrationForm enteredForm() const;
    void submitted(const RegistrationOutcome &outcome);
    void accountRegistered(const QString &userId, const QString &message);
    void setWorking(bool working);

    QString installDir;
    QPointer<TfrmLogin> loginWindow;
    QByteArray templatePacket;  // "MNcust.dat"
    QUuid clientId = QUuid::createUuid();
    std::jthread worker;
    bool workerDone = true;
};

// Registers the window under FormName::CreateUser. The login window opens it with itself as
// the data of ShowFormWith.
void RegisterCreateUserForm(const QString &installDir);
