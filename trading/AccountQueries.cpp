/*
 * Fills the parameter lists of the trade-history, funds-flow and partner queries, and turns the
 * codes shown in result grids into display names. Each Set...Params function clears the Params
 * first, then adds the date range, an optional filter and the team part shared through
 * AddTeamParams. The lookup tables are function-local statics built on first use. SumOf and
 * SummariseOpenOrders walk a ClientDataSet's records and so move its cursor. OfferedLevel decides
 * from an account's fields and its partner count whether one level higher can be offered.
 */
#include "trading/AccountQueries.h"

#include "dataset/ClientDataSet.h"

#include <QHash>

namespace {

// With empty guide text, the whole team goes as "All" carrying the caller's own customer id.
// Otherwise "custid" carries the chosen item's value. A non-blank user text adds "Userid" after
// trimming.
void AddTeamParams(Params &params, const TeamFilter &team)
{
    if (team.guideText.isEmpty())
        params.CreateParam(FieldType::Integer, QStringLiteral("All")).value = team.ownCustId;
    else
        params.CreateParam(FieldType::Integer, QStringLiteral("custid")).value = team.guideValue;
    const QString user = team.userText.trimmed();
    // The server takes a user id or a customer number here, so the text goes as it is.
    if (!user.isEmpty())
        params.CreateParam(FieldType::Integer, QStringLiteral("Userid")).value = user;
}

}  // namespace

void SetTradeQueryParams(Params &params, const QDateTime &start, const QDateTime &end, const QString &direction,
                         const TeamFilter &team)
{
    params.Clear();
    params.CreateParam(FieldType::DateTime, QStringLiteral("DtStart")).value = start;
    params.CreateParam(FieldType::DateTime, QStringLiteral("DtEnd")).value = end;
    // "2" means both directions and sends no Itype. "0" or "1" go as integers, and text that is
    // not a number goes as 0 through toInt.
    if (direction != u"2")
        params.CreateParam(FieldType::Integer, QStringLiteral("Itype")).value = direction.toInt();
    AddTeamParams(params, team);
}

void SetFundsQueryParams(Params &params, const QDateTime &start, const QDateTime &end, const QString &typeValue,
                         const TeamFilter &team)
{
    params.Clear();
    params.CreateParam(FieldType::DateTime, QStringLiteral("dtStart")).value = start;
    params.CreateParam(FieldType::DateTime, QStringLiteral("dtEnd")).value = end;
    // "0" means every type and adds no "stype". Any other value goes as the list's text, such as
    // "('DP')".
    if (typeValue != u"0")
        params.CreateParam(FieldType::String, QStringLiteral("stype")).value = typeValue;
    AddTeamParams(params, team);
}

void SetPartnerQueryParams(Params &params, const QString &guideText, const QVariant &guideValue)
{
    params.Clear();
    // Without guide text, "custid" is left out but "custdesk" still goes, empty. With guide text,
    // "custdesk" carries the value's text, trimmed.
    if (!guideText.isEmpty())
        params.CreateParam(FieldType::Integer, QStringLiteral("custid")).value = guideValue;
    const QString chosen = guideText.isEmpty() ? QString() : guideValue.toString().trimmed();
    params.CreateParam(FieldType::String, QStringLiteral("custdesk")).value = chosen;
}

QString GuideItemText(const QString &sname, const QString &userid)
{
    return sname + QStringLiteral("【账号ID：") + userid + QStringLiteral("】");
}

const QList<CodeItem> &FundTypeFilters()
{
    static const QList<CodeItem> filters = {
        {QStringLiteral("全部"), QStringLiteral("0")},
        {QStringLiteral("存款"), QStringLiteral("('DP')")},
        {QStringLiteral("取款"), QStringLiteral("('WH')")},
        {QStringLiteral("交易"), QStringLiteral("('PL')")},
        {QStringLiteral("收益"), QStringLiteral("('PM')")},
        {QStringLiteral("佣金"), QStringLiteral("('CF')")},
        {QStringLiteral("其他"), QStringLiteral("('FC','AD','DV','PF','ZS','TZS')")},
    };
    return filters;
}

QString FundTypeName(const QString &code)
{
    static const QHash<QString, QString> names = {
        {QStringLiteral("DP"), QStringLiteral("存款")},   {QStringLiteral("WH"), QStringLiteral("取款")},
        {QStringLiteral("PL"), QStringLiteral("交易")},   {QStringLiteral("PF"), QStringLiteral("利息")},
        {QStringLiteral("CF"), QStringLiteral("佣金")},   {QStringLiteral("FC"), QStringLiteral("财务费")},
        {QStringLiteral("AD"), QStringLiteral("调整")},   {QStringLiteral("DV"), QStringLiteral("红利")},
        {QStringLiteral("PM"), QStringLiteral("收益")},   {QStringLiteral("TZS"), QStringLiteral("交易赠送")},
        {QStringLiteral("ZS"), QStringLiteral("活动赠送")},
    };
    // The code is trimmed before lookup, so "DP  " finds 存款. An unknown code comes back as given,
    // untrimmed.
    return names.value(code.trimmed(), code);
}

QString UserLevelName(int level)
{
    static const QStringList names = {QStringLiteral("普通用户"), QStringLiteral("IB用户"), QStringLiteral("MIB用户"),
                                      QStringLiteral("DB用户")};
    // Levels 0 to 3 index the four names; -1 or 4 come back as "-1" or "4".
    return level >= 0 && level < names.size() ? names[level] : QString::number(level);
}

QString AccountKindName(int itype)
{
    switch (itype) {
    case 0:
        return QStringLiteral("模拟账户");
    case 1:
        return QStringLiteral("真实账户");
    default:
        return QString::number(itype);
    }
}

double SumOf(ClientDataSet &table, const QString &field)
{
    double sum = 0;
    // An inactive table or a missing field gives 0. Otherwise every record is visited, which
    // leaves the cursor past the last one.
    if (!table.Active() || table.FieldIndex(field) < 0)
        return sum;
    for (table.First(); !table.Eof(); table.Next())
        sum += table.FieldByName(field).AsFloat();
    return sum;
}

OpenOrderSummary SummariseOpenOrders(ClientDataSet &openOrders)
{
    // An inactive set gives count 0 and total 0. Otherwise the count comes from RecordCount and
    // the total from the sum of "MTMPL".
    if (!openOrders.Active())
        return {};
    return {openOrders.RecordCount(), SumOf(openOrders, QStringLiteral("MTMPL"))};
}

std::optional<int> OfferedLevel(const AccountLevel &account, int partnerCount)
{
    // For example, type 2 with level 1, pending level 1 and 3 partners gives 2. Pending level 2 or
    // only 2 partners gives none, and level 3 never gets an offer.
    const bool allowed = account.userType == 2 && account.level < kHighestUserLevel && account.level == account.pendingLevel
                         && partnerCount > 2;
    if (!allowed)
        return std::nullopt;
    return account.level + 1;
}

const QStringList &EditableAccountFields()
{
    static const QStringList fields = {QStringLiteral("bankname"), QStringLiteral("bankcode"), QStringLiteral("tel"),
                                       QStringLiteral("fax"), QStringLiteral("area"), QStringLiteral("zipcode"),
                                       QStringLiteral("address")};
    return fields;
}
