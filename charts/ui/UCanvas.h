#pragma once
// The borderless window of the live line, placed by the main window in its live-line tab. The
// drawer paints on a picture of its own and hands each finished one over; the window shows the
// latest and tells the drawer its new size whenever it is resized.

#include "shell/ui/UParent.h"

#include <QImage>

class TfrmCanvas : public TfrmParent {
    Q_OBJECT

public:
    explicit TfrmCanvas(QWidget *parent = nullptr);

    // The picture shown; null until the first one arrives.
    const QImage &Picture() const { return m_picture; }
    void ShowPicture(const QImage &picture);

signals:
    void Resized(const QSize &size);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // The window lives in a tab: Escape must not hide it.
    void reject() override {}

private:
    QImage m_picture;
};
