#pragma once

#include <QtGlobal>

// The rhythm of a resting clock. Once every part of the clock has been at
// rest for a second of 100 ms ticks, the tick and the 250 ms heartbeat stop
// and the clock wakes only when its picture or its time events can change:
// just after the next change of the wall-clock second, or at the heartbeat
// call that is due to flip the date and time box. Each wake makes up for the
// heartbeat calls that the 250 ms that passed stand for, so every count kept
// in heartbeat calls keeps its pace.
class IdleRhythm {
public:
    static constexpr int QuietTicks = 10;
    static constexpr int BeatMs = 250;
    // Woken this long after the second changed, never just before it.
    static constexpr int SecondMarginMs = 3;

    // One tick of the running clock: true once the clock may rest.
    bool tick(bool atRest)
    {
        m_quietTicks = atRest ? m_quietTicks + 1 : 0;
        return m_quietTicks >= QuietTicks;
    }
    // Something happened: the quiet starts over.
    void wake() { m_quietTicks = 0; }

    // The last heartbeat call was made at monotonic time ms.
    void beatAt(qint64 ms) { m_lastBeatMs = ms; }
    // Heartbeat calls due at monotonic time ms since the last one (at least
    // one: a wake always runs one); they count as made.
    int takeBeats(qint64 ms);
    // Milliseconds from monotonic time ms to the next wake: just after the
    // next wall-clock second (msInSecond: how far the current one is), or
    // at the heartbeat call beatsToEvent calls after the last (0: none).
    qint64 nextWakeIn(qint64 ms, int msInSecond, int beatsToEvent) const;

private:
    int m_quietTicks = 0;
    qint64 m_lastBeatMs = 0;
};
