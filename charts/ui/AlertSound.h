#pragma once
// The chime of a price alert that fires: the installation's "alert.wav", played through the
// default audio output. A machine without one (or without the file) stays silent; nothing waits
// for the sound and nothing is said but a line in the run log when the file is missing. GUI
// thread only.

#include <QObject>
#include <QString>

class QSoundEffect;

class AlertSound : public QObject {
    Q_OBJECT

public:
    static constexpr char kFileName[] = "alert.wav";

    // Loads the sound beside the programs in `installDir`.
    explicit AlertSound(const QString &installDir, QObject *parent = nullptr);
    ~AlertSound() override;

    // Starts the chime from its beginning; returns at once.
    void Play();
    // How many times Play started it (a machine without audio counts too).
    int Played() const { return m_played; }

private:
    QSoundEffect *m_effect = nullptr;  // none without the file
    int m_played = 0;
};
