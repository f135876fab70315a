/*
 * Drives the clock's two speech voices through the speech engine. It builds the reading-tagged
 * texts, starts speech on the time voice or the count voice, and releases each instance when the
 * engine's completion arrives with the matching message and ticket. Starting a voice pauses music
 * whose mode is 2. A completion toggles music in mode 1 back on, unless the alarm player is open.
 * The time voice stops the count voice and blocks it, while an interrupting count announcement
 * first waits a bounded time for the old instance.
 */
#include "SpeechAnnouncer.h"

#include "ClockSettings.h"
#include "media/AudioPlayer.h"

#include <array>

using horalux::platform::SpeechLibrary;

SpeechAnnouncer::SpeechAnnouncer(horalux::platform::SpeechEngine &library, const ClockSettings &settings, AudioPlayer *alarmPlayer,
                                 AudioPlayer *musicPlayer, QObject *parent)
    : QObject(parent),
      m_library(library),
      m_settings(settings),
      m_alarmPlayer(alarmPlayer),
      m_musicPlayer(musicPlayer),
      m_anaPlay1(SpeechLibrary::registerMessage("AnaPlay1")),
      m_anaPlay2(SpeechLibrary::registerMessage("AnaPlay2"))
{
    // Every completion reaches onCompletion, which tells the voices apart by registered message
    // and ticket.
    connect(&m_library, &horalux::platform::SpeechEngine::completed, this, &SpeechAnnouncer::onCompletion);
}

SpeechAnnouncer::~SpeechAnnouncer()
{
    // Whatever still speaks goes silently; no completion can reach us after this.
    m_library.release(m_timeVoice);
    m_library.release(m_countVoice);
}

QString SpeechAnnouncer::timeText(int hour, int minute)
{
    // For example, timeText(9, 0) gives the hour tag and "です。" only, while timeText(9, 30) adds
    // the minute tag after a ";".
    QString text = QStringLiteral("<NUMK VAL=%1 COUNTER=じ>").arg(hour);
    if (minute != 0)
        text += QStringLiteral(";<NUMK VAL=%1 COUNTER=ふん>").arg(minute);
    return text + QStringLiteral("です。");
}

QString SpeechAnnouncer::elapsedText(int hours, int minutes, int seconds)
{
    QString text;
    // Zero parts are left out, so elapsedText(1, 0, 5) gives the hour tag and the seconds tag, and
    // elapsedText(0, 0, 0) gives an empty text.
    if (hours != 0)
        text += QStringLiteral("<NUMK VAL=%1 COUNTER=じかん>;").arg(hours);
    if (minutes != 0)
        text += QStringLiteral("<NUMK VAL=%1 COUNTER=ふん>;").arg(minutes);
    if (seconds != 0)
        text += QStringLiteral("<NUMK VAL=%1 COUNTER=びょー>").arg(seconds);
    return text;
}

QString SpeechAnnouncer::introText(bool repeated)
{
    return QStringLiteral("カウントタイマーの,けいかじかんを,おしらせし")
        + (repeated ? QStringLiteral("ています。") : QStringLiteral("ます。"));
}

// Mapping out-of-range values to 0 keeps the array index in intervalMinutes within 0..7.
int SpeechAnnouncer::intervalIndex(int jhotype) { return (jhotype >= 0 && jhotype <= 7) ? jhotype : 0; }

int SpeechAnnouncer::intervalMinutes(int jhotype)
{
    // "なし", "1", "5", "10", "15", "20", "30", "60"
    static constexpr std::array<int, 8> minutes{0, 1, 5, 10, 15, 20, 30, 60};
    // For example, jhotype 2 gives 5 minutes, and jhotype 9 falls back to index 0 and gives 0.
    return minutes[size_t(intervalIndex(jhotype))];
}

void SpeechAnnouncer::spokenTimeSignal(int hour, int minute)
{
    // Keyed on hour and minute: switching the signal off and on within the
    // hour must not swallow the next hour's announcement of the same minute.
    const int key = hour * 60 + minute;
    if (key == m_lastAnnounced)
        return;
    // The key is stored before the interval check, so a repeated key returns at once even while
    // the interval is 0.
    m_lastAnnounced = key;
    const int step = intervalMinutes(m_settings.jhotype);
    if (step == 0)
        return;
    // With a step of 15, minute 45 is spoken and minute 50 stays silent.
    if (minute % step == 0)
        speakTime(hour, minute);
}

bool SpeechAnnouncer::speakTime(int hour, int minute) { return speakOnTimeVoice(timeText(hour, minute)); }

void SpeechAnnouncer::pauseRunningMusic()
{
    // Pause toggles, so only a player in mode 2 is paused; onCompletion toggles it back from mode
    // 1.
    if (m_musicPlayer && m_musicPlayer->IsOpen() && m_musicPlayer->GetMode() == 2)
        m_musicPlayer->Pause();
}

bool SpeechAnnouncer::speakOnTimeVoice(const QString &text)
{
    // A time voice that is already speaking refuses the new text instead of queueing it.
    if (!isAvailable() || m_timeVoice)
        return false;
    // Its completion releases it later.
    if (m_countVoice)
        m_library.stop(m_countVoice);
    m_timeVoice = m_library.create();
    // Tickets only grow, so each play has a distinct user value that onCompletion can compare.
    m_timeTicket = m_nextTicket++;
    // A nonzero result from play counts as failure: the new instance is released and the handle is
    // cleared, so the call returns false.
    if (m_library.play(m_timeVoice, text.toUtf8(), kSpeed, m_anaPlay1, m_timeTicket) != 0) {
        m_library.release(m_timeVoice);
        m_timeVoice = nullptr;
    } else {
        pauseRunningMusic();
    }
    return m_timeVoice != nullptr;
}

bool SpeechAnnouncer::speakOnCountVoice(const QString &text, bool interrupt)
{
    // A tick that runs inside the wait below gets no second voice.
    if (!isAvailable() || m_timeVoice || m_waitingForCount)
        return false;
    if (m_countVoice) {
        // Without interrupt, a count voice that is still speaking refuses the new text.
        if (!interrupt)
            return false;
        H_AQTKDA old = m_countVoice;
        m_library.stop(old);
        m_waitingForCount = true;
        const bool released = m_library.waitUntilReleased(old, kInterruptWaitMs);
        m_waitingForCount = false;
        if (!released) {
            // The library never answered: give the instance up ourselves.
            m_library.release(old);
            // The handle is compared with old because it may have changed during the wait.
            if (m_countVoice == old)
                m_countVoice = nullptr;
        }
        // The time voice may have started while we waited; it has priority.
        if (m_timeVoice || m_countVoice)
            return false;
    }
    m_countVoice = m_library.create();
    m_countTicket = m_nextTicket++;
    if (m_library.play(m_countVoice, text.toUtf8(), kSpeed, m_anaPlay2, m_countTicket) != 0) {
        m_library.release(m_countVoice);
        m_countVoice = nullptr;
    } else if (interrupt) {
        // Only an interrupting announcement pauses the music.
        pauseRunningMusic();
    }
    return m_countVoice != nullptr;
}

void SpeechAnnouncer::onCompletion(unsigned message, unsigned long user)
{
    if (message == m_anaPlay1) {
        // A completion with another ticket, such as one for an instance given up after the wait,
        // is ignored so that it cannot release the current instance.
        if (!m_timeVoice || user != m_timeTicket)
            return;
        m_library.release(m_timeVoice);
        m_timeVoice = nullptr;
    } else if (message == m_anaPlay2) {
        if (!m_countVoice || user != m_countTicket)
            return;
        m_library.release(m_countVoice);
        m_countVoice = nullptr;
    } else {
        return;
    }
    // Music paused for the speech goes on, unless the alarm holds it.
    if (m_alarmPlayer && m_alarmPlayer->IsOpen())
        return;
    // Music in mode 1 is toggled back on by Pause.
    if (m_musicPlayer && m_musicPlayer->IsOpen() && m_musicPlayer->GetMode() == 1)
        m_musicPlayer->Pause();
}
