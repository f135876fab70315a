#pragma once

// Stand-ins for the players, the system sound and the beeper the clock is
// handed. They record what they are asked, make no sound (no GStreamer), and
// a sound they play lasts until the test ends it with finish(), so the logic
// around the end of a sound is tested without waiting.
// Like the real ones they refuse files that do not exist; the files they
// accept are never read.

#include "media/AudioPlayer.h"
#include "platform/Beep.h"
#include "platform/SystemSound.h"

#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <vector>

namespace horalux::test {

class FakePlayer : public AudioPlayer {
public:
    struct OpenCall {
        QString file;
        bool fromStart = false;
        bool operator==(const OpenCall &) const = default;
    };

    bool Open(const QString &file, bool fromStart) override
    {
        opens.push_back({file, fromStart});
        // A failed open leaves nothing open, as with the real player.
        m_open = QFileInfo::exists(file);
        m_mode = 0;
        m_file = m_open ? file : QString();
        return m_open;
    }
    // The real player answers true with nothing open too (and plays nothing).
    bool Play() override
    {
        if (m_open)
            m_mode = 2;
        return true;
    }
    void Pause() override
    {
        if (m_mode == 2)
            m_mode = 1;
        else if (m_mode == 1)
            m_mode = 2;
    }
    void Dx8Close() override
    {
        if (m_open)
            ++closes;
        m_open = false;
        m_mode = 0;
        m_file.clear();
    }
    int GetMode() override { return m_mode; }
    bool IsOpen() const override { return m_open; }

    // The file played to its end: stopped, but still open until closed.
    void finish()
    {
        if (m_mode == 2)
            m_mode = 0;
    }
    QString file() const { return m_file; }

    std::vector<OpenCall> opens; // every Open, refused ones too
    int closes = 0;              // closes of an open file

private:
    bool m_open = false;
    int m_mode = 0;
    QString m_file;
};

// sndPlaySoundA as SystemSound::play documents it.
class FakeSound : public horalux::platform::SoundOutput {
public:
    bool play(const QString &path, unsigned flags) override
    {
        if ((flags & NoStop) && m_playing)
            return false;
        m_playing = false;
        if (path.isEmpty())
            return true;
        if (!QFileInfo::exists(path))
            return false;
        started.append(path);
        m_playing = true;
        return true;
    }
    void stop() override { m_playing = false; }
    bool isPlaying() const override { return m_playing; }

    // The playing sound reached its end.
    void finish() { m_playing = false; }

    QStringList started; // the files that started, in order
private:
    bool m_playing = false;
};

class FakeBeeper : public horalux::platform::ToneOutput {
public:
    struct Tone {
        unsigned hz = 0;
        unsigned ms = 0;
        bool operator==(const Tone &) const = default;
    };

    bool beep(unsigned frequencyHz, unsigned durationMs) override
    {
        tones.push_back({frequencyHz, durationMs});
        return true;
    }
    void stop() override { ++stops; }

    std::vector<Tone> tones; // every beep, in order
    int stops = 0;
};

} // namespace horalux::test
