#pragma once
// The notices of orders: a small panel in the main window's lower right corner that lists each
// settled order with its result (and what became of orders whose answer was lost) and lets each
// line go after a while. It takes no focus and
// no click, so it never stands in the way of an order.

#include "trading/TradingDesk.h"

#include <QFrame>

class QVBoxLayout;

class SettlementNotices : public QFrame {
    Q_OBJECT

public:
    static constexpr int kShownMilliseconds = 15000;

    explicit SettlementNotices(QWidget &window);

    void Show(const QList<SettledOrder> &orders);
    void ShowLine(const QString &text);
    // The texts shown now, oldest first.
    QStringList Texts() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();

    QVBoxLayout *lines;
};

// "订单 12 黄金 买涨 100 已结算，盈亏 80" in the language of the terminal.
QString SettlementText(const SettledOrder &order);
