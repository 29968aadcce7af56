/*
 * A Qt widget that feeds its mouse, key, wheel, focus and resize events to the chart's own methods
 * and shows the picture they render. Redraw renders and asks for an update; paintEvent only copies
 * the exposed part of Picture(). While open orders exist, a single-shot timer fires just after
 * each server second and restamps only the order labels through RefreshCountdowns, falling back to
 * a full Redraw. The context menu is built on first use, recaptioned from stored text numbers each
 * time it is shown so a language change applies, and thrown away when the catalogue changes.
 */
#include "charts/ui/TGP.h"

#include "charts/DrawingShapes.h"
#include "charts/ui/ChartDialogs.h"
#include "charts/ui/ChartTexts.h"
#include "charts/ui/IndicatorParameters.h"
#include "formula/TIndicators.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QTimer>
#include <QToolTip>

namespace {

// The number of the text an item shows; catalogue items show the catalogue's own captions.
constexpr const char *kTextProperty = "textNumber";

// The menu as the terminal draws its own: a button-face strip left of white items, a blue frame
// around the highlighted one.
const char *const kMenuStyle =
    "QMenu { background: white; border: 1px solid #a0a0a0; }"
    "QMenu::item { padding: 4px 24px 4px 26px; color: black; border: 1px solid transparent; }"
    "QMenu::item:selected { background: rgb(198,211,239); border: 1px solid rgb(49,105,198); }"
    "QMenu::separator { height: 1px; background: #f0f0f0; margin: 2px 0 2px 20px; }"
    "QMenu::indicator { width: 12px; height: 12px; left: 4px; }";

// An "&" (as in W&R) is shown, not taken for a keyboard mnemonic.
constexpr quint32 kToolColour = 0xC0C0C0;

QString captionOf(const TIndicator &indicator)
{
    return QString(indicator.SName + u' ' + indicator.STitle).replace(u'&', QStringLiteral("&&"));
}

QMenu *addSubmenu(QMenu &into, int text)
{
    // Created without a caption; captionItems fills it from the number set on its menuAction.
    QMenu *submenu = into.addMenu(QString());
    submenu->menuAction()->setProperty(kTextProperty, text);
    return submenu;
}

// Every numbered item, in its submenus too, in the language in use.
void captionItems(const QMenu &menu)
{
    for (QAction *item : menu.actions()) {
        // toInt() gives 0 for a missing property, so catalogue items keep their own captions.
        if (const int text = item->property(kTextProperty).toInt())
            item->setText(ChartText(text));
        if (item->menu())
            captionItems(*item->menu());
    }
}

}  // namespace

TGP::TGP(QWidget *parent)
    : QWidget(parent)
    , m_countdown(new QTimer(this))
{
    // Single-shot and restarted on every tick, so each tick is aimed at the server's next second
    // instead of drifting.
    m_countdown->setSingleShot(true);
    connect(m_countdown, &QTimer::timeout, this, &TGP::countDown);
    setAttribute(Qt::WA_OpaquePaintEvent);  // the picture covers every pixel
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setMinimumSize(60, 60);
}

void TGP::Redraw()
{
    // Skipped while updates are locked, without a parent, or while hidden; showEvent redraws once
    // shown.
    if (UpdateLocked() || !parentWidget() || !isVisible())
        return;
    Render(hasFocus());
    update();
}

void TGP::OrdersChanged()
{
    // A running timer is left alone, so repeated calls do not push back a pending tick.
    if (OpenOrders().empty())
        m_countdown->stop();
    else if (!m_countdown->isActive())
        scheduleCountdown();
}

// Just after the server clock's next whole second, when every countdown shows one less.
void TGP::scheduleCountdown()
{
    constexpr int kAfterTheSecond = 5;
    // A clock ending in 730 gives 1000 − 730 + 5 = 275 ms.
    m_countdown->start(int(1000 - OrderNow() % 1000) + kAfterTheSecond);
}

// Only the labels are drawn again, and only their places shown anew, unless something else lies
// over them.
void TGP::countDown()
{
    if (OpenOrders().empty())
        return;
    // Rescheduled before the locked and hidden checks, so ticking carries on through them.
    scheduleCountdown();
    if (UpdateLocked() || !isVisible())
        return;
    // Nothing back means a full redraw; otherwise only the returned rectangles are updated, and an
    // empty list updates none.
    const std::optional<std::vector<QRect>> changed = RefreshCountdowns();
    if (!changed) {
        Redraw();
        return;
    }
    for (const QRect &label : *changed)
        update(label);
}

namespace {

bool isTradeKey(const QKeyEvent &key)
{
    return (key.key() == Qt::Key_F11 || key.key() == Qt::Key_F12) && key.modifiers() == Qt::NoModifier;
}

}  // namespace

bool TGP::event(QEvent *event)
{
    // Accepting the override keeps a shortcut from taking an unmodified F11 or F12, so
    // keyPressEvent still receives it.
    if (event->type() == QEvent::ShortcutOverride && TradeKeys && isTradeKey(*static_cast<QKeyEvent *>(event))) {
        event->accept();
        return true;
    }
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    const auto *help = static_cast<QHelpEvent *>(event);
    // The tooltip is tied to the label's rectangle, so it goes once the cursor leaves the label.
    // Every ToolTip event is consumed.
    if (const DrawnOrder *order = OrderLabelAt(help->pos()))
        QToolTip::showText(help->globalPos(), OrderDetails(*order), this, order->Label);
    else
        QToolTip::hideText();
    return true;
}

void TGP::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QRect shown = event->rect();
    // Only the exposed rectangle is copied; the picture must cover the whole widget.
    painter.drawImage(shown.topLeft(), Picture(), shown);
}

void TGP::resizeEvent(QResizeEvent *)
{
    Resize(size());
}

void TGP::showEvent(QShowEvent *)
{
    // Resized first, so the picture rendered next has the widget's size.
    Resize(size());
    Redraw();
}

void TGP::focusInEvent(QFocusEvent *)
{
    Redraw();
}

void TGP::focusOutEvent(QFocusEvent *event)
{
    if (event->reason() != Qt::PopupFocusReason)  // the context menu keeps the cursor
        FocusLost();
}

void TGP::mousePressEvent(QMouseEvent *event)
{
    // A press takes focus; mouseMoveEvent ignores moves made without focus.
    if (!hasFocus() && isVisible())
        setFocus(Qt::MouseFocusReason);
    const QPoint at = event->position().toPoint();
    MouseDown(at.x(), at.y());
    // MouseDown has already seen every press. An alert is asked for only on a left click on the
    // price axis while ShowFs() is off.
    if (event->button() != Qt::LeftButton || ShowFs() || !OnPriceAxis(DataEngine().Painted, at.x(), at.y()))
        return;
    if (const std::optional<double> price = PlotPriceAt(DataEngine().Painted, at.y(), Digits))
        emit AlertAsked(*price);  // a click on the price axis
}

void TGP::mouseMoveEvent(QMouseEvent *event)
{
    if (!hasFocus())
        return;
    const QPoint at = event->position().toPoint();
    MouseMove(at.x(), at.y(), event->buttons() != Qt::NoButton);
    updateCursorShape();
}

void TGP::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    MouseUp(at.x(), at.y());
}

void TGP::AskDrawingText(QString &text, quint32 &colour, int &fontSize)
{
    TAddStr dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    text = dialog.Text();
    const QColor chosen = dialog.Colour();
    // Packed as 0x00BBGGRR with red in the low byte: (255, 0, 0) gives 0x0000FF. A rejected dialog
    // leaves all three arguments unchanged.
    colour = quint32(chosen.red()) | quint32(chosen.green()) << 8 | quint32(chosen.blue()) << 16;
    fontSize = dialog.FontSize();
}

void TGP::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    const TWeiStyle region = HitTest(at.x(), at.y());
    // Only these two regions toggle the cursor.
    if (region == TWeiStyle::wsGS1 || region == TWeiStyle::wsFS)
        ToggleCursor();
}

void TGP::wheelEvent(QWheelEvent *event)
{
    // The wheel's x position and vertical angle delta; the event is always accepted.
    WheelAt(int(event->position().x()), event->angleDelta().y());
    event->accept();
}

void TGP::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (TradeKeys && isTradeKey(*event)) {
        // F11 sends 1 and F12 sends 0.
        emit TradeKeyPressed(key == Qt::Key_F11 ? 1 : 0);
        return;
    }
    if ((event->modifiers() & Qt::ControlModifier) && key >= Qt::Key_0 && key <= Qt::Key_9) {
        // Ctrl+1..9 gives 1..9 windows and Ctrl+0 gives 10.
        SetTechWindows(key == Qt::Key_0 ? 10 : key - Qt::Key_0);
        return;
    }
    switch (key) {
    case Qt::Key_F5:
        SetShowFs(!ShowFs());
        return;
    case Qt::Key_Up:
        ZoomIn();
        return;
    case Qt::Key_Down:
        ZoomOut();
        return;
    case Qt::Key_Left:
        CursorLeft();
        return;
    case Qt::Key_Right:
        CursorRight();
        return;
    case Qt::Key_End:
        ShowNewestBar();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void TGP::updateCursorShape()
{
    // The split cursor shows over the two sizing borders; everywhere else gets the arrow.
    const bool border = WeiStyle() == TWeiStyle::wsKSize || WeiStyle() == TWeiStyle::wsFSize;
    setCursor(border ? Qt::SplitVCursor : Qt::ArrowCursor);
}

void TGP::contextMenuEvent(QContextMenuEvent *event)
{
    // With ShowMenu off there is no menu at all. Over an order's label, the order menu takes the
    // place of the chart menu.
    if (!ShowMenu)
        return;
    if (const DrawnOrder *order = OrderLabelAt(event->pos())) {
        showOrderMenu(*order, event->globalPos());
        return;
    }
    ContextMenuAt(event->pos()).exec(event->globalPos());
}

QMenu &TGP::ContextMenuAt(QPoint at)
{
    // HitTest runs for its effect before the menu is built. The row is kept for items acting
    // later: parameters, edit indicator and alert here.
    HitTest(at.x(), at.y());
    m_menuRow = at.y();
    return ContextMenu();
}

// Over an order's label: its record, and the order in the main window's list.
void TGP::showOrderMenu(const DrawnOrder &order, QPoint at)
{
    const qint64 id = order.Id;
    const bool settled = order.Settled;
    // The id, flag and details are copied before exec(), so the actions never refer to `order`
    // after the menu returns.
    const QString details = OrderDetails(order);
    QMenu orderMenu(this);
    orderMenu.setStyleSheet(QString::fromLatin1(kMenuStyle));
    orderMenu.addAction(ChartText(kTextOrderRecord), this, [this, id, details] {
        QMessageBox::information(this, ChartText(kTextOrderRecordTitle).arg(id), details);
    });
    orderMenu.addAction(ChartText(kTextShowInOrderList), this, [this, id, settled] { emit OrderListAsked(id, settled); });
    orderMenu.exec(at);
}

QMenu &TGP::ContextMenu()
{
    QMenu &shown = menu();
    captionItems(shown);
    const bool overPane = MouseEngine() != nullptr;
    // Items marked needsPane are enabled only while MouseEngine() is non-null.
    for (QAction *item : shown.actions())
        if (item->property("needsPane").toBool())
            item->setEnabled(overPane);
    m_candles->setChecked(KStyle() == TKStyple::ksBar);
    m_bars->setChecked(KStyle() == TKStyple::ksAmericia);
    m_dataWindow->setChecked(DataWindowShown());
    m_settledOrders->setChecked(SettledOrdersShown());
    // The optional counts as true when it holds a price, so the item is enabled only where the
    // remembered row maps to one.
    m_alertHere->setEnabled(!ShowFs() && PlotPriceAt(DataEngine().Painted, m_menuRow, Digits));
    return shown;
}

void TGP::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        RetranslateTexts();
    QWidget::changeEvent(event);
}

QMenu &TGP::menu()
{
    // Built once and kept until CatalogueChanged deletes it.
    if (m_menu)
        return *m_menu;
    m_menu = new QMenu(this);
    m_menu->setStyleSheet(QString::fromLatin1(kMenuStyle));
    // Each item gets its text number and needsPane flag; captionItems fills the text at each show.
    const auto item = [this](int text, bool needsPane, auto command) {
        QAction *action = m_menu->addAction(QString(), this, command);
        action->setProperty(kTextProperty, text);
        action->setProperty("needsPane", needsPane);
        return action;
    };
    item(kTextRemoveIndicators, true, [this] { DeleteIndicators(); });
    item(kTextRemoveDrawings, true, [this] { DeleteDrawings(); });
    // The first name of the comma-separated indicators at the remembered row.
    item(kTextParameters, false, [this] { ShowParameters(PaneIndicatorsAt(m_menuRow).section(u',', 0, 0)); });
    item(kTextEditIndicator, false, [this] { emit EditIndicatorAsked(PaneIndicatorsAt(m_menuRow).section(u',', 0, 0)); });
    item(kTextNewIndicator, false, [this] { emit EditIndicatorAsked(QString()); });
    m_menu->addSeparator();
    item(kTextZoomIn, false, [this] { ZoomIn(); })->setShortcut(Qt::Key_Up);
    item(kTextZoomOut, false, [this] { ZoomOut(); })->setShortcut(Qt::Key_Down);
    item(kTextNewestBar, false, [this] { ShowNewestBar(); })->setShortcut(Qt::Key_End);
    m_menu->addSeparator();
    m_candles = item(kTextCandles, false, [this] { SetKStyle(TKStyple::ksBar); });
    m_bars = item(kTextBars, false, [this] { SetKStyle(TKStyple::ksAmericia); });
    m_candles->setCheckable(true);
    m_bars->setCheckable(true);
    m_dataWindow = item(kTextDataWindow, false, [this] { SetDataWindowShown(!DataWindowShown()); });
    m_dataWindow->setCheckable(true);
    m_menu->addSeparator();
    QMenu *tools = addSubmenu(*m_menu, kTextDraw);
    const std::pair<int, qint32> kTools[] = {
        {kTextTrendLine, kTrendLine}, {kTextSpeedResistance, kSpeedResistance}, {kTextGannAngles, kGannAngles},
        {kTextGoldenSection, kGoldenSection}, {kTextText, kDrawingText},
    };
    for (const auto &[text, kind] : kTools) {
        // The tool kind is captured by value; it starts only while over a pane.
        tools->addAction(QString(), this, [this, tool = kind] {
            if (MouseEngine())
                StartDrawingTool(tool, kToolColour);
        })->setProperty(kTextProperty, text);
    }
    m_menu->addSeparator();
    addIndicatorItems(*m_menu);
    m_menu->addSeparator();
    m_settledOrders = item(kTextShowSettledOrders, false, [this] { SetSettledOrdersShown(!SettledOrdersShown()); });
    m_settledOrders->setCheckable(true);
    m_alertHere = item(kTextSetAlert, false, [this] {
        if (const std::optional<double> price = PlotPriceAt(DataEngine().Painted, m_menuRow, Digits))
            emit AlertAsked(*price);
    });
    item(kTextAlertsList, false, [this] { emit AlertsListAsked(); });
    item(kTextSaveTemplate, true, [this] { SaveTemplate(TemplatePath); });
    m_menu->addSeparator();
    item(kTextImportIndicators, false, [this] { emit ImportIndicatorsAsked(); });
    item(kTextExportIndicators, false, [this] { emit ExportIndicatorsAsked(); });
    return *m_menu;
}

// "常用指标" with the usual indicators, then one submenu per catalogue group; an indicator of
// another group goes where the one before it went.
void TGP::addIndicatorItems(QMenu &menu)
{
    const TIndicators *catalogue = Catalogue();
    QMenu *usual = addSubmenu(menu, kTextUsualIndicators);
    QList<QMenu *> groups;
    QStringList groupNames;
    for (const CatalogueGroup &group : CatalogueGroups()) {
        groups << addSubmenu(menu, group.caption);
        groupNames << QString::fromUtf16(group.name);
    }
    // Without a catalogue, the usual and group submenus stay empty.
    if (!catalogue)
        return;
    const auto add = [this](QMenu &into, const TIndicator &indicator) {
        QAction *action = into.addAction(captionOf(indicator), this, [this, name = indicator.SName] {
            if (MouseEngine())
                AddIndicator(name, true);
        });
        action->setProperty("needsPane", true);
    };
    // mid(1) leaves out TabIndicators' first entry; names the catalogue lacks are skipped.
    for (const QString &name : TabIndicators.mid(1))
        if (const TIndicator *indicator = catalogue->FindByName(name))
            add(*usual, *indicator);
    // Items before any matching group go into the last group; after that, each unmatched item
    // follows the previous one. With groups A, B, C and items in "X", "B", "Y", they land in C, B,
    // B.
    QMenu *previous = groups.last();
    for (int i = 0; i < catalogue->Count(); ++i) {
        const TIndicator &indicator = catalogue->ItemAt(i);
        // The item's group name is trimmed before it is matched.
        const qsizetype group = groupNames.indexOf(indicator.GroupName.trimmed());
        if (group >= 0)
            previous = groups[group];
        add(*previous, indicator);
    }
}

void TGP::CatalogueChanged()
{
    // ContextMenu calls menu() before it touches m_candles and the other action pointers, so they
    // are rebuilt before use.
    delete m_menu;
    m_menu = nullptr;
}

void TGP::ShowParameters(const QString &first)
{
    IndicatorParametersDialog dialog(*this, first, this);
    dialog.exec();
}

bool TGP::DeleteIndicators()
{
    const QStringList kept = TfrmChartObjs::Choose(this, ShownIndicators, Catalogue());
    // An unchanged choice returns false and rebuilds nothing.
    if (kept == ShownIndicators)
        return false;
    ShownIndicators = kept;
    RebuildPanes();
    return true;
}
