#include "charts/ui/TGP.h"

#include <QPainter>

TGP::TGP(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);  // the picture covers every pixel
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(60, 60);
}

void TGP::Redraw()
{
    if (UpdateLocked() || !parentWidget() || !isVisible())
        return;
    Render(hasFocus());
    update();
}

void TGP::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawImage(0, 0, Picture());
}

void TGP::resizeEvent(QResizeEvent *)
{
    Resize(size());
}

void TGP::showEvent(QShowEvent *)
{
    Resize(size());
    Redraw();
}

void TGP::focusInEvent(QFocusEvent *)
{
    Redraw();
}

void TGP::focusOutEvent(QFocusEvent *)
{
    Redraw();
}
