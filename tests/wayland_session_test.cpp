// The Clock program on a Wayland desktop: a headless weston of its own,
// with XWayland (the clock is an X11 window at the top edge, drawn) and
// without it or by the user's choice of native Wayland (it runs, draws,
// says once what is off, keeps its stored place and ends cleanly).
#include "support/TestSupport.h"

#include "ClockSettings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <functional>

namespace {

constexpr int ScreenWidth = 1024;
constexpr int ScreenHeight = 768;

QString slurp(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QThread::msleep(100);
    }
    return true;
}

// A headless weston with a screen of its own, in a runtime folder of its own.
class Weston {
public:
    explicit Weston(bool xwayland) : m_xwayland(xwayland)
    {
        QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", m_runtime.path());
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.setStandardOutputFile(logFile());
        QStringList args{"--backend=headless-backend.so", "--use-pixman", QString("--width=%1").arg(ScreenWidth),
                         QString("--height=%1").arg(ScreenHeight), "--socket=horalux-test", "--idle-time=0",
                         // The screenshooter protocol for any client.
                         "--debug"};
        if (xwayland)
            args << "--xwayland";
        m_process.start("weston", args);
    }
    ~Weston()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    // Up, and with XWayland its display known.
    bool ready()
    {
        if (!m_process.waitForStarted(5000))
            return false;
        return waitUntil(
            [&] {
                if (!QFile::exists(m_runtime.path() + "/horalux-test"))
                    return false;
                if (!m_xwayland)
                    return true;
                const auto m = QRegularExpression("listening on display (:\\d+)").match(log());
                m_display = m.hasMatch() ? m.captured(1) : QString();
                return !m_display.isEmpty();
            },
            15000);
    }

    QString log() const { return slurp(logFile()); }
    QString display() const { return m_display; }
    // Whether XWayland was ever started: weston starts it at the first X client.
    bool xServerStarted() const { return log().contains("created wm"); }

    QProcessEnvironment clientEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", m_runtime.path());
        env.insert("WAYLAND_DISPLAY", "horalux-test");
        // As a Wayland session says; Qt then takes Wayland unless told otherwise.
        env.insert("XDG_SESSION_TYPE", "wayland");
        env.remove("XDG_CURRENT_DESKTOP");
        env.remove("XDG_SESSION_DESKTOP");
        env.remove("QT_QPA_PLATFORM");
        env.remove("DISPLAY");
        if (!m_display.isEmpty())
            env.insert("DISPLAY", m_display);
        return env;
    }

    QImage screenshot() const
    {
        QTemporaryDir dir;
        QProcess shooter;
        shooter.setProcessEnvironment(clientEnvironment());
        shooter.setWorkingDirectory(dir.path());
        shooter.start("weston-screenshooter", {});
        if (!shooter.waitForFinished(10000))
            shooter.kill();
        const QStringList shots = QDir(dir.path()).entryList({"*.png"}, QDir::Files);
        return shots.isEmpty() ? QImage()
                               : QImage(dir.path() + "/" + shots.first()).convertToFormat(QImage::Format_RGB32);
    }

private:
    QString logFile() const { return m_runtime.path() + "/weston.log"; }

    bool m_xwayland;
    QTemporaryDir m_runtime;
    QProcess m_process;
    QString m_display;
};

// The pixels below weston's panel that differ between two shots of the screen.
int changedBelowPanel(const QImage &before, const QImage &after)
{
    int changed = 0;
    for (int y = 40; y < std::min(before.height(), after.height()); ++y)
        for (int x = 0; x < std::min(before.width(), after.width()); ++x)
            changed += before.pixel(x, y) != after.pixel(x, y);
    return changed;
}

// Whether the picture's top rows lie in the screen shot at (both RGB32).
bool shows(const QImage &screen, const QImage &picture, QPoint at, int rows)
{
    if (at.x() < 0 || at.y() < 0 || at.x() + picture.width() > screen.width() || at.y() + rows > screen.height())
        return false;
    for (int r = 0; r < std::min(rows, picture.height()); ++r)
        if (std::memcmp(screen.constScanLine(at.y() + r) + at.x() * 4, picture.constScanLine(r),
                        size_t(picture.width()) * 4) != 0)
            return false;
    return true;
}

// Where the picture lies in the screen shot, found by its top rows; (-1, -1) when nowhere.
QPoint find(const QImage &screen, const QImage &picture)
{
    for (int y = 0; y + picture.height() <= screen.height(); ++y)
        for (int x = 0; x + picture.width() <= screen.width(); ++x)
            if (shows(screen, picture, QPoint(x, y), 12))
                return QPoint(x, y);
    return QPoint(-1, -1);
}

QString run(const QProcessEnvironment &env, const QString &program, const QStringList &args)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

class WaylandSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable("weston").isEmpty())
            GTEST_SKIP() << "weston is not installed (scripts/test installs it)";
    }
    void TearDown() override
    {
        if (clock.state() != QProcess::NotRunning) {
            clock.kill();
            clock.waitForFinished();
        }
    }
    void startClock(const QProcessEnvironment &base)
    {
        QProcessEnvironment env = base;
        env.insert("XDG_CONFIG_HOME", config.path());
        clock.setProcessEnvironment(env);
        clock.setProgram(horalux::test::programDir() + "/Clock");
        clock.start();
        ASSERT_TRUE(clock.waitForStarted());
    }
    // Ends it as logout does; its exit and its stderr.
    QString endClock()
    {
        ::kill(pid_t(clock.processId()), SIGTERM);
        EXPECT_TRUE(clock.waitForFinished(15000));
        EXPECT_EQ(clock.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(clock.exitCode(), 0);
        return QString::fromUtf8(clock.readAllStandardError());
    }
    QString storedPlace() const
    {
        const auto m = QRegularExpression("\"anaxy\"=dword:([0-9a-f]{8})").match(slurp(config.path() + "/Vennic/Horalux.reg"));
        return m.captured(1);
    }

    QTemporaryDir config;
    QProcess clock;
};

} // namespace

TEST_F(WaylandSession, WithXWaylandTheClockIsAnX11WindowAtTheTopEdge)
{
    Weston weston(true);
    ASSERT_TRUE(weston.ready()) << qPrintable(weston.log());
    const QProcessEnvironment env = weston.clientEnvironment();
    startClock(env);

    QString window;
    ASSERT_TRUE(waitUntil(
        [&] {
            window = run(env, "xdotool", {"search", "--onlyvisible", "--name", "^Horalux$"}).section('\n', -1);
            return !window.isEmpty();
        },
        20000))
        << "no X11 window named Horalux on XWayland's display";
    // Its place asked of the window manager: centred, at the top.
    const QString hints = run(env, "xprop", {"-id", window, "WM_NORMAL_HINTS"});
    EXPECT_TRUE(hints.contains(QString("user specified location: %1, 0").arg(ScreenWidth / 2 - 80))) << qPrintable(hints);

    // On the screen, drawn: the window's own picture is found in weston's shot
    // of the screen, at the top (just under weston's panel) and near the middle.
    QPoint at(-1, -1);
    QImage shot, picture;
    waitUntil(
        [&] {
            QTemporaryDir dir;
            run(env, "import", {"-window", window, dir.path() + "/w.png"});
            picture = QImage(dir.path() + "/w.png").convertToFormat(QImage::Format_RGB32);
            shot = weston.screenshot();
            at = picture.isNull() || shot.isNull() ? QPoint(-1, -1) : find(shot, picture);
            return at.x() >= 0;
        },
        20000);
    ASSERT_FALSE(picture.isNull());
    ASSERT_FALSE(shot.isNull()) << "weston-screenshooter gave no picture";
    ASSERT_GE(at.x(), 0) << "the clock as X draws it is not what the compositor shows";
    EXPECT_LE(at.y(), 40) << "at the top edge";
    EXPECT_LT(std::abs(at.x() + picture.width() / 2 - ScreenWidth / 2), 60) << at.x();
    // And it stays drawn as it ticks on and rests, its seconds put straight into the window.
    for (int second = 0; second < 12; ++second) {
        QThread::msleep(1000);
        EXPECT_TRUE(shows(weston.screenshot(), picture, at, 3)) << "frame " << second;
    }
    endClock();
}

struct NativeCase {
    const char *name;
    bool xwaylandRunning;
    const char *platform; // QT_QPA_PLATFORM given by the user, or none
    int seconds;
};

class NativeWayland : public WaylandSession, public ::testing::WithParamInterface<NativeCase> {};

TEST_P(NativeWayland, RunsDrawsSaysOnceWhatIsOffAndEndsCleanly)
{
    const NativeCase &c = GetParam();
    Weston weston(c.xwaylandRunning);
    ASSERT_TRUE(weston.ready()) << qPrintable(weston.log());
    QProcessEnvironment env = weston.clientEnvironment();
    if (c.platform)
        env.insert("QT_QPA_PLATFORM", c.platform);
    const QImage before = weston.screenshot();
    ASSERT_FALSE(before.isNull()) << "weston-screenshooter gave no picture";
    startClock(env);

    // It draws: a clock-sized patch of the screen changes.
    const int clockArea = 135 * 105;
    int changed = 0;
    waitUntil(
        [&] {
            changed = changedBelowPanel(before, weston.screenshot());
            return changed > clockArea / 2;
        },
        20000);
    EXPECT_GT(changed, clockArea / 2) << "nothing of the clock on the screen";

    // Runs on, without a busy loop.
    const auto cpuTicks = [&] {
        const QStringList f = slurp(QString("/proc/%1/stat").arg(clock.processId())).section(')', 1).split(' ');
        return f.size() > 13 ? f[12].toLongLong() + f[13].toLongLong() : -1;
    };
    const long long ticksBefore = cpuTicks();
    QElapsedTimer ran;
    ran.start();
    while (ran.elapsed() < c.seconds * 1000 && clock.state() == QProcess::Running)
        QThread::msleep(200);
    ASSERT_EQ(clock.state(), QProcess::Running) << "it ended on its own";
    const double busy = double(cpuTicks() - ticksBefore) / 100.0 / (double(ran.elapsed()) / 1000.0);
    EXPECT_LT(busy, 0.25) << "share of a core used while idle";

    const QString stderrText = endClock();
    EXPECT_EQ(stderrText.count("Wayland のネイティブ表示では"), 1) << qPrintable(stderrText);
    const QStringList lines = stderrText.split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines.size(), 1) << "only the one line: " << qPrintable(stderrText);

    // The stored place is the X11 one (the first start's), not the compositor's.
    EXPECT_EQ(storedPlace(),
              QString("%1").arg(uint(ClockSettings::packPosition(ScreenWidth / 2 - 80, 0)), 8, 16, QLatin1Char('0')));
    if (c.xwaylandRunning) {
        EXPECT_FALSE(weston.xServerStarted()) << "the clock connected to XWayland";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, NativeWayland,
                         ::testing::Values(NativeCase{"NoXWayland", false, nullptr, 60},
                                           NativeCase{"UserChoseWaylandBesideXWayland", true, "wayland", 10}),
                         [](const ::testing::TestParamInfo<NativeCase> &info) { return std::string(info.param.name); });
