/*
 * Subscribes on the given system bus to logind's PrepareForSleep signal and emits wokeUp for its
 * false form, which is sent after a resume; listening() tells whether the subscription succeeded.
 */
#include "SleepWatch.h"

SleepWatch::SleepWatch(const QDBusConnection &systemBus, QObject *parent) : QObject(parent)
{
    QDBusConnection bus = systemBus;
    if (bus.isConnected())
        m_listening = bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                                  QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"),
                                  this, SLOT(prepareForSleep(bool)));
}

void SleepWatch::prepareForSleep(bool goingToSleep)
{
    if (!goingToSleep)
        emit wokeUp();
}
