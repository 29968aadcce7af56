/*
 * Checks how the dark skin recolours windows. A TfrmRzPanelFL panel window gets its surface and
 * the standard controls on its panel turned black and white, while a plain TfrmParent window is
 * recoloured alone and its controls keep the application palette. Each test builds the window,
 * sets the skin with SetDarkSkin before showing it, and compares palette roles read back from the
 * widgets with fixed colours or with the application default. The fixture turns the skin off in
 * TearDown so no test leaves it on for the next.
 */
#include "shell/ui/Skin.h"
#include "shell/ui/UParent.h"
#include "shell/ui/URzPanelFL.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Reads the colour held by the widget's own palette, which shows any palette the skin has set on
// it.
QColor ColorOf(const QWidget *widget, QPalette::ColorRole role)
{
    return widget->palette().color(role);
}

// The colour the application gives this widget's class when it has no palette of its own; this is
// the baseline for an unrecoloured control.
QColor DefaultColorOf(const QWidget *widget, QPalette::ColorRole role)
{
    return QApplication::palette(widget).color(role);
}

// A panel window with a control of each kind the dark skin knows, and a rich-text box it does not.
class PanelWindowTest : public testing::Test {
protected:
    void TearDown() override { SetDarkSkin(false); }

    // Parents the control to the panel and adds it to the panel's layout, so the window owns and
    // deletes it with the fixture.
    template <typename Control>
    Control *add()
    {
        auto *control = new Control(window.RzPanel1);
        layout->addWidget(control);
        return control;
    }

    TfrmRzPanelFL window;
    // Members are initialised in declaration order, so window and its RzPanel1 exist before this
    // layout and before every add() call below. Moving window below them would parent the controls
    // to a panel not yet built.
    QVBoxLayout *layout = new QVBoxLayout(window.RzPanel1);
    QLineEdit *edit = add<QLineEdit>();
    QPushButton *button = add<QPushButton>();
    QLabel *label = add<QLabel>();
    QComboBox *comboBox = add<QComboBox>();
    QPlainTextEdit *memo = add<QPlainTextEdit>();
    QTextEdit *richText = add<QTextEdit>();
};

// The combo box appears in both loops because it draws a text field and a button, so both the
// Base/Text and Button/ButtonText roles must be dark.
TEST_F(PanelWindowTest, DarkSkinPaintsThePanelAndItsControls)
{
    SetDarkSkin(true);
    window.show();

    EXPECT_EQ(ColorOf(&window, QPalette::Window), QColor(Qt::black));
    EXPECT_EQ(ColorOf(&window, QPalette::WindowText), QColor(Qt::white));
    EXPECT_EQ(ColorOf(window.RzPanel1, QPalette::Window), QColor(59, 59, 59));
    EXPECT_TRUE(window.RzPanel1->autoFillBackground());
    for (QWidget *field : {static_cast<QWidget *>(edit), static_cast<QWidget *>(comboBox), static_cast<QWidget *>(memo)}) {
        EXPECT_EQ(ColorOf(field, QPalette::Base), QColor(Qt::black)) << field->metaObject()->className();
        EXPECT_EQ(ColorOf(field, QPalette::Text), QColor(Qt::white)) << field->metaObject()->className();
    }
    for (QWidget *drawnAsButton : {static_cast<QWidget *>(button), static_cast<QWidget *>(comboBox)}) {
        EXPECT_EQ(ColorOf(drawnAsButton, QPalette::Button), QColor(Qt::black));
        EXPECT_EQ(ColorOf(drawnAsButton, QPalette::ButtonText), QColor(Qt::white));
    }
    EXPECT_EQ(ColorOf(label, QPalette::WindowText), QColor(Qt::white));
    // Takes the brighter of the two leftmost pixels at mid-height of the rendered edit, where its
    // frame is drawn. A grey level above 80 out of 255 keeps the border visible against the black
    // base.
    const QImage field = edit->grab().toImage();
    const int frame = std::max(qGray(field.pixel(0, field.height() / 2)), qGray(field.pixel(1, field.height() / 2)));
    EXPECT_GT(frame, 80) << "an edit's frame stays in sight on black";
    // The rich-text box is the one control kind the skin leaves alone, so its palette must equal
    // the default for its class.
    EXPECT_EQ(ColorOf(richText, QPalette::Base), DefaultColorOf(richText, QPalette::Base));
    EXPECT_EQ(ColorOf(richText, QPalette::Text), DefaultColorOf(richText, QPalette::Text));
}

// With the skin never switched on, no widget may carry an explicitly set palette (WA_SetPalette),
// and the panel must not fill its own background.
TEST_F(PanelWindowTest, NormalSkinRecoloursNothing)
{
    window.show();

    EXPECT_FALSE(window.RzPanel1->autoFillBackground());
    const QList<QWidget *> widgets = {&window, window.RzPanel1, edit, button, label, comboBox, memo, richText};
    for (QWidget *widget : widgets)
        EXPECT_FALSE(widget->testAttribute(Qt::WA_SetPalette)) << widget->metaObject()->className();
}

// With the window at 300 by 200, the panel's geometry must equal the window's whole rect, edge to
// edge.
TEST_F(PanelWindowTest, ThePanelFillsTheWindow)
{
    window.resize(300, 200);
    window.show();

    EXPECT_EQ(window.RzPanel1->geometry(), window.rect());
}

TEST(BaseWindow, DarkSkinPaintsTheWindowButNotItsControls)
{
    SetDarkSkin(true);
    TfrmParent window;
    auto *edit = new QLineEdit(&window);
    window.show();
    // The skin is switched off before the checks, so the window must keep the colours it got while
    // the skin was on. This also does the work that a fixture's TearDown would do.
    SetDarkSkin(false);

    EXPECT_EQ(ColorOf(&window, QPalette::Window), QColor(Qt::black));
    EXPECT_EQ(ColorOf(&window, QPalette::WindowText), QColor(Qt::white));
    EXPECT_EQ(ColorOf(edit, QPalette::Base), DefaultColorOf(edit, QPalette::Base));
    EXPECT_EQ(ColorOf(edit, QPalette::Text), DefaultColorOf(edit, QPalette::Text));
}

}  // namespace
