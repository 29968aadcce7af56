#pragma once
// The K-line chart control: the chart's picture in a window. Every change repaints the whole
// chart into its one picture, which the window shows in one copy; the chart itself (bars, panes,
// properties) is KLineChart. GUI thread only.

#include "charts/ui/KLineChart.h"

#include <QWidget>

class TGP : public QWidget, public KLineChart {
    Q_OBJECT

public:
    explicit TGP(QWidget *parent = nullptr);

    // Repaints now unless updates are locked or the control is not showing.
    void Redraw() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};
