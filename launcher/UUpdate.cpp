/*
 * Builds the launcher's fixed-size frameless window from a full-size background label and a footer
 * strip near the bottom, then fills them from the installation's sysinfo.qv. When that file does
 * not load, the window keeps its plain look.
 */
#include "UUpdate.h"

#include "SysInfo.h"

#include <QDir>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace {

enum PictureIndex { ApplicationIcon = 0, LauncherPicture = 3 };

}  // namespace

TFrmUpdate::TFrmUpdate(const QString &installDir)
    : QWidget(nullptr, Qt::FramelessWindowHint)
{
    setFixedSize(575, 384);
    background = new QLabel(this);
    background->setGeometry(rect());
    background->setScaledContents(true);
    footer = new QLabel(this);
    footer->setAlignment(Qt::AlignCenter);
    footer->setGeometry(0, height() - 28, width(), 24);
    ShowSysInfo(QDir(installDir).filePath(QStringLiteral("sysinfo.qv")));
}

void TFrmUpdate::ShowSysInfo(const QString &sysInfoPath)
{
    TSysInfoRecord record{};
    if (LoadSysInfo(sysInfoPath, record) != SysInfoLoad::Loaded)
        return;
    const QList<QImage> pictures = LoadImages(sysInfoPath);
    // Fewer than four pictures: the launcher keeps its plain look.
    if (pictures.size() > LauncherPicture) {
        setWindowIcon(QIcon(QPixmap::fromImage(pictures[ApplicationIcon])));
        background->setPixmap(QPixmap::fromImage(pictures[LauncherPicture]));
    }
    try {
        // A footer that cannot be decoded leaves the strip empty instead of failing the window.
        footer->setText(DecodeField(record.footerText));
    } catch (const DecodeError &) {
        footer->clear();
    }
}
