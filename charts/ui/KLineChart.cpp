/*
 * Drives a K-line chart made of a price pane and indicator panes, each run by a TGS engine; the
 * pane engines read the price engine's series. Data arrives through SetSeries or PushBarValue,
 * which rerun the visible panes. RebuildPanes compiles the shown indicators' formulas: main-window
 * ones are joined into the price pane, and the others get a pane each. Compile and run errors are
 * kept per pane and logged once. Most setters store a value and call Redraw. Render lays out the
 * panes, pushes settings into the engines and paints each pane, then draws alerts, orders,
 * notices, the data window and the preview.
 */
#include "charts/ui/KLineChart.h"

#include "charts/ui/ChartTexts.h"
#include "charts/ui/DataWindowPanel.h"
#include "formula/TIndicators.h"
#include "formula/ui/PaneColours.h"
#include "shell/RunLog.h"

#include <QPainter>

#include <cmath>

namespace {

// Copied into TabIndicators by the constructor.
const QStringList kTabIndicators = {
    QStringLiteral("指标"), QStringLiteral("BOLL"), QStringLiteral("DMI"), QStringLiteral("KDJ"),
    QStringLiteral("W&R"),  QStringLiteral("BIAS"), QStringLiteral("MACD"), QStringLiteral("CCI"),
    QStringLiteral("CR"),   QStringLiteral("MA"),   QStringLiteral("RSI"), QStringLiteral("ROC"),
    QStringLiteral("PSY"),
};
constexpr int kMinDrawWidth = 10;
constexpr int kMaxShownPanes = 4;  // while this many show, no indicator is added
constexpr int kWheelNotch = 120;
// This is the width ratio per wheel notch. For example, a bar width of 10 becomes lround(11.2) =
// 11 when zooming in.
constexpr double kWheelZoomFactor = 1.12;

}  // namespace

KLineChart::KLineChart()
    : TabIndicators(kTabIndicators)
    , m_intradayVolumeEngine(&m_intradayEngine)
{
    // Each pane engine is built on the price data engine, so the panes read the same series.
    for (auto &engine : m_paneEngines) {
        engine = std::make_unique<TGS>(&m_dataEngine);
        engine->SetFrameSides(true, false, true, false);
    }
    m_dataEngine.SetFrameSides(true, false, true, false);
    m_dataEngine.Display.MainPane = true;
    m_dataEngine.Display.PeriodKind = TWeekStyle::wsDay;
    m_intradayEngine.SetFrameSides(true, false, true, true);
    m_intradayEngine.IntradayMode = true;
    m_intradayEngine.Display.Selected = true;
    m_intradayVolumeEngine.SetFrameSides(false, true, true, true);
    m_intradayVolumeEngine.IntradayMode = true;
    // Each pane's engine reports into that pane's Messages, which compilePane and runError read
    // first.
    for (int pane = 0; pane < kMaxPanes; ++pane)
        Engine(pane).SetMessages(&m_panes[std::size_t(pane)].Messages);
    SetPrevClose(kNoPrevClose);
    Week = PeriodText(m_zhouQi);
}

KLineChart::~KLineChart() = default;

bool KLineChart::SetSeries(const QString &name, const double *values, int count, bool recalc)
{
    // When the load fails, nothing is rerun or redrawn.
    if (!m_dataEngine.LoadSeries(name, values, count))
        return false;
    if (recalc) {
        // A LeftBar of 0 is taken as not yet scrolled, so the view jumps to the newest bars.
        if (m_geometry.LeftBar == 0)
            m_geometry.FollowNewestBar(BarCount());  // clamped at the repaint: the newest bars show
        executeVisiblePanes();
        if (!m_showFs)
            Redraw();
    }
    return true;
}

bool KLineChart::PushBarValue(const QString &name, bool append, double value, bool recalc)
{
    if (!m_dataEngine.PushValue(name, append, value))
        return false;
    if (recalc) {
        // The view follows only when the newest bar is already in view; a user who has scrolled
        // back stays where they are.
        if (m_geometry.ShowsNewestBar())
            m_geometry.FollowNewestBar(BarCount());
        executeVisiblePanes();
        if (!m_showFs)
            Redraw();
    }
    return true;
}

void KLineChart::ClearChart()
{
    StkName.clear();
    StkLabel.clear();
    Week.clear();
    m_geometry.LeftBar = 0;
    for (TGS *engine : {&m_dataEngine, &m_intradayEngine, &m_intradayVolumeEngine}) {
        engine->ClearData();
        engine->RefPrice = kNoPrevClose;
    }
    for (auto &engine : m_paneEngines) {
        engine->ClearData();
        engine->RefPrice = kNoPrevClose;
    }
    // Selection returns to pane 1, the first pane below the price pane.
    CurrentPane = 1;
    m_geometry.Clear();
    Redraw();
}

void KLineChart::DeleteDrawings()
{
    for (int pane = 0; pane < kMaxPanes; ++pane)
        Engine(pane).Drawings.clear();
    Redraw();
}

void KLineChart::SetIndicators(const TIndicators *catalogue)
{
    // Only the first non-null catalogue is kept; later calls are ignored once one is set.
    if (!m_catalogue)
        m_catalogue = catalogue;
}

void KLineChart::AddIndicator(const QString &name, bool rebuild)
{
    // Names are stored upper-case, so a name in another case counts as a duplicate. Nothing is
    // added while 4 panes show. With rebuild false, the caller must call RebuildPanes later.
    const QString upper = name.toUpper();
    if (ShownIndicators.contains(upper) || m_techWindows >= kMaxShownPanes)
        return;
    ShownIndicators << upper;
    if (rebuild)
        RebuildPanes();
}

QString KLineChart::PaneIndicatorsAt(int y) const
{
    // Each pane's band runs from paneTop to paneTop plus its split height, top edge included. The
    // result is empty outside every band.
    for (int pane = 0; pane < m_techWindows; ++pane)
        if (y >= paneTop(pane) && y < paneTop(pane) + m_split.PaneHeights[std::size_t(pane)])
            return m_panes[std::size_t(pane)].Indicators;
    return {};
}

QString KLineChart::ErrorOfIndicator(const QString &name) const
{
    for (int pane = 0; pane < m_techWindows; ++pane) {
        const PaneState &state = m_panes[std::size_t(pane)];
        // A pane's Indicators is a comma-joined list, because the price pane may hold several
        // overlays.
        if (state.Indicators.split(u',').contains(name, Qt::CaseInsensitive))
            return state.Error;
    }
    return {};
}

std::optional<FormulaError> KLineChart::ErrorPlaceOfIndicator(const QString &name) const
{
    for (int pane = 0; pane < m_techWindows; ++pane) {
        const QStringList names = m_panes[std::size_t(pane)].Indicators.split(u',');
        if (!names.contains(name, Qt::CaseInsensitive))
            continue;
        const TGS &engine = Engine(pane);
        // The first compile error is preferred; otherwise the run error is used. With neither,
        // there is no place to report.
        std::optional<FormulaError> place = engine.CompileErrors().empty() ? engine.RunError()
                                                                           : std::optional(engine.CompileErrors().front());
        if (!place)
            return std::nullopt;
        // The price pane compiles its overlays one after another, a blank line between them.
        for (const QString &before : names) {
            if (before.compare(name, Qt::CaseInsensitive) == 0)
                break;
            if (const TIndicator *indicator = indicatorNamed(before))
                place->line -= int(indicator->FormulaText(m_parameters.value(indicator->SName)).count(u'\n')) + 1;
        }
        return place;
    }
    return std::nullopt;
}

void KLineChart::SetIndicatorParameters(const QString &indicator, const QHash<QString, double> &values)
{
    // An empty map removes the entry, so the indicator goes back to the catalogue text. Each call
    // recompiles all panes.
    if (values.isEmpty())
        m_parameters.remove(indicator);
    else
        m_parameters.insert(indicator, values);
    RebuildPanes();
}

const TIndicator *KLineChart::indicatorNamed(const QString &name) const
{
    // A preview with the same name (ignoring case) takes the catalogue entry's place. m_catalogue
    // must be set before this lookup.
    if (m_preview && m_preview->SName.compare(name, Qt::CaseInsensitive) == 0)
        return m_preview;
    return m_catalogue->FindByName(name);
}

void KLineChart::SetPreviewIndicator(const TIndicator *indicator)
{
    // Passing null ends the preview, because indicatorNamed then falls back to the catalogue.
    m_preview = indicator;
    RebuildPanes();
}

void KLineChart::RebuildPanes()
{
    if (!m_catalogue)
        return;
    // One price pane plus one per indicator that is not a main-window one, capped at kMaxPanes.
    // For example, MA, MACD and KDJ give 1 + 2 = 3, if MA is a main-window indicator.
    int panes = 1;
    for (const QString &name : ShownIndicators)
        if (const TIndicator *indicator = indicatorNamed(name); indicator && !indicator->MainWin)
            ++panes;
    SetTechWindows(std::min(panes, kMaxPanes));
    QString overlays;
    QStringList overlayNames;
    int pane = 1;
    for (const QString &name : ShownIndicators) {
        const TIndicator *indicator = indicatorNamed(name);
        if (!indicator)
            continue;
        // Main-window indicators are collected into one program for the price pane. A
        // separate-pane indicator beyond the last pane is skipped and not compiled.
        if (indicator->MainWin) {
            overlays += indicator->FormulaText(m_parameters.value(indicator->SName)) + u'\n';
            overlayNames << indicator->SName;
        } else if (pane < kMaxPanes) {
            compilePane(pane++, indicator->SName, indicator->FormulaText(m_parameters.value(indicator->SName)));
        }
    }
    // The price pane is reset before its overlays are compiled, so that pane is left empty when no
    // overlay remains.
    m_dataEngine.ClearResults();
    m_panes[0].Error.clear();
    m_panes[0].Indicators.clear();  // the price pane may show no overlay now
    if (!overlays.isEmpty())
        compilePane(0, overlayNames.join(u','), overlays);
    Redraw();
}

// A program that does not compile, or stops as it first runs, is said in its pane and in the
// run log.
void KLineChart::compilePane(int pane, const QString &indicators, const QString &text)
{
    PaneState &state = m_panes[std::size_t(pane)];
    state.Indicators = indicators;
    state.Error.clear();
    // Cleared before compiling, so that Said.value(0) is this compile's first message, with
    // LastError as the fallback.
    state.Messages.Said.clear();
    TGS &engine = Engine(pane);
    state.CompileFailed = !engine.CompileText(text);
    if (state.CompileFailed)
        reportPaneError(pane, state.Messages.Said.value(0, engine.LastError()));
    else if (engine.LastRunStop() >= 0)
        reportPaneError(pane, runError(pane, engine.LastRunStop()));
}

// A run that stops before the program's end leaves the pane's error; a full run clears it.
void KLineChart::executePane(int pane)
{
    PaneState &state = m_panes[std::size_t(pane)];
    state.Messages.Said.clear();
    const int ran = Engine(pane).Execute();
    // A negative result reports nothing. A pane whose compile failed keeps its compile error.
    if (ran < 0 || state.CompileFailed)
        return;
    if (Engine(pane).LastRunStop() < 0)
        state.Error.clear();
    else
        reportPaneError(pane, runError(pane, ran));
}

// What the engine said of the line that stopped its run.
QString KLineChart::runError(int pane, int stop)
{
    const TGS &engine = Engine(pane);
    // The first message said during the run comes first, then the engine's LastError. Only when
    // both are empty is a message built from the 1-based line number and that compiled line's
    // text, which is empty if the index is out of range.
    const QString said = m_panes[std::size_t(pane)].Messages.Said.value(0, engine.LastError());
    if (!said.isEmpty())
        return said;
    return QStringLiteral("第 %1 行发现错误: %2").arg(stop + 1).arg(engine.CompiledLines().value(stop));
}

// Shown in the pane from now on; written to the run log once per indicator and error.
void KLineChart::reportPaneError(int pane, const QString &error)
{
    PaneState &state = m_panes[std::size_t(pane)];
    // simplified() folds newlines and runs of spaces so the error fits one notice line.
    state.Error = error.simplified();
    // The insert fails for an (indicators, error) pair already seen, so a repeated error is shown
    // but not logged again.
    if (m_reportedErrors.insert({state.Indicators, state.Error}).second)
        WriteLog(QStringLiteral("KLineChart.RebuildPanes: %1 %2: %3").arg(StkLabel, state.Indicators, state.Error));
}

void KLineChart::Redraw()
{
    // While m_updateLock is set, changes pile up without painting; EndUpdate clears it and renders
    // once.
    if (!m_updateLock)
        Render(false);
}

void KLineChart::EndUpdate()
{
    m_updateLock = false;
    Redraw();
}

void KLineChart::Resize(QSize size)
{
    if (size == m_size)
        return;
    // An existing split is rescaled only when the height changes, so the pane proportions are
    // kept. Without a split, Render makes the first one.
    if (m_split.PaneHeights[0] != 0 && size.height() != m_size.height())
        m_split = m_split.Resized(m_size.height(), size.height(), m_techWindows);
    m_size = size;
    Redraw();
}

void KLineChart::SetQuanStyle(TQuanStyle style)
{
    m_quanStyle = style;
    // Prices change with the adjustment, so every visible pane reruns. Changing the style also
    // leaves the intraday view.
    m_dataEngine.ApplyRightsAdjustment(int(style));
    executeVisiblePanes();
    if (m_showFs)
        SetShowFs(false);
    else
        Redraw();
}

void KLineChart::SetLeftBar(int bar)
{
    // Out-of-range bars are ignored, so a chart with no bars never changes LeftBar.
    if (bar < 0 || bar >= BarCount())
        return;
    m_geometry.LeftBar = bar;
    Redraw();
}

void KLineChart::ShowNewestBar()
{
    m_geometry.FollowNewestBar(BarCount());
    Redraw();
}

void KLineChart::SetScale(int barWidth)
{
    if (barWidth <= 1)
        return;
    m_geometry.BarWidth = barWidth;
    Redraw();
}

void KLineChart::ZoomIn()
{
    // The check uses the current width: on an 800 px chart, 133 passes (798 < 800) and becomes
    // 266, while 134 is refused.
    if (m_showFs || m_geometry.BarWidth * 6 >= m_size.width())
        return;
    m_geometry.BarWidth *= 2;
    Redraw();
}

void KLineChart::ZoomOut()
{
    if (m_showFs || m_geometry.BarWidth < 2)
        return;
    // Halving rounds down, so 3 becomes 1.
    m_geometry.BarWidth = std::max(m_geometry.BarWidth / 2, 1);
    Redraw();
}

// About an eighth of the bars in view a step, and at least a pixel of bar width.
int KLineChart::zoomStep(int width, bool in)
{
    // Zooming in grows by at least one pixel: for 4, lround(4.48) = 4, so 5 is used.
    if (in)
        return std::max(width + 1, int(std::lround(width * kWheelZoomFactor)));
    // Zooming out shrinks by at least one pixel but never below 1: 10 gives lround(8.93) = 9. For
    // 1 the result stays 1, and ZoomAt then does nothing.
    return std::max(1, std::min(width - 1, int(std::lround(width / kWheelZoomFactor))));
}

void KLineChart::ZoomAt(int x, bool in)
{
    const int width = m_geometry.BarWidth;
    const int zoomed = zoomStep(width, in);
    if (m_showFs || zoomed == width || (in && zoomed * 6 >= m_size.width()))
        return;
    // This is the pointer's pixel offset into the plot, past the left axis. Dividing it by the old
    // width gives the bar under the pointer, which is passed with the offset to ZoomAround.
    const int offset = std::max(0, x - (m_dataEngine.Display.LeftAxis ? kKLineAxisWidth : 0));
    m_geometry.ZoomAround(zoomed, m_geometry.LeftBar + offset / width, offset);
    Redraw();
}

// A notch of an ordinary wheel turns 120 eighths of a degree; a high-resolution wheel or a
// touchpad sends parts of it, which add up to steps. A turn the other way starts afresh.
void KLineChart::WheelAt(int x, int angleDelta)
{
    // For example, +60 followed by -30 discards the 60 and leaves -30.
    if ((m_wheelAngle > 0 && angleDelta < 0) || (m_wheelAngle < 0 && angleDelta > 0))
        m_wheelAngle = 0;
    m_wheelAngle += angleDelta;
    // A +300 delta makes two zoom-in steps and keeps 60 toward the next one.
    while (std::abs(m_wheelAngle) >= kWheelNotch) {
        const bool in = m_wheelAngle > 0;
        m_wheelAngle += in ? -kWheelNotch : kWheelNotch;
        ZoomAt(x, in);
    }
}

void KLineChart::SetTechWindows(int panes)
{
    // Counts outside 1..kMaxPanes, or equal to the current count, are ignored.
    if (panes < 1 || panes > kMaxPanes || panes == m_techWindows)
        return;
    const int shownBefore = m_techWindows;
    m_techWindows = panes;
    // Only newly revealed panes are run; the panes already shown keep their results.
    for (int pane = shownBefore; pane < panes; ++pane)
        executePane(pane);
    // The selection moves to the last pane if its pane is no longer shown.
    CurrentPane = std::min(CurrentPane, panes - 1);
    m_split = PaneSplit{};  // the first split at the repaint
    Redraw();
}

void KLineChart::SetPrevClose(double price)
{
    // Every engine gets the same reference price.
    for (TGS *engine : {&m_dataEngine, &m_intradayEngine, &m_intradayVolumeEngine})
        engine->RefPrice = price;
    for (auto &engine : m_paneEngines)
        engine->RefPrice = price;
}

void KLineChart::SetZhouQi(TWeekStyle kind)
{
    m_zhouQi = kind;
    Week = PeriodText(kind);
    Redraw();
}

void KLineChart::RetranslateTexts()
{
    // A Week cleared by ClearChart stays empty, and only a shown period is re-translated.
    if (!Week.isEmpty())
        Week = PeriodText(m_zhouQi);
    Redraw();
}

void KLineChart::SetFeedCut(bool cut)
{
    // An unchanged value causes no repaint.
    if (cut == m_feedCut)
        return;
    m_feedCut = cut;
    Redraw();
}

void KLineChart::SetShowCursor(bool shown)
{
    m_showCursor = shown;
    // Hiding the crosshair also drops its position, using -1 for none.
    if (!shown)
        CursorX = CursorY = -1;
    Redraw();
}

void KLineChart::SetKStyle(TKStyple style)
{
    m_kStyle = style;
    Redraw();
}

void KLineChart::SetShowFs(bool intraday)
{
    m_showFs = intraday;
    Redraw();
}

void KLineChart::executeVisiblePanes()
{
    for (int pane = 0; pane < m_techWindows; ++pane)
        executePane(pane);
}

// Every engine shows the chart's settings; the last shown pane carries the time axis.
void KLineChart::applyDisplay(bool focused)
{
    m_dataEngine.StockName = StkName;
    m_dataEngine.StockLabel = StkLabel;
    m_dataEngine.PeriodCaption = Week;
    m_dataEngine.Display.Digits = Digits;
    m_dataEngine.Display.TitleShown = ShowTop;
    m_dataEngine.Display.Focused = focused;
    m_intradayEngine.StockName = StkName;
    m_intradayEngine.StockLabel = StkLabel;
    m_intradayEngine.Display.FitAll = m_intradayVolumeEngine.Display.FitAll = FsAll;
    for (int pane = 0; pane < kMaxPanes; ++pane) {
        PaneDisplay &display = Engine(pane).Display;
        // Only the last shown pane draws the time axis, and only when ShowBottom is set.
        display.BottomAxis = pane == m_techWindows - 1 && ShowBottom;
        display.Selected = pane == CurrentPane;
        display.CursorShown = m_showCursor;
        display.CandleStyle = m_kStyle;
        display.Blocks3D = ShowBar3d;
        display.TurningPoints = ShowHighLow;
        display.SmoothLines = High;
        display.FrameColour = LineColor;
        display.Background = Color;
        display.PeriodKind = m_zhouQi;
        // Pane 0 is skipped here; m_dataEngine got Digits above.
        if (pane > 0)
            display.Digits = Digits;
    }
}

void KLineChart::fillBackground(QPainter &painter, const QRect &pane)
{
    // With no fill style the pane is filled with a flat colour and nothing is cached.
    if (FillStyle == BackStyle::wNone) {
        painter.fillRect(pane, ColourOfBgr(Color));
        return;
    }
    const auto made = std::make_tuple(FillColor, Color, FillStyle);
    // The gradient is cached in m_background. It is rebuilt only when the pane size or the (fill
    // colour, colour, style) tuple changes.
    if (m_background.size() != pane.size() || m_backgroundMade != made) {
        m_background = QImage(pane.size(), QImage::Format_RGB32);
        GradientFill(m_background, FillColor, Color, FillStyle);
        m_backgroundMade = made;
    }
    painter.drawImage(pane.topLeft(), m_background);
}

void KLineChart::Render(bool focused, std::vector<PaneReport> *reports)
{
    // CursorY -2 marks the keyboard cursor. A crosshair X that falls outside the plot between the
    // axes is dropped.
    if (CursorY != -2 && CursorX != -1) {
        const int right = m_size.width() - (m_dataEngine.Display.RightAxis ? kKLineAxisWidth : 0);
        const int left = m_dataEngine.Display.LeftAxis ? kKLineAxisWidth : 0;
        if (CursorX > m_size.width() || CursorX < left || CursorX > right)
            CursorX = CursorY = -1;
    }
    // The picture follows the widget size even when it is too small to draw into.
    if (m_picture.size() != m_size)
        m_picture = QImage(m_size, QImage::Format_RGB32);
    if (m_size.width() < kMinDrawWidth || m_size.height() <= 0)
        return;
    // A zeroed split, left by SetTechWindows or before the first paint, is laid out here.
    if (m_split.PaneHeights[0] == 0)
        m_split = PaneSplit::First(m_size.height(), m_techWindows);
    applyDisplay(focused);
    const int leftAxis = m_dataEngine.Display.LeftAxis ? kKLineAxisWidth : 0;
    const int rightAxis = m_dataEngine.Display.RightAxis ? kKLineAxisWidth : 0;
    const std::vector<qint64> starts = barStarts();
    const int visibleBars = m_geometry.FitBars(m_size.width(), leftAxis, rightAxis, BarCount(), blankBarsAhead(starts));
    QPainter painter(&m_picture);
    painter.setFont(m_texts.Font(TextSize::Normal));  // the drawings' labels
    if (reports)
        reports->assign(std::size_t(m_techWindows), PaneReport{});
    int top = 0;
    for (int pane = 0; pane < m_techWindows; ++pane) {
        const int height = m_split.PaneHeights[std::size_t(pane)];
        const QRect rect(0, top, m_size.width(), height);
        TGS &engine = Engine(pane);
        engine.Display.TopY = top;
        painter.setClipRect(rect);
        fillBackground(painter, rect);
        // Each pane paints at its own origin. The cursor row and the covered rect are moved into
        // pane coordinates to match.
        painter.translate(0, top);
        PaneRequest request;
        request.FirstBar = m_geometry.LeftBar;
        request.CursorX = CursorX;
        // -2 passes the keyboard-cursor mark through unchanged. A pane starting at or below the
        // cursor gets -1.
        request.CursorRow = CursorY == -2 ? -2 : (top < CursorY ? CursorY - top : -1);
        request.BarWidth = m_geometry.BarWidth;
        request.Covered = m_covered.translated(0, -top);
        const PaneCanvas canvas{m_picture, painter, rect.topLeft(), m_texts};
        PaintPane(engine, canvas, rect.size(), request, reports ? &(*reports)[std::size_t(pane)] : nullptr);
        painter.resetTransform();
        top += height;
    }
    // The layers after the panes paint over every pane. readBar must run before drawDataWindow,
    // which reads m_readout.
    painter.setClipping(false);
    drawAlerts(painter);
    drawOrders(painter, starts);
    drawNotices(painter);
    readBar(visibleBars);
    drawDataWindow(painter);
    drawPreview(painter);
    m_geometry.PanesDrawn();
}

void KLineChart::SetDataWindowShown(bool shown)
{
    m_dataWindowShown = shown;
    Redraw();
}

// The bar under a shown crosshair or the keyboard cursor as the price pane's paint placed it;
// else the newest bar in view. -1 without bars.
int KLineChart::readoutBar(int visibleBars) const
{
    // A keyboard cursor or a shown crosshair uses the bar the price pane's paint found under it.
    // Otherwise the newest bar in view is used: with LeftBar 100, 50 visible bars and 120 bars,
    // min(150, 120) - 1 = 119.
    const bool keyboardCursor = CursorY == -2 && CursorX >= 0;
    const bool crosshair = m_showCursor && CursorX != -1 && CursorY >= 0;
    if ((keyboardCursor || crosshair) && !m_dataEngine.Painted.PlotRect.isEmpty())
        return m_dataEngine.Painted.CursorBar;
    return std::min(m_geometry.LeftBar + visibleBars, BarCount()) - 1;
}

void KLineChart::readBar(int visibleBars)
{
    // The readout is reset first, so a hidden window or the intraday view leaves Bar at -1, which
    // drawDataWindow checks.
    m_readout = BarReadout{};
    if (!m_dataWindowShown || m_showFs)
        return;
    const int bar = readoutBar(visibleBars);
    m_readout = ReadBar(m_dataEngine, bar, Digits, m_zhouQi, m_dataEngine.RefPrice);
    if (m_readout.Bar < 0)
        return;
    for (int pane = 0; pane < m_techWindows; ++pane)
        if (!m_panes[std::size_t(pane)].Indicators.isEmpty())
            m_readout.Panes.push_back(ReadPane(Engine(pane), m_panes[std::size_t(pane)].Indicators, bar, Digits));
}

// Under the price pane's title row (and its error, when it has one), in the chart's colours.
void KLineChart::drawDataWindow(QPainter &painter)
{
    // Cleared first, so RefreshCountdowns never treats a stale rect as covering the labels.
    m_dataWindowRect = {};
    if (m_readout.Bar < 0)
        return;
    const PaneResults &painted = m_dataEngine.Painted;
    const DataWindowPanel panel(m_texts, m_readout);
    const int titleRows = m_panes[0].Error.isEmpty() ? 1 : 2;
    const int barLeft = painted.PlotRect.left() + int((m_readout.Bar - painted.FirstBar) * painted.BarWidth);
    // Each title row takes the text height plus 6 px, plus 2 px below. The readout bar's left and
    // right x are passed so the placement knows where the bar lies.
    m_dataWindowRect = DataWindowPlace(panel.Size(), painted.PlotRect, titleRows * (m_texts.TextHeight() + 6) + 2,
                                       barLeft, barLeft + int(painted.BarWidth));
    if (m_dataWindowRect.isEmpty())
        return;
    painter.setClipRect(QRect(0, 0, m_size.width(), m_split.PaneHeights[0]));
    // Color ^ 0xFFFFFF inverts each channel of the background, giving a contrasting text colour.
    const DataWindowColours colours{RgbOfBgr(Color), RgbOfBgr(LineColor), RgbOfBgr(Color ^ 0xFFFFFF), qRgb(255, 0, 0),
                                    qRgb(0, 201, 0)};
    panel.Paint(painter, m_dataWindowRect, colours);
    painter.setClipping(false);
}

// A pane's indicator error, in yellow on dark red under its title row; a cut feed, in white on red
// at the right end of the price pane's title row.
void KLineChart::drawNotices(QPainter &painter)
{
    // The notice rects are kept so countdown refreshes do not paint over them.
    m_noticeRects.clear();
    const auto drawNotice = [&](QPoint at, const QImage &stamp) {
        painter.drawImage(at, stamp);
        m_noticeRects.emplace_back(at, stamp.size());
    };
    for (int pane = 0; pane < m_techWindows; ++pane) {
        const PaneState &state = m_panes[std::size_t(pane)];
        if (state.Error.isEmpty())
            continue;
        const QString text = u' ' + ChartText(kTextIndicatorError).arg(state.Indicators, state.Error) + u' ';
        const int left = m_dataEngine.Display.LeftAxis ? kKLineAxisWidth : 0;
        // One title row (the text height plus 6) below the pane's top, just past the left axis.
        drawNotice({left + 2, paneTop(pane) + m_texts.TextHeight() + 6},
                   m_texts.Stamp(text, qRgb(255, 255, 0), qRgb(0x80, 0, 0)));
    }
    if (!m_feedCut || !ShowTop)
        return;
    const QString text = u' ' + ChartText(kTextFeedCut) + u' ';
    const QImage &stamp = m_texts.Stamp(text, qRgb(255, 255, 255), qRgb(0xC0, 0, 0));
    const int right = m_size.width() - rightAxisWidth();
    const int left = m_dataEngine.Display.LeftAxis ? kKLineAxisWidth : 0;
    // The notice is right-aligned, but never starts left of the left axis.
    drawNotice({std::max(left, right - stamp.width() - 2), 2}, stamp);
}

void KLineChart::SetOrders(std::vector<ChartOrder> open, std::vector<SettledChartOrder> settled)
{
    m_openOrders = std::move(open);
    m_settledOrders = std::move(settled);
    if (m_geometry.ShowsNewestBar())  // on to the blank bars a close ahead needs, or back from them
        m_geometry.FollowNewestBar(BarCount());
    OrdersChanged();
    Redraw();
}

void KLineChart::SetSettledOrdersShown(bool shown)
{
    m_settledOrdersShown = shown;
    Redraw();
}

QString KLineChart::OrderDetails(const DrawnOrder &drawn) const
{
    // An empty time axis is enough, because the details do not place the order on bars.
    const OrderTimeAxis noAxis({}, 0);
    return ::OrderDetails(drawn, {m_openOrders, m_settledOrders, noAxis, m_orderPrice, 0, Digits, nullptr, {}});
}

qint64 KLineChart::OrderNow() const
{
    // An installed OrderClock replaces the wall clock.
    return OrderClock ? OrderClock() : WallMilliseconds(QDateTime::currentDateTime());
}

const DrawnOrder *KLineChart::OrderLabelAt(QPoint at) const
{
    // The first label that contains the point wins. The pointer is valid only until the next
    // render clears m_drawnOrders.
    for (const DrawnOrder &order : m_drawnOrders)
        if (order.Label.contains(at))
            return &order;
    return nullptr;
}

// The bar length; 0 for the tick line and a chart without a period.
int KLineChart::periodMinutes() const
{
    const auto kind = std::size_t(m_zhouQi);
    // A kind past the period table gives 0.
    return kind < kPeriodKinds.size() ? kPeriodKinds[kind].minutes : 0;
}

// The start of every bar, read only while there are orders to place on them.
std::vector<qint64> KLineChart::barStarts() const
{
    std::vector<qint64> starts;
    // An empty result means drawOrders draws nothing and blankBarsAhead gets an empty axis.
    if (m_showFs || periodMinutes() == 0 || (m_openOrders.empty() && m_settledOrders.empty() && !m_orderPreview))
        return starts;
    const Tbian *dates = m_dataEngine.FindStored(QStringLiteral("date"));
    const Tbian *times = m_dataEngine.FindStored(QStringLiteral("time"));
    if (!dates || !times)
        return starts;
    const int count = std::min(dates->Count, times->Count);
    starts.reserve(std::size_t(count));
    double day = -1;
    qint64 dayStart = 0;  // bars of a day share its date: the calendar is asked once a day
    for (int bar = 0; bar < count; ++bar) {
        const double date = dates->Values[std::size_t(bar)];
        if (date != day) {
            day = date;
            dayStart = BarStartSeconds(date, 0);
        }
        const int clock = int(times->Values[std::size_t(bar)]);
        // Times are read as HHMM: 1430 gives 14 * 3600 + 30 * 60 = 52200 seconds after the day's
        // start.
        starts.push_back(dayStart + (clock / 100) * 3600 + (clock % 100) * 60);
    }
    return starts;
}

int KLineChart::blankBarsAhead(const std::vector<qint64> &starts) const
{
    // These are the blank bars to keep right of the newest one for open orders; FitBars uses them
    // in Render.
    return OrderTimeAxis(starts, periodMinutes()).BarsAhead(m_openOrders);
}

void KLineChart::drawOrders(QPainter &painter, const std::vector<qint64> &starts)
{
    m_drawnOrders.clear();
    m_previewLabel = {};
    if (starts.empty())
        return;
    const Tbian *close = m_dataEngine.FindStored(QStringLiteral("close"));
    if (!close || close->Count == 0)
        return;
    static const std::vector<SettledChartOrder> hidden;
    const OrderTimeAxis axis(starts, periodMinutes());
    // The latest close is kept for OrderDetails and RefreshCountdowns between renders.
    m_orderPrice = close->Values[std::size_t(close->Count - 1)];
    // Hidden settled orders are replaced by an empty list rather than filtered.
    const OrderScene scene{m_openOrders, m_settledOrdersShown ? m_settledOrders : hidden, axis, m_orderPrice,
                           OrderNow(), Digits, &m_orderLabels, m_covered};
    m_drawnOrders = PaintOrders(painter, m_texts, m_dataEngine.Painted, scene);
    if (m_orderPreview)
        m_previewLabel = PaintOrderPreview(painter, m_texts, m_dataEngine.Painted, axis, *m_orderPreview, m_covered);
}

void KLineChart::SetCoveredArea(const QRect &area)
{
    // An unchanged area causes no repaint.
    if (area == m_covered)
        return;
    m_covered = area;
    Redraw();
}

void KLineChart::SetOrderPreview(std::optional<ChartOrder> preview)
{
    m_orderPreview = std::move(preview);
    Redraw();
}

std::optional<std::vector<QRect>> KLineChart::RefreshCountdowns()
{
    // The picture must also match the widget size; otherwise a render is pending and nothing is
    // refreshed in place.
    if (m_drawing || m_orderPreview || m_picture.size() != m_size)
        return std::nullopt;  // a drawing's or an order's preview lies over the labels
    static const std::vector<SettledChartOrder> none;
    const OrderTimeAxis noAxis({}, 0);
    // Only open orders are refreshed, with an empty axis. The notices and the data window are
    // passed as areas to keep clear.
    const OrderScene scene{m_openOrders, none, noAxis, m_orderPrice, OrderNow(), Digits, &m_orderLabels, m_covered};
    std::vector<QRect> covering = m_noticeRects;
    if (!m_dataWindowRect.isEmpty())
        covering.push_back(m_dataWindowRect);
    return ::RefreshCountdowns(m_picture, m_texts, m_drawnOrders, scene, m_dataEngine.Painted.PlotRect, covering);
}

void KLineChart::SetAlerts(std::vector<PriceAlert> alerts, qint64 now)
{
    m_alerts = std::move(alerts);
    // This time is stored with the alerts and used when they are painted.
    m_alertsNow = now;
    Redraw();
}

void KLineChart::drawAlerts(QPainter &painter)
{
    m_drawnAlerts.clear();
    // Alerts are drawn only in the K-line view.
    if (!m_showFs && !m_alerts.empty())
        m_drawnAlerts = PaintAlerts(painter, m_texts, m_dataEngine.Painted, m_alerts, m_alertsNow);
}
