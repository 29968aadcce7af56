#pragma once

#include <QApplication>

// The terminal's application object. An exception that escapes an event handler is written
// to the run log as "application Err:" and its message; the user sees nothing.
class TApplication : public QApplication {
    Q_OBJECT

public:
    TApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};
