#include "formula/ui/PanePainter.h"

#include "formula/PaneBlocks.h"
#include "formula/PaneOutputs.h"
#include "formula/PaneTimeAxis.h"
#include "formula/TGS.h"
#include "formula/ui/PaneColours.h"
#include "formula/ui/PaneIcons.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace {

constexpr quint32 kRed = 0x0000FF;
constexpr quint32 kCyan = 0xFFFF00;
constexpr quint32 kBlue = 0xFF0000;
constexpr quint32 kCandleFalling = 0x00C900;
constexpr quint32 kBarFalling = 0x804000;
constexpr quint32 kMarkColour = 0xFFFF00;
const QColor kButtonFace(0xF0, 0xF0, 0xF0);
const QColor kFocusGround(64, 0, 128);
constexpr int kTimeAxisFontPixels = 9;
constexpr int kTurningPointFontPixels = 16;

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
    QPen pen(ColourOfBgr(attributes.colour), attributes.width, qtPenStyle(attributes.style));
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

// A series, or one number used at every bar.
struct Argument {
    const double *series = nullptr;
    double number = 0;
    bool valid = false;

    double At(int bar) const { return series ? series[bar] : number; }
};

// One paint of one pane: the layout, the scale and the painter shared by its steps.
class PanePaint {
public:
    PanePaint(TGS &engine, QPainter &painter, QSize size, const PaneRequest &request, PaneReport *report)
        : m_engine(engine)
        , m_display(engine.Display)
        , m_painter(painter)
        , m_request(request)
        , m_report(report)
        , m_intraday(engine.IntradayMode)
        , m_barCount(engine.BarCount())
        , m_scale(PaneScale::Adjustments{})
    {
        m_textHeight = QFontMetrics(painter.font()).height();
        m_layout = PaneLayout::Of(size, m_textHeight, m_display, m_intraday, m_barCount, request.FirstBar,
                                  request.BarWidth);
    }

    bool Run();

private:
    Argument argument(const QString &text);
    int y(double value) const { return m_scale.YOf(value, m_layout.Height, m_layout.BottomMargin, m_layout.PlotHeight()); }
    bool kLinesWanted() const;
    bool parseOutputs();
    bool buildScale();
    void recordResults();
    void drawFrame();
    void drawValueAxis();
    void drawAxisBox(int row, const QString &text, const QColor &ground, const QColor &ink);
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
    void drawTitle();
    QString legendValue(const QString &name);
    void drawText(int x, int top, const QString &text);

    TGS &m_engine;
    const PaneDisplay &m_display;
    QPainter &m_painter;
    const PaneRequest &m_request;
    PaneReport *m_report;
    bool m_intraday;
    int m_barCount;
    int m_textHeight = 0;
    PaneLayout m_layout;
    PaneScale m_scale;
    AxisFormat m_format;
    std::vector<PaneOutput> m_outputs;
    bool m_kLinesDrawn = false;
    std::optional<CursorPlacement> m_cursor;  // when the chart passed a cursor
};

Argument PanePaint::argument(const QString &text)
{
    if (const Tbian *series = m_engine.FindSeries(text.trimmed().toLower()))
        return {series->Values.data(), 0, series->Count >= m_barCount};
    if (const std::optional<double> number = m_engine.ScalarValue(text.trimmed().toLower()))
        return {nullptr, *number, true};
    return {};
}

bool PanePaint::kLinesWanted() const
{
    const int drawK = m_engine.DrawK();
    return drawK == 1 || (drawK == -1 && m_display.MainPane && !m_intraday);
}

// The price pane's K-lines come first, from the four input prices, once.
bool PanePaint::parseOutputs()
{
    QStringList &outputs = m_engine.Outputs();
    if (kLinesWanted()) {
        const bool allPrices = m_engine.FindSeries(QStringLiteral("high")) && m_engine.FindSeries(QStringLiteral("low"))
            && m_engine.FindSeries(QStringLiteral("open")) && m_engine.FindSeries(QStringLiteral("close"));
        if (allPrices && (outputs.isEmpty() || outputs.first() != kKLineOutput))
            outputs.prepend(kKLineOutput);
        m_kLinesDrawn = allPrices || m_engine.FindSeries(QStringLiteral("close"));
    }
    m_outputs.reserve(std::size_t(outputs.size()));
    for (const QString &descriptor : outputs)
        m_outputs.push_back(PaneOutput::Parse(descriptor));
    return true;
}

bool PanePaint::buildScale()
{
    PaneScale::Adjustments adjustments;
    adjustments.hasStick = std::any_of(m_outputs.begin(), m_outputs.end(), [](const PaneOutput &o) { return o.IsStick(); });
    adjustments.intradayMainPane = m_intraday && m_display.MainPane;
    adjustments.refPrice = m_engine.RefPrice;
    m_scale = PaneScale(adjustments);
    const auto include = [this](const Argument &values) {
        if (values.series)
            m_scale.Include(std::span(values.series + m_layout.First, std::size_t(m_layout.End - m_layout.First)));
        else if (values.valid)
            m_scale.Include(std::span(&values.number, 1));
    };
    for (const PaneOutput &output : m_outputs)
        for (const int position : output.ScaleArguments())
            if (position < output.Arguments.size())
                include(argument(output.Arguments.at(position)));
    if (m_kLinesDrawn && !m_outputs.empty() && m_outputs.front().Kind != OutputKind::DrawKLine)
        include(argument(QStringLiteral("close")));
    if (m_scale.Max < m_scale.Min)
        return false;
    m_scale.Finish();
    m_format = AxisFormat::For(m_scale.Max, m_display.Digits);
    return true;
}

void PanePaint::recordResults()
{
    PaneResults &results = m_engine.Painted;
    results.PlotRect = m_layout.Plot();
    results.BarWidth = float(m_layout.BarWidth);
    results.FirstBar = m_layout.First;
    results.MaxValue = float(m_scale.Max);
    results.MinValue = float(m_scale.Min);
    results.CursorBar = 0;
    results.CursorValue = kNoCursorValue;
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
    m_engine.Painted = PaneResults{};
    m_engine.Painted.PlotRect = m_layout.Plot();
    drawFrame();
    const bool drawable = !m_layout.TooLow() && m_barCount > 0 && m_layout.First < m_layout.End && parseOutputs()
        && buildScale();
    if (!drawable) {
        drawTitle();
        return false;
    }
    recordResults();
    if (m_request.CursorX != -1 || m_request.CursorRow == -2) {
        m_cursor = CursorPlacement::Of(m_layout, m_request.CursorX, m_request.CursorRow, m_barCount, m_intraday);
        m_engine.Painted.CursorBar = m_cursor->Bar;
    }
    drawValueAxis();
    m_painter.save();
    m_painter.setClipRect(m_layout.Plot().adjusted(0, 0, 1, 1));
    drawOutputs();
    if (m_display.MainPane)
        drawLastClose();
    m_painter.restore();
    if (m_kLinesDrawn && m_display.TurningPoints && !m_intraday)
        drawTurningPoints();
    drawTitle();
    drawTimeAxis();
    drawCursor();
    const PaneFrame frame{m_layout, m_scale};
    for (const std::shared_ptr<const PaneDrawing> &drawing : m_engine.Drawings)
        drawing->Draw(m_painter, frame);
    return true;
}

void PanePaint::drawFrame()
{
    m_painter.setPen(ColourOfBgr(m_display.FrameColour));
    m_painter.setBrush(Qt::NoBrush);
    m_painter.drawRect(m_layout.Plot());
}

void PanePaint::drawValueAxis()
{
    const int parts = ValueAxisParts(m_layout.PlotHeight(), m_textHeight);
    const double plotHeight = m_layout.PlotHeight();
    const double step = (m_scale.Max - m_scale.Min) / parts;
    const QFontMetrics metrics(m_painter.font());
    QVector<QLine> ticks;
    for (int i = 0; i <= parts; ++i) {
        const double top = m_layout.PlotTop() + i * plotHeight / parts;
        for (int minor = 0; minor < (i < parts ? 5 : 1); ++minor) {
            const int row = int(top + minor * plotHeight / parts / 5);
            const int length = minor == 0 ? 8 : 4;
            if (m_layout.LeftAxis)
                ticks << QLine(m_layout.PlotLeft() - length, row, m_layout.PlotLeft(), row);
            if (m_layout.RightAxis)
                ticks << QLine(m_layout.PlotRight(), row, m_layout.PlotRight() + length, row);
        }
    }
    m_painter.setPen(ColourOfBgr(m_display.FrameColour));
    m_painter.drawLines(ticks);
    m_painter.setPen(kButtonFace);
    for (int i = 0; i <= parts; ++i) {
        const double value = i == parts ? m_scale.Min : m_scale.Max - i * step;
        const QString label = m_format.Label(value);
        const int row = int(m_layout.PlotTop() + i * plotHeight / parts);
        const int top = std::clamp(row - m_textHeight / 2, 0, std::max(0, m_layout.Height - m_textHeight));
        const int width = metrics.horizontalAdvance(label);
        if (m_layout.LeftAxis)
            drawText(m_layout.PlotLeft() - 2 - width, top, label);
        if (m_layout.RightAxis)
            drawText(m_layout.Width - 2 - width, top, label);
        if (m_report)
            m_report->AxisLabels << label;
    }
    if (m_format.divisor > 1) {
        const QString text = m_format.DivisorText();
        drawAxisBox(m_layout.PlotBottom() - m_textHeight / 2, text, kButtonFace, Qt::black);
        if (m_report)
            m_report->Divisor = text;
    }
}

// A box across the value axis (the right one when shown) centred on `row`.
void PanePaint::drawAxisBox(int row, const QString &text, const QColor &ground, const QColor &ink)
{
    const bool right = m_layout.RightAxis > 0;
    const int left = right ? m_layout.PlotRight() + 1 : 1;
    const int width = (right ? m_layout.RightAxis : m_layout.LeftAxis) - 2;
    if (width <= 0)
        return;
    const QRect box(left, row - m_textHeight / 2, width, m_textHeight);
    m_painter.fillRect(box, ground);
    m_painter.setPen(ink);
    m_painter.drawText(box, Qt::AlignRight | Qt::AlignVCenter, text);
}

void PanePaint::drawOutputs()
{
    if (m_display.SmoothLines)
        m_painter.setRenderHint(QPainter::Antialiasing, true);
    for (const PaneOutput &output : m_outputs)
        drawOutput(output);
    m_painter.setRenderHint(QPainter::Antialiasing, false);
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
// horizontal line across the plot.
void PanePaint::drawLine(const PaneOutput &output)
{
    const Argument values = argument(output.Arguments.value(0));
    if (!values.valid)
        return;
    m_painter.setPen(penOf(LineAttributes(output.Attributes, m_engine.Constants())));
    if (!values.series) {
        const int row = y(values.number);
        m_painter.drawLine(m_layout.PlotLeft(), row, m_layout.PlotRight(), row);
        return;
    }
    QVector<QPoint> points;
    points.reserve(m_layout.End - m_layout.First);
    const auto flush = [&] {
        if (points.size() > 1)
            m_painter.drawPolyline(points.constData(), int(points.size()));
        points.clear();
    };
    for (int bar = m_layout.First; bar < m_layout.End; ++bar) {
        if (values.series[bar] == kNoValue) {
            flush();
            continue;
        }
        points << QPoint(m_layout.Centre(bar), y(values.series[bar]));
    }
    flush();
}

void PanePaint::drawPartLine(const PaneOutput &output)
{
    const Argument values = argument(output.Arguments.value(0));
    if (!values.series)
        return;
    const QColor up = ColourOfBgr(m_engine.ColourOf(output.Arguments.value(1)));
    const QColor down = ColourOfBgr(m_engine.ColourOf(output.Arguments.value(2)));
    for (int bar = std::max(1, m_layout.First); bar < m_layout.End; ++bar) {
        const double from = values.series[bar - 1];
        const double to = values.series[bar];
        m_painter.setPen(to > from ? up : down);
        m_painter.drawLine(m_layout.Centre(bar - 1), y(from), m_layout.Centre(bar), y(to));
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
    int start = m_layout.First;
    while (start > 0 && condition.At(start) == 0)
        --start;
    QVector<QPoint> points;
    for (int bar = start; bar < m_layout.End; ++bar)
        if (condition.At(bar) != 0)
            points << QPoint(m_layout.Centre(bar), y(price.At(bar)));
    m_painter.setPen(Qt::white);
    if (points.size() > 1)
        m_painter.drawPolyline(points.constData(), int(points.size()));
}

void PanePaint::drawIcons(const PaneOutput &output)
{
    const Argument condition = argument(output.Arguments.value(0));
    const Argument price = argument(output.Arguments.value(1));
    const QImage *icon = PaneIcon(output.Arguments.value(2).trimmed().toInt());
    if (!condition.valid || !price.valid || !icon)
        return;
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
    const QString text = output.Arguments.mid(2).join(u',');
    m_painter.setPen(Qt::white);
    for (int bar = m_layout.First; bar < m_layout.End; ++bar)
        if (condition.At(bar) == 1)
            drawText(m_layout.X(bar), y(price.At(bar)), text);
}

void PanePaint::drawStickLines(const PaneOutput &output)
{
    const Argument from = argument(output.Arguments.value(0));
    const Argument to = argument(output.Arguments.value(1));
    if (!from.series || !to.series)
        return;
    QVector<QLine> up, down;
    for (int bar = m_layout.First; bar < m_layout.End; ++bar) {
        const int x = m_layout.BodyCentre(bar);
        (from.series[bar] > to.series[bar] ? up : down) << QLine(x, y(from.series[bar]), x, y(to.series[bar]));
    }
    m_painter.setPen(ColourOfBgr(m_engine.ColourOf(output.Arguments.value(2))));
    m_painter.drawLines(up);
    m_painter.setPen(ColourOfBgr(m_engine.ColourOf(output.Arguments.value(3))));
    m_painter.drawLines(down);
}

// Sticks from zero, up in the up colour, down in the down colour; a line's own "colorstick"
// word draws it so in red and green.
void PanePaint::drawColourSticks(const PaneOutput &output)
{
    const Argument values = argument(output.Arguments.value(0));
    if (!values.series)
        return;
    const bool line = output.Kind == OutputKind::ColorStick && output.Arguments.size() == 1;
    const quint32 upColour = line ? kRed : m_engine.ColourOf(output.Arguments.value(1));
    const quint32 downColour = line ? 0x00FF00 : m_engine.ColourOf(output.Arguments.value(2));
    const int zero = y(0);
    m_painter.setPen(Qt::white);
    m_painter.drawLine(m_layout.PlotLeft(), zero, m_layout.PlotRight(), zero);
    QVector<QLine> up, down;
    for (int bar = m_layout.First; bar < m_layout.End; ++bar) {
        const double value = values.series[bar];
        const int x = m_layout.Centre(bar);
        (value > 0 ? up : down) << QLine(x, zero, x, y(value));
    }
    m_painter.setPen(ColourOfBgr(upColour));
    m_painter.drawLines(up);
    m_painter.setPen(ColourOfBgr(downColour));
    m_painter.drawLines(down);
}

void PanePaint::drawVolumeSticks(const PaneOutput &output)
{
    const Argument value = argument(output.Arguments.value(0));
    const Argument open = argument(output.Arguments.value(1));
    const Argument close = argument(output.Arguments.value(2));
    if (!value.series || !open.valid || !close.valid)
        return;
    const QColor up = ColourOfBgr(m_engine.ColourOf(output.Arguments.value(3)));
    const QColor down = ColourOfBgr(m_engine.ColourOf(output.Arguments.value(4)));
    const QColor ground = ColourOfBgr(m_display.Background);
    const int zero = y(0);
    const int width = m_layout.BodyWidth();
    for (int bar = m_layout.First; bar < m_layout.End; ++bar) {
        const bool rising = close.At(bar) > open.At(bar);
        const int top = y(value.series[bar]);
        const QRect block(m_layout.X(bar), std::min(top, zero), std::max(1, width), std::abs(zero - top) + 1);
        if (m_layout.BarWidth < 1 || width < 2) {
            m_painter.setPen(rising ? up : down);
            m_painter.drawLine(m_layout.Centre(bar), zero, m_layout.Centre(bar), top);
        } else if (rising) {
            m_painter.fillRect(block, ground);
            m_painter.setPen(up);
            m_painter.drawRect(block.adjusted(0, 0, -1, -1));
        } else {
            m_painter.fillRect(block, down);
        }
    }
}

void PanePaint::drawTwr(const PaneOutput &output)
{
    const Argument values = argument(output.Arguments.value(0));
    if (!values.series)
        return;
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
    for (int bar = std::max(4, m_layout.First); bar < m_layout.End; ++bar)
        for (const ValueBlock &block : BtxBlocks(values.series, bar))
            fillBlock(m_layout.X(bar), block.From, block.To, block.Colour);
}

// A block of the body width between two values: a gradient with a line along its bottom when
// blocks are 3-D and it is wider than a pixel; a zero-height block is drawn 2 pixels high.
void PanePaint::fillBlock(int left, double from, double to, quint32 colour)
{
    const int top = std::min(y(from), y(to));
    const int height = std::max(2, std::abs(y(from) - y(to)));
    const int width = std::max(1, m_layout.BodyWidth());
    const QRect block(left, top, width, height);
    if (!m_display.Blocks3D || width <= 1) {
        m_painter.fillRect(block, ColourOfBgr(colour));
        return;
    }
    QImage strip(width, 1, QImage::Format_RGB32);
    GradientFill(strip, colour, 0, BackStyle::wLeft);
    m_painter.drawImage(block, strip);
    m_painter.setPen(ColourOfBgr(colour));
    m_painter.drawLine(block.left(), block.bottom(), block.right(), block.bottom());
}

void PanePaint::drawKLines(const Argument &high, const Argument &low, const Argument &open, const Argument &close)
{
    if (!high.series || !low.series || !open.series || !close.series)
        return;
    const bool candles = m_display.CandleStyle == TKStyple::ksBar;
    const int w = m_layout.BodyWidth();
    const bool bodies3D = candles && m_display.Blocks3D && w >= 2;
    QImage risingStrip, fallingStrip;
    if (bodies3D) {
        risingStrip = QImage(w, 1, QImage::Format_RGB32);
        fallingStrip = QImage(w, 1, QImage::Format_RGB32);
        GradientFill(risingStrip, kRed, 0, BackStyle::wLeft);
        GradientFill(fallingStrip, kCyan, 0, BackStyle::wLeft);
    }
    // Drawn in batches per colour: one call for all rising shadows, one for all falling ones.
    QVector<QLine> risingLines, fallingLines;
    QVector<QRect> risingBodies, fallingBodies;
    const int count = m_layout.End - m_layout.First;
    risingLines.reserve(count * (candles ? 1 : 3));
    fallingLines.reserve(count * (candles ? 1 : 3));
    for (int bar = m_layout.First; bar < m_layout.End; ++bar) {
        const bool rising = close.series[bar] > open.series[bar];
        QVector<QLine> &lines = rising ? risingLines : fallingLines;
        const int x = m_layout.X(bar);
        const int c = m_layout.BodyCentre(bar);
        const int yOpen = y(open.series[bar]);
        const int yClose = y(close.series[bar]);
        lines << QLine(c, y(high.series[bar]), c, y(low.series[bar]));
        if (!candles) {
            lines << QLine(x, yClose, c, yClose) << QLine(c, yOpen, x + w, yOpen);
            continue;
        }
        const QRect body(x, std::min(yOpen, yClose), std::max(1, w), std::max(1, std::abs(yOpen - yClose)));
        if (!bodies3D)
            (rising ? risingBodies : fallingBodies) << body;
        else if (!rising && yOpen == yClose)
            fallingLines << QLine(x, yOpen, x + w - 1, yOpen);
        else
            m_painter.drawImage(body, rising ? risingStrip : fallingStrip);
    }
    const QColor risingColour = ColourOfBgr(candles ? kRed : kBlue);
    const QColor fallingColour = ColourOfBgr(candles ? kCandleFalling : kBarFalling);
    m_painter.setPen(risingColour);
    m_painter.drawLines(risingLines);
    m_painter.setPen(fallingColour);
    m_painter.drawLines(fallingLines);
    m_painter.setPen(Qt::NoPen);
    m_painter.setBrush(risingColour);
    m_painter.drawRects(risingBodies);
    m_painter.setBrush(fallingColour);
    m_painter.drawRects(fallingBodies);
    m_painter.setBrush(Qt::NoBrush);
    drawExtremes(high.series, low.series);
}

// The highest high and the lowest low in view, each pointed at with a leader and its price.
void PanePaint::drawExtremes(const double *high, const double *low)
{
    const PriceExtremes extremes = ExtremesOf(high, low, m_layout.First, m_layout.End);
    if (extremes.HighBar < 0)
        return;
    const int hx = m_layout.BodyCentre(extremes.HighBar);
    const int hy = y(extremes.High);
    const int lx = m_layout.BodyCentre(extremes.LowBar);
    const int ly = y(extremes.Low);
    m_painter.setPen(ColourOfBgr(kMarkColour));
    const QPoint highLeader[] = {{hx, hy}, {hx + 15, hy + 20}, {hx + 60, hy + 20}};
    m_painter.drawPolyline(highLeader, 3);
    m_painter.drawLine(lx, ly, lx + 60, ly);
    m_painter.setBackgroundMode(Qt::OpaqueMode);
    m_painter.setBackground(Qt::black);
    drawText(hx + 17, hy + 5, QString::number(extremes.High, 'g', 15));
    drawText(lx + 2, ly - 15, QString::number(extremes.Low, 'g', 15));
    m_painter.setBackgroundMode(Qt::TransparentMode);
}

void PanePaint::drawCloseCircles(const double *close)
{
    const int radius = std::clamp(int(m_layout.BarWidth / 2), 1, 3);
    m_painter.setBrush(Qt::NoBrush);
    for (int bar = m_layout.First; bar < m_layout.End; ++bar) {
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
    const double last = close.series[m_barCount - 1];
    const int row = y(last);
    m_painter.setPen(ColourOfBgr(kBlue));
    m_painter.drawLine(m_layout.PlotLeft(), row, m_layout.PlotRight(), row);
    m_painter.setClipping(false);
    drawAxisBox(row, m_format.Label(last), ColourOfBgr(kBlue), Qt::white);
}

void PanePaint::drawTurningPoints()
{
    const Argument high = argument(QStringLiteral("high"));
    const Argument low = argument(QStringLiteral("low"));
    const Argument close = argument(QStringLiteral("close"));
    const double *highs = high.series ? high.series : close.series;
    const double *lows = low.series ? low.series : close.series;
    if (!highs || !lows)
        return;
    m_painter.save();
    QFont font = m_painter.font();
    font.setPixelSize(kTurningPointFontPixels);
    m_painter.setFont(font);
    const QFontMetrics metrics(font);
    const QRect plot = m_layout.Plot();
    for (const TurningPoint &point : TurningPointsOf(highs, lows, m_layout.First, m_layout.End)) {
        const double price = point.Peak ? highs[point.Bar] : lows[point.Bar];
        const QString text = QString::asprintf("%.2f", price);
        const int row = y(price);
        const int centre = m_layout.BodyCentre(point.Bar);
        QRect label(0, 0, metrics.horizontalAdvance(text) + 2, metrics.height());
        label.moveTo(centre - label.width() / 2, point.Peak ? row - 2 - label.height() : row + 2);
        const bool pushed = label.top() < plot.top() || label.bottom() > plot.bottom();
        if (pushed) {
            // Pushed inside the plot: beside the bar, joined to it by a leader.
            label.moveTop(std::clamp(label.top(), plot.top() + 1, plot.bottom() - label.height()));
            label.moveLeft(centre + 8);
            m_painter.setPen(ColourOfBgr(0x00FFFF));
            m_painter.drawLine(centre, row, label.left(), label.center().y());
        }
        m_painter.fillRect(label, Qt::white);
        m_painter.setPen(ColourOfBgr(point.Peak ? 0x0080FF : 0x008000));
        m_painter.drawText(label, Qt::AlignCenter, text);
    }
    m_painter.restore();
}

// Ticks every fourth bar, labels every eighth, skipping a label that would run into the last one.
void PanePaint::drawTimeAxis()
{
    const Argument date = argument(QStringLiteral("date"));
    if (!m_display.BottomAxis || m_intraday || !date.series)
        return;
    const Argument time = argument(QStringLiteral("time"));
    m_painter.save();
    QFont font = m_painter.font();
    font.setPixelSize(kTimeAxisFontPixels);
    m_painter.setFont(font);
    const QFontMetrics metrics(font);
    m_painter.setPen(ColourOfBgr(m_display.FrameColour));
    const int bottom = m_layout.PlotBottom();
    QVector<QLine> ticks{QLine(m_layout.PlotLeft(), bottom, m_layout.PlotRight(), bottom)};
    int lastLabelEnd = std::numeric_limits<int>::min();
    const int firstMark = (m_layout.First + 3) / 4 * 4;
    for (int bar = firstMark; bar < m_layout.End; bar += 4) {
        const int m = m_layout.Centre(bar);
        const bool labelled = TimeAxisMarkOf(bar) == TimeAxisMark::LabelledTick;
        ticks << QLine(m, bottom, m, bottom + (labelled ? 5 : 3));
        if (!labelled || m - 2 < lastLabelEnd)
            continue;
        const QString label = TimeAxisLabel(date.series[bar], time.series ? time.series[bar] : 0, m_display.PeriodKind);
        m_painter.drawText(m - 2, bottom + 6 + metrics.ascent(), label);
        lastLabelEnd = m - 2 + metrics.horizontalAdvance(label) + 4;
        if (m_report)
            m_report->TimeLabels << qMakePair(bar, label);
    }
    m_painter.drawLines(ticks);
    m_painter.restore();
}

void PanePaint::drawCursor()
{
    if (!m_cursor)
        return;
    const CursorPlacement &cursor = *m_cursor;
    if (m_report) {
        m_report->Cursor = true;
        m_report->CursorBar = cursor.Bar;
    }
    if (!m_display.CursorShown && !cursor.Keyboard)
        return;
    m_painter.setPen(ColourOfBgr(m_display.Background ^ 0xFFFFFF));
    int row = m_request.CursorRow;
    if (cursor.Keyboard && m_display.MainPane)
        if (const Argument close = argument(QStringLiteral("close")); close.series && cursor.Bar < m_barCount)
            row = y(close.series[cursor.Bar]);
    if (m_layout.PlotTop() < row && row < m_layout.PlotBottom()) {
        m_painter.drawLine(m_layout.PlotLeft(), row, m_layout.PlotRight(), row);
        if (m_layout.LeftAxis || m_layout.RightAxis) {
            const double value = m_scale.Max - (row - m_layout.PlotTop()) * (m_scale.Max - m_scale.Min) / m_layout.PlotHeight();
            m_engine.Painted.CursorValue = float(value);
            const QString text = m_format.Label(value);
            const int t = ValueReadoutRow(row, m_textHeight, m_layout.Height);
            const QFontMetrics metrics(m_painter.font());
            m_painter.setBrush(kButtonFace);
            if (m_layout.LeftAxis) {
                m_painter.setPen(Qt::white);
                m_painter.drawRect(QRect(QPoint(1, t - 7), QPoint(m_layout.PlotLeft(), t + m_textHeight - 2)));
                m_painter.setPen(Qt::black);
                drawText(m_layout.PlotLeft() - 2 - metrics.horizontalAdvance(text), t - 4, text);
            }
            if (m_layout.RightAxis) {
                m_painter.setPen(Qt::white);
                // Wide enough for the text, which the narrow box of a seven-digit price would cut.
                const int right = std::max(m_layout.PlotRight() + m_layout.RightAxis - 12,
                                           m_layout.PlotRight() + 8 + metrics.horizontalAdvance(text));
                m_painter.drawRect(QRect(QPoint(m_layout.PlotRight(), t - 4),
                                         QPoint(std::min(right, m_layout.Width - 1), t + m_textHeight - 4)));
                m_painter.setPen(Qt::black);
                drawText(m_layout.PlotRight() + 6, t - 4, text);
            }
            m_painter.setBrush(Qt::NoBrush);
            if (m_report)
                m_report->ValueReadout = text;
        }
        m_painter.setPen(ColourOfBgr(m_display.Background ^ 0xFFFFFF));
    }
    if (cursor.X >= m_layout.PlotLeft())
        m_painter.drawLine(cursor.X, m_layout.PlotTop(), cursor.X, m_layout.Height);
    const Argument date = argument(QStringLiteral("date"));
    if (m_intraday || m_layout.BottomMargin < m_textHeight + 2 || !date.series)
        return;
    const int bar = int(std::trunc((cursor.X - m_layout.PlotLeft()) / m_layout.BarWidth)) + m_layout.First;
    if (bar < 0 || bar >= m_barCount || bar >= m_layout.End)
        return;
    QString text = QString::asprintf("%08d", int(date.series[bar]));
    if (const Argument time = argument(QStringLiteral("time")); time.series) {
        const int hhmm = int(time.series[bar]);
        text += QString::asprintf(" %.02d:%.02d", hhmm / 100, hhmm % 100);
    }
    const QFontMetrics metrics(m_painter.font());
    const int half = metrics.horizontalAdvance(text) / 2 + 3;
    const int centre = TimeReadoutCentre(cursor.X, half, m_layout.PlotLeft(), m_layout.PlotRight());
    const QRect box(centre - half, m_layout.PlotBottom() + 1, 2 * half, m_layout.Height - m_layout.PlotBottom() - 1);
    m_painter.fillRect(box, Qt::white);
    m_painter.setPen(Qt::black);
    m_painter.drawText(box, Qt::AlignCenter, text);
    if (m_report)
        m_report->TimeReadout = text;
}

void PanePaint::drawTitle()
{
    if (!m_display.TitleShown)
        return;
    QString title = m_engine.StockName.isEmpty() ? m_engine.StockLabel : m_engine.StockName;
    // An indicator pane has neither product nor period of its own: its title is the indicator.
    if (!m_intraday && !(title.isEmpty() && m_engine.PeriodCaption.isEmpty())) {
        title += u'(' + m_engine.PeriodCaption;
        if (m_engine.RightsKind() == 1)
            title += QStringLiteral(".后复权");
        else if (m_engine.RightsKind() == 2)
            title += QStringLiteral(".前复权");
        title += u')';
    }
    title += u' ' + m_engine.TechName().toUpper() + u' ';
    const QFontMetrics metrics(m_painter.font());
    int x = m_layout.PlotLeft() + 2;
    if (m_display.Focused)
        m_painter.fillRect(QRect(x, 2, metrics.horizontalAdvance(title), m_textHeight), kFocusGround);
    m_painter.setPen(ColourOfBgr(m_display.Background ^ 0xFFFFFF));
    drawText(x, 2, title);
    x += metrics.horizontalAdvance(title);
    for (const PaneOutput &output : m_outputs) {
        if (output.Kind != OutputKind::Line && !(output.Kind == OutputKind::ColorStick && output.Arguments.size() == 1))
            continue;
        const QString value = legendValue(output.Arguments.value(0));
        if (value.isNull())
            continue;
        const QString item = output.Arguments.value(0).toUpper() + u':' + value;
        m_painter.setPen(ColourOfBgr(LineAttributes(output.Attributes, m_engine.Constants()).colour));
        drawText(x, 2, item);
        x += metrics.horizontalAdvance(item) + 3;
    }
}

// The value at the cursor bar while the cursor shows inside the view, else at the last visible bar.
QString PanePaint::legendValue(const QString &name)
{
    const Argument values = argument(name);
    if (!values.valid || m_layout.End <= m_layout.First)
        return {};
    int bar = m_layout.End - 1;
    if (m_cursor && (m_display.CursorShown || m_cursor->Keyboard) && m_cursor->Bar >= m_layout.First
        && m_cursor->Bar < m_layout.End)
        bar = m_cursor->Bar;
    return QString::number(values.At(bar), 'f', std::max(2, m_display.Digits));
}

void PanePaint::drawText(int x, int top, const QString &text)
{
    m_painter.drawText(x, top + m_painter.fontMetrics().ascent(), text);
}

}  // namespace

bool PaintPane(TGS &engine, QPainter &painter, QSize size, const PaneRequest &request, PaneReport *report)
{
    return PanePaint(engine, painter, size, request, report).Run();
}
