#pragma once
// The alerts window ("价格提醒列表"): every price alert with its product, price, direction,
// repeat and pause, expiry, state and last firing, to edit and delete; below them the lines of
// the alerts that fired since the start, newest first. It shows what ChartAlerts holds and asks
// it for the changes, in the language in use. GUI thread only.

#include <QWidget>

class ChartAlerts;
class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;
struct AlertFiring;

class TfrmAlerts : public QWidget {
    Q_OBJECT

public:
    enum Column { ProductColumn, PriceColumn, DirectionColumn, RepeatColumn, ExpiryColumn, StateColumn, LastFiredColumn };

    TfrmAlerts(ChartAlerts &alerts, QWidget *parent = nullptr);

    // The alert of a row of the table.
    qint64 AlertAt(int row) const;

    QTableWidget *grdAlerts;
    QPushButton *btnEdit;
    QPushButton *btnDelete;
    QPushButton *btnClose;
    QLabel *lblFired;
    QListWidget *lstFired;

protected:
    void changeEvent(QEvent *event) override;

private:
    void showTexts();
    void fillAlerts();
    void fillFired();
    void editChosen();
    void deleteChosen();
    qint64 chosenAlert() const;

    ChartAlerts &m_alerts;
};
