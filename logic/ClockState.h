#pragma once

// The clock's state that several parts read and write: what the centre box
// shows, the two on/off switches, the sounding alarm and the bottom panel's
// text. The logic writes it; the window's widgets follow its change signals
// instead of holding it themselves. Needs no window.

#include "Canvas.h"

#include <QObject>
#include <QString>

class ClockState : public QObject {
    Q_OBJECT
    // 0 current time ("現在時刻"), 1 system uptime, 2 count timer.
    Q_PROPERTY(int countMode READ countMode WRITE setCountMode NOTIFY countModeChanged)
    // NewCheckBox1 "時報" and NewCheckBox2 "アラーム".
    Q_PROPERTY(bool timeSignalOn READ timeSignalOn WRITE setTimeSignalOn NOTIFY switchesChanged)
    Q_PROPERTY(bool alarmOn READ alarmOn WRITE setAlarmOn NOTIFY switchesChanged)
    // The alarm fired and its schedule text is on the bottom panel.
    Q_PROPERTY(bool alarmSounding READ alarmSounding WRITE setAlarmSounding NOTIFY alarmSoundingChanged)
    // The bottom panel Panel1: shown, its caption, hint and font colour.
    Q_PROPERTY(bool panelShown READ panelShown WRITE setPanelShown NOTIFY panelChanged)
    Q_PROPERTY(QString panelCaption READ panelCaption WRITE setPanelCaption NOTIFY panelChanged)
    Q_PROPERTY(QString panelHint READ panelHint WRITE setPanelHint NOTIFY panelChanged)
    Q_PROPERTY(unsigned panelColor READ panelColor WRITE setPanelColor NOTIFY panelChanged)

public:
    static constexpr TColor kPanelWhite = 0xFFFFFF;

    using QObject::QObject;

    int countMode() const { return m_countMode; }
    bool timeSignalOn() const { return m_timeSignalOn; }
    bool alarmOn() const { return m_alarmOn; }
    bool alarmSounding() const { return m_alarmSounding; }
    bool panelShown() const { return m_panelShown; }
    const QString &panelCaption() const { return m_panelCaption; }
    const QString &panelHint() const { return m_panelHint; }
    TColor panelColor() const { return m_panelColor; }

    void setCountMode(int mode);
    void setTimeSignalOn(bool on);
    void setAlarmOn(bool on);
    void setAlarmSounding(bool sounding);
    void setPanelShown(bool shown);
    void setPanelCaption(const QString &caption);
    void setPanelHint(const QString &hint);
    void setPanelColor(TColor color);

signals:
    void countModeChanged(int mode);
    void switchesChanged();
    void alarmSoundingChanged(bool sounding);
    void panelChanged();

private:
    int m_countMode = 0;
    bool m_timeSignalOn = false;
    bool m_alarmOn = false;
    bool m_alarmSounding = false;
    bool m_panelShown = false;
    QString m_panelCaption;
    QString m_panelHint;
    TColor m_panelColor = kPanelWhite;
};
