#pragma once
// The K-line chart as a picture: a price pane and up to nine indicator panes over one bar axis,
// each pane a formula engine. It holds the bars in its data engine, runs the panes' formulas
// after every change, decides which bars show and how high each pane is, and paints everything
// into one picture. `TGP` shows the picture in a window; tools render it without one. GUI
// thread only.

#include "charts/ChartOrders.h"
#include "charts/KLineGeometry.h"
#include "charts/ui/AlertOverlay.h"
#include "charts/ui/OrderOverlay.h"
#include "formula/BarReadout.h"
#include "formula/Comm.h"
#include "formula/FormulaError.h"
#include "formula/FormulaMessages.h"
#include "formula/TGS.h"
#include "formula/ui/PanePainter.h"
#include "formula/ui/TextStamps.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <tuple>

class TIndicator;
class TIndicators;

inline constexpr double kNoPrevClose = -10000000;

// The region under the mouse.
enum class TWeiStyle {
    wsNone, wsFS, wsVol, wsKx,
    wsGS1, wsGS2, wsGS3, wsGS4, wsGS5, wsGS6, wsGS7, wsGS8, wsGS9, wsGS10,
    wsFSize, wsKSize, wsInfo, wsFenJia, wsBTab, wsBSize, wsTab,
};

class KLineChart {
public:
    KLineChart();
    virtual ~KLineChart();
    KLineChart(const KLineChart &) = delete;
    KLineChart &operator=(const KLineChart &) = delete;

    // ---- bars ----
    // `added` bars came in before the first one: the view, the cursor and the drawings stay on
    // their bars. Call after the longer series are loaded (without recalculation).
    void BarsPrepended(int added);
    // Hands a whole input series ("date", "time", "open", "high", "low", "close") to the data
    // engine; with `recalc` the newest bars come into view and the panes' formulas run.
    bool SetSeries(const QString &name, const double *values, int count, bool recalc);
    // Replaces the last value of a series or appends one; with `recalc` the formulas run, and a
    // view that showed the newest bar follows it (one the user moved into the past stays).
    bool PushBarValue(const QString &name, bool append, double value, bool recalc);
    void ClearChart();
    // Every pane drops its drawings.
    void DeleteDrawings();
    int BarCount() const { return m_dataEngine.BarCount(); }

    // ---- indicators ----
    void SetIndicators(const TIndicators *catalogue);
    const TIndicators *Catalogue() const { return m_catalogue; }
    // Adds a catalogue name (upper-cased) while fewer than four panes show.
    void AddIndicator(const QString &name, bool rebuild);
    // Gives each indicator its pane (or the price pane, for overlays) and compiles it there.
    void RebuildPanes();
    // An indicator being edited, shown in place of the catalogue's of its name until cleared
    // (null): the editor's preview. The chart does not own it.
    void SetPreviewIndicator(const TIndicator *indicator);
    const TIndicator *PreviewIndicator() const { return m_preview; }
    // The compile or run error of a pane's indicators, shown in the pane; empty when they ran.
    const QString &PaneError(int pane) const { return m_panes[std::size_t(pane)].Error; }
    // The names of the indicators the pane at row `y` shows ("MA,BOLL"); empty over none.
    QString PaneIndicatorsAt(int y) const;
    // The compile or run error of the pane showing indicator `name`; empty when it ran.
    QString ErrorOfIndicator(const QString &name) const;
    // Where in that indicator's own formula text (as FormulaText writes it, lines from 1) the
    // pane's engine stopped, with its message; none when it compiled and ran to the end.
    std::optional<FormulaError> ErrorPlaceOfIndicator(const QString &name) const;
    QStringList ShownIndicators;
    QStringList TabIndicators;
    // This chart's own parameter values, by indicator name and parameter name; a parameter
    // without one takes the catalogue's.
    const QHash<QString, QHash<QString, double>> &IndicatorParameters() const { return m_parameters; }
    // An indicator's own values (none: the catalogue's again), compiled and run at once.
    void SetIndicatorParameters(const QString &indicator, const QHash<QString, double> &values);
    // Every indicator's own values at once, taken by the next RebuildPanes (a chart restored as
    // it was left).
    void KeepIndicatorParameters(const QHash<QString, QHash<QString, double>> &parameters) { m_parameters = parameters; }

    // ---- repaint ----
    virtual void Redraw();
    void BeginUpdate() { m_updateLock = true; }
    void EndUpdate();
    bool UpdateLocked() const { return m_updateLock; }
    // The picture's size: the control's. A new height scales the pane heights.
    void Resize(QSize size);
    QSize Size() const { return m_size; }
    // Paints every pane into the picture; `reports` (one per shown pane) records what each drew.
    void Render(bool focused, std::vector<PaneReport> *reports = nullptr);
    const QImage &Picture() const { return m_picture; }

    // ---- published properties ----
    TQuanStyle QuanStyle() const { return m_quanStyle; }
    void SetQuanStyle(TQuanStyle style);
    int LeftBar() const { return m_geometry.LeftBar; }
    void SetLeftBar(int bar);
    // Back to the newest bar at the right edge, which the view follows again.
    void ShowNewestBar();
    int Scale() const { return m_geometry.BarWidth; }
    void SetScale(int barWidth);
    // Doubles the bar width while six bars fit the width; halves it down to 1. Refused in
    // intraday mode; the bar at the right edge stays in place.
    void ZoomIn();
    void ZoomOut();
    // One step of the mouse wheel, in or out around the bar under x, which stays under it: about
    // an eighth of the bars in view, at least a pixel of bar width.
    void ZoomAt(int x, bool in);
    // The wheel turned by `angleDelta` eighths of a degree (120 a notch; high-resolution wheels
    // send less, which adds up): a step per notch.
    void WheelAt(int x, int angleDelta);
    int TechWindows() const { return m_techWindows; }
    void SetTechWindows(int panes);
    double PrevClose() const { return m_dataEngine.RefPrice; }
    void SetPrevClose(double price);
    TWeekStyle ZhouQi() const { return m_zhouQi; }
    void SetZhouQi(TWeekStyle kind);
    // The period caption and the notices in the language in use (after a change of language).
    void RetranslateTexts();
    // Marks the chart's title while the price feed is cut.
    void SetFeedCut(bool cut);
    bool FeedCut() const { return m_feedCut; }
    bool ShowCursor() const { return m_showCursor; }
    void SetShowCursor(bool shown);
    TKStyple KStyle() const { return m_kStyle; }
    void SetKStyle(TKStyple style);
    bool ShowFs() const { return m_showFs; }
    void SetShowFs(bool intraday);
    // Properties whose new value shows at the next repaint.
    QString StkName;
    QString StkLabel = QStringLiteral("000001");
    QString Week;
    int Digits = 0;
    bool High = false;  // smooth (anti-aliased) lines
    bool ShowTop = true;
    bool ShowBottom = true;
    bool ShowLeft = true;
    bool ShowRight = true;
    bool ShowBar3d = true;
    bool ShowHighLow = true;
    bool FsAll = false;
    quint32 LineColor = 0x000080;  // colours 0x00BBGGRR
    quint32 FillColor = 0xFF0000;
    BackStyle FillStyle = BackStyle::wNone;
    quint32 Color = 0x000000;
    void SetFont(const QFont &font) { m_texts.SetFont(font); }

    // ---- the data window ----
    // The panel over the price pane that reads the bar under the crosshair or the keyboard
    // cursor, or without either the newest bar in view.
    bool DataWindowShown() const { return m_dataWindowShown; }
    void SetDataWindowShown(bool shown);
    // What the last repaint read for the panel (Bar -1: nothing, or the panel is off).
    const BarReadout &Readout() const { return m_readout; }
    // Where the last repaint put the panel; empty when it showed none.
    const QRect &DataWindowRect() const { return m_dataWindowRect; }

    // ---- the trader's own orders ----
    // The open orders of this chart's product and those settled today; the repaint draws them
    // over the price pane, and the time axis reaches the latest close.
    void SetOrders(std::vector<ChartOrder> open, std::vector<SettledChartOrder> settled);
    const std::vector<ChartOrder> &OpenOrders() const { return m_openOrders; }
    const std::vector<SettledChartOrder> &SettledOrders() const { return m_settledOrders; }
    bool SettledOrdersShown() const { return m_settledOrdersShown; }
    void SetSettledOrdersShown(bool shown);
    // An order about to be placed (the trade bar's button under the mouse), drawn over the orders
    // until it is cleared; the view stays as it is.
    void SetOrderPreview(std::optional<ChartOrder> preview);
    // The part of the chart a widget over it covers (the trade bar), empty for none: the marks
    // of the highest and lowest price in view keep clear of it.
    void SetCoveredArea(const QRect &area);
    const QRect &CoveredArea() const { return m_covered; }
    const std::optional<ChartOrder> &OrderPreview() const { return m_orderPreview; }
    // Where the last repaint put the preview's label; empty without one.
    const QRect &PreviewLabel() const { return m_previewLabel; }
    // The server's wall clock in milliseconds, for the countdowns; the terminal's clock without one.
    std::function<qint64()> OrderClock;
    qint64 OrderNow() const;
    // What the last repaint drew of each order.
    const std::vector<DrawnOrder> &DrawnOrders() const { return m_drawnOrders; }
    // The order whose label holds (x, y); null over none.
    const DrawnOrder *OrderLabelAt(QPoint at) const;
    // A drawn order's details, one fact a line, for the tooltip over its label.
    QString OrderDetails(const DrawnOrder &drawn) const;
    // The open orders' countdowns moved on: their labels drawn again in the picture, nothing
    // else. Returns the rectangles that changed, or nothing when the chart must be repainted
    // whole instead (a label changed its size or lies under something drawn after it).
    std::optional<std::vector<QRect>> RefreshCountdowns();

    // ---- price alerts ----
    // The alerts of this chart's product, drawn over the price pane in their state at `now`
    // (server-clock seconds); their owner hands them over again when a state changes.
    void SetAlerts(std::vector<PriceAlert> alerts, qint64 now);
    const std::vector<PriceAlert> &Alerts() const { return m_alerts; }
    // What the last repaint drew of each alert.
    const std::vector<DrawnAlert> &DrawnAlerts() const { return m_drawnAlerts; }

    // ---- cursor and panes ----
    int CursorX = -1;
    int CursorY = -1;  // -2: the keyboard cursor, CursorX is a bar index
    int CurrentPane = 1;
    const std::array<int, kMaxPanes> &PaneHeights() const { return m_split.PaneHeights; }
    int IntradayPriceHeight() const { return m_split.IntradayPrice; }

    // ---- the mouse and the keys ----
    // Which region (x, y) of the control lies in; sets WeiStyle and MouseEngine.
    TWeiStyle HitTest(int x, int y);
    TWeiStyle WeiStyle() const { return m_weiStyle; }
    TGS *MouseEngine() const { return m_mouseEngine; }
    // A button went down: the pane under it becomes the current one.
    void MouseDown(int x, int y);
    // The mouse moved, with a button down or not: the cursor follows; a drag over a pane scrolls
    // one bar a pixel, a drag over a pane border moves the border.
    void MouseMove(int x, int y, bool buttonDown);
    // The button went up: a tool being drawn takes its last point there.
    void MouseUp(int x, int y);
    // The keyboard cursor one bar to the left or right, scrolling the view at its edges.
    void CursorLeft();
    void CursorRight();
    // The cursor on or off (a double click in the price pane).
    void ToggleCursor();
    // The control lost the keyboard focus: no cursor, no button down.
    void FocusLost();
    // Writes ShownIndicators, one a line, for new charts to start with.
    bool SaveTemplate(const QString &path) const;

    // ---- drawing tools ----
    // Arms a tool (trend line 2, golden section 10, speed-resistance 19, Gann angles 20, text 24)
    // in `colour` (the frame colour when 0): the next press in the price pane takes the first
    // point, the release the second, and the drawing is kept in bars and prices.
    void StartDrawingTool(qint32 kind, quint32 colour);
    bool DrawingMode() const { return m_drawing; }
    TGS &Engine(int pane) { return pane == 0 ? m_dataEngine : *m_paneEngines[std::size_t(pane - 1)]; }
    const TGS &Engine(int pane) const { return pane == 0 ? m_dataEngine : *m_paneEngines[std::size_t(pane - 1)]; }
    TGS &DataEngine() { return m_dataEngine; }

protected:
    // The user scrolled to the oldest bar held: a chart that can fetch older bars does so.
    virtual void OldestBarShown() {}
    // The orders changed: a window counts their labels down.
    virtual void OrdersChanged() {}
    // The text tool's text, colour and font size, asked as a text drawing is finished; a drawing
    // is kept either way, with what the dialog left.
    virtual void AskDrawingText(QString &text, quint32 &colour, int &fontSize);

private:
    // What a pane's engine said while its indicators compiled or ran.
    struct PaneMessages : FormulaMessages {
        void ShowMessage(const QString &text) override { Said << text; }
        QStringList Said;
    };
    struct PaneState {
        QString Indicators;  // the names of what the pane shows, for its messages
        QString Error;
        bool CompileFailed = false;  // the error stays until another program compiles
        PaneMessages Messages;
    };

    static int zoomStep(int width, bool in);
    const TIndicator *indicatorNamed(const QString &name) const;
    void compilePane(int pane, const QString &indicators, const QString &text);
    void executePane(int pane);
    QString runError(int pane, int stop);
    void reportPaneError(int pane, const QString &error);
    void executeVisiblePanes();
    void finishDrawing();
    QPoint insidePricePlot(int x, int y) const;
    void drawPreview(QPainter &painter);
    void drawNotices(QPainter &painter);
    int readoutBar(int visibleBars) const;
    void readBar(int visibleBars);
    void drawDataWindow(QPainter &painter);
    int periodMinutes() const;
    std::vector<qint64> barStarts() const;
    int blankBarsAhead(const std::vector<qint64> &starts) const;
    void drawOrders(QPainter &painter, const std::vector<qint64> &starts);
    void drawAlerts(QPainter &painter);
    void applyDisplay(bool focused);
    void fillBackground(QPainter &painter, const QRect &pane);
    int paneTop(int pane) const;
    int rightAxisWidth() const { return m_dataEngine.Display.RightAxis ? kKLineAxisWidth : 0; }
    int leftAxisWidth() const { return ShowLeft ? kKLineAxisWidth : 0; }
    void selectPane(int pane);
    void dragBorder(int y);

    TGS m_dataEngine;
    std::array<std::unique_ptr<TGS>, kMaxPanes - 1> m_paneEngines;
    TGS m_intradayEngine;
    TGS m_intradayVolumeEngine;
    const TIndicators *m_catalogue = nullptr;
    KLineGeometry m_geometry;
    PaneSplit m_split;
    QSize m_size;
    QImage m_picture;
    // The gradient behind a pane, kept while its size, colours and style stay.
    QImage m_background;
    std::tuple<quint32, quint32, BackStyle> m_backgroundMade{};
    TextStamps m_texts;  // texts the panes draw again and again
    int m_techWindows = 3;
    TQuanStyle m_quanStyle = TQuanStyle::qsNone;
    TWeekStyle m_zhouQi = TWeekStyle::wsDay;
    TKStyple m_kStyle = TKStyple::ksBar;
    bool m_showCursor = false;
    bool m_showFs = false;
    TWeiStyle m_weiStyle = TWeiStyle::wsNone;
    TGS *m_mouseEngine = nullptr;
    QPoint m_down{-1, -1};  // where the button went down; (-1, -1) while none is
    int m_draggedBorder = 0;
    bool m_drawing = false;
    qint32 m_toolKind = 0;
    quint32 m_toolColour = 0;
    std::array<QPoint, 3> m_points{};  // control pixels of the points taken so far
    int m_pointCount = 0;
    bool m_updateLock = false;
    int m_wheelAngle = 0;  // eighths of a degree turned towards the next step
    bool m_feedCut = false;
    std::array<PaneState, kMaxPanes> m_panes;
    bool m_dataWindowShown = false;
    BarReadout m_readout;
    QRect m_dataWindowRect;
    QRect m_covered;
    std::vector<ChartOrder> m_openOrders;
    std::vector<SettledChartOrder> m_settledOrders;
    bool m_settledOrdersShown = true;
    std::vector<DrawnOrder> m_drawnOrders;
    double m_orderPrice = 0;  // the last price the orders were drawn at
    OrderLabelCache m_orderLabels;
    std::optional<ChartOrder> m_orderPreview;
    QRect m_previewLabel;
    std::vector<QRect> m_noticeRects;  // drawn after the orders
    std::vector<PriceAlert> m_alerts;
    qint64 m_alertsNow = 0;
    std::vector<DrawnAlert> m_drawnAlerts;
    std::set<std::pair<QString, QString>> m_reportedErrors;
    QHash<QString, QHash<QString, double>> m_parameters;
    const TIndicator *m_preview = nullptr;  // (indicators, error): logged once
};
