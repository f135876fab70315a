// The real speech library (libAquesTalkDa.so from the program folder) driven
// through the clock's binding: real espeak-ng synthesis, real GStreamer output.

#include "platform/SpeechLibrary.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <dlfcn.h>

using horalux::platform::SpeechLibrary;
using horalux::test::ScopedEnv;

namespace {

// Two NUMK number tags joined by a semicolon; the WAV test expects between one and five seconds of
// speech from it.
const QByteArray kTimeText = "<NUMK VAL=9 COUNTER=じ>;<NUMK VAL=4 COUNTER=ふん>です。";
// Long enough (several seconds of speech) that a stop clearly comes before the end.
const QByteArray kLongText = "カウントタイマーの,けいかじかんを,おしらせします。"
                             "カウントタイマーの,けいかじかんを,おしらせしています。"
                             "<NUMK VAL=99 COUNTER=じかん>;<NUMK VAL=59 COUNTER=ふん>;<NUMK VAL=59 COUNTER=びょー>";

using horalux::test::waitFor;

// Keeps processing events for a while, so that a second (wrong) completion would show.
void settle(int ms)
{
    // The predicate is never met, so the call always lasts the full ms, and its result is dropped.
    waitFor([] { return false; }, ms);
}

// Result of readWav. The seconds and rms fields stay 0 unless ok is set after a 16-bit data chunk
// was read.
struct WavInfo {
    bool ok = false;
    double seconds = 0;
    double rms = 0; // of 16-bit samples, 0..32768
};

// Reads the RIFF header the way a player would: walk the chunks, checked
// against the file length.
WavInfo readWav(const QString &path)
{
    WavInfo info;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return info;
    const QByteArray d = f.readAll();
    // The chunk walk starts at offset 12, after the RIFF id, the size and the WAVE form, so a
    // shorter file is rejected.
    if (d.size() < 12 || !d.startsWith("RIFF") || d.mid(8, 4) != "WAVE")
        return info;
    // Little-endian readers. The quint8 cast stops a negative char from sign-extending, so byte
    // 0xFF gives 255 and not 0xFFFFFFFF.
    auto u16 = [&](qsizetype p) { return quint32(quint8(d[p])) | quint32(quint8(d[p + 1])) << 8; };
    auto u32 = [&](qsizetype p) { return u16(p) | u16(p + 2) << 16; };
    quint32 byteRate = 0, bits = 0;
    qsizetype pos = 12;
    // A chunk header is 8 bytes (id and size), so the walk stops when fewer bytes remain.
    while (pos + 8 <= d.size()) {
        const QByteArray id = d.mid(pos, 4);
        const quint32 size = u32(pos + 4);
        const qsizetype body = pos + 8;
        // The fmt fields are read only when its 16-byte body fits. The byte rate is at body offset
        // 8 and the bits per sample at offset 14.
        if (id == "fmt " && body + 16 <= d.size()) {
            byteRate = u32(body + 8);
            bits = u16(body + 14);
        } else if (id == "data") {
            // The claimed size is clamped to the bytes present: a size of 100000 with 40000 bytes
            // after the header gives n = 40000.
            const qsizetype n = qMin<qsizetype>(size, d.size() - body);
            // Fails on a data chunk that comes before any fmt chunk, or on samples that are not 16
            // bits.
            if (byteRate == 0 || bits != 16)
                return info;
            // Duration is bytes over byte rate: 88200 bytes at 44100 bytes per second gives 2.0 s.
            info.seconds = double(n) / byteRate;
            double sum = 0;
            // Two bytes per sample, so an odd trailing byte is ignored. All channels are pooled
            // into one RMS.
            const qsizetype samples = n / 2;
            for (qsizetype i = 0; i < samples; ++i) {
                const qint16 s = qint16(u16(body + 2 * i));
                sum += double(s) * s;
            }
            info.rms = samples ? std::sqrt(sum / samples) : 0;
            info.ok = true;
            return info;
        }
        // Chunks are padded to an even length, so an odd size moves one byte further: size 7
        // advances pos by 8 + 8.
        pos = body + size + (size & 1);
    }
    // No data chunk was found, so ok stays false.
    return info;
}

// Each test gets a fresh temporary folder and a binding loaded from the program folder.
// Completions are compared against the two message numbers registered here.
class SpeechLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(lib.load(horalux::test::programDir())) << "libAquesTalkDa.so not built into the program folder";
        anaPlay1 = SpeechLibrary::registerMessage("AnaPlay1");
        anaPlay2 = SpeechLibrary::registerMessage("AnaPlay2");
    }

    QTemporaryDir dir;
    SpeechLibrary lib;
    unsigned anaPlay1 = 0;
    unsigned anaPlay2 = 0;
};

TEST_F(SpeechLibraryTest, SpeaksTheTimeIntoAWavAndCompletesOnce)
{
    const QString wav = dir.filePath("time.wav");
    // The sink description sends the audio into the WAV file instead of a device, so the file's
    // length and loudness can be checked afterwards.
    ScopedEnv sink("HORALUX_AUDIO_SINK", "wavenc ! filesink location=" + QFile::encodeName(wav));
    QSignalSpy done(&lib, &SpeechLibrary::completed);
    H_AQTKDA voice = lib.create();
    ASSERT_NE(voice, nullptr);

    // The last argument is the user value; it comes back as the completion's second argument,
    // checked as 7 below.
    ASSERT_EQ(lib.play(voice, kTimeText, 100, anaPlay1, 7), 0);
    ASSERT_TRUE(waitFor([&] { return done.count() > 0; }, 15000));
    settle(300);
    ASSERT_EQ(done.count(), 1);
    EXPECT_EQ(done.at(0).at(0).toUInt(), anaPlay1);
    EXPECT_EQ(done.at(0).at(1).value<unsigned long>(), 7ul);
    lib.release(voice);
    EXPECT_EQ(lib.liveInstances(), 0);

    const WavInfo info = readWav(wav);
    ASSERT_TRUE(info.ok);
    // The speech must have a plausible length. The RMS check below then rejects a file of silence
    // that merely has that length.
    EXPECT_GE(info.seconds, 1.0);
    EXPECT_LE(info.seconds, 5.0);
    EXPECT_GT(info.rms, 300.0) << "the file holds (near) silence";
}

TEST_F(SpeechLibraryTest, StopDuringSpeechPostsTheCompletionEarly)
{
    // With sync=true the fakesink takes audio at playback pace, so speech lasts real time without
    // a sound device.
    ScopedEnv sink("HORALUX_AUDIO_SINK", "fakesink sync=true");
    QSignalSpy done(&lib, &SpeechLibrary::completed);
    H_AQTKDA voice = lib.create();
    QElapsedTimer clock;
    clock.start();
    ASSERT_EQ(lib.play(voice, kLongText, 100, anaPlay2), 0);
    settle(1500); // well into the speech (synthesis plus the start of playback)
    ASSERT_EQ(done.count(), 0) << "the long text ended before the stop";
    lib.stop(voice);
    ASSERT_TRUE(waitFor([&] { return done.count() > 0; }, 3000));
    // Measured from before play: 1.5 s of settling plus at most 3 s of waiting; a completion that
    // came only at the text's natural end would break this bound.
    EXPECT_LT(clock.elapsed(), 4500) << "completion came at the natural end, not after the stop";
    settle(300);
    EXPECT_EQ(done.count(), 1);
    EXPECT_EQ(done.at(0).at(0).toUInt(), anaPlay2);
    lib.release(voice);
}

TEST_F(SpeechLibraryTest, TwoVoicesSpeakTogetherAndEachCompletesOnce)
{
    ScopedEnv sink("HORALUX_AUDIO_SINK", "fakesink sync=true");
    QSignalSpy done(&lib, &SpeechLibrary::completed);
    H_AQTKDA timeVoice = lib.create();
    H_AQTKDA countVoice = lib.create();
    ASSERT_EQ(lib.play(timeVoice, kTimeText, 100, anaPlay1), 0);
    ASSERT_EQ(lib.play(countVoice, "<NUMK VAL=15 COUNTER=びょー>", 100, anaPlay2), 0);
    ASSERT_TRUE(waitFor([&] { return done.count() >= 2; }, 15000));
    settle(300);
    ASSERT_EQ(done.count(), 2);
    // The two voices run on separate instances and their completion order is not fixed, so the
    // messages are sorted before the comparison.
    QList<unsigned> messages{done.at(0).at(0).toUInt(), done.at(1).at(0).toUInt()};
    std::sort(messages.begin(), messages.end());
    EXPECT_EQ(messages, (QList<unsigned>{anaPlay1, anaPlay2}));
    lib.release(timeVoice);
    lib.release(countVoice);
}

TEST_F(SpeechLibraryTest, ReleaseDuringSpeechStopsItWithoutCompletion)
{
    ScopedEnv sink("HORALUX_AUDIO_SINK", "fakesink sync=true");
    QSignalSpy done(&lib, &SpeechLibrary::completed);
    H_AQTKDA voice = lib.create();
    ASSERT_EQ(lib.play(voice, kLongText, 100, anaPlay1), 0);
    settle(200);
    QElapsedTimer clock;
    clock.start();
    // Release during speech must return without waiting for the end, and that instance's
    // completion is dropped, not posted.
    lib.release(voice);
    EXPECT_LT(clock.elapsed(), 2000) << "release waited for the end of the speech";
    settle(300);
    EXPECT_EQ(done.count(), 0);
}

TEST_F(SpeechLibraryTest, TextWithNothingToSayStillCompletes)
{
    ScopedEnv sink("HORALUX_AUDIO_SINK", "fakesink sync=true");
    QSignalSpy done(&lib, &SpeechLibrary::completed);
    H_AQTKDA voice = lib.create();
    // Kanji and symbols only: the library cannot pronounce any of it, but the clock still gets its answer.
    ASSERT_EQ(lib.play(voice, "漢字★", 100, anaPlay1), 0);
    ASSERT_TRUE(waitFor([&] { return done.count() > 0; }, 5000));
    settle(100);
    EXPECT_EQ(done.count(), 1);
    lib.release(voice);
}

TEST_F(SpeechLibraryTest, UnusableSinkFailsPlayWithoutCompletion)
{
    ScopedEnv sink("HORALUX_AUDIO_SINK", "no_such_element_here");
    QSignalSpy done(&lib, &SpeechLibrary::completed);
    H_AQTKDA voice = lib.create();
    // The sink names no element, so play fails at once with AQTKDA_ERR_AUDIO and no completion
    // follows.
    EXPECT_EQ(lib.play(voice, kTimeText, 100, anaPlay1), AQTKDA_ERR_AUDIO);
    settle(200);
    EXPECT_EQ(done.count(), 0);
    lib.release(voice);
}

// The raw functions, as a caller other than the binding might use them.
class SpeechLibraryRawTest : public ::testing::Test {
protected:
    // Opens the library directly with dlopen, bypassing the binding, and resolves the four entry
    // points; each test then drives them with its own post target.
    void SetUp() override
    {
        const QByteArray path = QFile::encodeName(horalux::test::programDir() + "/libAquesTalkDa.so");
        handle = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        create = reinterpret_cast<AquesTalkDa_Create_Fn>(dlsym(handle, "AquesTalkDa_Create"));
        release = reinterpret_cast<AquesTalkDa_Release_Fn>(dlsym(handle, "AquesTalkDa_Release"));
        play = reinterpret_cast<AquesTalkDa_Play_Fn>(dlsym(handle, "AquesTalkDa_Play"));
        stop = reinterpret_cast<AquesTalkDa_Stop_Fn>(dlsym(handle, "AquesTalkDa_Stop"));
        ASSERT_TRUE(create && release && play && stop);
    }
    void TearDown() override
    {
        // SetUp can fail before dlopen succeeds, so TearDown may find a null handle.
        if (handle)
            dlclose(handle);
    }

    // The post callback counts completions in the atomic handed over as context. It may run on the
    // library's thread, which is why the counter is atomic.
    static void count(void *context, unsigned, unsigned long) { ++*static_cast<std::atomic<int> *>(context); }

    void *handle = nullptr;
    AquesTalkDa_Create_Fn create = nullptr;
    AquesTalkDa_Release_Fn release = nullptr;
    AquesTalkDa_Play_Fn play = nullptr;
    AquesTalkDa_Stop_Fn stop = nullptr;
};

TEST_F(SpeechLibraryRawTest, RefusesMissingArgumentsAndPostsNothing)
{
    ScopedEnv sink("HORALUX_AUDIO_SINK", "fakesink sync=true");
    std::atomic<int> posts{0};
    const HoraluxSpeechTarget target{&posts, &SpeechLibraryRawTest::count};
    H_AQTKDA voice = create();
    ASSERT_NE(voice, nullptr);
    struct Row {
        const char *name;
        H_AQTKDA instance;
        const char *text;
    } rows[] = {{"null instance", nullptr, "あ"}, {"null text", voice, nullptr}, {"empty text", voice, ""}};
    for (const Row &row : rows)
        EXPECT_NE(play(row.instance, row.text, 100, &target, 1, 0), AQTKDA_OK) << row.name;
    stop(nullptr);    // harmless
    release(nullptr); // harmless
    stop(voice);      // nothing playing: harmless, posts nothing
    // Gives any worker started by mistake time to post before the count is read.
    QThread::msleep(200);
    EXPECT_EQ(posts.load(), 0);
    release(voice);
}

TEST_F(SpeechLibraryRawTest, PlayWhileSpeakingIsRefusedAndTheFirstCompletesOnce)
{
    ScopedEnv sink("HORALUX_AUDIO_SINK", "fakesink sync=true");
    std::atomic<int> posts{0};
    const HoraluxSpeechTarget target{&posts, &SpeechLibraryRawTest::count};
    H_AQTKDA voice = create();
    ASSERT_EQ(play(voice, "あ", 100, &target, 1, 0), AQTKDA_OK);
    // A second play on the same instance before the first completes is refused, not queued.
    EXPECT_EQ(play(voice, "い", 100, &target, 1, 0), AQTKDA_ERR_BUSY);
    QDeadlineTimer deadline(5000);
    // Plain sleeping poll with a 5 s limit; the target is a bare callback, not a signal, so no
    // event loop is needed.
    while (posts.load() == 0 && !deadline.hasExpired())
        QThread::msleep(10);
    // Waits past the first post, so a duplicate completion, or one from the refused play, would
    // show as 2.
    QThread::msleep(200);
    EXPECT_EQ(posts.load(), 1);
    // After the completion the same instance may speak again.
    ASSERT_EQ(play(voice, "う", 100, &target, 1, 0), AQTKDA_OK);
    deadline = QDeadlineTimer(5000);
    while (posts.load() < 2 && !deadline.hasExpired())
        QThread::msleep(10);
    EXPECT_EQ(posts.load(), 2);
    release(voice);
}

// A completion handler that releases the instance from inside the post (on the
// library's own thread) must not deadlock or touch freed memory.
TEST_F(SpeechLibraryRawTest, ReleaseFromInsideThePostIsSafe)
{
    ScopedEnv sink("HORALUX_AUDIO_SINK", "fakesink sync=true");
    struct Ctx {
        AquesTalkDa_Release_Fn release;
        H_AQTKDA voice;
        std::atomic<bool> done{false};
    } ctx{release, create()};
    const HoraluxSpeechTarget target{&ctx, [](void *c, unsigned, unsigned long) {
                                         auto *x = static_cast<Ctx *>(c);
                                         x->release(x->voice);
                                         x->done = true;
                                     }};
    ASSERT_EQ(play(ctx.voice, "あ", 100, &target, 1, 0), AQTKDA_OK);
    QDeadlineTimer deadline(5000);
    while (!ctx.done && !deadline.hasExpired())
        QThread::msleep(10);
    EXPECT_TRUE(ctx.done.load());
    QThread::msleep(100); // the worker frees the instance after the post returns
}

} // namespace
