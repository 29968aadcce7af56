// The main window's three grids: products, open orders and trade records.

#include "trading/ui/UMain.h"

#include "serverlink/UDM.h"
#include "charts/ui/UChartTabs.h"
#include "serverlink/USession.h"
#include "shell/RunLog.h"
#include "shell/TextFormat.h"
#include "shell/ULanguage.h"
#include "shell/ui/WindowLanguage.h"
#include "trading/LiveResult.h"
#include "trading/OrderRules.h"
#include "trading/ResultFormat.h"
#include "trading/TradingDesk.h"
#include "trading/ui/QueryBar.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QStyle>
#include <QTableWidget>

#include <stdexcept>

namespace {

// One column of a grid: `name` goes on the header item under ColumnNameRole, `header` is the shown
// title, and `alignment` is applied by setCell to every cell written in that column.
struct GridColumn {
    const char *name;
    const char *header;
    int width;  // 0: the grid's default
    Qt::Alignment alignment;
};

constexpr Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment kCentre = Qt::AlignCenter;
constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;

// The array index is the column number, so the order must stay in step with kArrowColumn (0),
// kProductPriceColumn (5) and kChartColumn (6), and with the fixed column numbers used by
// fillProductGrid, showProductTotals and refreshProductPrices.
const GridColumn kProductColumns[] = {
    {"Canvas", "", 21, kLeft},           {"Pname", "商品名称", 110, kLeft},     {"Rate", "盈利率", 56, kCentre},
    {"SumBill", "活动单数", 63, kRight}, {"SumAmount", "购买总额", 71, kRight}, {"CurrentPrice", "当前价", 68, kRight},
    {"Report", "图", 28, kLeft},
};
// Twelve columns, in the order of the cells array in fillOpenOrders and the Column enum in
// refreshOpenOrders; Profitloss at 7, CurrentPrice at 9 and DtClose at 11 are the columns the
// constants below name.
const GridColumn kOpenOrderColumns[] = {
    {"RowCol", "", 30, kRight},         {"BillID", "订单号", 0, kRight},       {"Pname", "商品名称", 0, kLeft},
    {"FrameData", "购买时段", 0, kCentre}, {"Itype", "购买方向", 0, kCentre},  {"Amount", "购买金额", 0, kRight},
    {"MTMPL", "预收益", 0, kRight},       {"Profitloss", "盈亏", 0, kRight},    {"OpenPrice", "下单价", 0, kRight},
    {"CurrentPrice", "当前价", 0, kRight}, {"DtOpen", "下单时间", 150, kLeft},  {"DtClose", "平单时间", 150, kLeft},
};
// Profitloss is last here (11), unlike the open-order grid; fixhisBilldata writes columns 0 to 10
// from its cells array and the result separately, and its total row uses DtClose (10) for the
// label.
const GridColumn kTradeRecordColumns[] = {
    {"RowCol", "", 30, kRight},          {"BillID", "订单号", 0, kRight},       {"Pname", "商品名称", 0, kLeft},
    {"FrameData", "购买时段", 0, kLeft},  {"Itype", "购买方向", 0, kLeft},      {"Amount", "购买金额", 0, kRight},
    {"MTMPL", "预收益", 0, kRight},        {"OpenPrice", "下单价", 0, kRight},   {"closePrice", "平单价", 0, kRight},
    {"DtOpen", "下单时间", 150, kLeft},    {"DtClose", "平单时间", 150, kLeft},  {"Profitloss", "盈亏", 0, kRight},
};

// Used for both the open and the close time of every row, e.g. "2024-03-05 14:07:09" shape: year
// first, 24-hour clock.
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
constexpr int kRowHeight = 30;
constexpr int kOpenOrderResultColumn = 7;
constexpr int kTradeRecordResultColumn = 11;
constexpr int kOpenOrderPriceColumn = 9;
constexpr int kCloseTimeColumn = 11;
// The close time is kept as a QDateTime on the open-order grid's DtClose cell, so
// refreshOpenOrders compares it with ServerTime without parsing the shown text back; that cell is
// never rewritten after fillOpenOrders, so the value survives.
constexpr int kCloseTimeRole = Qt::UserRole + 1;
// A LanguageText key; its text replaces the result of an order whose close time has passed.
constexpr int kSettlingText = 3406;
constexpr int kProductPriceColumn = 5;

// Prices and results that no longer follow the market (the feed or the session is down) read
// grey and slanted.
void markStale(QStyleOptionViewItem &option)
{
    // Only the option copy for this one paint is changed; the item itself keeps its font and
    // colour, so the look returns as soon as the flag clears and the grid repaints.
    option.font.setItalic(true);
    option.palette.setColor(QPalette::Text, Qt::gray);
    option.palette.setColor(QPalette::HighlightedText, Qt::lightGray);
}

// N is deduced from the array, so the column count always equals the table's length; a width of 0
// leaves Qt's default section size.
template<std::size_t N>
void setColumns(QTableWidget &grid, const GridColumn (&columns)[N])
{
    grid.setColumnCount(int(N));
    grid.verticalHeader()->setDefaultSectionSize(kRowHeight);
    for (int i = 0; i < int(N); ++i) {
        auto *header = new QTableWidgetItem(QString::fromUtf8(columns[i].header));
        header->setData(ColumnNameRole, QString::fromLatin1(columns[i].name));
        grid.setHorizontalHeaderItem(i, header);
        if (columns[i].width > 0)
            grid.setColumnWidth(i, columns[i].width);
    }
}

// The grid is never narrower than its columns with a vertical scroll bar beside them, so that the
// prices stay in sight however small the window or the splitter makes it.
void keepColumnsInSight(QTableWidget &grid)
{
    // Example for the product grid with a 1-pixel frame and a 16-pixel scroll bar: 2 + 16 +
    // (21+110+56+63+71+68+28 = 417) gives a minimum width of 435 pixels.
    int width = 2 * grid.frameWidth() + grid.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &grid);
    for (int column = 0; column < grid.columnCount(); ++column)
        width += grid.columnWidth(column);
    grid.setMinimumWidth(width);
}

template<std::size_t N>
void setCell(QTableWidget &grid, int row, const GridColumn (&columns)[N], int column, const QString &text)
{
    // A fresh item on each call; setItem hands it to the grid and deletes any item already at that
    // cell, so data set on the old item (such as kCloseTimeRole) is lost if the cell is rewritten.
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(columns[column].alignment);
    grid.setItem(row, column, item);
}

// An order's result as every grid shows it.
template<std::size_t N>
void setResultCell(QTableWidget &grid, int row, const GridColumn (&columns)[N], int column, double result)
{
    // ResultText and ResultColour decide the text and the foreground; ResultDelegate later reads
    // that foreground so the colour also holds on a selected row.
    setCell(grid, row, columns, column, ResultText(result));
    QTableWidgetItem &item = *grid.item(row, column);
    QFont bold = item.font();
    bold.setBold(true);
    item.setFont(bold);
    item.setForeground(ResultColour(result));
}

// A cell that has no item, such as the blank row keepOneRow adds, reads as an empty string;
// refreshOpenOrders relies on this to skip that row.
QString cellText(const QTableWidget &grid, int row, int column)
{
    const QTableWidgetItem *item = grid.item(row, column);
    return item ? item->text() : QString();
}

// The grids always show at least one data row, empty when there is nothing to show.
void keepOneRow(QTableWidget &grid)
{
    // Called after every refill, including one cut short by an exception, so a grid emptied by
    // setRowCount(0) still shows one blank row.
    if (grid.rowCount() == 0)
        grid.setRowCount(1);
}

QString timeText(ClientDataSet &dataSet, const char *field)
{
    return dataSet.FieldByName(QString::fromLatin1(field)).AsDateTime().toString(kTimeFormat);
}

QString money(double value)
{
    // Always two decimals: 50 becomes "50.00" and 12.345 rounds to two places; refreshOpenOrders
    // later reads this text back as the amount.
    return QString::number(value, 'f', 2);
}

// Column 0 holds the arrow text that refreshProductPrices writes from PriceArrow; column 6
// ("Report") carries no text from the shown fill code and gets only the drawn mark.
constexpr int kArrowColumn = 0;
constexpr int kChartColumn = 6;

// The chart mark: a rising line over three candles between two axes, in the cell's top-left
// corner, kept clear of the row's edges.
void drawChartIcon(QPainter &painter, const QRect &cell)
{
    constexpr int size = 18;
    // An 18-pixel square 4 pixels from the left edge, centred vertically but never closer than 2
    // pixels to the top: a 30-pixel row gives (30-18)/2 = 6, a 20-pixel row would give 1 and is
    // raised to 2.
    const QRect icon(cell.left() + 4, cell.top() + std::max(2, (cell.height() - size) / 2), size, size);
    // save/restore keep the antialiasing hint and pens set below from reaching the next cell this
    // painter draws.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(150, 150, 150), 1));
    painter.drawLine(icon.topLeft(), icon.bottomLeft());
    painter.drawLine(icon.bottomLeft(), icon.bottomRight());
    const struct {
        int x, top, bottom;
        QColor colour;
    } candles[] = {{4, 9, 15, QColor(0, 160, 0)}, {9, 5, 13, QColor(220, 0, 0)}, {14, 2, 10, QColor(220, 0, 0)}};
    for (const auto &candle : candles)
        painter.fillRect(icon.left() + candle.x - 1, icon.top() + candle.top, 3, candle.bottom - candle.top, candle.colour);
    painter.setPen(QPen(QColor(255, 190, 0), 1.5));
    // Four points from the lower left to the top right of the icon, drawn over the candles in an
    // amber pen.
    const QPointF line[] = {icon.topLeft() + QPointF(2, 14), icon.topLeft() + QPointF(7, 10), icon.topLeft() + QPointF(11, 11),
                            icon.topLeft() + QPointF(17, 3)};
    painter.drawPolyline(line, int(std::size(line)));
    painter.restore();
}

// The price direction in red or green, and the chart mark of each product.
class ProductGridDelegate : public QStyledItemDelegate {
public:
    // Both the data module and the stale flag are held by reference, so a change of the window's
    // pricesStale flag shows on the next repaint without a new delegate; both must outlive the
    // grid.
    ProductGridDelegate(QObject *parent, const TDM &dataModule, const bool &stale)
        : QStyledItemDelegate(parent)
        , m_dataModule(dataModule)
        , m_stale(stale)
    {
    }

    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Only the current-price column turns grey; names, rate and totals do not depend on the
        // feed.
        if (m_stale && index.column() == kProductPriceColumn)
            markStale(*option);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QString text = index.data().toString();
        // Until the product data set is active, every cell paints plainly: no coloured arrow and
        // no chart mark.
        if (!m_dataModule.CDSProduct.Active())
            return QStyledItemDelegate::paint(painter, option, index);
        // An arrow cell with text is painted entirely by paintArrow; the default painter would
        // otherwise draw the arrow a second time in the normal text colour.
        if (index.column() == kArrowColumn && !text.isEmpty())
            return paintArrow(*painter, option, index, text);
        QStyledItemDelegate::paint(painter, option, index);
        if (index.column() == kChartColumn)
            drawChartIcon(*painter, option.rect);
    }

private:
    void paintArrow(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index, const QString &arrow) const
    {
        // The background and selection are drawn from a copy with no text, so only the coloured
        // arrow below appears in the cell.
        QStyleOptionViewItem plain = option;
        plain.text.clear();
        QStyledItemDelegate::paint(&painter, plain, index);
        painter.save();
        // Grey while stale wins over direction; "▲" is red and any other arrow text green. The
        // text gets a leading space and the rectangle moves 2 pixels left and 2 down.
        painter.setPen(m_stale ? QColor(Qt::gray) : arrow == u"▲" ? QColor(255, 0, 0) : QColor(0, 128, 0));
        painter.drawText(option.rect.adjusted(-2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, u' ' + arrow);
        painter.restore();
    }

    const TDM &m_dataModule;
    const bool &m_stale;
};

// A result keeps its colour on the selected row too; while prices are stale, the result and
// the price (when the grid has one) read grey.
class ResultDelegate : public QStyledItemDelegate {
public:
    // Without a stale pointer (the trade-record grid) results never turn grey; a price column of
    // -1 matches no column, so only the result column is affected.
    ResultDelegate(QObject *parent, int resultColumn, const bool *stale = nullptr, int priceColumn = -1)
        : QStyledItemDelegate(parent)
        , m_resultColumn(resultColumn)
        , m_priceColumn(priceColumn)
        , m_stale(stale)
    {
    }

    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Stale marking returns first, so a stale result shows grey even where its item carries a
        // red or green foreground.
        if (m_stale && *m_stale && (index.column() == m_resultColumn || index.column() == m_priceColumn))
            return markStale(*option);
        const QVariant colour = index.data(Qt::ForegroundRole);
        if (index.column() == m_resultColumn && colour.isValid())
            option->palette.setBrush(QPalette::HighlightedText, colour.value<QBrush>());
    }

private:
    int m_resultColumn;
    int m_priceColumn;
    const bool *m_stale;
};

}  // namespace

void TfrmMain::setupGrids()
{
    // Columns must exist before keepColumnsInSight, since it sums their widths.
    setColumns(*ADVColGProduct, kProductColumns);
    keepColumnsInSight(*ADVColGProduct);
    setColumns(*ADVColGBill, kOpenOrderColumns);
    setColumns(*ADVColGHisBill, kTradeRecordColumns);
    // Each delegate is parented to its grid; only the open-order delegate gets the stale flag and
    // a price column, so trade records, already settled, never turn grey.
    ADVColGProduct->setItemDelegate(new ProductGridDelegate(ADVColGProduct, desk.DataModule(), pricesStale));
    ADVColGBill->setItemDelegate(new ResultDelegate(ADVColGBill, kOpenOrderResultColumn, &pricesStale, kOpenOrderPriceColumn));
    ADVColGHisBill->setItemDelegate(new ResultDelegate(ADVColGHisBill, kTradeRecordResultColumn));
    for (QTableWidget *grid : {ADVColGBill, ADVColGHisBill})
        keepOneRow(*grid);
    connect(pnlquery->btnQuery, &QPushButton::clicked, this, &TfrmMain::queryTradeRecords);
    connect(ADVColGProduct, &QTableWidget::cellDoubleClicked, this, &TfrmMain::productDoubleClicked);
}

void TfrmMain::fillProductGrid()
{
    ClientDataSet &products = desk.Products();
    // With no product rows the grid keeps what it had and fixBilldata is not called from here.
    if (!products.Active() || products.IsEmpty())
        return;
    try {
        // Rows follow the "ord" field; the loop below walks the data set in that order, so the
        // grid's row order is the index order.
        products.SetIndexFieldNames(QStringLiteral("ord"));
        ADVColGProduct->setRowCount(0);
        for (products.First(); !products.Eof(); products.Next()) {
            const int row = ADVColGProduct->rowCount();
            ADVColGProduct->insertRow(row);
            setCell(*ADVColGProduct, row, kProductColumns, 1, products.FieldByName(QStringLiteral("SNAME")).AsString());
            setCell(*ADVColGProduct, row, kProductColumns, 2, products.FieldByName(QStringLiteral("RATE")).AsString() + u'%');
            // The price starts as "0" and is replaced by the first refreshProductPrices call,
            // which also reads this "0" as the old price for the first arrow.
            setCell(*ADVColGProduct, row, kProductColumns, 5, QStringLiteral("0"));
        }
    } catch (const std::exception &error) {
        WriteLog(QStringLiteral("TfrmMain.init 遍历  CDSProduct 出错") + ErrorText(error));
    }
    // Runs after the rows exist, since showProductTotals fills the counts and amounts by walking
    // the product rows; it also runs after a logged exception, on the rows filled so far.
    fixBilldata();
}

void TfrmMain::fixBilldata()
{
    ClientDataSet &bills = desk.DataModule().CDSBill;
    if (!bills.Active())
        return;
    // The lock covers both steps, so the product totals are written right after the list they
    // match and never between two fillings.
    QMutexLocker locker(&gridLock);
    fillOpenOrders(bills);
    showProductTotals();
}

void TfrmMain::fillOpenOrders(ClientDataSet &bills)
{
    try {
        ADVColGBill->setRowCount(0);
        for (bills.First(); !bills.Eof(); bills.Next()) {
            const int row = ADVColGBill->rowCount();
            ADVColGBill->insertRow(row);
            // Row number, result and current price stay blank here; refreshOpenOrders fills them
            // on the next price update, so a freshly filled grid shows no result until prices
            // arrive.
            const QString cells[] = {
                QString(),
                bills.FieldByName(QStringLiteral("billid")).AsString(),
                bills.FieldByName(QStringLiteral("SymbolName")).AsString(),
                bills.FieldByName(QStringLiteral("FrameData")).AsString() + LanguageText(1016),
                bills.FieldByName(QStringLiteral("itypeName")).AsString(),
                money(bills.FieldByName(QStringLiteral("amount")).AsFloat()),
                bills.FieldByName(QStringLiteral("MTMPL")).AsString(),
                QString(),
                PriceText(bills.FieldByName(QStringLiteral("openprice")).AsString(),
                          digitsOf(bills.FieldByName(QStringLiteral("SymbolName")).AsString())),
                QString(),
                timeText(bills, "Dtopen"),
                timeText(bills, "Dtclose"),
            };
            for (int column = 0; column < int(std::size(cells)); ++column)
                setCell(*ADVColGBill, row, kOpenOrderColumns, column, cells[column]);
            // Stored beside the shown close time so refreshOpenOrders can tell when the order is
            // past its close.
            ADVColGBill->item(row, kCloseTimeColumn)->setData(kCloseTimeRole, bills.FieldByName(QStringLiteral("Dtclose")).AsDateTime());
        }
    } catch (const std::exception &error) {
        WriteLog(QStringLiteral(" TfrmMain.fixBilldata") + ErrorText(error));
    }
    keepOneRow(*ADVColGBill);
}

// The desk's open orders and their amounts on each product's row.
void TfrmMain::showProductTotals()
{
    constexpr int nameColumn = 1;
    constexpr int countColumn = 3;
    constexpr int amountColumn = 4;
    // Totals are looked up by the name text in column 1, so a product row matches only when the
    // desk keys its totals by the same name; a product with no open orders gets a
    // default-constructed OrderTotals.
    const QHash<QString, OrderTotals> &totals = desk.OpenOrdersByProduct();
    for (int row = 0; row < ADVColGProduct->rowCount(); ++row) {
        const OrderTotals product = totals.value(cellText(*ADVColGProduct, row, nameColumn));
        setCell(*ADVColGProduct, row, kProductColumns, countColumn, QString::number(product.count));
        setCell(*ADVColGProduct, row, kProductColumns, amountColumn, ShortestDecimal(product.amount));
    }
}

// The query runs off the window's thread; its table comes back to fill the grid.
void TfrmMain::queryTradeRecords()
{
    const auto [start, end] = pnlquery->ChosenRange();
    // The button stays disabled until the callback runs, so the button cannot start a second query
    // while one is pending.
    pnlquery->btnQuery->setEnabled(false);
    desk.QueryTradeRecords(start, end, pnlquery->cbbstype->currentData().toString(),
                           [this](const QByteArray &table) {
                               pnlquery->btnQuery->setEnabled(true);
                               try {
                                   // An empty reply keeps the previous records; a table that
                                   // SetData rejects ends the callback before the grid or the
                                   // charts are touched.
                                   if (!table.isEmpty())
                                       CDShisbilll.SetData(table);
                               } catch (const std::exception &) {
                                   return;
                               }
                               fixhisBilldata();
                               showSettledOnCharts();
                           });
}

// Orders of today the trade records list join the settled markers on the charts, also those
// settled before the terminal started.
void TfrmMain::showSettledOnCharts()
{
    try {
        // Only records of the server's current date count, so the charts get today's settled
        // orders even if they closed before start-up; on an exception the charts keep their
        // earlier orders.
        chartOrders.ReadTradeRecords(CDShisbilll, ServerTime().date());
        chartTabs->SetOrders(chartOrders.ByProduct());
    } catch (const std::exception &error) {
        WriteLog(QStringLiteral("TfrmMain.showSettledOnCharts") + ErrorText(error));
    }
}

void TfrmMain::fixhisBilldata()
{
    if (!CDShisbilll.Active())
        return;
    try {
        ADVColGHisBill->setRowCount(0);
        // The sum of every record's Profitloss, shown on a total row after the records; e.g.
        // results of -10 and 8.5 give a total row of -1.5.
        double total = 0;
        int number = 0;
        for (CDShisbilll.First(); !CDShisbilll.Eof(); CDShisbilll.Next()) {
            const double profit = CDShisbilll.FieldByName(QStringLiteral("Profitloss")).AsFloat();
            total += profit;
            const int row = ADVColGHisBill->rowCount();
            ADVColGHisBill->insertRow(row);
            // Looked up once per record and used for both its open and close prices.
            const std::optional<int> digits = digitsOf(CDShisbilll.FieldByName(QStringLiteral("SymbolName")).AsString());
            const QString cells[] = {
                QString::number(++number),
                CDShisbilll.FieldByName(QStringLiteral("billid")).AsString(),
                CDShisbilll.FieldByName(QStringLiteral("SymbolName")).AsString(),
                CDShisbilll.FieldByName(QStringLiteral("FrameData")).AsString() + LanguageText(1016),
                CDShisbilll.FieldByName(QStringLiteral("itypeName")).AsString(),
                money(CDShisbilll.FieldByName(QStringLiteral("amount")).AsFloat()),
                CDShisbilll.FieldByName(QStringLiteral("MTMPL")).AsString(),
                PriceText(CDShisbilll.FieldByName(QStringLiteral("openprice")).AsString(), digits),
                PriceText(CDShisbilll.FieldByName(QStringLiteral("ClosePrice")).AsString(), digits),
                timeText(CDShisbilll, "Dtopen"),
                timeText(CDShisbilll, "Dtclose"),
            };
            for (int column = 0; column < int(std::size(cells)); ++column)
                setCell(*ADVColGHisBill, row, kTradeRecordColumns, column, cells[column]);
            setResultCell(*ADVColGHisBill, row, kTradeRecordColumns, kTradeRecordResultColumn, profit);
        }
        // The total row appears only when at least one record was listed; an exception inside the
        // loop skips it and leaves the rows written so far.
        if (number > 0) {
            const int row = ADVColGHisBill->rowCount();
            ADVColGHisBill->insertRow(row);
            // The label goes in the close-time column, just left of the summed result.
            setCell(*ADVColGHisBill, row, kTradeRecordColumns, 10, LanguageText(1000));
            setResultCell(*ADVColGHisBill, row, kTradeRecordColumns, kTradeRecordResultColumn, total);
        }
    } catch (const std::exception &error) {
        WriteLog(QStringLiteral(" TfrmMain.fixhisBilldata") + ErrorText(error));
    }
    keepOneRow(*ADVColGHisBill);
}

// A column is never narrower than its header in the language in use; the grid's least width
// follows.
void TfrmMain::fitProductHeaders()
{
    QHeaderView &header = *ADVColGProduct->horizontalHeader();
    for (int column = 0; column < ADVColGProduct->columnCount(); ++column) {
        const QTableWidgetItem *title = ADVColGProduct->horizontalHeaderItem(column);
        // Each header needs its text width plus 12 pixels; the empty Canvas header needs 12, less
        // than its designed 21, so it stays 21, while a Rate title measuring 60 pixels widens that
        // column from 56 to 72.
        const int needed = title ? header.fontMetrics().horizontalAdvance(title->text()) + 12 : 0;
        const int designed = kProductColumns[column].width;
        ADVColGProduct->setColumnWidth(column, std::max(designed, needed));
    }
    // The minimum width is recomputed from the new column widths, since a longer language's titles
    // widen the grid.
    keepColumnsInSight(*ADVColGProduct);
}

std::optional<int> TfrmMain::digitsOf(const QString &product) const
{
    const ProductTable *products = desk.getTable();
    // No product table gives no digit count; PriceText then receives nullopt.
    return products ? products->DigitsOf(product) : std::nullopt;
}

void TfrmMain::refreshGrids(const QHash<QString, QString> &pricesByName)
{
    // Both grids read the same map keyed by product name, so product prices and open-order results
    // come from one snapshot.
    refreshProductPrices(pricesByName);
    refreshOpenOrders(pricesByName);
}

void TfrmMain::refreshProductPrices(const QHash<QString, QString> &pricesByName)
{
    constexpr int nameColumn = 1;
    constexpr int priceColumn = 5;
    for (int row = 0; row < ADVColGProduct->rowCount(); ++row) {
        const QString product = cellText(*ADVColGProduct, row, nameColumn);
        const QString price = pricesByName.value(product);
        // The first product without a price ends the pass after a log line: rows below it keep
        // their previous price and arrow until the next refresh.
        if (price.isEmpty()) {
            WriteLog(QStringLiteral(" TFixAdv.Execute frmMain.ADVColGProduct ") + product + QStringLiteral(": no price"));
            return;
        }
        const QString shown = PriceText(price, digitsOf(product));
        // The old price is read before its cell is overwritten, so PriceArrow compares the
        // previously shown price with the new raw price.
        const double oldPrice = cellText(*ADVColGProduct, row, priceColumn).toDouble();
        setCell(*ADVColGProduct, row, kProductColumns, priceColumn, shown);
        setCell(*ADVColGProduct, row, kProductColumns, kArrowColumn, PriceArrow(oldPrice, price.toDouble()));
    }
}

void TfrmMain::refreshOpenOrders(const QHash<QString, QString> &pricesByName)
{
    // These numbers must match kOpenOrderColumns; Gain is the MTMPL column and Amount holds the
    // two-decimal text fillOpenOrders wrote.
    enum Column { Row = 0, Bill = 1, Name = 2, Direction = 4, Amount = 5, Gain = 6, Result = 7, OpenPrice = 8, Price = 9 };
    try {
        double total = 0;
        for (int row = 0; row < ADVColGBill->rowCount(); ++row) {
            // Skips the blank row keepOneRow adds when there are no orders.
            if (cellText(*ADVColGBill, row, Bill).isEmpty())
                continue;
            const QString product = cellText(*ADVColGBill, row, Name);
            const QString price = pricesByName.value(product);
            if (price.isEmpty())
                throw std::runtime_error("no price of " + product.toStdString());
            // Row numbers are rewritten on every refresh, from 1 for the first row.
            setCell(*ADVColGBill, row, kOpenOrderColumns, Row, QString::number(row + 1));
            setCell(*ADVColGBill, row, kOpenOrderColumns, Price, PriceText(price, digitsOf(product)));
            // Past its close time the order is being settled: its last result would mislead.
            if (ServerTime() >= ADVColGBill->item(row, kCloseTimeColumn)->data(kCloseTimeRole).toDateTime()) {
                // A settling order shows only the language text and adds nothing to the total.
                setCell(*ADVColGBill, row, kOpenOrderColumns, Result, LanguageText(kSettlingText));
                continue;
            }
            // The result is computed from the shown texts of the row: direction, the new price,
            // open price, MTMPL and amount; its text is converted to a number for both the cell
            // and the running total.
            const QString result = LiveProfitText(cellText(*ADVColGBill, row, Direction), price,
                                                  cellText(*ADVColGBill, row, OpenPrice), cellText(*ADVColGBill, row, Gain),
                                                  cellText(*ADVColGBill, row, Amount));
            setResultCell(*ADVColGBill, row, kOpenOrderColumns, Result, result.toDouble());
            total += result.toDouble();
        }
        const TDM &dm = desk.DataModule();
        // The status line shows the user, the account name, both balances and the sum of the live
        // results of orders not yet past their close.
        StatusPaneMsg->setText(FormatText(LanguageText(2026), {LoginUserID, desk.AccountName(), double(dm.AccountBalance),
                                                               double(dm.BonusBalance), total}));
    } catch (const std::exception &error) {
        WriteLog(QStringLiteral(" TFixAdv.Execute frmMain.ADVColGBill ") + ErrorText(error));
    }
}
