#include "charts/ui/UCanvas.h"

#include <QPainter>
#include <QResizeEvent>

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

void TfrmCanvas::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.drawImage(0, 0, m_picture);
}

void TfrmCanvas::resizeEvent(QResizeEvent *event)
{
    TfrmParent::resizeEvent(event);
    emit Resized(event->size());
}
