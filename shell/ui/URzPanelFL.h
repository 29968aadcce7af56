#pragma once
// A base window whose content lies on one panel filling it.

#include "shell/ui/UParent.h"

class QFrame;

class TfrmRzPanelFL : public TfrmParent {
    Q_OBJECT

public:
    explicit TfrmRzPanelFL(QWidget *parent = nullptr);

    // Derived windows lay their controls out on it.
    QFrame *const RzPanel1;

protected:
    // With the dark skin, the panel turns dark grey and its controls dark.
    void FormShow() override;
};
