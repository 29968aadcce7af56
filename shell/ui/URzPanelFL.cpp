/*
 * Lays one frame over the whole dialog with no margins, and on each showing under the dark skin
 * paints that frame and the controls on it dark, after the base window's own steps.
 */
#include "shell/ui/URzPanelFL.h"

#include "shell/ui/Skin.h"

#include <QFrame>
#include <QVBoxLayout>

TfrmRzPanelFL::TfrmRzPanelFL(QWidget *parent)
    : TfrmParent(parent)
    , RzPanel1(new QFrame(this))
{
    RzPanel1->setObjectName(QStringLiteral("RzPanel1"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(RzPanel1);
}

void TfrmRzPanelFL::FormShow()
{
    // The base steps come first: the window is painted and translated before the panel and its
    // controls are painted.
    TfrmParent::FormShow();
    if (!DarkSkin())
        return;
    PaintDarkPanel(*RzPanel1);
    PaintDarkControls(*this);
}
