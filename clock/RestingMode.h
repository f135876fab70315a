#pragma once

// The clock's resting mode, in one place. While nothing can change but the
// time, the 100 ms tick and the heartbeat stop; one wake a second (sooner when
// the date/time flip or the strip's rotation is due) advances the face and the
// strip by the beats that passed, their changed rows going straight to the
// screen. Input anywhere, a move or new title of the watched window, or a file
// message ends it. Owns the rhythm, the wake timer, the input watch and the
// quiet connection its questions go over.

#include "IdleRhythm.h"

#include <QElapsedTimer>
#include <QObject>

#include <memory>

class InputWatch;
class TimeSource;
class WakeTimer;
namespace X11Desktop {
class Desktop;
}

// What the resting mode asks of the clock window.
class RestingHost {
public:
    virtual ~RestingHost() = default;
    // The last step changed nothing, and nothing but the time can change.
    virtual bool mayRest() = 0;
    // The window's own tick and heartbeat: stopped while resting.
    virtual void setTicking(bool ticking) = 0;
    // The window whose moves and titles must end the rest (0: none).
    virtual unsigned long windowToWatch() = 0;
    // Asked once the watch is armed: whether what it watches stayed as it was.
    virtual bool stillSettled() = 0;
    // The face's direct output and the strip's quiet way, for the rest.
    virtual void restBegins(bool watchArmed) = 0;
    virtual void restEnds() = 0;
    // One wake: that many beats of the heartbeat passed since the last.
    virtual void advanceBeats(int beats) = 0;
    // Beats until something besides the seconds changes (0: nothing due).
    virtual int beatsToNextEvent() const = 0;
    // Woken by input: react now, not at the next tick.
    virtual void reactToInput() = 0;
};

class RestingMode : public QObject {
    Q_OBJECT
public:
    RestingMode(RestingHost &host, X11Desktop::Desktop &desktop, const TimeSource &time, QObject *parent = nullptr);
    ~RestingMode() override;

    bool resting() const { return m_resting; }
    // Inside a wake the face's rows wait for the strip's; both go out at its end.
    bool inWake() const { return m_inWake; }

    // Each awake tick: rests once the rhythm has seen enough quiet steps.
    // allowed: the window is shown and not closing.
    void consider(bool allowed);
    // Ends the rest; input: the window reacts at once.
    void leave(bool input);

private:
    void enter();
    void wake();
    void scheduleWake();
    void askPointerAhead();

    RestingHost &m_host;
    X11Desktop::Desktop &m_desktop;
    const TimeSource &m_time;
    InputWatch *m_watch;
    std::unique_ptr<WakeTimer> m_timer;
    QElapsedTimer m_clock;
    IdleRhythm m_rhythm;
    bool m_resting = false;
    bool m_inWake = false;
};
