#pragma once
// The dialog of one price alert ("价格提醒"): its product, price, direction, one-shot or
// repeating with a pause, and an expiry on the server's clock. It edits a copy of the alert,
// which the caller takes when the dialog is accepted.

#include "charts/PriceAlerts.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QDoubleSpinBox;
class QSpinBox;

class TfrmAlertEdit : public QDialog {
    Q_OBJECT

public:
    // `now`: server-clock seconds, from which a new expiry is a day ahead.
    TfrmAlertEdit(const PriceAlert &alert, qint64 now, QWidget *parent = nullptr);

    // The alert as the dialog's fields now make it.
    PriceAlert Alert() const;

    QDoubleSpinBox *edtPrice;
    QComboBox *cbbDirection;
    QCheckBox *chkRepeat;
    QSpinBox *edtPause;
    QCheckBox *chkExpires;
    QDateTimeEdit *edtExpires;

private:
    PriceAlert m_alert;
};
