#pragma once

#include <functional>

class QTimer;
typedef struct _GSource GSource;

// A single-shot timer for the wakes of a resting clock. When Qt's event
// loop runs on GLib's (as it does on the desktop), the wake is a GLib
// source of its own, dispatched straight to the callback: a QTimer's wake
// passes through Qt's timer list, its event delivery and a signal, and at
// one wake a second that code is most of what a resting clock touches.
// Elsewhere it is a precise QTimer.
class WakeTimer {
public:
    explicit WakeTimer(std::function<void()> wake);
    ~WakeTimer();
    WakeTimer(const WakeTimer &) = delete;
    WakeTimer &operator=(const WakeTimer &) = delete;

    // Calls the callback once, ms milliseconds from now (replacing any wake to come).
    void start(int ms);
    void stop();
    bool isActive() const;
    // Whether the wakes come from GLib's loop directly.
    bool direct() const { return m_source != nullptr; }

private:
    static int dispatch(GSource *source, int (*)(void *), void *);

    std::function<void()> m_wake;
    GSource *m_source = nullptr;
    QTimer *m_timer = nullptr;
    bool m_active = false;
};
