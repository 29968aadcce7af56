/*
 * The funds-flow window, built on TfrmQuery. The constructor adds the fund-type filters to the
 * bar's list with a caption before it, then the team choice and the grid's columns. Query sends
 * the chosen range, filter and team as "888Q08".
 */
#include "trading/ui/UAcountList.h"

#include "shell/ui/WindowLanguage.h"
#include "trading/ui/QueryBar.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

TfrmAcountList::TfrmAcountList(TDM &dm, QWidget *parent)
    : TfrmQuery(dm, parent)
{
    setObjectName(QStringLiteral("frmAcountList"));
    SetTag(*this, 5002);
    setWindowTitle(QStringLiteral("资金流水帐查询"));
    lblType = new QLabel(QStringLiteral("类型"), this);
    lblType->setObjectName(QStringLiteral("lblType"));
    // Each filter's value is what Query later sends.
    for (const CodeItem &type : FundTypeFilters())
        queryBar->cbbstype->addItem(type.text, type.value);
    // The label goes just before the list. With the bar's seven widgets the list sits at index 6,
    // so the label takes 6 and the list moves to 7.
    queryBar->row->insertWidget(queryBar->row->indexOf(queryBar->cbbstype), lblType);
    AddTeamChooser(QStringLiteral("团队资金明细"), QStringLiteral("个人资金明细"));

    using Shown = GridColumn::Shown;
    using Footer = GridColumn::Footer;
    // The footers count PId and sum Amount and RJEZS.
    SetColumns({
        {QStringLiteral("PId"), QStringLiteral("流水号"), Shown::Text, false, Footer::Count},
        {QStringLiteral("userid"), QStringLiteral("账户ID")},
        {QStringLiteral("sname"), QStringLiteral("推荐人")},
        {QStringLiteral("BillID"), QStringLiteral("订单号"), Shown::Text, true},
        {QStringLiteral("CustID"), QStringLiteral("客户ID"), Shown::Text, true},
        {QStringLiteral("Sname"), QStringLiteral("客户名称"), Shown::Text, true},
        {QStringLiteral("stype"), QStringLiteral("类型"), Shown::FundType},
        {QStringLiteral("BefAmount"), QStringLiteral("发生前余额"), Shown::Text, true},
        {QStringLiteral("Amount"), QStringLiteral("金额"), Shown::Text, false, Footer::Sum, QStringLiteral("Amount")},
        {QStringLiteral("RJEZS"), QStringLiteral("赠送金额"), Shown::Text, false, Footer::Sum, QStringLiteral("RJEZS")},
        {QStringLiteral("LastAmount"), QStringLiteral("发生后余额"), Shown::Text, true},
        {QStringLiteral("dtLog"), QStringLiteral("日期时间"), Shown::DateTime},
    });
}

void TfrmAcountList::Query()
{
    // ChosenRange also copies the time pickers into the date pickers.
    const auto [start, end] = queryBar->ChosenRange();
    Params params;
    SetFundsQueryParams(params, start, end, queryBar->cbbstype->currentData().toString(), ChosenTeam());
    RunQuery(QStringLiteral("888Q08"), params);
}
