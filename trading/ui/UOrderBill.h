#pragma once
// The order window ("下订单"): a product, a period, an amount and a direction. It checks the order
// against the account and the trading desk's limits, hands it to the desk to submit, then closes.

#include "shell/ui/UParent.h"

#include <QList>
#include <QMetaType>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TDM;
class TfrmMain;
class TradingDesk;

// What the order window opens on: a product, and the direction (1 buy up, 0 buy down) whose button
// has the focus, so that a key confirms it; without one the focus is where the window puts it.
struct OrderWindowStart {
    int product = 0;
    std::optional<int> direction;
};
Q_DECLARE_METATYPE(OrderWindowStart)

class TfrmOrderBill : public TfrmParent {
    Q_OBJECT

public:
    // `product`: the product number chosen at the start. The window opens beside `productGrid`.
    TfrmOrderBill(TradingDesk &desk, int product, const QWidget &productGrid, QWidget *parent = nullptr);

    // Places the order in `direction` (1 buy up, 0 buy down); false when it was refused.
    bool PlaceOrder(int direction);
    // The button of `direction` takes the focus.
    void FocusDirection(int direction);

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

    TradingDesk &desk;
    TDM &dataModule;
    const QWidget &productGrid;
    double amountLimit = 0;
    bool correctingAmount = false;
};

// Registers "frmoderbill": opened with a product number, over the main window.
void RegisterOrderBillForm(TfrmMain &mainWindow, TradingDesk &desk);
