/*
 * A timer on the creating thread's event loop polls for a modal QMessageBox, appends its text and
 * accepts it, so the list must outlive the catcher.
 */
#include "tests/support/MessageBoxCatcher.h"

#include <QApplication>
#include <QMessageBox>

MessageBoxCatcher::MessageBoxCatcher(QStringList &texts, int intervalMilliseconds)
{
    QObject::connect(&m_timer, &QTimer::timeout, [&texts] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            texts.append(box->text());
            box->accept();
        }
    });
    m_timer.start(intervalMilliseconds);
}
