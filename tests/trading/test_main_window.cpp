/*
 * Tests drive the trading main window through a Terminal fixture built over a temporary
 * installation. Each test first writes the files the start reads into that installation, such as
 * sysinfo.qv, Custom.ini, zor.ini or a copied language pack, and only then constructs the
 * Terminal. The checks then look at the window's widgets and at the globals the start fills:
 * SysInfoPath, SysInfoImages, Language and DarkSkin(). They also read the log file written for the
 * current day. The fixture's TearDown empties the global SysInfo record so that one test's loaded
 * record does not reach the next.
 */
#include "shell/Installation.h"
#include "shell/RunLog.h"
#include "shell/ULanguage.h"
#include "shell/ui/Skin.h"
#include "shell/ui/UMiddle.h"
#include "shell/ui/WindowLanguage.h"
#include "tests/support/SysInfoFixtures.h"
#include "tests/support/TempInstallation.h"
#include "tests/support/TestPaths.h"
#include "tests/trading/TerminalFixture.h"
#include "trading/ui/QueryBar.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <QLabel>
#include <QMessageBox>
#include <QHeaderView>
#include <QSplitter>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>

namespace {

class MainWindowTest : public testing::Test {
protected:
    // SysInfo is a process-wide record filled during the window's start, so it is reset after
    // every test rather than left for the next one.
    void TearDown() override { SysInfo = TSysInfoRecord{}; }

    // Reads the log file named after the current date in yyyy-MM-dd form under log/ in the
    // installation, where the start writes its messages.
    QString todaysLog() const
    {
        const QString day = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        return QString::fromUtf8(installation.read(QStringLiteral("log/%1_Log.txt").arg(day)));
    }

    // Each test gets its own installation. binDir() is handed to the Terminal, and file() gives
    // the absolute paths that the expected values are compared with.
    TempInstallation installation;
};

TEST_F(MainWindowTest, TakesCaptionIconAndPictureFromTheInstallation)
{
    TSysInfoRecord record{};
    fixtures::setText(record.windowTitle, QStringLiteral("环球交易终端"));
    // The Bitmap picture alone is 120x40, unlike the 32x32 icon and the 60x40 jpeg, so the last
    // check can tell which section img1 shows.
    const QSize mainPicture(120, 40);
    installation.write(QStringLiteral("sysinfo.qv"),
                       fixtures::sysInfoFile(record, fixtures::section("ICOmap", fixtures::pictureFile("ICO", {32, 32}, Qt::red)) +
                                                         fixtures::section("jpeg", fixtures::pictureFile("JPEG", {60, 40}, Qt::green)) +
                                                         fixtures::section("Bitmap", fixtures::pictureFile("BMP", mainPicture, Qt::blue))));

    Terminal terminal(installation.binDir());
    ASSERT_TRUE(terminal.start.ready());
    const TfrmMain &window = *terminal.window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("环球交易终端"));
    // The start must remember the absolute path of the file it loaded, not just its name.
    EXPECT_EQ(SysInfoPath, installation.file(QStringLiteral("sysinfo.qv")));
    ASSERT_EQ(SysInfoImages.size(), 3);
    EXPECT_FALSE(window.windowIcon().isNull());
    EXPECT_EQ(window.img1->pixmap().size(), mainPicture);
}

TEST_F(MainWindowTest, StartsMaximisedAndAtAnySizeShowsThePricesAndLetsTheGridWiden)
{
    installation.write(QStringLiteral("sysinfo.qv"), fixtures::sysInfoFile(TSysInfoRecord{}));
    Terminal terminal(installation.binDir());
    ASSERT_TRUE(terminal.start.ready());
    TfrmMain &window = *terminal.window;
    EXPECT_TRUE(window.windowState().testFlag(Qt::WindowMaximized));

    // A maximised window keeps the screen's size, so the window leaves that state before resize()
    // can take effect.
    window.setWindowState(Qt::WindowNoState);
    window.show();
    auto *splitter = window.findChild<QSplitter *>(QStringLiteral("RzSplitter2"));
    ASSERT_NE(splitter, nullptr);
    const QTableWidget &products = *window.ADVColGProduct;
    // The header text is checked before the loop, so a change in column order fails here instead
    // of quietly measuring some other column.
    constexpr int kPriceColumn = 5;
    ASSERT_EQ(products.horizontalHeaderItem(kPriceColumn)->text(), QStringLiteral("当前价"));
    for (const QSize size : {QSize(1024, 700), QSize(800, 600), QSize(1600, 900)}) {
        window.resize(size);
        QTest::qWait(150);  // the layout settles and the saved splitter places are applied
        // The price column's right edge, its viewport position plus its width, must not pass the
        // viewport's width.
        EXPECT_LE(products.columnViewportPosition(kPriceColumn) + products.columnWidth(kPriceColumn),
                  products.viewport()->width())
            << size.width() << " wide: the price column is cut off";
        if (size.width() < 1024)
            continue;  // the grid and the charts at their least: nothing to move
        const int gridWidth = splitter->sizes().value(0);
        // Gives the grid 100 more pixels and takes them from the second pane, so the two parts
        // still add up to the splitter's width.
        splitter->setSizes({gridWidth + 100, splitter->width() - gridWidth - 100});
        EXPECT_GT(splitter->sizes().value(0), gridWidth) << size.width() << " wide: the splitter does not move";
        // Puts the split back, so the next size starts from the same grid width.
        splitter->setSizes({gridWidth, splitter->width() - gridWidth});
    }
}

TEST_F(MainWindowTest, WithoutTheSystemInformationFileTheUserIsToldAndTheProgramEnds)
{
    QString shown;
    // The zero-delay timer runs once the start's modal message box spins its own event loop. It
    // records the box's text and accepts the box, so that the Terminal constructor can return. If
    // no modal box is showing, the assertion fails inside the lambda.
    QTimer::singleShot(0, [&shown] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        shown = box->text();
        box->accept();
    });
    Terminal terminal(installation.binDir());
    EXPECT_FALSE(terminal.start.ready());
    EXPECT_EQ(terminal.window, nullptr) << "no window without the installation";
    // The text is compared exactly, blanks included, with the absolute path of the missing file in
    // the middle.
    EXPECT_EQ(shown, QStringLiteral("The  ") + installation.file(QStringLiteral("sysinfo.qv")) +
                         QStringLiteral(" file is not found, the program cannot be started."));
}

TEST_F(MainWindowTest, ADamagedCaptionIsLoggedAndTheWindowStillOpens)
{
    TSysInfoRecord record{};
    // Raw bytes are copied into the title field, bypassing setText. The window must still open,
    // with an empty caption, and the failure must be logged under TfrmMain.FormCreate.
    std::memcpy(record.windowTitle, "4G5Z", 4);
    installation.write(QStringLiteral("sysinfo.qv"), fixtures::sysInfoFile(record));

    Terminal terminal(installation.binDir());
    EXPECT_TRUE(terminal.start.ready());
    EXPECT_TRUE(terminal.window->windowTitle().isEmpty());
    EXPECT_TRUE(todaysLog().contains(QStringLiteral(" Log: TfrmMain.FormCreate"))) << todaysLog().toStdString();
}

TEST_F(MainWindowTest, ATruncatedFileLeavesTheRecordEmpty)
{
    TSysInfoRecord record{};
    fixtures::setText(record.windowTitle, QStringLiteral("cut short"));
    // The file is cut to its first 2000 bytes, so the record is incomplete. The whole record must
    // then be dropped, which leaves the title empty even though it was set, and a damaged-file
    // entry must be logged.
    installation.write(QStringLiteral("sysinfo.qv"), fixtures::sysInfoFile(record).left(2000));

    Terminal terminal(installation.binDir());
    EXPECT_TRUE(terminal.start.ready());
    EXPECT_TRUE(terminal.window->windowTitle().isEmpty());
    EXPECT_TRUE(todaysLog().contains(QStringLiteral("TfrmMain.FormCreate: damaged file"))) << todaysLog().toStdString();
}

TEST_F(MainWindowTest, DarkSkinComesFromTheOperatorsSettings)
{
    installation.write(QStringLiteral("sysinfo.qv"), fixtures::sysInfoFile(TSysInfoRecord{}));
    // skins=1 gives the dark skin, while skins=2 and an empty Custom.ini both give the light one.
    // The section name is used exactly as the settings file spells it. Each pass builds and
    // destroys its own Terminal, so every case starts afresh.
    for (const auto &[content, dark] : {std::pair{"[nomal]\nskins=1\n", true}, std::pair{"[nomal]\nskins=2\n", false},
                                        std::pair{"", false}}) {
        installation.write(QStringLiteral("Custom.ini"), content);
        Terminal terminal(installation.binDir());
        EXPECT_EQ(terminal.window->darkSkin(), dark) << content;
        EXPECT_EQ(DarkSkin(), dark) << content;
        const QWidget &livePage = *terminal.window->TabSheSSX->widget(0);
        // The first page of TabSheSSX counts as dark only when it fills its background and its
        // Window colour is black.
        EXPECT_EQ(livePage.autoFillBackground() && livePage.palette().color(QPalette::Window) == Qt::black, dark)
            << "the live-line page is dark too: " << content;
    }
}

TEST_F(MainWindowTest, SpeaksTheLanguageTheUserChoseAndDropsItWhenClosed)
{
    installation.write(QStringLiteral("sysinfo.qv"), fixtures::sysInfoFile(TSysInfoRecord{}));
    // The language pack built with the tests is copied in, because the start looks for it in the
    // installation.
    ASSERT_TRUE(QFile::copy(BuiltFile(QStringLiteral("LGpack.lg")), installation.file(QStringLiteral("LGpack.lg"))));
    // LG=2 selects English here, as the check against TLanguage::English below shows.
    installation.write(QStringLiteral("zor.ini"), "[user]\nLG=2\n");
    {
        Terminal terminal(installation.binDir());
        ASSERT_NE(Language, nullptr);
        EXPECT_EQ(Language->languageIndex(), TLanguage::English);
        EXPECT_EQ(LanguageText(1111), "Notice");
        EXPECT_EQ(terminal.window->actNewBill->text(), QStringLiteral("New order")) << "the window speaks it from the start";
    }
    EXPECT_EQ(Language, nullptr);
    EXPECT_EQ(LanguageText(1111), "");
}

TEST_F(MainWindowTest, TheLanguageMenuSwitchesTheWindowAndTheNextStartKeepsIt)
{
    installation.write(QStringLiteral("sysinfo.qv"), fixtures::sysInfoFile(TSysInfoRecord{}));
    ASSERT_TRUE(QFile::copy(BuiltFile(QStringLiteral("LGpack.lg")), installation.file(QStringLiteral("LGpack.lg"))));
    {
        Terminal terminal(installation.binDir());
        TfrmMain &window = *terminal.window;
        auto *newOrder = window.findChild<QAction *>(QStringLiteral("actNewBill"));
        auto *english = window.findChild<QAction *>(QStringLiteral("actLanguage2"));
        ASSERT_NE(english, nullptr);
        // With no zor.ini written, the first language menu entry starts out checked.
        EXPECT_TRUE(window.findChild<QAction *>(QStringLiteral("actLanguage0"))->isChecked());
        const QString caption = window.windowTitle();
        english->trigger();
        EXPECT_EQ(newOrder->text(), QStringLiteral("New order"));
        EXPECT_EQ(window.windowTitle(), caption) << "the window keeps its own caption";
        const QTableWidget &products = *window.ADVColGProduct;
        // After the switch, every column must be at least as wide as its header text in the
        // header's font, so the longer English headers are not cut off.
        for (int column = 0; column < products.columnCount(); ++column) {
            const QString header = products.horizontalHeaderItem(column)->text();
            EXPECT_GE(products.columnWidth(column), products.horizontalHeader()->fontMetrics().horizontalAdvance(header))
                << qPrintable(header);
        }
        EXPECT_EQ(LanguageText(1111), QStringLiteral("Notice"));
        EXPECT_TRUE(english->isChecked());
    }
    // The test writes no zor.ini, yet a second start in the same installation comes up in English,
    // so the first start must have saved the menu choice.
    Terminal again(installation.binDir());
    EXPECT_EQ(Language->languageIndex(), TLanguage::English);
}

TEST_F(MainWindowTest, EveryCaptionComesInTheChosenLanguage)
{
    installation.write(QStringLiteral("sysinfo.qv"), fixtures::sysInfoFile(TSysInfoRecord{}));
    ASSERT_TRUE(QFile::copy(BuiltFile(QStringLiteral("LGpack.lg")), installation.file(QStringLiteral("LGpack.lg"))));
    installation.write(QStringLiteral("zor.ini"), "[user]\nLG=2\n");
    Terminal terminal(installation.binDir());
    TfrmMain &window = *terminal.window;
    const QString caption = window.windowTitle();
    // ApplyLanguage is applied a second time on top of what the start already did. The main
    // window's caption must survive it.
    ApplyLanguage(window);
    EXPECT_EQ(window.windowTitle(), caption) << "the main window keeps its own caption";

    // Every action that has an object name needs English text. Actions without a name are not
    // checked.
    for (const QAction *action : window.findChildren<QAction *>()) {
        const bool named = !action->objectName().isEmpty();
        EXPECT_FALSE(named && action->text().isEmpty()) << action->objectName().toStdString() << " has no English text";
    }
    EXPECT_EQ(window.actNewBill->text(), QStringLiteral("New order"));
    EXPECT_EQ(window.RzPageControl1->tabText(0), QStringLiteral("Open orders"));
    EXPECT_EQ(window.pgcntrlTicker->tabText(1), QStringLiteral("K-line"));
    EXPECT_EQ(window.pnlquery->cbbstype->itemText(2), QStringLiteral("All"));
    EXPECT_EQ(window.pnlquery->btnQuery->text(), QStringLiteral("Query"));
    EXPECT_EQ(window.periodButtons.front()->text(), QStringLiteral("M1")) << "period names stay as they are";
}

}  // namespace
