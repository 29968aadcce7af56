/*
 * Builds the order window in code, fills its product and period lists from the data module, and
 * places an up or down order through CheckAndSubmit. The constructor builds the controls and then
 * fills the lists, once. FormShow then positions the window, labels the quick buttons and shows
 * the account and the rate. showRate ends in amountChanged, so every change of amount, product or
 * rate recomputes the expected gain. The period list renames its items while open to show close
 * times and restores short names when it closes. RegisterOrderBillForm hands TMiddle a factory for
 * this window.
 */
#include "trading/ui/UOrderBill.h"

#include "serverlink/UDM.h"
#include "shell/ULanguage.h"
#include "shell/ui/MessageBoxes.h"
#include "shell/ui/NamedWidget.h"
#include "shell/ui/Skin.h"
#include "shell/ui/UMiddle.h"
#include "shell/ui/WindowLanguage.h"
#include "trading/OrderRules.h"
#include "trading/TradingDesk.h"
#include "trading/ui/OrderInputs.h"
#include "trading/ui/UMain.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <functional>

namespace {

constexpr int kOrderBillTag = 5008;
// This language text follows the minutes in each period's short name, for example "5" plus this
// text.
constexpr int kMinutesText = 1016;

// The period list names each period with its next close time while it is open.
class PeriodList : public QComboBox {
public:
    using QComboBox::QComboBox;
    // Called with true before the popup opens and with false after it closes, so the items can be
    // renamed only while the list is open.
    std::function<void(bool open)> opened;

    void showPopup() override
    {
        if (opened)
            opened(true);
        QComboBox::showPopup();
    }
    void hidePopup() override
    {
        QComboBox::hidePopup();
        if (opened)
            opened(false);
    }
};

QLabel *caption(const char *name, const QString &text, QWidget *parent)
{
    return Named(new QLabel(text, parent), name);
}

}  // namespace

// The grid is kept so FormShow can place the window beside it. The lists are filled only here, so
// products loaded later do not appear until a new window opens.
TfrmOrderBill::TfrmOrderBill(TradingDesk &tradingDesk, int product, const QWidget &grid, QWidget *parent)
    : TfrmParent(parent)
    , desk(tradingDesk)
    , dataModule(tradingDesk.DataModule())
    , productGrid(grid)
{
    setObjectName(QStringLiteral("frmoderbill"));
    SetTag(*this, kOrderBillTag);
    setWindowTitle(QStringLiteral("下订单"));
    buildControls();
    fillLists(product);
}

void TfrmOrderBill::buildControls()
{
    cbbSymbol = Named(new QComboBox(this), "cbbSymbol");
    auto *periods = Named(new PeriodList(this), "cbbTimeFream");
    // Opening the list shows each period's close time, and closing it brings back the short names.
    periods->opened = [this](bool open) { showPeriodsWithCloseTimes(open); };
    cbbTimeFream = periods;
    edtAmount = Named(new QLineEdit(this), "edtAmount");
    // The validator reads the desk's maximum each time it checks, so a change of limits applies
    // without rebuilding the window.
    edtAmount->setValidator(new AmountValidator([this] { return desk.Limits().MaxOrderAmount; }, *edtAmount));
    dblblRate = caption("dblblRate", {}, this);
    lblMTMpl = caption("lblMTMpl", {}, this);
    edtBalance = Named(new QLineEdit(this), "edtBalance");
    edtZSBalance = Named(new QLineEdit(this), "edtZSBalance");
    for (QLineEdit *edit : {edtBalance, edtZSBalance})
        edit->setReadOnly(true);
    for (QWidget *shown : std::initializer_list<QWidget *>{dblblRate, lblMTMpl, cbbSymbol, cbbTimeFream})
        SetTag(*shown, kUntranslatedTag);

    auto *quickRow = new QHBoxLayout;
    // The five buttons get their amounts as text in FormShow. quickButtonClicked uses that text,
    // not the button's name.
    for (const char *name : {"btn10", "btn50", "btn100", "btn500", "btn1000"}) {
        auto *button = Named(new QPushButton(this), name);
        SetTag(*button, kUntranslatedTag);
        connect(button, &QPushButton::clicked, this, [this, button] { quickButtonClicked(*button); });
        quickButtons << button;
        quickRow->addWidget(button);
    }
    btn0 = Named(new QPushButton(QStringLiteral("归零"), this), "btn0");
    connect(btn0, &QPushButton::clicked, this, [this] { edtAmount->setText(QStringLiteral("0")); });
    quickRow->addWidget(btn0);
    BitBUp = Named(new QPushButton(QStringLiteral("买涨"), this), "BitBUp");
    BitBDown = Named(new QPushButton(QStringLiteral("买跌"), this), "BitBDown");
    // Direction 1 is up and 0 is down.
    connect(BitBUp, &QPushButton::clicked, this, [this] { PlaceOrder(1); });
    connect(BitBDown, &QPushButton::clicked, this, [this] { PlaceOrder(0); });
    connect(edtAmount, &QLineEdit::textChanged, this, &TfrmOrderBill::amountChanged);
    // A change of product refreshes the rate and, through showRate, the expected gain.
    connect(cbbSymbol, &QComboBox::currentIndexChanged, this, &TfrmOrderBill::showRate);
    // Enter never presses a button here: the first quick amount would add to the amount.
    for (QPushButton *button : findChildren<QPushButton *>())
        button->setAutoDefault(false);

    auto *grid = new QGridLayout(this);
    int row = 0;
    // Each call puts a caption in column 0, the field in column 1 and an optional widget in column
    // 2, then moves to the next row. row is captured by reference.
    const auto addRow = [&](const char *name, const QString &text, QWidget *field, QWidget *after = nullptr) {
        grid->addWidget(caption(name, text, this), row, 0);
        grid->addWidget(field, row, 1);
        if (after)
            grid->addWidget(after, row, 2);
        ++row;
    };
    addRow("lblSymbol", QStringLiteral("交易商品"), cbbSymbol);
    addRow("lblTimeFream", QStringLiteral("交易时段"), cbbTimeFream);
    addRow("lblAmount", QStringLiteral("交易金额"), edtAmount);
    // The quick buttons take their own row across columns 1 and 2, and row++ moves past it.
    grid->addLayout(quickRow, row++, 1, 1, 2);
    addRow("lblRate", QStringLiteral("盈收率"), dblblRate, caption("lblPercent", QStringLiteral("%"), this));
    addRow("lblGain", QStringLiteral("预收益"), lblMTMpl);
    addRow("lblBalance", QStringLiteral("余额"), edtBalance);
    addRow("lblZSBalance", QStringLiteral("赠送余额"), edtZSBalance);
    auto *directions = new QHBoxLayout;
    directions->addWidget(BitBUp);
    directions->addWidget(BitBDown);
    grid->addLayout(directions, row, 0, 1, 3);
}

void TfrmOrderBill::fillLists(int product)
{
    cbbSymbol->clear();
    cbbTimeFream->clear();
    ClientDataSet &products = dataModule.CDSProduct;
    if (products.Active()) {
        // The shared dataset's cursor is restored after the walk so other users of CDSProduct keep
        // their current record.
        const int position = products.RecNo();
        for (products.First(); !products.Eof(); products.Next())
            cbbSymbol->addItem(products.FieldByName(QStringLiteral("sname")).AsString(),
                               products.FieldByName(QStringLiteral("symbol")).AsInteger());
        products.SetRecNo(position);
    }
    // findData returns -1 for a product that is not listed, which leaves no product chosen.
    cbbSymbol->setCurrentIndex(cbbSymbol->findData(product));
    ClientDataSet &periods = dataModule.CDSFreamDate;
    if (periods.Active()) {
        for (periods.First(); !periods.Eof(); periods.Next()) {
            // Only periods whose state is 1 are offered.
            if (periods.FieldByName(QStringLiteral("state")).AsInteger() == 1)
                cbbTimeFream->addItem(periods.FieldByName(QStringLiteral("sname")).AsString(),
                                      periods.FieldByName(QStringLiteral("FrameData")).AsInteger());
        }
    }
    // Restores the period chosen last, clamped to the list. With 3 items and a LastPeriodIndex of
    // 4, index 2 is chosen. An empty list gives -1, which means no selection.
    cbbTimeFream->setCurrentIndex(std::min(desk.LastPeriodIndex, cbbTimeFream->count() - 1));
    if (!LanguageText(kMinutesText).isEmpty())
        showPeriodsWithCloseTimes(false);  // the server names the periods in one language only
    // The popup shows every period without scrolling, and always at least one row.
    cbbTimeFream->setMaxVisibleItems(std::max(cbbTimeFream->count(), 1));
}

void TfrmOrderBill::FormShow()
{
    TfrmParent::FormShow();
    // Typing is allowed only when the AmountInput setting is on; otherwise only the buttons change
    // the amount.
    edtAmount->setReadOnly(!desk.Settings().AmountInput);
    // Places the window at the product grid's right edge, 110 px below its top, in screen
    // coordinates.
    move(productGrid.mapToGlobal(QPoint(productGrid.width(), 110)));
    for (int i = 0; i < quickButtons.size(); ++i) {
        // value(i) gives an empty text when fewer amounts are set than there are buttons.
        // QuickAmountOffered then decides whether the button is enabled.
        const QString amount = desk.Settings().QuickAmounts.value(i);
        quickButtons[i]->setText(amount);
        quickButtons[i]->setEnabled(QuickAmountOffered(amount, desk.Limits().MaxOrderAmount));
    }
    btn0->setEnabled(true);
    edtAmount->setEnabled(true);
    // showAccount goes first because showRate ends in amountChanged, which checks the amount that
    // showAccount has just set.
    showAccount();
    showRate();
    if (DarkSkin())
        PaintDarkControls(*this);
}

void TfrmOrderBill::showAccount()
{
    ClientDataSet &account = dataModule.CDSUersInfo;
    // Without an active, non-empty account that has a Balance, both fields are blank and the limit
    // is 0.
    const bool known = account.Active() && !account.IsEmpty() && !account.FieldByName(QStringLiteral("Balance")).IsNull();
    edtBalance->setText(known ? account.FieldByName(QStringLiteral("Balance")).AsString() : QString());
    edtZSBalance->setText(known ? account.FieldByName(QStringLiteral("ZSBalance")).AsString() : QString());
    amountLimit = known ? available() : 0;
    if (!known)
        return;
    const double defaultAmount = desk.Limits().DefaultOrderAmount;
    // A default at or above the available funds becomes 0. For example, a default of 100 with 80
    // available shows "0".
    edtAmount->setText(ShortestDecimal(defaultAmount >= amountLimit ? 0 : defaultAmount));
}

// The chosen product's payout rate.
void TfrmOrderBill::showRate()
{
    ClientDataSet &tradingInfo = dataModule.CDStransInfo;
    try {
        // If the product is not found, the rate keeps its previous text; an exception clears it.
        if (tradingInfo.Active() && tradingInfo.Locate(QStringLiteral("symbol"), {cbbSymbol->currentData()}))
            dblblRate->setText(tradingInfo.FieldByName(QStringLiteral("Rate")).AsString());
    } catch (const std::exception &) {
        dblblRate->clear();
    }
    amountChanged();
}

double TfrmOrderBill::available() const
{
    return AvailableFunds(dataModule);
}

void TfrmOrderBill::amountChanged()
{
    ClientDataSet &account = dataModule.CDSUersInfo;
    // Setting the corrected text raises textChanged again, and correctingAmount stops that nested
    // call. An empty amount leaves the gain label unchanged.
    if (correctingAmount || !account.Active() || account.IsEmpty() || edtAmount->text().isEmpty())
        return;
    const double amount = edtAmount->text().toDouble();
    // The check may return a corrected amount and, separately, a flag that the amount is above the
    // available funds.
    const TypedAmount checked = CheckTypedAmount(amount, available());
    if (checked.corrected) {
        correctingAmount = true;
        edtAmount->setText(ShortestDecimal(*checked.corrected));
        correctingAmount = false;
    }
    if (checked.aboveAvailable)
        ShowError(LanguageText(1007));
    // The gain uses the rate as displayed and the amount after any correction.
    lblMTMpl->setText(ExpectedGainText(dblblRate->text().toDouble(), edtAmount->text().toDouble()));
}

void TfrmOrderBill::quickButtonClicked(const QPushButton &button)
{
    // The new amount comes from the current amount and the button's text.
    edtAmount->setText(ShortestDecimal(AmountAfterQuickButton(edtAmount->text().toDouble(), button.text())));
}

void TfrmOrderBill::showPeriodsWithCloseTimes(bool withCloseTimes)
{
    for (int i = 0; i < cbbTimeFream->count(); ++i) {
        const int minutes = cbbTimeFream->itemData(i).toInt();
        cbbTimeFream->setItemText(i, withCloseTimes ? desk.GetCbbTimeFreamText(minutes)
                                                    : QString::number(minutes) + LanguageText(kMinutesText));
    }
    if (!withCloseTimes)
        desk.LastPeriodIndex = std::max(cbbTimeFream->currentIndex(), 0);
}

void TfrmOrderBill::FocusDirection(int direction)
{
    (direction == 1 ? BitBUp : BitBDown)->setFocus();
}

bool TfrmOrderBill::PlaceOrder(int direction)
{
    try {
        // The input carries the product symbol, the period's minutes, the direction, the amount
        // exactly as typed and the period's displayed text.
        const OrderInput input{cbbSymbol->currentData().toInt(), cbbTimeFream->currentData().toInt(), direction,
                               edtAmount->text(), cbbTimeFream->currentText()};
        // The callback lets the check write a corrected amount back into the field. On false the
        // window stays open.
        if (!CheckAndSubmit(desk, input, [this](double amount) { edtAmount->setText(ShortestDecimal(amount)); }))
            return false;
        accept();
        return true;
    } catch (const std::exception &) {
        return false;  // the window stays open for another try
    }
}

void RegisterOrderBillForm(TfrmMain &mainWindow, TradingDesk &desk)
{
    TMiddle::instance().RegisterForm(FormName::OrderBill, FormEntry{[&mainWindow, &desk](const QVariant &data) -> QDialog * {
        // The data is either an OrderWindowStart or a bare product number, which gives no preset
        // direction.
        const OrderWindowStart start = data.canConvert<OrderWindowStart>() ? data.value<OrderWindowStart>()
                                                                           : OrderWindowStart{data.toInt(), std::nullopt};
        auto *window = new TfrmOrderBill(desk, start.product, *mainWindow.ADVColGProduct, &mainWindow);
        // With a preset direction, keyboard focus starts on that direction's button.
        if (start.direction)
            window->FocusDirection(*start.direction);
        return window;
    }, {}, false});
}
