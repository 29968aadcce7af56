/*
 * Keeps a corner panel of notice labels. Show turns each settled order into a line, and ShowLine
 * adds it with its own expiry timer and a cap of six lines. place resizes, hides or moves the
 * panel after every change and on each resize of the window.
 */
#include "trading/ui/SettlementNotices.h"

#include "shell/ULanguage.h"
#include "trading/OrderRules.h"
#include "trading/ResultFormat.h"

#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kSettledText = 2032;
constexpr int kResultUnknownText = 2033;
constexpr int kVanishedText = 3405;
constexpr int kMostLines = 6;
constexpr int kMargin = 12;

}  // namespace

QString SettlementText(const SettledOrder &order)
{
    // An order whose answer was lost has no result to show.
    if (order.vanished)
        return LanguageText(kVanishedText).arg(order.billid).arg(order.product, order.direction, ShortestDecimal(order.amount));
    return LanguageText(kSettledText)
        .arg(order.billid)
        .arg(order.product, order.direction, ShortestDecimal(order.amount),
             order.result ? ResultText(*order.result) : LanguageText(kResultUnknownText));
}

SettlementNotices::SettlementNotices(QWidget &window)
    : QFrame(&window)
    , lines(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("SettlementNotices"));
    // Clicks pass through to the window beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    lines->setContentsMargins(10, 6, 10, 6);
    window.installEventFilter(this);
    hide();
}

void SettlementNotices::Show(const QList<SettledOrder> &orders)
{
    for (const SettledOrder &order : orders)
        ShowLine(SettlementText(order));
}

void SettlementNotices::ShowLine(const QString &text)
{
    auto *line = new QLabel(text, this);
    lines->addWidget(line);
    // The label is the timer's context, so a line already dropped by the cap never fires.
    QTimer::singleShot(kShownMilliseconds, line, [this, line] {
        delete line;
        place();
    });
    // A seventh line deletes the oldest one, at index 0.
    while (lines->count() > kMostLines)
        delete lines->itemAt(0)->widget();
    place();
}

QStringList SettlementNotices::Texts() const
{
    QStringList texts;
    for (int i = 0; i < lines->count(); ++i)
        texts << static_cast<QLabel *>(lines->itemAt(i)->widget())->text();
    return texts;
}

bool SettlementNotices::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && isVisible())
        place();
    return QFrame::eventFilter(watched, event);
}

// Above the status bar, in the window's lower right corner.
void SettlementNotices::place()
{
    // When the last line expires, the panel hides.
    setVisible(lines->count() > 0);
    if (!isVisible())
        return;
    adjustSize();
    const QWidget &window = *parentWidget();
    // A window 800 wide and a panel 200 wide give x = 800 - 200 - 12 = 588; y leaves 48 pixels
    // below the panel.
    move(window.width() - width() - kMargin, window.height() - height() - 4 * kMargin);
    raise();
}
