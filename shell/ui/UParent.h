#pragma once
// The base of every secondary window: a modal dialog that paints the skin and applies the
// language pack each time it is shown.

#include <QDialog>

class TfrmParent : public QDialog {
    Q_OBJECT

public:
    explicit TfrmParent(QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;
    // The steps of every showing, before the window appears; each window class adds its own
    // after those of its base.
    virtual void FormShow();
};
