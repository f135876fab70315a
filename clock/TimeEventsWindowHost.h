#pragma once

#include "TimeEvents.h"

class TVennicClockDlg;

// The clock window as the time events see it: its on/off boxes, the bottom
// panel, the centre box's modes and counters.
class TimeEventsWindowHost : public TimeEventsHost {
public:
    explicit TimeEventsWindowHost(TVennicClockDlg &window) : m_window(window) {}

    bool timeSignalChecked() const override;
    bool alarmChecked() const override;
    bool screenSaverRunning() const override;
    void moveCursorTo(QPoint screenPos) override;
    int stripCharLimit() const override;

    QString panelCaption() const override;
    void setPanelCaption(const QString &caption) override;
    void setPanelHint(const QString &hint) override;
    void setPanelFontColor(TColor color) override;
    bool panelVisible() const override;
    void showPanel() override;
    void hidePanel() override;
    bool panelOpen() const override;
    QString musicHint() const override;

    int countMode() const override;
    void setCountMode(int mode) override;
    int runSeconds() const override;
    void setRunSeconds(int seconds) override;
    int shownSeconds() const override;
    void setShownSeconds(int seconds) override;
    void setSwitchButtonHint(const QString &hint) override;

    bool settingsDialogOpen() const override;
    void showSignalTestState(bool soundPlaying) override;
    void showAlarmTestState(bool alarmOpen) override;

private:
    TVennicClockDlg &m_window;
};

#include <QObject>
#include <QWidget>
#include <functional>

