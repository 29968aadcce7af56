/*
 * Tests the risk-notice dialog TfrmFXGZS. It reads fxgz.rtf from the folder it is given, shows the
 * text in a read-only box, takes its caption from the current language, and is opened modally and
 * deleted by the TMiddle form registry. ShippedLanguage points the global Language at a TLanguage
 * over the built pack for the length of one test and sets it back to null afterwards, so tests
 * that do not create one run with no language object.
 */
#include "shell/ULanguage.h"
#include "shell/ui/ShellForms.h"
#include "shell/ui/UFXGZS.h"
#include "shell/ui/UMiddle.h"
#include "tests/support/TempInstallation.h"
#include "tests/support/TestPaths.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

QByteArray WordPadNotice()
{
    // The sample notice from the test sources. Empty bytes are returned if the file cannot be
    // opened.
    QFile file(TestSource(QStringLiteral("shell/data/fxgz.rtf")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The shipped pack as the program's language while a test runs.
class ShippedLanguage {
public:
    ShippedLanguage()
        : language(TLanguage::SimplifiedChinese, BuiltFile(QStringLiteral("LGpack.lg")))
    {
        // The global is set only after the member is built and is cleared in the destructor, so it
        // never points at a dead object. Copying is deleted because each copy's destructor would
        // clear the global while another copy still exists.
        Language = &language;
    }
    ~ShippedLanguage() { Language = nullptr; }
    ShippedLanguage(const ShippedLanguage &) = delete;
    ShippedLanguage &operator=(const ShippedLanguage &) = delete;

    TLanguage language;
};

class RiskNoticeTest : public testing::Test {
protected:
    TempInstallation installation;
};

TEST_F(RiskNoticeTest, ShowsTheTextOfTheInstallationsNotice)
{
    installation.write(QStringLiteral("fxgz.rtf"), WordPadNotice());
    TfrmFXGZS window(installation.binDir());
    window.show();

    // The box shows the RTF converted to plain text, with both scroll bars always on, and the
    // title label must end above the top of the box.
    EXPECT_EQ(window.Richedt->toPlainText(), QStringLiteral("风险告知书\n"
                                                            "1.\t投资有风险，入市需谨慎。\n"
                                                            "2.\tTrading involves risk: you may lose {all} of "
                                                            "your stake.\n"));
    EXPECT_TRUE(window.Richedt->isReadOnly());
    EXPECT_EQ(window.Richedt->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(window.Richedt->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_LT(window.lblTitle->geometry().bottom(), window.Richedt->geometry().top());
}

TEST_F(RiskNoticeTest, WithoutTheFileTheBoxStaysEmpty)
{
    // With no fxgz.rtf present, the box stays empty and the title keeps its built-in caption,
    // because Language is null here.
    TfrmFXGZS window(installation.binDir());
    window.show();

    EXPECT_EQ(window.Richedt->toPlainText(), "");
    EXPECT_EQ(window.lblTitle->text(), QStringLiteral("风险告知书"));  // no language object yet
}

TEST_F(RiskNoticeTest, TheShippedPackCaptionsItInTheLanguageOfEachShowing)
{
    const ShippedLanguage shipped;
    ASSERT_TRUE(shipped.language.loaded());
    TfrmFXGZS window(installation.binDir());
    const QList<std::pair<int, QString>> captions = {{TLanguage::English, QStringLiteral("Risk notice")},
                                                     {TLanguage::TraditionalChinese, QStringLiteral("風險告知書")},
                                                     {TLanguage::SimplifiedChinese, QStringLiteral("风险告知书")}};
    // The caption is read again on each show(), so switching the language between showings changes
    // both the window title and the label.
    for (const auto &[language, caption] : captions) {
        Language->SetLanguage(language);
        window.show();
        EXPECT_EQ(window.windowTitle(), caption);
        EXPECT_EQ(window.lblTitle->text(), caption);
        window.hide();
    }
}

TEST_F(RiskNoticeTest, TheRegistryOpensItModallyAndFreesIt)
{
    RegisterShellForms();
    QPointer<QDialog> opened;
    // The timer fires inside the modal loop that ShowForm runs. OpenForm must return that same
    // open dialog, which has to be the active modal widget, and accepting it ends the loop.
    QTimer::singleShot(0, [&opened] {
        opened = TMiddle::instance().OpenForm(FormName::FXGZS);
        EXPECT_NE(qobject_cast<TfrmFXGZS *>(opened.data()), nullptr);
        EXPECT_EQ(QApplication::activeModalWidget(), opened.data());
        if (opened)
            opened->accept();
    });
    TMiddle::instance().ShowForm(FormName::FXGZS);

    // The QPointer is null once ShowForm returns, which shows the registry deleted the dialog
    // after it closed.
    EXPECT_TRUE(opened.isNull());
}

}  // namespace
