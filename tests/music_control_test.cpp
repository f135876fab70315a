// The clock window's music control without the window: real playlists of
// short files made here, played by a real player into "fakesink sync=true",
// the 100 ms tick driven by the test, tags read through the built libTagomat.so.

#include "ClockSettings.h"
#include "PathList.h"
#include "fixtures/music/TaggedMedia.h"
#include "fixtures/player/MediaFixtures.h"
#include "media/Dx8Player.h"
#include "media/MusicControl.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

// Readable paths in failure messages.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

#include <memory>

namespace media = horalux::test::media;
namespace music = horalux::test::music;

namespace {

// Every generated track lasts 400 ms, so a three-entry list ends in well under two seconds and
// fits easily inside the 8000 ms that tickUntilStopped waits by default.
constexpr int kTrackMs = 400;

// The window's bottom panel and alarm state, as the music control sees them.
struct PanelDouble : MusicControlHost {
    // Returned by alarmSoundActive(); tests set it to make the control behave as if the alarm's
    // text held the bottom panel.
    bool alarm = false;
    // Returned by stripCharLimit(); the title test lowers it to 8 to force the shortened caption.
    int limit = 16;
    QString caption;
    QString hint;
    QStringList captions; // every caption a started track set, in order
    // Counts letMessagesRun() calls; the up-down test expects one per chosen track, 5 for its five
    // steps.
    int messageRuns = 0;

    bool alarmSoundActive() const override { return alarm; }
    int stripCharLimit() const override { return limit; }
    void setPanelCaption(const QString &c) override
    {
        caption = c;
        // Empty captions are kept out of captions, so clearing the panel when the music stops
        // leaves only the started tracks' names, e.g. exactly three for a three-entry list.
        if (!c.isEmpty())
            captions << c;
    }
    void setPanelHint(const QString &h) override { hint = h; }
    void letMessagesRun() override { ++messageRuns; }
};

class MusicControlTest : public ::testing::Test {
protected:
    // The media files are made once for the whole suite in one shared temporary folder; tests only
    // read them and build their own playlists from them.
    static void SetUpTestSuite()
    {
        media_ = new QTemporaryDir();
        ASSERT_TRUE(media_->isValid());
        QString err;
        // The third name holds non-ASCII letters, so the title test can check that the file-name
        // fallback keeps them.
        for (const char *name : {"one.wav", "three.wav", "曲の四.wav"})
            ASSERT_TRUE(media::writeSineWav(file(name), kTrackMs));
        // two.mp3 must exist before the next step, which copies it into tagged.mp3 with title,
        // artist and album frames added.
        ASSERT_TRUE(media::makeMp3(file("two.mp3"), kTrackMs, &err)) << err.toStdString();
        ASSERT_TRUE(music::writeTaggedMp3(file("two.mp3"), file("tagged.mp3"),
                                          {{"TIT2", QStringLiteral("夜明けの歌")},
                                           {"TPE1", QStringLiteral("The Artist")},
                                           {"TALB", QStringLiteral("アルバム")}}));
        // Plain text under a sound extension, to be rejected by the player and land in
        // UnplayableList.
        ASSERT_TRUE(media::writeText(file("notmedia.mp3"), "This is not a sound.\r\n"));
        // A folder with a wave file's name, used as an entry the player cannot open.
        ASSERT_TRUE(QDir().mkpath(file("folder.wav")));
    }
    static void TearDownTestSuite()
    {
        // Deleting the QTemporaryDir removes the folder and every file made above.
        delete media_;
        media_ = nullptr;
    }
    // Only valid between SetUpTestSuite and TearDownTestSuite, because media_ is null outside
    // them.
    static QString file(const QString &name) { return media_->path() + QLatin1Char('/') + name; }

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The user data folder is not created here; a test that needs the unplayable file's folder
        // to exist makes it itself with mkpath.
        userDataDir = dir.path() + QStringLiteral("/user/");
        settings.playpath = dir.path() + QStringLiteral("/list.ply");
        // The program folder, with its trailing slash, is where the control looks for the tag
        // library; the title test passes an empty folder here instead.
        makeControl(horalux::test::programDir() + QLatin1Char('/'));
    }

    void makeControl(const QString &programDir)
    {
        // The old control is destroyed before the new one is built, so two controls never share
        // the same settings, panel and player at once.
        control.reset();
        control = std::make_unique<MusicControl>(settings, panel, player, programDir, userDataDir);
    }

    void writePlaylist(const QStringList &names)
    {
        QStringList paths;
        for (const QString &n : names)
            paths << file(n);
        // A failed ASSERT inside this void helper returns only from the helper, so callers go on
        // after a write that failed.
        ASSERT_TRUE(PathList::write(settings.playpath, paths));
    }

    // One tick of the clock window's timer.
    void tick()
    {
        // Waiting lets the event loop run, so the player can reach the end of a track before
        // AdvanceOnEnd looks at it, as with the window's 100 ms timer.
        QTest::qWait(100);
        control->AdvanceOnEnd();
    }

    // Ticks until the music has stopped; false on timeout.
    bool tickUntilStopped(int timeoutMs = 8000)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs) {
            tick();
            // A closed player is the sign that the whole list has finished or been stopped.
            if (!player.IsOpen())
                return true;
        }
        return false;
    }

    // Ticks until the control has moved on from the entry it is at.
    bool tickUntilIndexChanges(int timeoutMs = 4000)
    {
        // The starting index is captured before any tick, so even a jump of two entries in one
        // tick counts as a change.
        const int from = control->PlayIndex;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs) {
            tick();
            if (control->PlayIndex != from)
                return true;
        }
        return false;
    }

    // An inline static member needs no definition outside the class; it is set only between the
    // suite's setup and teardown.
    static inline QTemporaryDir *media_ = nullptr;
    QTemporaryDir dir;
    QString userDataDir;
    ClockSettings settings;
    PanelDouble panel;
    // The player outlives every control that makeControl builds, so a new control inherits
    // whatever state it is in.
    TDx8Player player;
    std::unique_ptr<MusicControl> control;
};

TEST_F(MusicControlTest, ThreeFilesPlayInOrderThenTheMusicStops)
{
    writePlaylist({"one.wav", "two.mp3", "three.wav"});
    control->PlaySpBtnClick();
    ASSERT_TRUE(player.IsOpen());
    // Mode 2 is the playing state, as opposed to 1 for paused and 0 for an ended track still open.
    EXPECT_EQ(player.GetMode(), 2);
    EXPECT_EQ(control->view().playCaption, "■");
    EXPECT_EQ(control->view().playHint, "Stop");
    EXPECT_TRUE(control->view().panel2Visible);
    // The up-down range equals the number of entries in the list, here 3.
    EXPECT_EQ(control->view().upDownMax, 3);

    ASSERT_TRUE(tickUntilStopped());
    EXPECT_EQ(panel.captions, QStringList({"one.wav", "two.mp3", "three.wav"}));
    // After the last track the index goes back to the first entry, and the range collapses to 1
    // because the list is emptied.
    EXPECT_EQ(control->PlayIndex, 0);
    EXPECT_EQ(control->view().playCaption, "♪");
    EXPECT_EQ(control->view().playHint, "Play");
    EXPECT_FALSE(control->view().panel2Visible);
    EXPECT_TRUE(control->MusicList.isEmpty());
    EXPECT_EQ(control->view().upDownMax, 1);
    EXPECT_EQ(control->view().upDownPosition, 1);
    EXPECT_EQ(panel.caption, "") << "the bottom panel's text is cleared";
    EXPECT_TRUE(control->UnplayableList.isEmpty());
}

TEST_F(MusicControlTest, AnEntryThatIsNoMediaIsSkippedAtOnceAndRemembered)
{
    writePlaylist({"one.wav", "notmedia.mp3", "three.wav"});
    control->PlaySpBtnClick();
    ASSERT_TRUE(tickUntilIndexChanges());
    // The unplayable entry was passed over within the same tick.
    EXPECT_EQ(control->PlayIndex, 2);
    // panel3Caption is one-based: PlayIndex 2 shows as "3".
    EXPECT_EQ(control->view().panel3Caption, "3");
    EXPECT_EQ(panel.captions, QStringList({"one.wav", "three.wav"}));
    EXPECT_EQ(control->UnplayableList, QStringList{file("notmedia.mp3")});
    ASSERT_TRUE(tickUntilStopped());
    EXPECT_EQ(panel.captions, QStringList({"one.wav", "three.wav"}));

    // Played again: remembered once only (letters compared without case).
    control->PlaySpBtnClick();
    ASSERT_TRUE(tickUntilStopped());
    // The second run hits the same path again; the list still holds it once.
    EXPECT_EQ(control->UnplayableList.size(), 1);

    // Saving writes the remembered paths to unplayableFile() and then empties the in-memory list.
    ASSERT_TRUE(control->SaveUnplayable());
    EXPECT_EQ(PathList::read(control->unplayableFile()), QStringList{file("notmedia.mp3")});
    EXPECT_TRUE(control->UnplayableList.isEmpty());
}

TEST_F(MusicControlTest, AMissingEntryIsPassedOverOneTickAfterTheTrackBeforeEnds)
{
    writePlaylist({"one.wav", "gone.wav", "three.wav"});
    control->PlaySpBtnClick();
    ASSERT_TRUE(tickUntilIndexChanges());
    // This tick saw the end of the first track and stopped at the missing entry:
    // the ended player is still open, nothing new plays.
    EXPECT_EQ(control->PlayIndex, 1);
    EXPECT_TRUE(player.IsOpen());
    EXPECT_EQ(player.GetMode(), 0);
    EXPECT_EQ(panel.captions, QStringList{"one.wav"});
    EXPECT_EQ(control->TrackPath, file("gone.wav"));
    // The next tick goes on to the third.
    tick();
    EXPECT_EQ(control->PlayIndex, 2);
    EXPECT_EQ(panel.captions, QStringList({"one.wav", "three.wav"}));
    EXPECT_EQ(player.GetMode(), 2);
    ASSERT_TRUE(tickUntilStopped());
    EXPECT_TRUE(control->UnplayableList.isEmpty()) << "a missing file is not an unplayable one";
}

TEST_F(MusicControlTest, EntriesThatCannotStartFromTheButton)
{
    struct Case {
        const char *name;
        QStringList entries;
        QStringList played;
        QStringList unplayable;
    };
    // With nothing open there is no later tick to pass over a missing entry
    // or a folder, so they are passed over at once.
    const Case cases[] = {
        {"first entry missing", {"gone.wav", "three.wav"}, {"three.wav"}, {}},
        {"first entry a folder", {"folder.wav", "one.wav"}, {"one.wav"}, {}},
        {"first entry no media", {"notmedia.mp3", "one.wav"}, {"one.wav"}, {"notmedia.mp3"}},
    };
    // A fresh control for each case, so the index and UnplayableList of the previous case do not
    // carry over; captions is cleared by hand because the panel double is shared.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        makeControl(horalux::test::programDir() + QLatin1Char('/'));
        panel.captions.clear();
        writePlaylist(c.entries);
        control->PlaySpBtnClick();
        // The player is already open right after the press, so the bad first entry was passed over
        // inside PlaySpBtnClick itself, with no tick in between.
        EXPECT_TRUE(player.IsOpen());
        EXPECT_EQ(control->view().playCaption, "■");
        ASSERT_TRUE(tickUntilStopped());
        EXPECT_EQ(panel.captions, c.played);
        QStringList unplayable;
        for (const QString &n : c.unplayable)
            unplayable << file(n);
        EXPECT_EQ(control->UnplayableList, unplayable);
    }
}

TEST_F(MusicControlTest, APlaylistOfNothingPlayableLeavesTheButtonSayingPlay)
{
    writePlaylist({"notmedia.mp3", "gone.wav"});
    control->PlaySpBtnClick();
    // Neither entry can play, so no player is left open and the button keeps its play state.
    EXPECT_FALSE(player.IsOpen());
    EXPECT_EQ(control->view().playCaption, "♪") << "nothing plays, so nothing to stop";
    EXPECT_EQ(control->view().playHint, "Play");
    EXPECT_FALSE(control->view().panel2Visible);
    // A later press tries again from the first entry (not past the end).
    writePlaylist({"one.wav"});
    control->PlaySpBtnClick();
    EXPECT_TRUE(player.IsOpen());
    EXPECT_EQ(control->PlayIndex, 0);
    EXPECT_EQ(control->TrackPath, file("one.wav"));
    // Stops the music again before the fixture is destroyed.
    control->PlaySpBtnClick();
}

TEST_F(MusicControlTest, AMissingOrEmptyPlaylistSaysSoOnThePanelAndPlaysNothing)
{
    struct Case {
        const char *name;
        QString playpath;
        bool writeEmpty;
        bool alarmText;
        QString caption; // the panel's caption afterwards
    };
    // Never created, so it stands for a playlist file that does not exist.
    const QString none = dir.path() + QStringLiteral("/none.ply");
    const QString empty = dir.path() + QStringLiteral("/empty.ply");
    const Case cases[] = {
        {"a playlist file that does not exist", none, false, false, MusicControl::kNoPlaylistNote},
        {"no playlist chosen at all", QString(), false, false, MusicControl::kNoPlaylistNote},
        {"a playlist file without rows", empty, true, false, MusicControl::kNoPlaylistNote},
        {"the alarm's schedule text keeps the panel", none, false, true, QStringLiteral("予定")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        settings.playpath = c.playpath;
        if (c.writeEmpty) {
            // Writing an empty list gives a playlist file that exists but has no rows.
            ASSERT_TRUE(PathList::write(c.playpath, {}));
        }
        panel.alarm = c.alarmText;
        // The caption is preset each time: without alarm text it must be replaced by
        // kNoPlaylistNote, and with alarm text it must stay "予定".
        panel.caption = QStringLiteral("予定");
        control->PlaySpBtnClick();
        EXPECT_FALSE(player.IsOpen());
        EXPECT_EQ(control->view().playCaption, "♪");
        EXPECT_FALSE(control->view().panel2Visible);
        EXPECT_TRUE(control->MusicList.isEmpty());
        EXPECT_EQ(control->view().upDownMax, 1);
        EXPECT_EQ(panel.caption, c.caption);
    }
}

TEST_F(MusicControlTest, StopButtonEmptiesTheListAndClearsTheText)
{
    struct Case {
        const char *name;
        bool alarm;
        QString captionAfter;
    };
    const Case cases[] = {{"no alarm", false, ""}, {"alarm text shown", true, "ALARM"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writePlaylist({"one.wav", "three.wav"});
        // The alarm flag stays off for the start, so the track plays rather than waiting paused;
        // it is set only for the stop.
        panel.alarm = false;
        control->PlaySpBtnClick();
        ASSERT_TRUE(player.IsOpen());
        panel.alarm = c.alarm;
        // In the alarm case the caption becomes the alarm text that the stop must keep; otherwise
        // it is the track's name, which the stop clears to "".
        panel.caption = c.alarm ? "ALARM" : panel.caption;
        control->PlaySpBtnClick();
        EXPECT_FALSE(player.IsOpen());
        EXPECT_TRUE(control->MusicList.isEmpty());
        EXPECT_EQ(control->view().upDownMax, 1);
        EXPECT_EQ(control->view().playCaption, "♪");
        EXPECT_FALSE(control->view().panel2Visible);
        EXPECT_EQ(panel.caption, c.captionAfter);
    }
}

TEST_F(MusicControlTest, UpDownSteppingWrapsAtBothEnds)
{
    writePlaylist({"one.wav", "two.mp3", "three.wav"});
    control->PlaySpBtnClick();
    struct Step {
        int direction;
        int position;
        const char *track;
    };
    // Trace: 1 → 2 → 3; +1 from 3 wraps to 1, and -1 from 1 wraps to 3, then 3 → 2.
    const Step steps[] = {{+1, 2, "two.mp3"}, {+1, 3, "three.wav"}, {+1, 1, "one.wav"}, {-1, 3, "three.wav"},
                          {-1, 2, "two.mp3"}};
    for (const Step &s : steps) {
        SCOPED_TRACE(s.track);
        control->UpDown1Click(s.direction);
        EXPECT_EQ(control->view().upDownPosition, s.position);
        EXPECT_EQ(control->view().panel3Caption, QString::number(s.position));
        EXPECT_EQ(control->PlayIndex, s.position - 1);
        EXPECT_EQ(control->TrackPath, file(s.track));
        EXPECT_EQ(player.GetMode(), 2);
    }
    EXPECT_EQ(panel.messageRuns, 5) << "pending messages run before each chosen track";
    control->Panel3MouseMove();
    // The hint shows position over count, joined by a full-width slash.
    EXPECT_EQ(control->view().panel3Hint, "2／3");
    control->PlaySpBtnClick();
}

TEST_F(MusicControlTest, StartingAgainAfterAStopResumesAtTheTrackThatWasPlaying)
{
    writePlaylist({"one.wav", "two.mp3", "three.wav"});
    control->PlaySpBtnClick();
    control->UpDown1Click(+1);
    control->PlaySpBtnClick(); // stop at the second
    EXPECT_EQ(control->PlayIndex, 1);
    control->Panel1MouseMove();
    // Stopping empties MusicList, so pointing at the bottom panel does not show the controls.
    EXPECT_FALSE(control->view().panel2Visible) << "the list is empty while stopped";
    control->PlaySpBtnClick();
    EXPECT_EQ(control->TrackPath, file("two.mp3"));
    // The up-down pair and Panel3 show the track that plays.
    EXPECT_EQ(control->view().upDownPosition, 2);
    EXPECT_EQ(control->view().panel3Caption, "2");
    control->PlaySpBtnClick();

    // The list got shorter meanwhile: the stale index would play nothing.
    control->PlaySpBtnClick();
    control->UpDown1Click(+1);
    control->PlaySpBtnClick();
    EXPECT_EQ(control->PlayIndex, 2);
    // The new list has one entry, so index 2 is out of range; the next start plays one.wav instead
    // of nothing.
    writePlaylist({"one.wav"});
    control->PlaySpBtnClick();
    EXPECT_TRUE(player.IsOpen());
    EXPECT_EQ(control->TrackPath, file("one.wav"));
    control->PlaySpBtnClick();
}

TEST_F(MusicControlTest, TitleAndHintComeFromTheTagsOrTheFileName)
{
    struct Case {
        const char *name;
        QString track;
        bool withLibrary;
        int limit;
        QString caption;
        QString hint;
        QString artist;
    };
    const QString tagHint = QStringLiteral("artist  : The Artist\nalbum : アルバム\ntitle    : 夜明けの歌");
    const Case cases[] = {
        {"tag title", "tagged.mp3", true, 16, "夜明けの歌", tagHint, "The Artist"},
        // 10 bytes: four double-byte characters and the dots.
        {"tag title shortened", "tagged.mp3", true, 8, "夜明けの...", tagHint, "The Artist"},
        {"no tag", "two.mp3", true, 16, "two.mp3", "two.mp3", ""},
        {"wave without tags", "曲の四.wav", true, 16, "曲の四.wav", "曲の四.wav", ""},
        {"tag library missing", "tagged.mp3", false, 16, "tagged.mp3", "tagged.mp3", ""},
    };
    // An empty folder without libTagomat.so, so no tags can be read and the file name is used for
    // caption and hint.
    const QString noLibraryDir = dir.path() + QStringLiteral("/nolib/");
    QDir().mkpath(noLibraryDir);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        makeControl(c.withLibrary ? horalux::test::programDir() + QLatin1Char('/') : noLibraryDir);
        panel.limit = c.limit;
        writePlaylist({c.track});
        control->PlaySpBtnClick();
        ASSERT_TRUE(player.IsOpen());
        EXPECT_EQ(panel.caption, c.caption);
        EXPECT_EQ(panel.hint, c.hint);
        // MusicHint keeps caption and hint joined by "|", the form that is restored after an
        // alarm.
        EXPECT_EQ(control->MusicHint, c.caption + "|" + c.hint);
        EXPECT_EQ(control->TrackArtist, c.artist);
        // Without a readable title tag, TrackTitle falls back to the file name.
        EXPECT_EQ(control->TrackTitle, c.withLibrary && c.track == "tagged.mp3" ? "夜明けの歌" : c.track);
        control->PlaySpBtnClick();
    }
}

TEST_F(MusicControlTest, ATrackStartingUnderTheAlarmTextWaitsPaused)
{
    writePlaylist({"one.wav", "two.mp3"});
    panel.alarm = true;
    panel.caption = "起床";
    control->PlaySpBtnClick();
    ASSERT_TRUE(player.IsOpen());
    EXPECT_EQ(player.GetMode(), 1) << "started paused";
    EXPECT_EQ(panel.caption, "起床") << "the alarm text stays";
    EXPECT_EQ(control->MusicHint, "one.wav|one.wav") << "kept for after the alarm";
    // While the alarm text holds the panel, pointing at it shows neither the controls nor the play
    // button.
    control->Panel1MouseMove();
    EXPECT_FALSE(control->view().panel2Visible);
    EXPECT_FALSE(control->view().playVisible);
    // The alarm's end resumes it (Pause toggles).
    panel.alarm = false;
    // The test calls Pause itself, standing in for the window at the end of the alarm sound.
    player.Pause();
    EXPECT_EQ(player.GetMode(), 2);
    control->Panel1MouseMove();
    EXPECT_TRUE(control->view().panel2Visible);
    EXPECT_TRUE(control->view().playVisible);
    // hideControls hides both again, whatever the mouse did.
    control->hideControls();
    EXPECT_FALSE(control->view().panel2Visible);
    EXPECT_FALSE(control->view().playVisible);
    control->PlaySpBtnClick();
}

TEST_F(MusicControlTest, UnplayableFileKeepsTheLastHundredWithoutDuplicates)
{
    QDir().mkpath(userDataDir);
    QStringList old;
    for (int i = 1; i <= 100; ++i)
        old << QStringLiteral("/music/old%1.mp3").arg(i);
    ASSERT_TRUE(PathList::write(control->unplayableFile(), old));
    // OLD50 differs from old50 only in letter case, so it counts as a duplicate and is dropped;
    // the two new paths are added at the end.
    control->UnplayableList = {"/music/new1.mp3", "/MUSIC/OLD50.MP3", "/music/new2.mp3"};
    ASSERT_TRUE(control->SaveUnplayable());
    const QStringList saved = PathList::read(control->unplayableFile());
    // Trace: 100 old + 2 new = 102 rows, the last 100 kept, so old1 and old2 fall away.
    ASSERT_EQ(saved.size(), 100);
    EXPECT_EQ(saved.mid(0, 98), old.mid(2)) << "the 98 last old entries";
    EXPECT_EQ(saved.mid(98), QStringList({"/music/new1.mp3", "/music/new2.mp3"}));
    EXPECT_TRUE(control->UnplayableList.isEmpty());

    QFile f(control->unplayableFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().endsWith("/music/new2.mp3\r\n")) << "CR LF lines";
}

TEST_F(MusicControlTest, UnplayableFileThatCannotBeReadIsNotOverwritten)
{
    // A folder in the file's place: neither readable nor writable as a list.
    ASSERT_TRUE(QDir().mkpath(control->unplayableFile()));
    control->UnplayableList = {"/music/a.mp3"};
    EXPECT_FALSE(control->SaveUnplayable());
    EXPECT_EQ(control->UnplayableList, QStringList{"/music/a.mp3"}) << "kept for the next try";
    EXPECT_TRUE(QFileInfo(control->unplayableFile()).isDir());

    // Nothing to add and no file yet: no empty file is made.
    ASSERT_TRUE(QDir(control->unplayableFile()).removeRecursively());
    control->UnplayableList.clear();
    // Nothing to add counts as success.
    EXPECT_TRUE(control->SaveUnplayable());
    EXPECT_FALSE(QFileInfo::exists(control->unplayableFile()));
}

TEST_F(MusicControlTest, ReloadWithoutForceOnlyRestartsOpenMusic)
{
    writePlaylist({"one.wav", "two.mp3", "three.wav"});
    // With nothing open, a reload without force only reads the list and sets the range.
    control->ReloadAndPlay(false);
    EXPECT_FALSE(player.IsOpen()) << "nothing open: only the list and the range change";
    EXPECT_EQ(control->MusicList.size(), 3);
    EXPECT_EQ(control->view().upDownMax, 3);

    control->PlaySpBtnClick();
    control->UpDown1Click(+1);
    ASSERT_EQ(control->TrackPath, file("two.mp3"));
    // The editor hands over a new list: the music restarts at its first entry.
    writePlaylist({"three.wav", "one.wav"});
    // The index is set to the first entry before the reload, which then plays the new list's entry
    // at that index.
    control->PlayIndex = 0;
    control->ReloadAndPlay(false);
    EXPECT_EQ(control->TrackPath, file("three.wav"));
    EXPECT_EQ(player.GetMode(), 2);
    EXPECT_EQ(control->view().upDownMax, 2);
    control->PlaySpBtnClick();
}

} // namespace
