/*
 * Runs the steps of each showing after Qt's own show handling: with the dark skin the window is
 * painted dark, and then the language pack's texts are applied.
 */
#include "shell/ui/UParent.h"

#include "shell/ui/Skin.h"
#include "shell/ui/WindowLanguage.h"

#include <QShowEvent>

TfrmParent::TfrmParent(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("基础父类"));
}

void TfrmParent::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())  // a window the desktop restores was shown before
        FormShow();
}

void TfrmParent::FormShow()
{
    if (DarkSkin())
        PaintDarkWindow(*this);
    // The language comes after the dark paint, so texts are set on widgets that already carry the
    // skin.
    ApplyLanguage(*this);
}
