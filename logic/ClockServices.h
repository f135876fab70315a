#pragma once

// The facilities the clock's code uses besides Qt, each behind a small
// interface: main builds the real ones and hands them in, tests hand in
// fakes. Nothing in the clock reaches for a process-wide one itself.

class TimeSource;
namespace horalux::platform {
class SoundOutput;
class ToneOutput;
} // namespace horalux::platform
namespace X11Desktop {
class Desktop;
}
class DesktopNotifications;

struct ClockServices {
    // Local time and a monotonic clock.
    const TimeSource &time;
    // sndPlaySoundA: the time signal, the notification sound.
    horalux::platform::SoundOutput &sound;
    // Beep: the alarm's beeps.
    horalux::platform::ToneOutput &beeper;
    // The desktop's facts (pointer, work area, foreground window, screen
    // saver) and window operations; "unknown" where there is no X11.
    X11Desktop::Desktop &desktop;
    // A native Wayland window: the compositor places and stacks it, so the
    // clock neither moves it, nor keeps its place, nor asks for on-top,
    // click-through or activation (the stored place stays for X11).
    bool nativeWayland = false;
    // The desktop's notifications (the alarm); none without a session bus.
    DesktopNotifications *notifications = nullptr;
};
