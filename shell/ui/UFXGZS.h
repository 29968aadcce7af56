#pragma once
// The risk notice: the text of "fxgz.rtf" from the installation, opened from the login window.

#include "shell/ui/URzPanelFL.h"

class QLabel;
class QTextEdit;

class TfrmFXGZS : public TfrmRzPanelFL {
    Q_OBJECT

public:
    // The notice is "fxgz.rtf" in `noticeDir`, the installation's folder.
    explicit TfrmFXGZS(QString noticeDir, QWidget *parent = nullptr);

    QLabel *const lblTitle;
    QTextEdit *const Richedt;

protected:
    // Shows the notice's text; without the file the box stays empty.
    void FormShow() override;

private:
    QString m_noticeDir;
};
