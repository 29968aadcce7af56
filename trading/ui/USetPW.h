#pragma once
// The password change ("设置密码"). The window reads the account's stored password digest
// ("100212"), checks the entries against it and saves the digest of the new password
// ("100211"); the passwords themselves never leave it. Both calls run on a thread of their own
// while the buttons wait.

#include "dataset/ClientDataSet.h"
#include "shell/ui/URzPanelFL.h"

#include <thread>

class QLineEdit;
class QPushButton;
class TDM;

class TfrmSetPW : public TfrmRzPanelFL {
    Q_OBJECT

public:
    explicit TfrmSetPW(TDM &dm, QWidget *parent = nullptr);

    QLineEdit *edtOldPW = nullptr;
    QLineEdit *edtNewPW = nullptr;
    QLineEdit *edtSurePW = nullptr;
    QPushButton *btnCommit = nullptr;
    QPushButton *btnCancel = nullptr;

    // True while the account's record is being read or the new digest saved.
    bool busy() const;

protected:
    void FormShow() override;

private:
    void buildControls();
    void loadRecord();
    void recordLoaded(const QByteArray &packet);
    void commitClicked();
    void save(const QString &newDigest);
    void saved(bool changed, const QByteArray &packet);
    void setWaiting(bool waiting);

    TDM &dataModule;
    ClientDataSet CDSUser;  // the account's record: "custid", "userid", "password" (a digest)
    bool waiting = false;
    // A call still running is waited for when the window goes.
    std::jthread worker;
};
