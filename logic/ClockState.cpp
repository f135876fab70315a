#include "ClockState.h"

// Each setter tells only of a change: the tick writes the same values ten
// times a second, and the widgets must not be touched for nothing.

void ClockState::setCountMode(int mode)
{
    if (mode == m_countMode)
        return;
    m_countMode = mode;
    emit countModeChanged(mode);
}

void ClockState::setTimeSignalOn(bool on)
{
    if (on == m_timeSignalOn)
        return;
    m_timeSignalOn = on;
    emit switchesChanged();
}

void ClockState::setAlarmOn(bool on)
{
    if (on == m_alarmOn)
        return;
    m_alarmOn = on;
    emit switchesChanged();
}

void ClockState::setAlarmSounding(bool sounding)
{
    if (sounding == m_alarmSounding)
        return;
    m_alarmSounding = sounding;
    emit alarmSoundingChanged(sounding);
}

void ClockState::setPanelShown(bool shown)
{
    if (shown == m_panelShown)
        return;
    m_panelShown = shown;
    emit panelChanged();
}

void ClockState::setPanelCaption(const QString &caption)
{
    if (caption == m_panelCaption)
        return;
    m_panelCaption = caption;
    emit panelChanged();
}

void ClockState::setPanelHint(const QString &hint)
{
    if (hint == m_panelHint)
        return;
    m_panelHint = hint;
    emit panelChanged();
}

void ClockState::setPanelColor(TColor color)
{
    if (color == m_panelColor)
        return;
    m_panelColor = color;
    emit panelChanged();
}
