#pragma once
// The login window: account type, user id and password, the remembered account, language,
// channel and the risk-notice agreement. The login itself runs on the login thread `Tlogin`;
// it hands every change of this window to the GUI thread, which never waits on the network.

#include "shell/ui/UParent.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <thread>

class IniFile;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TDM;

class TfrmLogin : public TfrmParent {
    Q_OBJECT

public:
    // `dm` outlives the window; the settings files are the installation's "zor.ini" and
    // "Custom.ini".
    TfrmLogin(TDM &dm, const QString &installDir, QWidget *parent = nullptr);
    ~TfrmLogin() override;

    // Where the registration window leaves a new account before it sends message 3025.
    QString RegisteredUserID;
    QString RegisteredPassword;
    // Message 3025: a practice account was registered; take its user id and password.
    void OnAccountRegistered();

    // Whether the login thread is at work (the buttons are disabled meanwhile).
    bool LoggingIn() const { return bool(loginThread) && !loginFinished; }

signals:
    // After a successful login, with the account record the login thread read ("100215"): the
    // main window enables its actions and runs its post-login initialisation.
    void loggedIn(const QByteArray &account);
    // The window closed with the session alive: the feed starts, the products show.
    void closedLoggedIn();
    // Another system information record was loaded: the title and the line number change.
    void sysInfoChanged();
    // The language changed: the other windows translate too.
    void languageChanged();

public:
    QLabel *img1;
    QComboBox *cbbType;
    QLineEdit *edtCustID;
    QLineEdit *edtpassword;
    QComboBox *cbbLG;
    QCheckBox *bxSave;
    QCheckBox *ChbFX;
    QLabel *lblFX;
    QLabel *lblRegister;
    QLabel *imgSetChannel;
    QLabel *lblChannel;
    QComboBox *cbbChannel;
    QLabel *lblWebsize;
    QLabel *lblTel;
    QLabel *lblmsg;
    QPushButton *btnLogin;
    QPushButton *btnCancel;

protected:
    void FormShow() override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void btnLoginClick();
    void cbbLGChange(int index);
    void agreementToggled(bool agreed);
    void setMNlogin(bool simulate);
    void startLoginThread(const QString &userId, const QString &password, bool simulate);
    void loginEnded(bool ok, const QString &message, const QByteArray &account);
    void stopLoginThread();
    void FormClose();
    void setButtonsEnabled(bool enabled);

    TDM &dm;
    QString installDir;
    std::unique_ptr<IniFile> zorIni;
    std::unique_ptr<IniFile> customIni;
    std::unique_ptr<std::jthread> loginThread;  // Tlogin
    bool loginFinished = true;
    QPoint dragStart;
};

// Registers the login window under FormName::Login, and the registration window it opens;
// `dm` outlives the registry's use of it.
// `connectWindow` connects the signals of each new login window.
void RegisterLoginForm(TDM &dm, const QString &installDir, std::function<void(TfrmLogin &)> connectWindow = {});
