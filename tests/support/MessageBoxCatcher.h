#pragma once
// Answers the message boxes a window raises in a test: while the catcher lives, every box that
// comes up is accepted and its text appended to a list the test reads.

#include <QStringList>
#include <QTimer>

class MessageBoxCatcher {
public:
    explicit MessageBoxCatcher(QStringList &texts, int intervalMilliseconds = 10);

    // Leaves the boxes that come up later alone.
    void stop() { m_timer.stop(); }

private:
    QTimer m_timer;
};
