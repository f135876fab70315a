#include "TimeEvents.h"

#include "ClockSettings.h"
#include "ClockState.h"
#include "FaceDrawing.h"
#include "SpeechAnnouncer.h"
#include "TextBytes.h"
#include "TimeSource.h"
#include "media/AudioPlayer.h"
#include "platform/Beep.h"
#include "platform/MachineFacts.h"
#include "platform/SystemSound.h"

#include <QFileInfo>

#include <utility>

using horalux::platform::SoundOutput;

TimeEvents::TimeEvents(const ClockSettings &settings, ClockState &state, TimeEventsHost &host,
                       AudioPlayer &alarmPlayer, AudioPlayer &musicPlayer, SpeechAnnouncer &speech,
                       const ClockServices &services)
    : m_settings(settings),
      m_state(state),
      m_host(host),
      m_alarmPlayer(alarmPlayer),
      m_musicPlayer(musicPlayer),
      m_speech(speech),
      m_services(services)
{
}

void TimeEvents::tick()
{
    timeEvents();
    if (BeepActive)
        beepStep();
    countAnnouncement();
    prepareAhead();
}

void TimeEvents::prepareAhead()
{
    if (!m_state.timeSignalOn())
        return;
    const QTime time = m_services.time.now().time();
    if (time.second() < 60 - kPrepareSeconds)
        return;
    // The coming minute as timeSignal() will see it: a voice on the spoken
    // interval's minutes when the library is there (asking loads it), else
    // the sound on the hour. The voice plays through GStreamer too.
    const int minute = (time.minute() + 1) % 60;
    const int step = SpeechAnnouncer::intervalMinutes(m_settings.jhotype);
    const bool voice = step != 0 && minute % step == 0 && m_speech.isAvailable();
    if (voice || minute == 0)
        m_services.sound.prepare();
}

bool TimeEvents::signalDue(int minute, int second) const
{
    if (second == 0)
        return true;
    // The previous tick saw the minute before: the boundary was crossed, only
    // late (in real seconds: a fast clock's ticks lie that many more apart).
    return lastMinute == (minute + 59) % 60 && second <= kLateSignalSeconds * m_services.time.rate();
}

bool TimeEvents::signalsAt(int minute) const
{
    // The interval first, as in timeSignal: without one the speech library stays unloaded.
    if (SpeechAnnouncer::intervalIndex(m_settings.jhotype) != 0 && m_speech.isAvailable())
        return minute % SpeechAnnouncer::intervalMinutes(m_settings.jhotype) == 0;
    return minute == 0;
}

void TimeEvents::fastClockSignal(qint64 localMs, qint64 seenLocalMs, qint64 monoMs)
{
    // A fast clock's tick can step over minutes: of the minute starts passed
    // since the last tick, and not later than the rule allows, the latest one
    // that has a signal gives it.
    constexpr qint64 kMinuteMs = 60 * 1000;
    const qint64 lateMs = qint64(kLateSignalSeconds) * 1000 * m_services.time.rate();
    const qint64 latest = localMs - localMs % kMinuteMs;
    for (qint64 start = latest; start > seenLocalMs && localMs - start <= lateMs; start -= kMinuteMs) {
        const int minute = int(start / kMinuteMs % 60);
        if (signalsAt(minute)) {
            timeSignal(int(start / (60 * kMinuteMs) % 24), minute, monoMs - (localMs - start));
            return;
        }
    }
}

namespace {

// Local date and time as one count of milliseconds (no zone is asked).
qint64 localMsOf(const QDateTime &t)
{
    constexpr qint64 kDayMs = 24 * 3600 * 1000;
    return t.date().toJulianDay() * kDayMs + t.time().msecsSinceStartOfDay();
}

// The first moment (ms since the epoch) at which the local time of like's
// zone reads day and time: the earlier of two when summer time ends over it,
// the end of the gap when summer time skips it.
qint64 firstMomentAt(QDateTime like, QDate day, QTime time)
{
    constexpr qint64 kDayMs = 24 * 3600 * 1000;
    auto at = [&like](qint64 ms) -> const QDateTime & {
        like.setMSecsSinceEpoch(ms);
        return like;
    };
    auto before = [&](qint64 ms) {
        const QDateTime &t = at(ms);
        return t.date() < day || (t.date() == day && t.time() < time);
    };
    // The zone's offsets a day before and a day after: a change that day lies between.
    const qint64 asUtc = QDateTime(day, time, Qt::UTC).toMSecsSinceEpoch();
    qint64 lo = asUtc - at(asUtc - kDayMs).offsetFromUtc() * 1000LL;
    qint64 hi = asUtc - at(asUtc + kDayMs).offsetFromUtc() * 1000LL;
    if (lo > hi)
        std::swap(lo, hi);
    for (const qint64 ms : {lo, hi}) {
        const QDateTime &t = at(ms);
        if (t.date() == day && t.time() == time)
            return ms;
    }
    // Skipped: halve to the first second past it (changes fall on whole seconds).
    while (hi - lo > 1000) {
        const qint64 mid = lo + (hi - lo) / 2000 * 1000;
        if (before(mid))
            lo = mid;
        else
            hi = mid;
    }
    return hi;
}

} // namespace

void TimeEvents::timeEvents()
{
    const QDateTime now = m_services.time.now();
    const QTime time = now.time();
    const int minute = time.minute();
    const qint64 localMs = localMsOf(now);
    const qint64 monoMs = m_services.time.monotonicMs();
    // Local readings, so that no zone is asked ten times a second: summer
    // time starting reads as a jump, which costs one look at the alarm and
    // lets the next signal come sooner, nothing more.
    const qint64 step = m_seen.isValid() ? localMs - m_seenLocalMs : 0;
    if (m_seen.isValid() && step - (monoMs - m_seenMonoMs) > kSleepJumpMs)
        m_signalled = false; // the monotonic clock stood still while the machine slept
    const bool newMinute = minute != lastMinute;
    if (newMinute || step > kSleepJumpMs) {
        // Asked when a minute turns, where the alarm needs it, not ten times a
        // second: it costs a round trip to the X server.
        screenSaverRunning = m_host.screenSaverRunning();
        if (newMinute && m_state.timeSignalOn()) {
            if (m_services.time.rate() > 1 && step > 0 && m_seen.isValid())
                fastClockSignal(localMs, m_seenLocalMs, monoMs);
            else if (signalDue(minute, time.second()))
                timeSignal(time.hour(), minute, monoMs - (time.second() * 1000 + time.msec()));
        }
        alarmEvents(now);
        lastMinute = minute;
    }
    m_seen = now;
    m_seenLocalMs = localMs;
    m_seenMonoMs = monoMs;
    followAlarm();
}

void TimeEvents::timeSignal(int hour, int minute, qint64 minuteStartMono)
{
    if (m_signalled && minuteStartMono - m_signalMinuteMono < kSignalSpacingMs)
        return;
    m_signalled = true;
    m_signalMinuteMono = minuteStartMono;
    // The interval first: without a spoken one the speech library is never loaded.
    if (SpeechAnnouncer::intervalIndex(m_settings.jhotype) != 0 && m_speech.isAvailable())
        m_speech.spokenTimeSignal(hour, minute);
    else if (minute == 0)
        playSoundFile(m_settings.soundpath, false);
}

void TimeEvents::alarmEvents(const QDateTime &now)
{
    const QTime at(m_settings.hour, m_settings.min);
    if (!m_state.alarmOn() || m_settings.almpath.isEmpty() || !at.isValid())
        return;
    const qint64 nowMs = now.toMSecsSinceEpoch();
    // Seen up to the last tick; the first tick sees its own minute.
    const qint64 seenMs = m_seen.isValid() ? m_seen.toMSecsSinceEpoch()
                                           : nowMs - (now.time().second() * 1000 + now.time().msec()) - 1;
    // The alarm's latest moment up to now: today's, else yesterday's.
    QDate day = now.date();
    qint64 alarmMs = firstMomentAt(now, day, at);
    if (alarmMs > nowMs) {
        day = day.addDays(-1);
        alarmMs = firstMomentAt(now, day, at);
    }
    if (alarmMs <= seenMs || alarmMs > nowMs)
        return;
    // Once a day, however the clock is set; a new alarm time is a new alarm.
    const AlarmDay done{day, m_settings.hour, m_settings.min};
    if (done == m_alarmDone)
        return;
    m_alarmDone = done;
    if (nowMs - alarmMs < kLateAlarmMs * m_services.time.rate())
        ringAlarm();
    else
        m_host.alarmMissed(m_settings.hour, m_settings.min);
}

void TimeEvents::ringAlarm()
{
    if (screenSaverRunning)
        m_host.moveCursorTo(QPoint(1, 1));
    playAlarmFile(m_settings.almpath);
    m_state.setPanelCaption(TextBytes::shorten(m_settings.scdmsg, m_host.stripCharLimit()));
    m_state.setPanelHint(m_settings.scdmsg);
    m_state.setPanelColor(kYellow);
    m_state.setAlarmSounding(true);
    // Only running music: Pause toggles, and music already paused (by
    // the user or a voice) would start playing under the alarm.
    if (m_musicPlayer.IsOpen() && m_musicPlayer.GetMode() == 2)
        m_musicPlayer.Pause();
    if (m_settings.beepSw)
        BeepActive = true;
}

void TimeEvents::wokeUp()
{
    // However short the sleep, the monotonic clock missed it.
    m_signalled = false;
    timeEvents();
}

void TimeEvents::stopAlarm()
{
    if (BeepActive) {
        BeepActive = false;
        beepPhase = false;
        beepCount = 0;
        groupCount = 0;
        m_services.beeper.stop();
    }
    if (!m_state.alarmSounding())
        return;
    if (m_alarmPlayer.IsOpen())
        m_alarmPlayer.Dx8Close();
    m_state.setPanelCaption(QString());
    followAlarm();
}

void TimeEvents::followAlarm()
{
    const bool dialogOpen = m_host.settingsDialogOpen();
    if (dialogOpen)
        m_host.showSignalTestState(m_services.sound.isPlaying());

    if (m_alarmPlayer.IsOpen()) {
        if (dialogOpen)
            m_host.showAlarmTestState(true);
        if (m_state.alarmSounding() && !m_state.panelShown() && !m_state.panelCaption().isEmpty())
            m_state.setPanelShown(true);
        if (m_alarmPlayer.GetMode() != 0)
            return; // still sounding
        m_alarmPlayer.Dx8Close();
        // The caption is the schedule text only after an alarm; after the
        // dialog's trial play it is the music's and stays.
        if (m_state.alarmSounding())
            m_state.setPanelCaption(QString());
    }
    if (dialogOpen)
        m_host.showAlarmTestState(false);

    if (m_state.panelShown() && !m_host.panelOpen()) {
        m_state.setPanelShown(false);
        m_state.setPanelCaption(QString());
    }

    if (m_state.alarmSounding()) {
        m_state.setPanelColor(kWhite);
        if (m_musicPlayer.IsOpen()) {
            const QString music = m_host.musicHint();
            const qsizetype bar = music.indexOf(QLatin1Char('|'));
            m_state.setPanelCaption(bar < 0 ? music : music.left(bar));
            m_state.setPanelHint(bar < 0 ? QString() : music.mid(bar + 1));
            if (m_musicPlayer.GetMode() == 1)
                m_musicPlayer.Pause(); // resumes
        }
    }
    m_state.setAlarmSounding(false);
}

void TimeEvents::beepStep()
{
    // Acts every second tick (200 ms): 9 groups of 3 beeps, each group
    // followed by one silent step.
    beepPhase = !beepPhase;
    if (!beepPhase)
        return;
    if (beepCount > 2) {
        beepCount = 0;
        if (groupCount > 7) {
            groupCount = 0;
            BeepActive = false;
            beepPhase = false;
        } else {
            ++groupCount;
        }
        return;
    }
    m_services.beeper.beep(kBeepHz, kBeepMs);
    ++beepCount;
}

void TimeEvents::countAnnouncement()
{
    // The count is read as hours, minutes and seconds here too: at 100 hours
    // it restarts as it does on the face, even while the box shows the date.
    if (m_state.countMode() == 2)
        splitCounters();
    const int shown = m_host.shownSeconds();
    if (m_state.countMode() != 2 || m_settings.timemax < 1 || shown < m_settings.timemax) {
        IntroSaid = false;
        introTicks = kIntroTicks;
        // After a restart of the count the set time is announced again, even
        // when it falls on the value announced last.
        lastAnnouncedSeconds = 0;
        return;
    }
    if (shown % 5 == 0 && shown != lastAnnouncedSeconds) {
        lastAnnouncedSeconds = shown;
        QString text;
        if (introTicks < kIntroTicks) {
            const Hms t = split(shown);
            text = SpeechAnnouncer::elapsedText(t.hours, t.minutes, t.seconds);
        } else {
            text = SpeechAnnouncer::introText(IntroSaid);
            introTicks = 0;
        }
        // The introduction interrupts a running announcement; a time does not.
        m_speech.speakOnCountVoice(text, introTicks == 0);
        IntroSaid = true;
    }
    ++introTicks;
}

void TimeEvents::playSoundFile(const QString &path, bool noInterrupt)
{
    if (m_services.sound.play(path, SoundOutput::Async | SoundOutput::NoStop))
        return;
    m_services.sound.play(QString(), SoundOutput::Async);
    if (!noInterrupt)
        m_services.sound.play(path, SoundOutput::Async);
}

bool TimeEvents::playAlarmFile(const QString &path)
{
    if (!QFileInfo::exists(path))
        return false;
    if (m_alarmPlayer.IsOpen())
        m_alarmPlayer.Dx8Close();
    if (!m_alarmPlayer.Open(path, true))
        return false;
    return m_alarmPlayer.Play();
}

void TimeEvents::trialPlay(const QString &path)
{
    if (m_alarmPlayer.IsOpen()) {
        m_alarmPlayer.Dx8Close();
        return;
    }
    if (QFileInfo::exists(path) && m_alarmPlayer.Open(path, true))
        m_alarmPlayer.Play();
}

void TimeEvents::switchButtonClick()
{
    switch (m_state.countMode()) {
    case 0:
        m_host.setShownSeconds(int(MachineFacts::uptimeMs() / 1000));
        m_host.setSwitchButtonHint(QStringLiteral("経過時間"));
        m_state.setCountMode(1);
        break;
    case 1:
        m_host.setShownSeconds(m_host.runSeconds());
        m_host.setSwitchButtonHint(countTimerHint(m_settings.timemax));
        m_state.setCountMode(2);
        break;
    default:
        m_host.setSwitchButtonHint(QStringLiteral("現在時刻"));
        m_state.setCountMode(0);
        break;
    }
}

void TimeEvents::switchButtonRightDown()
{
    if (m_state.countMode() != 2)
        return;
    m_host.setRunSeconds(0);
    m_host.setShownSeconds(0);
    IntroSaid = false;
}

void TimeEvents::checkBoxClick(bool signalBox)
{
    if (signalBox)
        m_services.sound.play(QString(), SoundOutput::Async);
    else if (m_alarmPlayer.IsOpen())
        m_alarmPlayer.Dx8Close();
}

TimeEvents::Hms TimeEvents::split(int seconds)
{
    Hms t;
    if (seconds < 0 || seconds / 3600 >= 100)
        return t;
    t.hours = seconds / 3600;
    t.minutes = (seconds % 3600) / 60;
    t.seconds = seconds % 60;
    return t;
}

TimeEvents::Hms TimeEvents::splitCounters(int &shownSeconds, int &runSeconds, int countMode)
{
    if (shownSeconds / 3600 < 100)
        return split(shownSeconds);
    shownSeconds = 0;
    if (countMode == 2)
        runSeconds = 0;
    return Hms{};
}

TimeEvents::Hms TimeEvents::splitCounters()
{
    int shown = m_host.shownSeconds();
    int run = m_host.runSeconds();
    const Hms t = splitCounters(shown, run, m_state.countMode());
    if (shown != m_host.shownSeconds())
        m_host.setShownSeconds(shown);
    if (run != m_host.runSeconds())
        m_host.setRunSeconds(run);
    return t;
}

QString TimeEvents::stripText(const Hms &t)
{
    QString text;
    if (t.hours > 0) {
        FaceDrawing::appendPadded(text, t.hours, 2);
        text += u':';
    }
    if (t.hours > 0 || t.minutes > 0) {
        FaceDrawing::appendPadded(text, t.minutes, 2);
        text += u':';
    }
    FaceDrawing::appendPadded(text, t.seconds, 2);
    return text;
}

QString TimeEvents::hintText(const Hms &t)
{
    QString text;
    if (t.hours > 0)
        text += QString::number(t.hours) + QStringLiteral("時間");
    if (t.minutes > 0)
        text += QString::number(t.minutes) + QStringLiteral("分");
    if (t.seconds > 0)
        text += QString::number(t.seconds) + QStringLiteral("秒");
    return text.isEmpty() ? QStringLiteral("なし") : text;
}

QString TimeEvents::hintText(int seconds) { return hintText(split(seconds)); }

bool TimeEvents::atRest() const
{
    if (m_state.alarmSounding() || BeepActive || m_alarmPlayer.IsOpen())
        return false;
    return m_state.countMode() != 2 || m_settings.timemax < 1 || m_host.shownSeconds() < m_settings.timemax;
}

QString TimeEvents::countTimerHint(int timemax) { return QStringLiteral("カウントタイマー\n") + hintText(timemax); }
