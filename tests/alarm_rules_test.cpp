// The alarm and the time signal across sleep, clock changes and summer time,
// on a manual time source running in America/New_York. Real time passing
// moves the wall and the monotonic clock together; a suspend or a clock set
// by hand moves only the wall clock (the monotonic one stands still in
// suspend); a stalled process moves both without ticking. The players, the
// system sound, the beeper and the speech engine are the fakes of
// support/FakeServices.h.

#include "ClockServices.h"
#include "ClockSettings.h"
#include "ClockState.h"
#include "SpeechAnnouncer.h"
#include "TimeEvents.h"
#include "TimeSource.h"
#include "platform/X11Desktop.h"
#include "support/FakeServices.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using horalux::test::FakeBeeper;
using horalux::test::FakePlayer;
using horalux::test::FakeSound;
using horalux::test::FakeSpeech;

namespace {

// The zone is built once on first call, and every caller gets the same reference. SetUp checks
// that it is valid before each test.
const QTimeZone &newYork()
{
    static const QTimeZone zone("America/New_York");
    return zone;
}

// "2026-11-01T01:30:00-04:00": the offset tells which 01:30 it is.
QDateTime nyTime(const char *iso)
{
    // Parsing keeps the written offset, so on a day when 01:30 occurs twice, "-04:00" and "-05:00"
    // pick different instants. toTimeZone then shows that same instant in New York time. For
    // example, "2026-11-01T01:30:00-05:00" is 06:30 UTC, the second 01:30.
    const QDateTime t = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs);
    // EXPECT rather than ASSERT, since gtest's ASSERT macros need a void function. A bad string
    // marks the test failed and still returns the invalid time.
    EXPECT_TRUE(t.isValid()) << iso;
    return t.toTimeZone(newYork());
}

std::string written(const QDateTime &t)
{
    // Re-expressing the time at its own offset makes the text carry the numeric offset, as in
    // "2026-11-01T01:15:00.000-05:00". Two equal wall times on the autumn change day then differ
    // as strings, and a failure shows which one was meant.
    return t.toOffsetFromUtc(t.offsetFromUtc()).toString(Qt::ISODateWithMs).toStdString();
}

// Strings rather than QDateTimes let EXPECT_EQ on two vectors print both lists readably when they
// differ.
std::vector<std::string> written(const std::vector<QDateTime> &moments)
{
    std::vector<std::string> out;
    for (const QDateTime &t : moments)
        out.push_back(written(t));
    return out;
}

// Expected times go through nyTime and the same formatting, so an expected string matches a
// recorded moment only when instant and offset both agree.
std::vector<std::string> written(const std::vector<const char *> &isos)
{
    std::vector<std::string> out;
    for (const char *iso : isos)
        out.push_back(written(nyTime(iso)));
    return out;
}

// Of all the host calls, only alarmMissed has an effect: it records when the report came and for
// which alarm time. The other overrides return fixed answers: no screen saver, a closed panel, a
// 16-character strip and zero seconds.
struct Host : TimeEventsHost {
    explicit Host(const TimeSource &time) : time(time) {}

    bool screenSaverRunning() const override { return false; }
    void moveCursorTo(QPoint) override {}
    int stripCharLimit() const override { return 16; }
    bool panelOpen() const override { return false; }
    // The paused music's hint. The stop tests expect the panel caption to read "曲" again once the
    // alarm is over.
    QString musicHint() const override { return QStringLiteral("曲|曲\nアーティスト"); }
    int runSeconds() const override { return 0; }
    void setRunSeconds(int) override {}
    int shownSeconds() const override { return 0; }
    void setShownSeconds(int) override {}
    void setSwitchButtonHint(const QString &) override {}
    void alarmMissed(int hour, int minute) override
    {
        // The time of the report is the shared clock's current time. For example, a 2 h suspend
        // from 07:01 is reported at 09:01, on the first tick after waking.
        missed.push_back(time.now());
        missedAlarms.push_back(QTime(hour, minute));
    }

    const TimeSource &time;
    std::vector<QDateTime> missed;
    std::vector<QTime> missedAlarms;
};

// One clock's time events with everything around them, from a start time on.
struct Rig {
    // The connection records only rises of alarmSounding, so rang holds one entry per ring however
    // the sound ends. The lambda captures this, so a Rig must stay where it was built; the tests
    // keep it on the stack or behind a unique_ptr.
    explicit Rig(const QDateTime &start) : clock(start)
    {
        QObject::connect(&state, &ClockState::alarmSoundingChanged, [this](bool sounding) {
            if (sounding)
                rang.push_back(clock.now());
        });
    }

    // One tick, then the sounds that started end (as short sounds do).
    void tick()
    {
        // Counts are taken before the tick. A tick counts as a time signal if it started a system
        // sound or a speech play, so a chime and a voice in the same tick make one entry.
        const qsizetype sounds = sound.started.size();
        const size_t voices = engine.plays.size();
        events.tick();
        if (sound.started.size() > sounds || engine.plays.size() > voices)
            signalled.push_back(clock.now());
        // The alarm player is ended too, so the alarm's sound is over when the next tick comes.
        alarm.finish();
        sound.finish();
        engine.finishLatest();
    }
    // Real time passes with a tick a second (each minute's start is met),
    // the first one right away.
    void run(qint64 ms)
    {
        // Each tick comes before the clock advances. run(kMinute) from 07:28:00 ticks at 07:28:00
        // through 07:28:59 and leaves the clock at 07:29:00 with no tick there; the next run's
        // first tick lands on that moment. A length that is not a whole number of seconds still
        // gets its last partial second as a full tick.
        constexpr qint64 kTickMs = 1000;
        for (qint64 passed = 0; passed < ms; passed += kTickMs) {
            tick();
            clock.advanceMs(kTickMs);
        }
    }
    // Only the wall clock moves: a suspend, or the clock set by hand.
    void jump(qint64 ms) { clock.set(clock.now().addMSecs(ms)); }

    // The clock is declared first, because host and events take references to it in their
    // initialisers, and members are built in declaration order.
    ManualTimeSource clock;
    Host host{clock};
    FakeSound sound;
    FakeBeeper beeper;
    X11Desktop::Desktop desktop;
    ClockSettings settings;
    ClockState state;
    FakeSpeech engine;
    FakePlayer alarm;
    FakePlayer music;
    SpeechAnnouncer speech{engine, settings, &alarm, &music};
    // Declared last, as it takes every member above. It is also destroyed first, before the
    // objects it refers to.
    TimeEvents events{settings, state, host, alarm, music, speech, ClockServices{clock, sound, beeper, desktop}};
    std::vector<QDateTime> rang;      // when alarmSounding turned true
    std::vector<QDateTime> signalled; // ticks that gave a time signal
};

// The two sound files live in one temporary directory that exists once for the whole suite. It is
// created before the first test and deleted after the last one.
class AlarmRulesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir();
        ASSERT_TRUE(dir->isValid());
        // The fakes only ask whether a file exists.
        for (const char *name : {"alarm.wav", "chime.wav"}) {
            QFile f(dir->filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // Four bytes are enough since the file only has to exist; checking the count catches a
            // failed write.
            ASSERT_EQ(f.write("RIFF"), 4);
        }
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }
    // Checked in every test, so a missing zone database fails with this message rather than as
    // wrong offsets in the tables.
    void SetUp() override { ASSERT_TRUE(newYork().isValid()) << "no zone data for America/New_York"; }

    // Builds a rig armed for one alarm: settings get the hour, minute, sound file and message,
    // then the state switches the alarm on. The beep switch is on, so a ring that should not
    // happen would also leave beeper tones, which the table test checks on rows without rings.
    static std::unique_ptr<Rig> alarmRig(const char *start, QTime alarm)
    {
        auto rig = std::make_unique<Rig>(nyTime(start));
        rig->settings.hour = alarm.hour();
        rig->settings.min = alarm.minute();
        // Reads the suite's directory, so this is only valid between SetUpTestSuite and
        // TearDownTestSuite.
        rig->settings.almpath = dir->filePath("alarm.wav");
        rig->settings.scdmsg = QStringLiteral("会議");
        rig->settings.beepSw = true; // a wrongly rung alarm beeps too
        rig->state.setAlarmOn(true);
        return rig;
    }

    static QTemporaryDir *dir;
};

QTemporaryDir *AlarmRulesTest::dir = nullptr;

// Milliseconds, the unit of advanceMs and addMSecs.
constexpr qint64 kSecond = 1000;
constexpr qint64 kMinute = 60 * kSecond;
constexpr qint64 kHour = 60 * kMinute;

// What happens to the clock between its ticks.
struct Step {
    // Run ticks each second while both clocks advance. Jump moves only the wall clock. Stall
    // advances the source with no tick at all. WokeUp delivers the sleep notice, and MoveAlarm
    // rewrites the alarm's hour and minute.
    enum Kind { Run, Jump, Stall, WokeUp, MoveAlarm } kind;
    qint64 ms = 0;
    // Read only by MoveAlarm.
    QTime alarm = {};
};
// These builders let each table row read as a script of what happens between ticks.
Step run(qint64 ms) { return {Step::Run, ms}; }
Step jump(qint64 ms) { return {Step::Jump, ms}; }
Step stall(qint64 ms) { return {Step::Stall, ms}; }
Step wokeUp() { return {Step::WokeUp}; }
Step moveAlarm(QTime t) { return {Step::MoveAlarm, 0, t}; }

TEST_F(AlarmRulesTest, OncePerDayAcrossSleepClockChangesAndSummerTime)
{
    // Each row lists the expected rings and missed reports as New York times with offsets. An
    // empty missed list means alarmMissed is never called.
    const struct {
        const char *name;
        const char *start;
        QTime alarm;
        std::vector<Step> steps;
        std::vector<const char *> rings;
        std::vector<const char *> missed;
    } rows[] = {
        {"suspended 5 min across the alarm: rings once on waking", "2026-06-10T07:28:00-04:00", {7, 30},
         {run(kMinute), jump(5 * kMinute), run(2 * kMinute)}, {"2026-06-10T07:34:00-04:00"}, {}},
        {"suspended 2 h across the alarm: reported missed, no sound", "2026-06-10T07:00:00-04:00", {7, 30},
         {run(kMinute), jump(2 * kHour), run(2 * kMinute)}, {}, {"2026-06-10T09:01:00-04:00"}},
        {"woken 9 min 59 s after the alarm's minute began: rings", "2026-06-10T07:29:00-04:00", {7, 30},
         {run(kMinute), jump(9 * kMinute + 59 * kSecond), run(kMinute)}, {"2026-06-10T07:39:59-04:00"}, {}},
        {"woken 10 min after it: reported missed", "2026-06-10T07:29:00-04:00", {7, 30},
         {run(kMinute), jump(10 * kMinute), run(kMinute)}, {}, {"2026-06-10T07:40:00-04:00"}},
        {"the sleep notice alone rings it, before any tick", "2026-06-10T07:28:00-04:00", {7, 30},
         {run(kMinute), jump(5 * kMinute), wokeUp()}, {"2026-06-10T07:34:00-04:00"}, {}},
        {"suspended 40 s over the alarm's minute start: rings on waking", "2026-06-10T07:29:30-04:00", {7, 30},
         {run(20 * kSecond), jump(40 * kSecond), run(10 * kSecond)}, {"2026-06-10T07:30:30-04:00"}, {}},
        {"asleep exactly 2 h, woken in a minute of the same number: reported at once",
         "2026-06-10T07:10:00-04:00", {7, 30},
         {run(30 * kSecond), jump(2 * kHour), run(40 * kSecond)}, {}, {"2026-06-10T09:10:30-04:00"}},
        {"a stalled process (the monotonic clock runs on) over the alarm: reported missed",
         "2026-06-10T07:00:00-04:00", {7, 30}, {run(kMinute), stall(2 * kHour), run(kMinute)}, {},
         {"2026-06-10T09:01:00-04:00"}},
        {"suspended overnight over the evening's alarm: reported once in the morning",
         "2026-06-10T23:00:00-04:00", {23, 30}, {run(kMinute), jump(9 * kHour), run(5 * kMinute)}, {},
         {"2026-06-11T08:01:00-04:00"}},
        {"started after the alarm's minute: nothing", "2026-06-10T07:31:00-04:00", {7, 30}, {run(5 * kMinute)}, {},
         {}},
        {"clock set back 10 minutes after it rang: no second ring", "2026-06-10T07:29:00-04:00", {7, 30},
         {run(2 * kMinute), jump(-10 * kMinute), run(15 * kMinute)}, {"2026-06-10T07:30:00-04:00"}, {}},
        {"the next day it rings again", "2026-06-10T07:29:00-04:00", {7, 30},
         {run(2 * kMinute), jump(23 * kHour + 50 * kMinute), run(15 * kMinute)},
         {"2026-06-10T07:30:00-04:00", "2026-06-11T07:30:00-04:00"}, {}},
        {"the alarm moved later after it rang: the new time rings that day", "2026-06-10T07:29:00-04:00", {7, 30},
         {run(2 * kMinute), moveAlarm({7, 40}), run(10 * kMinute)},
         {"2026-06-10T07:30:00-04:00", "2026-06-10T07:40:00-04:00"}, {}},
        {"autumn change, alarm 01:30 (New York, 2026-11-01): rings once, at the first 01:30",
         "2026-11-01T00:55:00-04:00", {1, 30}, {run(2 * kHour)}, {"2026-11-01T01:30:00-04:00"}, {}},
        {"autumn change, asleep from the first 01:21 to the second 01:15: the first 01:30 is missed, the second "
         "is quiet",
         "2026-11-01T01:20:00-04:00", {1, 30}, {run(kMinute), jump(54 * kMinute), run(30 * kMinute)}, {},
         {"2026-11-01T01:15:00-05:00"}},
        {"spring change, alarm 02:30 (2026-03-08): rings at 03:00", "2026-03-08T01:50:00-05:00", {2, 30},
         {run(20 * kMinute)}, {"2026-03-08T03:00:00-04:00"}, {}},
        {"spring change, asleep from 01:55 to 03:05: rings on waking, 5 min after 03:00",
         "2026-03-08T01:54:00-05:00", {2, 30}, {run(kMinute), jump(10 * kMinute), run(kMinute)},
         {"2026-03-08T03:05:00-04:00"}, {}},
        {"spring change, asleep from 01:55 to 03:15: reported missed", "2026-03-08T01:54:00-05:00", {2, 30},
         {run(kMinute), jump(20 * kMinute), run(kMinute)}, {}, {"2026-03-08T03:15:00-04:00"}},
    };
    // Trace for the 9 min 59 s row: start 07:29:00, and run(kMinute) ends at 07:30:00 without a
    // tick there. The jump takes the clock to 07:39:59 and the next tick rings; a 10 min jump
    // reaches 07:40:00, which is reported missed. In the spring rows, 01:55 -05:00 plus 10 min is
    // 03:05 -04:00, as 02:xx does not exist that day.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh rig per row, so no ring or report carries over between rows.
        auto rig = alarmRig(row.start, row.alarm);
        for (const Step &step : row.steps) {
            switch (step.kind) {
            case Step::Run: rig->run(step.ms); break;
            case Step::Jump: rig->jump(step.ms); break;
            // Stall moves the time forward with no tick in between, unlike Jump, which moves only
            // the wall clock.
            case Step::Stall: rig->clock.advanceMs(step.ms); break;
            // In its row nothing ticks after wokeUp, so the ring has to come from the sleep notice
            // itself.
            case Step::WokeUp: rig->events.wokeUp(); break;
            case Step::MoveAlarm:
                // Only the settings change; the alarm stays switched on.
                rig->settings.hour = step.alarm.hour();
                rig->settings.min = step.alarm.minute();
                break;
            }
        }
        EXPECT_EQ(written(rig->rang), written(row.rings));
        // alarm.opens counts files opened on the alarm player, so each ring must open exactly one
        // sound.
        EXPECT_EQ(rig->alarm.opens.size(), row.rings.size()) << "one sound per ring";
        EXPECT_EQ(written(rig->host.missed), written(row.missed));
        // Each report must carry the row's alarm time; rows without reports skip this loop.
        for (const QTime &t : rig->host.missedAlarms)
            EXPECT_EQ(t, row.alarm) << "the missed alarm's time";
        // alarmRig turns beeping on, so any tone in a row without rings counts as a failure.
        if (row.rings.empty()) {
            EXPECT_TRUE(rig->beeper.tones.empty()) << "no beeps without a ring";
        }
    }
}

TEST_F(AlarmRulesTest, TimeSignalMarksEveryRealHourOfTheChangeDays)
{
    const struct {
        const char *name;
        QDate day;
        std::vector<int> hours;
    } rows[] = {
        {"an ordinary day: 24", {2026, 6, 10}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18,
                                                19, 20, 21, 22, 23}},
        {"autumn change: 25, 01:00 twice", {2026, 11, 1}, {0, 1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
                                                            16, 17, 18, 19, 20, 21, 22, 23}},
        {"spring change: 23, no 02:00", {2026, 3, 8}, {0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18,
                                                        19, 20, 21, 22, 23}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // From midnight to midnight in New York is 23, 24 or 25 hours of real time. On 2026-11-01
        // it is 25 h, or 90,000,000 ms.
        const QDateTime start(row.day, QTime(0, 0), newYork());
        const QDateTime end(row.day.addDays(1), QTime(0, 0), newYork());
        Rig rig(start);
        rig.settings.soundpath = dir->filePath("chime.wav");
        rig.state.setTimeSignalOn(true);
        // The day is ticked once a real second. signalled holds wall times, so on the autumn day
        // the repeated 01:00 shows up as hour 1 twice.
        rig.run(start.msecsTo(end));
        std::vector<int> hours;
        for (const QDateTime &t : rig.signalled) {
            // Each signal must come from the tick falling exactly on hh:00:00.
            EXPECT_EQ(t.time().minute(), 0) << written(t);
            EXPECT_EQ(t.time().second(), 0) << written(t);
            hours.push_back(t.time().hour());
        }
        EXPECT_EQ(hours, row.hours);
        // One system sound per expected hour: none came twice and none is missing.
        EXPECT_EQ(rig.sound.started.size(), qsizetype(row.hours.size()));
    }
}

// A fast clock (HORALUX_TIME_RATE) ticks every 100 ms of real time, so its
// ticks lie up to six minutes apart: each real hour still has its one signal,
// and the alarm rings once, at its first moment.
TEST_F(AlarmRulesTest, FastClockKeepsTheHoursAndTheAlarm)
{
    const struct {
        QDate day;
        const char *alarm; // the first 01:30
        std::vector<int> hours;
    } days[] = {
        {{2026, 11, 1}, "2026-11-01T01:30:00-04:00", {0, 1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23}},
        {{2026, 3, 8}, "2026-03-08T01:30:00-05:00", {0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23}},
    };
    // stepMs is 100 ms of real time times the rate. Rate 599 gives 59,900 ms, just under a minute,
    // and 3600 gives 360,000 ms, six minutes, so a tick can land well past the hour or the alarm's
    // minute.
    for (const int rate : {60, 599, 3600}) {
        for (const auto &day : days) {
            SCOPED_TRACE(testing::Message() << "rate " << rate << ", " << day.day.toString(Qt::ISODate).toStdString());
            const QDateTime start(day.day, QTime(0, 0), newYork());
            // alarmRig takes a string, so the start is written out and parsed back. The temporary
            // string lives until the end of this full expression, which covers the parse.
            auto rig = alarmRig(written(start).c_str(), QTime(1, 30));
            rig->settings.soundpath = dir->filePath("chime.wav");
            rig->state.setTimeSignalOn(true);
            rig->clock.setRate(rate);
            const qint64 stepMs = 100LL * rate;
            // The real length of the day: 25 h on the autumn change, 23 h in spring.
            const qint64 dayMs = start.msecsTo(QDateTime(day.day.addDays(1), QTime(0, 0), newYork()));
            for (qint64 passed = 0; passed < dayMs; passed += stepMs) {
                rig->tick();
                rig->clock.advanceMs(stepMs);
            }
            std::vector<int> hours;
            for (const QDateTime &t : rig->signalled) {
                // A signal must come from the first tick at or past its hour, so its offset into
                // the hour stays under one step. At rate 3600, a signal at 00:05:00 passes, since
                // 300,000 is less than 360,000.
                EXPECT_LT(t.time().msecsSinceStartOfDay() % kHour, stepMs) << written(t);
                hours.push_back(t.time().hour());
            }
            EXPECT_EQ(hours, day.hours);
            // An ASSERT, so rang[0] below is read only when exactly one ring was recorded.
            ASSERT_EQ(rig->rang.size(), 1u);
            const QDateTime first = nyTime(day.alarm);
            EXPECT_GE(rig->rang[0], first);
            // The ring must come from the first tick on or after the first 01:30; on the autumn
            // day the second 01:30 must not ring again.
            EXPECT_LT(rig->rang[0], first.addMSecs(stepMs)) << written(rig->rang[0]);
            // Nothing may be reported missed, even though these ticks jump over whole minutes.
            EXPECT_TRUE(rig->host.missed.empty());
        }
    }
}

// The voice every 15 minutes: a fast clock whose ticks step over minutes
// speaks each quarter it passed, and the quarter itself.
TEST_F(AlarmRulesTest, FastClockSpeaksEveryQuarter)
{
    for (const int rate : {600, 3600}) {
        SCOPED_TRACE(testing::Message() << "rate " << rate);
        Rig rig(nyTime("2026-06-10T00:00:00-04:00"));
        rig.engine.loaded = true;
        rig.settings.jhotype = 4;
        rig.state.setTimeSignalOn(true);
        rig.clock.setRate(rate);
        const qint64 stepMs = 100LL * rate;
        const QDateTime end = nyTime("2026-06-11T00:00:00-04:00");
        for (int n = 0; rig.clock.now() < end; ++n) {
            rig.tick();
            // Adding (n % 3) * 1000 gives 0, 1 or 2 extra seconds, so the ticks do not fall on a
            // fixed grid. At rate 600 a step is 60 to 62 s of wall time.
            rig.clock.advanceMs(stepMs + (n % 3) * 1000); // ticks a little uneven
        }
        // 96 is 4 quarters times the 24 hours of an ordinary June day. plays[0] is the midnight
        // quarter, plays[1] is 00:15 and plays[95] is 23:45.
        ASSERT_EQ(rig.engine.plays.size(), 96u);
        EXPECT_EQ(rig.engine.plays[1].text, SpeechAnnouncer::timeText(0, 15));
        EXPECT_EQ(rig.engine.plays[95].text, SpeechAnnouncer::timeText(23, 45));
    }
}

TEST_F(AlarmRulesTest, TimeSignalNeverTwiceWithinOneRealMinute)
{
    const struct {
        const char *name;
        const char *start;
        bool spokenEveryMinute;
        std::vector<Step> steps;
        std::vector<const char *> signalled;
    } rows[] = {
        {"clock set back 5 s right after the hour: not again", "2026-06-10T13:59:58-04:00", false,
         {run(5 * kSecond), jump(-5 * kSecond), run(10 * kSecond)}, {"2026-06-10T14:00:00-04:00"}},
        {"set back 55 s: the hour comes again 55 real seconds after its signal, not signalled", "2026-06-10T13:59:58-04:00",
         false, {run(5 * kSecond), jump(-55 * kSecond), run(kMinute)}, {"2026-06-10T14:00:00-04:00"}},
        {"asleep right after the signal: the next hour after waking is signalled", "2026-06-10T13:59:58-04:00",
         false, {run(5 * kSecond), jump(59 * kMinute + 55 * kSecond), run(5 * kSecond)},
         {"2026-06-10T14:00:00-04:00", "2026-06-10T15:00:00-04:00"}},
        // The first tick comes 2.9 s late into its minute, the next one 0.9 s:
        // 58 s apart, but their minutes began 60 s apart.
        {"spoken every minute, the first one late: the next minute is spoken too", "2026-06-10T13:59:59-04:00", true,
         {run(kSecond), stall(2900), run(kMinute)},
         {"2026-06-10T14:00:02.900-04:00", "2026-06-10T14:01:00.900-04:00"}},
        // Too short a sleep for the tick to see: the monotonic clock says 10 s.
        {"spoken every minute, asleep 50 s with the sleep notice: the next minute is spoken",
         "2026-06-10T14:00:00-04:00", true, {run(5 * kSecond), jump(50 * kSecond), wokeUp(), run(10 * kSecond)},
         {"2026-06-10T14:00:00-04:00", "2026-06-10T14:01:00-04:00"}},
    };
    // Trace for the first row: ticks at 13:59:58, :59, 14:00:00 (the signal), :01 and :02, ending
    // at 14:00:03. Setting back 5 s gives 13:59:58, so 14:00:00 comes round again within the same
    // real minute and must stay silent.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Rig rig(nyTime(row.start));
        rig.settings.soundpath = dir->filePath("chime.wav");
        // In these rows the fake engine is loaded, so a speech play counts as a signal as well as
        // a chime.
        if (row.spokenEveryMinute) {
            rig.engine.loaded = true;
            rig.settings.jhotype = 1;
        }
        rig.state.setTimeSignalOn(true);
        for (const Step &step : row.steps) {
            switch (step.kind) {
            case Step::Run: rig.run(step.ms); break;
            case Step::Jump: rig.jump(step.ms); break;
            // In the late-minute row, the clock goes from 14:00:00 to 14:00:02.900 with no tick.
            // run(kMinute) then ticks at .900 each second, up to 14:01:00.900.
            case Step::Stall: rig.clock.advanceMs(step.ms); break;
            case Step::WokeUp: rig.events.wokeUp(); break;
            // No row here uses MoveAlarm. FAIL returns from the test at once if one does.
            default: FAIL() << "not a step of this table";
            }
        }
        EXPECT_EQ(written(rig.signalled), written(row.signalled));
    }
}

TEST_F(AlarmRulesTest, StopAlarmEndsItAsIfItsSoundHadEnded)
{
    // The clock's state after the stop is the state after a sound that ended
    // by itself; the beeps stop too, where they would otherwise run on.
    struct Seen {
        bool playerOpen = true, sounding = true, panelShown = true;
        std::string caption, hint;
        TColor color = 0;
        int musicMode = 0;
        std::vector<bool> soundingChanges;
        // The defaulted comparison covers every field, so the stop row must match the natural end
        // in all of them.
        bool operator==(const Seen &) const = default;
    };
    const struct {
        const char *name;
        bool byStop;
    } rows[] = {{"the sound ends by itself", false}, {"stopAlarm", true}};
    // One entry per row; entry 0, the natural end, is the one the stop row is compared with.
    std::vector<Seen> seen;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        auto rig = alarmRig("2026-06-10T07:29:59-04:00", {7, 30});
        // Music is playing before the alarm, so the test can check it is paused under the alarm
        // and resumes after it.
        ASSERT_TRUE(rig->music.Open(dir->filePath("chime.wav"), true));
        rig->music.Play();
        Seen s;
        QObject::connect(&rig->state, &ClockState::alarmSoundingChanged,
                         [&s](bool on) { s.soundingChanges.push_back(on); });
        // The first tick at 07:29:59 does nothing. After one second the second tick, at 07:30:00,
        // rings.
        rig->events.tick();
        rig->clock.advanceMs(1000);
        rig->events.tick();
        ASSERT_TRUE(rig->alarm.IsOpen());
        ASSERT_EQ(rig->music.GetMode(), 1) << "paused under the alarm";
        ASSERT_TRUE(rig->events.BeepActive);
        if (row.byStop) {
            rig->events.stopAlarm();
        } else {
            // A natural end: the player finishes, and the next tick notices that the sound is
            // over.
            rig->alarm.finish();
            rig->events.tick();
        }
        s.playerOpen = rig->alarm.IsOpen();
        s.sounding = rig->state.alarmSounding();
        s.panelShown = rig->state.panelShown();
        s.caption = rig->state.panelCaption().toStdString();
        s.hint = rig->state.panelHint().toStdString();
        s.color = rig->state.panelColor();
        s.musicMode = rig->music.GetMode();
        seen.push_back(s);

        // After a natural end the beeps keep going; only stopAlarm clears BeepActive.
        EXPECT_EQ(rig->events.BeepActive, !row.byStop);
        EXPECT_EQ(rig->beeper.stops, row.byStop ? 1 : 0) << "the tone sounding is cut";
        const size_t tones = rig->beeper.tones.size();
        // 20 more ticks, 100 ms apart, give 2 s in which leftover beeps would show up as new
        // tones.
        for (int i = 0; i < 20; ++i) {
            rig->clock.advanceMs(100);
            rig->events.tick();
        }
        EXPECT_EQ(rig->beeper.tones.size() > tones, !row.byStop) << "beeps after the end";
    }
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FALSE(seen[0].playerOpen);
    EXPECT_FALSE(seen[0].sounding);
    EXPECT_FALSE(seen[0].panelShown);
    EXPECT_EQ(seen[0].caption, "曲") << "the music's title is back";
    EXPECT_EQ(seen[0].musicMode, 2) << "the music goes on";
    // One rise and one fall: the sound turned on once and off once.
    EXPECT_EQ(seen[0].soundingChanges, (std::vector<bool>{true, false}));
    EXPECT_TRUE(seen[1] == seen[0]) << "stopAlarm: caption " << seen[1].caption << ", music mode "
                                    << seen[1].musicMode << ", sounding " << seen[1].sounding;
}

TEST_F(AlarmRulesTest, StopAlarmLeavesTheSettingsDialogsTrialPlay)
{
    Rig rig(nyTime("2026-06-10T10:00:00-04:00"));
    rig.events.trialPlay(dir->filePath("alarm.wav"));
    ASSERT_TRUE(rig.alarm.IsOpen());
    rig.events.stopAlarm();
    // stopAlarm must leave the trial sound alone: the player stays open, in the mode checked next,
    // and the beeper is never stopped.
    EXPECT_TRUE(rig.alarm.IsOpen());
    EXPECT_EQ(rig.alarm.GetMode(), 2);
    EXPECT_EQ(rig.beeper.stops, 0);
}

} // namespace
