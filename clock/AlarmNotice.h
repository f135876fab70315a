#pragma once

#include <QObject>

#include <functional>

class ClockState;
class DesktopNotifications;
struct ClockSettings;

// The alarm on the desktop's notifications, so that it reaches the user
// while the clock is hidden, see-through or behind other windows: while it
// sounds, a critical notice with the alarm time and the whole schedule text,
// whose "停止" stops sound and beeps; it goes when the alarm ends. An alarm
// the machine slept through is reported the same way.
class AlarmNotice : public QObject {
    Q_OBJECT
public:
    AlarmNotice(DesktopNotifications &notifications, const ClockState &state, const ClockSettings &settings,
                std::function<void()> stopAlarm, QObject *parent = nullptr);

    static QString summary(int hour, int minute);
    static QString missedSummary(int hour, int minute);

    void missed(int hour, int minute);

private:
    void soundingChanged(bool sounding);

    DesktopNotifications &m_notifications;
    const ClockSettings &m_settings;
    std::function<void()> m_stopAlarm;
};
