#pragma once
// The K-line chart control: the chart's picture in a window, and the chart under the mouse, the
// keys and the context menu. Every change repaints the whole chart into its one picture, which
// the window shows in one copy; the chart itself (bars, panes, properties) is KLineChart. GUI
// thread only.

#include "charts/ui/KLineChart.h"

#include <QWidget>

class QMenu;
class QTimer;

class TGP : public QWidget, public KLineChart {
    Q_OBJECT

public:
    explicit TGP(QWidget *parent = nullptr);

    // Repaints now unless updates are locked or the control is not showing.
    void Redraw() override;
    bool ShowMenu = true;
    QString TemplatePath;  // "chartind.dat" of the installation: where "保存模板" writes
    // F11 (buy up) and F12 (buy down) on the focused chart trade its product (TradeKeyPressed)
    // instead of what the window would do with them.
    bool TradeKeys = false;

    // The indicators the user keeps, from the object list; true when one was removed.
    bool DeleteIndicators();
    // The parameters of the shown indicators, `first` chosen; changes apply at once.
    void ShowParameters(const QString &first);
    // The catalogue changed (an import): the menu lists its indicators anew at its next showing.
    void CatalogueChanged();
    // The context menu as it pops up over the point last hit-tested: in the language in use,
    // the commands that need a pane enabled only over one, the candle style and the data window
    // checked.
    QMenu &ContextMenu();
    // The context menu as it pops up at `at`: an alert is set at the price there.
    QMenu &ContextMenuAt(QPoint at);

signals:
    // The user scrolled to the oldest bar held.
    void OldestBarReached();
    // F11 or F12 with TradeKeys: 1 buy up, 0 buy down.
    void TradeKeyPressed(int direction);
    // "在订单列表中显示" on the label of an order.
    void OrderListAsked(qint64 id, bool settled);
    // "导入指标…" and "导出指标…" (the shown indicators) in the menu.
    void ImportIndicatorsAsked();
    void ExportIndicatorsAsked();
    // "编辑指标…" (the pane's indicator) or "新建指标…" (no name).
    void EditIndicatorAsked(const QString &name);
    // The user asked for a price alert at `price` (from the menu or a click on the price axis),
    // or for the list of alerts.
    void AlertAsked(double price);
    void AlertsListAsked();

protected:
    void OldestBarShown() override { emit OldestBarReached(); }
    void OrdersChanged() override;
    // Over an order's label, its details as a tooltip; F11 and F12 kept from the window's shortcuts
    // while they trade.
    bool event(QEvent *event) override;
    void AskDrawingText(QString &text, quint32 &colour, int &fontSize) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    // A change of language shows the chart's texts anew.
    void changeEvent(QEvent *event) override;

private:
    QMenu &menu();
    void showOrderMenu(const DrawnOrder &order, QPoint at);
    void addIndicatorItems(QMenu &menu);
    void updateCursorShape();
    void scheduleCountdown();
    void countDown();

    QMenu *m_menu = nullptr;  // made at its first showing, from the catalogue
    QAction *m_candles = nullptr;
    QAction *m_bars = nullptr;
    QAction *m_dataWindow = nullptr;
    QAction *m_settledOrders = nullptr;
    QAction *m_alertHere = nullptr;
    int m_menuRow = -1;  // where the menu popped up, for an alert at its price
    QTimer *m_countdown;  // the labels drawn again each second while open orders count down
};
