#include "TimeEventsWindowHost.h"

#include "VennicClockDlg.h"
#include "media/MusicControl.h"
#include "options/OptionDlg.h"
#include "platform/X11Desktop.h"

#include <QCheckBox>
#include <QCursor>
#include <QMouseEvent>
#include <QToolButton>

bool TimeEventsWindowHost::timeSignalChecked() const { return m_window.NewCheckBox1->Checked(); }
bool TimeEventsWindowHost::alarmChecked() const { return m_window.NewCheckBox2->Checked(); }
bool TimeEventsWindowHost::screenSaverRunning() const { return m_window.services().desktop.screenSaverRunning(); }
void TimeEventsWindowHost::moveCursorTo(QPoint screenPos) { QCursor::setPos(screenPos); }
int TimeEventsWindowHost::stripCharLimit() const { return m_window.width() / 8; }

QString TimeEventsWindowHost::panelCaption() const { return m_window.Panel1->text(); }
void TimeEventsWindowHost::setPanelCaption(const QString &caption) { m_window.Panel1->setText(caption); }
void TimeEventsWindowHost::setPanelHint(const QString &hint) { m_window.Panel1->setToolTip(hint); }

void TimeEventsWindowHost::setPanelFontColor(TColor color)
{
    QPalette pal = m_window.Panel1->palette();
    pal.setColor(QPalette::WindowText, toQColor(color));
    m_window.Panel1->setPalette(pal);
}

// Shown or hidden as set, also while the window itself is not on screen.
bool TimeEventsWindowHost::panelVisible() const { return !m_window.Panel1->isHidden(); }

void TimeEventsWindowHost::showPanel()
{
    m_window.setFixedSize(m_window.layout.width, ClockLayout::BaseHeight + m_window.Panel1->height());
    m_window.Panel1->show();
}

void TimeEventsWindowHost::hidePanel()
{
    m_window.Panel1->hide();
    m_window.setFixedSize(m_window.layout.width, ClockLayout::BaseHeight);
    m_window.Panel1->setText(QString());
}

bool TimeEventsWindowHost::panelOpen() const { return m_window.behaviour.PanelOpen; }
QString TimeEventsWindowHost::musicHint() const { return m_window.music->MusicHint; }

int TimeEventsWindowHost::countMode() const { return m_window.CountMode; }
void TimeEventsWindowHost::setCountMode(int mode) { m_window.CountMode = mode; }
int TimeEventsWindowHost::runSeconds() const { return m_window.face.runSeconds; }
void TimeEventsWindowHost::setRunSeconds(int seconds) { m_window.face.runSeconds = seconds; }
int TimeEventsWindowHost::shownSeconds() const { return m_window.face.shownSeconds; }
void TimeEventsWindowHost::setShownSeconds(int seconds) { m_window.face.shownSeconds = seconds; }
void TimeEventsWindowHost::setSwitchButtonHint(const QString &hint) { m_window.SwitchButton2->setToolTip(hint); }

bool TimeEventsWindowHost::settingsDialogOpen() const { return m_window.OptionDlg != nullptr; }

void TimeEventsWindowHost::showSignalTestState(bool soundPlaying)
{
    if (m_window.OptionDlg)
        m_window.OptionDlg->ShowSignalTestState(soundPlaying);
}

void TimeEventsWindowHost::showAlarmTestState(bool alarmOpen)
{
    if (m_window.OptionDlg)
        m_window.OptionDlg->ShowAlarmTestState(alarmOpen);
}
