// The Clock program on a session bus of the test's own (dbus-daemon started
// here): its music player is org.mpris.MediaPlayer2.horalux while it runs,
// playerctl starts the stored playlist and reads the track's tags, and the
// name goes with the program.

#include "fixtures/music/TaggedMedia.h"
#include "fixtures/player/MediaFixtures.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace media = horalux::test::media;
namespace music = horalux::test::music;

namespace {

// The program runs in a process of its own, so waiting here blocks nothing of it.
QString playerctl(const QProcessEnvironment &env, const QStringList &args)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("playerctl"), QStringList{"-p", "horalux"} + args);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

bool saysWithin(const std::function<QString()> &ask, const QString &expected, QString *last, int timeoutMs = 15000)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        *last = ask();
        if (*last == expected)
            return true;
        QThread::msleep(100);
    }
    return false;
}

TEST(MprisProgram, TheRunningClockIsAPlayerOnTheSessionBus)
{
    ASSERT_FALSE(qEnvironmentVariable("DISPLAY").isEmpty()) << "needs Xvfb";
    QTemporaryDir files;
    ASSERT_TRUE(files.isValid());
    QString err;
    ASSERT_TRUE(media::makeMp3(files.filePath("plain.mp3"), 20000, &err)) << err.toStdString();
    ASSERT_TRUE(music::writeTaggedMp3(files.filePath("plain.mp3"), files.filePath("song.mp3"),
                                      {{"TIT2", QStringLiteral("夜の歌")}, {"TPE1", QStringLiteral("Singer")}}));
    const QString playlist = files.filePath("list.ply");
    ASSERT_TRUE(media::writeText(playlist, (files.filePath("song.mp3") + "\r\n").toUtf8()));
    // The stored settings name the playlist, as the settings dialog leaves them.
    const QString config = files.filePath("config");
    ASSERT_TRUE(QDir().mkpath(config + "/Vennic"));
    ASSERT_TRUE(media::writeText(config + "/Vennic/Horalux.reg",
                                 "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Vennic\\Horalux]\r\n\"playpath\"=\"" +
                                     playlist.toUtf8() + "\"\r\n"));

    QProcess daemon;
    daemon.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
    ASSERT_TRUE(daemon.waitForStarted()) << "dbus-daemon (Debian package dbus) is needed";
    ASSERT_TRUE(daemon.waitForReadyRead(10000));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromUtf8(daemon.readLine()).trimmed());
    env.insert("XDG_CONFIG_HOME", config);
    env.insert("HORALUX_AUDIO_SINK", "fakesink sync=true");

    QProcess clock;
    clock.setProcessEnvironment(env);
    clock.setProcessChannelMode(QProcess::ForwardedChannels);
    clock.start(horalux::test::programDir() + "/Clock");
    ASSERT_TRUE(clock.waitForStarted());

    QString last;
    EXPECT_TRUE(saysWithin([&] { return playerctl(env, {"status"}); }, "Stopped", &last)) << last.toStdString();
    playerctl(env, {"play"});
    EXPECT_TRUE(saysWithin([&] { return playerctl(env, {"status"}); }, "Playing", &last)) << last.toStdString();
    EXPECT_EQ(playerctl(env, {"metadata", "--format", "{{title}}|{{artist}}"}), "夜の歌|Singer");
    playerctl(env, {"pause"});
    EXPECT_TRUE(saysWithin([&] { return playerctl(env, {"status"}); }, "Paused", &last)) << last.toStdString();

    // The name leaves with the program (its own close, as at logout).
    clock.terminate();
    EXPECT_TRUE(clock.waitForFinished(15000));
    EXPECT_TRUE(saysWithin([&] { return playerctl(env, {"-l"}); }, "", &last)) << last.toStdString();

    if (clock.state() != QProcess::NotRunning) {
        clock.kill();
        clock.waitForFinished();
    }
    daemon.terminate();
    daemon.waitForFinished(5000);
}

} // namespace
