/*
 * Keeps one chart per tab, plus the state all the charts share: the indicator catalogue, orders,
 * alerts, the order clock and the feed-cut flag. OpenChart reuses a tab that already shows the
 * same symbol and period; otherwise it builds a sheet, gives it the shared state and connects its
 * alert and indicator-tool signals. Each later setter stores its state and pushes it to every tab.
 * The open tabs and the current one are written to chart-tabs.json on each change, and ReopenTabs
 * reads them back. Importing, saving or restoring an indicator rebuilds the catalogue and every
 * chart's panes. DispatchTick queues each tick, so the charts get it on this object's thread.
 */
#include "charts/ui/UChartTabs.h"

#include "charts/ui/ChartTexts.h"
#include "charts/ui/IndicatorEditor.h"
#include "shell/Installation.h"
#include "shell/RunLog.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QSaveFile>
#include <QTabBar>
#include <QVBoxLayout>

#include <array>
#include <map>
#include <utility>

namespace {

// Maps minutes to a period code, for example 240 to "H4". A period not listed has no code, which
// leaves a caption with an empty code and makes ReopenTabs skip the entry.
const std::array<std::pair<int, const char *>, 11> kPeriodCodes = {{
    {1, "M1"}, {5, "M5"}, {10, "M10"}, {15, "M15"}, {30, "M30"}, {60, "H1"},
    {120, "H2"}, {240, "H4"}, {1440, "D1"}, {10080, "W1"}, {43200, "MN"},
}};

// More pane indicators than the chart has panes for are left out.
constexpr int kMostTemplateNames = 9;
const QString kViewsFile = QStringLiteral("charts.json");
const QString kTabsFile = QStringLiteral("chart-tabs.json");

}  // namespace

// The sheet only holds its chart frame, edge to edge.
TQVChartTabSheet::TQVChartTabSheet(QWidget *parent, TIPClientBase::Timing timing)
    : QWidget(parent)
    , m_frame(new TfrmStockChart(this, timing))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame);
}

TQVChartXMng::TQVChartXMng(const QString &installDir, QWidget *parent, TIPClientBase::Timing timing)
    : QTabWidget(parent)
    , m_installDir(installDir)
    , m_userCatalogue(QDir(installDir).filePath(kUserCatalogueFile))
    , m_timing(timing)
{
    setObjectName(QStringLiteral("ChartXMng"));
    setTabPosition(QTabWidget::South);
    setDocumentMode(true);
    setTabsClosable(true);
    // The catalogue is loaded before any tab exists, since every chart is given &Indicators.
    loadCatalogue();
    m_views.Load(QDir(installDir).filePath(kViewsFile));
    connect(this, &QTabWidget::tabCloseRequested, this, &TQVChartXMng::closeSheet);
    // Each change of current tab rewrites chart-tabs.json and, when a sheet is current, reports
    // that sheet's period.
    connect(this, &QTabWidget::currentChanged, this, [this] {
        showCloseButtons();
        saveTabs();
        if (TQVChartTabSheet *sheet = Sheet(currentIndex()))
            emit ActivePeriodChanged(sheet->Period);
    });
}

// What keeps indicators off the charts goes to the run log: a missing catalogue, its XML errors
// and the collections it skipped.
void TQVChartXMng::loadCatalogue()
{
    const QString path = InstalledFile(m_installDir, QStringLiteral("Chart.ind"));
    // Without the shipped catalogue the user's is not loaded either, and Indicators stays as it
    // was.
    if (!QFile::exists(path)) {
        WriteLog(QStringLiteral("TQVChartXMng.Create: no indicator catalogue ") + path);
        return;
    }
    // The user's file loads first, then LayOver fills Indicators from it and the shipped file.
    // Messages from each are logged under their own file name.
    m_userCatalogue.Load();
    for (const QString &message : m_userCatalogue.Indicators().LoadMessages())
        WriteLog(QStringLiteral("TQVChartXMng.Create: ") + kUserCatalogueFile + QStringLiteral(": ") + message);
    m_userCatalogue.LayOver(Indicators, path);
    for (const QString &message : Indicators.LoadMessages())
        WriteLog(QStringLiteral("TQVChartXMng.Create: ") + path + QStringLiteral(": ") + message);
}

// Every chart compiles its indicators again from the catalogue, and its menu lists them anew.
void TQVChartXMng::catalogueChanged()
{
    // The catalogue is rebuilt from both files each time, whatever changed.
    m_userCatalogue.LayOver(Indicators, InstalledFile(m_installDir, QStringLiteral("Chart.ind")));
    for (int i = 0; i < count(); ++i) {
        TGP &chart = Sheet(i)->Frame().Chart();
        // The menu is marked stale before the panes are rebuilt against the new indicators.
        chart.CatalogueChanged();
        chart.RebuildPanes();
    }
}

ImportCheck TQVChartXMng::ImportFile(const QString &path, const std::function<bool(const QString &name)> &replace,
                                     int &added, QString &writeError)
{
    // Reset first, so a refused file reports 0 added.
    added = 0;
    TIndicators imported;
    imported.LoadFromFile(path);
    const ImportCheck check = CheckImport(imported, path, FormulaCompileError);
    // A file that fails the check changes nothing.
    if (check.Problem != ImportProblem::None)
        return check;
    // A failed Add still returns a check with no problem; the caller sees the failure through
    // writeError.
    if (!m_userCatalogue.Add(imported, Indicators, replace, added, writeError))
        return check;
    // Charts are rebuilt only when something was added; declining every replacement leaves them as
    // they were.
    if (added > 0)
        catalogueChanged();
    return check;
}

bool TQVChartXMng::SaveUserIndicator(const TIndicator &indicator, QString &error)
{
    TIndicators one;
    // A one-entry collection sends the single indicator through the same Add as an import. The
    // replace callback always answers yes, so a same-named entry is replaced without asking.
    static_cast<TIndicator &>(one.Add()).Assign(indicator);
    int added = 0;
    if (!m_userCatalogue.Add(one, Indicators, [](const QString &) { return true; }, added, error))
        return false;
    // Unlike an import, the charts are rebuilt even if nothing was counted as added.
    catalogueChanged();
    return true;
}

bool TQVChartXMng::RestoreShippedIndicator(const QString &name, QString &error)
{
    // Only a successful removal rebuilds the catalogue and the charts.
    if (!m_userCatalogue.Remove(name, error))
        return false;
    catalogueChanged();
    return true;
}

void TQVChartXMng::editWithDialog(TGP &chart, const QString &name)
{
    // Parented to the chart and deleted on close, so each request makes its own editor.
    auto *editor = new IndicatorEditor(*this, chart, name, &chart);
    editor->setAttribute(Qt::WA_DeleteOnClose);
    editor->show();
}

bool TQVChartXMng::ExportFile(const QString &path, const QStringList &names, QString &error) const
{
    // Names not found in Indicators are skipped without notice.
    std::vector<const TIndicator *> chosen;
    for (const QString &name : names)
        if (const TIndicator *indicator = Indicators.FindByName(name))
            chosen.push_back(indicator);
    return WriteCatalogue(path, chosen, error);
}

namespace {

QString importProblemText(const ImportCheck &check)
{
    // A problem without an entry here gives an empty reason, leaving only the detail.
    static const std::map<ImportProblem, int> kTexts = {
        {ImportProblem::Unreadable, kTextImportUnreadable},   {ImportProblem::NotACatalogue, kTextImportNotACatalogue},
        {ImportProblem::NoIndicator, kTextImportNoIndicator}, {ImportProblem::Unnamed, kTextImportUnnamed},
        {ImportProblem::DoesNotCompile, kTextImportDoesNotCompile},
    };
    const auto text = kTexts.find(check.Problem);
    const QString reason = text == kTexts.end() ? QString() : ChartText(text->second);
    return check.Detail.isEmpty() ? reason : reason + QStringLiteral("\n") + check.Detail;
}

QString indicatorFilter()
{
    return ChartText(kTextIndicatorFiles) + QStringLiteral(" (*.ind)");
}

}  // namespace

void TQVChartXMng::importWithDialogs(QWidget *over)
{
    const QString path = QFileDialog::getOpenFileName(over, ChartText(kTextImportIndicators), QString(), indicatorFilter());
    // An empty path means the file dialog was cancelled.
    if (path.isEmpty())
        return;
    int added = 0;
    QString writeError;
    // Each name clash asks the user, and only Yes replaces the existing indicator.
    const ImportCheck check = ImportFile(path, [over](const QString &name) {
        return QMessageBox::question(over, ChartText(kTextImportIndicators), ChartText(kTextReplaceIndicator).arg(name))
            == QMessageBox::Yes;
    }, added, writeError);
    if (check.Problem != ImportProblem::None || !writeError.isEmpty()) {
        // A write error takes the place of the check's problem text in the warning.
        const QString why = writeError.isEmpty() ? importProblemText(check) : writeError;
        QMessageBox::warning(over, ChartText(kTextImportIndicators), ChartText(kTextImportRefused).arg(path, why));
        return;
    }
    QMessageBox::information(over, ChartText(kTextImportIndicators), ChartText(kTextImported).arg(added));
}

void TQVChartXMng::exportWithDialogs(TGP &chart)
{
    QString path = QFileDialog::getSaveFileName(&chart, ChartText(kTextExportIndicators), QString(), indicatorFilter());
    if (path.isEmpty())
        return;
    // "rsi" becomes "rsi.ind", while "RSI.IND" is kept as it is.
    if (!path.endsWith(QStringLiteral(".ind"), Qt::CaseInsensitive))
        path += QStringLiteral(".ind");
    QString error;
    // Exports the indicators the chart shows now, not the whole catalogue.
    if (!ExportFile(path, chart.ShownIndicators, error))
        QMessageBox::warning(&chart, ChartText(kTextExportIndicators), ChartText(kTextExportFailed).arg(error));
}

TQVChartXMng::~TQVChartXMng()
{
    // Once disconnected, saveTabs is no longer called while the tab widget empties during
    // destruction.
    disconnect(this, &QTabWidget::currentChanged, this, nullptr);  // the tabs going now stay kept
    // Each chart's view is saved while the sheets still exist.
    for (int i = 0; i < count(); ++i)
        Sheet(i)->Frame().SaveView();
}

QString TQVChartXMng::PeriodCode(int minutes)
{
    for (const auto &[length, code] : kPeriodCodes)
        if (length == minutes)
            return QString::fromLatin1(code);
    return {};
}

QString TQVChartXMng::Caption(const QString &sname, int period)
{
    // "AGK" with 5 gives "AGK,M5"; an unlisted period gives "AGK,".
    return sname + u',' + PeriodCode(period);
}

void TQVChartXMng::OpenChart(const QString &sname, const QString &symbol, const QString &dsymbol, int digits,
                             int period)
{
    for (int i = 0; i < count(); ++i) {
        TQVChartTabSheet *sheet = Sheet(i);
        // The symbol is compared case-insensitively; a matching symbol and period only becomes
        // current, and no second tab opens.
        if (sheet->Symbol.compare(symbol, Qt::CaseInsensitive) == 0 && sheet->Period == period) {
            setCurrentIndex(i);
            return;
        }
    }
    // At the limit nothing opens; the signal lets the caller tell the user.
    if (count() >= kMostTabs) {
        emit TabLimitReached();
        return;
    }
    auto *sheet = new TQVChartTabSheet(this, m_timing);
    sheet->Symbol = symbol;
    sheet->Period = period;
    TfrmStockChart &frame = sheet->Frame();
    // All the shared settings reach the frame before LoadChart, which then loads with them in
    // place.
    frame.Data().HistoryHost = HistoryHost;
    frame.Data().HistoryPort = HistoryPort;
    frame.RequestValue = RequestValue;
    frame.SetIndicators(&Indicators);
    frame.Chart().TemplatePath = QDir(m_installDir).filePath(QStringLiteral("chartind.dat"));
    frame.KeepViewsIn(&m_views, QDir(m_installDir).filePath(kViewsFile));
    const QStringList names = templateIndicators();
    // The template's names, or "MA" alone when the template is missing or holds no names.
    for (const QString &name : names.isEmpty() ? QStringList{QStringLiteral("MA")} : names)
        frame.AddIndicator(name);
    frame.Chart().SetFeedCut(m_feedCut);
    // The tab is made current before loading. Its caption is set again afterwards from the frame's
    // own SName.
    setCurrentIndex(addTab(sheet, Caption(sname, period)));
    showCloseButtons();
    frame.LoadChart(sname, symbol, period, digits, dsymbol);
    // The product's orders and alerts show from the start, rather than waiting for the next
    // SetOrders or SetAlerts.
    showOrders(frame);
    showAlerts(frame);
    connectAlerts(frame);
    connectIndicatorTools(frame);
    captionTab(indexOf(sheet));
    saveTabs();
    emit ChartOpened(&frame);
}

bool TQVChartXMng::ReopenTabs(const std::function<std::optional<ChartProduct>(const QString &symbol)> &product)
{
    QFile file(QDir(m_installDir).filePath(kTabsFile));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Unreadable or invalid JSON gives an empty object, so no tab opens from the file.
    const QJsonObject kept = QJsonDocument::fromJson(file.readAll()).object();
    const QJsonArray tabs = kept.value("tabs").toArray();
    const int current = kept.value("current").toInt();
    int reopenedCurrent = -1;
    // Reopening stops once kMostTabs tabs are open.
    for (qsizetype i = 0; i < tabs.size() && count() < kMostTabs; ++i) {
        const QJsonObject tab = tabs[i].toObject();
        const std::optional<ChartProduct> found = product(tab.value("symbol").toString());
        const int period = tab.value("period").toInt();
        // An unknown symbol or an unlisted period skips the entry; the tabs after it keep their
        // order.
        if (!found || PeriodCode(period).isEmpty())
            continue;
        OpenChart(found->SName, found->Symbol, found->DSymbol, found->Digits, period);
        // `current` is an index into the saved list, and skipped entries shift the tab indexes.
        // For example, with saved current 2 and entry 1 skipped, that chart opens as tab 1, so the
        // tab it became is remembered.
        if (i == current)
            reopenedCurrent = currentIndex();
    }
    if (reopenedCurrent >= 0)
        setCurrentIndex(reopenedCurrent);
    // True whenever any tab is open, including tabs that were open before this call.
    return count() > 0;
}

// The open tabs in their order and the current one, for the next start.
void TQVChartXMng::saveTabs() const
{
    QJsonArray tabs;
    for (int i = 0; i < count(); ++i) {
        const auto *sheet = qobject_cast<const TQVChartTabSheet *>(widget(i));
        tabs.append(QJsonObject{{"symbol", sheet->Symbol}, {"period", sheet->Period}});
    }
    // QSaveFile replaces the file only on commit, so a failed write leaves the old list. If the
    // file cannot be opened, nothing is written and nothing is reported.
    QSaveFile file(QDir(m_installDir).filePath(kTabsFile));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QJsonDocument(QJsonObject{{"tabs", tabs}, {"current", currentIndex()}}).toJson());
        file.commit();
    }
}

void TQVChartXMng::SetPeriod(int minutes)
{
    TQVChartTabSheet *sheet = Sheet(currentIndex());
    if (!sheet)
        return;
    // The frame switches first; Period follows, so the caption and the saved tabs show the new
    // period.
    sheet->Frame().ChangePeriod(minutes);
    sheet->Period = minutes;
    captionTab(currentIndex());
    saveTabs();
    emit ActivePeriodChanged(minutes);
}

void TQVChartXMng::SetOrders(const QHash<QString, ProductOrders> &byProduct)
{
    // Kept for tabs opened later. Orders are keyed by the product's SName, as showOrders looks
    // them up.
    m_orders = byProduct;
    for (int i = 0; i < count(); ++i)
        showOrders(Sheet(i)->Frame());
}

void TQVChartXMng::SetOrderClock(std::function<qint64()> clock)
{
    m_orderClock = std::move(clock);
    for (int i = 0; i < count(); ++i)
        Sheet(i)->Frame().Chart().OrderClock = m_orderClock;
}

void TQVChartXMng::showOrders(TfrmStockChart &frame)
{
    // A product with no entry gets a default-constructed ProductOrders with no orders.
    const ProductOrders orders = m_orders.value(frame.SName());
    frame.Chart().OrderClock = m_orderClock;
    frame.Chart().SetOrders(orders.Open, orders.Settled);
}

void TQVChartXMng::SetAlerts(const std::vector<PriceAlert> &alerts, qint64 now)
{
    m_alerts = alerts;
    // `now` is kept with the alerts, so charts opened later get the same time.
    m_alertsNow = now;
    for (int i = 0; i < count(); ++i)
        showAlerts(Sheet(i)->Frame());
}

void TQVChartXMng::showAlerts(TfrmStockChart &frame)
{
    std::vector<PriceAlert> shown;
    for (const PriceAlert &alert : m_alerts)
        if (alert.Product.compare(frame.DSymbol(), Qt::CaseInsensitive) == 0)
            shown.push_back(alert);
    frame.Chart().SetAlerts(std::move(shown), m_alertsNow);
}

void TQVChartXMng::connectAlerts(TfrmStockChart &frame)
{
    // The frame is captured by reference. The connection lasts no longer than its sender, which is
    // the frame's chart.
    connect(&frame.Chart(), &TGP::AlertAsked, this, [this, &frame](double price) {
        emit AlertAsked({frame.SName(), frame.Symbol(), frame.DSymbol(), frame.Digits()}, price);
    });
    connect(&frame.Chart(), &TGP::AlertsListAsked, this, &TQVChartXMng::AlertsListAsked);
}

// The chart menu's indicator tools: the editor, import and export.
void TQVChartXMng::connectIndicatorTools(TfrmStockChart &frame)
{
    // The import dialogs open over the chart whose menu asked for them.
    connect(&frame.Chart(), &TGP::ImportIndicatorsAsked, this, [this, &frame] { importWithDialogs(&frame.Chart()); });
    connect(&frame.Chart(), &TGP::ExportIndicatorsAsked, this, [this, &frame] { exportWithDialogs(frame.Chart()); });
    connect(&frame.Chart(), &TGP::EditIndicatorAsked, this,
            [this, &frame](const QString &name) { editWithDialog(frame.Chart(), name); });
}

void TQVChartXMng::SetFeedCut(bool cut)
{
    // An unchanged flag touches no chart and no caption.
    if (cut == m_feedCut)
        return;
    m_feedCut = cut;
    for (int i = 0; i < count(); ++i) {
        Sheet(i)->Frame().Chart().SetFeedCut(cut);
        captionTab(i);
    }
}

void TQVChartXMng::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        for (int i = 0; i < count(); ++i)
            captionTab(i);
    QTabWidget::changeEvent(event);
}

// "AGK,M5", and while the feed is cut "AGK,M5 (feed cut)".
void TQVChartXMng::captionTab(int index)
{
    TQVChartTabSheet *sheet = Sheet(index);
    if (!sheet)
        return;
    const QString caption = Caption(sheet->Frame().SName(), sheet->Period);
    setTabText(index, m_feedCut ? caption + QStringLiteral(" (") + ChartText(kTextFeedCut) + u')' : caption);
}

TfrmStockChart *TQVChartXMng::ActiveChart()
{
    TQVChartTabSheet *sheet = Sheet(currentIndex());
    return sheet ? &sheet->Frame() : nullptr;
}

void TQVChartXMng::DispatchTick(const TickRecord &tick)
{
    // The tick is copied into the queued lambda and handed to every tab, whatever the tab's
    // product, then passed on through TickHandedOver.
    QMetaObject::invokeMethod(this, [this, tick] {
        for (int i = 0; i < count(); ++i)
            Sheet(i)->Frame().Data().AddTick(tick);
        emit TickHandedOver(tick);
    }, Qt::QueuedConnection);
}

// The last tab stays.
void TQVChartXMng::closeSheet(int index)
{
    // Closing the only tab is refused.
    if (count() <= 1)
        return;
    // The view is saved before the sheet is deleted.
    Sheet(index)->Frame().SaveView();
    QWidget *sheet = widget(index);
    removeTab(index);
    // removeTab does not delete the page widget, so it is deleted here.
    delete sheet;
    showCloseButtons();
    saveTabs();
}

void TQVChartXMng::showCloseButtons()
{
    for (int i = 0; i < count(); ++i)
        if (QWidget *button = tabBar()->tabButton(i, QTabBar::RightSide))
            button->setVisible(count() > 1);
}

// "chartind.dat": one indicator name a line, as the chart's template saves them.
QStringList TQVChartXMng::templateIndicators() const
{
    QFile file(QDir(m_installDir).filePath(QStringLiteral("chartind.dat")));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList names;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QString name = QString::fromLatin1(line).trimmed();
        // Blank lines are skipped, and names after the ninth are ignored.
        if (!name.isEmpty() && names.size() < kMostTemplateNames)
            names << name;
    }
    return names;
}
