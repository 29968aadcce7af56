#include "shell/ui/Skin.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <atomic>
#include <initializer_list>
#include <utility>

namespace {

std::atomic<bool> darkSkin = false;

// Only the given roles change; the others keep following the parent.
void SetColors(QWidget &widget, std::initializer_list<std::pair<QPalette::ColorRole, QColor>> colors)
{
    QPalette palette = widget.palette();
    for (const auto &[role, color] : colors)
        palette.setColor(role, color);
    widget.setPalette(palette);
}

// The style draws a field's frame a shade darker than its window colour: grey keeps it in sight
// on black.
void PaintDarkField(QWidget &field)
{
    SetColors(field, {{QPalette::Base, Qt::black}, {QPalette::Text, Qt::white}, {QPalette::Window, QColor(150, 150, 150)}});
}

void PaintDarkButton(QWidget &button)
{
    SetColors(button, {{QPalette::Button, Qt::black}, {QPalette::ButtonText, Qt::white}});
}

bool IsField(const QWidget *control)
{
    return qobject_cast<const QLineEdit *>(control) || qobject_cast<const QAbstractSpinBox *>(control)
        || qobject_cast<const QPlainTextEdit *>(control);
}

}  // namespace

void SetDarkSkin(bool dark)
{
    darkSkin = dark;
}

bool DarkSkin()
{
    return darkSkin;
}

void PaintDarkWindow(QWidget &window)
{
    SetColors(window, {{QPalette::Window, Qt::black}, {QPalette::WindowText, Qt::white}});
}

void PaintDarkPanel(QWidget &panel)
{
    panel.setAutoFillBackground(true);
    SetColors(panel, {{QPalette::Window, kDarkPanelColor}});
}

void PaintDarkControls(QWidget &window)
{
    for (QWidget *control : window.findChildren<QWidget *>()) {
        if (IsField(control)) {
            PaintDarkField(*control);
        } else if (qobject_cast<QComboBox *>(control)) {
            PaintDarkField(*control);
            PaintDarkButton(*control);  // a combo box that cannot be typed in is drawn as a button
        } else if (qobject_cast<QPushButton *>(control)) {
            PaintDarkButton(*control);
        } else if (qobject_cast<QLabel *>(control)) {
            SetColors(*control, {{QPalette::WindowText, Qt::white}});
        }
    }
}
