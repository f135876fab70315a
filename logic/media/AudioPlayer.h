#pragma once

// What the clock's logic asks of a player: the alarm's, the trial's and the
// music's. TDx8Player implements it; tests hand in their own.

#include <QString>

class AudioPlayer {
public:
    virtual ~AudioPlayer() = default;
    // Opens a file; fromStart rewinds it. True when it can be played.
    virtual bool Open(const QString &file, bool fromStart) = 0;
    virtual bool Play() = 0;
    // Toggles between paused and playing.
    virtual void Pause() = 0;
    virtual void Dx8Close() = 0;
    // 0 stopped or nothing open, 1 paused, 2 playing; 0 once a file ended.
    virtual int GetMode() = 0;
    virtual bool IsOpen() const = 0;
    // The open file's length and place in microseconds; -1 when not known.
    virtual qint64 lengthUs() { return -1; }
    virtual qint64 positionUs() { return -1; }
};
