/*
 * Sets up the partner list on the shared query window. The query bar's six time-range widgets are
 * hidden. Its list becomes an editable referrer chooser with a caption before it. Thirteen columns
 * are set, and the third shows a user level. Each showing refills the chooser. The query button
 * sends the typed text and the chosen referrer's value. A click in an account-id column copies
 * that cell's text to the clipboard.
 */
#include "trading/ui/UPartner.h"

#include "shell/ui/WindowLanguage.h"
#include "trading/ui/QueryBar.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QTableWidget>

namespace {

constexpr int kPartnerTag = 5011;

// "userID", "compuserID" and "GuideID": the columns whose text a click copies.
bool holdsAccountId(int column)
{
    // These indexes follow the order of the fields listed in the constructor, so reordering that
    // list means changing them too.
    return column == 0 || column == 3 || column == 5;
}

}  // namespace

TfrmPartner::TfrmPartner(TDM &dm, QWidget *parent)
    : TfrmQuery(dm, parent)
{
    setObjectName(QStringLiteral("frmPartner"));
    SetTag(*this, kPartnerTag);
    setWindowTitle(QStringLiteral("伙伴信息"));
    // The partner query takes no time range, so the widgets are only hidden and stay in the bar's
    // layout.
    for (QWidget *dateRange : std::initializer_list<QWidget *>{queryBar->lblTime, queryBar->lblTo, queryBar->DTPStartD,
                                                             queryBar->DTPStartT, queryBar->DTPEndD, queryBar->DTPEndT})
        dateRange->hide();
    lblPartner = new QLabel(QStringLiteral("推荐人及其下面的用户："), this);
    lblPartner->setObjectName(QStringLiteral("lblPartner"));
    // Inserted just before the list, so it reads as the list's caption.
    queryBar->row->insertWidget(queryBar->row->indexOf(queryBar->cbbstype), lblPartner);
    // Set up the same way as the lists NewGuideList makes: editable, with typed text never added
    // as an item.
    queryBar->cbbstype->setEditable(true);
    queryBar->cbbstype->setInsertPolicy(QComboBox::NoInsert);
    queryBar->cbbstype->setMinimumContentsLength(16);
    SetTag(*queryBar->cbbstype, kUntranslatedTag);

    using Shown = GridColumn::Shown;
    QList<GridColumn> partnerColumns;
    // Each field is its own title. Only the level column gets a shown kind, so the rest show as
    // plain text with no footer.
    for (const char *field : {"userID", "sname", "Ulevel", "compuserID", "compname", "GuideID", "Guidename", "tel", "fax",
                              "email", "zipcode", "area", "address"})
        partnerColumns.append({QString::fromLatin1(field), QString::fromLatin1(field)});
    // Index 2 is "Ulevel", so its integer is shown through UserLevelName.
    partnerColumns[2].shown = Shown::UserLevel;
    SetColumns(partnerColumns);
    connect(DBGridEh1, &QTableWidget::cellClicked, this, &TfrmPartner::copyAccountId);
}

void TfrmPartner::FormShow()
{
    TfrmQuery::FormShow();
    // The base fits the columns first. The refill then chooses the login's own customer.
    FillGuideList(*queryBar->cbbstype);
}

void TfrmPartner::Query()
{
    Params params;
    // The text goes with the value of the item it names exactly. Text that names no item sends an
    // invalid value.
    SetPartnerQueryParams(params, queryBar->cbbstype->currentText(), ChosenGuideValue(*queryBar->cbbstype));
    RunQuery(QStringLiteral("100222"), params);
}

void TfrmPartner::copyAccountId(int row, int column)
{
    const QTableWidgetItem *item = DBGridEh1->item(row, column);
    // An empty cell has no item, so a click on it copies nothing.
    if (holdsAccountId(column) && item)
        QApplication::clipboard()->setText(item->text());
}
