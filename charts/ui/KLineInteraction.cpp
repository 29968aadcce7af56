// The K-line chart under the mouse and the keys: which region a point lies in, selecting panes,
// scrolling by dragging, moving pane borders, the keyboard cursor, and the template of shown
// indicators.

#include "charts/ui/KLineChart.h"

#include <QSaveFile>

namespace {

constexpr int kBottomStrip = 18;    // the time axis' strip: a press there touches no pane
constexpr int kSmallestPane = 20;   // a dragged border leaves both panes taller than this
constexpr int kIntradaySlots = 240;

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
    if (!buttonDown || m_down.x() < 0) {
        HitTest(x, y);
        if (m_showCursor)
            Redraw();
        return;
    }
    if (m_weiStyle == TWeiStyle::wsKSize || m_weiStyle == TWeiStyle::wsFSize)
        return dragBorder(y);
    m_geometry.LeftBar = std::max(0, m_geometry.LeftBar + m_down.x() - x);
    m_down.setX(x);
    Redraw();
}

void KLineChart::MouseUp()
{
    m_down = QPoint(-1, -1);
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
