/*
 * Builds the launcher window, fills its footer and pictures from "sysinfo.qv", and runs the update
 * on a worker thread once the window is shown. The constructor lays out the widgets and reads the
 * record. showEvent centres the window and starts a one-second single-shot timer, but only when
 * the record was found and no run has begun. The timer builds the settings and an observer, then
 * starts the run on a jthread. The observer's callbacks queue every widget change onto the
 * window's thread. When the run ends, updateEnded joins the thread and starts the terminal,
 * straight away or after the unreachable-server notice, and finished is emitted after every start
 * attempt.
 */
#include "launcher/ui/UUpdate.h"

#include "launcher/UpdateRun.h"
#include "shell/IniFile.h"
#include "shell/RunLog.h"
#include "sysinfo/SysInfo.h"

#include <QDir>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QProcess>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>

namespace {

// Positions in the picture list that LoadImages returns: the first picture becomes the window
// icon, the fourth the background.
enum PictureIndex { ApplicationIcon = 0, LauncherPicture = 3 };

// Long enough to read the two lines of the notice.
constexpr int kNoticeMilliseconds = 3000;

}  // namespace

// The widgets are placed from height() after setFixedSize, so in the 575×384 window lblCopy sits
// at y 332 (22 high), lblmsg at 354 (20 high), the bar at 376 (8 high) and the notice at 272 (52
// high).
TFrmUpdate::TFrmUpdate(const Installation &where)
    : QWidget(nullptr, Qt::FramelessWindowHint)
    , installation(where)
    , tmr1(new QTimer(this))
{
    setWindowTitle(QStringLiteral("自动更新"));
    setFixedSize(575, 384);
    imgRUpdate = new QLabel(this);
    imgRUpdate->setGeometry(rect());
    imgRUpdate->setScaledContents(true);
    lblCopy = new QLabel(this);
    lblCopy->setAlignment(Qt::AlignCenter);
    lblCopy->setGeometry(0, height() - 52, width(), 22);
    lblmsg = new QLabel(this);
    lblmsg->setAlignment(Qt::AlignCenter);
    lblmsg->setGeometry(0, height() - 30, width(), 20);
    // The footer lines stand on a dark band: readable over a dark picture as over a light one.
    for (QLabel *footer : {lblCopy, lblmsg})
        footer->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 140); color: white;"));
    lblNotice = new QLabel(this);
    lblNotice->setAlignment(Qt::AlignCenter);
    lblNotice->setGeometry(24, height() - 112, width() - 48, 52);
    // Readable over any installation's picture.
    lblNotice->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 180); color: white; border-radius: 4px; font-size: 14px;"));
    lblNotice->setText(QStringLiteral("无法连接更新服务器，将启动已安装的版本。\n"
                                      "Update server unreachable; starting the installed version."));
    lblNotice->hide();
    ProBar = new QProgressBar(this);
    ProBar->setGeometry(0, height() - 8, width(), 8);
    ProBar->setTextVisible(false);
    ProBar->hide();
    tmr1->setSingleShot(true);
    tmr1->setInterval(1000);
    connect(tmr1, &QTimer::timeout, this, &TFrmUpdate::tmr1Timer);
    // Runs before show(): when the file is missing, the box appears modally and sysInfoFound stays
    // false, which both ready() and showEvent read.
    ShowSysInfo();
}

TFrmUpdate::~TFrmUpdate() = default;

void TFrmUpdate::ShowSysInfo()
{
    const QString path = installation.FileToRead(QStringLiteral("sysinfo.qv"));
    TSysInfoRecord record{};
    // Only a missing file stops the launcher; any other load result goes on to the footer and
    // pictures.
    if (LoadSysInfo(path, record) == SysInfoLoad::Missing) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("提示"), QStringLiteral("找不到") + path + QStringLiteral("文件，更新程序无法启动"));
        box.exec();
        return;
    }
    // Set before the decoding below, so a field or picture that throws is only logged and the
    // update still runs, with the plain look.
    sysInfoFound = true;
    try {
        lblCopy->setText(DecodeField(record.footerText));
        const QList<QImage> pictures = LoadImages(path);
        // Three pictures or fewer: the launcher keeps its plain look.
        if (pictures.size() > LauncherPicture) {
            setWindowIcon(QIcon(QPixmap::fromImage(pictures[ApplicationIcon])));
            imgRUpdate->setPixmap(QPixmap::fromImage(pictures[LauncherPicture]));
        }
    } catch (const std::exception &error) {
        WriteLog(QStringLiteral("TFrmUpdate.FormShow") + ErrorText(error));
    }
}

void TFrmUpdate::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (const QScreen *screen = this->screen())
        move(screen->geometry().center() - rect().center());
    // The updateThread check keeps a second show from starting a second run.
    if (sysInfoFound && !updateThread)
        tmr1->start();
}

void TFrmUpdate::tmr1Timer()
{
    // When reading fails, only installDir is filled in; the rest keeps its defaults, such as an
    // empty host and manifest name and port 0.
    UpdateSettings settings;
    try {
        TSysInfoRecord record{};
        // The constructor already found the file, so this load's result is not checked; a record
        // that fails to decode throws into the catch below.
        LoadSysInfo(installation.FileToRead(QStringLiteral("sysinfo.qv")), record);
        settings = UpdateSettings::For(installation, record, IniFile(installation.FileToRead(QStringLiteral("Custom.ini"))));
    } catch (const std::exception &error) {
        WriteLog(QStringLiteral("TFrmUpdate.tmr1Timer") + ErrorText(error));
        settings.installDir = installation.userDir;
    }
    // The observer is called on the worker thread, and widgets belong to the window's thread, so
    // each change is posted as a queued call on this window.
    const auto onWindow = [this](std::function<void()> change) { QMetaObject::invokeMethod(this, std::move(change), Qt::QueuedConnection); };
    UpdateObserver observer{
        [onWindow, this](const QString &text) { onWindow([this, text] { lblmsg->setText(text); }); },
        [onWindow, this](qint64 size) {
            onWindow([this, size] {
                // QProgressBar takes int, so both the size and the count are clamped: for a 3 GiB
                // file the range is INT_MAX and the bar shows full after about 2 GiB.
                ProBar->setRange(0, int(std::min<qint64>(size, INT_MAX)));
                ProBar->setValue(0);
                ProBar->show();
            });
        },
        [onWindow, this](qint64 received) { onWindow([this, received] { ProBar->setValue(int(std::min<qint64>(received, INT_MAX))); }); },
        [onWindow, this] { onWindow([this] { ProBar->setValue(0); }); },
    };
    // Settings, observer and poster are copied into the thread. The jthread is owned by the
    // window, so destroying the window joins the run.
    updateThread = std::make_unique<std::jthread>([this, settings, observer, onWindow] {
        const UpdateOutcome outcome = UpdateRun(settings, observer).Run();
        // Hands the outcome back to the window's thread, where updateEnded runs.
        onWindow([this, outcome] { updateEnded(outcome); });
    });
}

void TFrmUpdate::updateEnded(UpdateOutcome outcome)
{
    // Posting the outcome is the thread's last step, so this join waits at most for that lambda to
    // return.
    updateThread->join();
    if (outcome == UpdateOutcome::Checked)
        return startTerminal();
    lblmsg->clear();
    lblNotice->show();
    // Unreachable: the message line is cleared and the notice stays up for kNoticeMilliseconds
    // before the terminal starts.
    QTimer::singleShot(kNoticeMilliseconds, this, &TFrmUpdate::startTerminal);
}

void TFrmUpdate::startTerminal()
{
    // An empty name (no terminal installed) and a failed start are only logged; finished is
    // emitted either way, so the launcher ends.
    const QString terminal = UpdateRun::TerminalProgram(installation.programDir);
    if (terminal.isEmpty()
        || !QProcess::startDetached(QDir(installation.programDir).filePath(terminal), {QStringLiteral("-REDUZ")}, installation.userDir))
        WriteLog(QStringLiteral("TFrmUpdate: cannot start the terminal \"%1\"").arg(terminal));
    emit finished();
}
