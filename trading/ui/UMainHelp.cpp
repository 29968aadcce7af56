// The main window's help: "关于" shows the installation's about text, "使用手册" the manual shipped
// beside the terminal (manual/zh.html, manual/en.html for English), both in windows of their own.

#include "trading/ui/UMain.h"

#include "shell/Installation.h"
#include "shell/ULanguage.h"
#include "shell/ui/MessageBoxes.h"
#include "sysinfo/SysInfo.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Builds a dialog that holds a text browser named "Text" above a Close button. Callers look the
// browser up by that name to fill it. The window is deleted once it closes, so each call makes a
// fresh one.
QDialog *textWindow(QWidget *parent, const QString &name, const QString &caption, QSize size)
{
    auto *window = new QDialog(parent);
    window->setObjectName(name);
    window->setWindowTitle(caption);
    window->setAttribute(Qt::WA_DeleteOnClose);
    auto *browser = new QTextBrowser(window);
    browser->setObjectName(QStringLiteral("Text"));
    // Links in the about text or the manual open outside this window rather than in the browser
    // itself.
    browser->setOpenExternalLinks(true);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, window);
    // Close emits rejected, and rejecting the dialog closes it.
    QObject::connect(buttons, &QDialogButtonBox::rejected, window, &QDialog::reject);
    auto *layout = new QVBoxLayout(window);
    layout->addWidget(browser);
    layout->addWidget(buttons);
    window->resize(size);
    return window;
}

}  // namespace

void TfrmMain::showAbout()
{
    QString about;
    try {
        // If the stored text fails to decode, about stays empty and the window shows only the
        // title.
        about = DecodeField(SysInfo.aboutText);
    } catch (const DecodeError &) {
        // A damaged text shows as none.
    }
    QDialog *window = textWindow(this, QStringLiteral("frmAbout"), QStringLiteral("关于"), QSize(460, 320));
    auto *text = window->findChild<QTextBrowser *>(QStringLiteral("Text"));
    text->setText(titleBase() + QStringLiteral("\n\n") + about);
    window->show();
}

void TfrmMain::openManual()
{
    // Without a Language object, the Chinese manual is used.
    const bool english = Language && Language->languageIndex() == TLanguage::English;
    const QString manual =
        InstalledFile(installFolder, english ? QStringLiteral("manual/en.html") : QStringLiteral("manual/zh.html"));
    // The check comes before any window is built, so a missing manual gives a warning instead of
    // an empty window.
    if (!QFileInfo::exists(manual)) {
        ShowWarning(QStringLiteral("无法打开: ") + manual);
        return;
    }
    QDialog *window = textWindow(this, QStringLiteral("frmManual"), QStringLiteral("使用手册"), QSize(720, 600));
    // Loading through a file URL lets the manual's relative links and images resolve against its
    // own folder.
    window->findChild<QTextBrowser *>(QStringLiteral("Text"))->setSource(QUrl::fromLocalFile(manual));
    window->show();
}
