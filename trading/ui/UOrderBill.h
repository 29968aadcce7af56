#pragma once
// The order window ("下订单"): a product, a period, an amount and a direction. It checks the order
// against the account and the trading limits, appends it to the data module's order dataset and
// asks the submission thread to send it, then closes.

#include "shell/ui/UParent.h"

#include <QList>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TDM;
class TfrmMain;

class TfrmOrderBill : public TfrmParent {
    Q_OBJECT

public:
    // `product`: the product number chosen at the start.
    TfrmOrderBill(TfrmMain &mainWindow, TDM &dm, int product, QWidget *parent = nullptr);

    // Places the order in `direction` (1 buy up, 0 buy down); false when it was refused.
    bool PlaceOrder(int direction);

    QComboBox *cbbSymbol = nullptr;
    QComboBox *cbbTimeFream = nullptr;
    QLineEdit *edtAmount = nullptr;
    QLabel *dblblRate = nullptr;
    QLabel *lblMTMpl = nullptr;
    QLineEdit *edtBalance = nullptr;
    QLineEdit *edtZSBalance = nullptr;
    QList<QPushButton *> quickButtons;  // btn10, btn50, btn100, btn500, btn1000
    QPushButton *btn0 = nullptr;
    QPushButton *BitBUp = nullptr;
    QPushButton *BitBDown = nullptr;

protected:
    void FormShow() override;

private:
    void buildControls();
    void fillLists(int product);
    void showAccount();
    void showRate();
    void amountChanged();
    void quickButtonClicked(const QPushButton &button);
    void showPeriodsWithCloseTimes(bool withCloseTimes);
    double available() const;
    bool appendOrder(int direction);

    TfrmMain &mainWindow;
    TDM &dataModule;
    double amountLimit = 0;
    bool correctingAmount = false;
};

// Registers "frmoderbill": opened with a product number.
void RegisterOrderBillForm(TfrmMain &mainWindow, TDM &dm);
