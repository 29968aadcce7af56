/*
 * Lays a small trading bar over the chart's price pane: a period list, an amount field with quick
 * amounts, and up and down buttons that place an order through CheckAndSubmit. Refill fills the
 * lists from the desk's period dataset, settings and limits. An event filter on the chart keeps
 * the bar at the pane's top right, and a preview of the order is drawn while the pointer is over a
 * button. ChartTradeSettings holds whether the bar is shown and whether orders are confirmed, kept
 * in the chart section of zor.ini. Ticking "do not ask" in the confirmation turns confirmation off
 * and emits ConfirmationDeclined.
 */
#include "trading/ui/ChartTradeBar.h"

#include "charts/KLineGeometry.h"
#include "charts/ui/ChartTexts.h"
#include "charts/ui/UStockChart.h"
#include "serverlink/UDM.h"
#include "serverlink/USession.h"
#include "shell/IniFile.h"
#include "shell/ULanguage.h"
#include "shell/ui/MessageBoxes.h"
#include "trading/OrderRules.h"
#include "trading/TradingDesk.h"
#include "trading/TradingRules.h"
#include "trading/ui/OrderInputs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QWheelEvent>

namespace {

const QString kSection = QStringLiteral("chart");
constexpr int kTextConfirmTitle = 3172;
constexpr int kTextConfirmQuestion = 3173;
constexpr int kTextDoNotAsk = 3174;
constexpr int kTextAmount = 3175;
constexpr int kTextQuickAmounts = 3176;
constexpr int kTextPeriod = 3180;
constexpr int kTextMinutes = 1016;
constexpr int kTextAboveAvailable = 1007;
constexpr int kMargin = 4;
constexpr int kTitleRow = 20;  // the price pane's title row, which the bar leaves free

bool askInBox(QWidget *over, const QString &question, bool &askAgain)
{
    QMessageBox box(QMessageBox::Question, LanguageText(kTextConfirmTitle), question,
                    QMessageBox::Yes | QMessageBox::No, over);
    box.setDefaultButton(QMessageBox::Yes);
    auto *doNotAsk = new QCheckBox(LanguageText(kTextDoNotAsk), &box);
    box.setCheckBox(doNotAsk);
    const bool yes = box.exec() == QMessageBox::Yes;
    // askAgain is set whichever button is pressed, so ticking the box and answering No still stops
    // later questions.
    askAgain = !doNotAsk->isChecked();
    return yes;
}

}  // namespace

ChartTradeSettings ChartTradeSettings::From(const IniFile &zorIni)
{
    // Both settings default to true when absent.
    return {zorIni.ReadBool(kSection, QStringLiteral("TradeBar"), true),
            zorIni.ReadBool(kSection, QStringLiteral("ConfirmOrders"), true)};
}

void ChartTradeSettings::Save(IniFile &zorIni) const
{
    zorIni.WriteBool(kSection, QStringLiteral("TradeBar"), Shown);
    zorIni.WriteBool(kSection, QStringLiteral("ConfirmOrders"), Confirm);
}

ChartTradeBar::ChartTradeBar(TradingDesk &desk, TfrmStockChart &frame, const ChartTradeSettings &settings)
    : QFrame(&frame.Chart())
    , m_desk(desk)
    , m_frame(frame)
    , m_settings(settings)
{
    setObjectName(QStringLiteral("ChartTradeBar"));
    // Every confirmation goes through the Confirm member, which starts out as this message box.
    Confirm = [this](const QString &question, bool &askAgain) { return askInBox(this, question, askAgain); };
    build();
    Refill();
    Apply(settings);
    // The bar watches the chart for resizes and language changes. With TradeKeys set, the chart
    // reports trade keys, which place orders just as the buttons do.
    frame.Chart().installEventFilter(this);
    TGP &chart = frame.Chart();
    chart.TradeKeys = true;
    connect(&chart, &TGP::TradeKeyPressed, this, [this](int direction) { Trade(direction); });
}

void ChartTradeBar::build()
{
    setAutoFillBackground(true);
    setFrameShape(QFrame::StyledPanel);
    Periods = new QComboBox(this);
    Periods->setObjectName(QStringLiteral("cbbChartPeriod"));
    Amount = new QLineEdit(this);
    Amount->setObjectName(QStringLiteral("edtChartAmount"));
    // The validator asks the desk for the maximum each time it runs, so a changed limit applies
    // without rebuilding the bar.
    Amount->setValidator(new AmountValidator([this] { return m_desk.Limits().MaxOrderAmount; }, *Amount));
    Amount->setFixedWidth(64);
    Amount->installEventFilter(this);  // the wheel steps through the quick amounts
    QuickAmounts = new QToolButton(this);
    QuickAmounts->setPopupMode(QToolButton::InstantPopup);
    QuickAmounts->setArrowType(Qt::DownArrow);
    QuickAmounts->setMenu(new QMenu(QuickAmounts));
    BuyUp = new QPushButton(this);
    BuyUp->setObjectName(QStringLiteral("btnChartBuyUp"));
    BuyUp->setStyleSheet(QStringLiteral("QPushButton { background: #c62828; color: white; padding: 2px 8px; }"));
    BuyDown = new QPushButton(this);
    BuyDown->setObjectName(QStringLiteral("btnChartBuyDown"));
    BuyDown->setStyleSheet(QStringLiteral("QPushButton { background: #2e7d32; color: white; padding: 2px 8px; }"));
    for (QPushButton *button : {BuyUp, BuyDown}) {
        button->setAutoDefault(false);
        button->setFocusPolicy(Qt::NoFocus);  // the keys stay with the chart
        button->installEventFilter(this);
    }
    connect(BuyUp, &QPushButton::clicked, this, [this] { Trade(1); });
    connect(BuyDown, &QPushButton::clicked, this, [this] { Trade(0); });
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(3, 2, 3, 2);
    row->setSpacing(3);
    row->addWidget(Periods);
    row->addWidget(Amount);
    row->addWidget(QuickAmounts);
    row->addWidget(BuyUp);
    row->addWidget(BuyDown);
}

void ChartTradeBar::Refill()
{
    // The chosen period is read before clear, so it can be restored by value.
    const int minutes = Periods->currentData().toInt();
    Periods->clear();
    ClientDataSet &periods = m_desk.DataModule().CDSFreamDate;
    if (periods.Active()) {
        for (periods.First(); !periods.Eof(); periods.Next()) {
            // Only periods whose state is 1 are offered.
            if (periods.FieldByName(QStringLiteral("state")).AsInteger() == 1) {
                const int length = periods.FieldByName(QStringLiteral("FrameData")).AsInteger();
                Periods->addItem(QString::number(length) + LanguageText(kTextMinutes), length);
            }
        }
    }
    const int kept = Periods->findData(minutes);
    // If the old period is gone, the desk's last period index is used, capped at the last item:
    // index 3 with two items gives 1. With an empty list, the cap is -1, so nothing is selected.
    Periods->setCurrentIndex(kept >= 0 ? kept : std::min(m_desk.LastPeriodIndex, Periods->count() - 1));
    QMenu *quick = QuickAmounts->menu();
    quick->clear();
    for (const QString &amount : m_desk.Settings().QuickAmounts) {
        QAction *choose = quick->addAction(amount, this, [this, amount] { Amount->setText(amount); });
        // Quick amounts stay listed but are disabled when QuickAmountOffered rejects them against
        // the maximum order amount.
        choose->setEnabled(QuickAmountOffered(amount, m_desk.Limits().MaxOrderAmount));
    }
    Amount->setReadOnly(!m_desk.Settings().AmountInput);
    // The default amount fills only an empty field, so a typed amount survives a refill.
    if (Amount->text().isEmpty() && m_desk.Limits().DefaultOrderAmount > 0)
        Amount->setText(ShortestDecimal(m_desk.Limits().DefaultOrderAmount));
}

void ChartTradeBar::Apply(const ChartTradeSettings &settings)
{
    m_settings = settings;
    retranslate();
    setVisible(settings.Shown);
    place();
}

void ChartTradeBar::retranslate()
{
    BuyUp->setText(ChartText(kTextOrderUp));
    BuyDown->setText(ChartText(kTextOrderDown));
    BuyUp->setToolTip(ChartText(kTextOrderUp) + QStringLiteral(" (F11)"));
    BuyDown->setToolTip(ChartText(kTextOrderDown) + QStringLiteral(" (F12)"));
    Periods->setToolTip(LanguageText(kTextPeriod));
    Amount->setToolTip(LanguageText(kTextAmount));
    QuickAmounts->setToolTip(LanguageText(kTextQuickAmounts));
    for (int i = 0; i < Periods->count(); ++i)
        Periods->setItemText(i, QString::number(Periods->itemData(i).toInt()) + LanguageText(kTextMinutes));
    adjustSize();
}

// At the top right of the price pane, left of the price axis, below the title row.
void ChartTradeBar::place()
{
    const QWidget &chart = m_frame.Chart();
    adjustSize();
    // x is kept at 0 or more on a chart narrower than the bar. The covered area tells the chart
    // what the bar hides, and it is empty when the bar is hidden.
    move(std::max(0, chart.width() - kKLineAxisWidth - width() - kMargin), kTitleRow + kMargin);
    raise();
    m_frame.Chart().SetCoveredArea(m_settings.Shown ? geometry() : QRect());
}

bool ChartTradeBar::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == &m_frame.Chart()) {
        if (type == QEvent::LanguageChange)
            retranslate();  // new texts, a new width
        if (type == QEvent::Resize || type == QEvent::LanguageChange)
            place();
        // Chart events are never consumed.
        return false;
    }
    if (watched == Amount) {
        if (type != QEvent::Wheel)
            return false;
        const int turned = static_cast<QWheelEvent *>(event)->angleDelta().y();
        if (turned != 0)
            stepAmount(turned > 0);
        return true;  // the chart under the bar does not zoom
    }
    // The other watched objects are the two buttons, so anything but BuyUp previews a down order.
    if (type == QEvent::Enter)
        preview(watched == BuyUp ? 1 : 0);
    else if (type == QEvent::Leave)
        m_frame.Chart().SetOrderPreview(std::nullopt);
    return false;
}

void ChartTradeBar::stepAmount(bool up)
{
    const std::optional<double> next =
        AmountAfterWheel(Amount->text().toDouble(), m_desk.Settings().QuickAmounts, m_desk.Limits().MaxOrderAmount, up);
    // When AmountAfterWheel gives no amount, the text is left unchanged.
    if (next)
        Amount->setText(ShortestDecimal(*next));
}

double ChartTradeBar::lastPrice() const
{
    const Tbian *close = m_frame.Chart().DataEngine().FindStored(QStringLiteral("close"));
    // The last stored close is taken as the latest price. With no close series, or an empty one,
    // the result is 0, which preview and the question treat as no price.
    return close && close->Count > 0 ? close->Values[std::size_t(close->Count - 1)] : 0;
}

// The order the button would place, at the last price, from now to its period's close.
void ChartTradeBar::preview(int direction)
{
    const double price = lastPrice();
    const int minutes = Periods->currentData().toInt();
    // No preview is shown without a price or a positive period.
    if (price == 0 || minutes <= 0)
        return;
    const QDateTime now = ServerTime();
    ChartOrder order;
    order.Up = direction == 1;
    order.Amount = Amount->text().toDouble();
    order.EntryPrice = price;
    // Open and close come from the same server time, so a 15-minute preview at 10:07 spans 10:07
    // to 10:15.
    order.Opened = WallSeconds(now);
    order.Closes = WallSeconds(PeriodCloseTime(minutes, now));
    m_frame.Chart().SetOrderPreview(order);
}

bool ChartTradeBar::askToPlace(int direction, int minutes)
{
    // With confirmation off, the order is placed without asking.
    if (!m_settings.Confirm)
        return true;
    const QDateTime now = ServerTime();
    const QString question = LanguageText(kTextConfirmQuestion)
                                 .arg(m_frame.SName(), ChartText(direction == 1 ? kTextOrderUp : kTextOrderDown),
                                      Amount->text().trimmed(), Periods->currentText(),
                                      QString::number(lastPrice(), 'f', m_frame.Digits()),
                                      PeriodCloseTime(minutes, now).toString(QStringLiteral("hh:mm:ss")));
    bool askAgain = true;
    const bool place = Confirm(question, askAgain);
    // Only this bar's copy of the settings is changed; the signal lets others know.
    if (!askAgain) {
        m_settings.Confirm = false;
        emit ConfirmationDeclined();
    }
    return place;
}

bool ChartTradeBar::Trade(int direction)
{
    // The preview is removed first, so it does not stay drawn while a message or the confirmation
    // is up.
    m_frame.Chart().SetOrderPreview(std::nullopt);
    ClientDataSet &account = m_desk.DataModule().CDSUersInfo;
    // The funds check runs only when the account record is loaded.
    if (account.Active() && !account.IsEmpty()) {
        const TypedAmount typed = CheckTypedAmount(Amount->text().toDouble(), AvailableFunds(m_desk.DataModule()));
        if (typed.aboveAvailable) {
            ShowError(LanguageText(kTextAboveAvailable));
            return false;
        }
    }
    const int minutes = Periods->currentData().toInt();
    const OrderInput input{m_frame.Symbol().toInt(), minutes, direction, Amount->text(), Periods->currentText()};
    const auto showAmount = [this](double amount) { Amount->setText(ShortestDecimal(amount)); };
    try {
        // askToPlace is passed as a callback, so CheckAndSubmit decides whether to ask; showAmount
        // lets it write an amount back into the field.
        return CheckAndSubmit(m_desk, input, showAmount, [&] { return askToPlace(direction, minutes); });
    } catch (const std::exception &) {
        return false;
    }
}
