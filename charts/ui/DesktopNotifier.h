#pragma once
// Desktop notifications through the freedesktop notification service
// ("org.freedesktop.Notifications") on the D-Bus session bus. A call never waits: the service's
// answer comes back to the GUI thread later. Without a bus or a service the notification is
// lost and the run log says so (once, until one gets through again). GUI thread only.

#include <QObject>
#include <QString>

class DesktopNotifier : public QObject {
    Q_OBJECT

public:
    // Over the session bus, or over the connection of that name (QDBusConnection::connectToBus).
    explicit DesktopNotifier(QObject *parent = nullptr, const QString &connectionName = {});

    // Asks the service to show `summary` with `body` below it.
    void Notify(const QString &summary, const QString &body);

signals:
    // The service took the notification (its id) or could not be reached (the error's text).
    void Shown(quint32 id);
    void Failed(const QString &error);

private:
    void fail(const QString &error);

    QString m_connectionName;
    bool m_failureLogged = false;
};
