// The alarm on the desktop's notifications, over a private D-Bus bus with a
// small notification server of the test's own: the notice carries the alarm
// time and the whole schedule text, its "停止" stops the alarm, and it is
// closed when the alarm ends. Without a server the alarm rings as before.
#include "ClockServices.h"
#include "TimeSource.h"
#include "VennicClockDlg.h"
#include "fixtures/player/MediaFixtures.h"
#include "media/Dx8Player.h"
#include "platform/DesktopNotifications.h"
#include "platform/SleepWatch.h"
#include "support/TestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Every time the tests set falls on this one day, so only the clock time decides whether the 07:30
// alarm is due.
const QDate kDay(2024, 5, 14);

// A bus of the test's own.
class PrivateBus {
public:
    // Asks dbus-daemon to print its address on stdout and takes the first line; if the daemon does
    // not start or prints nothing within 10 seconds, the address stays empty and SetUp fails on
    // that.
    PrivateBus()
    {
        m_daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        if (m_daemon.waitForStarted() && m_daemon.waitForReadyRead(10000))
            m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    // Stops the daemon and waits for it, so each test's bus is gone before the next test starts
    // its own.
    ~PrivateBus()
    {
        m_daemon.terminate();
        m_daemon.waitForFinished();
    }
    QString address() const { return m_address; }

private:
    QProcess m_daemon;
    QString m_address;
};

// The server side of org.freedesktop.Notifications, recording what it is asked.
class NotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Shown {
        uint id;
        QString icon, summary, body;
        QStringList actions;
        QVariantMap hints;
        int timeout;
    };
    std::vector<Shown> shown;
    std::vector<uint> closed;

public slots:
    // A non-zero replaces keeps that id; otherwise ids count up from 1. Each call is appended,
    // even a replacement, so a later update to a notice still shows up as a second entry in shown.
    uint Notify(const QString &, uint replaces, const QString &icon, const QString &summary, const QString &body,
                const QStringList &actions, const QVariantMap &hints, int timeout)
    {
        const uint id = replaces ? replaces : ++m_lastId;
        shown.push_back({id, icon, summary, body, actions, hints, timeout});
        return id;
    }
    // Records the id and emits NotificationClosed back to the client, as a server would after
    // closing it.
    void CloseNotification(uint id)
    {
        closed.push_back(id);
        emit NotificationClosed(id, 3);
    }
    // Advertising actions is what lets the client offer the stop button.
    QStringList GetCapabilities() { return {"actions", "body"}; }

signals:
    // The test emits this itself to act as a click on a notice's action.
    void ActionInvoked(uint id, const QString &action);
    void NotificationClosed(uint id, uint reason);

private:
    uint m_lastId = 0;
};

class AlarmNoticeTest : public ::testing::Test {
protected:
    // Writes two sine files: long.wav keeps ringing until it is stopped from the notice, and
    // short.wav ends by itself.
    void SetUp() override
    {
        ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(horalux::test::media::writeSineWav(dir.filePath("long.wav"), 4000, 660));
        ASSERT_TRUE(horalux::test::media::writeSineWav(dir.filePath("short.wav"), 500, 660));
    }
    // dlg goes first because its services hold notifications.get() as a raw pointer. Dropping the
    // named connections afterwards makes the next test's connectToBus with the same names start
    // fresh ones.
    void TearDown() override
    {
        dlg.reset();
        notifications.reset();
        QDBusConnection::disconnectFromBus("horalux-test-server");
        QDBusConnection::disconnectFromBus("horalux-test-clock");
    }

    // Exports the slots and signals at the standard path, then claims the well-known name; it
    // returns false if either step fails.
    bool serve()
    {
        QDBusConnection server = QDBusConnection::connectToBus(bus.address(), "horalux-test-server");
        return server.registerObject("/org/freedesktop/Notifications", &notificationServer,
                                     QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals) &&
               server.registerService("org.freedesktop.Notifications");
    }

    // The first tick runs with the alarm on at the starting time; the clock is then set to at and
    // ticked again. With the default 07:30 this second tick crosses the alarm. With 07:29:00 it
    // moves the clock back, so nothing rings yet.
    void startClock(const QString &sound, QTime at = QTime(7, 30, 0))
    {
        notifications = std::make_unique<DesktopNotifications>(
            QDBusConnection::connectToBus(bus.address(), "horalux-test-clock"));
        ASSERT_TRUE(notifications->available());
        const ClockServices &base = horalux::test::clockServices();
        // Copies the shared services but routes notifications through the private bus.
        const ClockServices services{base.time, base.sound, base.beeper, base.desktop, false, notifications.get()};
        dlg = std::make_unique<TVennicClockDlg>(services, horalux::test::programDir());
        dlg->start();
        dlg->Timer1->stop(); // the test ticks
        dlg->settings.hour = 7;
        dlg->settings.min = 30;
        dlg->settings.almpath = dir.filePath(sound);
        dlg->settings.scdmsg = schedule;
        dlg->state().setAlarmOn(true);
        dlg->Timer1Timer();
        time.source().set(QDateTime(kDay, at));
        dlg->Timer1Timer();
    }

    // Ticks on until the alarm's sound has ended.
    bool tickUntilQuiet()
    {
        // Polls for up to 10 seconds with one tick per poll and returns false on timeout.
        return QTest::qWaitFor(
            [&] {
                dlg->Timer1Timer();
                return !dlg->Dx8Player1->IsOpen() && !dlg->state().alarmSounding();
            },
            10000);
    }

    // Long enough that a shortened panel text would differ from it, which the body check relies
    // on.
    const QString schedule = QStringLiteral("朝の会議は第二会議室で九時から。資料を三部、印刷して持っていくこと");
    PrivateBus bus;
    QTemporaryDir dir;
    NotificationServer notificationServer;
    // Starts one second before the 07:30 alarm.
    ScopedManualTime time{QDateTime(kDay, QTime(7, 29, 59))};
    std::unique_ptr<DesktopNotifications> notifications;
    std::unique_ptr<TVennicClockDlg> dlg;
};

} // namespace

TEST_F(AlarmNoticeTest, TheAlarmIsOnTheDesktopUntilItEndsOrIsStoppedThere)
{
    struct Case {
        const char *name;
        const char *sound;
        bool stopFromTheNotice;
    };
    const Case cases[] = {{"the sound ends by itself", "short.wav", false},
                          {"停止 in the notification", "long.wav", true}};
    ASSERT_TRUE(serve());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        notificationServer.shown.clear();
        notificationServer.closed.clear();
        startClock(c.sound);
        ASSERT_TRUE(dlg->Dx8Player1->IsOpen());
        // Notify arrives asynchronously over the bus, so the check waits for it instead of looking
        // once.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !notificationServer.shown.empty(); }, 5000));
        const NotificationServer::Shown notice = notificationServer.shown.front();
        EXPECT_EQ(notice.summary, QStringLiteral("アラーム 07:30"));
        EXPECT_EQ(notice.body, schedule) << "the whole text, not the panel's shortened one";
        EXPECT_EQ(notice.icon, QStringLiteral("horalux"));
        EXPECT_EQ(notice.actions, QStringList({"stop", QStringLiteral("停止")}));
        EXPECT_EQ(notice.hints.value("urgency").toInt(), 2) << "critical";
        EXPECT_EQ(notice.timeout, 0) << "stays until the alarm ends";

        if (c.stopFromTheNotice) {
            // The signal goes out on the bus because serve exported all signals, and the clock's
            // connection receives it as a click on stop.
            emit notificationServer.ActionInvoked(notice.id, "stop");
            ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg->Dx8Player1->IsOpen(); }, 5000)) << "the alarm sound stops";
        }
        ASSERT_TRUE(tickUntilQuiet());
        // Exactly one close, for the id the notice was given, and no second Notify, so the notice
        // was neither reshown nor updated.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !notificationServer.closed.empty(); }, 5000));
        EXPECT_EQ(notificationServer.closed, std::vector<uint>{notice.id});
        EXPECT_EQ(notificationServer.shown.size(), 1u);
        dlg.reset();
    }
}

TEST_F(AlarmNoticeTest, WithoutANotificationServerTheAlarmRingsAsBefore)
{
    // The bus is there, nobody serves notifications on it.
    startClock("short.wav");
    EXPECT_TRUE(dlg->Dx8Player1->IsOpen());
    EXPECT_TRUE(dlg->state().alarmSounding());
    EXPECT_TRUE(tickUntilQuiet());
}

TEST_F(AlarmNoticeTest, AnAlarmSleptThroughIsReportedAndARecentOneRingsOnWaking)
{
    ASSERT_TRUE(serve());
    // logind on a bus of the test's own, standing in for the system bus.
    QDBusConnection logind = QDBusConnection::connectToBus(bus.address(), "horalux-test-logind");
    ASSERT_TRUE(logind.registerService("org.freedesktop.login1"));
    struct Case {
        const char *name;
        QTime wakesAt;
        bool rings;
    };
    const Case cases[] = {{"asleep 5 minutes across it", QTime(7, 34, 0), true},
                          {"asleep 2 hours across it", QTime(9, 29, 0), false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        notificationServer.shown.clear();
        // Started at 07:29:00, the alarm has not rung before the sleep, which the next assertion
        // confirms.
        startClock("short.wav", QTime(7, 29, 0));
        // Made fresh in each case on a connection that is dropped at the end of the case, so no
        // earlier watch also delivers wokeUp.
        SleepWatch sleep(QDBusConnection::connectToBus(bus.address(), "horalux-test-system"));
        QObject::connect(&sleep, &SleepWatch::wokeUp, dlg.get(), &TVennicClockDlg::WokeUp);
        ASSERT_FALSE(dlg->Dx8Player1->IsOpen());
        // Suspended: the wall clock moves on, the monotonic clock does not; logind says so on waking.
        time.source().set(QDateTime(kDay, c.wakesAt));
        QDBusMessage woke = QDBusMessage::createSignal("/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                                                       "PrepareForSleep");
        // PrepareForSleep with false marks resuming. Waking five minutes past 07:30 rings the
        // alarm; waking two hours past only reports it, with the summary suffix that marks it
        // unseen.
        woke << false;
        logind.send(woke);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !notificationServer.shown.empty(); }, 5000));
        EXPECT_EQ(dlg->Dx8Player1->IsOpen(), c.rings) << "rung on waking, before any tick";
        const NotificationServer::Shown notice = notificationServer.shown.front();
        EXPECT_EQ(notice.summary, c.rings ? QStringLiteral("アラーム 07:30") : QStringLiteral("アラーム 07:30（未確認）"));
        EXPECT_EQ(notice.body, schedule);
        // Only the ringing case needs its sound to run out before dlg is destroyed.
        if (c.rings)
            tickUntilQuiet();
        dlg.reset();
        QDBusConnection::disconnectFromBus("horalux-test-system");
    }
    // The logind connection outlives every case, so it is dropped only here.
    QDBusConnection::disconnectFromBus("horalux-test-logind");
}

#include "alarm_notice_test.moc"
