/*
 * Fills the alerts window from ChartAlerts and passes the edit and delete buttons on to it. The
 * table is rebuilt whole on each AlertsChanged signal, and the fired list on each AlertFired. Each
 * row's product cell carries its alert's id under Qt::UserRole; that id maps a row back to an
 * alert for editing, deleting and keeping the selection. A language change relabels the headers
 * and buttons and refills both lists, since the cell texts come from ChartText too. The window
 * changes no alert itself; changes come back through ChartAlerts' signals.
 */
#include "charts/ui/UAlerts.h"

#include "charts/ui/AlertOverlay.h"
#include "charts/ui/ChartAlerts.h"
#include "charts/ui/ChartTexts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Header texts in the order of the Column enum. The table's column count is this array's size, so
// the two must stay in step.
constexpr int kColumnTexts[] = {kTextAlertProduct, kTextAlertPrice, kTextAlertDirection, kTextAlertRepeat,
                                kTextAlertExpires, kTextAlertState, kTextAlertLastFired};
// The id is set on the product cell only, so AlertAt reads ProductColumn.
constexpr int kIdRole = Qt::UserRole;


// For a repeating alert, the pause seconds fill the repeat text's placeholder.
QString repeatText(const PriceAlert &alert)
{
    return alert.Repeating ? ChartText(kTextAlertRepeats).arg(alert.PauseSeconds) : ChartText(kTextAlertOnce);
}

// One text per column, in Column order. An expiry of 0 reads as never, and a LastFired of 0 as an
// empty cell. The state is judged against `now`, so it holds only as of the last fill.
QStringList cellsOf(const PriceAlert &alert, qint64 now)
{
    return {alert.ProductName,
            QString::number(alert.Price, 'f', alert.Digits),
            DirectionArrow(alert.Direction) + u' ' + DirectionText(alert.Direction),
            repeatText(alert),
            alert.Expires > 0 ? WallTimeText(alert.Expires) : ChartText(kTextNeverExpires),
            StateText(StateOf(alert, now)),
            alert.LastFired > 0 ? WallTimeText(alert.LastFired) : QString()};
}

}  // namespace

TfrmAlerts::TfrmAlerts(ChartAlerts &alerts, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , grdAlerts(new QTableWidget(0, int(std::size(kColumnTexts)), this))
    , btnEdit(new QPushButton(this))
    , btnDelete(new QPushButton(this))
    , btnClose(new QPushButton(this))
    , lblFired(new QLabel(this))
    , lstFired(new QListWidget(this))
    , m_alerts(alerts)
{
    setObjectName(QStringLiteral("frmAlerts"));
    grdAlerts->setObjectName(QStringLiteral("grdAlerts"));
    // Cells are read-only; changes go through the edit dialog.
    grdAlerts->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdAlerts->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdAlerts->setSelectionMode(QAbstractItemView::SingleSelection);
    grdAlerts->verticalHeader()->hide();
    grdAlerts->horizontalHeader()->setStretchLastSection(true);
    lstFired->setObjectName(QStringLiteral("lstFired"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *button : {btnEdit, btnDelete, btnClose})
        buttons->addWidget(button);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(grdAlerts, 3);
    layout->addLayout(buttons);
    layout->addWidget(lblFired);
    layout->addWidget(lstFired, 2);
    connect(btnEdit, &QPushButton::clicked, this, &TfrmAlerts::editChosen);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmAlerts::deleteChosen);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    // The double-click's row and column are dropped; editChosen reads the single whole-row
    // selection instead.
    connect(grdAlerts, &QTableWidget::cellDoubleClicked, this, &TfrmAlerts::editChosen);
    // m_alerts is a reference, so ChartAlerts must outlive the window. Its signals drive every
    // refill after the first.
    connect(&alerts, &ChartAlerts::AlertsChanged, this, &TfrmAlerts::fillAlerts);
    connect(&alerts, &ChartAlerts::AlertFired, this, &TfrmAlerts::fillFired);
    // Besides setting the texts, this makes the first fill of both lists.
    showTexts();
    resize(820, 480);
}

qint64 TfrmAlerts::AlertAt(int row) const
{
    // item() is null for a row outside the table; 0 then means no alert, which callers treat as
    // nothing chosen.
    const QTableWidgetItem *cell = grdAlerts->item(row, ProductColumn);
    return cell ? cell->data(kIdRole).toLongLong() : 0;
}

void TfrmAlerts::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        showTexts();
    QWidget::changeEvent(event);
}

void TfrmAlerts::showTexts()
{
    setWindowTitle(ChartText(kTextAlertsList));
    QStringList headers;
    for (const int text : kColumnTexts)
        headers << ChartText(text);
    grdAlerts->setHorizontalHeaderLabels(headers);
    btnEdit->setText(ChartText(kTextAlertEdit));
    btnDelete->setText(ChartText(kTextAlertDelete));
    btnClose->setText(ChartText(kTextAlertClose));
    lblFired->setText(ChartText(kTextAlertFiredLines));
    fillAlerts();
    fillFired();
}

// The chosen alert stays chosen.
void TfrmAlerts::fillAlerts()
{
    // Read before the new items replace the old ones, then reselected below by id. A row that
    // moved, for example after an alert above it was removed, stays chosen.
    const qint64 chosen = chosenAlert();
    const qint64 now = m_alerts.Now();
    const std::vector<PriceAlert> &alerts = m_alerts.All();
    // Every fill replaces every cell rather than updating only the changed ones.
    grdAlerts->setRowCount(int(alerts.size()));
    for (int row = 0; row < int(alerts.size()); ++row) {
        const PriceAlert &alert = alerts[std::size_t(row)];
        const QStringList cells = cellsOf(alert, now);
        for (int column = 0; column < cells.size(); ++column)
            grdAlerts->setItem(row, column, new QTableWidgetItem(cells[column]));
        grdAlerts->item(row, ProductColumn)->setData(kIdRole, alert.Id);
        if (alert.Id == chosen)
            grdAlerts->selectRow(row);
    }
    // Columns are resized to the new texts on each fill.
    grdAlerts->resizeColumnsToContents();
}

void TfrmAlerts::fillFired()
{
    lstFired->clear();
    const std::deque<AlertFiring> &fired = m_alerts.Fired();
    // Walked from the deque's back, so its last element becomes the list's top line.
    for (auto firing = fired.rbegin(); firing != fired.rend(); ++firing)
        lstFired->addItem(FiredLine(*firing));
}

qint64 TfrmAlerts::chosenAlert() const
{
    const QList<QTableWidgetItem *> chosen = grdAlerts->selectedItems();
    // With single selection of whole rows, every selected item lies in the first item's row.
    return chosen.isEmpty() ? 0 : AlertAt(chosen.first()->row());
}

void TfrmAlerts::editChosen()
{
    // An id of 0 (nothing chosen) does nothing. The table is refilled only when ChartAlerts
    // signals a change.
    if (const qint64 id = chosenAlert())
        m_alerts.Edit(id, this);
}

void TfrmAlerts::deleteChosen()
{
    // Same as editing: no row chosen means no call, and the row leaves the table only through the
    // AlertsChanged refill.
    if (const qint64 id = chosenAlert())
        m_alerts.Remove(id);
}
