/*
 * Tests how a window's texts are replaced from a language pack. The caption is looked up by the
 * window's tag, and components by their object names under the window's name, with grouped rows
 * for combo-box items and grid headers. The pack is built from CSV rows, written into a temporary
 * installation and loaded as English. Each test places named controls on a dialog called
 * "frmProbe" and applies the language. The tests also pin what is left alone (edits, untranslated
 * tags, unnamed objects, "qt_inner" and other windows) and that a name missing from the pack
 * blanks its text.
 */
#include "shell/ULanguage.h"
#include "shell/ui/WindowLanguage.h"
#include "tests/support/TempInstallation.h"
#include "tools/DataSetCsv.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Rows in the shipped pack's CSV form; the window under test is "frmProbe".
const QByteArray kPackCsv = R"(ID:int32,Frmname:string:50,Collection:string:50,Component:string:50,Chs:string:255,Cht:string:255,Eng:string:255
5006,,,,"风险告知书","風險告知書","Risk notice"
0,frmProbe,,actQuit,"退出","退出","Quit"
0,frmProbe,,actHelp,"帮助","幫助","Help"
0,frmProbe,,lblName,"姓名","姓名","Name"
0,frmProbe,,btnOK,"确定","確定","OK"
0,frmProbe,,chbSave,"记住账户","記住帳戶","Remember"
0,frmProbe,,TabSheet1,"行情","行情","Prices"
0,frmProbe,,edtName,"编辑","編輯","Edit"
0,frmProbe,,lblKept,"不用","不用","unused"
0,frmProbe,,qt_inner,"内部","內部","inner"
0,frmProbe,,lblInside,"内层","內層","Inside"
0,frmProbe,cbbType,0,"模拟账户","模擬帳戶","Practice"
0,frmProbe,cbbType,1,"真实账户","真實帳戶","Real"
0,frmProbe,ADVColG1,Pname,"产品","產品","Product"
0,frmProbe,ADVColG1,Price,"价格","價格","Price"
0,frmProbe,ADVColG1,0,"按序号","按序號","by number"
0,frmProbe,DBGrid1,1,"金额","金額","Amount"
0,frmProbe,DBGrid1,2,"备注","備註","Note"
0,frmPopup,,lblInside,"弹出","彈出","Popup"
)";

class WindowLanguageTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The CSV is converted to the pack's stored form; any row error fails setup before a test
        // can run on a partial pack.
        const cdscsv::PacketMaking made = cdscsv::packetFromCsv(kPackCsv);
        ASSERT_TRUE(made.errors.isEmpty()) << made.errors.join(u'\n').toStdString();
        installation.write(QStringLiteral("LGpack.lg"), made.packet);
        // English selects the Eng column, so every expected text below comes from the last column
        // of the rows.
        english = std::make_unique<TLanguage>(TLanguage::English, installation.file(QStringLiteral("LGpack.lg")));
        ASSERT_TRUE(english->loaded());

        window.setObjectName(QStringLiteral("frmProbe"));
        window.setWindowTitle(QStringLiteral("design caption"));
        // The window owns the layout, and add() places each control in it.
        new QVBoxLayout(&window);
    }

    template <typename Control, typename... Arguments>
    Control *add(const char *name, Arguments &&...arguments)
    {
        // The window is passed last, so it owns and frees every control. Forwarded arguments come
        // first: add<QTableWidget>("ADVColG1", 0, 3) builds QTableWidget(0, 3, &window).
        auto *control = new Control(std::forward<Arguments>(arguments)..., &window);
        control->setObjectName(QLatin1String(name));
        window.layout()->addWidget(control);
        return control;
    }

    void apply() { ApplyLanguage(window, *english); }

    TempInstallation installation;
    std::unique_ptr<TLanguage> english;
    QDialog window;
};

TEST_F(WindowLanguageTest, CaptionByTagAndComponentsByName)
{
    // Tag 5006 matches the pack row with ID 5006 and no names, whose English text becomes the
    // caption.
    SetTag(window, 5006);
    auto *quit = new QAction(QStringLiteral("quit"), &window);
    quit->setObjectName(QStringLiteral("actQuit"));
    // This action belongs to a menu rather than to the window directly, yet it is still looked up
    // under frmProbe.
    QAction *help = (new QMenu(&window))->addAction(QStringLiteral("help"));
    help->setObjectName(QStringLiteral("actHelp"));
    auto *label = add<QLabel>("lblName", QStringLiteral("name"));
    auto *button = add<QPushButton>("btnOK", QStringLiteral("ok"));
    auto *checkBox = add<QCheckBox>("chbSave", QStringLiteral("save"));
    auto *edit = add<QLineEdit>("edtName", QStringLiteral("typed"));
    // The tab widget's own name has no row; the tab's text comes from its page's row, TabSheet1.
    auto *tabs = add<QTabWidget>("pgcntrl");
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet1"));
    tabs->addTab(page, QStringLiteral("page"));
    // A label nested inside a tab page is still found under frmProbe.
    auto *inside = new QLabel(QStringLiteral("inside"), page);
    inside->setObjectName(QStringLiteral("lblInside"));

    apply();

    EXPECT_EQ(window.windowTitle(), "Risk notice");
    EXPECT_EQ(quit->text(), "Quit");
    EXPECT_EQ(help->text(), "Help");  // an action of a menu belongs to the menu's window
    EXPECT_EQ(label->text(), "Name");
    EXPECT_EQ(button->text(), "OK");
    EXPECT_EQ(checkBox->text(), "Remember");
    EXPECT_EQ(tabs->tabText(0), "Prices");
    EXPECT_EQ(inside->text(), "Inside");
    EXPECT_EQ(edit->text(), "typed");  // an edit's text is the user's, not a caption
}

TEST_F(WindowLanguageTest, TaggedUnnamedAndForeignComponentsKeepTheirTexts)
{
    // This tag keeps the window's caption as designed, while its components are still translated.
    SetTag(window, kUntranslatedTag);
    auto *kept = add<QLabel>("lblKept", QStringLiteral("kept"));
    SetTag(*kept, kUntranslatedTag);
    // An empty object name is never looked up.
    auto *unnamed = add<QLabel>("", QStringLiteral("unnamed"));
    // "qt_inner" has a row in the pack, yet its text must stay as written.
    auto *toolkitPart = add<QLabel>("qt_inner", QStringLiteral("toolkit"));
    auto *keptPanel = add<QWidget>("pnlKept");
    SetTag(*keptPanel, kUntranslatedTag);
    auto *insideKeptPanel = new QLabel(QStringLiteral("inside"), keptPanel);
    insideKeptPanel->setObjectName(QStringLiteral("lblName"));
    // The popup is a child of frmProbe but a window of its own. Its lblInside row is under
    // frmPopup, and frmProbe's "Inside" must not reach it either.
    auto *popup = new QDialog(&window);
    popup->setObjectName(QStringLiteral("frmPopup"));
    auto *insidePopup = new QLabel(QStringLiteral("popup label"), popup);
    insidePopup->setObjectName(QStringLiteral("lblInside"));

    apply();

    EXPECT_EQ(window.windowTitle(), "design caption");
    EXPECT_EQ(kept->text(), "kept");
    EXPECT_EQ(unnamed->text(), "unnamed");
    EXPECT_EQ(toolkitPart->text(), "toolkit");
    EXPECT_EQ(insideKeptPanel->text(), "Name");  // the tag keeps one component, not those inside it
    EXPECT_EQ(insidePopup->text(), "popup label");  // another window applies its own texts
}

TEST_F(WindowLanguageTest, AMissingTextEmptiesTheCaption)
{
    // Tag 4242 has no row, so the caption is emptied, just like components whose names aren't in
    // the pack.
    SetTag(window, 4242);
    auto *label = add<QLabel>("lblNotInPack", QStringLiteral("design text"));
    auto *button = add<QPushButton>("btnNotInPack", QStringLiteral("design text"));

    apply();

    EXPECT_EQ(window.windowTitle(), "");
    EXPECT_EQ(label->text(), "");
    EXPECT_EQ(button->text(), "");
}

TEST_F(WindowLanguageTest, ComboBoxItemsByNumberKeepTheSelection)
{
    auto *comboBox = add<QComboBox>("cbbType");
    // Rows exist only for items 0 and 1, so item 2 is emptied. The selection at index 1 must
    // survive the rewrite.
    comboBox->addItems({QStringLiteral("模拟账户"), QStringLiteral("真实账户"), QStringLiteral("other")});
    comboBox->setCurrentIndex(1);

    apply();

    EXPECT_EQ(comboBox->itemText(0), "Practice");
    EXPECT_EQ(comboBox->itemText(1), "Real");
    EXPECT_EQ(comboBox->itemText(2), "");
    EXPECT_EQ(comboBox->currentIndex(), 1);
    EXPECT_EQ(comboBox->currentText(), "Real");
}

TEST_F(WindowLanguageTest, ColumnGridHeadersByColumnName)
{
    // ADVColG1 rows are keyed by the column name stored under ColumnNameRole. A header without a
    // name falls back to its column number, so column 0 matches row "0".
    auto *grid = add<QTableWidget>("ADVColG1", 0, 3);
    const QStringList names = {QString(), QStringLiteral("Pname"), QStringLiteral("Price")};
    // Column 2 is named Price, which has a row, yet its empty header must stay empty.
    const QStringList headers = {QStringLiteral("序号"), QStringLiteral("产品"), QString()};
    for (int column = 0; column < 3; ++column) {
        auto *header = new QTableWidgetItem(headers[column]);
        if (!names[column].isEmpty())
            header->setData(ColumnNameRole, names[column]);
        grid->setHorizontalHeaderItem(column, header);
    }

    apply();

    EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), "by number");  // a column without a name
    EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), "Product");
    EXPECT_EQ(grid->horizontalHeaderItem(2)->text(), "");  // an empty header stays empty
}

TEST_F(WindowLanguageTest, DataGridHeadersByColumnNumber)
{
    auto *grid = add<QTableView>("DBGrid1");
    auto *model = new QStandardItemModel(0, 4, grid);
    // DBGrid1 rows are keyed by column number. Column 1 becomes "Amount", and columns 0 and 3 have
    // no row and are blanked. Column 2 has a row but an empty label, which stays empty.
    model->setHorizontalHeaderLabels({QStringLiteral("代码"), QStringLiteral("金额"), QString(), QStringLiteral("x")});
    grid->setModel(model);

    apply();

    QStringList shown;
    for (int column = 0; column < model->columnCount(); ++column)
        shown << model->headerData(column, Qt::Horizontal).toString();
    EXPECT_EQ(shown, (QStringList{"", "Amount", "", ""}));
}

TEST_F(WindowLanguageTest, WithoutALanguageObjectNothingChanges)
{
    // The global Language pointer is null because the fixture's TLanguage is never installed as
    // it, so the one-argument ApplyLanguage has nothing to apply.
    ASSERT_EQ(Language, nullptr);
    auto *label = add<QLabel>("lblName", QStringLiteral("name"));
    SetTag(window, 5006);

    ApplyLanguage(window);

    EXPECT_EQ(window.windowTitle(), "design caption");
    EXPECT_EQ(label->text(), "name");
}

TEST(ToolkitLanguage, MessageBoxButtonsSpeakTheChosenLanguage)
{
    const auto okText = [] {
        // A fresh box on each call picks up whichever toolkit language is in force at that moment.
        QMessageBox box(QMessageBox::Information, QString(), QString(), QMessageBox::Ok | QMessageBox::Cancel);
        return std::pair{box.button(QMessageBox::Ok)->text(), box.button(QMessageBox::Cancel)->text()};
    };
    UseToolkitLanguage(TLanguage::SimplifiedChinese);
    EXPECT_EQ(okText(), std::pair(QStringLiteral("确定"), QStringLiteral("取消")));
    UseToolkitLanguage(TLanguage::TraditionalChinese);
    EXPECT_EQ(okText().second, QStringLiteral("取消"));
    // Traditional Chinese's OK text is only required to differ from English's.
    EXPECT_NE(okText().first, QStringLiteral("OK"));
    UseToolkitLanguage(TLanguage::English);
    EXPECT_EQ(okText(), std::pair(QStringLiteral("OK"), QStringLiteral("Cancel")));
}

}  // namespace
