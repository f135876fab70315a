#pragma once

// The facilities the clock's code uses besides Qt, each behind a small
// interface: main builds the real ones and hands them in, tests hand in
// fakes. Nothing in the clock reaches for a process-wide one itself.

class TimeSource;
namespace horalux::platform {
class SoundOutput;
class ToneOutput;
} // namespace horalux::platform

struct ClockServices {
    // Local time and a monotonic clock.
    const TimeSource &time;
    // sndPlaySoundA: the time signal, the notification sound.
    horalux::platform::SoundOutput &sound;
    // Beep: the alarm's beeps.
    horalux::platform::ToneOutput &beeper;
};
