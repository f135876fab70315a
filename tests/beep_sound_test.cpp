// The Beep stand-in: real audiotestsrc tones into fakesink sync=true, or into
// a wav file where length and pitch are measured.

#include "platform/Beep.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>

#include <gtest/gtest.h>

using horalux::platform::BeepTone;

namespace {

using horalux::test::waitFor;

// Waits the given number of milliseconds, so that a late started or finished signal is counted
// before the checks.
void settle(int ms) { horalux::test::pumpFor(ms); }

class BeepTest : public ::testing::Test {
protected:
    // With sync=true the fakesink takes buffers at playback speed, so a tone lasts its real length
    // without an audio device.
    void SetUp() override { tone.setSinkDescription("fakesink sync=true"); }
    BeepTone tone;
};

TEST_F(BeepTest, FrequencyRangeAndZeroLength)
{
    // The rows probe both edges of the accepted range, 36/37 Hz and 32767/32768 Hz, plus 0 Hz. A
    // length of 0 is accepted but nothing sounds.
    const struct {
        unsigned hz, ms;
        bool accepted, sounds;
    } rows[] = {
        {36, 50, false, false},   {37, 50, true, true},     {700, 50, true, true},
        {32767, 50, true, true},  {32768, 50, false, false}, {0, 50, false, false},
        {700, 0, true, false},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(tone.beep(row.hz, row.ms), row.accepted) << row.hz << " Hz " << row.ms << " ms";
        EXPECT_EQ(tone.isSounding(), row.sounds) << row.hz << " Hz " << row.ms << " ms";
        // Each row starts silent.
        tone.stop();
    }
}

TEST_F(BeepTest, ToneEndsAfterItsLengthWithoutBlocking)
{
    QSignalSpy finished(&tone, &BeepTone::finished);
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(tone.beep(700, 1000));
    // The call must return well before the 1000 ms tone ends.
    EXPECT_LT(clock.elapsed(), 500) << "beep blocked like the Windows call";
    EXPECT_TRUE(tone.isSounding());
    ASSERT_TRUE(waitFor([&] { return finished.count() > 0; }, 5000));
    // 950 rather than 1000 allows for timer slack.
    EXPECT_GE(clock.elapsed(), 950);
    EXPECT_FALSE(tone.isSounding());
}

// Beeps asked for faster than they sound: each replaces the last, so the
// sound ends one tone length after the last call, not after all of them.
TEST_F(BeepTest, QuickBeepsDoNotPileUp)
{
    QSignalSpy started(&tone, &BeepTone::started);
    QSignalSpy finished(&tone, &BeepTone::finished);
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(tone.beep(700, 300));
    const qint64 lastCall = clock.elapsed();
    ASSERT_TRUE(waitFor([&] { return finished.count() > 0; }, 5000));
    // One 300 ms tone plus slack fits in 1200 ms; ten tones queued one after another would take
    // 3000 ms.
    EXPECT_LT(clock.elapsed() - lastCall, 1200) << "tones were queued behind each other";
    settle(300);
    EXPECT_EQ(started.count(), 10);
    // Ten starts but only one finished, since each beep replaced the one before.
    EXPECT_EQ(finished.count(), 1);
}

TEST_F(BeepTest, ToneHasItsLengthAndPitch)
{
    QTemporaryDir dir;
    const QString out = dir.filePath("beep.wav");
    tone.setSinkDescription("wavenc ! filesink location=" + QFile::encodeName(out));
    QSignalSpy finished(&tone, &BeepTone::finished);
    ASSERT_TRUE(tone.beep(700, 500));
    ASSERT_TRUE(waitFor([&] { return finished.count() > 0; }, 5000));

    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray d = f.readAll();
    ASSERT_GE(d.size(), 44);
    // These are standard 44-byte WAV header fields: rate at 24, channels at 22, bits at 34 and
    // data size at 40. The size is capped at the bytes actually present after the header.
    const quint32 rate = qFromLittleEndian<quint32>(d.constData() + 24);
    const quint32 dataBytes = qMin<quint32>(qFromLittleEndian<quint32>(d.constData() + 40), d.size() - 44);
    ASSERT_GT(rate, 0u);
    ASSERT_EQ(qFromLittleEndian<quint16>(d.constData() + 22), 1) << "mono";
    ASSERT_EQ(qFromLittleEndian<quint16>(d.constData() + 34), 16) << "16-bit samples";
    const quint32 samples = dataBytes / 2;
    // 0.5 s, within 11 ms.
    EXPECT_NEAR(double(samples) / rate, 0.5, 0.011);
    // Pitch from the sign changes: a sine crosses zero twice per period.
    int crossings = 0;
    qint16 prev = 0;
    for (quint32 i = 0; i < samples; ++i) {
        const qint16 s = qFromLittleEndian<qint16>(d.constData() + 44 + 2 * i);
        // Zero counts as non-negative, so only true sign flips are counted.
        if (i > 0 && ((prev < 0) != (s < 0)))
            ++crossings;
        prev = s;
    }
    // Half the crossings are periods, divided by the duration: about 700 crossings over 0.5 s
    // gives 350 periods, or 700 Hz.
    EXPECT_NEAR(crossings / 2.0 / (double(samples) / rate), 700.0, 10.0);
}

} // namespace
