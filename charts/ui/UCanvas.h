#pragma once
// The borderless window of the live line, placed by the main window in its live-line tab. The
// drawer paints on a picture of its own and hands each finished one over; the window shows the
// latest and tells the drawer its new size whenever it is resized. Its title (the product and
// the period, and a cut feed) is told to whoever shows it, again after a change of language.

#include "shell/ui/UParent.h"

#include <QImage>

#include <functional>

class TfrmCanvas : public TfrmParent {
    Q_OBJECT

public:
    explicit TfrmCanvas(QWidget *parent = nullptr);

    // The picture shown; null until the first one arrives.
    const QImage &Picture() const { return m_picture; }
    void ShowPicture(const QImage &picture);

    // The product and the period in minutes the line shows.
    void SetTitle(const QString &product, int period);
    // "黄金  60分钟" in the language in use; "(行情中断)" follows while the feed is cut.
    QString Title() const;
    // Told the title whenever it changes: a product, a period, the feed or the language.
    std::function<void(const QString &)> OnTitleChanged;
    // While the price feed is cut the picture and the title say so.
    void SetFeedCut(bool cut);
    bool FeedCut() const { return m_feedCut; }

signals:
    void Resized(const QSize &size);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    // The window lives in a tab: Escape must not hide it.
    void reject() override {}

private:
    void tellTitle();

    QImage m_picture;
    QString m_product;
    int m_period = 0;
    bool m_feedCut = false;
};
