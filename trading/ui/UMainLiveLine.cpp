// The main window's live line: a double click on a product's chart cell (or a live-line period
// item) draws that product's line once its history is in the tick store, and shows a waiting
// text until then. On the K-line page a double click on any of the product's cells opens its chart.

#include "trading/ui/UMain.h"

#include "charts/ui/ChartTexts.h"
#include "charts/ui/UCanvas.h"
#include "charts/ui/ChartAlerts.h"
#include "charts/ui/UCanvasTick.h"
#include "marketdata/UAcceptTick.h"
#include "marketdata/UgetHisdata.h"
#include "marketdata/UhashSL.h"
#include "serverlink/UDM.h"
#include "shell/RunLog.h"
#include "shell/ui/WindowLanguage.h"
#include "trading/TradingDesk.h"

#include <QDateTime>
#include <QLabel>
#include <QPainter>
#include <QStackedLayout>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>

namespace {

constexpr int kChartColumn = 6;
constexpr int kNameColumn = 1;

void showSheet(QWidget &shown)
{
    if (auto *stack = qobject_cast<QStackedLayout *>(shown.parentWidget()->layout()))
        stack->setCurrentWidget(&shown);
}

// The live line's tab carries the window's title, in the language in use; the language pack
// has no text of its own for the tab.
void showLiveLineTitle(QTabWidget &tabs, TfrmCanvas &window)
{
    SetTag(*tabs.widget(0), kUntranslatedTag);
    window.OnTitleChanged = [&tabs](const QString &title) { tabs.setTabText(0, title); };
}

}  // namespace

void TfrmMain::productDoubleClicked(int row, int column)
{
    ClientDataSet &tradingInfo = desk.DataModule().CDStransInfo;
    if (tradingInfo.Active())
        tradingInfo.SetRecNo(row + 1);
    if (column == kChartColumn) {
        pgcntrlTicker->setCurrentIndex(0);  // the "图" cell always means the live line
        openLiveLine(row);
    } else if (pgcntrlTicker->currentIndex() == 1) {
        initKX();  // any other cell of the product: its K-line chart
    }
}

void TfrmMain::openLiveLine(int row)
{
    TAcceptTick *const feed = desk.Feed();
    if (!feed || feed->History().Requested() || row < 0)
        return;
    try {
        tmrCanvas->stop();
        liveLineRow = row;
        const QTableWidgetItem *name = ADVColGProduct->item(row, kNameColumn);
        const QString product = name ? name->text() : QString();
        TickStore &store = feed->Store();
        liveLineList = store.FindListByName(product);
        const ThashSL *list = store.TickList(liveLineList);
        if (!list)
            throw std::runtime_error("no tick list of " + product.toStdString());
        showLiveLineTitle(*TabSheSSX, *canvas);
        canvas->SetTitle(product, LivePeriod);
        stopLiveLine();
        if (!list->CanCanvas) {
            tmrCanvas->start();
            feed->History().Request(liveLineList);
            showWaitingText();
            return;
        }
        if (ColorScheme != 0 && ColorScheme != 1)
            return;
        const bool dark = ColorScheme == 1;
        liveLine = std::make_unique<TCanvasTick>(store, dark ? Qt::black : Qt::white, dark ? Qt::white : Qt::black, canvas);
        liveLine->SetProduct(LivePeriod, liveLineList);
        liveLineProduct = product;
        showOrdersOnLiveLine();
        showAlertsOnLiveLine();
        liveLine->Start();
        showSheet(*canvas);
    } catch (const std::exception &error) {
        WriteLog(QStringLiteral("TfrmMain.ADVColGProductDblClickCell") + ErrorText(error));
    }
}

void TfrmMain::showOrdersOnLiveLine()
{
    if (liveLine)
        liveLine->SetOrders(chartOrders.ByProduct().value(liveLineProduct).Open);
}

void TfrmMain::showAlertsOnLiveLine()
{
    if (!liveLine)
        return;
    std::vector<PriceAlert> shown;
    for (const PriceAlert &alert : chartAlerts->All())
        if (alert.ProductName == liveLineProduct)
            shown.push_back(alert);
    liveLine->SetAlerts(std::move(shown));
}

void TfrmMain::stopLiveLine()
{
    liveLine.reset();
}

// Once a second until the history is in: the line, or the waiting text again.
void TfrmMain::tmrCanvasTimer()
{
    try {
        const ThashSL *list = desk.Store() ? desk.Store()->TickList(liveLineList) : nullptr;
        if (list && list->CanCanvas) {
            tmrCanvas->stop();
            openLiveLine(liveLineRow);
            return;
        }
        showWaitingText();
    } catch (const std::exception &) {
        // The next tick of the timer tries again.
    }
}

void TfrmMain::showWaitingText()
{
    const QSize size = img1->size().expandedTo(QSize(200, 100));
    QPixmap picture(size);
    const bool dark = ColorScheme == 1;
    picture.fill(dark ? Qt::black : Qt::white);
    QPainter painter(&picture);
    painter.setPen(dark ? Qt::red : Qt::black);
    const int dots = int(QDateTime::currentSecsSinceEpoch() % 3) + 1;
    painter.drawText(size.width() / 2 - 84, size.height() / 2 + 6, ChartText(kTextLoadingPrices) + QString(dots, u'.'));
    painter.end();
    img1->setPixmap(picture);
    showSheet(*img1);
}
