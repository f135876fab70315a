#pragma once

#include "TimeEvents.h"

class TVennicClockDlg;

// The clock window as the time events see it, besides the clock's state: the
// screen saver and cursor, the panel's width and opening, the music's text,
// the counters, the current-time button's hint and the settings dialog.
class TimeEventsWindowHost : public TimeEventsHost {
public:
    explicit TimeEventsWindowHost(TVennicClockDlg &window) : m_window(window) {}

    bool screenSaverRunning() const override;
    void moveCursorTo(QPoint screenPos) override;
    int stripCharLimit() const override;

    bool panelOpen() const override;
    QString musicHint() const override;

    int runSeconds() const override;
    void setRunSeconds(int seconds) override;
    int shownSeconds() const override;
    void setShownSeconds(int seconds) override;
    void setSwitchButtonHint(const QString &hint) override;

    bool settingsDialogOpen() const override;
    void showSignalTestState(bool soundPlaying) override;
    void showAlarmTestState(bool alarmOpen) override;
    void alarmMissed(int hour, int minute) override;

private:
    TVennicClockDlg &m_window;
};

#include <QObject>
#include <QWidget>
#include <functional>

