#pragma once
// The terminal's skin. "Custom.ini" [nomal] "skins" = 1 chooses the dark one; the main window
// reads it once and publishes it here, and every window paints itself by it when it shows.

#include <QColor>

class QWidget;

void SetDarkSkin(bool dark);
bool DarkSkin();

// The dark panel colour, RGB(59,59,59).
inline constexpr QColor kDarkPanelColor(59, 59, 59);

// The window's background black and its text white; its controls inherit what they do not set.
void PaintDarkWindow(QWidget &window);
// The panel filled with the dark panel colour.
void PaintDarkPanel(QWidget &panel);
// Every control in `window` of the kinds the dark skin recolours: edits, spin boxes, combo boxes
// and memos (plain-text edits) white on black, push buttons white on black, labels white.
// Other controls, rich-text boxes among them, keep their colours.
void PaintDarkControls(QWidget &window);
