// The clock's music end to end on a real X server with a window manager: a
// playlist set in the store file, the bottom panel opened and "♪" clicked
// with real pointer events (xdotool), the sound going to a raw PCM file, the
// track's title on the panel, and the alarm pausing the music until its
// sound has ended. The window's own 100 ms timer drives everything.

#include "ClockSettings.h"
#include "PathList.h"
#include "SettingsStore.h"
#include "TimeEvents.h"
#include "TimeSource.h"
#include "VennicClockDlg.h"
#include "fixtures/music/TaggedMedia.h"
#include "fixtures/player/MediaFixtures.h"
#include "media/Dx8Player.h"
#include "media/MusicControl.h"
#include "media/MusicControlPanel.h"
#include "shell/ShellLink.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>

namespace media = horalux::test::media;
namespace music = horalux::test::music;

namespace {

const QDate kDay(2024, 5, 14);

bool xdotool(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    return p.waitForFinished(10000) && p.exitCode() == 0;
}

void clickAt(const QPoint &global)
{
    ASSERT_TRUE(xdotool({"mousemove", "--sync", QString::number(global.x()), QString::number(global.y())}));
    QTest::qWait(150);
    ASSERT_TRUE(xdotool({"click", "1"}));
}

// Root mean square of 16-bit little-endian samples from byte offset on.
double rms(const QByteArray &pcm, qsizetype from = 0)
{
    double sum = 0;
    qsizetype n = 0;
    for (qsizetype i = from & ~qsizetype(1); i + 2 <= pcm.size(); i += 2, ++n) {
        const double s = qFromLittleEndian<qint16>(pcm.constData() + i);
        sum += s * s;
    }
    return n ? std::sqrt(sum / double(n)) : 0.0;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(MusicEndToEnd, PlayButtonPlaysTheStoredPlaylistAndTheAlarmPausesIt)
{
    ASSERT_FALSE(qEnvironmentVariable("DISPLAY").isEmpty()) << "needs Xvfb";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString out = dir.filePath("sound.raw");
    // Every player of this process writes its sound, in real time and unbuffered,
    // to the end of one file. (A player that seeks back to its start empties
    // the file: only what follows is looked at then.)
    horalux::test::ScopedEnv sink(
        "HORALUX_AUDIO_SINK",
        QStringLiteral("audioconvert ! audioresample ! audio/x-raw,format=S16LE,channels=1,rate=22050 ! "
                       "filesink sync=true append=true buffer-mode=unbuffered location=\"%1\"")
            .arg(out)
            .toUtf8());

    QString err;
    ASSERT_TRUE(media::makeMp3(dir.filePath("plain.mp3"), 6000, &err)) << err.toStdString();
    const QString song = dir.filePath("song.mp3");
    ASSERT_TRUE(music::writeTaggedMp3(dir.filePath("plain.mp3"), song,
                                      {{"TIT2", QStringLiteral("朝の歌")}, {"TPE1", QStringLiteral("Singer")}}));
    const QString alarm = dir.filePath("alarm.wav");
    ASSERT_TRUE(media::writeSineWav(alarm, 1000, 660));

    // A program folder of its own with the tag library; the playlist in its user folder.
    const QString program = dir.filePath("program");
    ASSERT_TRUE(QDir().mkpath(program));
    ASSERT_TRUE(QFile::link(horalux::test::programDir() + "/libTagomat.so", program + "/libTagomat.so"));
    const QString playlist = dir.filePath("morning.ply");
    ASSERT_TRUE(PathList::write(playlist, {song}));

    ClockSettings stored;
    stored.playpath = playlist;
    stored.hour = 7;
    stored.min = 30;
    stored.alarmSw = true;
    stored.almpath = alarm;
    stored.scdmsg = QStringLiteral("起床");
    ASSERT_TRUE(SettingsStore().save(stored));

    ScopedManualTime time{QDateTime(kDay, QTime(7, 29, 40))};
    TVennicClockDlg dlg(horalux::test::clockServices(), program);
    dlg.start();
    ASSERT_EQ(dlg.settings.playpath, playlist) << "the playlist comes from the store";
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    QTest::qWait(300);

    // Open the bottom panel, point at it (the music controls show), click "♪".
    clickAt(dlg.mapToGlobal(dlg.SpeedButton1->geometry().center()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.Panel1->isVisible(); }, 3000));
    const QPoint panel = dlg.Panel1->mapToGlobal(QPoint(10, dlg.Panel1->height() / 2));
    ASSERT_TRUE(xdotool({"mousemove", "--sync", QString::number(panel.x()), QString::number(panel.y())}));
    QToolButton *play = dlg.musicPanel->PlaySpBtn;
    ASSERT_TRUE(QTest::qWaitFor([&] { return play->isVisible(); }, 3000));
    EXPECT_EQ(play->text(), "♪");
    clickAt(play->mapToGlobal(play->rect().center()));

    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.Dx8Player2->GetMode() == 2; }, 5000));
    EXPECT_EQ(play->text(), "■");
    EXPECT_EQ(dlg.Panel1->text(), "朝の歌");
    EXPECT_EQ(dlg.Panel1->toolTip(), "artist  : Singer\nalbum : \ntitle    : 朝の歌");

    QTest::qWait(1500);
    const QByteArray before = readAll(out);
    ASSERT_GT(before.size(), 22050) << "at least half a second of sound written";
    EXPECT_GT(rms(before), 2000.0) << "the file holds the tone, not silence";

    // The alarm's minute: the music pauses while the alarm sounds.
    time.source().set(QDateTime(kDay, QTime(7, 30, 0)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.Dx8Player1->IsOpen(); }, 2000));
    EXPECT_EQ(dlg.Dx8Player2->GetMode(), 1);
    EXPECT_EQ(dlg.Panel1->text(), "起床");

    ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg.Dx8Player1->IsOpen(); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.Dx8Player2->GetMode() == 2; }, 2000)) << "resumed after the alarm";
    EXPECT_EQ(dlg.Panel1->text(), "朝の歌");
    const qsizetype resumedAt = readAll(out).size();
    QTest::qWait(800);
    const QByteArray after = readAll(out);
    EXPECT_GT(after.size(), resumedAt + 11025) << "the music writes sound again";
    EXPECT_GT(rms(after, resumedAt), 2000.0);

    // "■" stops it.
    clickAt(dlg.Panel1->mapToGlobal(QPoint(10, dlg.Panel1->height() / 2)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return play->isVisible(); }, 3000));
    clickAt(play->mapToGlobal(play->rect().center()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg.Dx8Player2->IsOpen(); }, 3000));
    EXPECT_EQ(play->text(), "♪");
    EXPECT_TRUE(dlg.Panel1->text().isEmpty());
    dlg.close();
}
