/*
 * Shows the live line's latest picture and keeps its title current for whoever displays it.
 * ShowPicture swaps in the new picture and schedules a repaint. SetTitle, SetFeedCut and a
 * language change each rebuild the title and pass it to OnTitleChanged, but only once a product is
 * set. The cut-feed mark is painted over the picture at paint time, not into the picture.
 */
#include "charts/ui/UCanvas.h"

#include "charts/ui/ChartTexts.h"
#include "shell/ULanguage.h"

#include <QPainter>
#include <QResizeEvent>

namespace {

constexpr int kPeriodUnitText = 1016;  // "分钟" after the minutes

}  // namespace

TfrmCanvas::TfrmCanvas(QWidget *parent)
    : TfrmParent(parent)
{
    setObjectName(QStringLiteral("frmCanvas"));
    setWindowFlag(Qt::FramelessWindowHint);
    resize(1024, 432);
}

void TfrmCanvas::ShowPicture(const QImage &picture)
{
    m_picture = picture;
    update();
}

void TfrmCanvas::SetTitle(const QString &product, int period)
{
    m_product = product;
    m_period = period;
    tellTitle();
}

QString TfrmCanvas::Title() const
{
    // Product "AGK" with period 60 gives "AGK  60" followed by the unit text in the language in
    // use.
    const QString title = QStringLiteral("%1  %2%3").arg(m_product).arg(m_period).arg(LanguageText(kPeriodUnitText));
    return m_feedCut ? title + QStringLiteral("  (") + ChartText(kTextFeedCut) + u')' : title;
}

void TfrmCanvas::SetFeedCut(bool cut)
{
    // An unchanged state tells no one and repaints nothing.
    if (cut == m_feedCut)
        return;
    m_feedCut = cut;
    tellTitle();
    update();
}

void TfrmCanvas::tellTitle()
{
    // With no callback, or no product yet, nothing is told, so a title without a product never
    // goes out.
    if (OnTitleChanged && !m_product.isEmpty())
        OnTitleChanged(Title());
}

void TfrmCanvas::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        tellTitle();
        update();
    }
    TfrmParent::changeEvent(event);
}

// The picture, and over its top edge the word that the feed is cut, in white on red.
void TfrmCanvas::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // White shows wherever the picture does not cover the window, including before the first
    // picture arrives.
    painter.fillRect(rect(), Qt::white);
    painter.drawImage(0, 0, m_picture);
    if (!m_feedCut)
        return;
    const QString text = ChartText(kTextFeedCut);
    // The text's box is grown by 6 px on each side and 3 px top and bottom, then centred
    // horizontally 4 px below the top edge.
    const QRect mark = painter.fontMetrics().boundingRect(text).adjusted(-6, -3, 6, 3);
    const QRect placed(QPoint((width() - mark.width()) / 2, 4), mark.size());
    painter.fillRect(placed, QColor(0xC0, 0, 0));
    painter.setPen(Qt::white);
    painter.drawText(placed, Qt::AlignCenter, text);
}

void TfrmCanvas::resizeEvent(QResizeEvent *event)
{
    TfrmParent::resizeEvent(event);
    // Emitted after the base class has handled the resize; the drawer connects to it to redo its
    // layout and picture at the new size.
    emit Resized(event->size());
}
