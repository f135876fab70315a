#pragma once

// Beep stand-in: a sine tone of the given frequency and length from
// audiotestsrc into HORALUX_AUDIO_SINK. Unlike the Windows call it returns at
// once; a tone asked for while another still sounds replaces it, so quick
// calls never pile up into one long tone.

#include <QByteArray>
#include <QObject>

#include <memory>

namespace horalux::platform {

class SoundPipeline;

// What the clock asks of the beeper; BeepTone is the real one, tests hand in
// their own.
class ToneOutput {
public:
    virtual ~ToneOutput() = default;
    // Beep(frequency, duration); see BeepTone::beep.
    virtual bool beep(unsigned frequencyHz, unsigned durationMs) = 0;
    virtual void stop() = 0;
};

class BeepTone : public QObject, public ToneOutput {
    Q_OBJECT

public:
    // The frequency range Windows accepts.
    static constexpr unsigned kMinFrequencyHz = 37;
    static constexpr unsigned kMaxFrequencyHz = 32767;

    explicit BeepTone(QObject *parent = nullptr);
    ~BeepTone() override;

    // false for a frequency outside 37..32767 Hz or when no sound can be made;
    // a length of 0 ms sounds nothing and is true.
    bool beep(unsigned frequencyHz, unsigned durationMs) override;
    void stop() override;
    bool isSounding() const;

    // Where the sound goes: a GStreamer sink description, by default
    // HORALUX_AUDIO_SINK (empty = the desktop's audio).
    void setSinkDescription(const QByteArray &description) { m_sinkDescription = description; }

signals:
    void started(unsigned frequencyHz, unsigned durationMs);
    // The tone played to its end (not when it was replaced or stopped).
    void finished();

private:
    QByteArray m_sinkDescription;
    std::unique_ptr<SoundPipeline> m_tone;
};

// One beeper for the process (GUI thread, created on first use): main hands
// it to the clock, tests share it with the clock they build.
BeepTone &beeper();

} // namespace horalux::platform
