#pragma once
// The fund-management window ("出入金管理"): the broker's fund page in a web view that fills the
// window. A link that asks for a new window opens in the same view. The view keeps nothing on
// disk and forgets its sign-in when the window closes.

#include "shell/ui/UParent.h"

#include <functional>

class QWebEngineView;

class TfrmAmountManage : public TfrmParent {
    Q_OBJECT

public:
    // `scrambledAddress`: the installation's page setting; when empty the system
    // information's page is opened.
    explicit TfrmAmountManage(QString scrambledAddress, QWidget *parent = nullptr);
    ~TfrmAmountManage() override;

    QWebEngineView *const EmbeddedWB1;

protected:
    void FormShow() override;

private:
    QString m_scrambledAddress;
};

// Call before the application object exists: the web engine shares the application's graphics
// context, and a program run by root starts it without the browser's own sandbox, which
// refuses to run as root.
void PrepareWebEngine();

// Registers the window under FormName::AmountManage. `scrambledAddress` gives the kept page
// setting each time the window opens.
void RegisterAmountManageForm(std::function<QString()> scrambledAddress);
