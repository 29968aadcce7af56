#pragma once
// The trade bar on a K-line chart: the chart's product, a period, an amount with the quick
// amounts (the mouse wheel over the amount steps through them), and 买涨 / 买跌. An order from
// it passes the order window's checks and goes the same way to the desk; the settings may ask
// for a confirmation first. While the mouse is over a direction's button the chart previews the
// order at the last price, and F11 / F12 on the focused chart trade as the buttons do (their
// tips say so). GUI thread only.

#include <QFrame>

#include <functional>

class IniFile;
class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;
class TfrmStockChart;
class TradingDesk;

// Our own keys in "zor.ini", section [chart].
struct ChartTradeSettings {
    bool Shown = true;    // "TradeBar": the bar shows on every chart
    bool Confirm = true;  // "ConfirmOrders": an order from a chart asks first

    static ChartTradeSettings From(const IniFile &zorIni);
    void Save(IniFile &zorIni) const;
};

class ChartTradeBar : public QFrame {
    Q_OBJECT

public:
    ChartTradeBar(TradingDesk &desk, TfrmStockChart &frame, const ChartTradeSettings &settings);

    // An order of the chart's product in `direction` (1 buy up, 0 buy down) at the bar's period
    // and amount: the checks, the confirmation when asked for, the desk. True when the desk took it.
    bool Trade(int direction);
    // The settings changed (shown, confirmation) or the language did.
    void Apply(const ChartTradeSettings &settings);
    // The periods and quick amounts anew (after a login loaded them).
    void Refill();

    // The confirmation's box; true to place the order. Tests answer it themselves.
    std::function<bool(const QString &question, bool &askAgain)> Confirm;

    QComboBox *Periods = nullptr;
    QLineEdit *Amount = nullptr;
    QToolButton *QuickAmounts = nullptr;
    QPushButton *BuyUp = nullptr;
    QPushButton *BuyDown = nullptr;

signals:
    // "不再询问" was ticked in the confirmation.
    void ConfirmationDeclined();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void retranslate();
    void place();
    void preview(int direction);
    void stepAmount(bool up);
    bool askToPlace(int direction, int minutes);
    double lastPrice() const;

    TradingDesk &m_desk;
    TfrmStockChart &m_frame;
    ChartTradeSettings m_settings;
};
