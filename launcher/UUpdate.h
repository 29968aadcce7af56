#pragma once

#include <QWidget>

class QLabel;

// The launcher's window: the installation's picture with its footer text.
class TFrmUpdate : public QWidget {
    Q_OBJECT

public:
    explicit TFrmUpdate(const QString &installDir);

private:
    void ShowSysInfo(const QString &sysInfoPath);

    QLabel *background = nullptr;
    QLabel *footer = nullptr;
};
