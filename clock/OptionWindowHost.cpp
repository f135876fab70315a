/*
 * Forwards the settings dialog's questions and requests to the clock window: most members read or
 * write a field of TVennicClockDlg or call one of its methods. The host keeps two things of its
 * own. One is the recent-folder list. The other is a zone registry, built lazily on the first
 * localMachine() call and dropped when the dialog closes, so each dialog's registry is made from
 * the clock's time at that moment. optionDialogChanged() keeps the window's dialog pointer and
 * DialogOpen flag in step with the dialog's life.
 */
#include "OptionWindowHost.h"

#include "ImageList.h"
#include "SpeechAnnouncer.h"
#include "TimeEvents.h"
#include "TimeSource.h"
#include "TitleStripTracker.h"
#include "VennicClockDlg.h"
#include "options/PlayListEditor.h"
#include "platform/IcuZoneRegistry.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>

OptionWindowHost::OptionWindowHost(TVennicClockDlg &window) : m_window(window) {}
OptionWindowHost::~OptionWindowHost() = default;

ClockSettings &OptionWindowHost::optionSettings() { return m_window.settings; }
QStringList &OptionWindowHost::signalSoundHistory() { return m_window.SignalSoundHistory; }
QStringList &OptionWindowHost::alarmSoundHistory() { return m_window.AlarmSoundHistory; }
RecentFolders &OptionWindowHost::recentFolders() { return m_recentFolders; }
bool OptionWindowHost::timeSignalBox() const { return m_window.state().timeSignalOn(); }
void OptionWindowHost::setTimeSignalBox(bool on) { m_window.state().setTimeSignalOn(on); }
bool OptionWindowHost::alarmBox() const { return m_window.state().alarmOn(); }
void OptionWindowHost::setAlarmBox(bool on) { m_window.state().setAlarmOn(on); }
int OptionWindowHost::osLevel() const { return m_window.OsLevel; }
int OptionWindowHost::colorDepth() const { return m_window.ColorDepth; }
bool OptionWindowHost::speechLoaded() const { return m_window.speech && m_window.speech->isAvailable(); }
TShellLink &OptionWindowHost::shellLink() { return *m_window.ShellLink1; }
QString OptionWindowHost::executablePath() const { return m_window.executablePath(); }

// Without a speech engine the request is silently ignored.
void OptionWindowHost::speakTime(int hour, int minute)
{
    if (m_window.speech)
        m_window.speech->speakTime(hour, minute);
}

TDx8Player &OptionWindowHost::alarmPlayer() { return *m_window.Dx8Player1; }

void OptionWindowHost::setLayeredAttributes(int alpha, bool clickThrough, bool enable)
{
    m_window.SetLayeredAttributes(alpha, clickThrough, enable);
}

void OptionWindowHost::openHelp(const QString &suffix) { m_window.OpenHelp(suffix); }

// The picture is drawn at the corner, unscaled; a larger one is clipped to 16 × 16, and where it
// leaves pixels unpainted the button colour shows.
QPixmap OptionWindowHost::glyph(int imageIndex) const
{
    // 16 × 16 on the button face, the image list's picture drawn over it.
    QPixmap pm(16, 16);
    pm.fill(QApplication::palette().color(QPalette::Button));
    QPainter p(&pm);
    p.drawPixmap(0, 0, ImageList::picture(imageIndex));
    return pm;
}

const ClockServices &OptionWindowHost::services() const { return m_window.services(); }

horalux::platform::RegistryRoot &OptionWindowHost::localMachine()
{
    // Built on first use and kept until optionDialogChanged(nullptr), given the clock's own now in
    // milliseconds since the epoch, not the system's.
    if (!m_zones)
        m_zones = std::make_unique<horalux::platform::IcuZoneRegistry>(
            m_window.services().time.now().toMSecsSinceEpoch());
    return *m_zones;
}

void OptionWindowHost::optionDialogChanged(TOptionDlg *dialog)
{
    // Called with the dialog when it opens and with nullptr when it closes; the window's pointer
    // and DialogOpen flag follow it.
    m_window.OptionDlg = dialog;
    m_window.behaviour.DialogOpen = dialog != nullptr;
    // The playlist and history editor fills the dialog's panel.
    if (dialog)
        TPlayListEditor::Attach(*dialog, {m_window.folders.playDir, m_window.music});
    if (!dialog)
        m_zones.reset(); // the next dialog lists the zones near its own now
}

void OptionWindowHost::applyTitleStripFontSize(int size)
{
    if (m_window.titleStrip)
        m_window.titleStrip->setFontSize(size);
}

void OptionWindowHost::applyTopMostRule(bool forced) { m_window.TopMostRule(forced); }

void OptionWindowHost::applyCityLayout()
{
    // The cities take the new settings before the layout is worked out from them.
    m_window.cities.configure(m_window.settings);
    m_window.ApplyLayout();
}

void OptionWindowHost::refreshCountTimerHint()
{
    // Only in count mode 2 does the switch button carry the count timer's hint; in other modes its
    // tooltip is left untouched.
    if (m_window.state().countMode() == 2)
        m_window.SwitchButton2->setToolTip(TimeEvents::countTimerHint(m_window.settings.timemax));
}

void OptionWindowHost::reapplySchemeAndRedraw()
{
    // The scheme first, so that the redraw that follows uses its colours.
    m_window.ApplyColorScheme(m_window.settings.anacolorNo);
    m_window.DrawFace(true);
}
