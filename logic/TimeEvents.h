#pragma once

// The time events of the 100 ms tick: the hourly time signal, the daily alarm
// with its schedule text and beeping, and the count timer's spoken progress;
// also the current-time button's modes and the formats of counted seconds.
// Needs no window: the window answers through TimeEventsHost.

#include "Canvas.h"
#include "ClockServices.h"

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
    void tick();
    void timeEvents();
    void beepStep();
    void countAnnouncement();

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

    const ClockSettings &m_settings;
    ClockState &m_state;
    TimeEventsHost &m_host;
    AudioPlayer &m_alarmPlayer;
    AudioPlayer &m_musicPlayer;
    SpeechAnnouncer &m_speech;
    ClockServices m_services;
};
