// The time events of the 100 ms tick on fakes: the hourly signal, the alarm
// with its panel text, music pause and beeps, the trial play, the check boxes,
// the count-timer announcements and the formats of counted seconds. The time
// is a manual source handed to the time events; the players, the system sound
// and the beeper are the fakes of support/FakeServices.h, which record what
// they are asked and whose sounds end when a test says so: no GStreamer, no
// waiting for a sound. Speech is FakeSpeech from there too: it records what
// it is asked to say, and a voice speaks until the test finishes it.

#include "ClockFace.h"
#include "ClockServices.h"
#include "ClockSettings.h"
#include "ClockState.h"
#include "SpeechAnnouncer.h"
#include "TimeEvents.h"
#include "TimeSource.h"
#include "platform/MachineFacts.h"
#include "platform/SpeechLibrary.h"
#include "platform/X11Desktop.h"
#include "support/FakeServices.h"

#include <QFile>
#include <QMetaProperty>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using horalux::test::FakeBeeper;
using horalux::test::FakePlayer;
using horalux::test::FakeSound;
using horalux::test::FakeSpeech;

namespace {

const QDate kDay(2024, 5, 14);

// The clock window as the time events see it besides the clock's state,
// kept as plain values.
struct WindowModel : TimeEventsHost {
    bool saver = false;
    QPoint cursorMovedTo{-1, -1};
    int limit = 16;
    bool open = false;
    QString music;
    int run = 0;
    int shown = 0;
    QString switchHint = QStringLiteral("現在時刻");

    bool screenSaverRunning() const override { return saver; }
    void moveCursorTo(QPoint p) override { cursorMovedTo = p; }
    int stripCharLimit() const override { return limit; }
    bool panelOpen() const override { return open; }
    QString musicHint() const override { return music; }
    int runSeconds() const override { return run; }
    void setRunSeconds(int s) override { run = s; }
    int shownSeconds() const override { return shown; }
    void setShownSeconds(int s) override { shown = s; }
    void setSwitchButtonHint(const QString &h) override { switchHint = h; }
};

class TickTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir();
        ASSERT_TRUE(dir->isValid());
        // The fakes only ask whether a file exists; what is in it does not matter.
        for (const char *name : {"chime.wav", "alarm.wav", "music.wav"}) {
            QFile f(path(QString::fromLatin1(name)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_EQ(f.write("RIFF"), 4);
        }
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }
    static QString path(const QString &name) { return dir->filePath(name); }

    void SetUp() override
    {
        // Also a fresh start inside table tests: what uses a member goes before it.
        events.reset();
        speech.reset();
        music.reset();
        alarm.reset();
        engine.reset();
        settings = ClockSettings();
        window = WindowModel();
        resetState();
        sound = FakeSound();
        beeper = FakeBeeper();
        clock.set(QDateTime(kDay, QTime(0, 0)));
        settings.soundpath = path("chime.wav");
        // Not loaded: the clock without speech, unless a test loads it.
        engine = std::make_unique<FakeSpeech>();
        alarm = std::make_unique<FakePlayer>();
        music = std::make_unique<FakePlayer>();
        speech = std::make_unique<SpeechAnnouncer>(*engine, settings, alarm.get(), music.get());
        events = std::make_unique<TimeEvents>(settings, state, window, *alarm, *music, *speech,
                                              ClockServices{clock, sound, beeper, desktop});
    }

    // A QObject cannot be assigned: every property goes back to a fresh one's.
    void resetState()
    {
        const ClockState fresh;
        const QMetaObject &meta = ClockState::staticMetaObject;
        for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i)
            ASSERT_TRUE(meta.property(i).write(&state, meta.property(i).read(&fresh))) << meta.property(i).name();
    }

    // One tick at that time of the test day.
    void tickAt(const QTime &t)
    {
        clock.set(QDateTime(kDay, t));
        events->tick();
    }

    static QTemporaryDir *dir;
    // Not installed process-wide: the time events must read the time they are given.
    ManualTimeSource clock{QDateTime(kDay, QTime(0, 0))};
    FakeSound sound;
    FakeBeeper beeper;
    // The time events ask the desktop nothing (the window host answers for it).
    X11Desktop::Desktop desktop;
    ClockSettings settings;
    ClockState state;
    WindowModel window;
    std::unique_ptr<FakeSpeech> engine;
    std::unique_ptr<FakePlayer> alarm;
    std::unique_ptr<FakePlayer> music;
    std::unique_ptr<SpeechAnnouncer> speech;
    std::unique_ptr<TimeEvents> events;
};

QTemporaryDir *TickTest::dir = nullptr;

// ---------------------------------------------------------------------------
// Time signal (no speech library: the sound file)

TEST_F(TickTest, TimeSignalPlaysTheSoundFileOnceAtTheFullHour)
{
    const struct {
        const char *name;
        bool box;
        std::vector<QTime> ticks;
        int plays;
    } rows[] = {
        {"14:00:00 once, however many ticks", true,
         {QTime(13, 59, 59, 500), QTime(14, 0, 0, 0), QTime(14, 0, 0, 500), QTime(14, 0, 0, 900), QTime(14, 0, 1)}, 1},
        {"14:01 nothing", true, {QTime(14, 0, 59, 900), QTime(14, 1, 0, 0), QTime(14, 1, 0, 100)}, 0},
        {"start exactly at 14:00:00", true, {QTime(14, 0, 0, 50)}, 1},
        {"start later in the hour's first minute", true, {QTime(14, 0, 2)}, 0},
        {"a late tick into the hour still signals", true, {QTime(14, 59, 59, 900), QTime(15, 0, 2, 500)}, 1},
        {"too late for the signal", true, {QTime(14, 59, 59, 900), QTime(15, 0, 4)}, 0},
        {"box off", false, {QTime(13, 59, 59, 900), QTime(14, 0, 0)}, 0},
    };
    for (const auto &row : rows) {
        SetUp();
        state.setTimeSignalOn(row.box);
        for (const QTime &t : row.ticks)
            tickAt(t);
        EXPECT_EQ(sound.started.size(), row.plays) << row.name;
        for (const QString &started : sound.started)
            EXPECT_EQ(started, settings.soundpath) << row.name;
    }
}

TEST_F(TickTest, TheSignalsVoiceOrSoundIsSetUpInItsLastSecondsAndOnlyThen)
{
    // GStreamer and the speech library wait for their first use; a signal
    // about to sound has them set up in the 5 s before its minute, and no
    // other minute asks for the library. jhotype 4 speaks every 15 minutes.
    const struct {
        const char *name;
        bool box;
        int jhotype;
        bool library;
        QTime at;
        bool prepared; // the sound output set up
        bool asked;    // the speech library asked for (the real one loads then)
    } rows[] = {
        {"the hour's sound, 5 s before", true, 0, false, QTime(13, 59, 55), true, false},
        {"the hour's sound, in the last second", true, 0, false, QTime(13, 59, 59, 900), true, false},
        {"the hour's sound, 6 s before: not yet", true, 0, false, QTime(13, 59, 54, 900), false, false},
        {"no signal in the next minute", true, 0, false, QTime(14, 29, 57), false, false},
        {"the box off", false, 0, false, QTime(13, 59, 57), false, false},
        {"no spoken interval: the library is never asked", true, 0, true, QTime(14, 14, 57), false, false},
        {"a spoken quarter, 3 s before", true, 4, true, QTime(14, 14, 57), true, true},
        {"past the spoken quarter: nothing", true, 4, true, QTime(14, 15, 57), false, false},
        {"a spoken quarter without the library: silent", true, 4, false, QTime(14, 14, 57), false, true},
        {"the hour without the library: its sound", true, 4, false, QTime(13, 59, 57), true, true},
    };
    for (const auto &row : rows) {
        SetUp();
        SCOPED_TRACE(row.name);
        state.setTimeSignalOn(row.box);
        settings.jhotype = row.jhotype;
        engine->loaded = row.library;
        tickAt(row.at);
        EXPECT_EQ(sound.prepared > 0, row.prepared);
        EXPECT_EQ(engine->asked > 0, row.asked);
        // Resting, the window asks between its ticks: the same answer.
        const int before = sound.prepared;
        events->prepareAhead();
        EXPECT_EQ(sound.prepared > before, row.prepared);
    }
    // Through the hour with no spoken interval the sound plays and the library
    // stays unasked; also on a fast clock, which looks back over the minutes it stepped over.
    for (int rate : {1, 60}) {
        SCOPED_TRACE(rate);
        SetUp();
        clock.setRate(rate);
        state.setTimeSignalOn(true);
        engine->loaded = true;
        for (const QTime &t : {QTime(13, 59, 58), QTime(14, 0, 0), QTime(14, 0, 1)})
            tickAt(t);
        EXPECT_EQ(sound.started, QStringList{settings.soundpath});
        EXPECT_EQ(engine->asked, 0);
    }
    clock.setRate(1);
}

TEST_F(TickTest, PlaySoundFileStopsAPlayingSoundAndRestartsUnlessTold)
{
    events->playSoundFile(path("alarm.wav"), false);
    ASSERT_TRUE(sound.isPlaying());
    // The dialog's test button while its sound plays: only stops.
    events->playSoundFile(path("alarm.wav"), true);
    EXPECT_FALSE(sound.isPlaying());
    EXPECT_EQ(sound.started.size(), 1);
    // The clock's own call while a sound plays: the new one replaces it.
    events->playSoundFile(path("alarm.wav"), false);
    events->playSoundFile(path("chime.wav"), false);
    EXPECT_TRUE(sound.isPlaying());
    ASSERT_EQ(sound.started.size(), 3);
    EXPECT_EQ(sound.started.at(2), path("chime.wav"));
    // A missing file fails silently.
    events->playSoundFile(path("missing.wav"), false);
    EXPECT_FALSE(sound.isPlaying());
    EXPECT_EQ(sound.started.size(), 3);
    // With nothing playing the test button starts its sound.
    events->playSoundFile(path("alarm.wav"), true);
    EXPECT_TRUE(sound.isPlaying());
    ASSERT_EQ(sound.started.size(), 4);
    EXPECT_EQ(sound.started.at(3), path("alarm.wav"));
}

// ---------------------------------------------------------------------------
// Alarm

TEST_F(TickTest, StartInsideTheAlarmMinuteFiresAtOnceWithTheShortenedText)
{
    settings.hour = 7;
    settings.min = 30;
    settings.almpath = path("alarm.wav");
    // 21 CP932 bytes: one ASCII letter, then ten double-byte characters.
    settings.scdmsg = QStringLiteral("A会議の資料を印刷する");
    state.setAlarmOn(true);
    window.limit = 16;

    tickAt(QTime(7, 30, 25));
    EXPECT_TRUE(state.alarmSounding());
    ASSERT_TRUE(alarm->IsOpen());
    EXPECT_EQ(alarm->file(), settings.almpath);
    EXPECT_EQ(alarm->GetMode(), 2);
    // 16 bytes would end inside "刷": cut to 15 and marked.
    EXPECT_EQ(state.panelCaption(), QStringLiteral("A会議の資料を印...")) << qPrintable(state.panelCaption());
    EXPECT_EQ(state.panelHint(), settings.scdmsg);
    EXPECT_EQ(state.panelColor(), TimeEvents::kYellow);
    EXPECT_TRUE(state.panelShown()) << "the panel comes out while the alarm sounds";
    EXPECT_FALSE(events->BeepActive) << "beepsw is off";

    // Further ticks of the minute do not fire again and leave the sound alone.
    for (int ms = 100; ms <= 500; ms += 100)
        tickAt(QTime(7, 30, 25, ms));
    EXPECT_EQ(alarm->opens.size(), 1u);
    EXPECT_EQ(alarm->GetMode(), 2);
    EXPECT_TRUE(state.panelShown());

    // The sound ends by itself: the next tick closes the player and the panel.
    alarm->finish();
    tickAt(QTime(7, 30, 25, 600));
    EXPECT_FALSE(alarm->IsOpen());
    EXPECT_FALSE(state.alarmSounding());
    EXPECT_FALSE(state.panelShown());
    EXPECT_TRUE(state.panelCaption().isEmpty());
    EXPECT_EQ(state.panelColor(), TimeEvents::kWhite);
    tickAt(QTime(7, 30, 59));
    EXPECT_FALSE(alarm->IsOpen()) << "once per matching minute";
    EXPECT_EQ(alarm->opens.size(), 1u);
}

TEST_F(TickTest, AlarmNeedsItsBoxItsFileNameAndItsMinute)
{
    const struct {
        const char *name;
        bool box;
        QString almpath;
        QTime at;
        bool fires;
    } rows[] = {
        {"all set", true, path("alarm.wav"), QTime(7, 30, 0), true},
        {"box off", false, path("alarm.wav"), QTime(7, 30, 0), false},
        {"no alarm file name", true, QString(), QTime(7, 30, 0), false},
        {"a minute early", true, path("alarm.wav"), QTime(7, 29, 59), false},
        {"another hour", true, path("alarm.wav"), QTime(8, 30, 0), false},
    };
    for (const auto &row : rows) {
        SetUp();
        settings.hour = 7;
        settings.min = 30;
        settings.beepSw = true;
        settings.almpath = row.almpath;
        state.setAlarmOn(row.box);
        tickAt(row.at);
        EXPECT_EQ(alarm->IsOpen(), row.fires) << row.name;
        EXPECT_EQ(alarm->opens.size(), row.fires ? 1u : 0u) << row.name;
        EXPECT_EQ(events->BeepActive, row.fires) << row.name << ": no beeping without an alarm";
    }
}

TEST_F(TickTest, ScreenSaverMovesTheCursorWhenTheAlarmFires)
{
    settings.hour = 6;
    settings.min = 0;
    settings.almpath = path("alarm.wav");
    state.setAlarmOn(true);
    window.saver = true;
    tickAt(QTime(6, 0, 0));
    EXPECT_TRUE(events->screenSaverRunning);
    EXPECT_EQ(window.cursorMovedTo, QPoint(1, 1));
}

TEST_F(TickTest, MissingAlarmFileBeeps27TimesAt700HzIn9Groups)
{
    settings.hour = 7;
    settings.min = 30;
    settings.beepSw = true;
    settings.almpath = path("no such alarm.wav");
    settings.scdmsg = QStringLiteral("起床");
    state.setAlarmOn(true);
    // The state starts white: the yellow must have been there and gone.
    std::vector<TColor> colors{state.panelColor()};
    QObject::connect(&state, &ClockState::panelChanged, [&] {
        if (colors.back() != state.panelColor())
            colors.push_back(state.panelColor());
    });

    std::vector<int> beepTicks;
    int endTick = -1;
    QTime t(7, 30, 0);
    for (int tick = 0; tick < 120; ++tick) {
        const size_t before = beeper.tones.size();
        tickAt(t);
        if (tick == 0) {
            EXPECT_FALSE(alarm->IsOpen()) << "nothing sounds";
            EXPECT_FALSE(state.panelShown()) << "the panel is hidden again on the same tick";
            EXPECT_EQ(state.panelColor(), TimeEvents::kWhite);
            EXPECT_EQ(colors, (std::vector<TColor>{TimeEvents::kWhite, TimeEvents::kYellow, TimeEvents::kWhite}));
        }
        if (beeper.tones.size() > before)
            beepTicks.push_back(tick);
        if (!events->BeepActive && endTick < 0)
            endTick = tick;
        t = t.addMSecs(100);
    }
    ASSERT_EQ(beepTicks.size(), 27u);
    ASSERT_EQ(beeper.tones.size(), 27u) << "one beep per acting tick";
    for (const FakeBeeper::Tone &tone : beeper.tones)
        EXPECT_EQ(tone, (FakeBeeper::Tone{700, 50}));
    // Every second tick acts; a group is 3 beeps and one silent step: 8 ticks.
    for (size_t i = 0; i < beepTicks.size(); ++i)
        EXPECT_EQ(beepTicks[i], int(i / 3) * 8 + int(i % 3) * 2) << "beep " << i;
    // The sequence ends with the silent step of the ninth group: 7 s.
    EXPECT_EQ(endTick, 70);
    EXPECT_EQ(events->beepCount, 0);
    EXPECT_EQ(events->groupCount, 0);
    EXPECT_FALSE(events->beepPhase);
}

TEST_F(TickTest, AlarmPausesRunningMusicAndResumesItWithItsTitle)
{
    ASSERT_TRUE(music->Open(path("music.wav"), true));
    ASSERT_TRUE(music->Play());
    state.setPanelCaption(QStringLiteral("曲のタイトル"));
    window.music = QStringLiteral("曲のタイトル|曲のタイトル\nアーティスト");
    settings.hour = 12;
    settings.min = 0;
    settings.almpath = path("alarm.wav");
    settings.scdmsg = QStringLiteral("昼休み");
    state.setAlarmOn(true);

    tickAt(QTime(12, 0, 0));
    EXPECT_EQ(music->GetMode(), 1) << "paused while the alarm sounds";
    EXPECT_EQ(state.panelCaption(), QStringLiteral("昼休み"));
    EXPECT_EQ(state.panelColor(), TimeEvents::kYellow);
    EXPECT_TRUE(state.panelShown());
    tickAt(QTime(12, 0, 0, 100));
    EXPECT_EQ(music->GetMode(), 1) << "still paused while the alarm sounds";

    alarm->finish();
    tickAt(QTime(12, 0, 0, 200));
    EXPECT_FALSE(alarm->IsOpen());
    EXPECT_EQ(music->GetMode(), 2) << "the music goes on";
    EXPECT_EQ(state.panelCaption(), QStringLiteral("曲のタイトル"));
    EXPECT_EQ(state.panelHint(), QStringLiteral("曲のタイトル\nアーティスト"));
    EXPECT_EQ(state.panelColor(), TimeEvents::kWhite);
}

TEST_F(TickTest, AlarmKeepsMusicThatWasAlreadyPausedQuiet)
{
    // Pause toggles: music already paused must not start under the alarm.
    ASSERT_TRUE(music->Open(path("music.wav"), true));
    ASSERT_TRUE(music->Play());
    music->Pause();
    ASSERT_EQ(music->GetMode(), 1);
    window.music = QStringLiteral("曲|曲");
    settings.hour = 12;
    settings.min = 0;
    settings.almpath = path("alarm.wav");
    state.setAlarmOn(true);
    tickAt(QTime(12, 0, 0));
    ASSERT_TRUE(alarm->IsOpen());
    EXPECT_EQ(music->GetMode(), 1);
    for (int ms = 100; ms <= 500; ms += 100) {
        tickAt(QTime(12, 0, 0, ms));
        EXPECT_NE(music->GetMode(), 2) << "music played under the alarm at " << ms << " ms";
    }
    ASSERT_TRUE(alarm->IsOpen());
    alarm->finish();
    tickAt(QTime(12, 0, 0, 600));
    EXPECT_FALSE(alarm->IsOpen());
    // Afterwards it goes on, as after a voice.
    EXPECT_EQ(music->GetMode(), 2);
}

TEST_F(TickTest, SwitchingTheAlarmBoxOffStopsASoundingAlarm)
{
    settings.hour = 7;
    settings.min = 0;
    settings.almpath = path("alarm.wav");
    settings.scdmsg = QStringLiteral("起床");
    state.setAlarmOn(true);
    tickAt(QTime(7, 0, 0));
    ASSERT_TRUE(alarm->IsOpen());
    state.setAlarmOn(false);
    events->checkBoxClick(false);
    EXPECT_FALSE(alarm->IsOpen());
    EXPECT_EQ(alarm->closes, 1);
    tickAt(QTime(7, 0, 0, 100));
    EXPECT_FALSE(state.panelShown());
    EXPECT_FALSE(state.alarmSounding());

    // The time-signal box stops the system sound instead.
    events->playSoundFile(path("alarm.wav"), false);
    ASSERT_TRUE(sound.isPlaying());
    events->checkBoxClick(true);
    EXPECT_FALSE(sound.isPlaying());
    EXPECT_EQ(sound.started.size(), 1) << "stopped, not started again";
}

TEST_F(TickTest, TrialPlayStartsAndStopsTheAlarmPlayerWithoutTouchingTheMusicTitle)
{
    state.setPanelCaption(QStringLiteral("曲のタイトル"));
    events->trialPlay(path("missing.wav"));
    EXPECT_FALSE(alarm->IsOpen());
    events->trialPlay(path("alarm.wav"));
    ASSERT_TRUE(alarm->IsOpen());
    EXPECT_EQ(alarm->GetMode(), 2);
    EXPECT_EQ(alarm->opens.back(), (FakePlayer::OpenCall{path("alarm.wav"), true}));
    events->trialPlay(path("alarm.wav"));
    EXPECT_FALSE(alarm->IsOpen()) << "the second press stops";

    // Played to its end, the player is closed by the tick; the panel keeps the music.
    events->trialPlay(path("alarm.wav"));
    tickAt(QTime(10, 0, 30));
    EXPECT_TRUE(alarm->IsOpen()) << "still sounding";
    alarm->finish();
    tickAt(QTime(10, 0, 30, 100));
    EXPECT_FALSE(alarm->IsOpen());
    EXPECT_EQ(state.panelCaption(), QStringLiteral("曲のタイトル"));

    EXPECT_FALSE(events->playAlarmFile(path("missing.wav")));
    EXPECT_FALSE(alarm->IsOpen());
    EXPECT_TRUE(events->playAlarmFile(path("alarm.wav")));
    const int closesBefore = alarm->closes;
    EXPECT_TRUE(events->playAlarmFile(path("alarm.wav"))) << "an open alarm is closed and started again";
    EXPECT_EQ(alarm->closes, closesBefore + 1);
    EXPECT_EQ(alarm->GetMode(), 2);
}

// ---------------------------------------------------------------------------
// Count timer

class CountTimerTest : public TickTest {
protected:
    void SetUp() override
    {
        TickTest::SetUp();
        engine->loaded = true;
        settings.timemax = 10;
        state.setCountMode(2);
    }

    QStringList spoken() const { return engine->texts(); }
    // Ticks with the count at seconds, as the face drawing sets it.
    void countAt(int seconds)
    {
        window.shown = seconds;
        tickAt(QTime(10, 0, 0).addSecs(seconds));
    }
    // The announcement being spoken reaches its end.
    bool finishCountVoice() { return engine->finishLatest() && !speech->countVoiceSpeaking(); }
};

TEST_F(CountTimerTest, IntroductionAtTheSetTimeThenTheSecondsAlone)
{
    countAt(9);
    EXPECT_TRUE(spoken().isEmpty()) << "before the set time";
    countAt(10);
    ASSERT_EQ(spoken(), QStringList{"カウントタイマーの,けいかじかんを,おしらせします。"});
    EXPECT_TRUE(events->IntroSaid);
    ASSERT_TRUE(finishCountVoice());
    for (int s = 11; s <= 15; ++s)
        countAt(s);
    EXPECT_EQ(spoken().size(), 2) << "only every fifth second";
    EXPECT_EQ(spoken().value(1), "<NUMK VAL=15 COUNTER=びょー>");
    ASSERT_TRUE(finishCountVoice());
    countAt(3725);
    EXPECT_EQ(spoken().value(2), "<NUMK VAL=1 COUNTER=じかん>;<NUMK VAL=2 COUNTER=ふん>;<NUMK VAL=5 COUNTER=びょー>");
    ASSERT_TRUE(finishCountVoice());
    countAt(3600);
    EXPECT_EQ(spoken().value(3), "<NUMK VAL=1 COUNTER=じかん>;") << "zero parts are left out";
    for (const FakeSpeech::PlayCall &call : engine->plays) {
        EXPECT_EQ(call.message, speech->countMessage()) << qPrintable(call.text) << ": not on the count voice";
        EXPECT_EQ(call.speed, SpeechAnnouncer::kSpeed) << qPrintable(call.text);
    }
}

TEST_F(CountTimerTest, ABusyVoiceSkipsTheAnnouncementAndTheIntroductionComesBack)
{
    // The introduction is never finished: it speaks until stopped.
    countAt(10);
    ASSERT_TRUE(speech->countVoiceSpeaking());
    countAt(15);
    countAt(20);
    EXPECT_EQ(spoken().size(), 1) << "an elapsed time never interrupts";
    EXPECT_TRUE(engine->stops.empty());
    // 600 ticks after the introduction it is due again and interrupts.
    for (int i = 0; i < TimeEvents::kIntroTicks; ++i)
        countAt(21);
    countAt(25);
    ASSERT_EQ(spoken().size(), 2);
    EXPECT_EQ(spoken().at(1), "カウントタイマーの,けいかじかんを,おしらせしています。");
    EXPECT_TRUE(speech->countVoiceSpeaking());
    const H_AQTKDA first = engine->plays.at(0).instance;
    EXPECT_EQ(engine->stops, std::vector<H_AQTKDA>{first}) << "the old voice is stopped";
    EXPECT_NE(engine->plays.at(1).instance, first) << "on a new instance";
    EXPECT_EQ(engine->liveInstances(), 1) << "the stopped voice is released";
    speech.reset(); // releases the voice that never ends
    EXPECT_EQ(engine->liveInstances(), 0);
}

TEST_F(CountTimerTest, ResetBelowTheSetTimeStartsOverWithTheFirstIntroduction)
{
    countAt(10);
    ASSERT_TRUE(finishCountVoice());
    // Right click on the current-time button in the count-timer mode.
    window.run = 12;
    window.shown = 12;
    events->switchButtonRightDown();
    EXPECT_EQ(window.run, 0);
    EXPECT_EQ(window.shown, 0);
    EXPECT_FALSE(events->IntroSaid);
    countAt(0);
    countAt(10);
    ASSERT_EQ(spoken().size(), 2) << "the set time is announced again after the restart";
    EXPECT_TRUE(spoken().at(1).endsWith("おしらせします。"));
}

TEST_F(CountTimerTest, NothingOutsideTheCountTimerOrWithoutASetTime)
{
    const struct {
        const char *name;
        int mode;
        int timemax;
    } rows[] = {{"current time", 0, 10}, {"uptime", 1, 10}, {"no set time", 2, 0}};
    for (const auto &row : rows) {
        state.setCountMode(row.mode);
        settings.timemax = row.timemax;
        countAt(10);
        countAt(20);
        EXPECT_FALSE(events->IntroSaid) << row.name;
        EXPECT_EQ(events->introTicks, TimeEvents::kIntroTicks) << row.name;
    }
    EXPECT_TRUE(spoken().isEmpty());
}

TEST_F(CountTimerTest, AnnouncementWhileTheTimeVoiceSpeaksIsSkipped)
{
    ASSERT_TRUE(speech->speakTime(9, 0));
    countAt(10);
    EXPECT_FALSE(speech->countVoiceSpeaking());
    EXPECT_EQ(spoken(), QStringList{"<NUMK VAL=9 COUNTER=じ>です。"});
    EXPECT_EQ(engine->plays.at(0).message, speech->timeMessage());
    EXPECT_TRUE(events->IntroSaid) << "counted as said; the next is an elapsed time";
    ASSERT_TRUE(engine->finishLatest());
    EXPECT_FALSE(speech->timeVoiceSpeaking());
    countAt(15);
    EXPECT_EQ(spoken().value(1), "<NUMK VAL=15 COUNTER=びょー>");
}

// ---------------------------------------------------------------------------
// The current-time button and the formats of counted seconds

TEST_F(TickTest, CurrentTimeButtonCyclesTimeUptimeCountTimer)
{
    settings.timemax = 3725;
    window.run = 42;
    events->switchButtonClick();
    EXPECT_EQ(state.countMode(), 1);
    EXPECT_EQ(window.switchHint, "経過時間");
    const qint64 uptime = MachineFacts::uptimeMs() / 1000;
    EXPECT_GT(uptime, 0);
    EXPECT_NEAR(window.shown, uptime, 2) << "seconds since the system started";

    events->switchButtonRightDown();
    EXPECT_EQ(window.run, 42) << "the right button resets only the count timer";

    events->switchButtonClick();
    EXPECT_EQ(state.countMode(), 2);
    EXPECT_EQ(window.shown, 42);
    EXPECT_EQ(window.switchHint, "カウントタイマー\n1時間2分5秒");

    events->switchButtonClick();
    EXPECT_EQ(state.countMode(), 0);
    EXPECT_EQ(window.switchHint, "現在時刻");
}

TEST(SecondsFormat, SplitStripAndHintTexts)
{
    const struct {
        int seconds;
        TimeEvents::Hms split;
        const char *strip;
        const char *hint;
    } rows[] = {
        {0, {0, 0, 0}, "00", "なし"},
        {5, {0, 0, 5}, "05", "5秒"},
        {60, {0, 1, 0}, "01:00", "1分"},
        {65, {0, 1, 5}, "01:05", "1分5秒"},
        {3600, {1, 0, 0}, "01:00:00", "1時間"},
        {3725, {1, 2, 5}, "01:02:05", "1時間2分5秒"},
        {32400, {9, 0, 0}, "09:00:00", "9時間"},
        {359999, {99, 59, 59}, "99:59:59", "99時間59分59秒"},
        {360000, {0, 0, 0}, "00", "なし"}, // 100 hours: shown as 0
        {-1, {0, 0, 0}, "00", "なし"},
    };
    for (const auto &row : rows) {
        const TimeEvents::Hms t = TimeEvents::split(row.seconds);
        EXPECT_EQ(t, row.split) << row.seconds;
        EXPECT_EQ(TimeEvents::stripText(t), QString::fromUtf8(row.strip)) << row.seconds;
        EXPECT_EQ(TimeEvents::hintText(row.seconds), QString::fromUtf8(row.hint)) << row.seconds;
    }
}

TEST_F(TickTest, EverySplitOfTheCountRestartsItAt100Hours)
{
    struct Row {
        const char *name;
        int mode, shown, run;
        int shownAfter, runAfter;
    };
    const Row rows[] = {
        {"count timer at 100 hours and 7 seconds", 2, 360007, 360007, 0, 0},
        {"count timer just under 100 hours", 2, 359999, 359999, 359999, 359999},
        {"uptime mode: the announcement does not read it", 1, 360007, 42, 360007, 42},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        SetUp();
        settings.timemax = 10;
        state.setCountMode(r.mode);
        window.shown = r.shown;
        window.run = r.run;
        tickAt(QTime(9, 0, 0));
        EXPECT_EQ(window.shown, r.shownAfter);
        EXPECT_EQ(window.run, r.runAfter);
    }
    // The same rule for any reader of the counters.
    int shown = 360005, run = 777;
    EXPECT_EQ(TimeEvents::splitCounters(shown, run, 1), TimeEvents::Hms{});
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(run, 777) << "the uptime mode keeps the run count";
}

TEST(SecondsFormat, CountAt100HoursShowsZeroAndCountsOn)
{
    ManualTimeSource time(QDateTime(kDay, QTime(10, 0, 0)));
    ClockFace face(time);
    QImage bitmap(133, 103, QImage::Format_RGB32);
    FaceInputs in;
    in.countMode = 2;
    in.overCurrentTimeButton = true; // the box shows the counter
    face.draw(bitmap, true, in);
    face.shownSeconds = 360000 - 1;
    face.runSeconds = 360000 - 1;
    time.advanceMs(1000);
    face.draw(bitmap, false, in);
    EXPECT_EQ(face.lastBoxText(), "00:00:00");
    EXPECT_EQ(face.runSeconds, 0);
    time.advanceMs(1000);
    face.draw(bitmap, false, in);
    EXPECT_EQ(face.lastBoxText(), "00:00:01");
}

} // namespace
