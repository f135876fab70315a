// The player component on both of its paths, playing real files made here
// into "fakesink sync=true" (set by the test runner).

#include "fixtures/player/MediaFixtures.h"
#include "media/Dx8Player.h"
#include "platform/MediaGraph.h"
#include "platform/MciDevice.h"
#include "platform/VideoWindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace horalux::platform;
namespace media = horalux::test::media;

namespace {

// Graph-path positions and lengths use these 100-ns units; the MCI path uses milliseconds instead.
constexpr qint64 kSecond = 10000000; // media time

// Lengths of the made files: short, so the suite stays quick.
constexpr int kShortMs = 600;
// 3000 ms leaves room to pause, seek and step inside the file.
constexpr int kLongMs = 3000;

class PlayerTest : public ::testing::Test {
protected:
    // Makes a short (600 ms) and a long (3000 ms) file in each of WAVE and MP3, plus a 480 ms,
    // 160x120 AVI whose picture the tests expect to be red.
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir();
        ASSERT_TRUE(dir->isValid());
        QString err;
        ASSERT_TRUE(media::writeSineWav(path("tone.wav"), kShortMs));
        ASSERT_TRUE(media::writeSineWav(path("long.wav"), kLongMs));
        ASSERT_TRUE(media::makeMp3(path("tone.mp3"), kShortMs, &err)) << err.toStdString();
        ASSERT_TRUE(media::makeMp3(path("long.mp3"), kLongMs, &err)) << err.toStdString();
        ASSERT_TRUE(media::makeAvi(path("clip.avi"), 480, 160, 120, QStringLiteral("red"), true, &err))
            << err.toStdString();
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }

    static QString path(const QString &name) { return dir->filePath(name); }
    // Removes any old target first, because QFile::copy will not overwrite an existing file; a
    // failed copy is only an EXPECT, and the Open that follows then fails visibly.
    static QString copyAs(const QString &from, const QString &to)
    {
        const QString target = path(to);
        QFile::remove(target);
        EXPECT_TRUE(QFile::copy(path(from), target));
        return target;
    }

    // Runs the event loop until pred holds; false on timeout.
    static bool waitFor(const std::function<bool()> &pred, int timeoutMs)
    {
        // Unlike the platform suite, every call gives its own timeout, usually the file's length
        // plus a margin.
        return QTest::qWaitFor(pred, timeoutMs);
    }

    static QTemporaryDir *dir;
};

QTemporaryDir *PlayerTest::dir = nullptr;

// ---------------------------------------------------------------------------
// Nothing open

TEST_F(PlayerTest, NothingOpenAnswersWithoutFailing)
{
    // Mode numbers in these tests: 0 stopped, 1 paused, 2 playing.
    TDx8Player player;
    // With nothing open, Play reports success and the mode stays 0.
    EXPECT_TRUE(player.Play());
    EXPECT_EQ(player.CachedMode(), 0);
    EXPECT_EQ(player.GetMode(), 0);
    player.Pause();
    player.Stop();
    player.Step();
    player.Back();
    EXPECT_EQ(player.GetMode(), 0);
    EXPECT_DOUBLE_EQ(player.GetPlayRate(), 1.0);
    // Accepted, yet GetPlayRate still reads 1.0.
    EXPECT_TRUE(player.SetPlayRate(1.5)); // no graph: nothing to change
    // -1 stands for "no frame rate" here, as it does for a sound-only file.
    EXPECT_DOUBLE_EQ(player.GetFrameRate(), -1.0);
    EXPECT_FALSE(player.MutingOnOff());
    EXPECT_FALSE(player.MovieWindowVisible());
    EXPECT_FALSE(player.SetFullScreen(true));
    QImage image;
    EXPECT_FALSE(player.GetBitmap(image));
    player.SaveBitmap(path("nothing.bmp"));
    EXPECT_FALSE(QFile::exists(path("nothing.bmp")));
    EXPECT_FALSE(player.isVisible());
    // The player widget stays hidden at 24x24.
    EXPECT_EQ(player.size(), QSize(24, 24));
}

TEST_F(PlayerTest, GetMediaTimeWithNothingOpenReturnsLengthWithoutOpening)
{
    TDx8Player player;
    // With nothing open it answers 0 and opens nothing, so OpenMarker stays 0.
    EXPECT_EQ(player.GetMediaTime(path("long.mp3")), 0);
    EXPECT_EQ(player.OpenMarker(), 0u);

    // With a ".wav" open there is no graph either: the device's length, untouched.
    ASSERT_TRUE(player.Open(path("tone.wav"), true));
    // On the MCI path Length is in milliseconds.
    const qint64 length = player.Length();
    EXPECT_NEAR(length, kShortMs, 20);
    // The probed file is ignored here: the open device's own length comes back.
    EXPECT_EQ(player.GetMediaTime(path("long.mp3")), length);
    EXPECT_NE(player.OpenMarker(), 0u);
}

TEST_F(PlayerTest, GetMediaTimeProbesAndClosesAnOpenGraph)
{
    TDx8Player player;
    ASSERT_TRUE(player.Open(path("tone.mp3"), true));
    // With a graph open, the other file really is probed: 3000 ms x 10000 = 3e7, within 1e6.
    const qint64 probed = player.GetMediaTime(path("long.mp3"));
    EXPECT_NEAR(double(probed), double(kLongMs) * 10000, 0.1 * kSecond);
    // Probing closes the open graph: the marker drops to 0 and the mode to stopped.
    EXPECT_EQ(player.OpenMarker(), 0u);
    EXPECT_EQ(player.GetMode(), 0);
}

// ---------------------------------------------------------------------------
// Path choice

TEST_F(PlayerTest, ExtensionChoosesThePath)
{
    // mci marks the names whose extension should take the device path; the extension test ignores
    // case, since b.WaV and c.WAV go the same way as a.wav.
    struct Case {
        const char *name;
        const char *source;
        bool mci;
    } cases[] = {
        {"a.wav", "tone.wav", true},
        {"b.WaV", "tone.wav", true},
        {"c.WAV", "tone.wav", true},
        {"d.mp3", "tone.mp3", false},
        {"e.MP3", "tone.mp3", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TDx8Player player;
        // Copies the source under a name with the extension under test.
        const QString file = copyAs(QString::fromLatin1(c.source), QString::fromLatin1(c.name));
        ASSERT_TRUE(player.Open(file, true));
        // The extension keeps its dot and its case as written.
        EXPECT_EQ(player.OpenExtension(), file.mid(file.lastIndexOf('.')));
        if (c.mci) {
            // On the MCI path the marker is the device id (2 or more); on the graph path it is
            // exactly 1.
            EXPECT_GE(player.OpenMarker(), 2u);
            EXPECT_NEAR(player.Length(), kShortMs, 20); // milliseconds
            EXPECT_EQ(player.StepSize(), 0);
        } else {
            EXPECT_EQ(player.OpenMarker(), 1u);
            // 600 ms is 6,000,000 units, checked within 600,000.
            EXPECT_NEAR(double(player.Length()), kShortMs * 10000.0, 0.06 * kSecond); // 100-ns units
            // Step moves 1 s on the graph path; StepSize is 0 on the MCI path.
            EXPECT_EQ(player.StepSize(), kSecond);
            EXPECT_TRUE(player.ErrorText().isEmpty());
        }
        EXPECT_EQ(player.FileName(), file);
    }
}

TEST_F(PlayerTest, Open2WithoutAFileReopensFileName)
{
    TDx8Player player;
    ASSERT_TRUE(player.Open2(path("long.mp3"), true));
    // Closing keeps FileName, and Open2 falls back to it when given an empty name.
    player.Dx8Close();
    ASSERT_TRUE(player.Open2(QString(), true));
    EXPECT_EQ(player.FileName(), path("long.mp3"));
    EXPECT_NEAR(double(player.Length()), kLongMs * 10000.0, 0.1 * kSecond);

    TDx8Player fresh;
    // A fresh player has no FileName to fall back to.
    EXPECT_FALSE(fresh.Open2(QString(), true));
    EXPECT_EQ(fresh.ErrorText(), TDx8Player::kInitFailed);
}

TEST_F(PlayerTest, OpenMciNameRules)
{
    TDx8Player player;
    // An empty name is refused before any device is tried, and kNoFileName is reported.
    EXPECT_FALSE(player.OpenMci(QString()));
    EXPECT_EQ(player.ErrorText(), TDx8Player::kNoFileName);
    EXPECT_EQ(player.OpenMarker(), 0u);

    // Narrow entry point: the name goes through the ANSI code page (UTF-8 here).
    const QString japanese = copyAs(QStringLiteral("tone.wav"), QStringLiteral("時計.wav"));
    // With this flag off, the player goes through the narrow entry point, as the comment above and
    // the one at 618 show.
    player.SetOsVerFrg(false);
    ASSERT_TRUE(player.Open(japanese, true));
    EXPECT_GE(player.OpenMarker(), 2u);
    EXPECT_NEAR(player.Length(), kShortMs, 20);
    player.Dx8Close();
    // An empty name on the narrow path fails in the device, not before it.
    EXPECT_FALSE(player.OpenMci(QString()));
    EXPECT_EQ(player.ErrorText(), TDx8Player::kOpenErr);
}

// ---------------------------------------------------------------------------
// Unplayable input

TEST_F(PlayerTest, UnplayableFilesFailQuicklyAndHoldNothing)
{
    // Keeps only the first 300 bytes of long.mp3 (and 30 bytes of long.wav below).
    ASSERT_TRUE(media::writeTruncated(path("long.mp3"), path("truncated.mp3"), 300));
    ASSERT_TRUE(media::writeText(path("text.mp3"), "This is not a sound.\r\nJust text.\r\n"));
    ASSERT_TRUE(media::writeText(path("empty.mp3"), ""));
    ASSERT_TRUE(media::writeTruncated(path("long.wav"), path("truncated.wav"), 30));
    ASSERT_TRUE(media::writeText(path("text.wav"), "RIFF? no. Just text that ends in .wav\n"));
    // MP3 content under a .wav name still goes to the device, and must fail there.
    ASSERT_TRUE(QFile::copy(path("tone.mp3"), path("mp3inside.wav")));
    struct Case {
        const char *name;
        QString error;
    } cases[] = {
        {"missing.mp3", TDx8Player::kInitFailed},   {"truncated.mp3", TDx8Player::kInitFailed},
        {"text.mp3", TDx8Player::kInitFailed},      {"empty.mp3", TDx8Player::kInitFailed},
        {"missing.wav", TDx8Player::kOpenErr},      {"truncated.wav", TDx8Player::kOpenErr},
        {"text.wav", TDx8Player::kOpenErr},         {"mp3inside.wav", TDx8Player::kOpenErr},
    };
    // One player for every case, to show that a failure leaves no state behind.
    TDx8Player player;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QElapsedTimer timer;
        timer.start();
        EXPECT_FALSE(player.Open(path(QString::fromLatin1(c.name)), true));
        // Each failure must come back within 2 s instead of waiting on a stalled pipeline.
        EXPECT_LT(timer.elapsed(), 2000);
        EXPECT_EQ(player.ErrorText(), c.error);
        EXPECT_EQ(player.OpenMarker(), 0u);
        EXPECT_EQ(player.GetMode(), 0);
        // After a failed open, Play answers as it does with nothing open.
        EXPECT_TRUE(player.Play());
        EXPECT_EQ(player.CachedMode(), 0);
        // No MediaGraph child is left over from the failed attempt.
        EXPECT_EQ(player.findChildren<MediaGraph *>().size(), 0);
    }
    // The player is still good for the next file.
    ASSERT_TRUE(player.Open(path("tone.mp3"), true));
    EXPECT_TRUE(player.ErrorText().isEmpty());
}

// ---------------------------------------------------------------------------
// Playing to the end

TEST_F(PlayerTest, GraphPathStopsAtTheEndAndStaysThere)
{
    TDx8Player player;
    ASSERT_TRUE(player.Open(path("tone.mp3"), true));
    ASSERT_TRUE(player.Play());
    // Play sets the cached mode at once, without waiting for the graph.
    EXPECT_EQ(player.CachedMode(), 2);
    EXPECT_EQ(player.GetMode(), 2);
    // Allows the 600 ms file plus 3 s of margin.
    ASSERT_TRUE(waitFor([&] { return player.GetMode() == 0; }, kShortMs + 3000));
    EXPECT_EQ(player.CachedMode(), 0);
    const qint64 end = player.GetPosition();
    // The position stays within 0.1 s of the end.
    EXPECT_GE(end, player.Length() - kSecond / 10);

    // Nothing rewound: playing again ends again at once.
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(player.Play());
    ASSERT_TRUE(waitFor([&] { return player.GetMode() == 0; }, 2000));
    // Ending within 300 ms, half the file, proves that it did not start again from 0.
    EXPECT_LT(timer.elapsed(), kShortMs / 2);
    EXPECT_GE(player.GetPosition(), player.Length() - kSecond / 10);
}

TEST_F(PlayerTest, MciPathStopsAtTheEndAndRewinds)
{
    TDx8Player player;
    ASSERT_TRUE(player.Open(path("tone.wav"), true));
    // The cached mode is 0 after an open on the device path too.
    EXPECT_EQ(player.CachedMode(), 0);
    ASSERT_TRUE(player.Play());
    EXPECT_EQ(player.GetMode(), 2);
    ASSERT_TRUE(waitFor([&] { return player.GetMode() == 0; }, kShortMs + 3000));
    // The completion notice rewinds the device.
    ASSERT_TRUE(waitFor([&] { return player.GetPosition() == 0; }, 1000));

    // A second Play plays the whole file again.
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(player.Play());
    EXPECT_EQ(player.GetMode(), 2);
    ASSERT_TRUE(waitFor([&] { return player.GetMode() == 0; }, kShortMs + 3000));
    // At least 500 ms: the whole 600 ms file was played again.
    EXPECT_GE(timer.elapsed(), kShortMs - 100);
}

TEST_F(PlayerTest, RepeatRestartsTheGraphPathWithoutTheOwner)
{
    TDx8Player player;
    player.SetRepeat(true);
    ASSERT_TRUE(player.Open(path("tone.mp3"), true));
    int notices = 0;
    // Each notice arrives with this player as sender and the player's graph message id.
    QObject::connect(&player, &TDx8Player::OnGraphNotify, [&](TDx8Player *sender, TMessage &message) {
        EXPECT_EQ(sender, &player);
        EXPECT_EQ(message.Msg, player.GraphMessageId());
        ++notices;
    });
    ASSERT_TRUE(player.Play());
    // Two ends have passed and it still plays.
    ASSERT_TRUE(waitFor([&] { return notices >= 2; }, 2 * kShortMs + 4000));
    EXPECT_EQ(player.GetMode(), 2);
    // Below the length, so it is playing a fresh pass and not sitting at the end.
    EXPECT_LT(player.GetPosition(), player.Length());

    // With repeat off, the next end stops it.
    player.SetRepeat(false);
    ASSERT_TRUE(waitFor([&] { return player.GetMode() == 0; }, kShortMs + 3000));
}

TEST_F(PlayerTest, RepeatDoesNothingOnTheMciPath)
{
    TDx8Player player;
    player.SetRepeat(true);
    ASSERT_TRUE(player.Open(path("tone.wav"), true));
    ASSERT_TRUE(player.Play());
    ASSERT_TRUE(waitFor([&] { return player.GetMode() == 0; }, kShortMs + 3000));
    // The 200 ms wait gives a restart time to show, if there were one.
    QTest::qWait(200);
    EXPECT_EQ(player.GetMode(), 0);
}

// ---------------------------------------------------------------------------
// Pause

TEST_F(PlayerTest, PauseTogglesOnBothPaths)
{
    // Runs the same steps on the graph path (mp3) and on the device path (wav).
    for (const char *name : {"long.mp3", "long.wav"}) {
        SCOPED_TRACE(name);
        TDx8Player player;
        ASSERT_TRUE(player.Open(path(QString::fromLatin1(name)), true));
        // Pause only acts while playing; while stopped it leaves mode 0.
        player.Pause(); // stopped: nothing happens
        EXPECT_EQ(player.GetMode(), 0);
        ASSERT_TRUE(player.Play());
        // Plays 150 ms first, so that the held position is past the start.
        QTest::qWait(150);
        player.Pause();
        EXPECT_EQ(player.GetMode(), 1);
        EXPECT_EQ(player.CachedMode(), 1);
        const qint64 held = player.GetPosition();
        QTest::qWait(250);
        // The position is exactly unchanged after 250 ms paused.
        EXPECT_EQ(player.GetPosition(), held);
        // A second Pause resumes playing.
        player.Pause();
        EXPECT_EQ(player.GetMode(), 2);
        EXPECT_EQ(player.CachedMode(), 2);
        ASSERT_TRUE(waitFor([&] { return player.GetPosition() > held; }, 1000));
    }
}

// ---------------------------------------------------------------------------
// Positions on the graph path (100-ns units)

TEST_F(PlayerTest, SetPositionIsClampedToTheMedia)
{
    TDx8Player player;
    ASSERT_TRUE(player.Open(path("long.mp3"), true));
    // OpenDuration is the upper limit SetPosition clamps to.
    const qint64 duration = player.OpenDuration();
    ASSERT_GT(duration, 2 * kSecond);
    struct Case {
        const char *name;
        qint64 requested;
        qint64 expected;
    } cases[] = {
        {"negative", -5, 0},
        {"inside", 15000000, 15000000},
        {"past the end", duration + kSecond, duration},
        {"at the end", duration, duration},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        player.SetPosition(c.requested);
        // CurrentPosition is the stored, clamped value; GetPosition asks the graph and is checked
        // within 0.05 s.
        EXPECT_EQ(player.CurrentPosition(), c.expected);
        EXPECT_NEAR(double(player.GetPosition()), double(c.expected), 0.05 * kSecond);
    }
}

TEST_F(PlayerTest, Vg2FilesKeepALeadAndATail)
{
    TDx8Player player;
    ASSERT_TRUE(player.Open(copyAs(QStringLiteral("long.mp3"), QStringLiteral("movie.vg2")), true));
    const qint64 duration = player.OpenDuration();
    struct Case {
        const char *name;
        qint64 requested;
        qint64 expected;
    } cases[] = {
        {"start", 0, TDx8Player::kVg2Lead},
        {"negative", -kSecond, TDx8Player::kVg2Lead},
        {"inside", kSecond, kSecond},
        {"last second", duration - kSecond / 2, duration - kSecond},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        player.SetPosition(c.requested);
        EXPECT_EQ(player.CurrentPosition(), c.expected);
    }
    // The rule is for ".vg2" exactly.
    TDx8Player upper;
    ASSERT_TRUE(upper.Open(copyAs(QStringLiteral("long.mp3"), QStringLiteral("movie.VG2")), true));
    upper.SetPosition(0);
    EXPECT_EQ(upper.CurrentPosition(), 0);
}

TEST_F(PlayerTest, StepAndBackMoveOneSecondInsideTheMedia)
{
    TDx8Player player;
    ASSERT_TRUE(player.Open(path("long.mp3"), true));
    const qint64 length = player.Length();
    ASSERT_GT(length, 2 * kSecond);

    // Back does nothing unless at least 1 s lies behind the position; it does not clamp to 0.
    player.Back(); // within the first second: nothing
    EXPECT_EQ(player.CurrentPosition(), 0);
    player.Step();
    EXPECT_NEAR(double(player.GetPosition()), double(kSecond), 0.05 * kSecond);
    player.Back();
    EXPECT_NEAR(double(player.GetPosition()), 0.0, 0.05 * kSecond);

    // 0.5 s before the end, Step would pass it and is ignored; Back then goes to length - 1.5 s.
    player.SetPosition(length - kSecond / 2); // within a second of the end
    player.Step();
    EXPECT_EQ(player.CurrentPosition(), length - kSecond / 2);
    player.Back();
    EXPECT_NEAR(double(player.GetPosition()), double(length - kSecond / 2 - kSecond), 0.05 * kSecond);

    // From 0.5 s, Back is ignored and leaves 0.5 s, whereas the device path clamps to 0.
    player.SetPosition(kSecond / 2);
    player.Back();
    EXPECT_EQ(player.CurrentPosition(), kSecond / 2);
}

TEST_F(PlayerTest, FromStartFalseKeepsThePreviousPosition)
{
    TDx8Player player;
    ASSERT_TRUE(player.Open(path("long.mp3"), true));
    player.SetPosition(kSecond);
    // fromStart false keeps the position from before the reopen.
    ASSERT_TRUE(player.Open(path("long.mp3"), false));
    EXPECT_EQ(player.CurrentPosition(), kSecond);
    EXPECT_NEAR(double(player.GetPosition()), double(kSecond), 0.05 * kSecond);
    // StartPosition stays 0 and is not set to the kept position.
    EXPECT_EQ(player.StartPosition(), 0);
}

// ---------------------------------------------------------------------------
// Positions on the MCI path (milliseconds)

TEST_F(PlayerTest, MciSeekPlaysOnOnlyWhenItWasPlaying)
{
    TDx8Player player;
    ASSERT_TRUE(player.Open(path("long.wav"), true));
    ASSERT_TRUE(player.Play());
    // A seek while playing goes on playing from the new place, in milliseconds.
    player.SetPosition(2000);
    EXPECT_EQ(player.GetMode(), 2);
    EXPECT_EQ(player.CachedMode(), 2);
    EXPECT_GE(player.GetPosition(), 2000);

    player.Pause();
    ASSERT_EQ(player.GetMode(), 1);
    // A seek while paused leaves the device stopped at the target, and the cached mode drops to 0.
    player.SetPosition(500);
    EXPECT_EQ(player.CachedMode(), 0);
    EXPECT_EQ(player.GetMode(), 0); // a seek leaves the device stopped
    EXPECT_EQ(player.GetPosition(), 500);
}

TEST_F(PlayerTest, MciStepAndBack)
{
    TDx8Player player;
    ASSERT_TRUE(player.Open(path("long.wav"), true));
    player.SetPosition(500);
    player.Step(); // CachedMode 0: nothing is sent
    EXPECT_EQ(player.GetPosition(), 500);

    ASSERT_TRUE(player.Play());
    // Paused right after Play, so at is well under 1000 ms.
    player.Pause();
    const qint64 at = player.GetPosition();
    player.Step();
    // Step moves exactly 1000 ms and stays paused.
    EXPECT_EQ(player.GetPosition(), at + 1000);
    EXPECT_EQ(player.GetMode(), 1);
    player.Back();
    EXPECT_EQ(player.GetPosition(), at);
    // A second Back from at (under 1000 ms) would go negative, so it is clamped to 0.
    player.Back(); // not below the start
    EXPECT_EQ(player.GetPosition(), 0);
    player.Back();
    EXPECT_EQ(player.GetPosition(), 0);
}

// ---------------------------------------------------------------------------
// Rate

TEST_F(PlayerTest, PlayRateLimits)
{
    // Accepted rates lie in 0.1 to 2.0, and SetPlayRate answers true even for refused ones.
    TDx8Player player;
    ASSERT_TRUE(player.Open(path("long.mp3"), true));
    struct Case {
        const char *name;
        double rate;
        double after;
    } cases[] = {
        {"too fast", 3.0, 1.0}, {"too slow", 0.05, 1.0}, {"lowest", 0.1, 0.1},
        {"highest", 2.0, 2.0},  {"just over", 2.01, 2.0},
    };
    // The cases run in order on one player, so each "after" also fits a refused rate keeping the
    // previous one: 2.01 follows 2.0.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(player.SetPlayRate(c.rate));
        EXPECT_DOUBLE_EQ(player.GetPlayRate(), c.after);
    }
}

TEST_F(PlayerTest, DoubleRatePlaysInHalfTheTime)
{
    TDx8Player player;
    ASSERT_TRUE(player.Open(path("long.mp3"), true));
    ASSERT_TRUE(player.SetPlayRate(2.0));
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(player.Play());
    ASSERT_TRUE(waitFor([&] { return player.GetMode() == 0; }, kLongMs + 3000));
    // 3000 ms at 2x takes about 1500 ms; the limits are 1000 to 2250 ms.
    EXPECT_LT(timer.elapsed(), kLongMs * 3 / 4);
    EXPECT_GT(timer.elapsed(), kLongMs / 3);
}

// ---------------------------------------------------------------------------
// Two players, closing, late notices

TEST_F(PlayerTest, TwoPlayersPlayIndependently)
{
    struct Pair {
        const char *first;
        const char *second;
    } pairs[] = {{"long.wav", "tone.wav"}, {"long.mp3", "tone.mp3"}, {"long.wav", "tone.mp3"}};
    for (const Pair &p : pairs) {
        SCOPED_TRACE(std::string(p.first) + " + " + p.second);
        TDx8Player music, alarm;
        ASSERT_TRUE(music.Open(path(QString::fromLatin1(p.first)), true));
        ASSERT_TRUE(alarm.Open(path(QString::fromLatin1(p.second)), true));
        ASSERT_TRUE(music.Play());
        music.Pause(); // as the clock does when the alarm sounds
        ASSERT_TRUE(alarm.Play());
        ASSERT_TRUE(waitFor([&] { return alarm.GetMode() == 0; }, kShortMs + 3000));
        // The music stays paused while the alarm plays and ends.
        EXPECT_EQ(music.GetMode(), 1);
        music.Pause();
        EXPECT_EQ(music.GetMode(), 2);
        // Closing one player must not touch the other; the 100 ms wait lets any late notice
        // arrive.
        alarm.Dx8Close();
        QTest::qWait(100);
        EXPECT_EQ(music.GetMode(), 2);
    }
}

TEST_F(PlayerTest, CloseReleasesEverything)
{
    for (const char *name : {"long.mp3", "long.wav", "clip.avi"}) {
        SCOPED_TRACE(name);
        TDx8Player player;
        ASSERT_TRUE(player.Open(path(QString::fromLatin1(name)), true));
        ASSERT_TRUE(player.Play());
        // Saved before closing so the old id can be checked; for an mp3 or avi this is the graph
        // marker 1.
        const quint32 marker = player.OpenMarker();
        player.Dx8Close();
        EXPECT_EQ(player.OpenMarker(), 0u);
        EXPECT_EQ(player.GetMode(), 0);
        EXPECT_EQ(player.findChildren<MediaGraph *>().size(), 0);
        // No device may still be found under the old marker.
        EXPECT_EQ(MciDevice::find(marker), nullptr);
        player.Dx8Close(); // twice is harmless
    }
}

TEST_F(PlayerTest, LateNoticeOfAClosedDeviceDoesNotStopTheNextFile)
{
    TDx8Player player;
    ASSERT_TRUE(player.Open(path("tone.wav"), true));
    const quint32 first = player.OpenMarker();
    ASSERT_TRUE(player.Open(path("long.wav"), true));
    ASSERT_NE(player.OpenMarker(), first); // ids are not reused
    ASSERT_TRUE(player.Play());
    // A success notice carrying the closed device's id must be ignored.
    QCoreApplication::postEvent(&player, new MciNotifyEvent(MCI_NOTIFY_SUCCESSFUL, first));
    QTest::qWait(100);
    EXPECT_EQ(player.GetMode(), 2);
    // Its own notice does stop (and rewind) it.
    QCoreApplication::postEvent(&player, new MciNotifyEvent(MCI_NOTIFY_SUCCESSFUL, player.OpenMarker()));
    ASSERT_TRUE(waitFor([&] { return player.GetMode() == 0; }, 1000));
    EXPECT_EQ(player.GetPosition(), 0);
}

TEST_F(PlayerTest, OwnerWindowTakesTheMciNotice)
{
    QObject owner;
    struct Catcher : QObject {
        quint32 flag = 0;
        bool event(QEvent *e) override
        {
            if (e->type() == MciNotifyEvent::eventType()) {
                flag = static_cast<MciNotifyEvent *>(e)->wParam();
                return true;
            }
            return QObject::event(e);
        }
    } catcher;
    TDx8Player player;
    // With an owner set, the device's notices go to the owner instead of the player.
    player.SetOwnerWnd(&catcher);
    ASSERT_TRUE(player.Open(path("tone.wav"), true));
    ASSERT_TRUE(player.Play());
    ASSERT_TRUE(waitFor([&] { return catcher.flag == MCI_NOTIFY_SUCCESSFUL; }, kShortMs + 3000));
    // The player itself was not told, so it did not rewind.
    EXPECT_EQ(player.GetMode(), 0);
    // The position stays near the 600 ms end, because nothing rewound it.
    EXPECT_GE(player.GetPosition(), kShortMs - 50);
}

// ---------------------------------------------------------------------------
// Video, snapshots, volume (video into fakesink here; the X11 test shows it)

struct BmpHeader {
    quint16 type = 0;
    quint32 size = 0, offBits = 0, biSize = 0;
    qint32 width = 0, height = 0;
    quint16 bitCount = 0;
    quint32 clrUsed = 0, sizeImage = 0;
};

// Reads the 14-byte file header and the 40-byte info header at their fixed little-endian offsets.
BmpHeader readBmpHeader(const QByteArray &file)
{
    BmpHeader h;
    // Anything shorter than 54 bytes (14 + 40) gives an all-zero header.
    if (file.size() < 54)
        return h;
    const auto *p = reinterpret_cast<const uchar *>(file.constData());
    h.type = qFromLittleEndian<quint16>(p);
    h.size = qFromLittleEndian<quint32>(p + 2);
    h.offBits = qFromLittleEndian<quint32>(p + 10);
    h.biSize = qFromLittleEndian<quint32>(p + 14);
    h.width = qFromLittleEndian<qint32>(p + 18);
    h.height = qFromLittleEndian<qint32>(p + 22);
    h.bitCount = qFromLittleEndian<quint16>(p + 28);
    h.sizeImage = qFromLittleEndian<quint32>(p + 34);
    h.clrUsed = qFromLittleEndian<quint32>(p + 46);
    return h;
}

TEST_F(PlayerTest, SaveBitmapWritesTheMatchingBmpOnlyWhilePaused)
{
    TDx8Player player;
    ASSERT_TRUE(player.Open(path("clip.avi"), true));
    const QString out = path("frame.bmp");
    QFile::remove(out);
    // Only a paused player writes a snapshot: neither stopped nor playing does.
    player.SaveBitmap(out); // stopped
    EXPECT_FALSE(QFile::exists(out));
    ASSERT_TRUE(player.Play());
    player.SaveBitmap(out); // playing
    EXPECT_FALSE(QFile::exists(out));

    player.Pause();
    ASSERT_EQ(player.GetMode(), 1);
    player.SaveBitmap(out);
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const BmpHeader h = readBmpHeader(bytes);
    EXPECT_EQ(h.type, 0x4D42);
    EXPECT_EQ(h.size, quint32(bytes.size()));
    EXPECT_EQ(h.biSize, 40u);
    // With no colour table the pixels start at 14 + 40 = 54.
    EXPECT_EQ(h.offBits, 14 + h.biSize + 4 * h.clrUsed);
    EXPECT_EQ(h.width, 160);
    EXPECT_EQ(h.height, 120);
    EXPECT_EQ(h.bitCount, 32);
    // The pixel data runs to the end of the file: 160 x 120 x 4 = 76800, so the file is 76854
    // bytes.
    EXPECT_EQ(h.offBits + h.sizeImage, quint32(bytes.size()));
    // ImageSize is the file without its 14-byte file header, 76840 bytes: the packed DIB.
    EXPECT_EQ(player.ImageSize(), qint32(bytes.size() - 14));

    // Other readers agree: Qt's BMP reader and ImageMagick.
    const QImage read(out);
    ASSERT_FALSE(read.isNull());
    EXPECT_EQ(read.size(), QSize(160, 120));
    const QColor centre = read.pixelColor(80, 60);
    EXPECT_GT(centre.red(), 200);
    EXPECT_LT(centre.green(), 60);
    EXPECT_LT(centre.blue(), 60);
    QProcess identify;
    identify.start(QStringLiteral("identify"), {out});
    // The outside check is skipped when the identify tool cannot be started.
    if (identify.waitForStarted(3000)) {
        ASSERT_TRUE(identify.waitForFinished(10000));
        const QString said = QString::fromUtf8(identify.readAllStandardOutput());
        // ImageMagick names a file with a 40-byte info header "BMP3".
        EXPECT_TRUE(said.contains(QRegularExpression(QStringLiteral(" BMP3? 160x120 ")))) << said.toStdString();
    }
}

TEST_F(PlayerTest, SaveBitmapWithoutAPictureTellsTheUser)
{
    TDx8Player player;
    ASSERT_TRUE(player.Open(path("long.mp3"), true));
    ASSERT_TRUE(player.Play());
    player.Pause();
    ASSERT_EQ(player.GetMode(), 1);
    QString shown;
    // The zero timer fires inside the modal loop that SaveBitmap's message box runs; it reads the
    // text and closes the box. With no box, shown stays empty and the test fails.
    QTimer::singleShot(0, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            shown = box->text();
            box->accept();
        }
    });
    const QString out = path("nopicture.bmp");
    player.SaveBitmap(out);
    EXPECT_EQ(shown, TDx8Player::kSnapshotFailed);
    // No file is written when there is no picture.
    EXPECT_FALSE(QFile::exists(out));
    QImage image;
    EXPECT_FALSE(player.GetBitmap(image));
}

TEST_F(PlayerTest, GetBitmapCopiesThePausedFrame)
{
    TDx8Player player;
    ASSERT_TRUE(player.Open(path("clip.avi"), true));
    QImage image;
    // Stopped, so no copy is taken.
    EXPECT_FALSE(player.GetBitmap(image)); // stopped
    ASSERT_TRUE(player.Play());
    player.Pause();
    ASSERT_TRUE(player.GetBitmap(image));
    EXPECT_EQ(image.size(), QSize(160, 120));
    // Rows are the right way up: the whole frame is the pattern's red.
    for (const QPoint p : {QPoint(0, 0), QPoint(159, 0), QPoint(80, 60), QPoint(0, 119), QPoint(159, 119)}) {
        const QColor c = image.pixelColor(p);
        EXPECT_GT(c.red(), 200) << p.x() << "," << p.y();
        EXPECT_LT(c.blue(), 60) << p.x() << "," << p.y();
    }
    QPixmap pixmap;
    ASSERT_TRUE(player.GetBitmap(pixmap));
    EXPECT_EQ(pixmap.size(), QSize(160, 120));
    // Pause toggles back to playing, and GetBitmap refuses again.
    player.Pause();
    EXPECT_FALSE(player.GetBitmap(image)); // playing again
}

TEST_F(PlayerTest, VideoFacts)
{
    TDx8Player player;
    ASSERT_TRUE(player.Open(path("clip.avi"), true));
    // GetFrameRate gives seconds per frame, not frames per second: 25 fps gives 0.04.
    EXPECT_NEAR(player.GetFrameRate(), 1.0 / 25, 1e-9); // seconds per frame
    ASSERT_NE(player.VideoWindow(), nullptr);
    // With no display set, the video window starts hidden.
    EXPECT_FALSE(player.MovieWindowVisible());
    player.MovieWindowOn();
    EXPECT_TRUE(player.MovieWindowVisible());
    player.MovieWindowOff();
    EXPECT_FALSE(player.MovieWindowVisible());

    TDx8Player sound;
    ASSERT_TRUE(sound.Open(path("tone.mp3"), true));
    EXPECT_DOUBLE_EQ(sound.GetFrameRate(), -1.0);
    EXPECT_EQ(sound.VideoWindow(), nullptr);
    EXPECT_FALSE(sound.MovieWindowVisible());
    EXPECT_FALSE(sound.SetFullScreen(true));
}

TEST_F(PlayerTest, DisplayHostsTheVideoWindow)
{
    QWidget host;
    host.resize(320, 240);
    TDx8Player player;
    // A rect given before SetDisplay and Open is applied when the video window is made.
    player.SetDisplayRect(QRect(10, 20, 160, 120));
    player.SetDisplay(&host);
    ASSERT_TRUE(player.Open(path("clip.avi"), true));
    VideoWindow *vw = player.VideoWindow();
    ASSERT_NE(vw, nullptr);
    EXPECT_EQ(vw->parentWidget(), &host);
    EXPECT_EQ(vw->geometry(), QRect(10, 20, 160, 120));
    EXPECT_TRUE(player.MovieWindowVisible());
    // With no owner window, the player itself takes the window's messages.
    EXPECT_EQ(vw->messageDrain(), &player);

    // Later rect changes move the existing window.
    player.SetDisplayRect(QRect(0, 0, 80, 60));
    EXPECT_EQ(vw->geometry(), QRect(0, 0, 80, 60));

    // Full screen and back into the host, where it was.
    ASSERT_TRUE(player.SetFullScreen(true));
    // Full screen lifts the window out of the host into its own top level.
    EXPECT_NE(vw->window(), &host);
    EXPECT_TRUE(vw->window()->isFullScreen());
    ASSERT_TRUE(player.SetFullScreen(false));
    EXPECT_EQ(vw->parentWidget(), &host);
    // Back from full screen, the window returns to the host at the last rect set.
    EXPECT_EQ(vw->geometry(), QRect(0, 0, 80, 60));
    EXPECT_TRUE(player.MovieWindowVisible());

    // Clicks on the video go to the message drain: the player, or its owner window.
    int clicks = 0;
    QObject::connect(&player, &TDx8Player::OnMouseDown, [&] { ++clicks; });
    QTest::mouseClick(vw, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    QWidget owner;
    int ownerClicks = 0;
    struct Counter : QObject {
        int *count;
        explicit Counter(int *c) : count(c) {}
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::MouseButtonPress)
                ++*count;
            return false;
        }
    } counter(&ownerClicks);
    // The filter counts presses reaching the owner and lets them go on.
    owner.installEventFilter(&counter);
    player.SetOwnerWnd(&owner);
    // SetDisplay is called again after SetOwnerWnd; the test then expects the click at the owner
    // and none at the player.
    player.SetDisplay(&host);
    QTest::mouseClick(vw, Qt::LeftButton);
    EXPECT_EQ(ownerClicks, 1);
    EXPECT_EQ(clicks, 1);

    // A null display detaches the window from the host.
    player.SetDisplay(nullptr);
    EXPECT_EQ(vw->parentWidget(), nullptr);

    player.Dx8Close();
    // Closing removes the video window from the host.
    EXPECT_TRUE(host.findChildren<VideoWindow *>().isEmpty());
}

TEST_F(PlayerTest, ClosingWhileFullScreenLeavesNoWindow)
{
    QWidget host;
    {
        TDx8Player player;
        player.SetDisplay(&host);
        ASSERT_TRUE(player.Open(path("clip.avi"), true));
        ASSERT_TRUE(player.Play());
        ASSERT_TRUE(player.SetFullScreen(true));
        player.Dx8Close();
        // The second round reopens and goes full screen again, and the player is destroyed in that
        // state at the end of the block.
        ASSERT_TRUE(player.Open(path("clip.avi"), true));
        ASSERT_TRUE(player.SetFullScreen(true));
    } // destroyed while full screen
    // Lets deferred deletions run before the top-level windows are checked.
    QTest::qWait(50);
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible() && w->isFullScreen()) << w->metaObject()->className();
    EXPECT_TRUE(host.findChildren<VideoWindow *>().isEmpty());
}

TEST_F(PlayerTest, DeletingTheHostEndsThePlayback)
{
    auto host = std::make_unique<QWidget>();
    TDx8Player player;
    player.SetDisplay(host.get());
    ASSERT_TRUE(player.Open(path("clip.avi"), true));
    ASSERT_TRUE(player.Play());
    // Deleting the host also deletes the video window it holds; the player must notice and stop
    // within 2 s.
    host.reset();
    ASSERT_TRUE(waitFor([&] { return player.GetMode() == 0; }, 2000));
    // Nothing is left to run: a clear failure, no crash.
    EXPECT_FALSE(player.Play());
    EXPECT_EQ(player.ErrorText(), TDx8Player::kPlayError);
    player.Dx8Close();
}

TEST_F(PlayerTest, MutingOnOffTwiceReturnsToFullVolume)
{
    TDx8Player player;
    ASSERT_TRUE(player.Open(path("clip.avi"), true));
    // The graph is reached as a child of the player, so its volume can be read directly.
    auto *graph = player.findChild<MediaGraph *>();
    ASSERT_NE(graph, nullptr);
    long volume = 1;
    ASSERT_TRUE(graph->getVolume(&volume));
    EXPECT_EQ(volume, kVolumeFull);
    EXPECT_TRUE(player.MutingOnOff());
    ASSERT_TRUE(graph->getVolume(&volume));
    EXPECT_EQ(volume, kVolumeSilent);
    // Two toggles return to full volume.
    EXPECT_TRUE(player.MutingOnOff());
    ASSERT_TRUE(graph->getVolume(&volume));
    EXPECT_EQ(volume, kVolumeFull);
    // A partial volume counts as "on": the toggle silences it.
    ASSERT_TRUE(graph->putVolume(-600));
    EXPECT_TRUE(player.MutingOnOff());
    ASSERT_TRUE(graph->getVolume(&volume));
    EXPECT_EQ(volume, kVolumeFull);

    TDx8Player wav;
    ASSERT_TRUE(wav.Open(path("tone.wav"), true));
    // The device path has no volume toggle, so the call answers false.
    EXPECT_FALSE(wav.MutingOnOff()); // no graph on the MCI path
}

// ---------------------------------------------------------------------------
// GUIDs, media types, message box

TEST_F(PlayerTest, TimeFormatGuids)
{
    // Selectors 1 to 5 each map to a fixed GUID; 0, 6 and -1 all give the null GUID.
    struct Case {
        int selector;
        const char *guid;
    } cases[] = {
        {0, "{00000000-0000-0000-0000-000000000000}"}, {1, "{7b785570-8c82-11cf-bc0c-00aa00ac74f6}"},
        {2, "{7b785571-8c82-11cf-bc0c-00aa00ac74f6}"}, {3, "{7b785572-8c82-11cf-bc0c-00aa00ac74f6}"},
        {4, "{7b785573-8c82-11cf-bc0c-00aa00ac74f6}"}, {5, "{7b785574-8c82-11cf-bc0c-00aa00ac74f6}"},
        {6, "{00000000-0000-0000-0000-000000000000}"}, {-1, "{00000000-0000-0000-0000-000000000000}"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TDx8Player::TimeFormatGet(c.selector), QUuid::fromString(QLatin1String(c.guid))) << c.selector;
}

TEST_F(PlayerTest, ChgStringToGuidParsesOrThrows)
{
    // Accepts the bare 36-character form with no braces; an all-zero string gives the null QUuid.
    EXPECT_EQ(TDx8Player::ChgStringToGUID(QStringLiteral("73646976-0000-0010-8000-00AA00389B71")), MEDIATYPE_Video);
    EXPECT_EQ(TDx8Player::ChgStringToGUID(QStringLiteral("00000000-0000-0000-0000-000000000000")), QUuid());
    // Empty, braced, one character short, one character long, a non-hex character and missing
    // hyphens all throw TGuidError.
    for (const char *bad : {"", "xyz", "{73646976-0000-0010-8000-00AA00389B71}", "73646976-0000-0010-8000-00AA00389B7",
                            "73646976-0000-0010-8000-00AA00389B711", "7364697G-0000-0010-8000-00AA00389B71",
                            "73646976000000108000-00AA00389B71"}) {
        EXPECT_THROW(TDx8Player::ChgStringToGUID(QString::fromLatin1(bad)), TGuidError) << bad;
    }
}

TEST_F(PlayerTest, SetMediaTypeFollowsTheDepth)
{
    struct Case {
        int bits;
        bool ok;
        QUuid subtype;
    } cases[] = {
        {8, true, MEDIASUBTYPE_RGB8},   {16, true, MEDIASUBTYPE_RGB555}, {24, true, MEDIASUBTYPE_RGB24},
        {32, true, MEDIASUBTYPE_RGB32}, {4, false, QUuid()},             {15, false, QUuid()},
    };
    TDx8Player player;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bits);
        AM_MEDIA_TYPE mt;
        // Depths other than 8, 16, 24 and 32 return false and leave the subtype null, yet the
        // major type is still set to video.
        EXPECT_EQ(player.SetMediaType(mt, c.bits), c.ok);
        EXPECT_EQ(mt.majortype, MEDIATYPE_Video);
        EXPECT_EQ(mt.subtype, c.subtype);
    }
    AM_MEDIA_TYPE screen;
    // With no depth given, the screen's own depth is used.
    player.SetMediaType(screen); // the screen's own depth
    EXPECT_EQ(screen.majortype, MEDIATYPE_Video);
}

TEST_F(PlayerTest, MyFreeMediaTypeReleasesFormatAndUnknown)
{
    TDx8Player player;
    auto unknown = std::make_shared<int>(7);
    std::weak_ptr<int> watch = unknown;
    AM_MEDIA_TYPE mt;
    mt.cbFormat = 88;
    mt.pbFormat = static_cast<quint8 *>(std::malloc(88));
    // pUnk holds the only reference, so the watch expires once it is released.
    mt.pUnk = std::move(unknown);
    player.MyFreeMediaType(mt);
    EXPECT_EQ(mt.cbFormat, 0u);
    EXPECT_EQ(mt.pbFormat, nullptr);
    EXPECT_EQ(mt.pUnk, nullptr);
    EXPECT_TRUE(watch.expired());

    // A block whose size was left 0 is freed as well.
    AM_MEDIA_TYPE sizeless;
    sizeless.pbFormat = static_cast<quint8 *>(std::malloc(16));
    // The block is freed by its pointer even though cbFormat is 0.
    player.MyFreeMediaType(sizeless);
    EXPECT_EQ(sizeless.pbFormat, nullptr);
    // A second call on the already-freed, nulled fields does nothing.
    player.MyFreeMediaType(sizeless); // and twice is harmless
}

TEST_F(PlayerTest, MessageShowIsAWarningWithTheApplicationTitle)
{
    // The program sets only the application's name (see main).
    const QString before = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(QStringLiteral("Horalux"));
    TDx8Player player;
    QString text, caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Fires inside the box's modal loop, records its text, caption and icon, then closes it.
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        text = box->text();
        caption = box->windowTitle();
        icon = box->icon();
        box->accept();
    });
    player.MessageShow(TDx8Player::kPositionFailed);
    EXPECT_EQ(text, TDx8Player::kPositionFailed);
    // The old name is restored before the checks, so later tests see the original name.
    QCoreApplication::setApplicationName(before);
    EXPECT_EQ(caption, QStringLiteral("Horalux"));
    EXPECT_EQ(icon, QMessageBox::Warning);
}

} // namespace
