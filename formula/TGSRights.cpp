// The ex-rights adjustment of the input prices; the Q_ series keep the unadjusted prices.

#include "formula/TGS.h"

#include <algorithm>
#include <array>

namespace {

// These four prices are adjusted together. The Q_ copy of the first one, high, tells whether saved
// copies already exist.
const std::array<QString, 4> kPrices = {QStringLiteral("high"), QStringLiteral("low"), QStringLiteral("close"),
                                        QStringLiteral("open")};

QString savedName(const QString &price)
{
    return QStringLiteral("Q_") + price;
}

// Copies from.Count values and sets that count. The target's Values must already hold that many
// values.
void copySeries(const Tbian &from, Tbian &to)
{
    std::copy_n(from.Values.begin(), from.Count, to.Values.begin());
    to.Count = from.Count;
}

// The bar whose date is exactly `date`, or -1.
int barOfDate(const Tbian &dates, int date)
{
    // lower_bound needs the dates to be ascending. With dates {10, 20, 30}, date 20 gives bar 1,
    // and date 25 gives -1.
    const auto end = dates.Values.begin() + dates.Count;
    const auto found = std::lower_bound(dates.Values.begin(), end, double(date));
    return found != end && *found == double(date) ? int(found - dates.Values.begin()) : -1;
}

struct Factors {
    float c;
    float d;
};

Factors factorsOf(const TRightsRecord &record)
{
    // The figures are per ten shares: c = (RightsPrice*Rights - Dividend)/10 and d = 1 + (Bonus +
    // Rights)/10. Dividend 2, Bonus 5 and Rights 0 give c = -0.2 and d = 1.5.
    return {-record.Dividend / 10 + record.RightsPrice * record.Rights / 10, record.Bonus / 10 + 1 + record.Rights / 10};
}

}  // namespace

// The kind is stored even when the call is refused. Prices are first restored from existing Q_
// copies, or else saved into new ones. Each adjustment therefore starts from the unadjusted
// prices, and kind 0 only restores them.
bool TGS::ApplyRightsAdjustment(int kind)
{
    m_rightsKind = kind;
    if (m_rightsTable->empty() || !FindStored(QStringLiteral("Date")))
        return false;
    for (const QString &price : kPrices) {
        if (!FindStored(price))
            return false;
    }
    const bool saved = FindStored(savedName(kPrices[0])) != nullptr;
    for (const QString &price : kPrices) {
        Tbian &series = *FindStored(price);
        if (saved)
            copySeries(*FindStored(savedName(price)), series);
        else
            copySeries(series, ResultSeries(savedName(price), series.Count));
    }
    // Kind 2 adjusts the earlier bars, and kind 1 adjusts the bars from the ex-date on. Any other
    // kind is refused.
    const bool applied = kind == 0 || (kind == 2 && adjustBefore()) || (kind == 1 && adjustBack());
    if (applied)
        Execute();
    return applied;
}

bool TGS::adjustBefore()
{
    const Tbian &dates = *FindStored(QStringLiteral("Date"));
    // At most records 0 to 40 are used, walked from the last to the first.
    const int last = std::min(40, int(m_rightsTable->size()) - 1);
    bool applied = false;
    for (int r = last; r >= 0; --r) {
        const TRightsRecord &record = (*m_rightsTable)[std::size_t(r)];
        const int bar = record.Valid == 1 ? barOfDate(dates, record.ExDate) : -1;
        // A date that is not found gives -1, and bar 0 has no earlier bars, so both are skipped.
        if (bar <= 0)
            continue;
        const Factors f = factorsOf(record);
        for (const QString &price : kPrices) {
            Tbian &series = *FindStored(price);
            // Bars before the ex-date become (P + c) / d. With the factors above, 10 becomes (10 -
            // 0.2) / 1.5 ≈ 6.53.
            for (int i = 0; i < bar; ++i)
                series.Values[std::size_t(i)] = (float(series.Values[std::size_t(i)]) + f.c) / f.d;
        }
        applied = true;
    }
    return applied;
}

bool TGS::adjustBack()
{
    const Tbian &dates = *FindStored(QStringLiteral("Date"));
    const int count = std::min(41, int(m_rightsTable->size()));
    bool applied = false;
    // The first record not marked valid ends this walk. adjustBefore, by contrast, skips such
    // records and goes on.
    for (int r = 0; r < count && (*m_rightsTable)[std::size_t(r)].Valid == 1; ++r) {
        const TRightsRecord &record = (*m_rightsTable)[std::size_t(r)];
        const int bar = barOfDate(dates, record.ExDate);
        if (bar <= 0)
            continue;
        const Factors f = factorsOf(record);
        for (const QString &price : kPrices) {
            Tbian &series = *FindStored(price);
            // Bars from the ex-date on become P * d - c, the inverse of the before-adjustment.
            for (int i = bar; i < BarCount(); ++i)
                series.Values[std::size_t(i)] = float(series.Values[std::size_t(i)]) * f.d - f.c;
        }
        applied = true;
    }
    return applied;
}
