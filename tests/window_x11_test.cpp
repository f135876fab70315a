// Window behaviours with a real window manager: the face drags the window,
// and a window left half off the screen snaps back inside, clear of a dock.
#include "ClockSettings.h"
#include "SettingsStore.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QPoint windowPos(const QString &id)
{
    const QString g = run("xdotool", {"getwindowgeometry", "--shell", id});
    int x = 0, y = 0;
    for (const QString &line : g.split('\n')) {
        if (line.startsWith("X="))
            x = line.mid(2).toInt();
        if (line.startsWith("Y="))
            y = line.mid(2).toInt();
    }
    return {x, y};
}

void pump(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void drag(QPoint from, QPoint to)
{
    run("xdotool", {"mousemove", QString::number(from.x()), QString::number(from.y())});
    run("xdotool", {"mousedown", "1"});
    // The window manager moves the window from where the pointer is when the
    // clock's request reaches it: a hand rests a moment after pressing, and a
    // busy machine must not lose the first steps.
    QThread::msleep(300);
    for (int i = 1; i <= 10; ++i) {
        const QPoint p = from + (to - from) * i / 10;
        run("xdotool", {"mousemove", QString::number(p.x()), QString::number(p.y())});
        QThread::msleep(30);
    }
    run("xdotool", {"mouseup", "1"});
}

class ClockWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(qEnvironmentVariable("DISPLAY").isEmpty()) << "needs Xvfb";
        clock.setProgram(horalux::test::programDir() + "/Clock");
        clock.start();
        ASSERT_TRUE(clock.waitForStarted());
        QElapsedTimer t;
        t.start();
        while (id.isEmpty() && t.elapsed() < 10000) {
            id = run("xdotool", {"search", "--onlyvisible", "--name", "^Horalux$"}).section('\n', 0, 0);
            QThread::msleep(100);
        }
        ASSERT_FALSE(id.isEmpty());
        pump(500);
    }
    void TearDown() override
    {
        clock.kill();
        clock.waitForFinished();
    }
    QProcess clock;
    QString id;
};

} // namespace

TEST_F(ClockWindow, FaceDragsTheWindowAndItSnapsBackInside)
{
    const QPoint start = windowPos(id);
    // A free spot of the face (upper left, away from the controls).
    const QPoint grip = start + QPoint(30, 20);
    drag(grip, grip + QPoint(-200, 250));
    pump(600);
    const QPoint moved = windowPos(id);
    EXPECT_NE(moved, start) << "the face moves the window";
    EXPECT_GT(moved.y(), start.y() + 100);

    // Half off the left edge: back at the edge once the button is up.
    const QPoint grip2 = moved + QPoint(30, 20);
    drag(grip2, QPoint(grip2.x() - moved.x() - 70, grip2.y()));
    pump(800);
    EXPECT_EQ(windowPos(id).x(), 0);
}

TEST_F(ClockWindow, StaysClearOfADockAtTheBottom)
{
    // A dock panel 40 pixels high along the bottom edge, with its strut.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QWidget dock;
    dock.setAttribute(Qt::WA_X11NetWmWindowTypeDock);
    dock.setGeometry(0, screen.height() - 40, screen.width(), 40);
    dock.show();
    pump(300);
    const QString dockId = QString::number(dock.winId());
    run("xprop", {"-id", dockId, "-f", "_NET_WM_STRUT_PARTIAL", "32c", "-set", "_NET_WM_STRUT_PARTIAL",
                  QString("0,0,0,40,0,0,0,0,0,0,0,%1").arg(screen.width() - 1)});
    run("xprop", {"-id", dockId, "-f", "_NET_WM_STRUT", "32c", "-set", "_NET_WM_STRUT", "0,0,0,40"});
    pump(800);

    const QPoint start = windowPos(id);
    const QPoint grip = start + QPoint(30, 20);
    drag(grip, QPoint(grip.x(), screen.height() - 10));
    // Moved back once the button is up: a busy machine may take a while.
    QElapsedTimer waited;
    waited.start();
    QPoint p;
    do {
        pump(200);
        p = windowPos(id);
    } while (p.y() + 105 > screen.height() - 40 && waited.elapsed() < 4000);
    EXPECT_LE(p.y() + 105, screen.height() - 40) << "clear of the dock";
    EXPECT_GE(p.y() + 105, screen.height() - 45) << "right above it";
}

// The window's opacity as the compositor reads it (0..255; absent = opaque).
static int opacityOf(const QString &id)
{
    const QString out = run("xprop", {"-id", id, "_NET_WM_WINDOW_OPACITY"});
    const qsizetype eq = out.indexOf('=');
    if (eq < 0)
        return 255;
    return int(std::lround(out.mid(eq + 1).trimmed().toDouble() * 255.0 / 4294967295.0));
}

TEST(ClockWindowLayered, ComingBackFromHiddenBlendsInThenFadesDownToItsAlpha)
{
    ASSERT_FALSE(qEnvironmentVariable("DISPLAY").isEmpty()) << "needs Xvfb";
    QTemporaryDir config;
    {
        horalux::test::ScopedEnv home("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        ClockSettings s;
        s.layered = true;
        s.analve = 150; // 255 − 7 × 15
        s.keyhot = 1;   // Ctrl releases; not 0, which keeps the normal display
        ASSERT_TRUE(SettingsStore().save(s));
    }
    QProcess clock;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", config.path());
    clock.setProcessEnvironment(env);
    clock.start(horalux::test::programDir() + "/Clock");
    ASSERT_TRUE(clock.waitForStarted());
    QString id;
    QElapsedTimer t;
    t.start();
    while (id.isEmpty() && t.elapsed() < 10000) {
        id = run("xdotool", {"search", "--onlyvisible", "--name", "^Horalux$"}).section('\n', 0, 0);
        QThread::msleep(100);
    }
    ASSERT_FALSE(id.isEmpty());
    const QPoint pos = windowPos(id);
    const QPoint centre = pos + QPoint(135 / 2, 105 / 2);

    // Near: the clock blends out and hides.
    run("xdotool", {"mousemove", QString::number(centre.x()), QString::number(centre.y())});
    t.restart();
    while (!run("xdotool", {"search", "--onlyvisible", "--name", "^Horalux$"}).isEmpty() && t.elapsed() < 5000)
        QThread::msleep(50);
    // Far: it comes back with the 800 ms blend, and then fades.
    run("xdotool", {"mousemove", QString::number(centre.x()), QString::number(centre.y() + 400)});
    std::vector<int> seen;
    t.restart();
    while (t.elapsed() < 4000) {
        const int a = opacityOf(id);
        if (seen.empty() || seen.back() != a)
            seen.push_back(a);
        QThread::msleep(40);
    }
    clock.kill();
    clock.waitForFinished();

    std::string trace;
    for (int a : seen)
        trace += std::to_string(a) + ' ';
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 150) << "settles at its alpha; seen: " << trace;
    // Once opaque after the blend, it only goes down.
    const auto blendStart = std::find_if(seen.begin(), seen.end(), [](int a) { return a < 255; });
    const auto top = std::find(blendStart, seen.end(), 255);
    ASSERT_NE(top, seen.end()) << "the blend ends opaque; seen: " << trace;
    EXPECT_TRUE(std::is_sorted(top, seen.end(), std::greater<int>())) << trace;
    // After the blend only the fade's own steps (255 − 15 n) are seen, some on the way down.
    EXPECT_TRUE(std::all_of(top, seen.end(), [](int a) { return (255 - a) % 15 == 0; })) << trace;
    EXPECT_GE(std::count_if(top, seen.end(), [](int a) { return a < 255 && a > 150; }), 1) << trace;
}
