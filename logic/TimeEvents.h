#pragma once

// The time events of the 100 ms tick: the hourly time signal, the daily alarm
// with its schedule text and beeping, and the count timer's spoken progress;
// also the current-time button's modes and the formats of counted seconds.
// Needs no window: the window answers through TimeEventsHost.
//
// The alarm rings at most once per local calendar day, also when the clock
// is set back or summer time ends; a minute skipped by summer time rings at
// the first minute after the gap. One that passed while the machine slept
// rings on waking when it is recent, else it is reported missed.

#include "Canvas.h"
#include "ClockServices.h"

#include <QDate>
#include <QDateTime>
#include <QPoint>
#include <QString>

class SpeechAnnouncer;
class AudioPlayer;
class ClockState;
struct ClockSettings;


// What the time events ask of the clock window besides the clock's state.
class TimeEventsHost {
public:
    virtual ~TimeEventsHost() = default;

    virtual bool screenSaverRunning() const = 0;
    virtual void moveCursorTo(QPoint screenPos) = 0;
    // Bytes to which texts on the bottom panel are shortened (window width / 8).
    virtual int stripCharLimit() const = 0;
    // The bottom panel was opened with the collapse button.
    virtual bool panelOpen() const = 0;
    // The music's panel caption and hint joined by "|".
    virtual QString musicHint() const = 0;

    // The counters of the uptime and count-timer displays.
    virtual int runSeconds() const = 0;
    virtual void setRunSeconds(int seconds) = 0;
    virtual int shownSeconds() const = 0;
    virtual void setShownSeconds(int seconds) = 0;
    virtual void setSwitchButtonHint(const QString &hint) = 0;

    // The settings dialog's test buttons while it is open.
    virtual bool settingsDialogOpen() const { return false; }
    virtual void showSignalTestState(bool /*soundPlaying*/) {}
    virtual void showAlarmTestState(bool /*alarmOpen*/) {}

    // The alarm's minute passed unseen (the machine slept) too long ago to
    // ring now; its schedule text is the settings' scdmsg.
    virtual void alarmMissed(int /*hour*/, int /*minute*/) {}
};

class TimeEvents {
public:
    static constexpr TColor kYellow = 0x00FFFF;
    static constexpr TColor kWhite = 0xFFFFFF;
    static constexpr unsigned kBeepHz = 700;
    static constexpr unsigned kBeepMs = 50;
    // Ticks between two count-timer introductions.
    static constexpr int kIntroTicks = 600;
    // A tick that comes late into a new minute (a busy window) still gives
    // that minute's time signal when it is no later than this second.
    static constexpr int kLateSignalSeconds = 3;
    // An alarm whose minute passed unseen still rings when it passed less
    // than this ago (real time: a fast clock allows as much more as it is
    // faster); an older one is reported missed.
    static constexpr qint64 kLateAlarmMs = 10 * 60 * 1000;
    // Between two ticks the local clock went on this much more than the
    // monotonic one, which stands still in suspend: the machine slept.
    static constexpr qint64 kSleepJumpMs = 60 * 1000;
    // Two time signals are at least this far apart on the monotonic clock:
    // a clock set back over a minute's start does not signal it again.
    // Consecutive minutes' starts lie 60 s apart; the rest is room for a
    // wall clock being slewed.
    static constexpr qint64 kSignalSpacingMs = 59 * 1000;
    // Ahead of a due time signal by this much its output is set up; loading
    // the speech library and GStreamer's plugin registry takes well under it.
    static constexpr int kPrepareSeconds = 5;

    struct Hms {
        int hours = 0, minutes = 0, seconds = 0;
        bool operator==(const Hms &) const = default;
    };

    // alarmPlayer is Dx8Player1, musicPlayer Dx8Player2; the time, the system
    // sound and the beeper come from services.
    // state: the switches, the centre box's mode, the alarm and the panel.
    TimeEvents(const ClockSettings &settings, ClockState &state, TimeEventsHost &host, AudioPlayer &alarmPlayer,
               AudioPlayer &musicPlayer, SpeechAnnouncer &speech, const ClockServices &services);

    // Steps 1-3 of the tick: time events, one beep step, count-timer announcement.
    // Also readies the time signal's output ahead of it (prepareAhead).
    void tick();
    // In the last kPrepareSeconds before a minute whose time signal will
    // sound, sets up its voice or sound (the speech library, GStreamer),
    // which the clock otherwise leaves until first use: so even the first
    // signal starts on time. A resting clock calls it on each of its wakes.
    void prepareAhead();
    void timeEvents();
    void beepStep();
    void countAnnouncement();

    // The machine woke from suspend (logind's PrepareForSleep(false)): an
    // alarm that passed meanwhile rings or is reported now, not at the next
    // tick, and the next minute's signal follows even after a short sleep.
    // The tick sees a sleep of more than a minute by itself too.
    void wokeUp();
    // Ends a sounding alarm as if it had ended by itself: its sound and beeps
    // stop, the panel and the music go back, alarmSounding turns false. A
    // trial play of the settings dialog is left to the dialog.
    void stopAlarm();

    // Nothing runs that needs every tick: no alarm sounding, no beeps, no
    // count-timer announcements due.
    bool atRest() const;

    // sndPlaySoundA with SND_ASYNC | SND_NOSTOP; when another sound plays it is
    // stopped and, unless noInterrupt, the path starts instead.
    void playSoundFile(const QString &path, bool noInterrupt);
    // The alarm sound in Dx8Player1; true when it started.
    bool playAlarmFile(const QString &path);
    // The settings dialog's alarm test: stops an open sound, else starts path.
    void trialPlay(const QString &path);

    // The current-time button.
    void switchButtonClick();
    void switchButtonRightDown();
    // NewCheckBox1Click / NewCheckBox2: signalBox tells which box was clicked.
    void checkBoxClick(bool signalBox);

    // Seconds split for display; 100 hours and more read as 0.
    static Hms split(int seconds);
    // Splits ShownSeconds as every display of it does: at 100 hours the
    // display restarts from 0, and in the count-timer mode the count too.
    static Hms splitCounters(int &shownSeconds, int &runSeconds, int countMode);
    // The same rule on the window's counters.
    Hms splitCounters();
    // Title strip: hours and minutes only when they count.
    static QString stripText(const Hms &t);
    // With units ("1時間2分5秒"); "なし" for nothing.
    static QString hintText(int seconds);
    static QString hintText(const Hms &t);
    // The current-time button's hint in the count-timer mode (also after the
    // settings dialog changed "timemax").
    static QString countTimerHint(int timemax);

    // Time-event state.
    int lastMinute = 60; // none: the first tick counts as a change
    bool BeepActive = false;
    bool beepPhase = false;
    int beepCount = 0;
    int groupCount = 0;
    int lastAnnouncedSeconds = 0;
    int introTicks = kIntroTicks;
    bool IntroSaid = false;
    bool screenSaverRunning = false;

private:
    bool signalDue(int minute, int second) const;
    // Whether a signal (sound or voice, as set) falls on this minute.
    bool signalsAt(int minute) const;
    // localMs and seenLocalMs: local readings of this tick and the last.
    void fastClockSignal(qint64 localMs, qint64 seenLocalMs, qint64 monoMs);
    void timeSignal(int hour, int minute, qint64 minuteStartMono);
    void alarmEvents(const QDateTime &now);
    void ringAlarm();
    // The alarm player's and the panel's follow-up of every tick.
    void followAlarm();

    // The alarm that rang or was reported missed: its local day and time.
    struct AlarmDay {
        QDate day;
        int hour = -1, minute = -1;
        bool operator==(const AlarmDay &) const = default;
    };

    const ClockSettings &m_settings;
    ClockState &m_state;
    TimeEventsHost &m_host;
    AudioPlayer &m_alarmPlayer;
    AudioPlayer &m_musicPlayer;
    SpeechAnnouncer &m_speech;
    ClockServices m_services;

    // The previous tick: its time, its local reading in ms and the monotonic ms.
    QDateTime m_seen;
    qint64 m_seenLocalMs = 0;
    qint64 m_seenMonoMs = 0;
    AlarmDay m_alarmDone;
    // The monotonic moment of the last signalled minute's start.
    bool m_signalled = false;
    qint64 m_signalMinuteMono = 0;
};
