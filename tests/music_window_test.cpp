// The music controls inside the clock window (offscreen): their place in the
// bottom panel, the play button with the window's own tick, the track's tags
// on the panel, the unplayable files written at close, and the alarm pausing
// the music. Real players into "fakesink sync=true", an injected time.

#include "PathList.h"
#include "TimeEvents.h"
#include "TimeSource.h"
#include "VennicClockDlg.h"
#include "fixtures/music/TaggedMedia.h"
#include "fixtures/player/MediaFixtures.h"
#include "media/Dx8Player.h"
#include "media/MusicControl.h"
#include "media/MusicControlPanel.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

// Readable paths in failure messages.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace media = horalux::test::media;
namespace music = horalux::test::music;

namespace {

// Fixed day for the injected clock; the tests change only the time of day.
const QDate kDay(2024, 5, 14);

class MusicWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(files.isValid());
        ASSERT_TRUE(program.isValid());
        // A program folder of its own (the user's lists go below it), with the tag library.
        ASSERT_TRUE(QFile::link(horalux::test::programDir() + QStringLiteral("/libTagomat.so"),
                                program.filePath(QStringLiteral("libTagomat.so"))));
        QString err;
        ASSERT_TRUE(media::writeSineWav(path("one.wav"), 400));
        // The long track still plays when the alarm minute comes, so it can be paused and resumed;
        // the alarm sound is shorter.
        ASSERT_TRUE(media::writeSineWav(path("long.wav"), 4000, 330));
        ASSERT_TRUE(media::writeSineWav(path("alarm.wav"), 700, 660));
        ASSERT_TRUE(media::makeMp3(path("plain.mp3"), 400, &err)) << err.toStdString();
        ASSERT_TRUE(music::writeTaggedMp3(path("plain.mp3"), path("tagged.mp3"),
                                          {{"TIT2", QStringLiteral("Morning Song")},
                                           {"TPE1", QStringLiteral("歌手")},
                                           {"TALB", QStringLiteral("Album")}}));
        ASSERT_TRUE(media::writeText(path("notmedia.mp3"), "not a sound\r\n"));
        // The temporary program folder is handed over as the program folder, so the window's user
        // folders are made under it.
        dlg = std::make_unique<TVennicClockDlg>(horalux::test::clockServices(), program.path());
        dlg->start();
        dlg->Timer1->stop(); // the test ticks
        // The playlist path points into the window's own play folder, which the start step above
        // has set up.
        dlg->settings.playpath = dlg->folders.playDir + QStringLiteral("test.ply");
        dlg->show();
    }
    void TearDown() override
    {
        if (dlg) {
            // Closing before destroying lets the window's close handling run; that is when the
            // unplayable file gets written.
            dlg->close();
            dlg.reset();
        }
    }

    QString path(const QString &name) const { return files.filePath(name); }
    void writePlaylist(const QStringList &names)
    {
        QStringList paths;
        for (const QString &n : names)
            paths << path(n);
        ASSERT_TRUE(PathList::write(dlg->settings.playpath, paths));
    }
    bool tickUntil(const std::function<bool()> &done, int timeoutMs = 8000)
    {
        return QTest::qWaitFor(
            [&] {
                // Each poll of qWaitFor runs one window tick, and events are processed between
                // polls.
                dlg->Timer1Timer();
                return done();
            },
            timeoutMs);
    }
    void moveMouseOver(QWidget *w)
    {
        // A synthesized move sent straight to the widget, with no real pointer involved.
        QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(w, &move);
    }

    QTemporaryDir files;
    QTemporaryDir program;
    // Starts ten seconds before the alarm minute 7:30 that the alarm tests set.
    ScopedManualTime time{QDateTime(kDay, QTime(7, 29, 50))};
    std::unique_ptr<TVennicClockDlg> dlg;
};

TEST_F(MusicWindowTest, ControlsSitRightAlignedInTheBottomPanel)
{
    TMusicControlPanel *m = dlg->musicPanel;
    EXPECT_EQ(m->PlaySpBtn->parentWidget(), dlg->Panel1);
    EXPECT_EQ(m->Panel2->parentWidget(), dlg->Panel1);
    // Window 135 wide: Panel2 left = 135 - 52 - 15 - 2, the button right of it.
    EXPECT_EQ(m->Panel2->geometry(), QRect(66, 1, 52, 13));
    // Trace: 135 - 52 - 15 - 2 = 66 for Panel2's left edge, Panel2 ends at 118, where the 15-wide
    // button starts, ending at 133.
    EXPECT_EQ(m->PlaySpBtn->geometry(), QRect(118, 0, 15, 15));
    EXPECT_EQ(m->UpDown1->size(), QSize(19, 14));
    EXPECT_EQ(m->Panel3->size(), QSize(30, 13));
    EXPECT_EQ(m->PlaySpBtn->text(), "♪");
    EXPECT_EQ(m->PlaySpBtn->toolTip(), "Play");
    EXPECT_EQ(m->UpDown1->toolTip(), "次へ／戻る");
    EXPECT_EQ(m->Panel3->text(), "1");
    EXPECT_TRUE(m->Panel2->isHidden());
    // Panel3's background is the face scheme's accent colour.
    EXPECT_EQ(m->Panel3->palette().color(QPalette::Window), toQColor(dlg->face.scheme().colors.accent));
    // The track's title is readable on the dark panel before any alarm turned it white.
    EXPECT_EQ(dlg->Panel1->palette().color(QPalette::WindowText), QColor(Qt::white));
}

TEST_F(MusicWindowTest, PlayButtonPlaysTheListTrackByTrackWithTheWindowsTick)
{
    writePlaylist({"tagged.mp3", "one.wav"});
    TMusicControlPanel *m = dlg->musicPanel;
    m->PlaySpBtn->click();
    ASSERT_TRUE(dlg->Dx8Player2->IsOpen());
    EXPECT_EQ(m->PlaySpBtn->text(), "■");
    EXPECT_EQ(m->PlaySpBtn->toolTip(), "Stop");
    EXPECT_EQ(dlg->Panel1->text(), "Morning Song");
    EXPECT_EQ(dlg->Panel1->toolTip(), "artist  : 歌手\nalbum : Album\ntitle    : Morning Song");
    EXPECT_EQ(dlg->music->TrackArtist, "歌手");

    // The mouse over the bottom panel shows the controls, over Panel3 the count.
    moveMouseOver(dlg->Panel1);
    EXPECT_FALSE(m->Panel2->isHidden());
    EXPECT_FALSE(m->PlaySpBtn->isHidden());
    moveMouseOver(m->Panel3);
    EXPECT_EQ(m->Panel3->toolTip(), "1／2");

    // Waits, ticking, until the first track ends and the second starts.
    ASSERT_TRUE(tickUntil([&] { return dlg->music->PlayIndex == 1; }));
    EXPECT_EQ(dlg->Panel1->text(), "one.wav");
    EXPECT_EQ(dlg->Panel1->toolTip(), "one.wav");
    EXPECT_EQ(m->Panel3->text(), "2");
    ASSERT_TRUE(tickUntil([&] { return !dlg->Dx8Player2->IsOpen(); }));
    // After the last track the index returns to the first entry and the panel text is cleared.
    EXPECT_EQ(dlg->music->PlayIndex, 0);
    EXPECT_EQ(m->PlaySpBtn->text(), "♪");
    EXPECT_TRUE(m->Panel2->isHidden());
    EXPECT_TRUE(dlg->Panel1->text().isEmpty());
}

TEST_F(MusicWindowTest, TheMouseLeavingTheWindowHidesTheControls)
{
    writePlaylist({"long.wav"});
    dlg->musicPanel->PlaySpBtn->click();
    moveMouseOver(dlg->Panel1);
    ASSERT_FALSE(dlg->musicPanel->Panel2->isHidden());
    // The tick's mouse step: the pointer is far from the window.
    QCursor::setPos(dlg->geometry().bottomRight() + QPoint(200, 200));
    dlg->Timer1Timer();
    EXPECT_TRUE(dlg->musicPanel->Panel2->isHidden());
    EXPECT_TRUE(dlg->musicPanel->PlaySpBtn->isHidden());
    EXPECT_EQ(dlg->Dx8Player2->GetMode(), 2) << "the music goes on";
}

TEST_F(MusicWindowTest, UnplayableEntriesReachTheirFileWhenTheWindowCloses)
{
    writePlaylist({"one.wav", "notmedia.mp3", "plain.mp3"});
    dlg->musicPanel->PlaySpBtn->click();
    ASSERT_TRUE(tickUntil([&] { return !dlg->Dx8Player2->IsOpen(); }));
    // The unplayable list's file lives in the window's user data folder.
    const QString file = dlg->folders.userDataDir + QStringLiteral("notplaylist.txt");
    EXPECT_FALSE(QFile::exists(file)) << "written at close";
    dlg->close();
    EXPECT_EQ(PathList::read(file), QStringList{path("notmedia.mp3")});
}

TEST_F(MusicWindowTest, AlarmPausesTheMusicAndItGoesOnAfterTheAlarmSound)
{
    dlg->settings.hour = 7;
    dlg->settings.min = 30;
    dlg->settings.almpath = path("alarm.wav");
    dlg->settings.scdmsg = QStringLiteral("起床");
    dlg->state().setAlarmOn(true);
    // A tick before the alarm minute, with the alarm switched on.
    dlg->Timer1Timer();
    writePlaylist({"long.wav"});
    dlg->musicPanel->PlaySpBtn->click();
    ASSERT_EQ(dlg->Dx8Player2->GetMode(), 2);

    // Moving the injected clock to the alarm minute lets the next tick start the alarm sound on
    // Dx8Player1.
    time.source().set(QDateTime(kDay, QTime(7, 30, 0)));
    dlg->Timer1Timer();
    ASSERT_TRUE(dlg->Dx8Player1->IsOpen());
    EXPECT_EQ(dlg->Dx8Player2->GetMode(), 1) << "paused by the alarm";
    EXPECT_EQ(dlg->Panel1->text(), "起床");
    moveMouseOver(dlg->Panel1);
    // The alarm text holds the panel, so the music controls stay hidden under the mouse.
    EXPECT_TRUE(dlg->musicPanel->Panel2->isHidden()) << "no music controls over the alarm text";
    EXPECT_TRUE(dlg->musicPanel->PlaySpBtn->isHidden());

    ASSERT_TRUE(tickUntil([&] { return !dlg->Dx8Player1->IsOpen(); }));
    EXPECT_EQ(dlg->Dx8Player2->GetMode(), 2) << "resumed after the alarm sound";
    EXPECT_EQ(dlg->Panel1->text(), "long.wav");
    EXPECT_EQ(dlg->Panel1->toolTip(), "long.wav");
}

TEST_F(MusicWindowTest, ATrackThatStartsWhileTheAlarmSoundsWaitsForItsEnd)
{
    // A longer alarm, so it still sounds after the new track has started.
    ASSERT_TRUE(media::writeSineWav(path("alarm.wav"), 1500, 660));
    dlg->settings.hour = 7;
    dlg->settings.min = 30;
    dlg->settings.almpath = path("alarm.wav");
    dlg->settings.scdmsg = QStringLiteral("起床");
    dlg->state().setAlarmOn(true);
    dlg->Timer1Timer();
    writePlaylist({"one.wav", "tagged.mp3"});
    dlg->musicPanel->PlaySpBtn->click();
    // The first track ends just before the alarm's minute: the same tick
    // starts the alarm and then the next track.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg->Dx8Player2->GetMode() == 0; }, 3000));
    time.source().set(QDateTime(kDay, QTime(7, 30, 0)));
    dlg->Timer1Timer();
    ASSERT_TRUE(dlg->state().alarmSounding());
    // The same tick started the alarm and then moved on to the second entry.
    EXPECT_EQ(dlg->music->PlayIndex, 1);
    ASSERT_TRUE(dlg->Dx8Player1->IsOpen()) << "the alarm still sounds";
    EXPECT_EQ(dlg->Dx8Player2->GetMode(), 1) << "the new track waits, paused";
    EXPECT_EQ(dlg->Panel1->text(), "起床");

    ASSERT_TRUE(tickUntil([&] { return !dlg->Dx8Player1->IsOpen(); }));
    EXPECT_EQ(dlg->Dx8Player2->GetMode(), 2);
    // Once the alarm sound ends, the waiting track's tag title replaces the alarm text.
    EXPECT_EQ(dlg->Panel1->text(), "Morning Song");
    EXPECT_EQ(dlg->Panel1->toolTip(), "artist  : 歌手\nalbum : Album\ntitle    : Morning Song");
}

} // namespace
