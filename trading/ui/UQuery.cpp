/*
 * Implements the base query window. A subclass's constructor calls SetColumns and, where needed,
 * AddTeamChooser. Its Query builds the parameters and calls RunQuery, which disables the button
 * and fetches the table on a worker. The packet it hands back is loaded into CDS, and fillGrid
 * runs on it. fillGrid walks CDS once, making one item per cell, then fills the footer and fits
 * the columns. The footer table follows the grid's column widths and horizontal scrolling.
 */
#include "trading/ui/UQuery.h"

#include "dataset/FieldTypes.h"
#include "serverlink/UDM.h"
#include "serverlink/USession.h"
#include "shell/RunLog.h"
#include "shell/ULanguage.h"
#include "shell/WorkerCall.h"
#include "shell/ui/NamedWidget.h"
#include "shell/ui/Skin.h"
#include "shell/ui/WindowLanguage.h"
#include "trading/ResultFormat.h"
#include "trading/ui/QueryBar.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A column that shows a date and time is never narrower than one, so that it stays on one line
// before the first query too; a text longer than kWidestTextColumn pixels is cut short with "…".
const QString kTimeSample = QStringLiteral("2026-12-31 23:59:59");
// Added to measured text widths to leave room for the cell's own margins.
constexpr int kCellPadding = 16;
// Example: contents 400 px with a title of 80 px are cut to min(400, max(80, 220)) = 220. A 300 px
// title keeps the column at 300.
constexpr int kWidestTextColumn = 220;
// Room for a user id in the query bar, in digits.
constexpr int kUserIdDigits = 10;
// A line edit keeps 2 pixels free on either side of its text, and one for the cursor.
constexpr int kLineEditMargins = 5;

QString numberText(double value)
{
    // The C locale gives a dot and no group separators whatever the system locale. Shortest form
    // writes 1234.5, not 1234.500000.
    return QLocale::c().toString(value, 'f', QLocale::FloatingPointShortest);
}

const QString kDarkStyle = QStringLiteral(
    "QPushButton { background: rgb(59,59,59); color: white; }"
    "QHeaderView, QHeaderView::section { background: rgb(59,59,59); color: white; }"
    "QTableWidget { background: black; color: white; }"
    "QTableWidget::item:selected { background: rgb(219,0,0); }"
    "QLineEdit, QComboBox, QDateTimeEdit { background: rgb(120,120,120); color: white; }"
    "QLabel { color: white; }");

}  // namespace

TfrmQuery::TfrmQuery(TDM &dm, QWidget *parent)
    : TfrmParent(parent)
    , dataModule(dm)
{
    setWindowTitle(QStringLiteral("查询父类"));
    queryBar = new TQueryBar(this);
    queryBar->row->setContentsMargins(0, 0, 0, 0);
    DBGridEh1 = Named(new QTableWidget(this), "DBGridEh1");
    DBGridEh1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridEh1->verticalHeader()->hide();
    DBGridEh1->setWordWrap(false);
    // One row and no columns yet; SetColumns gives it the grid's column count.
    footer = new QTableWidget(1, 0, this);
    footer->setWordWrap(false);
    footer->horizontalHeader()->hide();
    footer->verticalHeader()->hide();
    footer->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // One default row high plus the frame above and below, so no empty space shows under the
    // totals.
    footer->setFixedHeight(footer->verticalHeader()->defaultSectionSize() + 2 * footer->frameWidth());
    footer->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // It follows the grid's scroll bar; one of its own would cover the totals.
    footer->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Any grid column resize, whether by the user or by fitColumns, is copied to the footer so the
    // totals stay under their columns.
    connect(DBGridEh1->horizontalHeader(), &QHeaderView::sectionResized, footer,
            [this](int column, int, int width) { footer->setColumnWidth(column, width); });
    // Only the grid drives the footer's scrolling.
    connect(DBGridEh1->horizontalScrollBar(), &QScrollBar::valueChanged, footer->horizontalScrollBar(), &QScrollBar::setValue);
    // The connection calls the subclass's Query through the virtual member.
    connect(queryBar->btnQuery, &QPushButton::clicked, this, &TfrmQuery::Query);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(queryBar);
    layout->addWidget(DBGridEh1);
    layout->addWidget(footer);
    resize(1000, 560);
}

// The worker's hand-over is queued to this window; joining here keeps it from outliving it.
TfrmQuery::~TfrmQuery() = default;

void TfrmQuery::FormShow()
{
    TfrmParent::FormShow();
    if (DarkSkin())
        paintDark();
    // Only windows that called AddTeamChooser have a team list and a range to reset. The reset
    // also empties the grid, so results from the previous showing are cleared.
    if (cbbGuide) {
        FillGuideList(*cbbGuide);
        ResetDateRange();
    }
    fitColumns();
}

// Each column as wide as its title, what it shows and its total (in the language in use), a long
// text cut short; the window then widens to show them all, as far as the screen allows.
void TfrmQuery::fitColumns()
{
    // The width of a date and time in the grid's font, plus padding.
    const int timeWidth = DBGridEh1->fontMetrics().horizontalAdvance(kTimeSample) + kCellPadding;
    for (int index = 0; index < columns.size(); ++index) {
        DBGridEh1->resizeColumnToContents(index);
        footer->resizeColumnToContents(index);
        const int title = DBGridEh1->horizontalHeader()->sectionSizeHint(index);
        int width = std::min(DBGridEh1->columnWidth(index), std::max(title, kWidestTextColumn));
        // A total is never cut, even where it is wider than the capped contents.
        width = std::max(width, footer->columnWidth(index));
        if (columns[index].shown == GridColumn::Shown::DateTime)
            width = std::max(width, timeWidth);
        DBGridEh1->setColumnWidth(index, width);
        footer->setColumnWidth(index, width);
    }
    fitWindowToColumns();
}

// Room for the vertical scroll bar is kept, so that many rows never bring a horizontal one.
void TfrmQuery::fitWindowToColumns()
{
    // Both frame edges plus one vertical scroll bar's width.
    int wanted = 2 * DBGridEh1->frameWidth() + DBGridEh1->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, DBGridEh1);
    // Hidden columns add nothing.
    for (int index = 0; index < columns.size(); ++index)
        if (!DBGridEh1->isColumnHidden(index))
            wanted += DBGridEh1->columnWidth(index);
    // The bar asked afresh: the window's layout learns of the filled lists only later.
    const QMargins margins = layout()->contentsMargins();
    // The query bar may be wider than the columns, and the window must show it whole.
    wanted = std::max(wanted, queryBar->sizeHint().width()) + margins.left() + margins.right();
    const QScreen *screen = this->screen();
    // The window only ever grows here. Without a screen it is left as it is.
    if (!screen || wanted <= width())
        return;
    const QRect available = screen->availableGeometry();
    // The width of the window's decorations, which resize does not include.
    const int frame = frameGeometry().width() - width();
    const QPoint centre = frameGeometry().center();
    // Example: 1920 px available, a 10 px frame and 2500 px wanted give 1910 px.
    resize(std::min(wanted, available.width() - frame), height());
    // Centred where it was, and on the screen.
    QRect placed = frameGeometry();
    placed.moveCenter(centre);
    // The max keeps the upper bound at least the lower one. Example: an available area from 0 to
    // 1919 and a 1910 px frame at left -100 give a bound of 10 and a new left of 0.
    placed.moveLeft(std::clamp(placed.left(), available.left(), std::max(available.left(), available.right() + 1 - placed.width())));
    move(placed.topLeft());
}

void TfrmQuery::paintDark()
{
    setStyleSheet(kDarkStyle);
}

// Call it after every widget the subclass adds to the bar. It appends the query button and a
// stretch to the end of the row.
void TfrmQuery::SetColumns(const QList<GridColumn> &gridColumns)
{
    columns = gridColumns;
    DBGridEh1->setColumnCount(int(columns.size()));
    footer->setColumnCount(int(columns.size()));
    for (int index = 0; index < columns.size(); ++index) {
        auto *header = new QTableWidgetItem(columns[index].title);
        header->setData(ColumnNameRole, columns[index].field);
        DBGridEh1->setHorizontalHeaderItem(index, header);
        DBGridEh1->setColumnHidden(index, columns[index].hidden);
        // Hidden in both tables so the remaining columns still line up.
        footer->setColumnHidden(index, columns[index].hidden);
    }
    queryBar->row->addWidget(queryBar->btnQuery);
    queryBar->row->addStretch();
}

void TfrmQuery::RunQuery(const QString &queryNumber, const Params &params)
{
    // Disabled until the result is handed back, so the button cannot start a second query while
    // one runs.
    queryBar->btnQuery->setEnabled(false);
    // The lambda captures the number, parameters and name by value, so the worker reads only
    // dataModule from the window.
    const auto query = [this, queryNumber, params, name = objectName()] {
        ClientDataSet table;
        table.SetName(name);
        table.Params() = params;
        dataModule.getData(table, queryNumber);
        // An empty array marks a failed query.
        return table.Active() ? table.Data() : QByteArray();
    };
    RunOnWorker(queryThread, this, query, [this](const QByteArray &packet) {
        // Re-enabled on every outcome, failure included.
        queryBar->btnQuery->setEnabled(true);
        // A failed query leaves CDS and the grid as they were.
        if (packet.isEmpty())
            return;
        try {
            CDS.SetData(packet);
        } catch (const std::exception &error) {
            // A packet that cannot be loaded is logged, and the grid keeps its old contents.
            WriteLog(objectName() + QStringLiteral(".Query ") + ErrorText(error));
            return;
        }
        fillGrid();
    });
}

void TfrmQuery::fillGrid()
{
    // Emptied first. While CDS is closed the grid stays empty, but the footer and widths are still
    // redone.
    DBGridEh1->setRowCount(0);
    if (CDS.Active()) {
        DBGridEh1->setRowCount(CDS.RecordCount());
        int row = 0;
        for (CDS.First(); !CDS.Eof(); CDS.Next(), ++row)
            for (int column = 0; column < columns.size(); ++column) {
                if (columns[column].shown == GridColumn::Shown::Result)
                    showResult(row, column);
                else
                    DBGridEh1->setItem(row, column, new QTableWidgetItem(shownText(columns[column])));
                // Both branches have set an item, so this lookup always finds one.
                DBGridEh1->item(row, column)->setTextAlignment(alignmentOf(columns[column]));
            }
    }
    fillFooter();
    fitColumns();
}

QString TfrmQuery::shownText(const GridColumn &column)
{
    const std::optional<Field> field = CDS.FindField(column.field);
    // A missing field and a null value both show as empty text.
    if (!field || field->IsNull())
        return {};
    switch (column.shown) {
    case GridColumn::Shown::DateTime:
        return field->AsDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    case GridColumn::Shown::FundType:
        return FundTypeName(field->AsString());
    case GridColumn::Shown::UserLevel:
        return UserLevelName(field->AsInteger());
    default:
        return field->AsString();
    }
}

// The gain of an order as every grid shows a result; nothing while it has none.
void TfrmQuery::showResult(int row, int column)
{
    auto *item = new QTableWidgetItem;
    DBGridEh1->setItem(row, column, item);
    // Always reads "profitloss", whatever field the column names.
    const std::optional<Field> field = CDS.FindField(QStringLiteral("profitloss"));
    if (!field || field->IsNull())
        return;
    const double result = field->AsFloat();
    item->setText(ResultText(result));
    QFont bold = item->font();
    bold.setBold(true);
    item->setFont(bold);
    item->setForeground(ResultColour(result));
}

void TfrmQuery::fillFooter()
{
    for (int column = 0; column < columns.size(); ++column) {
        auto *total = new QTableWidgetItem(FooterText(column));
        total->setTextAlignment(alignmentOf(columns[column]));
        footer->setItem(0, column, total);
    }
}

// Numbers to the right, so that their places line up; the rest to the left.
Qt::Alignment TfrmQuery::alignmentOf(const GridColumn &column)
{
    // A Result column is judged by the type of "profitloss".
    const std::optional<Field> field = CDS.FindField(column.shown == GridColumn::Shown::Result ? QStringLiteral("profitloss")
                                                                                                : column.field);
    // Level and fund-type columns show names, so they go left even when the field is numeric. A
    // missing field also goes left.
    const bool number = field && column.shown != GridColumn::Shown::FundType && column.shown != GridColumn::Shown::UserLevel
                        && (FactsOf(field->DataType()).kind == ValueKind::Number
                            || FactsOf(field->DataType()).kind == ValueKind::WholeNumber);
    return (number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
}

QString TfrmQuery::FooterText(int column)
{
    // A closed dataset or an out-of-range column gives empty text.
    if (!CDS.Active() || column < 0 || column >= columns.size())
        return {};
    switch (columns[column].footer) {
    case GridColumn::Footer::Count:
        return LanguageText(1000) + QString::number(CDS.RecordCount());
    case GridColumn::Footer::Sum: {
        // Adds up sumField, which may differ from the column's own field.
        const double sum = SumOf(CDS, columns[column].sumField);
        // A sum under a result column is written as a result.
        return columns[column].shown == GridColumn::Shown::Result ? ResultText(sum) : numberText(sum);
    }
    default:
        return {};
    }
}

QComboBox *TfrmQuery::NewGuideList(const char *name)
{
    auto *guides = Named(new QComboBox(this), name);
    guides->setEditable(true);
    guides->setInsertPolicy(QComboBox::NoInsert);
    guides->setMinimumContentsLength(16);
    SetTag(*guides, kUntranslatedTag);
    return guides;
}

void TfrmQuery::FillGuideList(QComboBox &guides)
{
    // Cleared first, so repeated showings never duplicate items. With an inactive customer set the
    // list stays empty.
    guides.clear();
    ClientDataSet &customers = dataModule.CDSguide;
    if (!customers.Active())
        return;
    for (customers.First(); !customers.Eof(); customers.Next())
        guides.addItem(GuideItemText(customers.FieldByName(QStringLiteral("sname")).AsString(),
                                     customers.FieldByName(QStringLiteral("userid")).AsString()),
                       customers.FieldByName(QStringLiteral("custid")).AsInteger());
    // If no item carries CustID, the index becomes -1 and nothing is chosen.
    guides.setCurrentIndex(guides.findData(int(CustID)));
    fitGuideList(guides);
}

// The list is as wide as its longest item, a customer's name and account read whole; should the
// window still be narrower, the name shows first.
void TfrmQuery::fitGuideList(QComboBox &guides)
{
    const QFontMetrics metrics = guides.lineEdit()->fontMetrics();
    int widest = 0;
    for (int index = 0; index < guides.count(); ++index)
        widest = std::max(widest, metrics.horizontalAdvance(guides.itemText(index)));
    // What the list takes beside its edit field: its frame and the arrow.
    QStyleOptionComboBox option;
    option.initFrom(&guides);
    option.editable = true;
    option.frame = guides.hasFrame();
    // A measuring width only. The edit field's rect is subtracted from it to leave what the frame
    // and arrow take.
    option.rect = QRect(0, 0, 1000, guides.sizeHint().height());
    const QRect field = guides.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &guides);
    // Example: a 970 px field in the 1000 px rect adds 30 px to the widest text plus the line
    // edit's margins.
    guides.setMinimumWidth(std::max(guides.minimumSizeHint().width(), widest + kLineEditMargins + option.rect.width() - field.width()));
    // Cursor at the start, so a narrow list shows the beginning of the name.
    guides.lineEdit()->setCursorPosition(0);
}

QVariant TfrmQuery::ChosenGuideValue(const QComboBox &guides)
{
    // findText matches whole text with case, so a partly typed name finds no item.
    const int chosen = guides.findText(guides.currentText());
    return chosen >= 0 ? guides.itemData(chosen) : QVariant();
}

void TfrmQuery::AddTeamChooser(const QString &teamText, const QString &ownText)
{
    lblTeam = Named(new QLabel(teamText, this), "lblTeam");
    cbbGuide = NewGuideList("cbbGuide");
    lblOwn = Named(new QLabel(ownText, this), "lblOwn");
    edtUserID = Named(new QLineEdit(this), "edtUserID");
    // Wide enough for ten zero digits plus padding.
    edtUserID->setMinimumWidth(edtUserID->fontMetrics().horizontalAdvance(QString(kUserIdDigits, u'0')) + kCellPadding);
    // Appended in this order. Called before SetColumns, it stays left of the query button.
    for (QWidget *widget : std::initializer_list<QWidget *>{lblTeam, cbbGuide, lblOwn, edtUserID})
        queryBar->row->addWidget(widget);
}

TeamFilter TfrmQuery::ChosenTeam() const
{
    return {cbbGuide->currentText(), ChosenGuideValue(*cbbGuide), edtUserID->text(), int(CustID)};
}

void TfrmQuery::ResetDateRange()
{
    queryBar->ResetToToday();
    // Closing makes fillGrid show an empty grid with empty footer cells.
    CDS.Close();
    fillGrid();
}
