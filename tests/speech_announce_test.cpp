// The clock's two voices on the test double of the speech library: texts,
// the interval table, priorities between the voices, music paused around
// speech, and the bounded wait for an interrupted voice. Music is a real
// player with a generated file, played into HORALUX_AUDIO_SINK.

#include "ClockSettings.h"
#include "SpeechAnnouncer.h"
#include "fixtures/player/MediaFixtures.h"
#include "media/Dx8Player.h"
#include "platform/SpeechLibrary.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <memory>

using horalux::platform::SpeechLibrary;
using horalux::test::ScopedEnv;

namespace {

// The same directory is used by SpeechLibrary::load and by the direct dlopen below, so both reach
// the same stub.
const QString kStubDir = QStringLiteral(HORALUX_TEST_SPEECH_STUB_DIR);

// Instances the stub holds (created, not released).
int stubLiveInstances()
{
    // The handle is opened once and kept. Since dlopen returns the already-loaded object for the
    // same path, the count reflects the instances SpeechLibrary created. The returned -1, used
    // when the library or symbol is missing, makes the zero check fail instead of crashing.
    static void *h = dlopen(QFile::encodeName(kStubDir + "/libAquesTalkDa.so").constData(), RTLD_NOW | RTLD_LOCAL);
    auto fn = h ? reinterpret_cast<int (*)()>(dlsym(h, "SpeechStub_LiveInstances")) : nullptr;
    return fn ? fn() : -1;
}

class SpeechAnnounceTest : public ::testing::Test {
protected:
    // The two WAV files are created once and shared by every test in the suite. Each test opens
    // only the ones it needs.
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir();
        ASSERT_TRUE(dir->isValid());
        ASSERT_TRUE(horalux::test::media::writeSineWav(dir->filePath("music.wav"), 10000, 330));
        ASSERT_TRUE(horalux::test::media::writeSineWav(dir->filePath("alarm.wav"), 5000, 660));
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }

    // The stub must load before the announcer is built. The announcer keeps the library and
    // settings by reference and the two players by pointer.
    void SetUp() override
    {
        ASSERT_TRUE(library.load(kStubDir));
        speech = std::make_unique<SpeechAnnouncer>(library, settings, &alarm, &music);
    }
    // The announcer is destroyed before the library unloads, so it releases its instances while
    // the library is still loaded. Only then is the live count checked.
    void TearDown() override
    {
        speech.reset();
        library.unload();
        EXPECT_EQ(stubLiveInstances(), 0) << "every created instance is released";
    }

    // The stub appends one line per spoken text to the log. A missing file means nothing was
    // spoken and gives an empty list.
    QStringList spoken() const
    {
        QFile f(log);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // qWaitFor processes events while polling the predicate. It returns false if the predicate
    // still fails after timeoutMs.
    bool waitFor(const std::function<bool()> &pred, int timeoutMs = 3000) { return QTest::qWaitFor(pred, timeoutMs); }
    bool waitUntilQuiet()
    {
        return waitFor([&] { return !speech->timeVoiceSpeaking() && !speech->countVoiceSpeaking(); });
    }
    // Mode 2 is what these tests treat as playing and mode 1 as paused.
    void startMusic()
    {
        ASSERT_TRUE(music.Open(dir->filePath("music.wav"), true));
        ASSERT_TRUE(music.Play());
        ASSERT_EQ(music.GetMode(), 2);
    }

    // Declaration order matters. log uses logDir, and logEnv uses log, so these members must stay
    // in this order.
    static QTemporaryDir *dir;
    QTemporaryDir logDir;
    QString log = logDir.filePath("spoken.txt");
    ScopedEnv logEnv{"HORALUX_SPEECH_STUB_LOG", QFile::encodeName(log)};
    // The short default delay keeps each play asynchronous but quick to finish. Tests override it
    // with larger values or -1.
    ScopedEnv delay{"HORALUX_SPEECH_STUB_DELAY_MS", "20"};
    ClockSettings settings;
    TDx8Player alarm;
    TDx8Player music;
    SpeechLibrary library;
    std::unique_ptr<SpeechAnnouncer> speech;
};

QTemporaryDir *SpeechAnnounceTest::dir = nullptr;

// A full hour leaves out the minute part, and parts are joined with ";". Zero parts of an elapsed
// time are left out. Two minutes and no seconds therefore keeps a trailing ";", and an all-zero
// time gives an empty text.
TEST(SpeechTexts, TimeElapsedAndIntroduction)
{
    const struct {
        int hour, minute;
        const char *text;
    } times[] = {
        {9, 0, "<NUMK VAL=9 COUNTER=じ>です。"},
        {9, 4, "<NUMK VAL=9 COUNTER=じ>;<NUMK VAL=4 COUNTER=ふん>です。"},
        {0, 0, "<NUMK VAL=0 COUNTER=じ>です。"},
        {23, 59, "<NUMK VAL=23 COUNTER=じ>;<NUMK VAL=59 COUNTER=ふん>です。"},
    };
    for (const auto &row : times)
        EXPECT_EQ(SpeechAnnouncer::timeText(row.hour, row.minute), QString::fromUtf8(row.text));

    const struct {
        int h, m, s;
        const char *text;
    } elapsed[] = {
        {0, 0, 15, "<NUMK VAL=15 COUNTER=びょー>"},
        {0, 2, 0, "<NUMK VAL=2 COUNTER=ふん>;"},
        {1, 0, 5, "<NUMK VAL=1 COUNTER=じかん>;<NUMK VAL=5 COUNTER=びょー>"},
        {1, 2, 5, "<NUMK VAL=1 COUNTER=じかん>;<NUMK VAL=2 COUNTER=ふん>;<NUMK VAL=5 COUNTER=びょー>"},
        {0, 0, 0, ""},
    };
    for (const auto &row : elapsed)
        EXPECT_EQ(SpeechAnnouncer::elapsedText(row.h, row.m, row.s), QString::fromUtf8(row.text));

    EXPECT_EQ(SpeechAnnouncer::introText(false), "カウントタイマーの,けいかじかんを,おしらせします。");
    EXPECT_EQ(SpeechAnnouncer::introText(true), "カウントタイマーの,けいかじかんを,おしらせしています。");
}

// Types 0 to 7 map to the listed minutes. Any other type, negative or too large, gives 0 minutes
// and index 0, the same as "none".
TEST(SpeechTexts, IntervalTableWithOutOfRangeAsNone)
{
    const struct {
        int jhotype, minutes;
    } rows[] = {{0, 0}, {1, 1}, {2, 5}, {3, 10}, {4, 15}, {5, 20}, {6, 30}, {7, 60}, {8, 0}, {-1, 0}, {1000, 0}};
    for (const auto &row : rows) {
        EXPECT_EQ(SpeechAnnouncer::intervalMinutes(row.jhotype), row.minutes) << row.jhotype;
        EXPECT_EQ(SpeechAnnouncer::intervalIndex(row.jhotype), row.minutes ? row.jhotype : 0) << row.jhotype;
    }
}

// For each interval, every minute of hour 9 is offered in order, and the log is compared with the
// minutes that should speak. Waiting until quiet after each call means no announcement is refused
// because a voice is busy.
TEST_F(SpeechAnnounceTest, SpokenTimeSignalFollowsTheInterval)
{
    const struct {
        const char *name;
        int jhotype;
        QList<int> spokenMinutes;
    } rows[] = {
        {"15 minutes", 4, {0, 15, 30, 45}},
        {"60 minutes", 7, {0}},
        {"20 minutes", 5, {0, 20, 40}},
        {"none", 0, {}},
        {"outside the table", 12, {}},
    };
    for (const auto &row : rows) {
        QFile::remove(log);
        settings.jhotype = row.jhotype;
        for (int m = 0; m < 60; ++m) {
            speech->spokenTimeSignal(9, m);
            ASSERT_TRUE(waitUntilQuiet()) << row.name;
        }
        QStringList expected;
        for (int m : row.spokenMinutes)
            expected << SpeechAnnouncer::timeText(9, m);
        EXPECT_EQ(spoken(), expected) << row.name;
    }
    // At 10:00 with the 15-minute interval, only the hour is spoken.
    QFile::remove(log);
    settings.jhotype = 4;
    speech->spokenTimeSignal(10, 0);
    ASSERT_TRUE(waitUntilQuiet());
    EXPECT_EQ(spoken(), QStringList{"<NUMK VAL=10 COUNTER=じ>です。"}) << "the full hour has no minute part";
}

// The repeated 10:00 is suppressed. The jump straight to 11:00 is still spoken, so the check
// depends on the minute itself, not on having seen the minutes between.
TEST_F(SpeechAnnounceTest, OneAnnouncementPerMinuteEvenAfterTheSignalWasOffForAWhile)
{
    settings.jhotype = 7;
    speech->spokenTimeSignal(10, 0);
    ASSERT_TRUE(waitUntilQuiet());
    speech->spokenTimeSignal(10, 0);
    EXPECT_EQ(spoken().size(), 1) << "the same minute twice";
    // The signal was switched off after 10:00 and on again before 11:00.
    speech->spokenTimeSignal(11, 0);
    ASSERT_TRUE(waitUntilQuiet());
    EXPECT_EQ(spoken(), (QStringList{"<NUMK VAL=10 COUNTER=じ>です。", "<NUMK VAL=11 COUNTER=じ>です。"}));
}

TEST_F(SpeechAnnounceTest, TimeVoiceHasPriorityOverTheCountVoice)
{
    ScopedEnv slow("HORALUX_SPEECH_STUB_DELAY_MS", "100000"); // speaks until stopped
    // A count announcement while the time voice speaks is skipped.
    ASSERT_TRUE(speech->speakOnTimeVoice("<NUMK VAL=9 COUNTER=じ>です。"));
    EXPECT_FALSE(speech->speakOnCountVoice("<NUMK VAL=15 COUNTER=びょー>", false));
    EXPECT_FALSE(speech->speakOnCountVoice("<NUMK VAL=15 COUNTER=びょー>", true)) << "not even an interrupting one";
    EXPECT_FALSE(speech->speakOnTimeVoice("<NUMK VAL=9 COUNTER=じ>です。")) << "one time text at a time";
    // Destroying the announcer stops the endless time text. A new announcer is built on the same
    // library, settings and players.
    speech.reset(); // silences the time voice
    speech = std::make_unique<SpeechAnnouncer>(library, settings, &alarm, &music);

    // The time voice stops a speaking count voice; the count's completion releases it.
    ASSERT_TRUE(speech->speakOnCountVoice("<NUMK VAL=20 COUNTER=びょー>", false));
    ASSERT_TRUE(speech->speakOnTimeVoice("<NUMK VAL=10 COUNTER=じ>です。"));
    EXPECT_TRUE(waitFor([&] { return !speech->countVoiceSpeaking(); }));
    EXPECT_TRUE(speech->timeVoiceSpeaking());
    EXPECT_EQ(spoken(), (QStringList{"<NUMK VAL=9 COUNTER=じ>です。", "<NUMK VAL=20 COUNTER=びょー>",
                                     "<NUMK VAL=10 COUNTER=じ>です。"}));
}

// Under the endless delay the first interrupting text keeps speaking. A plain count text is
// refused, but a second interrupting one stops the first and waits for its completion before
// speaking.
TEST_F(SpeechAnnounceTest, CountVoiceIsRefusedWhileBusyUnlessItInterrupts)
{
    ScopedEnv slow("HORALUX_SPEECH_STUB_DELAY_MS", "100000");
    ASSERT_TRUE(speech->speakOnCountVoice("カウントタイマーの,けいかじかんを,おしらせします。", true));
    EXPECT_FALSE(speech->speakOnCountVoice("<NUMK VAL=15 COUNTER=びょー>", false));
    // The interruption stops the old text and waits for its completion.
    ASSERT_TRUE(speech->speakOnCountVoice("カウントタイマーの,けいかじかんを,おしらせしています。", true));
    // One live instance means the stopped text's instance was released and only the new one
    // remains.
    EXPECT_EQ(stubLiveInstances(), 1) << "the old instance was released";
    EXPECT_EQ(spoken().size(), 2);
}

// With -1 the stop never produces a completion. The interrupting call must give up after
// kInterruptWaitMs and still return true. It may finish up to 50 ms early but must stay well under
// three seconds beyond that.
TEST_F(SpeechAnnounceTest, WaitForAHungLibraryIsBounded)
{
    ScopedEnv hung("HORALUX_SPEECH_STUB_DELAY_MS", "-1"); // never completes, not even after Stop
    ASSERT_TRUE(speech->speakOnCountVoice("カウントタイマーの,けいかじかんを,おしらせします。", true));
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(speech->speakOnCountVoice("<NUMK VAL=5 COUNTER=びょー>", true));
    EXPECT_GE(t.elapsed(), SpeechAnnouncer::kInterruptWaitMs - 50);
    EXPECT_LT(t.elapsed(), SpeechAnnouncer::kInterruptWaitMs + 3000) << "the clock must not freeze";
    EXPECT_EQ(stubLiveInstances(), 1) << "the silent instance was given up and released";
}

// speakTime pauses the music at once and the completion resumes it. An interrupting count text
// does the same. A non-interrupting count text never touches the music.
TEST_F(SpeechAnnounceTest, MusicPausesForSpeechAndGoesOnAfterIt)
{
    startMusic();
    ASSERT_TRUE(speech->speakTime(9, 0));
    EXPECT_EQ(music.GetMode(), 1);
    ASSERT_TRUE(waitUntilQuiet());
    EXPECT_EQ(music.GetMode(), 2) << "resumed by the completion";

    // An interrupting count text (the introduction) pauses too; an elapsed time does not.
    ASSERT_TRUE(speech->speakOnCountVoice(SpeechAnnouncer::introText(false), true));
    EXPECT_EQ(music.GetMode(), 1);
    ASSERT_TRUE(waitUntilQuiet());
    EXPECT_EQ(music.GetMode(), 2);
    ASSERT_TRUE(speech->speakOnCountVoice("<NUMK VAL=15 COUNTER=びょー>", false));
    EXPECT_EQ(music.GetMode(), 2);
    ASSERT_TRUE(waitUntilQuiet());
    EXPECT_EQ(music.GetMode(), 2);
    music.Dx8Close();
}

// The test pauses the music itself, as the alarm would. Because the alarm player has an open file,
// the speech completion must leave the music paused.
TEST_F(SpeechAnnounceTest, MusicStaysPausedWhileTheAlarmPlayerHasAFile)
{
    startMusic();
    ASSERT_TRUE(alarm.Open(dir->filePath("alarm.wav"), true));
    ASSERT_TRUE(alarm.Play());
    music.Pause(); // the alarm holds it
    ASSERT_TRUE(speech->speakTime(7, 30));
    ASSERT_TRUE(waitUntilQuiet());
    EXPECT_EQ(music.GetMode(), 1);
    alarm.Dx8Close();
    music.Dx8Close();
}

// With play failing, neither voice becomes busy and no instance is left. The music was never
// paused, so it is still playing.
TEST_F(SpeechAnnounceTest, FailedPlayReleasesTheInstanceAndLeavesTheMusic)
{
    startMusic();
    ScopedEnv fail("HORALUX_SPEECH_STUB_FAIL", "1");
    EXPECT_FALSE(speech->speakTime(9, 0));
    EXPECT_FALSE(speech->speakOnCountVoice(SpeechAnnouncer::introText(false), true));
    EXPECT_FALSE(speech->timeVoiceSpeaking());
    EXPECT_FALSE(speech->countVoiceSpeaking());
    EXPECT_EQ(stubLiveInstances(), 0);
    EXPECT_EQ(music.GetMode(), 2);
    music.Dx8Close();
    // An empty text (a count of nothing) is refused by the library the same way.
    fail.restore();
    EXPECT_FALSE(speech->speakOnCountVoice(SpeechAnnouncer::elapsedText(0, 0, 0), false));
    EXPECT_EQ(stubLiveInstances(), 0);
}

// A completion counts only if it matches both the count message and the current play's id. The
// unknown id 999999 and a different registered message are both ignored.
TEST_F(SpeechAnnounceTest, ACompletionOfAnotherPlayDoesNotEndTheVoice)
{
    ScopedEnv slow("HORALUX_SPEECH_STUB_DELAY_MS", "100000");
    ASSERT_TRUE(speech->speakOnCountVoice("<NUMK VAL=5 COUNTER=びょー>", false));
    // A completion left over from an instance given up earlier.
    speech->onCompletion(speech->countMessage(), 999999);
    EXPECT_TRUE(speech->countVoiceSpeaking());
    speech->onCompletion(SpeechLibrary::registerMessage("SomethingElse"), 0);
    EXPECT_TRUE(speech->countVoiceSpeaking());
}

// When the library cannot be loaded, every call returns false or does nothing, even with a null
// alarm player and a non-zero interval.
TEST(SpeechAbsent, EveryAnnouncementIsSkipped)
{
    QTemporaryDir empty;
    SpeechLibrary library;
    EXPECT_FALSE(library.load(empty.path()));
    ClockSettings settings;
    settings.jhotype = 1;
    TDx8Player music;
    SpeechAnnouncer speech(library, settings, nullptr, &music);
    EXPECT_FALSE(speech.isAvailable());
    speech.spokenTimeSignal(9, 0);
    EXPECT_FALSE(speech.speakTime(9, 0));
    EXPECT_FALSE(speech.speakOnCountVoice(SpeechAnnouncer::introText(false), true));
    EXPECT_FALSE(speech.timeVoiceSpeaking());
}

} // namespace
