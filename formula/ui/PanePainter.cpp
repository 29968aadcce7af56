/*
 * Paints one chart pane by building a PanePaint and running it. Run fixes the order: the frame
 * first, then the outputs are parsed and the value scale is built from their arguments; without a
 * usable layout, bars or scale only the title is drawn and false is returned. Otherwise the
 * results are recorded, the cursor placed and the axis drawn, and the outputs are drawn clipped to
 * the plot. The last close, turning points, title, time axis, cursor and the engine's drawings
 * follow on top. Plain lines go through PaneRaster and everything else through QPainter, so both
 * clips are set and reset together.
 */
#include "formula/ui/PanePainter.h"

#include "formula/PaneBlocks.h"
#include "formula/PaneOutputs.h"
#include "formula/PaneTimeAxis.h"
#include "formula/TGS.h"
#include "formula/ui/PaneColours.h"
#include "formula/ui/PaneIcons.h"
#include "formula/ui/PaneRaster.h"
#include "formula/ui/TextStamps.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace {

// These colours are 0x00BBGGRR, as the formula language writes them, and are converted by RgbOfBgr
// or ColourOfBgr where used; the QRgb constants below are already 0xAARRGGBB.
constexpr quint32 kRed = 0x0000FF;
constexpr quint32 kGreen = 0x00FF00;
constexpr quint32 kCyan = 0xFFFF00;
constexpr quint32 kBlue = 0xFF0000;
constexpr quint32 kCandleFalling = 0x00C900;
constexpr quint32 kBarFalling = 0x804000;
constexpr quint32 kMarkColour = 0xFFFF00;
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kButtonFace = 0xFFF0F0F0;
constexpr QRgb kFocusGround = 0xFF400080;  // RGB 64, 0, 128
constexpr QRgb kTransparent = 0;

// Solid, and any value outside the enumeration, maps to a solid line.
Qt::PenStyle qtPenStyle(PenStyle style)
{
    switch (style) {
    case PenStyle::Dash:
        return Qt::DashLine;
    case PenStyle::Dot:
        return Qt::DotLine;
    case PenStyle::DashDot:
        return Qt::DashDotLine;
    case PenStyle::DashDotDot:
        return Qt::DashDotDotLine;
    case PenStyle::Solid:
        break;
    }
    return Qt::SolidLine;
}

QPen penOf(const PenAttributes &attributes)
{
    // Flat caps end a wide line exactly at its end points instead of extending it past them.
    QPen pen(ColourOfBgr(attributes.colour), attributes.width, qtPenStyle(attributes.style));
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

// A series, or one number used at every bar.
struct Argument {
    // series is set whenever the name is a series, even one with fewer bars than the chart; valid
    // stays false then.
    const double *series = nullptr;
    double number = 0;
    bool valid = false;

    double At(int bar) const { return series ? series[bar] : number; }
};

// One paint of one pane: the layout, the scale and the canvas shared by its steps.
class PanePaint {
public:
    // m_layout reads m_textHeight, m_display, m_intraday and m_barCount, so those members must
    // stay declared before it. m_scale starts with default adjustments and is replaced in
    // buildScale.
    PanePaint(TGS &engine, const PaneCanvas &canvas, QSize size, const PaneRequest &request, PaneReport *report)
        : m_engine(engine)
        , m_display(engine.Display)
        , m_painter(canvas.Painter)
        , m_texts(canvas.Texts)
        , m_request(request)
        , m_report(report)
        , m_intraday(engine.IntradayMode)
        , m_barCount(engine.BarCount())
        , m_textHeight(canvas.Texts.TextHeight())
        , m_layout(PaneLayout::Of(size, m_textHeight, m_display, m_intraday, m_barCount, request.FirstBar,
                                  request.BarWidth))
        , m_raster(canvas.Picture, canvas.Origin, QRect(QPoint(0, 0), size))
        , m_scale(PaneScale::Adjustments{})
    {
    }

    bool Run();

private:
    Argument argument(const QString &text);
    int y(double value) const { return m_rows(value); }
    // The plot with its bottom and right frame lines, where the lowest value and the last bar land.
    QRect plotArea() const { return m_layout.Plot().adjusted(0, 0, 1, 1); }
    bool kLinesWanted() const;
    void parseOutputs();
    bool buildScale();
    void recordResults();
    void drawFrame();
    void drawValueAxis();
    void drawAxisBox(int row, const QString &text, QRgb ground, QRgb ink);
    void drawOutputs();
    void drawOutput(const PaneOutput &output);
    void drawLine(const PaneOutput &output);
    void drawPartLine(const PaneOutput &output);
    void drawPolyLine(const PaneOutput &output);
    void drawIcons(const PaneOutput &output);
    void drawTexts(const PaneOutput &output);
    void drawStickLines(const PaneOutput &output);
    void drawColourSticks(const PaneOutput &output);
    void drawVolumeSticks(const PaneOutput &output);
    void drawTwr(const PaneOutput &output);
    void drawBtx(const PaneOutput &output);
    void fillBlock(int left, double from, double to, quint32 colour);
    void drawKLines(const Argument &high, const Argument &low, const Argument &open, const Argument &close);
    void drawExtremes(const double *high, const double *low);
    void drawCloseCircles(const double *close);
    void drawLastClose();
    void drawTurningPoints();
    void drawTimeAxis();
    void drawCursor();
    void drawValueReadout(int row);
    void drawTimeReadout(int cursorX);
    void drawTitle();
    QString legendValue(const QString &name);
    void stamp(int x, int top, const QString &text, QRgb ink, QRgb ground = kTransparent,
               TextSize size = TextSize::Normal);

    TGS &m_engine;
    const PaneDisplay &m_display;
    QPainter &m_painter;
    TextStamps &m_texts;
    const PaneRequest &m_request;
    PaneReport *m_report;
    bool m_intraday;
    int m_barCount;
    int m_textHeight;
    PaneLayout m_layout;
    PaneRaster m_raster;
    PaneScale m_scale;
    PaneScale::Rows m_rows;
    AxisFormat m_format;
    std::vector<PaneOutput> m_outputs;
    bool m_kLinesDrawn = false;
    std::optional<CursorPlacement> m_cursor;  // when the chart passed a cursor
};

Argument PanePaint::argument(const QString &text)
{
    // Names are trimmed and lowered, and series are looked up before scalars, so a series wins
    // when both have the name; neither gives an invalid Argument.
    const QString name = text.trimmed().toLower();
    if (const Tbian *series = m_engine.FindSeries(name))
        return {series->Values.data(), 0, series->Count >= m_barCount};
    if (const std::optional<double> number = m_engine.ScalarValue(name))
        return {nullptr, *number, true};
    return {};
}

bool PanePaint::kLinesWanted() const
{
    // DrawK 1 forces K-lines; −1 asks for them only in a main pane that is not intraday; any other
    // value turns them off.
    const int drawK = m_engine.DrawK();
    return drawK == 1 || (drawK == -1 && m_display.MainPane && !m_intraday);
}

// The price pane's K-lines come first, from the four input prices, once.
void PanePaint::parseOutputs()
{
    QStringList &outputs = m_engine.Outputs();
    if (kLinesWanted()) {
        // Looked up as loaded: a missing high, low or open would otherwise stand in for the close.
        const bool allPrices = m_engine.FindStored(QStringLiteral("high")) && m_engine.FindStored(QStringLiteral("low"))
            && m_engine.FindStored(QStringLiteral("open")) && m_engine.FindStored(QStringLiteral("close"));
        // The output list belongs to the engine and persists between paints, so the K-line output
        // is prepended only when it is not first already, which keeps repeated paints from
        // stacking it.
        if (allPrices && (outputs.isEmpty() || outputs.first() != kKLineOutput))
            outputs.prepend(kKLineOutput);
        // With only the close present, K-lines still count as drawn: the close is then scaled and
        // drawn as circles instead of candles.
        m_kLinesDrawn = allPrices || m_engine.FindStored(QStringLiteral("close"));
    }
    m_outputs.reserve(std::size_t(outputs.size()));
    for (const QString &descriptor : outputs)
        m_outputs.push_back(PaneOutput::Parse(descriptor));
}

bool PanePaint::buildScale()
{
    PaneScale::Adjustments adjustments;
    // The adjustments depend on the parsed outputs, so this runs after parseOutputs.
    adjustments.hasStick = std::any_of(m_outputs.begin(), m_outputs.end(), [](const PaneOutput &o) { return o.IsStick(); });
    adjustments.intradayMainPane = m_intraday && m_display.MainPane;
    adjustments.refPrice = m_engine.RefPrice;
    m_scale = PaneScale(adjustments);
    // A series contributes only its visible bars, First to End; a number contributes one value; an
    // invalid argument contributes nothing.
    const auto include = [this](const Argument &values) {
        if (values.series)
            m_scale.Include(std::span(values.series + m_layout.First, std::size_t(m_layout.End - m_layout.First)));
        else if (values.valid)
            m_scale.Include(std::span(&values.number, 1));
    };
    // Scale positions beyond an output's argument list are skipped.
    for (const PaneOutput &output : m_outputs)
        for (const int position : output.ScaleArguments())
            if (position < output.Arguments.size())
                include(argument(output.Arguments.at(position)));
    // Without a K-line output first, the close still has to fit the scale for the circles
    // drawOutputs draws.
    if (m_kLinesDrawn && (m_outputs.empty() || m_outputs.front().Kind != OutputKind::DrawKLine))
        include(argument(QStringLiteral("close")));
    // Max below Min means the scale holds no range, and the pane is then not drawable.
    if (m_scale.Max < m_scale.Min)
        return false;
    m_scale.Finish();
    m_rows = m_scale.RowsOf(m_layout.Height, m_layout.BottomMargin, m_layout.PlotHeight());
    m_format = AxisFormat::For(m_scale.Max, m_display.Digits);
    return true;
}

void PanePaint::recordResults()
{
    // The engine's results are always written; the report only when a report was given.
    PaneResults &results = m_engine.Painted;
    results.BarWidth = float(m_layout.BarWidth);
    results.FirstBar = m_layout.First;
    results.MaxValue = float(m_scale.Max);
    results.MinValue = float(m_scale.Min);
    if (!m_report)
        return;
    m_report->Plot = m_layout.Plot();
    m_report->First = m_layout.First;
    m_report->Last = m_layout.End - 1;
    m_report->BarWidth = m_layout.BarWidth;
    m_report->Max = m_scale.Max;
    m_report->Min = m_scale.Min;
}

bool PanePaint::Run()
{
    // Resetting first means a failed paint leaves no values from an earlier one; the plot
    // rectangle is recorded even when nothing else is.
    m_engine.Painted = PaneResults{};
    m_engine.Painted.PlotRect = m_layout.Plot();
    drawFrame();
    // Parsing and scaling are skipped when the layout is too low, there are no bars or no bar is
    // in view.
    bool drawable = !m_layout.TooLow() && m_barCount > 0 && m_layout.First < m_layout.End;
    if (drawable) {
        parseOutputs();
        drawable = buildScale();
    }
    if (!drawable) {
        drawTitle();
        return false;
    }
    recordResults();
    // A cursor is placed when the request carries a cursor x, or a row of −2.
    if (m_request.CursorX != -1 || m_request.CursorRow == -2) {
        m_cursor = CursorPlacement::Of(m_layout, m_request.CursorX, m_request.CursorRow, m_barCount, m_intraday);
        m_engine.Painted.CursorBar = m_cursor->Bar;
    }
    drawValueAxis();
    // Both the painter and the raster are clipped to the plot while outputs draw so they cannot
    // spill onto the axes; afterwards the raster may reach the whole pane again.
    m_painter.save();
    m_painter.setClipRect(plotArea());
    m_raster.SetClip(plotArea());
    drawOutputs();
    m_painter.restore();
    m_raster.SetClip(QRect(0, 0, m_layout.Width, m_layout.Height));
    if (m_display.MainPane)
        drawLastClose();
    if (m_kLinesDrawn && m_display.TurningPoints && !m_intraday)
        drawTurningPoints();
    drawTitle();
    drawTimeAxis();
    drawCursor();
    const PaneFrame frame{m_layout, m_scale};
    // The engine's drawings come last, so they lie on top of everything else.
    for (const std::shared_ptr<const PaneDrawing> &drawing : m_engine.Drawings)
        drawing->Draw(m_painter, frame);
    return true;
}

void PanePaint::drawFrame()
{
    const QRgb colour = RgbOfBgr(m_display.FrameColour);
    const int left = m_layout.PlotLeft(), right = m_layout.PlotRight();
    const int top = m_layout.PlotTop(), bottom = m_layout.PlotBottom();
    m_raster.HorizontalLine(left, right, top, colour);
    m_raster.HorizontalLine(left, right, bottom, colour);
    m_raster.VerticalLine(left, top, bottom, colour);
    m_raster.VerticalLine(right, top, bottom, colour);
}

void PanePaint::drawValueAxis()
{
    // ValueAxisParts picks how many divisions fit the plot height for the text height.
    const int parts = ValueAxisParts(m_layout.PlotHeight(), m_textHeight);
    const double plotHeight = m_layout.PlotHeight();
    const double step = (m_scale.Max - m_scale.Min) / parts;
    const QRgb frame = RgbOfBgr(m_display.FrameColour);
    for (int i = 0; i <= parts; ++i) {
        const double top = m_layout.PlotTop() + i * plotHeight / parts;
        // Each division gets an 8-pixel tick and four 4-pixel ticks between; the bottom line gets
        // the major tick only. Example: a 200-pixel plot in 4 parts has ticks every 10 pixels and
        // major ones every 50.
        for (int minor = 0; minor < (i < parts ? 5 : 1); ++minor) {
            const int row = int(top + minor * plotHeight / parts / 5);
            const int length = minor == 0 ? 8 : 4;
            if (m_layout.LeftAxis)
                m_raster.HorizontalLine(m_layout.PlotLeft() - length, m_layout.PlotLeft(), row, frame);
            if (m_layout.RightAxis)
                m_raster.HorizontalLine(m_layout.PlotRight(), m_layout.PlotRight() + length, row, frame);
        }
    }
    for (int i = 0; i <= parts; ++i) {
        // The bottom label uses Min itself rather than Max − parts × step, so rounding cannot
        // drift it.
        const double value = i == parts ? m_scale.Min : m_scale.Max - i * step;
        const QString label = m_format.Label(value);
        const int row = int(m_layout.PlotTop() + i * plotHeight / parts);
        // Labels are centred on their row and clamped inside the pane.
        const int top = std::clamp(row - m_textHeight / 2, 0, std::max(0, m_layout.Height - m_textHeight));
        const int width = m_texts.Width(label);
        if (m_layout.LeftAxis)
            stamp(m_layout.PlotLeft() - 2 - width, top, label, kButtonFace);
        if (m_layout.RightAxis)
            stamp(m_layout.Width - 2 - width, top, label, kButtonFace);
        if (m_report)
            m_report->AxisLabels << label;
    }
    // When the axis format divides its values, the divisor text is boxed at the bottom of the
    // axis.
    if (m_format.divisor > 1) {
        const QString text = m_format.DivisorText();
        drawAxisBox(m_layout.PlotBottom() - m_textHeight / 2, text, kButtonFace, kBlack);
        if (m_report)
            m_report->Divisor = text;
    }
}

// A box across the value axis (the right one when shown) centred on `row`, its text right-aligned.
void PanePaint::drawAxisBox(int row, const QString &text, QRgb ground, QRgb ink)
{
    // The right axis is used when it is shown; otherwise the box starts at x = 1 on the left axis.
    // A width of 2 pixels or less leaves nothing to draw.
    const bool right = m_layout.RightAxis > 0;
    const int left = right ? m_layout.PlotRight() + 1 : 1;
    const int width = (right ? m_layout.RightAxis : m_layout.LeftAxis) - 2;
    if (width <= 0)
        return;
    const QRect box(left, row - m_textHeight / 2, width, m_textHeight);
    m_raster.Fill(box, ground);
    stamp(box.right() - m_texts.Width(text), box.top(), text, ink);
}

void PanePaint::drawOutputs()
{
    // Antialiasing is on only for the outputs and is switched off after them, so the later painter
    // shapes and images draw unsmoothed.
    if (m_display.SmoothLines)
        m_painter.setRenderHint(QPainter::Antialiasing, true);
    for (const PaneOutput &output : m_outputs)
        drawOutput(output);
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    // The close circles stand in for candles when only the close is loaded, and are drawn only for
    // bars wider than one pixel.
    if (m_kLinesDrawn && (m_outputs.empty() || m_outputs.front().Kind != OutputKind::DrawKLine))
        if (const Argument close = argument(QStringLiteral("close")); close.series && m_layout.BarWidth > 1)
            drawCloseCircles(close.series);
}

void PanePaint::drawOutput(const PaneOutput &output)
{
    switch (output.Kind) {
    case OutputKind::Line:
        return drawLine(output);
    case OutputKind::PartLine:
        return drawPartLine(output);
    case OutputKind::PolyLine:
        return drawPolyLine(output);
    case OutputKind::DrawIcon:
        return drawIcons(output);
    case OutputKind::DrawText:
        return drawTexts(output);
    case OutputKind::StickLine:
        return drawStickLines(output);
    case OutputKind::DrawKLine:
        // A K-line output with fewer than four arguments draws nothing.
        if (output.Arguments.size() >= 4)
            drawKLines(argument(output.Arguments[0]), argument(output.Arguments[1]), argument(output.Arguments[2]),
                       argument(output.Arguments[3]));
        return;
    case OutputKind::ColorStick:
        return drawColourSticks(output);
    case OutputKind::VolStick:
        return drawVolumeSticks(output);
    case OutputKind::Twr:
        return drawTwr(output);
    case OutputKind::Btx:
        return drawBtx(output);
    case OutputKind::Unknown:
        return;
    }
}

// A series: a polyline through the bar centres, broken where a bar has no value; a number: a
// horizontal line across the plot. Plain one-pixel lines go straight into the picture.
void PanePaint::drawLine(const PaneOutput &output)
{
    const Argument values = argument(output.Arguments.value(0));
    if (!values.valid)
        return;
    const PenAttributes pen = LineAttributes(output.Attributes, m_engine.Constants());
    // Only a solid one-pixel line without smoothing goes to the raster; every other line uses the
    // QPainter pen.
    const bool plain = pen.style == PenStyle::Solid && pen.width == 1 && !m_display.SmoothLines;
    const QRgb colour = RgbOfBgr(pen.colour);
    if (!plain)
        m_painter.setPen(penOf(pen));
    const auto polyline = [&](const QPoint *points, int count) {
        if (plain)
            m_raster.Polyline(points, count, colour);
        else
            m_painter.drawPolyline(points, count);
    };
    if (!values.series) {
        // A number draws one horizontal line across the plot at its row.
        const QPoint ends[] = {{m_layout.PlotLeft(), y(values.number)}, {m_layout.PlotRight(), y(values.number)}};
        return polyline(ends, 2);
    }
    std::vector<QPoint> points;
    points.reserve(std::size_t(m_layout.End - m_layout.First));
    const auto flush = [&] {
        if (points.size() > 1)
            polyline(points.data(), int(points.size()));
        points.clear();
    };
    for (int bar = m_layout.First; bar < m_layout.End; ++bar) {
        // A missing value breaks the line, and a run of a single point is dropped because flush
        // draws two points or more.
        if (values.series[bar] == kNoValue) {
            flush();
            continue;
        }
        points.emplace_back(m_layout.Centre(bar), y(values.series[bar]));
    }
    flush();
}

void PanePaint::drawPartLine(const PaneOutput &output)
{
    const Argument values = argument(output.Arguments.value(0));
    if (!values.series)
        return;
    const QRgb up = RgbOfBgr(m_engine.ColourOf(output.Arguments.value(1)));
    const QRgb down = RgbOfBgr(m_engine.ColourOf(output.Arguments.value(2)));
    // Each segment joins a bar to its predecessor, so the first visible segment comes from the bar
    // before the view when there is one. A rising segment takes the up colour; flat and falling
    // ones take the down colour.
    for (int bar = std::max(1, m_layout.First); bar < m_layout.End; ++bar) {
        const double from = values.series[bar - 1];
        const double to = values.series[bar];
        m_raster.Line({m_layout.Centre(bar - 1), y(from)}, {m_layout.Centre(bar), y(to)}, to > from ? up : down);
    }
}

// Joins the bars whose condition holds, starting from the last one at or before the first
// visible bar, so the line enters the view from the left.
void PanePaint::drawPolyLine(const PaneOutput &output)
{
    const Argument condition = argument(output.Arguments.value(0));
    const Argument price = argument(output.Arguments.value(1));
    if (!condition.valid || !price.valid)
        return;
    // Walks back to the last bar at or before the first visible one whose condition holds, or to
    // bar 0. Example: First = 100 and the condition true at bars 90 and 105 joins 90 to 105, so
    // the line enters from the left.
    int start = m_layout.First;
    while (start > 0 && condition.At(start) == 0)
        --start;
    std::vector<QPoint> points;
    for (int bar = start; bar < m_layout.End; ++bar)
        if (condition.At(bar) != 0)
            points.emplace_back(m_layout.Centre(bar), y(price.At(bar)));
    m_raster.Polyline(points.data(), int(points.size()), kWhite);
}

void PanePaint::drawIcons(const PaneOutput &output)
{
    const Argument condition = argument(output.Arguments.value(0));
    const Argument price = argument(output.Arguments.value(1));
    // The third argument is read as an integer icon type; text that is not a number gives 0, no
    // icon and nothing drawn.
    const QImage *icon = PaneIcon(output.Arguments.value(2).trimmed().toInt());
    if (!condition.valid || !price.valid || !icon)
        return;
    // The condition must equal exactly 1; the icon's top-left corner is at the bar's left edge and
    // the price's row.
    for (int bar = m_layout.First; bar < m_layout.End; ++bar)
        if (condition.At(bar) == 1)
            m_painter.drawImage(m_layout.X(bar), y(price.At(bar)), *icon);
}

void PanePaint::drawTexts(const PaneOutput &output)
{
    const Argument condition = argument(output.Arguments.value(0));
    const Argument price = argument(output.Arguments.value(1));
    if (!condition.valid || !price.valid)
        return;
    // Everything after the second argument is joined back with commas into the text.
    const QString text = output.Arguments.mid(2).join(u',');
    for (int bar = m_layout.First; bar < m_layout.End; ++bar)
        if (condition.At(bar) == 1)
            stamp(m_layout.X(bar), y(price.At(bar)), text, kWhite);
}

void PanePaint::drawStickLines(const PaneOutput &output)
{
    const Argument from = argument(output.Arguments.value(0));
    const Argument to = argument(output.Arguments.value(1));
    if (!from.series || !to.series)
        return;
    // The third argument's colour applies where the first value exceeds the second, the fourth's
    // otherwise.
    const QRgb up = RgbOfBgr(m_engine.ColourOf(output.Arguments.value(2)));
    const QRgb down = RgbOfBgr(m_engine.ColourOf(output.Arguments.value(3)));
    for (int bar = m_layout.First; bar < m_layout.End; ++bar)
        m_raster.VerticalLine(m_layout.BodyCentre(bar), y(from.series[bar]), y(to.series[bar]),
                              from.series[bar] > to.series[bar] ? up : down);
}

// Sticks from zero, up in the up colour, down in the down colour; a line's own "colorstick"
// word draws it so in red and green.
void PanePaint::drawColourSticks(const PaneOutput &output)
{
    const Argument values = argument(output.Arguments.value(0));
    if (!values.series)
        return;
    // A single argument means the line's own colorstick form, which uses fixed red and green.
    const bool line = output.Arguments.size() == 1;
    const QRgb up = RgbOfBgr(line ? kRed : m_engine.ColourOf(output.Arguments.value(1)));
    const QRgb down = RgbOfBgr(line ? kGreen : m_engine.ColourOf(output.Arguments.value(2)));
    const int zero = y(0);
    m_raster.HorizontalLine(m_layout.PlotLeft(), m_layout.PlotRight(), zero, kWhite);
    for (int bar = m_layout.First; bar < m_layout.End; ++bar) {
        const double value = values.series[bar];
        // Positive values take the up colour; zero and negative ones the down colour.
        m_raster.VerticalLine(m_layout.Centre(bar), zero, y(value), value > 0 ? up : down);
    }
}

void PanePaint::drawVolumeSticks(const PaneOutput &output)
{
    const Argument value = argument(output.Arguments.value(0));
    const Argument open = argument(output.Arguments.value(1));
    const Argument close = argument(output.Arguments.value(2));
    // The value must be a series; open and close may be single numbers.
    if (!value.series || !open.valid || !close.valid)
        return;
    const QRgb up = RgbOfBgr(m_engine.ColourOf(output.Arguments.value(3)));
    const QRgb down = RgbOfBgr(m_engine.ColourOf(output.Arguments.value(4)));
    const QRgb ground = RgbOfBgr(m_display.Background);
    const int zero = y(0);
    const int width = m_layout.BodyWidth();
    for (int bar = m_layout.First; bar < m_layout.End; ++bar) {
        const bool rising = close.At(bar) > open.At(bar);
        const int top = y(value.series[bar]);
        // Bars too narrow for a body get a plain stick from zero.
        if (m_layout.BarWidth < 1 || width < 2) {
            m_raster.VerticalLine(m_layout.Centre(bar), zero, top, rising ? up : down);
            continue;
        }
        // The height is one more than the row difference, so a zero value still shows one row. A
        // rising bar is a box filled with the background and outlined in the up colour; a falling
        // bar is solid in the down colour.
        const QRect block(m_layout.X(bar), std::min(top, zero), width, std::abs(zero - top) + 1);
        m_raster.Fill(block, rising ? ground : down);
        if (rising) {
            m_raster.HorizontalLine(block.left(), block.right(), block.top(), up);
            m_raster.HorizontalLine(block.left(), block.right(), block.bottom(), up);
            m_raster.VerticalLine(block.left(), block.top(), block.bottom(), up);
            m_raster.VerticalLine(block.right(), block.top(), block.bottom(), up);
        }
    }
}

void PanePaint::drawTwr(const PaneOutput &output)
{
    const Argument values = argument(output.Arguments.value(0));
    if (!values.series)
        return;
    // Blocks start one bar after the first visible bar and never before bar 1.
    for (int bar = std::max(1, m_layout.First + 1); bar < m_layout.End; ++bar) {
        const ValueBlock block = TwrBlock(values.series, bar);
        fillBlock(m_layout.X(bar), block.From, block.To, block.Colour);
    }
}

void PanePaint::drawBtx(const PaneOutput &output)
{
    const Argument values = argument(output.Arguments.value(0));
    if (!values.series)
        return;
    // Blocks start no earlier than bar 4, and a bar may have several blocks.
    for (int bar = std::max(4, m_layout.First); bar < m_layout.End; ++bar)
        for (const ValueBlock &block : BtxBlocks(values.series, bar))
            fillBlock(m_layout.X(bar), block.From, block.To, block.Colour);
}

// A block of the body width between two values: a gradient with a line along its bottom when
// blocks are 3-D and it is wider than a pixel; a zero-height block is drawn 2 pixels high.
void PanePaint::fillBlock(int left, double from, double to, quint32 colour)
{
    const int top = std::min(y(from), y(to));
    // A block is at least 2 pixels high and 1 pixel wide.
    const int height = std::max(2, std::abs(y(from) - y(to)));
    const int width = std::max(1, m_layout.BodyWidth());
    const QRect block(left, top, width, height);
    if (!m_display.Blocks3D || width <= 1) {
        m_raster.Fill(block, RgbOfBgr(colour));
        return;
    }
    // A one-row strip from the colour on the left to black is stretched over the block by
    // drawImage, so every row gets the same left-to-right shading.
    QImage strip(width, 1, QImage::Format_RGB32);
    GradientFill(strip, colour, 0, BackStyle::wLeft);
    m_painter.drawImage(block, strip);
    m_raster.HorizontalLine(block.left(), block.right(), block.bottom(), RgbOfBgr(colour));
}

void PanePaint::drawKLines(const Argument &high, const Argument &low, const Argument &open, const Argument &close)
{
    if (!high.series || !low.series || !open.series || !close.series)
        return;
    // TKStyple::ksBar selects candles; any other style draws bars with open and close ticks.
    const bool candles = m_display.CandleStyle == TKStyple::ksBar;
    const int w = m_layout.BodyWidth();
    const bool bodies3D = candles && m_display.Blocks3D && w >= 2;
    QImage risingStrip, fallingStrip;
    // The two gradient strips are built once per paint, not once per bar.
    if (bodies3D) {
        risingStrip = QImage(w, 1, QImage::Format_RGB32);
        fallingStrip = QImage(w, 1, QImage::Format_RGB32);
        GradientFill(risingStrip, kRed, 0, BackStyle::wLeft);
        GradientFill(fallingStrip, kCyan, 0, BackStyle::wLeft);
    }
    // Solid candles rise in red and fall in kCandleFalling; 3-D falling bodies use the kCyan strip
    // instead.
    const QRgb risingColour = RgbOfBgr(candles ? kRed : kBlue);
    const QRgb fallingColour = RgbOfBgr(candles ? kCandleFalling : kBarFalling);
    for (int bar = m_layout.First; bar < m_layout.End; ++bar) {
        const bool rising = close.series[bar] > open.series[bar];
        const QRgb colour = rising ? risingColour : fallingColour;
        const int x = m_layout.X(bar);
        const int c = m_layout.BodyCentre(bar);
        const int yOpen = y(open.series[bar]);
        const int yClose = y(close.series[bar]);
        // The wick runs from the high to the low at the body centre.
        m_raster.VerticalLine(c, y(high.series[bar]), y(low.series[bar]), colour);
        if (!candles) {
            // The close to the left, the open to the right, each ending short of its far end.
            m_raster.HorizontalLine(x, c - 1, yClose, colour);
            m_raster.HorizontalLine(c, x + w - 1, yOpen, colour);
            continue;
        }
        // Every body is at least one pixel high; the far edge is not painted.
        const QRect body(x, std::min(yOpen, yClose), std::max(1, w), std::max(1, std::abs(yOpen - yClose)));
        if (!bodies3D)
            m_raster.Fill(body, colour);
        else if (!rising && yOpen == yClose)
            m_raster.HorizontalLine(x, x + w - 1, yOpen, colour);
        else
            m_painter.drawImage(body, rising ? risingStrip : fallingStrip);
    }
    // The extremes are marked after all bars so that they lie on top.
    drawExtremes(high.series, low.series);
}

// The highest high and the lowest low in view, each pointed at with a leader and its price.
void PanePaint::drawExtremes(const double *high, const double *low)
{
    const PriceExtremes extremes = ExtremesOf(high, low, m_layout.First, m_layout.End);
    // A negative HighBar means no extreme was found in view.
    if (extremes.HighBar < 0)
        return;
    const QRgb colour = RgbOfBgr(kMarkColour);
    const int hx = m_layout.BodyCentre(extremes.HighBar);
    const int hy = y(extremes.High);
    const int lx = m_layout.BodyCentre(extremes.LowBar);
    const int ly = y(extremes.Low);
    // Up to 15 significant digits, so a price prints without fixed decimals.
    const QString highText = QString::number(extremes.High, 'g', 15);
    const QString lowText = QString::number(extremes.Low, 'g', 15);
    const QRect plot = m_layout.Plot();
    // HighMarkAt and LowMarkAt place each leader and label from the point, the text size, the plot
    // and the request's Covered value.
    const ExtremeMark highMark = HighMarkAt({hx, hy}, {m_texts.Width(highText), m_textHeight}, plot, m_request.Covered);
    const ExtremeMark lowMark = LowMarkAt({lx, ly}, {m_texts.Width(lowText), m_textHeight}, plot, m_request.Covered);
    for (const ExtremeMark &mark : {highMark, lowMark})
        m_raster.Polyline(mark.Leader.data(), mark.LeaderPoints, colour);
    stamp(highMark.Text.x(), highMark.Text.y(), highText, colour, kBlack);
    stamp(lowMark.Text.x(), lowMark.Text.y(), lowText, colour, kBlack);
    if (m_report) {
        m_report->HighMark = highMark.Text;
        m_report->LowMark = lowMark.Text;
    }
}

void PanePaint::drawCloseCircles(const double *close)
{
    // Half the bar width, clamped to 1 … 3, e.g. 5 pixels give radius 2 and 10 pixels give 3.
    const int radius = std::clamp(int(m_layout.BarWidth / 2), 1, 3);
    m_painter.setBrush(Qt::NoBrush);
    for (int bar = m_layout.First; bar < m_layout.End; ++bar) {
        // A close counts as rising only above the previous close, so bar 0 is always drawn as
        // falling.
        const bool rose = bar > 0 && close[bar] > close[bar - 1];
        m_painter.setPen(ColourOfBgr(rose ? kRed : kCyan));
        m_painter.drawEllipse(QPoint(m_layout.Centre(bar), y(close[bar])), radius, radius);
    }
}

// The latest close across the plot, its price boxed on the axis.
void PanePaint::drawLastClose()
{
    const Argument close = argument(QStringLiteral("close"));
    if (!close.series)
        return;
    // The chart's last close, not the last visible one; Run has ensured at least one bar.
    const double last = close.series[m_barCount - 1];
    const int row = y(last);
    if (row < m_layout.PlotTop() || row > m_layout.PlotBottom())
        return;  // scrolled out of the scale
    m_raster.HorizontalLine(m_layout.PlotLeft(), m_layout.PlotRight(), row, RgbOfBgr(kBlue));
    drawAxisBox(row, m_format.Label(last), RgbOfBgr(kBlue), kWhite);
}

void PanePaint::drawTurningPoints()
{
    const Argument high = argument(QStringLiteral("high"));
    const Argument low = argument(QStringLiteral("low"));
    const Argument close = argument(QStringLiteral("close"));
    // A missing high or low series falls back to the close.
    const double *highs = high.series ? high.series : close.series;
    const double *lows = low.series ? low.series : close.series;
    if (!highs || !lows)
        return;
    const QRect plot = m_layout.Plot();
    for (const TurningPoint &point : TurningPointsOf(highs, lows, m_layout.First, m_layout.End)) {
        const double price = point.Peak ? highs[point.Bar] : lows[point.Bar];
        const QString text = QString::asprintf("%.2f", price);
        const QImage &picture = m_texts.Stamp(text, RgbOfBgr(point.Peak ? 0x0080FF : 0x008000), kWhite, TextSize::Large);
        const int row = y(price);
        const int centre = m_layout.BodyCentre(point.Bar);
        QRect label(QPoint(0, 0), picture.size());
        // Peaks are labelled above the price and troughs below, 2 pixels away.
        label.moveTo(centre - label.width() / 2, point.Peak ? row - 2 - label.height() : row + 2);
        if (label.top() < plot.top() || label.bottom() > plot.bottom()) {
            // Pushed inside the plot: beside the bar, joined to it by a leader.
            label.moveTop(std::clamp(label.top(), plot.top() + 1, plot.bottom() - label.height()));
            label.moveLeft(centre + 8);
            m_raster.Line({centre, row}, {label.left(), label.center().y()}, RgbOfBgr(0x00FFFF));
        }
        m_painter.drawImage(label.topLeft(), picture);
    }
}

// Ticks every fourth bar, labels every eighth, skipping a label that would run into the last one.
void PanePaint::drawTimeAxis()
{
    const Argument date = argument(QStringLiteral("date"));
    if (!m_display.BottomAxis || m_intraday || !date.series)
        return;
    const Argument time = argument(QStringLiteral("time"));
    const QRgb colour = RgbOfBgr(m_display.FrameColour);
    const int bottom = m_layout.PlotBottom();
    m_raster.HorizontalLine(m_layout.PlotLeft(), m_layout.PlotRight(), bottom, colour);
    int lastLabelEnd = std::numeric_limits<int>::min();
    // The first multiple of 4 at or after the first visible bar, e.g. First = 5 gives 8.
    const int firstMark = (m_layout.First + 3) / 4 * 4;
    for (int bar = firstMark; bar < m_layout.End; bar += 4) {
        const int m = m_layout.Centre(bar);
        const bool labelled = TimeAxisMarkOf(bar) == TimeAxisMark::LabelledTick;
        m_raster.VerticalLine(m, bottom, bottom + (labelled ? 5 : 3), colour);
        // A labelled tick whose label would start before the previous label's end plus its 4-pixel
        // gap keeps the tick and loses the label.
        if (!labelled || m - 2 < lastLabelEnd)
            continue;
        // Without a time series the time passed is 0.
        const QString label = TimeAxisLabel(date.series[bar], time.series ? time.series[bar] : 0, m_display.PeriodKind);
        stamp(m - 2, bottom + 6, label, colour, kTransparent, TextSize::Small);
        lastLabelEnd = m - 2 + m_texts.Width(label, TextSize::Small) + 4;
        if (m_report)
            m_report->TimeLabels << qMakePair(bar, label);
    }
}

void PanePaint::drawCursor()
{
    if (!m_cursor)
        return;
    const CursorPlacement &cursor = *m_cursor;
    // The report records the cursor even when the cursor is not shown.
    if (m_report) {
        m_report->Cursor = true;
        m_report->CursorBar = cursor.Bar;
    }
    // Only a shown cursor or one moved from the keyboard is drawn.
    if (!m_display.CursorShown && !cursor.Keyboard)
        return;
    // XOR with the background gives the inverse colour, e.g. a black background gives white.
    const QRgb pen = RgbOfBgr(m_display.Background ^ 0xFFFFFF);
    int row = m_request.CursorRow;
    // A keyboard cursor in the main pane snaps to the close of its bar.
    if (cursor.Keyboard && m_display.MainPane)
        if (const Argument close = argument(QStringLiteral("close")); close.series && cursor.Bar < m_barCount)
            row = y(close.series[cursor.Bar]);
    // The horizontal line and readout need a row strictly inside the plot.
    if (m_layout.PlotTop() < row && row < m_layout.PlotBottom()) {
        m_raster.HorizontalLine(m_layout.PlotLeft(), m_layout.PlotRight(), row, pen);
        if (m_layout.LeftAxis || m_layout.RightAxis)
            drawValueReadout(row);
    }
    if (cursor.X >= m_layout.PlotLeft())
        m_raster.VerticalLine(cursor.X, m_layout.PlotTop(), m_layout.Height - 1, pen);
    if (!m_intraday && m_layout.BottomMargin >= m_textHeight + 2)
        drawTimeReadout(cursor.X);
}

// The value at the cursor's row, boxed on each shown axis.
void PanePaint::drawValueReadout(int row)
{
    // The row mapping inverted linearly: the plot top is Max and PlotHeight rows below is Min.
    // Example: Max 110, Min 100, height 100, a row 25 below the top gives 107.5. The value is also
    // stored on the engine.
    const double value = m_scale.Max - (row - m_layout.PlotTop()) * (m_scale.Max - m_scale.Min) / m_layout.PlotHeight();
    m_engine.Painted.CursorValue = float(value);
    const QString text = m_format.Label(value);
    const int width = m_texts.Width(text);
    const int t = ValueReadoutRow(row, m_textHeight, m_layout.Height);
    const auto box = [this](const QRect &rect) {
        m_raster.Fill(rect, kButtonFace);
        m_raster.HorizontalLine(rect.left(), rect.right(), rect.top(), kWhite);
        m_raster.HorizontalLine(rect.left(), rect.right(), rect.bottom(), kWhite);
        m_raster.VerticalLine(rect.left(), rect.top(), rect.bottom(), kWhite);
        m_raster.VerticalLine(rect.right(), rect.top(), rect.bottom(), kWhite);
    };
    if (m_layout.LeftAxis) {
        box(QRect(QPoint(1, t - 7), QPoint(m_layout.PlotLeft(), t + m_textHeight - 2)));
        stamp(m_layout.PlotLeft() - 2 - width, t - 4, text, kBlack);
    }
    if (m_layout.RightAxis) {
        // Wide enough for the text, which the narrow box of a seven-digit price would cut.
        const int right = std::max(m_layout.PlotRight() + m_layout.RightAxis - 12, m_layout.PlotRight() + 8 + width);
        box(QRect(QPoint(m_layout.PlotRight(), t - 4), QPoint(std::min(right, m_layout.Width - 1), t + m_textHeight - 4)));
        stamp(m_layout.PlotRight() + 6, t - 4, text, kBlack);
    }
    if (m_report)
        m_report->ValueReadout = text;
}

// The date and time of the bar under the cursor, under the plot, kept inside it near its edges.
void PanePaint::drawTimeReadout(int cursorX)
{
    const Argument date = argument(QStringLiteral("date"));
    // The cursor's offset into the plot divided by the bar width, e.g. 20 pixels with 8-pixel bars
    // and First = 100 gives bar 102.
    const int bar = int(std::trunc((cursorX - m_layout.PlotLeft()) / m_layout.BarWidth)) + m_layout.First;
    if (!date.series || bar < 0 || bar >= m_barCount || bar >= m_layout.End)
        return;
    // The date is zero-padded to eight digits; a time of 930 reads 09:30.
    QString text = QString::asprintf("%08d", int(date.series[bar]));
    if (const Argument time = argument(QStringLiteral("time")); time.series) {
        const int hhmm = int(time.series[bar]);
        text += QString::asprintf(" %.02d:%.02d", hhmm / 100, hhmm % 100);
    }
    const int half = m_texts.Width(text) / 2 + 3;
    // TimeReadoutCentre keeps the box inside the plot when the cursor is near either edge.
    const int centre = TimeReadoutCentre(cursorX, half, m_layout.PlotLeft(), m_layout.PlotRight());
    // The readout sits 8 pixels below the plot but never past the pane's bottom.
    const int top = std::min(m_layout.PlotBottom() + 8, m_layout.Height - m_textHeight);
    m_raster.Fill(QRect(centre - half, top, 2 * half, m_textHeight), kWhite);
    stamp(centre - half + 3, top, text, kBlack);
    if (m_report)
        m_report->TimeReadout = text;
}

void PanePaint::drawTitle()
{
    if (!m_display.TitleShown)
        return;
    // The product name is used when there is one, else its label.
    QString title = m_engine.StockName.isEmpty() ? m_engine.StockLabel : m_engine.StockName;
    // An indicator pane has neither product nor period of its own: its title is the indicator.
    if (!m_intraday && !(title.isEmpty() && m_engine.PeriodCaption.isEmpty())) {
        title += u'(' + m_engine.PeriodCaption;
        // Rights kinds 1 and 2 each add their own suffix; other kinds add nothing.
        if (m_engine.RightsKind() == 1)
            title += QStringLiteral(".后复权");
        else if (m_engine.RightsKind() == 2)
            title += QStringLiteral(".前复权");
        title += u')';
    }
    title += u' ' + m_engine.TechName().toUpper() + u' ';
    int x = m_layout.PlotLeft() + 2;
    // A focused pane puts the title on the focus colour; otherwise the title has no ground.
    stamp(x, 2, title, RgbOfBgr(m_display.Background ^ 0xFFFFFF), m_display.Focused ? kFocusGround : kTransparent);
    x += m_texts.Width(title);
    for (const PaneOutput &output : m_outputs) {
        // Only plain lines and one-argument colour sticks appear in the legend.
        if (output.Kind != OutputKind::Line && !(output.Kind == OutputKind::ColorStick && output.Arguments.size() == 1))
            continue;
        const QString value = legendValue(output.Arguments.value(0));
        // A null value means the name did not resolve, and the item is left out.
        if (value.isNull())
            continue;
        const QString item = output.Arguments.value(0).toUpper() + u':' + value;
        stamp(x, 2, item, RgbOfBgr(LineAttributes(output.Attributes, m_engine.Constants()).colour));
        x += m_texts.Width(item) + 3;
    }
}

// The value at the cursor bar while the cursor shows inside the view, else at the last visible bar.
QString PanePaint::legendValue(const QString &name)
{
    const Argument values = argument(name);
    if (!values.valid || m_layout.End <= m_layout.First)
        return {};
    int bar = m_layout.End - 1;
    // The cursor's bar is used only when the cursor is drawn and lies within the view.
    if (m_cursor && (m_display.CursorShown || m_cursor->Keyboard) && m_cursor->Bar >= m_layout.First
        && m_cursor->Bar < m_layout.End)
        bar = m_cursor->Bar;
    // At least two decimals, more when the display asks for more digits.
    return QString::number(values.At(bar), 'f', std::max(2, m_display.Digits));
}

void PanePaint::stamp(int x, int top, const QString &text, QRgb ink, QRgb ground, TextSize size)
{
    // Text is rendered into an image by TextStamps and drawn through the painter, so the painter's
    // clip applies to it.
    m_painter.drawImage(x, top, m_texts.Stamp(text, ink, ground, size));
}

}  // namespace

bool PaintPane(TGS &engine, const PaneCanvas &canvas, QSize size, const PaneRequest &request, PaneReport *report)
{
    // A fresh PanePaint for each call; between paints only what Run writes to the engine persists,
    // along with the K-line output it may prepend to the engine's output list.
    return PanePaint(engine, canvas, size, request, report).Run();
}
