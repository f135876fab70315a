// Wakes from suspend heard from logind on a private bus standing in for the
// system bus: PrepareForSleep(false) from logind's name is a wake; going to
// sleep, or the same signal from anyone else, is not.
#include "platform/SleepWatch.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

void emitPrepareForSleep(QDBusConnection &from, bool goingToSleep)
{
    QDBusMessage signal = QDBusMessage::createSignal("/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                                                     "PrepareForSleep");
    signal << goingToSleep;
    from.send(signal);
}

} // namespace

TEST(SleepWatch, OnlyLogindsWakeCounts)
{
    QProcess daemon;
    daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    ASSERT_TRUE(daemon.waitForStarted() && daemon.waitForReadyRead(10000));
    const QString address = QString::fromUtf8(daemon.readLine()).trimmed();
    {
        QDBusConnection logind = QDBusConnection::connectToBus(address, "logind");
        QDBusConnection stranger = QDBusConnection::connectToBus(address, "stranger");
        ASSERT_TRUE(logind.registerService("org.freedesktop.login1"));
        SleepWatch watch(QDBusConnection::connectToBus(address, "clock"));
        ASSERT_TRUE(watch.listening());
        QSignalSpy woke(&watch, &SleepWatch::wokeUp);

        struct Step {
            const char *name;
            QDBusConnection *from;
            bool goingToSleep;
            int wakesAfter;
        };
        const Step steps[] = {
            {"going to sleep", &logind, true, 0},
            {"a wake from another sender", &stranger, false, 0},
            {"logind's wake", &logind, false, 1},
        };
        for (const Step &s : steps) {
            SCOPED_TRACE(s.name);
            emitPrepareForSleep(*s.from, s.goingToSleep);
            // A signal that counts arrives within this; one that does not is given as long.
            QTest::qWait(300);
            EXPECT_EQ(woke.count(), s.wakesAfter);
        }
    }
    for (const char *name : {"logind", "stranger", "clock"})
        QDBusConnection::disconnectFromBus(name);
    daemon.terminate();
    daemon.waitForFinished();
}

TEST(SleepWatch, WithoutABusItListensToNothing)
{
    SleepWatch watch(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), "nowhere"));
    EXPECT_FALSE(watch.listening());
    QDBusConnection::disconnectFromBus("nowhere");
}
