// The K-line chart under the mouse and the keys: which region a point lies in, selecting panes,
// scrolling by dragging, moving pane borders, the keyboard cursor, and the template of shown
// indicators.

#include "charts/ui/KLineChart.h"

#include "charts/ui/ChartDrawings.h"
#include "formula/ui/PaneColours.h"

#include <QPainter>
#include <QSaveFile>

namespace {

constexpr int kBottomStrip = 18;    // the time axis' strip: a press there touches no pane
constexpr int kSmallestPane = 20;   // a dragged border leaves both panes taller than this
constexpr int kIntradaySlots = 240;
constexpr int kDefaultTextSize = 8;

bool inside(int x, int y, int left, int top, int right, int bottom)
{
    return x >= left && x < right && y >= top && y < bottom;
}

}  // namespace

int KLineChart::paneTop(int pane) const
{
    int top = 0;
    for (int i = 0; i < pane; ++i)
        top += m_split.PaneHeights[std::size_t(i)];
    return top;
}

TWeiStyle KLineChart::HitTest(int x, int y)
{
    m_weiStyle = TWeiStyle::wsNone;
    m_mouseEngine = nullptr;
    const int d = leftAxisWidth();
    const int r = rightAxisWidth();
    const int width = m_size.width(), height = m_size.height();
    if (m_showFs) {
        const int border = m_split.IntradayPrice;
        if (inside(x, y, d, border - 1, width - r, border + 1)) {
            m_weiStyle = TWeiStyle::wsFSize;
        } else if (inside(x, y, d, 0, width - r, border)) {
            m_weiStyle = TWeiStyle::wsFS;
            m_mouseEngine = &m_intradayEngine;
        } else if (inside(x, y, d, border, width - r, height)) {
            m_weiStyle = TWeiStyle::wsVol;
            m_mouseEngine = &m_intradayVolumeEngine;
        }
        return m_weiStyle;
    }
    if (inside(x, y, d, height - kBottomStrip, width, height)) {
        m_weiStyle = TWeiStyle::wsTab;
        return m_weiStyle;
    }
    for (int pane = 0; pane < m_techWindows; ++pane) {
        const int top = paneTop(pane);
        if (inside(x, y, 0, top + 1, width - r, top + m_split.PaneHeights[std::size_t(pane)] - 1)) {
            m_weiStyle = TWeiStyle(int(TWeiStyle::wsGS1) + pane);
            m_mouseEngine = &Engine(pane);
            return m_weiStyle;
        }
    }
    for (int border = 1; border < m_techWindows; ++border) {
        const int top = paneTop(border);
        if (inside(x, y, d, top - 1, width - r, top + 1)) {
            m_weiStyle = TWeiStyle::wsKSize;
            return m_weiStyle;
        }
    }
    return m_weiStyle;
}

void KLineChart::selectPane(int pane)
{
    CurrentPane = pane;
    Redraw();
}

void KLineChart::MouseDown(int x, int y)
{
    m_down = QPoint(x, y);
    const TWeiStyle region = HitTest(x, y);
    m_draggedBorder = 0;
    if (m_drawing && region == TWeiStyle::wsGS1 && m_mouseEngine) {
        if (m_pointCount == 0)
            m_points[std::size_t(m_pointCount++)] = QPoint(x, y);
        return;
    }
    if (region == TWeiStyle::wsKSize) {
        for (int border = 1; border < m_techWindows && !m_draggedBorder; ++border)
            if (std::abs(y - paneTop(border)) <= 1)
                m_draggedBorder = border;
        return;
    }
    if (region >= TWeiStyle::wsGS1 && region <= TWeiStyle::wsGS10)
        selectPane(int(region) - int(TWeiStyle::wsGS1));
    else if (region == TWeiStyle::wsFS || region == TWeiStyle::wsVol)
        Redraw();
}

// The border follows the mouse while both panes beside it stay taller than the smallest pane.
void KLineChart::dragBorder(int y)
{
    if (m_draggedBorder > 0) {
        int &above = m_split.PaneHeights[std::size_t(m_draggedBorder - 1)];
        int &below = m_split.PaneHeights[std::size_t(m_draggedBorder)];
        const int step = y - m_down.y();
        if (above + step > kSmallestPane && below - step > kSmallestPane) {
            above += step;
            below -= step;
            m_down.setY(y);
        }
    } else {
        const int height = m_size.height();
        if (y > 100 && y < height * 4 / 5) {
            m_split.IntradayPrice = y;
            m_split.IntradayVolume = height - y;
            m_down.setY(y);
        }
    }
    Redraw();
}

void KLineChart::MouseMove(int x, int y, bool buttonDown)
{
    CursorX = x;
    CursorY = y;
    if (m_drawing && m_pointCount > 0) {
        m_points[std::size_t(m_pointCount)] = insidePricePlot(x, y);  // the rubber band
        Redraw();
        return;
    }
    if (!buttonDown || m_down.x() < 0) {
        HitTest(x, y);
        if (m_showCursor)
            Redraw();
        return;
    }
    if (m_weiStyle == TWeiStyle::wsKSize || m_weiStyle == TWeiStyle::wsFSize)
        return dragBorder(y);
    const int before = m_geometry.LeftBar;
    m_geometry.LeftBar = std::max(0, m_geometry.LeftBar + m_down.x() - x);
    m_down.setX(x);
    Redraw();
    if (m_geometry.LeftBar == 0 && before != 0)
        OldestBarShown();
}

void KLineChart::MouseUp(int x, int y)
{
    m_down = QPoint(-1, -1);
    if (!m_drawing || !m_mouseEngine)
        return;
    // A release without a first point (the press missed the price pane) is the first point.
    const QPoint release = m_pointCount > 0 ? insidePricePlot(x, y) : QPoint(x, y);
    m_points[std::size_t(m_pointCount)] = release;
    ++m_pointCount;
    finishDrawing();
}

void KLineChart::StartDrawingTool(qint32 kind, quint32 colour)
{
    m_drawing = true;
    m_toolKind = kind;
    m_toolColour = colour ? colour : LineColor;
    m_points = {};
    m_pointCount = 0;
}

void KLineChart::AskDrawingText(QString &, quint32 &, int &)
{
}

// The drawing goes to the pane under the mouse, its points in that pane's bars and prices as
// its last paint laid them out; a point never taken stays at the control's corner.
void KLineChart::finishDrawing()
{
    m_drawing = false;
    XXLine line;
    line.Kind = m_toolKind;
    line.Colour = m_toolColour;
    line.PenWidth = 1;
    if (m_toolKind == kDrawingText) {
        int fontSize = kDefaultTextSize;
        AskDrawingText(line.Text, line.Colour, fontSize);
        line.FontSize = fontSize;
    }
    TGS &engine = *m_mouseEngine;
    const DrawingView view = DrawingViewOf(engine.Painted);
    const auto take = [&](int i) { return TakePoint(m_points[i].x(), m_points[i].y() - engine.Display.TopY, view); };
    const DrawingPoint p1 = take(0), p2 = take(1), p3 = take(2);
    line.Bar1 = p1.Bar, line.Price1 = p1.Price;
    line.Bar2 = p2.Bar, line.Price2 = p2.Price;
    line.Bar3 = p3.Bar, line.Price3 = p3.Price;
    engine.Drawings.push_back(std::make_shared<StoredDrawing>(line));
    m_points = {};
    m_pointCount = 0;
    Redraw();
}

// The pointer's place while a drawing is made: kept within the price pane's plot.
QPoint KLineChart::insidePricePlot(int x, int y) const
{
    const QRect plot = m_dataEngine.Painted.PlotRect;
    if (plot.isEmpty())
        return QPoint(x, y);
    return QPoint(std::clamp(x, plot.left(), plot.left() + plot.width()), std::clamp(y, plot.top(), plot.top() + plot.height()));
}

// While a tool is drawn: its shape from the first point to the pointer, without labels.
void KLineChart::drawPreview(QPainter &painter)
{
    if (!m_drawing || m_pointCount == 0)
        return;
    const std::vector<ShapePart> parts =
        DrawingShape(m_toolKind, m_points[0], m_points[std::size_t(m_pointCount)], DrawingViewOf(m_dataEngine.Painted),
                     ShapeOf::Preview, painter.fontMetrics().height());
    StrokeShape(painter, parts, ColourOfBgr(m_toolColour), 1);
}

// From the cursor bar, or with the cursor off from the newest bar; scrolling left at the view's
// first bar.
void KLineChart::CursorLeft()
{
    const int barCount = BarCount();
    int c = m_showCursor ? m_dataEngine.Painted.CursorBar : barCount - 1;
    if (m_showFs) {
        c = std::min(c, kIntradaySlots - 1);
        if (c > 0)
            --c;
        if (!m_showCursor)
            c = barCount - 1;
    } else {
        c = std::min(c, barCount - 1);
        if (c > 0)
            --c;
        if (c < m_geometry.LeftBar) {
            if (m_geometry.LeftBar > 0)
                --m_geometry.LeftBar;
            else
                c = 0;
        }
        if (m_geometry.LeftBar == 0 && c == 0)
            OldestBarShown();
    }
    CursorX = std::max(c, 0);
    CursorY = -2;
    m_mouseEngine = m_showFs ? &m_intradayEngine : &m_dataEngine;
    SetShowCursor(true);
}

// From the cursor bar, or with the cursor off from the view's first bar; scrolling right when the
// bar's right edge passes the control's.
void KLineChart::CursorRight()
{
    const int barCount = BarCount();
    int c = m_showCursor ? m_dataEngine.Painted.CursorBar : (m_showFs ? 0 : m_geometry.LeftBar);
    if (m_showFs) {
        if (c < std::min(barCount, kIntradaySlots) - 1)
            ++c;
    } else {
        if (c < barCount - 1)
            ++c;
        const double w = m_dataEngine.Painted.BarWidth > 0 ? m_dataEngine.Painted.BarWidth : m_geometry.BarWidth;
        if (int((c - m_geometry.LeftBar) * w + w) + leftAxisWidth() > m_size.width())
            ++m_geometry.LeftBar;
    }
    CursorX = c;
    CursorY = -2;
    SetShowCursor(true);
}

void KLineChart::ToggleCursor()
{
    SetShowCursor(!m_showCursor);
}

void KLineChart::FocusLost()
{
    CursorX = CursorY = -1;
    m_down = QPoint(-1, -1);
    Redraw();
}

bool KLineChart::SaveTemplate(const QString &path) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    for (const QString &name : ShownIndicators)
        file.write(name.toUpper().toLatin1() + "\r\n");
    return file.commit();
}

void KLineChart::BarsPrepended(int added)
{
    m_geometry.Shift(added);
    if (CursorY == -2)
        CursorX += added;
    for (std::shared_ptr<const PaneDrawing> &drawing : m_dataEngine.Drawings) {
        if (const auto *stored = dynamic_cast<const StoredDrawing *>(drawing.get())) {
            XXLine line = stored->Line();
            line.Bar1 += added;
            line.Bar2 += added;
            line.Bar3 += added;
            drawing = std::make_shared<StoredDrawing>(line);
        }
    }
}
