/*
 * Builds the price alert dialog from a copy of the given alert, and reads the fields back into
 * that copy. The constructor sets each field's range and starting value from the alert, then lays
 * the fields out in a form. The repeat and expiry check boxes each switch the field beside them.
 * Alert() writes the fields over the kept copy, so members the dialog does not show pass through
 * unchanged. Expiry is shown and read in UTC, so the stored seconds come back without a local-time
 * shift.
 */
#include "charts/ui/UAlertEdit.h"

#include "charts/ui/AlertOverlay.h"
#include "charts/ui/ChartDialogs.h"
#include "charts/ui/ChartTexts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>

#include <cmath>

namespace {

// The order of the direction combo's items. Each item carries its enum value as data, so the
// constructor and Alert() find a direction by value, not by position.
constexpr AlertDirection kDirections[] = {AlertDirection::Up, AlertDirection::Down, AlertDirection::Either};
// The longest pause: 7 × 24 × 3600 = 604800 seconds, one week.
constexpr int kMostPauseSeconds = 7 * 24 * 3600;
// 86400 seconds: the expiry proposed for an alert that has none is one day after `now`.
constexpr qint64 kDefaultLifetime = 24 * 3600;
constexpr double kHighestPrice = 1e9;
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// Matches the edit's UTC time spec, so the time shown is exactly the stored seconds.
QDateTime wallTime(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

// A check box that switches the field beside it, in one row.
QWidget *switchedRow(QCheckBox *check, QWidget *field)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(check);
    layout->addWidget(field, 1);
    // The field starts enabled only if its box starts checked, then follows each toggle.
    field->setEnabled(check->isChecked());
    QObject::connect(check, &QCheckBox::toggled, field, &QWidget::setEnabled);
    return row;
}

}  // namespace

TfrmAlertEdit::TfrmAlertEdit(const PriceAlert &alert, qint64 now, QWidget *parent)
    : QDialog(parent)
    , edtPrice(new QDoubleSpinBox(this))
    , cbbDirection(new QComboBox(this))
    , chkRepeat(new QCheckBox(ChartText(kTextAlertRepeat), this))
    , edtPause(new QSpinBox(this))
    , chkExpires(new QCheckBox(ChartText(kTextAlertExpires), this))
    , edtExpires(new QDateTimeEdit(this))
    , m_alert(alert)
{
    setObjectName(QStringLiteral("frmAlertEdit"));
    setWindowTitle(ChartText(kTextAlertDialog));
    edtPrice->setObjectName(QStringLiteral("edtPrice"));
    edtPrice->setDecimals(alert.Digits);
    edtPrice->setSingleStep(std::pow(10.0, -alert.Digits));
    // With Digits 2, both the step and the lowest price are 10^-2 = 0.01, so a price of zero
    // cannot be entered.
    edtPrice->setRange(std::pow(10.0, -alert.Digits), kHighestPrice);  // an alert needs a price
    edtPrice->setValue(alert.Price);
    cbbDirection->setObjectName(QStringLiteral("cbbDirection"));
    for (const AlertDirection direction : kDirections)
        cbbDirection->addItem(DirectionArrow(direction) + u' ' + DirectionText(direction), int(direction));
    // The stored direction is looked up by its data value, the same int each item was given.
    cbbDirection->setCurrentIndex(cbbDirection->findData(int(alert.Direction)));
    chkRepeat->setObjectName(QStringLiteral("chkRepeat"));
    chkRepeat->setChecked(alert.Repeating);
    edtPause->setObjectName(QStringLiteral("edtPause"));
    edtPause->setRange(0, kMostPauseSeconds);
    edtPause->setSuffix(u' ' + ChartText(kTextSeconds));
    edtPause->setPrefix(ChartText(kTextAlertPause) + u' ');
    edtPause->setValue(alert.PauseSeconds);
    chkExpires->setObjectName(QStringLiteral("chkExpires"));
    // An Expires of 0 or less means no expiry, and the box then starts unchecked.
    chkExpires->setChecked(alert.Expires > 0);
    edtExpires->setObjectName(QStringLiteral("edtExpires"));
    edtExpires->setTimeSpec(Qt::UTC);
    edtExpires->setDisplayFormat(kTimeFormat);
    // Even with no expiry the edit gets a time, now + 86400, so checking the box proposes one day
    // ahead.
    edtExpires->setDateTime(wallTime(alert.Expires > 0 ? alert.Expires : now + kDefaultLifetime));

    auto *form = new QFormLayout(this);
    // The product is shown as a label only, so it is carried over from the copy unchanged.
    form->addRow(ChartText(kTextAlertProduct), new QLabel(alert.ProductName + QStringLiteral(" (") + alert.Product + u')', this));
    form->addRow(ChartText(kTextAlertPrice), edtPrice);
    form->addRow(ChartText(kTextAlertDirection), cbbDirection);
    form->addRow(switchedRow(chkRepeat, edtPause));
    form->addRow(switchedRow(chkExpires, edtExpires));
    form->addRow(OkCancelButtons(*this));
}

PriceAlert TfrmAlertEdit::Alert() const
{
    PriceAlert alert = m_alert;
    // The spin box value goes through RoundedPrice with the alert's own digits before it is
    // stored.
    alert.Price = RoundedPrice(edtPrice->value(), alert.Digits);
    alert.Direction = AlertDirection(cbbDirection->currentData().toInt());
    alert.Repeating = chkRepeat->isChecked();
    alert.PauseSeconds = edtPause->value();
    // An unchecked box stores 0, the same "no expiry" the constructor reads, and the date edit's
    // value is then ignored.
    alert.Expires = chkExpires->isChecked() ? edtExpires->dateTime().toSecsSinceEpoch() : 0;
    return alert;
}
