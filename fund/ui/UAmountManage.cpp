/*
 * Builds the fund-management window and registers it with the shell's form list. The constructor
 * makes a web view with a profile of its own, maximises the window and sends new-window requests
 * into the same view. FormShow works out the address each time the window is shown, then loads it
 * or shows a language text in its place. RegisterAmountManageForm hands TMiddle a factory that
 * builds a fresh window from the current setting.
 */
#include "fund/ui/UAmountManage.h"

#include "fund/FundAddress.h"
#include "shell/Installation.h"
#include "shell/RunLog.h"
#include "shell/ULanguage.h"
#include "shell/ui/UMiddle.h"
#include "shell/ui/WindowLanguage.h"

#include <QCoreApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <unistd.h>

#include <utility>

namespace {

constexpr int kAmountManageTag = 5003;
constexpr int kNoPageText = 2031;

// A profile without a storage name keeps cookies and cache in memory only.
QWebEngineView *viewWithOwnProfile(QWidget *window)
{
    auto *view = new QWebEngineView(window);
    auto *profile = new QWebEngineProfile(window);
    // The page is parented to the view, so deleting the view in the destructor deletes the page
    // with it.
    view->setPage(new QWebEnginePage(profile, view));
    return view;
}

}  // namespace

TfrmAmountManage::TfrmAmountManage(QString scrambledAddress, QWidget *parent)
    : TfrmParent(parent)
    , EmbeddedWB1(viewWithOwnProfile(this))
    , m_scrambledAddress(std::move(scrambledAddress))
{
    setObjectName(QStringLiteral("frmAmountManage"));
    SetTag(*this, kAmountManageTag);
    setWindowTitle(QStringLiteral("出入金管理"));
    // Screen-sized as well: window managers may leave a dialog at its own size whatever state it
    // asks for.
    if (const QScreen *shownOn = screen())
        resize(shownOn->availableGeometry().size());
    setWindowState(Qt::WindowMaximized);
    EmbeddedWB1->setObjectName(QStringLiteral("EmbeddedWB1"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(EmbeddedWB1);

    // Only the requested address is taken; the request is never opened in a page of its own, so
    // the window keeps a single page.
    connect(EmbeddedWB1->page(), &QWebEnginePage::newWindowRequested, this,
            [this](QWebEngineNewWindowRequest &request) { EmbeddedWB1->setUrl(request.requestedUrl()); });
}

// The page goes before its profile: the view (and the page in it) first, the profile with the
// window's other children.
TfrmAmountManage::~TfrmAmountManage()
{
    delete EmbeddedWB1;
}

void TfrmAmountManage::FormShow()
{
    TfrmParent::FormShow();
    QUrl address;
    // A DecodeError or other standard exception is logged and leaves `address` empty, so the
    // fallback text is shown instead of the window failing.
    try {
        address = FundPageAddress(m_scrambledAddress, SysInfo);
    } catch (const std::exception &error) {
        WriteLog(QStringLiteral("application Err:") + ErrorText(error));
    }
    if (address.isEmpty())
        EmbeddedWB1->setHtml(QStringLiteral("<p>%1</p>").arg(LanguageText(kNoPageText).toHtmlEscaped()));
    else
        EmbeddedWB1->setUrl(address);
}

void PrepareWebEngine()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The variable is set only when it is empty, so a value already in the environment is kept.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

void RegisterAmountManageForm(std::function<QString()> scrambledAddress)
{
    TMiddle::instance().RegisterForm(
        FormName::AmountManage,
        FormEntry{[address = std::move(scrambledAddress)](const QVariant &) -> QDialog * {
                      return new TfrmAmountManage(address());
                  },
                  {}, false});
}
