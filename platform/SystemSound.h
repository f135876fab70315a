#pragma once

// sndPlaySoundA stand-in on GStreamer: one system sound at a time per
// process, played asynchronously into HORALUX_AUDIO_SINK.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

namespace horalux::platform {

class SoundPipeline;

// What the clock asks of the system sound; SystemSound is the real one, tests
// hand in their own.
class SoundOutput {
public:
    // The SND_ flag values the clock passes.
    enum Flag : unsigned {
        Sync = 0x0000,
        Async = 0x0001,
        NoDefault = 0x0002,
        NoStop = 0x0010,
    };

    virtual ~SoundOutput() = default;
    // sndPlaySoundA(path, flags); see SystemSound::play.
    virtual bool play(const QString &path, unsigned flags) = 0;
    virtual void stop() = 0;
    virtual bool isPlaying() const = 0;
    // Sets up now what the first sound would set up as it starts (GStreamer),
    // so that a sound due in a moment starts on time.
    virtual void prepare() = 0;
};

class SystemSound : public QObject, public SoundOutput {
    Q_OBJECT

public:
    explicit SystemSound(QObject *parent = nullptr);
    ~SystemSound() override;

    // sndPlaySoundA(path, flags), always asynchronous:
    // - NoStop while a sound plays: false, nothing changes (with an empty path
    //   this is the "is a sound playing" question);
    // - empty path: stops the playing sound, true;
    // - otherwise the playing sound stops and the file starts; false when it is
    //   missing or cannot be played (no default sound is played instead).
    bool play(const QString &path, unsigned flags) override;
    void stop() override;
    bool isPlaying() const override;
    void prepare() override;

    // Where the sound goes: a GStreamer sink description, by default
    // HORALUX_AUDIO_SINK (empty = the desktop's audio).
    void setSinkDescription(const QByteArray &description) { m_sinkDescription = description; }

signals:
    void started(const QString &path);
    // The sound ended by itself (not when it was stopped or replaced).
    void finished();

private:
    QByteArray m_sinkDescription;
    std::unique_ptr<SoundPipeline> m_sound;
};

// One system sound for the process (GUI thread, created on first use): main
// hands it to the clock, tests share it with the clock they build.
SystemSound &systemSound();

} // namespace horalux::platform
