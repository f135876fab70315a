// Weeks of a desk clock's life in a minute or two: the real clock window on a
// manual time source, ticked as a running clock ticks, through the summer-time
// changes of New York and Berlin (once with the local zone in each). All its
// chores run at once: the time signal (a sound, or in the other runs the
// voice), the daily alarm with its schedule text and beeps, a count timer
// every day, two world cities with summer time, the title strip over a window
// and a playlist. What a user could count is counted: one signal per real
// hour, one alarm per day, the cities' times as ICU has them, the count
// timer's announcements every five seconds, nothing on stderr, and a heap
// that does not grow from the second day on.
//
// HORALUX_SOAK_DAYS=365 is the long form (every run starts on 1 January).
//
// Sounds, beeps and voices go to GStreamer's fakesink in real time; the
// voice is the speech test double, which logs what it is asked to say.

#include "ClockServices.h"
#include "ClockSettings.h"
#include "ClockState.h"
#include "PathList.h"
#include "SpeechAnnouncer.h"
#include "TimeEvents.h"
#include "TimeSource.h"
#include "TitleStripTracker.h"
#include "VennicClockDlg.h"
#include "fixtures/player/MediaFixtures.h"
#include "media/Dx8Player.h"
#include "media/MusicControl.h"
#include "media/MusicControlPanel.h"
#include "options/TimeZones.h"
#include "platform/Beep.h"
#include "platform/SpeechLibrary.h"
#include "platform/SystemSound.h"
#include "platform/X11Desktop.h"
#include "support/LiveHeap.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWidget>

#include <gtest/gtest.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <malloc.h>
#include <map>
#include <memory>
#include <unistd.h>

using horalux::platform::SoundOutput;
using horalux::platform::ToneOutput;
using horalux::test::liveHeapBytes;
using horalux::test::ScopedEnv;

namespace {

constexpr qint64 kSecond = 1000;
constexpr qint64 kMinute = 60 * kSecond;
constexpr qint64 kHour = 60 * kMinute;

// The real system sound, with the time signals counted (a signal asks for
// its file without stopping another sound first).
class CountingSound : public SoundOutput {
public:
    bool play(const QString &path, unsigned flags) override
    {
        if (!path.isEmpty() && (flags & NoStop))
            ++signalCount;
        return m_real.play(path, flags);
    }
    void stop() override { m_real.stop(); }
    bool isPlaying() const override { return m_real.isPlaying(); }
    void prepare() override { m_real.prepare(); }

    int signalCount = 0;

private:
    SoundOutput &m_real = horalux::platform::systemSound();
};

class CountingTone : public ToneOutput {
public:
    bool beep(unsigned frequencyHz, unsigned durationMs) override
    {
        ++beeps;
        return m_real.beep(frequencyHz, durationMs);
    }
    void stop() override { m_real.stop(); }

    int beeps = 0;

private:
    ToneOutput &m_real = horalux::platform::beeper();
};

// The cities as the settings keep them: Windows' rules for the two zones.
CityRecord easternRecord()
{
    CityRecord r;
    r.bias = 300;
    r.daylightBias = -60;
    r.standardDate = {0, 11, 0, 1, 2, 0, 0, 0}; // first Sunday of November, 02:00
    r.daylightDate = {0, 3, 0, 2, 2, 0, 0, 0};  // second Sunday of March, 02:00
    r.summerFlag = 1;
    return r;
}

CityRecord westEuropeRecord()
{
    CityRecord r;
    r.bias = -60;
    r.daylightBias = -60;
    r.standardDate = {0, 10, 0, 5, 3, 0, 0, 0}; // last Sunday of October, 03:00
    r.daylightDate = {0, 3, 0, 5, 2, 0, 0, 0};  // last Sunday of March, 02:00
    r.summerFlag = 1;
    return r;
}

// ICU's local time of a zone at a moment, written as the city hint writes it.
QString icuTime(const char *zone, qint64 utcMs)
{
    const std::unique_ptr<icu::TimeZone> tz(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone)));
    int32_t raw = 0, dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    tz->getOffset(double(utcMs), false, raw, dst, status);
    EXPECT_TRUE(U_SUCCESS(status)) << zone;
    return QDateTime::fromMSecsSinceEpoch(utcMs + raw + dst, Qt::UTC).toString(QStringLiteral("yy/MM/dd hh:mm"));
}

// What the process writes to stderr while it lives.
class StderrCapture {
public:
    StderrCapture()
    {
        std::fflush(stderr);
        m_saved = ::dup(2);
        m_file = std::tmpfile();
        ::dup2(::fileno(m_file), 2);
    }
    ~StderrCapture() { release(); }
    QByteArray release()
    {
        if (m_saved < 0)
            return m_text;
        std::fflush(stderr);
        ::dup2(m_saved, 2);
        ::close(m_saved);
        m_saved = -1;
        std::rewind(m_file);
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, m_file)) > 0)
            m_text.append(buffer, qsizetype(n));
        std::fclose(m_file);
        return m_text;
    }

private:
    int m_saved = -1;
    std::FILE *m_file = nullptr;
    QByteArray m_text;
};

QStringList linesOf(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

struct SoakRun {
    const char *zone;
    QDate start; // of the short form
    bool spoken;
};

class SoakTest : public ::testing::TestWithParam<SoakRun> {
protected:
    static int days()
    {
        const int n = qEnvironmentVariableIntValue("HORALUX_SOAK_DAYS");
        return n > 0 ? n : 35;
    }
};

} // namespace

TEST_P(SoakTest, WeeksOfTicksKeepEveryPromise)
{
    ASSERT_FALSE(qEnvironmentVariable("DISPLAY").isEmpty()) << "needs Xvfb";
    const SoakRun run = GetParam();
    const int dayCount = days();
    const QDate firstDay = dayCount > 35 ? QDate(run.start.year(), 1, 1) : run.start;

    QTemporaryDir files;
    ASSERT_TRUE(files.isValid());
    const auto file = [&](const char *name) { return files.filePath(QString::fromLatin1(name)); };
    ASSERT_TRUE(horalux::test::media::writeSineWav(file("chime.wav"), 300, 880));
    ASSERT_TRUE(horalux::test::media::writeSineWav(file("alarm.wav"), 1000, 660));
    for (const char *track : {"track1.wav", "track2.wav", "track3.wav"})
        ASSERT_TRUE(horalux::test::media::writeSineWav(file(track), 400, 330));
    ScopedEnv spokenLog("HORALUX_SPEECH_STUB_LOG", QFile::encodeName(file("spoken.txt")));
    ScopedEnv spokenDelay("HORALUX_SPEECH_STUB_DELAY_MS", "1");

    auto zone = std::make_unique<ScopedEnv>("TZ", run.zone);
    ::tzset();
    // Started a minute before the first day; then a tick 50 ms into every
    // fifth minute and one in the second after it, and every second while
    // the count timer runs.
    ScopedManualTime time{QDateTime(firstDay.addDays(-1), QTime(23, 59)).addMSecs(50)};
    ManualTimeSource &clock = time.source();
    CountingSound sound;
    CountingTone tone;
    X11Desktop::Desktop desktop;
    const ClockServices services{clock, sound, tone, desktop};

    // The window whose title bar the strip covers.
    QWidget note;
    note.setWindowTitle(QStringLiteral("作業メモ"));
    note.setGeometry(300, 300, 420, 200);
    note.show();
    note.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&note));
    ASSERT_TRUE(horalux::test::waitFor([&] { return desktop.activeWindow() == note.winId(); }, 5000));

    // A program folder of its own: the tag library, and the speech test double as the library.
    QTemporaryDir program;
    ASSERT_TRUE(program.isValid());
    ASSERT_TRUE(QFile::link(horalux::test::programDir() + QStringLiteral("/libTagomat.so"),
                            program.filePath(QStringLiteral("libTagomat.so"))));
    ASSERT_TRUE(QFile::link(QStringLiteral(HORALUX_TEST_SPEECH_STUB_DIR "/libAquesTalkDa.so"),
                            program.filePath(QStringLiteral("libAquesTalkDa.so"))));
    auto dlg = std::make_unique<TVennicClockDlg>(services, program.path());
    dlg->start();
    dlg->Timer1->stop(); // the test ticks
    ASSERT_TRUE(dlg->speechAnnouncer().isAvailable());
    ClockSettings &s = dlg->settings;
    s.soundpath = file("chime.wav");
    s.jhotype = run.spoken ? 7 : 0; // the voice every 60 minutes, or the sound
    s.hour = 7;
    s.min = 0;
    s.almpath = file("alarm.wav");
    s.scdmsg = QStringLiteral("朝会は九時から第二会議室で");
    s.beepSw = true;
    s.timemax = 60;
    s.titlebar = ClockSettings::TitleShowInfo | ClockSettings::TitleWorldTimes | ClockSettings::TitleAlarm |
                 ClockSettings::TitleElapsed;
    s.zone1 = QStringLiteral("(UTC-05:00) 東部標準時 (米国およびカナダ)@\\@Eastern Standard Time");
    s.tzi1 = easternRecord().toBytes();
    s.zone2 = QStringLiteral("(UTC+01:00) アムステルダム、ベルリン、ベルン、ローマ@\\@W. Europe Standard Time");
    s.tzi2 = westEuropeRecord().toBytes();
    s.playpath = dlg->folders.playDir + QStringLiteral("soak.ply");
    ASSERT_TRUE(PathList::write(s.playpath, {file("track1.wav"), file("track2.wav"), file("track3.wav")}));
    dlg->state().setTimeSignalOn(true);
    dlg->state().setAlarmOn(true);
    dlg->ApplyCities();
    dlg->show();
    clock.advanceMs(kMinute);

    std::vector<QDateTime> rang;
    QObject::connect(&dlg->state(), &ClockState::alarmSoundingChanged, [&](bool sounding) {
        if (sounding)
            rang.push_back(clock.now());
    });
    QString lastTrack;
    int tracksStarted = 0;
    const auto spoken = [&] { return linesOf(file("spoken.txt")); };
    // The hour alone is how the voice gives the time signal every 60 minutes.
    const auto isTimeText = [](const QString &line) {
        return line.endsWith(QStringLiteral("COUNTER=じ>です。")) && !line.contains(QStringLiteral("ふん"));
    };

    // One tick of the running clock, then what the event loop has for it.
    const auto tick = [&] {
        dlg->Timer1Timer();
        dlg->HeartbeatRun();
        QCoreApplication::processEvents();
        if (dlg->music->TrackPath != lastTrack) {
            lastTrack = dlg->music->TrackPath;
            tracksStarted += !lastTrack.isEmpty();
        }
    };
    // A voice that started finishes before the clock goes on: the test
    // double answers in a millisecond of real time.
    const auto voicesDone = [&] {
        return horalux::test::waitFor(
            [&] {
                const SpeechAnnouncer &speech = dlg->speechAnnouncer();
                return !speech.timeVoiceSpeaking() && !speech.countVoiceSpeaking();
            }, 3000);
    };

    StderrCapture stderrText;
    qint64 heapAfterDayOne = 0;
    std::map<QDate, int> signalsOn, alarmsOn;
    int announcements = 0;
    int hourChecks = 0;
    int beepsBefore = 0;
    std::vector<int> beepsPerAlarm;
    for (int d = 0; d < dayCount; ++d) {
        const QDate day = firstDay.addDays(d);
        const QDateTime dayEnd(day.addDays(1), QTime(0, 0));
        const int signalsBefore = sound.signalCount;
        const int spokenBefore = int(spoken().filter(QRegularExpression(QStringLiteral("COUNTER=じ>です。$"))).size());
        const size_t rangBefore = rang.size();
        bool counting = false;
        int countSpokenBefore = 0;
        while (clock.now() < dayEnd) {
            const QTime t = clock.now().time();
            if (counting && t >= QTime(12, 2)) {
                QTest::mouseClick(dlg->SwitchButton2, Qt::LeftButton); // back to the time
                counting = false;
                const QStringList lines = spoken();
                announcements = 0;
                for (qsizetype i = countSpokenBefore; i < lines.size(); ++i) {
                    announcements += !isTimeText(lines[i]);
                    if (qEnvironmentVariableIsSet("HORALUX_SOAK_TRACE") && d == 0)
                        std::printf("%s\n", qPrintable(lines[i]));
                }
                // 60 s set: 1:00 to 1:55 every five seconds, the first the introduction.
                EXPECT_EQ(announcements, 12) << day.toString(Qt::ISODate).toStdString();
                if (announcements > 0) {
                    EXPECT_TRUE(lines[countSpokenBefore].startsWith(QStringLiteral("カウントタイマー")))
                        << "the count starts with its introduction";
                }
            }
            tick();
            if (run.spoken || counting) {
                ASSERT_TRUE(voicesDone());
            }
            const bool fullHour = t.minute() == 0 && t.second() == 0 && t.msec() == 50;
            if (fullHour) {
                // Every full hour: both cities as ICU has them, the strip over the window.
                const qint64 utc = clock.now().toMSecsSinceEpoch();
                EXPECT_EQ(dlg->cities.hintTime(1), icuTime("America/New_York", utc)) << clock.now().toString(Qt::ISODateWithMs).toStdString();
                EXPECT_EQ(dlg->cities.hintTime(2), icuTime("Europe/Berlin", utc)) << clock.now().toString(Qt::ISODateWithMs).toStdString();
                EXPECT_EQ(dlg->titleStrip->target(), note.winId());
                EXPECT_FALSE(dlg->titleStrip->text().lastShown().isEmpty());
                ++hourChecks;
                if (t.hour() == 12 && !counting) {
                    QTest::mouseClick(dlg->SwitchButton2, Qt::LeftButton);
                    QTest::mouseClick(dlg->SwitchButton2, Qt::LeftButton); // the count timer, restarted
                    QTest::mousePress(dlg->SwitchButton2, Qt::RightButton);
                    QTest::mouseRelease(dlg->SwitchButton2, Qt::RightButton);
                    ASSERT_EQ(dlg->state().countMode(), 2);
                    ASSERT_EQ(dlg->face.shownSeconds, 0);
                    counting = true;
                    countSpokenBefore = int(spoken().size());
                }
                if (t.hour() == 8 && !dlg->Dx8Player2->IsOpen())
                    dlg->musicPanel->PlaySpBtn->click();
            }
            const qint64 ms = clock.now().toMSecsSinceEpoch();
            constexpr qint64 kGrid = 5 * kMinute; // zone offsets are whole hours: local and UTC grids agree
            const qint64 inGrid = (ms - 50) % kGrid;
            qint64 next = ms - inGrid + kGrid;
            if (counting)
                next = ms + kSecond;
            else if (inGrid == 0)
                next = ms + 1100; // the next second's tick: the face counts seconds as they change
            clock.advanceMs(next - ms);
        }
        if (rang.size() > rangBefore) {
            beepsPerAlarm.push_back(tone.beeps - beepsBefore);
            beepsBefore = tone.beeps;
        }
        signalsOn[day] = run.spoken ? int(spoken().filter(QRegularExpression(QStringLiteral("COUNTER=じ>です。$"))).size()) -
                                          spokenBefore
                                    : sound.signalCount - signalsBefore;
        alarmsOn[day] = int(rang.size() - rangBefore);
        // One hour a real hour: 23 and 25 on the change days.
        const int realHours = int(QDateTime(day, QTime(0, 0)).msecsTo(dayEnd) / kHour);
        EXPECT_EQ(signalsOn[day], realHours) << day.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(alarmsOn[day], 1) << day.toString(Qt::ISODate).toStdString();
        if (qEnvironmentVariableIsSet("HORALUX_SOAK_TRACE"))
            std::printf("%s: live heap %lld\n", qPrintable(day.toString(Qt::ISODate)), static_cast<long long>(liveHeapBytes()));
        if (d == 0) {
            // The first day made what is kept: caches, the players, the zone data.
            ASSERT_TRUE(horalux::test::waitFor([&] { return !dlg->Dx8Player1->IsOpen(); }, 5000));
            heapAfterDayOne = liveHeapBytes();
        }
    }
    ASSERT_TRUE(horalux::test::waitFor([&] { return !dlg->Dx8Player1->IsOpen(); }, 5000));
    QCoreApplication::processEvents();
    const qint64 heapAtEnd = liveHeapBytes();
    const QByteArray errors = stderrText.release();
#ifdef HORALUX_TEST_ASAN
    if (qEnvironmentVariableIsSet("HORALUX_SOAK_TRACE"))
        __sanitizer_print_memory_profile(90, 12);
#endif

    // Every alarm rang at its minute, with beeps.
    for (const QDateTime &t : rang) {
        EXPECT_EQ(t.time().hour(), 7) << t.toString(Qt::ISODateWithMs).toStdString();
        EXPECT_EQ(t.time().minute(), 0) << t.toString(Qt::ISODateWithMs).toStdString();
        EXPECT_LT(t.time().second(), 30) << t.toString(Qt::ISODateWithMs).toStdString();
    }
    for (const int beeps : beepsPerAlarm)
        EXPECT_GT(beeps, 0);
    EXPECT_GT(tracksStarted, dayCount) << "the playlist played every day";
    EXPECT_TRUE(errors.isEmpty()) << errors.constData();
    // Live heap at the end of day one and at the end: the days between must
    // not have left anything behind (room for the allocator's own tables).
    const qint64 growth = heapAtEnd - heapAfterDayOne;
    std::printf("soak %s %s, %d days: %d hour checks, %zu alarms, %d beeps, %d tracks; live heap after day 1 %.1f MB, "
                "at the end %.1f MB (%+lld bytes)\n",
                run.zone, run.spoken ? "spoken" : "sound", dayCount, hourChecks, rang.size(), tone.beeps, tracksStarted,
                heapAfterDayOne / 1e6, heapAtEnd / 1e6, static_cast<long long>(growth));
    EXPECT_LT(growth, 512 * 1024) << "the heap grew over the days";

    dlg->close();
    dlg.reset();
    zone.reset();
    ::tzset();
}

// Each run holds both zones' changes of one season: as the local zone, and
// as a city; the long form's year holds all four in each run.
INSTANTIATE_TEST_SUITE_P(Zones, SoakTest,
                         ::testing::Values(SoakRun{"America/New_York", {2026, 10, 10}, false},
                                           SoakRun{"Europe/Berlin", {2026, 3, 1}, true}),
                         [](const ::testing::TestParamInfo<SoakRun> &info) {
                             return QString::fromLatin1(info.param.zone).section('/', 1).toStdString() +
                                    (info.param.spoken ? "Spoken" : "Sound");
                         });
