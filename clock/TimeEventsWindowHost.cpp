/*
 * Answers the time events' questions from the clock window. Counters, the music hint and the panel
 * flag are read straight from the window's fields. The signal and alarm test states reach the
 * settings dialog only while one is open.
 */
#include "TimeEventsWindowHost.h"

#include "VennicClockDlg.h"
#include "media/MusicControl.h"
#include "options/OptionDlg.h"
#include "platform/X11Desktop.h"

#include <QCursor>
#include <QToolButton>

void TimeEventsWindowHost::alarmMissed(int hour, int minute) { m_window.AlarmMissed(hour, minute); }

bool TimeEventsWindowHost::screenSaverRunning() const { return m_window.services().desktop.screenSaverRunning(); }
// Moves the system pointer directly, in screen coordinates.
void TimeEventsWindowHost::moveCursorTo(QPoint screenPos) { QCursor::setPos(screenPos); }
// Eight pixels a character: a 400-pixel-wide window allows 50 characters.
int TimeEventsWindowHost::stripCharLimit() const { return m_window.width() / 8; }

bool TimeEventsWindowHost::panelOpen() const { return m_window.behaviour.PanelOpen; }
QString TimeEventsWindowHost::musicHint() const { return m_window.music->MusicHint; }

int TimeEventsWindowHost::runSeconds() const { return m_window.face.runSeconds; }
void TimeEventsWindowHost::setRunSeconds(int seconds) { m_window.face.runSeconds = seconds; }
int TimeEventsWindowHost::shownSeconds() const { return m_window.face.shownSeconds; }
void TimeEventsWindowHost::setShownSeconds(int seconds) { m_window.face.shownSeconds = seconds; }
void TimeEventsWindowHost::setSwitchButtonHint(const QString &hint) { m_window.SwitchButton2->setToolTip(hint); }

bool TimeEventsWindowHost::settingsDialogOpen() const { return m_window.OptionDlg != nullptr; }

void TimeEventsWindowHost::showSignalTestState(bool soundPlaying)
{
    // With no dialog open the state is dropped; a dialog opened later does not learn it from here.
    if (m_window.OptionDlg)
        m_window.OptionDlg->ShowSignalTestState(soundPlaying);
}

void TimeEventsWindowHost::showAlarmTestState(bool alarmOpen)
{
    if (m_window.OptionDlg)
        m_window.OptionDlg->ShowAlarmTestState(alarmOpen);
}
