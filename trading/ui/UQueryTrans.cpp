/*
 * Builds the order history on the shared query window. The bar's time caption names the order
 * time, and a direction caption goes before the bar's list. The team chooser comes next, then
 * fourteen columns. Setting the columns also places the query button after the chooser. Query
 * sends the chosen range, the direction item's data and the team filter to the server.
 */
#include "trading/ui/UQueryTrans.h"

#include "shell/ui/WindowLanguage.h"
#include "trading/ui/QueryBar.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

TfrmQueryTrans::TfrmQueryTrans(TDM &dm, QWidget *parent)
    : TfrmQuery(dm, parent)
{
    setObjectName(QStringLiteral("frmQueryTrans"));
    SetTag(*this, 5009);
    setWindowTitle(QStringLiteral("交易记录查询"));
    queryBar->lblTime->setText(QStringLiteral("开单时间"));
    lblDirection = new QLabel(QStringLiteral("购买方向"), this);
    lblDirection->setObjectName(QStringLiteral("lblDirection"));
    queryBar->AddDirections();
    // Inserted just before the bar's list, so it reads as that list's caption.
    queryBar->row->insertWidget(queryBar->row->indexOf(queryBar->cbbstype), lblDirection);
    // Must come before SetColumns, so the chooser sits before the query button.
    AddTeamChooser(QStringLiteral("团队交易明细"), QStringLiteral("个人交易明细"));

    using Shown = GridColumn::Shown;
    using Footer = GridColumn::Footer;
    // The order number column counts the rows, and the amount and result columns sum theirs.
    // "State" is hidden, so it adds no width. The amount column sums "Amount", not its own field
    // name.
    SetColumns({
        {QStringLiteral("BillId"), QStringLiteral("订单号"), Shown::Text, false, Footer::Count},
        {QStringLiteral("userid"), QStringLiteral("账号ID")},
        {QStringLiteral("sname"), QStringLiteral("推荐人")},
        {QStringLiteral("SymbolName"), QStringLiteral("产品名称")},
        {QStringLiteral("FrameDataName"), QStringLiteral("时间框架")},
        {QStringLiteral("itypeName"), QStringLiteral("购买方向")},
        {QStringLiteral("MTMPL"), QStringLiteral("预收益")},
        {QStringLiteral("dtOpen"), QStringLiteral("开单时间"), Shown::DateTime},
        {QStringLiteral("OpenPrice"), QStringLiteral("开单价")},
        {QStringLiteral("dtClose"), QStringLiteral("平单时间"), Shown::DateTime},
        {QStringLiteral("ClosePrice"), QStringLiteral("平单价")},
        {QStringLiteral("State"), QStringLiteral("状态"), Shown::Text, true},
        {QStringLiteral("amount"), QStringLiteral("购买金额"), Shown::Text, false, Footer::Sum, QStringLiteral("Amount")},
        {QStringLiteral("profitloss"), QStringLiteral("收益"), Shown::Result, false, Footer::Sum, QStringLiteral("profitloss")},
    });
}

void TfrmQueryTrans::Query()
{
    const auto [start, end] = queryBar->ChosenRange();
    Params params;
    // The direction is sent as the text of the chosen item's data.
    SetTradeQueryParams(params, start, end, queryBar->cbbstype->currentData().toString(), ChosenTeam());
    RunQuery(QStringLiteral("888Q07"), params);
}
