/*
 * Sends each notification as an asynchronous D-Bus call to the freedesktop notification service
 * and reports the answer as Shown or Failed. Notify picks the bus and builds the call. It then
 * leaves a watcher parented to the notifier, whose handler runs later on the GUI thread. Both
 * paths share m_failureLogged: fail writes the run log only while it is false and then sets it,
 * and a successful answer clears it, so a run of failures logs once but emits Failed every time.
 */
#include "charts/ui/DesktopNotifier.h"

#include "shell/RunLog.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kApplication = QStringLiteral("zor");  // also the name of the terminal's desktop entry
constexpr qint32 kServerTimeout = -1;                // as the service shows notifications

}  // namespace

DesktopNotifier::DesktopNotifier(QObject *parent, const QString &connectionName)
    : QObject(parent)
    , m_connectionName(connectionName)
{
}

void DesktopNotifier::Notify(const QString &summary, const QString &body)
{
    const QDBusConnection bus = m_connectionName.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(m_connectionName);
    if (!bus.isConnected()) {
        fail(QStringLiteral("no session bus: ") + bus.lastError().message());
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("desktop-entry"), kApplication}};
    // The arguments follow the service's Notify signature: application name, a replaces-id of 0
    // for a new notification rather than a replacement, icon, summary, body, no actions, hints and
    // timeout.
    call << kApplication << quint32(0) << kApplication << summary << body << QStringList() << hints << kServerTimeout;
    auto *answer = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(answer, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *watcher) {
        // deleteLater frees the watcher once this handler has returned.
        watcher->deleteLater();
        const QDBusPendingReply<quint32> reply = *watcher;
        if (reply.isError()) {
            fail(reply.error().name() + QStringLiteral(": ") + reply.error().message());
            return;
        }
        m_failureLogged = false;
        emit Shown(reply.value());
    });
}

void DesktopNotifier::fail(const QString &error)
{
    if (!m_failureLogged)
        WriteLog(QStringLiteral("DesktopNotifier.Notify: ") + error);
    m_failureLogged = true;
    emit Failed(error);
}
