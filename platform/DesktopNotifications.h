#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>

// The desktop's notifications (org.freedesktop.Notifications). Every call is
// asynchronous, so a slow server never stalls the clock's tick; without a
// bus or a server nothing is shown and nothing else changes. Notices are
// named by a key of the caller's: a new one under the same key replaces the
// old, and close() works even before the server has answered with its id.
class DesktopNotifications : public QObject {
    Q_OBJECT
public:
    enum Urgency : uchar { Low = 0, Normal = 1, Critical = 2 };
    struct Notice {
        QString summary;
        QString body;
        QString icon;        // an icon name of the theme
        QStringList actions; // pairs: action key, label
        Urgency urgency = Normal;
        int timeoutMs = -1;  // -1 the server's choice, 0 until closed
    };

    explicit DesktopNotifications(const QDBusConnection &bus, QObject *parent = nullptr);

    bool available() const { return m_bus.isConnected(); }
    void show(const QString &key, const Notice &notice);
    void close(const QString &key);

signals:
    // The user chose an action of the notice shown under key.
    void actionInvoked(const QString &key, const QString &action);

private slots:
    void onActionInvoked(uint id, const QString &action);
    void onClosed(uint id, uint reason);

private:
    QString keyOf(uint id) const;
    void closeId(uint id);

    QDBusConnection m_bus;
    QHash<QString, uint> m_ids;      // shown, with the server's id
    QHash<QString, int> m_pending;   // sent, id not yet known: the generation sent
    QSet<QString> m_closeWhenKnown;  // closed before the id came
    int m_generation = 0;
};
