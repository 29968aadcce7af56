/*
 * The login dialog: a frameless, fixed-size window that is moved by dragging its picture and holds
 * fields for account kind, id, password, language, agreement and channel. FormShow fills it from
 * Custom.ini and zor.ini. btnLoginClick checks the input, loads the chosen kind's system
 * information and runs TDM::login, then LoadAccount, on a jthread; that thread reports progress
 * and its end through queued calls to the GUI thread. loginEnded accepts the dialog and emits
 * loggedIn with the account packet. done refuses to close while a login runs, and FormClose stores
 * the choices.
 */
#include "serverlink/ui/ULogin.h"

#include "serverlink/UDM.h"
#include "serverlink/USession.h"
#include "serverlink/ui/UCreateUser.h"
#include "shell/IniFile.h"
#include "shell/Installation.h"
#include "shell/RunLog.h"
#include "shell/ULanguage.h"
#include "shell/ui/UMiddle.h"
#include "shell/ui/WindowLanguage.h"
#include "sysinfo/SysInfo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFrame>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QUrl>

namespace {

const QString kUser = QStringLiteral("user");
const QString kNormal = QStringLiteral("nomal");
// Index into SysInfoImages of the picture shown behind the window.
constexpr int kLoginPicture = 1;
// Stored in SysInfo.channelType when no channel is chosen.
constexpr quint8 kNoChannel = 255;
// Language text for a missing agreement; agreementToggled compares against it to clear only this
// message.
constexpr int kAgreementNeededText = 3200;

QLabel *makeLabel(QWidget *parent, const char *name, const QString &text, const QRect &geometry)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(geometry);
    return label;
}

template <typename Widget>
Widget *place(Widget *widget, const char *name, const QRect &geometry)
{
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(geometry);
    return widget;
}

QComboBox *makeList(QWidget *parent, const char *name, const QStringList &items, const QRect &geometry)
{
    auto *box = place(new QComboBox(parent), name, geometry);
    for (qsizetype i = 0; i < items.size(); ++i)
        box->addItem(items[i], QString::number(i));
    return box;
}

}  // namespace

TfrmLogin::TfrmLogin(TDM &dataModule, const QString &folder, QWidget *parent)
    : TfrmParent(parent)
    , dm(dataModule)
    , installDir(folder)
    , zorIni(std::make_unique<IniFile>(QDir(folder).filePath(QStringLiteral("zor.ini"))))
    , customIni(std::make_unique<IniFile>(InstalledFile(folder, QStringLiteral("Custom.ini"))))
{
    setObjectName(FormName::Login);
    SetTag(*this, kUntranslatedTag);
    setWindowTitle(QStringLiteral("登录"));
    setWindowFlag(Qt::FramelessWindowHint);
    setFixedSize(400, 300);
    buildControls();
}

TfrmLogin::~TfrmLogin()
{
    stopLoginThread();
}

void TfrmLogin::buildControls()
{
    // setFixedSize ran before this call, so rect() is 400 by 300 and the picture covers the whole
    // window.
    img1 = makeLabel(this, "img1", QString(), rect());
    img1->setScaledContents(true);
    // A press on the picture starts a drag and moves with the left button held drag the window
    // (see eventFilter).
    img1->installEventFilter(this);
    SetTag(*img1, kUntranslatedTag);  // a picture
    // A dark ground under the fields, so that the picture's own texts never show through them.
    auto *fieldsGround = new QFrame(this);
    fieldsGround->setObjectName(QStringLiteral("pnlFields"));
    fieldsGround->setGeometry(45, 62, 310, 152);
    fieldsGround->setStyleSheet(QStringLiteral("QFrame#pnlFields { background-color: rgba(0, 0, 0, 220); border-radius: 6px; }"));
    setStyleSheet(QStringLiteral("QLabel#lblType, QLabel#lblCustID, QLabel#lblPassword, QLabel#lblLG, QCheckBox#bxSave,"
                                 " QLabel#lblFX { color: white; }"));

    makeLabel(this, "lblType", QStringLiteral("账户类型"), {60, 70, 80, 22});
    cbbType = makeList(this, "cbbType", {QStringLiteral("模拟账户"), QStringLiteral("真实账户")}, {150, 70, 170, 24});
    makeLabel(this, "lblCustID", QStringLiteral("账户ID"), {60, 100, 80, 22});
    edtCustID = place(new QLineEdit(this), "edtCustID", {150, 100, 170, 24});
    makeLabel(this, "lblPassword", QStringLiteral("密码"), {60, 130, 80, 22});
    edtpassword = place(new QLineEdit(this), "edtpassword", {150, 130, 170, 24});
    edtpassword->setEchoMode(QLineEdit::Password);
    makeLabel(this, "lblLG", QStringLiteral("语言"), {60, 160, 80, 22});
    cbbLG = makeList(this, "cbbLG", {QStringLiteral("中文简体"), QStringLiteral("中文繁體"), QStringLiteral("English")}, {150, 160, 170, 24});
    SetTag(*cbbLG, kUntranslatedTag);  // the languages name themselves

    bxSave = place(new QCheckBox(QStringLiteral("记住账户"), this), "bxSave", {60, 190, 90, 20});
    bxSave->setChecked(true);
    // The box has no text of its own; clicking the label beside it opens the agreement window
    // without ticking the box.
    ChbFX = place(new QCheckBox(this), "ChbFX", {160, 190, 18, 20});
    lblFX = makeLabel(this, "lblFX", QStringLiteral("已同意风险告知书"), {180, 190, 172, 20});
    lblFX->setCursor(Qt::PointingHandCursor);
    lblFX->installEventFilter(this);
    lblRegister = makeLabel(this, "lblRegister", QStringLiteral("模拟账户注册"), {150, 38, 240, 20});
    lblRegister->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblRegister->setStyleSheet(QStringLiteral("color: red; text-decoration: underline;"));
    lblRegister->setCursor(Qt::PointingHandCursor);
    lblRegister->installEventFilter(this);

    imgSetChannel = makeLabel(this, "imgSetChannel", QStringLiteral("⚙"), {370, 8, 22, 22});
    imgSetChannel->setToolTip(QStringLiteral("设置"));
    SetTag(*imgSetChannel, kUntranslatedTag);  // a picture
    imgSetChannel->setCursor(Qt::PointingHandCursor);
    imgSetChannel->installEventFilter(this);
    lblChannel = makeLabel(this, "lblChannel", QStringLiteral("选择通道"), {200, 10, 70, 22});
    cbbChannel = makeList(this, "cbbChannel", {QStringLiteral("Busi    "), QStringLiteral("Supper"), QStringLiteral("TCP/IP"), QStringLiteral("HTTP")},
                          {270, 10, 95, 22});
    SetTag(*cbbChannel, kUntranslatedTag);
    // The channel chooser stays hidden until the gear picture is clicked.
    lblChannel->hide();
    cbbChannel->hide();

    btnLogin = place(new QPushButton(QStringLiteral("登录"), this), "btnLogin", {100, 215, 90, 26});
    btnCancel = place(new QPushButton(QStringLiteral("取消"), this), "btnCancel", {210, 215, 90, 26});
    btnLogin->setDefault(true);
    lblWebsize = makeLabel(this, "lblWebsize", QString(), {10, 280, 190, 18});
    lblTel = makeLabel(this, "lblTel", QString(), {210, 280, 180, 18});
    // Under the buttons, two lines wide: a refusal or a network failure is read whole.
    lblmsg = makeLabel(this, "lblmsg", QString(), {10, 244, 380, 34});
    lblmsg->setWordWrap(true);
    lblmsg->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    for (QLabel *untranslated : {lblWebsize, lblTel, lblmsg})
        SetTag(*untranslated, kUntranslatedTag);
    lblmsg->setStyleSheet(QStringLiteral("color: red;"));
    lblmsg->hide();
    lblWebsize->setCursor(Qt::PointingHandCursor);
    lblWebsize->installEventFilter(this);

    connect(btnLogin, &QPushButton::clicked, this, &TfrmLogin::btnLoginClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmLogin::reject);
    // Enter in the password field logs in.
    connect(edtpassword, &QLineEdit::returnPressed, btnLogin, &QPushButton::click);
    // activated fires only on the user's choice, so FormShow's setCurrentIndex does not switch the
    // language.
    connect(cbbLG, &QComboBox::activated, this, &TfrmLogin::cbbLGChange);
    connect(ChbFX, &QCheckBox::toggled, this, &TfrmLogin::agreementToggled);
}

// Ticked, the agreement is no longer marked as missing.
void TfrmLogin::agreementToggled(bool agreed)
{
    if (!agreed)
        return;
    lblFX->setStyleSheet(QString());
    // Only the agreement message is cleared; any other message stays.
    if (lblmsg->text() == LanguageText(kAgreementNeededText))
        lblmsg->clear();
}

void TfrmLogin::FormShow()
{
    TfrmParent::FormShow();
    lblWebsize->setText(customIni->ReadString(kNormal, QStringLiteral("websize")));
    lblTel->setText(customIni->ReadString(kNormal, QStringLiteral("tel")));
    // Without a Language object the first entry is shown.
    cbbLG->setCurrentIndex(Language ? Language->languageIndex() : 0);
    // When no agreement is needed, both controls are hidden and the box is ticked, so
    // btnLoginClick's check passes.
    if (!customIni->ReadBool(kNormal, QStringLiteral("NeedAgreeFX"), false)) {
        ChbFX->hide();
        lblFX->hide();
        ChbFX->setChecked(true);
    }
    // Overrides the ticked default from buildControls; a missing key means not saved.
    bxSave->setChecked(zorIni->ReadBool(kUser, QStringLiteral("save"), false));
    if (bxSave->isChecked()) {
        // Without a saved kind the index becomes -1, which leaves no kind chosen.
        cbbType->setCurrentIndex(zorIni->ReadInteger(kUser, QStringLiteral("usertype"), -1));
        edtCustID->setText(zorIni->ReadString(kUser, QStringLiteral("userID")));
    }
    // The channel is restored whether or not the account is saved.
    cbbChannel->setCurrentIndex(zorIni->ReadInteger(kUser, QStringLiteral("index"), -1));
    // The picture is set only when the list has at least two images.
    if (SysInfoImages.size() > kLoginPicture)
        img1->setPixmap(QPixmap::fromImage(SysInfoImages[kLoginPicture]));
    if (const QScreen *screen = this->screen())
        move(screen->geometry().center() - rect().center());
}

bool TfrmLogin::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (watched == img1)
            dragStart = mouse->globalPosition().toPoint() - frameGeometry().topLeft();
        else if (watched == lblFX)
            TMiddle::instance().ShowForm(FormName::FXGZS);
        else if (watched == lblRegister)
            TMiddle::instance().ShowFormWith(FormName::CreateUser, QVariant::fromValue<QObject *>(this));
        else if (watched == imgSetChannel) {
            lblChannel->setVisible(!lblChannel->isVisible());
            cbbChannel->setVisible(!cbbChannel->isVisible());
        } else if (watched == lblWebsize && !lblWebsize->text().isEmpty())
            QDesktopServices::openUrl(QUrl::fromUserInput(lblWebsize->text()));
    } else if (event->type() == QEvent::MouseMove && watched == img1) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->buttons() & Qt::LeftButton)
            move(mouse->globalPosition().toPoint() - dragStart);
    }
    // Every event is passed on, including those handled above.
    return TfrmParent::eventFilter(watched, event);
}

void TfrmLogin::btnLoginClick()
{
    // lblmsg starts hidden; the first attempt shows it.
    lblmsg->clear();
    lblmsg->show();
    if (!ChbFX->isChecked()) {
        lblFX->setStyleSheet(QStringLiteral("color: red;"));
        lblmsg->setText(LanguageText(kAgreementNeededText));
        return;
    }
    if (edtCustID->text().isEmpty()) {
        lblmsg->setText(LanguageText(2016));
        edtCustID->setFocus();
        return;
    }
    if (edtpassword->text().isEmpty()) {
        lblmsg->setText(LanguageText(2017));
        edtpassword->setFocus();
        return;
    }
    // The id is trimmed and upper-cased, so " ab1 " becomes "AB1".
    LoginUserID = edtCustID->text().trimmed().toUpper();
    if (cbbType->currentIndex() < 0)
        throw std::runtime_error("no account type is chosen");
    // Data "1" means a real account; any other item means practice.
    const bool simulate = cbbType->currentData().toString() != QLatin1String("1");
    // No selection becomes kNoChannel; otherwise the index is the channel type.
    SysInfo.channelType = cbbChannel->currentIndex() < 0 ? kNoChannel : quint8(cbbChannel->currentIndex());
    setMNlogin(simulate);
    // Joins any earlier login thread before starting a new one.
    stopLoginThread();
    startLoginThread(LoginUserID, edtpassword->text().trimmed(), simulate);
}

// The account kind's own system information, when the installation has it.
void TfrmLogin::setMNlogin(bool simulate)
{
    try {
        const QString path = InstalledFile(installDir, simulate ? QStringLiteral("sysinfomn.qv") : QStringLiteral("sysinfo.qv"));
        if (!QFileInfo::exists(path))
            return;
        TSysInfoRecord record{};
        if (LoadSysInfo(path, record) != SysInfoLoad::Loaded)
            throw std::runtime_error(("cannot read " + path).toStdString());
        SysInfo = record;
        SysInfoPath = path;
        emit sysInfoChanged();
    } catch (const std::exception &error) {
        WriteLog(QStringLiteral("TfrmLogin.setMNlogin") + ErrorText(error));
    }
}

void TfrmLogin::startLoginThread(const QString &userId, const QString &password, bool simulate)
{
    // The session is marked down and the buttons are disabled before the thread starts.
    SessionAlive = 0;
    setButtonsEnabled(false);
    loginFinished = false;
    const QPointer<TfrmLogin> window(this);
    // Progress is posted to the GUI thread, and the label is touched only if the window still
    // exists.
    const auto showProgress = [window](const QString &text) {
        QMetaObject::invokeMethod(window.data(), [window, text] {
            if (window)
                window->lblmsg->setText(text);
        }, Qt::QueuedConnection);
    };
    // The thread works on copies of the id and password. LoadAccount runs only after a successful
    // login, and an exception becomes a failed outcome that is logged.
    loginThread = std::make_unique<std::jthread>([this, window, showProgress, userId, password, simulate] {
        TDM::LoginOutcome outcome;
        QByteArray account;
        try {
            outcome = dm.login(userId, password, simulate, showProgress);
            if (outcome.ok)
                account = dm.LoadAccount();
        } catch (const std::exception &error) {
            outcome = {false, ErrorText(error)};
            WriteLog(QStringLiteral("Tlogin.Execute") + outcome.message);
        }
        // Queued with the window as context, so loginEnded runs on the GUI thread.
        QMetaObject::invokeMethod(window.data(), [this, outcome, account] { loginEnded(outcome.ok, outcome.message, account); },
                                  Qt::QueuedConnection);
    });
}

void TfrmLogin::loginEnded(bool ok, const QString &message, const QByteArray &account)
{
    loginFinished = true;
    // The thread has posted this call as its last step, so the join waits at most for its return.
    stopLoginThread();
    if (!ok) {
        lblmsg->setText(message);
        // A login that got past the server but failed its base-data load returns not ok, so the
        // flag is cleared here even though TDM::login had set it.
        SessionAlive = 0;
        setButtonsEnabled(true);
        return;
    }
    // Set before accept(), so FormClose saves the account and emits closedLoggedIn.
    SessionAlive = 1;
    emit loggedIn(account);
    accept();
}

void TfrmLogin::stopLoginThread()
{
    if (!loginThread)
        return;
    loginThread->request_stop();
    // The thread's body takes no stop token, so this waits until the login call returns.
    loginThread->join();
    loginThread.reset();
}

void TfrmLogin::setButtonsEnabled(bool enabled)
{
    btnLogin->setEnabled(enabled);
    btnCancel->setEnabled(enabled);
}

void TfrmLogin::cbbLGChange(int index)
{
    if (!Language)
        return;
    SwitchLanguage(index);
    // Re-applies the texts to this window; other windows hear through languageChanged.
    ApplyLanguage(*this);
    emit languageChanged();
}

void TfrmLogin::OnAccountRegistered()
{
    edtCustID->setText(RegisteredUserID);
    edtpassword->setText(RegisteredPassword);
    // Index 0 is the practice kind, the kind the new account belongs to.
    cbbType->setCurrentIndex(0);
}

// The window is not closed while its login thread works: it ends within the channel's time-out.
void TfrmLogin::done(int result)
{
    // While a login runs every close is refused, Cancel included.
    if (LoggingIn())
        return;
    FormClose();
    TfrmParent::done(result);
}

void TfrmLogin::FormClose()
{
    // -1 is stored when no channel is chosen.
    zorIni->WriteInteger(kUser, QStringLiteral("index"), cbbChannel->currentIndex());
    zorIni->WriteBool(kUser, QStringLiteral("save"), bxSave->isChecked());
    // The language is the user's choice whatever became of the login.
    zorIni->WriteInteger(kUser, QStringLiteral("LG"), cbbLG->currentIndex());
    // The kind and id are stored only after a successful login with saving ticked.
    if (SessionAlive && bxSave->isChecked()) {
        zorIni->WriteInteger(kUser, QStringLiteral("usertype"), cbbType->currentIndex());
        zorIni->WriteString(kUser, QStringLiteral("userID"), edtCustID->text());
    }
    stopLoginThread();
    // closedLoggedIn is emitted only when the window closes with a live session.
    if (SessionAlive)
        emit closedLoggedIn();
}

void RegisterLoginForm(TDM &dm, const QString &installDir, std::function<void(TfrmLogin &)> connectWindow)
{
    // dm is held by reference, so it must outlive every window this factory makes. connectWindow
    // lets the caller wire each new window's signals.
    TMiddle::instance().RegisterForm(FormName::Login, FormEntry{[&dm, installDir, connectWindow](const QVariant &) -> QDialog * {
        auto *window = new TfrmLogin(dm, installDir);
        if (connectWindow)
            connectWindow(*window);
        return window;
    }, {}, false});
    // The registration window is registered with the same install folder.
    RegisterCreateUserForm(installDir);
}
