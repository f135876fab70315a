#include "RestingMode.h"

#include "TimeSource.h"
#include "WakeTimer.h"
#include "platform/InputWatch.h"
#include "platform/X11Desktop.h"

RestingMode::RestingMode(RestingHost &host, X11Desktop::Desktop &desktop, const TimeSource &time, QObject *parent)
    : QObject(parent),
      m_host(host),
      m_desktop(desktop),
      m_time(time),
      m_watch(new InputWatch(this)),
      m_timer(std::make_unique<WakeTimer>([this] { wake(); }))
{
    m_clock.start();
    connect(m_watch, &InputWatch::activity, this, [this] { leave(true); });
}

RestingMode::~RestingMode()
{
    // The pointer question must not outlive the connection it was sent on.
    m_desktop.dropAskedPointer();
}

void RestingMode::consider(bool allowed)
{
    if (m_resting || !m_watch->available() || !allowed)
        return;
    if (m_rhythm.tick(m_host.mayRest()))
        enter();
}

void RestingMode::enter()
{
    m_resting = true;
    m_host.setTicking(false);
    m_watch->arm(m_host.windowToWatch());
    // What changed while the watch was being set up would go unseen: look once more.
    if (!m_host.stillSettled()) {
        leave(false);
        return;
    }
    m_host.restBegins(m_watch->armed());
    m_rhythm.beatAt(m_clock.elapsed());
    askPointerAhead();
    scheduleWake();
}

void RestingMode::scheduleWake()
{
    m_timer->start(int(m_rhythm.nextWakeIn(m_clock.elapsed(), m_time.msInSecond(), m_host.beatsToNextEvent())));
}

void RestingMode::wake()
{
    if (!m_resting)
        return;
    const int beats = m_rhythm.takeBeats(m_clock.elapsed());
    m_inWake = true;
    {
        // The few questions of a resting clock go over the watch's own connection.
        X11Desktop::Desktop::AskOn quiet(m_desktop, m_watch->connection());
        const TimeSource::Held oneMoment;
        m_host.advanceBeats(beats);
    }
    // The face's rows and the strip's go out together.
    m_inWake = false;
    X11Desktop::flushPixels();
    m_watch->questionsDone();
    if (!m_host.mayRest()) {
        leave(false);
        return;
    }
    askPointerAhead();
    scheduleWake();
}

void RestingMode::askPointerAhead()
{
    // Only a warp moves the pointer without waking the clock: it is seen a
    // wake later, and no wake waits for the server's answer or is woken by it.
    m_desktop.askPointer(m_watch->unwatchedConnection());
}

void RestingMode::leave(bool input)
{
    m_rhythm.wake();
    if (!m_resting)
        return;
    m_resting = false;
    m_timer->stop();
    m_host.restEnds();
    // Awake, the pointer is asked afresh.
    m_desktop.dropAskedPointer();
    m_watch->disarm();
    m_host.setTicking(true);
    if (input)
        m_host.reactToInput();
}
