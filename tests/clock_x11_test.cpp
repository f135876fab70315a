// The Clock program under a real X server and window manager: one window
// titled "Horalux" at its place, a second start refused, a close request from
// the window manager ends the program.
#include "fixtures/player/MediaFixtures.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>

namespace {

QString run(const QString &program, const QStringList &args, int timeoutMs = 10000)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(timeoutMs);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QStringList windowsNamed(const QString &pattern)
{
    // xdotool gives up on an X error when a window vanishes during its search
    // (another process opening or closing a window): ask again then.
    for (int attempt = 0; attempt < 5; ++attempt) {
        QProcess p;
        p.start("xdotool", {"search", "--onlyvisible", "--name", pattern});
        p.waitForFinished(10000);
        const QString out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        const bool xError = QString::fromUtf8(p.readAllStandardError()).contains("X Error");
        if (!xError)
            return out.isEmpty() ? QStringList{} : out.split('\n');
        QThread::msleep(100);
    }
    return {};
}

QStringList clockWindows() { return windowsNamed("^Horalux$"); }

QStringList waitForWindows(int count, int timeoutMs = 10000, const QString &pattern = "^Horalux$")
{
    QElapsedTimer t;
    t.start();
    QStringList windows;
    while (t.elapsed() < timeoutMs) {
        windows = windowsNamed(pattern);
        if (windows.size() >= count)
            return windows;
        QThread::msleep(100);
    }
    return windows;
}

class ClockProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(qEnvironmentVariable("DISPLAY").isEmpty()) << "needs Xvfb";
        clock.setProgram(horalux::test::programDir() + "/Clock");
        clock.setProcessChannelMode(QProcess::ForwardedChannels);
        clock.start();
        ASSERT_TRUE(clock.waitForStarted());
        windows = waitForWindows(1);
        ASSERT_EQ(windows.size(), 1);
    }
    void TearDown() override
    {
        if (clock.state() != QProcess::NotRunning) {
            clock.kill();
            clock.waitForFinished();
        }
    }
    QProcess clock;
    QStringList windows;
};

} // namespace

TEST_F(ClockProcess, OneSmallWindowAtTheTopEdge)
{
    QThread::msleep(500);
    const QString geometry = run("xdotool", {"getwindowgeometry", "--shell", windows.first()});
    EXPECT_TRUE(geometry.contains("WIDTH=135")) << qPrintable(geometry);
    EXPECT_TRUE(geometry.contains("HEIGHT=105")) << qPrintable(geometry);
    const QString screen = run("xdotool", {"getdisplaygeometry"});
    const int screenWidth = screen.section(' ', 0, 0).toInt();
    EXPECT_TRUE(geometry.contains(QString("X=%1").arg(screenWidth / 2 - 80))) << qPrintable(geometry);
    EXPECT_TRUE(geometry.contains("Y=0")) << qPrintable(geometry);

    // No taskbar entry: the window is skipped by pagers and task lists.
    const QString state = run("xprop", {"-id", windows.first(), "_NET_WM_STATE", "_NET_WM_WINDOW_TYPE"});
    EXPECT_TRUE(state.contains("_NET_WM_WINDOW_TYPE_UTILITY") || state.contains("SKIP_TASKBAR")) << qPrintable(state);
}

TEST_F(ClockProcess, SecondStartIsRefusedWithTheMessage)
{
    // Without a display to show the box on, the text goes to stderr.
    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    second.setProcessEnvironment(env);
    second.start(horalux::test::programDir() + "/Clock");
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(second.readAllStandardError()).contains("Horalux は実行中です。"));

    EXPECT_EQ(clockWindows(), windows) << "the first clock is untouched";
    EXPECT_EQ(clock.state(), QProcess::Running);
}

TEST_F(ClockProcess, LogoutSignalsEndItAsItsOwnExitDoesAndKeepTheSettings)
{
    // SIGTERM at logout or shutdown, SIGINT from a terminal, SIGHUP when it closes.
    const QString store = horalux::test::isolatedRoot() + "/config/Vennic/Horalux.reg";
    // A signal right after start can end the process while Qt's D-Bus thread
    // is still connecting, which leaves Qt's own objects behind at exit:
    // leaks are looked for by the other process tests, not here.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":detect_leaks=0");
    clock.kill();
    clock.waitForFinished();
    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signalNumber);
        if (clock.state() == QProcess::NotRunning) {
            clock.setProcessEnvironment(env);
            clock.start();
            ASSERT_TRUE(clock.waitForStarted());
            ASSERT_EQ(waitForWindows(1).size(), 1);
        }
        QThread::msleep(1000);
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        ::kill(pid_t(clock.processId()), signalNumber);
        ASSERT_TRUE(clock.waitForFinished(10000));
        EXPECT_EQ(clock.exitStatus(), QProcess::NormalExit) << "not killed by the signal";
        EXPECT_EQ(clock.exitCode(), 0);
        EXPECT_GE(QFileInfo(store).lastModified(), before) << "the settings were written on the way out";
    }
}

namespace {

QString storeText()
{
    QFile f(horalux::test::isolatedRoot() + "/config/Vennic/Horalux.reg");
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

bool storeHolds(const QString &line)
{
    return horalux::test::waitFor([&] { return storeText().contains(line); }, 10000);
}

QImage capture(const QString &window)
{
    QTemporaryDir dir;
    run("import", {"-window", window, dir.path() + "/w.png"});
    return QImage(dir.path() + "/w.png").convertToFormat(QImage::Format_RGB32);
}

// The share of the pixels that differ (1 when the sizes differ).
double differing(const QImage &a, const QImage &b)
{
    if (a.size() != b.size() || a.isNull())
        return 1.0;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return double(n) / (a.width() * a.height());
}

// The clock's menu by the right button on the face, then keys as a user types them.
void menuKeys(const QString &window, const QStringList &keys)
{
    run("xdotool", {"mousemove", "--window", window, "50", "50"});
    run("xdotool", {"click", "3"});
    QThread::msleep(500);
    for (const QString &k : keys) {
        run("xdotool", {"key", k});
        QThread::msleep(150);
    }
}

} // namespace

TEST_F(ClockProcess, SchemeChosenFromTheMenuIsShownAgainAfterLogout)
{
    QThread::msleep(1500);
    const QImage silver = capture(windows.first());
    // 時計の色 → ブラック, ネイビー, ブルー, グリーン.
    menuKeys(windows.first(), {"Down", "Right", "Down", "Down", "Down", "Return"});
    ASSERT_TRUE(storeHolds("\"anacolor-no\"=dword:00000003")) << "kept at once";
    QThread::msleep(500);
    const QImage green = capture(windows.first());
    EXPECT_GT(differing(silver, green), 0.3) << "the face changed its colours";

    ::kill(pid_t(clock.processId()), SIGTERM);
    ASSERT_TRUE(clock.waitForFinished(10000));
    EXPECT_EQ(clock.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(clock.exitCode(), 0);

    clock.start();
    ASSERT_TRUE(clock.waitForStarted());
    const QStringList again = waitForWindows(1);
    ASSERT_EQ(again.size(), 1);
    QThread::msleep(1500);
    // Only the hands and the date box may have moved meanwhile.
    EXPECT_LT(differing(green, capture(again.first())), 0.1) << "the restarted clock shows the chosen scheme";
}

TEST_F(ClockProcess, AlarmTimeConfirmedWithOkSurvivesAKill)
{
    QThread::msleep(1000);
    menuKeys(windows.first(), {"o"}); // 設定(&O)
    const QStringList dialogs = waitForWindows(1, 15000, QStringLiteral("^設定$"));
    ASSERT_EQ(dialogs.size(), 1);
    QThread::msleep(500);
    // The hour box of the alarm (in the dialog's second band), then OK.
    run("xdotool", {"mousemove", "--window", dialogs.first(), "238", "109"});
    run("xdotool", {"click", "1"});
    run("xdotool", {"key", "ctrl+a"});
    run("xdotool", {"type", "7"});
    QThread::msleep(200);
    run("xdotool", {"mousemove", "--window", dialogs.first(), "492", "513"});
    run("xdotool", {"click", "1"});
    ASSERT_TRUE(storeHolds("\"hour\"=dword:00000007")) << qPrintable(storeText());

    // No way out through the program: what OK confirmed is already on disk.
    clock.kill();
    ASSERT_TRUE(clock.waitForFinished(10000));
    EXPECT_EQ(clock.exitStatus(), QProcess::CrashExit);
    EXPECT_TRUE(storeText().contains("\"hour\"=dword:00000007"));
}

TEST_F(ClockProcess, CloseRequestFromTheWindowManagerEndsTheProgram)
{
    QThread::msleep(500);
    run("wmctrl", {"-c", "Horalux"});
    ASSERT_TRUE(clock.waitForFinished(10000));
    EXPECT_EQ(clock.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(clock.exitCode(), 0);
}

TEST(ClockProgram, WindowCaptionsAreExactlyTheirOwnTexts)
{
    ASSERT_FALSE(qEnvironmentVariable("DISPLAY").isEmpty()) << "needs Xvfb";
    // Two files handed over at start open the settings dialog on its own.
    const QString sounds = horalux::test::programDir() + "/Sound/";
    QProcess clock;
    clock.setProgram(horalux::test::programDir() + "/Clock");
    clock.setArguments({sounds + "notify.wav", sounds + QStringLiteral("時計.wav")});
    clock.setProcessChannelMode(QProcess::ForwardedChannels);
    clock.start();
    ASSERT_TRUE(clock.waitForStarted());
    const QStringList dialogs = waitForWindows(1, 15000, QStringLiteral("設定"));
    const QStringList exact = windowsNamed(QStringLiteral("^設定$"));
    const QStringList clocks = clockWindows();
    std::vector<QString> names;
    for (const QString &id : dialogs)
        names.push_back(run("xdotool", {"getwindowname", id}));
    clock.kill();
    clock.waitForFinished();
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(names.front(), QStringLiteral("設定")) << "nothing appended to the caption";
    EXPECT_EQ(exact, dialogs);
    EXPECT_EQ(clocks.size(), 1) << "the clock's window stays \"Horalux\"";
}

// A clock sixty times as fast, started a minute before 01:30 on the night
// summer time ends in New York: 01:30 comes twice in the next hour and a
// bit, and the alarm rings at the first only. Every sound the clock opens
// becomes a file of its own, so the files are the sounds.
TEST(ClockProgram, FastClockRingsTheAlarmOnceAcrossTheRepeatedHour)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    for (const char *sub : {"config/Vennic", "data", "runtime", "out"})
        ASSERT_TRUE(QDir(home.path()).mkpath(QString::fromLatin1(sub)));
    QFile::setPermissions(home.filePath("runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                        QFileDevice::ExeOwner);
    const QString alarm = home.filePath("alarm.wav");
    ASSERT_TRUE(horalux::test::media::writeSineWav(alarm, 1500, 660));
    QFile store(home.filePath("config/Vennic/Horalux.reg"));
    ASSERT_TRUE(store.open(QIODevice::WriteOnly));
    store.write("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Vennic\\Horalux]\r\n\"statup\"=dword:00000000\r\n"
                "\"alarm sw\"=dword:00000001\r\n\"beepsw\"=dword:00000000\r\n\"hour\"=dword:00000001\r\n"
                "\"min\"=dword:0000001e\r\n\"almpath\"=\"" +
                QFile::encodeName(alarm) + "\"\r\n");
    store.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    env.insert("XDG_DATA_HOME", home.filePath("data"));
    env.insert("XDG_RUNTIME_DIR", home.filePath("runtime"));
    env.insert("TZ", "America/New_York");
    env.insert("HORALUX_TIME", "2026-11-01T01:29:00");
    env.insert("HORALUX_TIME_RATE", "60");
    env.insert("HORALUX_AUDIO_SINK", "wavenc ! filesink sync=true location=" + home.filePath("out/sound%d.wav"));
    QProcess clock;
    clock.setProcessEnvironment(env);
    clock.setProgram(horalux::test::programDir() + "/Clock");
    clock.setProcessChannelMode(QProcess::ForwardedChannels);
    clock.start();
    ASSERT_TRUE(clock.waitForStarted());
    // 01:29 EDT to 01:35 EST: 66 minutes of the clock's time, 66 s here.
    QThread::msleep(66 * 1000);
    const QStringList sounds = QDir(home.filePath("out")).entryList(QDir::Files);
    ::kill(pid_t(clock.processId()), SIGTERM);
    ASSERT_TRUE(clock.waitForFinished(10000));
    EXPECT_EQ(clock.exitCode(), 0);
    EXPECT_EQ(sounds, QStringList{"sound1.wav"}) << "one alarm, at the first 01:30";
}
