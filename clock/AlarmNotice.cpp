/*
 * Shows the alarm as desktop notices and removes them again. The constructor ties ClockState's
 * sounding signal to soundingChanged, which shows a critical notice under the key Ringing when
 * sounding starts and closes that key when it stops. The notifications' action signal calls the
 * stop callback only for the stop action on that same key. missed posts its own notice under the
 * key Missed, with no action, which soundingChanged never closes. The settings are held by
 * reference, so each notice takes the alarm time and message that are current when it is shown.
 */
#include "AlarmNotice.h"

#include "ClockSettings.h"
#include "ClockState.h"
#include "platform/DesktopNotifications.h"

namespace {

const QString Ringing = QStringLiteral("alarm");
const QString Missed = QStringLiteral("missed");
const QString StopAction = QStringLiteral("stop");

// Two digits each, zero-padded: hour 7, minute 5 give "07:05".
QString hhnn(int hour, int minute)
{
    return QStringLiteral("%1:%2").arg(hour, 2, 10, QLatin1Char('0')).arg(minute, 2, 10, QLatin1Char('0'));
}

} // namespace

AlarmNotice::AlarmNotice(DesktopNotifications &notifications, const ClockState &state, const ClockSettings &settings,
                         std::function<void()> stopAlarm, QObject *parent)
    : QObject(parent), m_notifications(notifications), m_settings(settings), m_stopAlarm(std::move(stopAlarm))
{
    connect(&state, &ClockState::alarmSoundingChanged, this, &AlarmNotice::soundingChanged);
    connect(&notifications, &DesktopNotifications::actionInvoked, this,
            [this](const QString &key, const QString &action) {
                // The stop callback may be empty; the check keeps an empty std::function from
                // being called.
                if (key == Ringing && action == StopAction && m_stopAlarm)
                    m_stopAlarm();
            });
}

QString AlarmNotice::summary(int hour, int minute) { return QStringLiteral("アラーム ") + hhnn(hour, minute); }

QString AlarmNotice::missedSummary(int hour, int minute)
{
    return summary(hour, minute) + QStringLiteral("（未確認）");
}

void AlarmNotice::soundingChanged(bool sounding)
{
    if (!sounding) {
        m_notifications.close(Ringing);
        return;
    }
    DesktopNotifications::Notice notice;
    // The time comes from the settings, unlike missed, which gets the hour and minute from its
    // caller.
    notice.summary = summary(m_settings.hour, m_settings.min);
    notice.body = m_settings.scdmsg;
    notice.icon = QStringLiteral("horalux");
    notice.actions = {StopAction, QStringLiteral("停止")};
    notice.urgency = DesktopNotifications::Critical;
    notice.timeoutMs = 0;
    m_notifications.show(Ringing, notice);
}

void AlarmNotice::missed(int hour, int minute)
{
    DesktopNotifications::Notice notice;
    notice.summary = missedSummary(hour, minute);
    notice.body = m_settings.scdmsg;
    notice.icon = QStringLiteral("horalux");
    notice.urgency = DesktopNotifications::Critical;
    notice.timeoutMs = 0;
    // A different key from Ringing, so this notice stays after the alarm stops sounding.
    m_notifications.show(Missed, notice);
}
