#pragma once

// Stand-ins for the players, the system sound, the beeper and the speech
// engine the clock is handed. They record what they are asked, make no sound
// (no GStreamer, no speech library), and a sound or voice they play lasts
// until the test ends it with finish(), so the logic around the end of a
// sound is tested without waiting.
// Like the real ones they refuse files that do not exist; the files they
// accept are never read.

#include "media/AudioPlayer.h"
#include "platform/Beep.h"
#include "platform/SpeechLibrary.h"
#include "platform/SystemSound.h"

#include <QByteArray>
#include <QFileInfo>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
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
    void prepare() override { ++prepared; }

    // The playing sound reached its end.
    void finish() { m_playing = false; }

    QStringList started; // the files that started, in order
    int prepared = 0;    // calls of prepare()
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

// The speech library as SpeechEngine describes it, completing in the test's
// own time: a voice speaks until finish() ends it, and its completion is
// emitted right there, synchronously. Like the real library, a stopped voice
// still completes: at the next finish() or when the announcer waits for its
// release (the real wait serves events, where that completion arrives).
// No Q_OBJECT: it only emits the base class's signal.
class FakeSpeech : public horalux::platform::SpeechEngine {
public:
    struct PlayCall {
        H_AQTKDA instance = nullptr;
        QString text; // the UTF-8 bytes as handed to the library
        int speed = 0;
        unsigned message = 0;
        unsigned long user = 0;
    };

    // The real library is bound on this first question: asked counts them.
    bool isLoaded() const override
    {
        ++asked;
        return loaded;
    }

    H_AQTKDA create() override
    {
        if (!loaded)
            return nullptr;
        // Only ever compared, never dereferenced: a counter makes distinct handles.
        const auto instance = reinterpret_cast<H_AQTKDA>(std::uintptr_t(m_nextHandle++));
        m_live.insert(instance, Voice{});
        return instance;
    }

    // Silent, as in the library: a voice released while speaking never completes.
    void release(H_AQTKDA instance) override { m_live.remove(instance); }

    int play(H_AQTKDA instance, const QByteArray &text, int speed, unsigned message,
             unsigned long user = 0) override
    {
        auto it = m_live.find(instance);
        if (it == m_live.end() || text.isEmpty())
            return AQTKDA_ERR_ARGUMENT;
        if (it->speaking)
            return AQTKDA_ERR_BUSY;
        if (playResult != AQTKDA_OK)
            return playResult;
        *it = Voice{true, false, message, user};
        plays.push_back({instance, QString::fromUtf8(text), speed, message, user});
        return AQTKDA_OK;
    }

    void stop(H_AQTKDA instance) override
    {
        auto it = m_live.find(instance);
        if (it == m_live.end())
            return;
        stops.push_back(instance);
        if (it->speaking)
            it->stopped = true;
    }

    bool waitUntilReleased(H_AQTKDA instance, int) override
    {
        const auto it = m_live.constFind(instance);
        if (it != m_live.cend() && it->stopped)
            finish(instance);
        return !m_live.contains(instance);
    }

    // The voice ends and its completion is emitted; false when it was not speaking.
    bool finish(H_AQTKDA instance)
    {
        auto it = m_live.find(instance);
        if (it == m_live.end() || !it->speaking)
            return false;
        const Voice done = *it;
        *it = Voice{};
        // The handler may release the instance: nothing of it is touched after this.
        emit completed(done.message, done.user);
        return true;
    }
    // The voice of the latest play ends.
    bool finishLatest() { return !plays.empty() && finish(plays.back().instance); }

    QStringList texts() const
    {
        QStringList all;
        for (const PlayCall &call : plays)
            all.append(call.text);
        return all;
    }
    int liveInstances() const { return int(m_live.size()); }
    bool speaking(H_AQTKDA instance) const { return m_live.value(instance).speaking; }

    bool loaded = false;
    mutable int asked = 0; // calls of isLoaded()
    int playResult = AQTKDA_OK;     // anything else: play() refuses with it
    std::vector<PlayCall> plays;    // every accepted play, in order
    std::vector<H_AQTKDA> stops;    // every stop of a live instance

private:
    struct Voice {
        bool speaking = false;
        bool stopped = false;
        unsigned message = 0;
        unsigned long user = 0;
    };

    QHash<H_AQTKDA, Voice> m_live;
    std::uintptr_t m_nextHandle = 1;
};

} // namespace horalux::test
