/*
 * Maps the caller's keys to the ids the notification server hands out over D-Bus. show() sends
 * Notify asynchronously and marks the key pending with a generation number. The reply then either
 * stores the returned id or, if the notice was closed or superseded in the meantime, closes it at
 * once. The server's ActionInvoked and NotificationClosed signals are turned back into keys
 * through the stored ids.
 */
#include "DesktopNotifications.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
const QString Interface = QStringLiteral("org.freedesktop.Notifications");

} // namespace

DesktopNotifications::DesktopNotifications(const QDBusConnection &bus, QObject *parent) : QObject(parent), m_bus(bus)
{
    if (!m_bus.isConnected())
        return;
    m_bus.connect(Service, Path, Interface, QStringLiteral("ActionInvoked"), this,
                  SLOT(onActionInvoked(uint, QString)));
    m_bus.connect(Service, Path, Interface, QStringLiteral("NotificationClosed"), this, SLOT(onClosed(uint, uint)));
}

void DesktopNotifications::show(const QString &key, const Notice &notice)
{
    if (!m_bus.isConnected())
        return;
    QVariantMap hints;
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(notice.urgency)));
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("horalux"));
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("Notify"));
    // The old id is taken out and passed as the id to replace, so the server swaps the notice in
    // place; when none is stored it is 0 and a new notice is made.
    const uint replaces = m_ids.take(key);
    call << QStringLiteral("Horalux") << replaces << notice.icon << notice.summary << notice.body << notice.actions
         << hints << notice.timeoutMs;
    // A close asked for an earlier pending show stops applying here, because that show's reply is
    // no longer current and closes its own id. Example: show as generation 1, close, show as
    // generation 2; reply 1 closes its id, and reply 2 stores its own.
    m_closeWhenKnown.remove(key);
    const int generation = ++m_generation;
    m_pending.insert(key, generation);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, key, generation](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<uint> reply = *w;
        if (reply.isError()) {
            // Only the current generation clears the entry, so a failed older call leaves a newer
            // pending show intact.
            if (m_pending.value(key) == generation)
                m_pending.remove(key);
            return;
        }
        // Closed meanwhile, or a later show() under the same key took over.
        const bool current = m_pending.value(key) == generation;
        if (!current || m_closeWhenKnown.contains(key)) {
            if (current) {
                m_pending.remove(key);
                m_closeWhenKnown.remove(key);
            }
            closeId(reply.value());
            return;
        }
        m_pending.remove(key);
        m_ids.insert(key, reply.value());
    });
}

void DesktopNotifications::close(const QString &key)
{
    if (m_pending.contains(key)) {
        m_closeWhenKnown.insert(key);
        return;
    }
    closeId(m_ids.take(key));
}

void DesktopNotifications::closeId(uint id)
{
    if (id != 0 && m_bus.isConnected())
        m_bus.asyncCall(QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("CloseNotification"))
                        << id);
}

// Linear search; an id that is not stored, such as another program's notice, gives an empty key,
// which the slots ignore.
QString DesktopNotifications::keyOf(uint id) const
{
    for (auto it = m_ids.cbegin(); it != m_ids.cend(); ++it)
        if (it.value() == id)
            return it.key();
    return {};
}

void DesktopNotifications::onActionInvoked(uint id, const QString &action)
{
    const QString key = keyOf(id);
    if (!key.isEmpty())
        emit actionInvoked(key, action);
}

void DesktopNotifications::onClosed(uint id, uint)
{
    // Forgetting the id keeps a later show() from passing the id of a notice the server has
    // already closed.
    const QString key = keyOf(id);
    if (!key.isEmpty())
        m_ids.remove(key);
}
