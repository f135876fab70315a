// The sndPlaySoundA stand-in: real playbin playback of small generated wav
// files into HORALUX_AUDIO_SINK (fakesink sync=true in the test run), or into
// a wav file where the result is checked.

#include "platform/SystemSound.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>

using horalux::platform::SystemSound;

namespace {

// Flags OR-ed into play(): with kNoStop an empty path only asks whether the player is idle (true)
// or busy (false), and a file is refused while another plays; without it an empty path stops the
// sound.
constexpr unsigned kAsync = SystemSound::Async;
constexpr unsigned kNoStop = SystemSound::NoStop;

using horalux::test::waitFor;

// Serves events for a fixed time, so a late or repeated signal from the player reaches the spies
// before a count is checked.
void settle(int ms) { horalux::test::pumpFor(ms); }

// A mono 16-bit PCM wav of a 440 Hz tone.
QByteArray sineWav(int ms, int rate = 22050)
{
    // Sample count from the duration: 300 ms at 22050 Hz gives 6615 samples, 13230 bytes of 16-bit
    // PCM; an amplitude of 8000 stays inside the qint16 range.
    const int samples = rate * ms / 1000;
    QByteArray pcm(samples * 2, '\0');
    for (int i = 0; i < samples; ++i)
        qToLittleEndian<qint16>(qint16(8000 * std::sin(2 * M_PI * 440 * i / rate)), pcm.data() + 2 * i);
    QByteArray h;
    auto u32 = [&](quint32 v) { char b[4]; qToLittleEndian(v, b); h.append(b, 4); };
    auto u16 = [&](quint16 v) { char b[2]; qToLittleEndian(v, b); h.append(b, 2); };
    h += "RIFF";
    // The RIFF size counts everything after this field: the 4-byte WAVE tag, the 24-byte fmt chunk
    // and the 8-byte data header make 36, plus the samples.
    u32(36 + pcm.size());
    h += "WAVEfmt ";
    u32(16);
    u16(1);        // PCM
    u16(1);        // mono
    u32(rate);
    // One 16-bit channel takes two bytes per frame, so 22050 Hz gives 44100 bytes per second.
    u32(rate * 2); // byte rate
    u16(2);        // block align
    u16(16);       // bits
    h += "data";
    u32(pcm.size());
    return h + pcm;
}

// Returns an empty string when the file cannot be opened or is written short; SetUp asserts on
// that.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return {};
    return path;
}

class SystemSoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // A synchronised fakesink takes samples at the clock's pace, so each file takes about its
        // own length to play; the timing bound in the replacement test relies on that.
        sound.setSinkDescription("fakesink sync=true");
        shortWav = writeFile(dir, "short.wav", sineWav(300));
        longWav = writeFile(dir, "long.wav", sineWav(3000));
        ASSERT_FALSE(shortWav.isEmpty());
        ASSERT_FALSE(longWav.isEmpty());
    }

    QTemporaryDir dir;
    SystemSound sound;
    QString shortWav, longWav;
};

TEST_F(SystemSoundTest, NoStopAnswersWhetherASoundPlays)
{
    QSignalSpy finished(&sound, &SystemSound::finished);
    EXPECT_TRUE(sound.play({}, kAsync | kNoStop)) << "nothing plays yet";
    ASSERT_TRUE(sound.play(shortWav, kAsync | kNoStop));
    EXPECT_TRUE(sound.isPlaying());
    EXPECT_FALSE(sound.play({}, kAsync | kNoStop)) << "the question while playing";
    EXPECT_FALSE(sound.play(longWav, kAsync | kNoStop)) << "no-stop must not interrupt";
    EXPECT_TRUE(sound.isPlaying()) << "the question stopped the sound";

    ASSERT_TRUE(waitFor([&] { return finished.count() > 0; }, 5000));
    EXPECT_FALSE(sound.isPlaying());
    EXPECT_TRUE(sound.play({}, kAsync | kNoStop));
    settle(100);
    // After the settle exactly one end has been seen, so the idle question asked after it did not
    // report another.
    EXPECT_EQ(finished.count(), 1);
}

TEST_F(SystemSoundTest, EmptyPathStopsThePlayingSound)
{
    QSignalSpy finished(&sound, &SystemSound::finished);
    ASSERT_TRUE(sound.play(longWav, kAsync));
    // No events are served between these calls, so stopping with an empty path takes effect inside
    // play itself.
    EXPECT_TRUE(sound.play({}, kAsync));
    EXPECT_FALSE(sound.isPlaying());
    settle(300);
    EXPECT_EQ(finished.count(), 0) << "a stopped sound reported an end";
}

// The clock's "play sound file": a second file without no-stop replaces the first.
TEST_F(SystemSoundTest, PlayWithoutNoStopReplacesTheSound)
{
    QSignalSpy started(&sound, &SystemSound::started);
    QSignalSpy finished(&sound, &SystemSound::finished);
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(sound.play(longWav, kAsync));
    ASSERT_TRUE(sound.play(shortWav, kAsync));
    // The spy is read with no events served, so both started signals are emitted during play; the
    // second carries the short file's path.
    ASSERT_EQ(started.count(), 2);
    EXPECT_EQ(started.at(1).at(0).toString(), shortWav);
    ASSERT_TRUE(waitFor([&] { return finished.count() > 0; }, 5000));
    // The long file lasts 3000 ms, so a finish under 2500 ms can only come from the 300 ms file
    // that replaced it.
    EXPECT_LT(clock.elapsed(), 2500) << "the long sound went on after it was replaced";
    settle(200);
    EXPECT_EQ(finished.count(), 1);
}

TEST_F(SystemSoundTest, UnplayableFilesFailQuietly)
{
    // The truncated row keeps 30 bytes, which end inside the 44-byte header before any sample.
    const struct {
        const char *name;
        QString path;
    } rows[] = {
        {"missing file", dir.filePath("nope.wav")},
        {"a folder", dir.path()},
        {"not audio", writeFile(dir, "text.wav", QByteArray("RIFF but really just text\n").repeated(20))},
        {"empty file", writeFile(dir, "empty.wav", QByteArray())},
        {"truncated header", writeFile(dir, "cut.wav", sineWav(100).left(30))},
    };
    for (const auto &row : rows) {
        EXPECT_FALSE(sound.play(row.path, kAsync)) << row.name;
        EXPECT_FALSE(sound.isPlaying()) << row.name;
        EXPECT_TRUE(sound.play({}, kAsync | kNoStop)) << row.name;
    }
}

TEST_F(SystemSoundTest, SoundReachesTheConfiguredSinkWhole)
{
    const QString out = dir.filePath("out.wav");
    sound.setSinkDescription("wavenc ! filesink location=" + QFile::encodeName(out));
    QSignalSpy finished(&sound, &SystemSound::finished);
    ASSERT_TRUE(sound.play(shortWav, kAsync));
    ASSERT_TRUE(waitFor([&] { return finished.count() > 0; }, 5000));
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray d = f.readAll();
    // The 44-byte header must be present before offsets 28 and 40 are read.
    ASSERT_GE(d.size(), 44);
    // wavenc writes a plain 44-byte header: byte rate at 28, data size at 40.
    const double seconds = double(qFromLittleEndian<quint32>(d.constData() + 40))
                           / qFromLittleEndian<quint32>(d.constData() + 28);
    // Data bytes over byte rate gives the recorded length in seconds, whatever format the sink
    // settled on, so the 300 ms file must arrive whole to within 20 ms.
    EXPECT_NEAR(seconds, 0.3, 0.02);
}

TEST_F(SystemSoundTest, ACaptureWithANumberKeepsEverySoundInAFileOfItsOwn)
{
    // In real time, as the README shows it: one file per opened sound.
    sound.setSinkDescription("wavenc ! filesink sync=true location=" + QFile::encodeName(dir.filePath("cap%d.wav")));
    QSignalSpy finished(&sound, &SystemSound::finished);
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(sound.play(shortWav, kAsync));
        // Each sound is waited out before the next play, so the second opens a new sound instead
        // of replacing a playing one.
        ASSERT_TRUE(waitFor([&] { return finished.count() > i; }, 5000));
    }
    // Exactly two matching files means each play got a file of its own under the %d location.
    QStringList files = QDir(dir.path()).entryList({"cap*.wav"}, QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), 2) << files.join(' ').toStdString();
    for (const QString &name : files) {
        SCOPED_TRACE(name.toStdString());
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray d = f.readAll();
        ASSERT_GE(d.size(), 44);
        const double seconds = double(qFromLittleEndian<quint32>(d.constData() + 40))
                               / qFromLittleEndian<quint32>(d.constData() + 28);
        EXPECT_NEAR(seconds, 0.3, 0.02) << "kept whole after the next sound opened";
    }
}

} // namespace
