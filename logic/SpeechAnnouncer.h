#pragma once

// The clock's two voices on the speech library: the time voice (spoken time
// signal, "AnaPlay1") and the count voice (count-timer announcements,
// "AnaPlay2"). The time voice has priority: while it speaks the count voice is
// refused, and starting it stops the count voice. Running music is paused
// while a voice speaks and resumed by the completion. Needs no window.

#include "platform/SpeechLibrary.h"

#include <QObject>
#include <QString>

class AudioPlayer;
struct ClockSettings;

class SpeechAnnouncer : public QObject {
    Q_OBJECT

public:
    static constexpr int kSpeed = 100;
    // How long an interrupting count announcement waits for the old voice's
    // completion; a library that never answers must not freeze the clock.
    static constexpr int kInterruptWaitMs = 2000;

    // alarmPlayer is Dx8Player1, musicPlayer Dx8Player2 (either may be null).
    SpeechAnnouncer(horalux::platform::SpeechEngine &library, const ClockSettings &settings,
                    AudioPlayer *alarmPlayer, AudioPlayer *musicPlayer, QObject *parent = nullptr);
    ~SpeechAnnouncer() override;

    // Speech counts as present only with the library and all four functions.
    bool isAvailable() const { return m_library.isLoaded(); }

    // The texts, with the library's reading tags.
    static QString timeText(int hour, int minute);
    static QString elapsedText(int hours, int minutes, int seconds);
    static QString introText(bool repeated);

    // "jhotype" as used: an index outside 0..7 counts as 0 (no spoken time).
    static int intervalIndex(int jhotype);
    // Minutes between spoken time signals for an index; 0 = none.
    static int intervalMinutes(int jhotype);

    // Called by the tick on the first tick of a minute whose second is 0.
    void spokenTimeSignal(int hour, int minute);
    // Builds the time text and speaks it on the time voice (also the settings
    // dialog's test button).
    bool speakTime(int hour, int minute);
    // true when the voice is speaking afterwards.
    bool speakOnTimeVoice(const QString &text);
    bool speakOnCountVoice(const QString &text, bool interrupt);

    bool timeVoiceSpeaking() const { return m_timeVoice != nullptr; }
    bool countVoiceSpeaking() const { return m_countVoice != nullptr; }

    unsigned timeMessage() const { return m_anaPlay1; }
    unsigned countMessage() const { return m_anaPlay2; }

public slots:
    // "AnaPlay1" / "AnaPlay2" from the library (connected to SpeechLibrary::completed).
    void onCompletion(unsigned message, unsigned long user);

private:
    void pauseRunningMusic();

    horalux::platform::SpeechEngine &m_library;
    const ClockSettings &m_settings;
    AudioPlayer *m_alarmPlayer;
    AudioPlayer *m_musicPlayer;
    unsigned m_anaPlay1;
    unsigned m_anaPlay2;
    H_AQTKDA m_timeVoice = nullptr;
    H_AQTKDA m_countVoice = nullptr;
    // Each Play gets its own number as the completion's user value, so that a
    // completion of an instance given up after the bounded wait cannot release
    // the next one.
    unsigned long m_timeTicket = 0;
    unsigned long m_countTicket = 0;
    unsigned long m_nextTicket = 1;
    // Hour * 60 + minute of the last spoken time signal; -1: none yet.
    int m_lastAnnounced = -1;
    bool m_waitingForCount = false;
};
