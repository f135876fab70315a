/*
 * Turns elapsed monotonic time into owed 250 ms heartbeat calls and times the next wake.
 */
#include "IdleRhythm.h"

#include <algorithm>

int IdleRhythm::takeBeats(qint64 ms)
{
    // At 600 ms after the last beat, due is 2 and the last beat moves 500 ms on.
    const qint64 due = (ms - m_lastBeatMs) / BeatMs;
    if (due < 1) {
        m_lastBeatMs = ms;
        return 1;
    }
    m_lastBeatMs += due * BeatMs;
    return int(std::min<qint64>(due, 1 << 30));
}

qint64 IdleRhythm::nextWakeIn(qint64 ms, int msInSecond, int beatsToEvent) const
{
    qint64 wait = 1000 - std::clamp(msInSecond, 0, 999) + SecondMarginMs;
    if (beatsToEvent > 0)
        wait = std::min(wait, m_lastBeatMs + qint64(beatsToEvent) * BeatMs - ms);
    return std::max<qint64>(wait, 0);
}
