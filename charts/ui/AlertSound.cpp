/*
 * Loads the installation's chime once at construction and plays it on demand; without the file no
 * sound effect is made, and Play then only counts.
 */
#include "charts/ui/AlertSound.h"

#include "shell/Installation.h"
#include "shell/RunLog.h"

#include <QFile>
#include <QSoundEffect>
#include <QUrl>

AlertSound::AlertSound(const QString &installDir, QObject *parent)
    : QObject(parent)
{
    const QString path = InstalledFile(installDir, QString::fromLatin1(kFileName));
    if (!QFile::exists(path)) {
        WriteLog(QStringLiteral("AlertSound: no sound ") + path);
        return;
    }
    m_effect = new QSoundEffect(this);
    m_effect->setSource(QUrl::fromLocalFile(path));
}

AlertSound::~AlertSound() = default;

void AlertSound::Play()
{
    // Counted before the check, so each call is reported even when nothing can sound.
    ++m_played;
    if (m_effect)
        m_effect->play();
}
