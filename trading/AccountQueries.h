#pragma once
// What the account and query windows send and show, without their widgets: the parameters of
// the order-history, funds-flow and partner queries, the code tables their grids translate
// through, the totals they show and the level an account may apply for.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

class ClientDataSet;
class Params;

// The team part of a query: a customer chosen in the guide list (or, with the list's text
// cleared, the whole team under `ownCustId`) and optionally one user id.
struct TeamFilter {
    QString guideText;
    QVariant guideValue;  // the chosen item's "custid"; invalid when the text matches no item
    QString userText;
    int ownCustId = 0;
};

// "888Q07": `direction` is the direction list's value ("0", "1", or "2" for both).
void SetTradeQueryParams(Params &params, const QDateTime &start, const QDateTime &end, const QString &direction,
                         const TeamFilter &team);
// "888Q08": `typeValue` is the type list's value ("0" for every type).
void SetFundsQueryParams(Params &params, const QDateTime &start, const QDateTime &end, const QString &typeValue,
                         const TeamFilter &team);
// "100222" for the partners under the chosen guide.
void SetPartnerQueryParams(Params &params, const QString &guideText, const QVariant &guideValue);

// The guide list's item text for a customer.
QString GuideItemText(const QString &sname, const QString &userid);

struct CodeItem {
    QString text;
    QString value;
};
// The funds-flow type list, "全部" first.
const QList<CodeItem> &FundTypeFilters();
// The name of an entry type code ("DP" 存款 ...); the code itself when unknown.
QString FundTypeName(const QString &code);
// "普通用户", "IB用户", "MIB用户", "DB用户"; the number itself when unknown.
QString UserLevelName(int level);
constexpr int kHighestUserLevel = 3;
// "模拟账户" (0) or "真实账户" (1).
QString AccountKindName(int itype);

// Every value of `field` added up, null as 0.
double SumOf(ClientDataSet &table, const QString &field);

struct OpenOrderSummary {
    int count = 0;
    double expectedGain = 0;  // the sum of "MTMPL"
};
OpenOrderSummary SummariseOpenOrders(ClientDataSet &openOrders);

struct AccountLevel {
    int userType = 0;      // "iusertype"
    int level = 0;         // "Ulevel"
    int pendingLevel = 0;  // "upUlevel"
};
// The level the account may apply for: one above its own, for a customer of type 2 below the
// highest level, with no application pending and more than two partners; none otherwise.
std::optional<int> OfferedLevel(const AccountLevel &account, int partnerCount);

// The fields of the account record its owner may change.
const QStringList &EditableAccountFields();
