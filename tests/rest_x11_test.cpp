// The resting clock under a real X server: left alone it stops its 100 ms
// tick and its heartbeat, yet draws every second and keeps its time events;
// input anywhere on the screen, or a file message, wakes it at once.
#include "support/TestSupport.h"
#include "ClockFace.h"
#include "TimeEvents.h"
#include "TimeSource.h"
#include "TitleStripTracker.h"
#include "VennicClockDlg.h"
#include "options/WndTitleDlg.h"
#include "ui_WndTitleDlg.h"
#include "options/TimeCountThread.h"
#include "platform/X11Desktop.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QScreen>
#include <QWindow>
#include <gtest/gtest.h>

#include <atomic>

using horalux::test::pumpFor;
using horalux::test::waitFor;

namespace {

void xdotool(const QStringList &args)
{
    QProcess p;
    p.start("xdotool", args);
    p.waitForFinished(10000);
}

// Real time from a given start that a test can set back by whole seconds,
// as a user setting the system clock does; the monotonic clock runs on.
class ShiftableTime : public TimeSource {
public:
    explicit ShiftableTime(const QDateTime &startAt) : m_startMs(startAt.toMSecsSinceEpoch()) { m_monotonic.start(); }
    QDateTime now() const override { return QDateTime::fromMSecsSinceEpoch(ms()); }
    int msInSecond() const override { return int(ms() % 1000); }
    qint64 monotonicMs() const override { return m_monotonic.elapsed(); }
    void shiftSeconds(int seconds) { m_shiftMs += qint64(seconds) * 1000; }

private:
    qint64 ms() const { return m_startMs + m_shiftMs + m_monotonic.elapsed(); }
    QElapsedTimer m_monotonic;
    qint64 m_startMs;
    std::atomic<qint64> m_shiftMs{0};
};

class RestingClock : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "needs Xvfb and openbox";
        // The pointer far from the clock, so nothing near it moves.
        xdotool({"mousemove", "20", "600"});
    }
    void open()
    {
        clock = std::make_unique<TVennicClockDlg>(horalux::test::clockServices(), horalux::test::programDir());
        clock->start();
        clock->show();
    }
    void TearDown() override
    {
        clock.reset();
        TimeSource::install(nullptr);
        pumpFor(100);
    }
    std::unique_ptr<TVennicClockDlg> clock;
};

} // namespace

TEST_F(RestingClock, RestsWhenNothingMovesYetDrawsEverySecond)
{
    // A few seconds before a quarter, when the dial changes too.
    TimeSource::install(std::make_unique<SystemTimeSource>(QDateTime(QDate::currentDate(), QTime(9, 41, 9))));
    open();
    ASSERT_TRUE(waitFor([&] { return clock->resting(); }, 5000)) << "a clock left alone comes to rest";
    EXPECT_FALSE(clock->Timer1->isActive());
    pumpFor(300); // a heartbeat run queued before the pause may still come
    const int beats = clock->heartbeat()->runs();
    int drawn = 0;
    QObject::connect(clock.get(), &TVennicClockDlg::faceDrawn, clock.get(), [&] { ++drawn; });
    pumpFor(3100);
    EXPECT_TRUE(clock->resting());
    EXPECT_EQ(clock->heartbeat()->runs(), beats) << "the heartbeat sleeps";
    EXPECT_GE(drawn, 3) << "every new second is still drawn";
    EXPECT_LE(drawn, 5) << "and not much more";
    // Well inside a second, past its wake.
    waitFor([] { return TimeSource::instance().now().time().msec() > 200; }, 1000);
    EXPECT_EQ(clock->face.lastDrawnSecond(), TimeSource::instance().now().time().second())
        << "the face shows the current second";

    // Resting, the face goes to the window at once, past Qt's repaint: the
    // server must show the very picture drawn, hands and box, as soon as it
    // is drawn, second after second, a quarter's new dial among them.
    const QRect hands(ClockFace::FaceCentre - QPoint(40, 40), QSize(81, 81));
    QImage shown, painted;
    const auto c = QObject::connect(clock.get(), &TVennicClockDlg::faceDrawn, clock.get(), [&] {
        const QPoint at = clock->Image1->mapToGlobal(hands.topLeft());
        shown = clock->screen()
                    ->grabWindow(0, at.x(), at.y(), hands.width(), hands.height())
                    .toImage()
                    .convertToFormat(QImage::Format_RGB32);
        painted = clock->faceBitmap().copy(hands);
    });
    bool sawQuarter = false;
    for (int second = 0; second < 3 || !sawQuarter; ++second) {
        ASSERT_LT(second, 20) << "a quarter's second comes";
        shown = painted = QImage();
        ASSERT_TRUE(waitFor([&] { return !shown.isNull(); }, 1500));
        sawQuarter = sawQuarter || clock->face.lastDrawnSecond() % 15 == 0;
        ASSERT_TRUE(clock->resting());
        ASSERT_EQ(shown.size(), hands.size());
        // Controls over the face show themselves there.
        for (const QWidget *w : clock->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (w == clock->Image1 || !w->isVisible())
                continue;
            const QRect over = w->geometry().translated(-clock->Image1->pos() - hands.topLeft());
            for (int y = 0; y < painted.height(); ++y)
                for (int x = 0; x < painted.width(); ++x)
                    if (over.contains(x, y))
                        painted.setPixel(x, y, shown.pixel(x, y));
        }
        QString differing;
        for (int y = 0; y < painted.height() && differing.isEmpty(); ++y)
            for (int x = 0; x < painted.width() && differing.isEmpty(); ++x)
                if (shown.pixel(x, y) != painted.pixel(x, y))
                    differing = QStringLiteral("first at %1,%2 of the hands' square").arg(x).arg(y);
        EXPECT_EQ(shown, painted) << "second " << second << ", " << differing.toStdString();
    }
    QObject::disconnect(c);
}

TEST_F(RestingClock, InputAnywhereWakesItAtOnce)
{
    struct Case {
        const char *name;
        QStringList args;
        int withinMs;
    };
    const Case cases[] = {
        // As a mouse moves it.
        {"the pointer moves", {"mousemove_relative", "--", "40", "-30"}, 600},
        {"a key goes down and up", {"key", "shift"}, 600},
        {"the pointer moves back", {"mousemove_relative", "--", "-40", "30"}, 600},
        // A warp is no input: a look at the pointer sees it, one asked at the
        // end of a wake and read at the next.
        {"the pointer is warped", {"mousemove", "700", "500"}, 2300},
    };
    open();
    for (const Case &c : cases) {
        ASSERT_TRUE(waitFor([&] { return clock->resting(); }, 5000)) << c.name;
        QElapsedTimer t;
        t.start();
        xdotool(c.args);
        EXPECT_TRUE(waitFor([&] { return !clock->resting(); }, c.withinMs + 500)) << c.name;
        EXPECT_LT(t.elapsed(), c.withinMs) << c.name;
        EXPECT_TRUE(clock->Timer1->isActive()) << c.name;
    }
}

TEST_F(RestingClock, FileMessageWakesIt)
{
    open();
    ASSERT_TRUE(waitFor([&] { return clock->resting(); }, 5000));
    clock->FileMessage(QByteArray("/tmp/a.mp3\n"));
    EXPECT_FALSE(clock->resting());
    EXPECT_TRUE(clock->Timer1->isActive()) << "the next tick hands the files over";
    // The tick would open the settings dialog: not in this test.
    clock->Timer1->stop();
    clock->behaviour.fileMessagePending = false;
}

TEST_F(RestingClock, TimeEventsStillFireOnTheirMinute)
{
    // 09:59:57 now; the alarm at 10:00 with beeps and no sound file.
    const QDateTime start(QDate::currentDate(), QTime(9, 59, 57, 200));
    TimeSource::install(std::make_unique<SystemTimeSource>(start));
    open();
    clock->settings.hour = 10;
    clock->settings.min = 0;
    clock->settings.almpath = QStringLiteral("/nonexistent/alarm.wav");
    clock->settings.beepSw = true;
    clock->state().setAlarmOn(true);
    ASSERT_TRUE(waitFor([&] { return clock->resting(); }, 2500)) << "at rest before the alarm minute";
    ASSERT_LT(TimeSource::instance().now().time(), QTime(10, 0));
    ASSERT_TRUE(waitFor([&] { return clock->timeEvents->BeepActive; }, 3000)) << "the alarm fired";
    EXPECT_EQ(TimeSource::instance().now().time().minute(), 0);
    EXPECT_LT(TimeSource::instance().now().time().second(), 1) << "on the first second of its minute";
    EXPECT_FALSE(clock->resting()) << "beeping needs the tick";
    clock->state().setAlarmOn(false);
    clock->timeEvents->BeepActive = false;
}

TEST_F(RestingClock, WithTheTitleStripItRestsAndStillFollowsTheWindow)
{
    // Some seconds before a new minute: the caption's start changes while resting.
    auto source = std::make_unique<ShiftableTime>(QDateTime(QDate::currentDate(), QTime(10, 14, 50)));
    ShiftableTime *time = source.get();
    TimeSource::install(std::move(source));
    QProcess target;
    target.start("xmessage", {"-name", "restTarget", "-title", "rest target", "-geometry", "400x100+200+300", "hi"});
    ASSERT_TRUE(target.waitForStarted());
    QString id;
    ASSERT_TRUE(waitFor(
        [&] {
            QProcess p;
            p.start("xdotool", {"search", "--classname", "^restTarget$"});
            p.waitForFinished(5000);
            id = QString::fromUtf8(p.readAllStandardOutput()).section('\n', 0, 0).trimmed();
            return !id.isEmpty();
        },
        10000));
    open();
    clock->settings.titlebar = ClockSettings::TitleShowInfo;
    // The target active once the clock's own window is up (a window mapped
    // later takes the focus).
    ASSERT_TRUE(waitFor([&] { return clock->windowHandle() && clock->windowHandle()->isExposed(); }, 3000));
    const unsigned long targetWindow = id.toULong();
    for (int attempt = 0; attempt < 3 && X11Desktop::Desktop().activeWindow() != targetWindow; ++attempt) {
        xdotool({"windowactivate", "--sync", id});
        waitFor([&] { return X11Desktop::Desktop().activeWindow() == targetWindow; }, 500);
    }
    ASSERT_EQ(X11Desktop::Desktop().activeWindow(), targetWindow);
    xdotool({"mousemove", "20", "600"});
    auto strip = [&] { return clock->titleStrip->strip(); };
    ASSERT_TRUE(waitFor([&] { return strip() && strip()->isVisible(); }, 3000));
    ASSERT_TRUE(waitFor([&] { return clock->resting(); }, 5000)) << "a strip that stays where it is lets the clock rest";

    // The time in the strip keeps up while resting.
    pumpFor(2100);
    EXPECT_TRUE(clock->resting());
    const QString now = TimeSource::instance().now().time().toString(QStringLiteral("hh:mm:ss"));
    const QString before = TimeSource::instance().now().addSecs(-1).time().toString(QStringLiteral("hh:mm:ss"));
    const QString shown = clock->titleStrip->text().lastShown();
    EXPECT_TRUE(shown.contains(now) || shown.contains(before)) << qPrintable(shown);

    // Resting, the caption goes to the screen past Qt's repaint: the screen
    // must show just what the panel paints for the caption, second after
    // second, and on into the next minute.
    const auto showsWhatThePanelPaints = [&](int second) {
        bool drawn = false;
        const auto c = QObject::connect(clock.get(), &TVennicClockDlg::faceDrawn, clock.get(), [&] { drawn = true; });
        ASSERT_TRUE(waitFor([&] { return drawn; }, 1500));
        QObject::disconnect(c);
        pumpFor(50); // the strip is composed after the face
        ASSERT_TRUE(clock->resting());
        const QLabel *panel = strip()->ui->Panel1;
        const QPoint at = panel->mapToGlobal(QPoint());
        const QImage onScreen = clock->screen()
                                    ->grabWindow(0, at.x(), at.y(), panel->width(), panel->height())
                                    .toImage()
                                    .convertToFormat(QImage::Format_RGB32);
        QLabel probe;
        probe.setAttribute(Qt::WA_DontShowOnScreen);
        probe.setAutoFillBackground(true);
        probe.setPalette(panel->palette());
        probe.setFont(panel->font());
        probe.setAlignment(panel->alignment());
        probe.setTextFormat(Qt::PlainText);
        probe.setFixedSize(panel->size());
        probe.setText(strip()->Caption());
        QImage painted(panel->size(), QImage::Format_RGB32);
        probe.render(&painted);
        EXPECT_EQ(onScreen, painted) << "second " << second << ": " << qPrintable(strip()->Caption());
        // A busy machine may cross into the next second between the drawing and this look.
        const QDateTime seen = TimeSource::instance().now();
        EXPECT_TRUE(strip()->Caption().contains(seen.time().toString(QStringLiteral("hh:mm:ss"))) ||
                    strip()->Caption().contains(seen.addSecs(-1).time().toString(QStringLiteral("hh:mm:ss"))))
            << qPrintable(strip()->Caption());
    };
    const int startMinute = TimeSource::instance().now().time().minute();
    int secondsIntoNextMinute = 0;
    for (int second = 0; second < 14 && secondsIntoNextMinute < 3; ++second) {
        ASSERT_NO_FATAL_FAILURE(showsWhatThePanelPaints(second));
        if (TimeSource::instance().now().time().minute() != startMinute)
            ++secondsIntoNextMinute;
    }
    EXPECT_EQ(secondsIntoNextMinute, 3) << "compared on into the next minute";
    // Set back into the last minute: its seconds come again, now with their
    // digits already pictured, which goes the quickest way to the screen.
    time->shiftSeconds(-10);
    for (int second = 0; second < 4; ++second)
        ASSERT_NO_FATAL_FAILURE(showsWhatThePanelPaints(100 + second));
    EXPECT_EQ(TimeSource::instance().now().time().minute(), startMinute) << "the seconds came again";

    // Moving the window wakes the clock and the strip follows.
    const QRect was = strip()->geometry();
    xdotool({"windowmove", id, "260", "380"});
    EXPECT_TRUE(waitFor([&] { return strip()->geometry().topLeft() == was.topLeft() + QPoint(60, 80); }, 1000))
        << "the strip follows the moved window";
    // A new title shows at once too.
    ASSERT_TRUE(waitFor([&] { return clock->resting(); }, 5000));
    xdotool({"set_window", "--name", "renamed target", id});
    EXPECT_TRUE(waitFor([&] { return clock->titleStrip->targetTitle() == QStringLiteral("renamed target"); }, 1500));
    target.kill();
    target.waitForFinished();
}
