#pragma once

#include <QPixmap>
#include <QString>
#include <QStringList>

struct ClockServices;
struct ClockSettings;
class TDx8Player;
class TOptionDlg;
class TShellLink;
namespace horalux::platform {
class RegistryRoot;
}

// The folders the file dialogs last took a file of each kind from, where the
// settings store has no value for the kind (its layout is fixed); they last
// while the clock runs.
struct RecentFolders {
    QString signalSound;    // time-signal sounds: the browse button and the history page
    QString alarmSound;     // alarm sounds, likewise
    QString searchedFolder; // the playlist's folder search
};

// What the settings dialog needs of the clock window. The clock window
// implements it; the dialog, its fill and its copy-back reach the clock only
// through it.
class TOptionHost {
public:
    virtual ~TOptionHost() = default;

    // The clock's time and sounds (the dialog's trials and its alarm-time rules).
    virtual const ClockServices &services() const = 0;

    // The settings in memory and the two sound-file histories.
    virtual ClockSettings &optionSettings() = 0;
    virtual QStringList &signalSoundHistory() = 0;
    virtual QStringList &alarmSoundHistory() = 0;
    // Outlives each dialog: the next one opens its file dialogs there.
    virtual RecentFolders &recentFolders() = 0;

    // The clock's on/off boxes: NewCheckBox1 (time signal), NewCheckBox2 (alarm).
    virtual bool timeSignalBox() const = 0;
    virtual void setTimeSignalBox(bool on) = 0;
    virtual bool alarmBox() const = 0;
    virtual void setAlarmBox(bool on) = 0;

    // Machine and library facts probed at start.
    virtual int osLevel() const = 0;
    virtual int colorDepth() const = 0;
    virtual bool speechLoaded() const = 0;

    // The Startup shortcut: the clock's shortcut helper and executable.
    virtual TShellLink &shellLink() = 0;
    virtual QString executablePath() const = 0;

    // Trials: the spoken time, and the alarm player Dx8Player1.
    virtual void speakTime(int hour, int minute) = 0;
    virtual TDx8Player &alarmPlayer() = 0;

    // The layered-window operation on the clock window (live preview).
    virtual void setLayeredAttributes(int alpha, bool clickThrough, bool enable) = 0;
    // The help page with an anchor ("#Option").
    virtual void openHelp(const QString &suffix) = 0;
    // A 16 × 16 button glyph: image n of the clock's image list on the
    // button-face colour.
    virtual QPixmap glyph(int imageIndex) const = 0;
    // The local-machine root that holds the time-zone list.
    virtual horalux::platform::RegistryRoot &localMachine() = 0;

    // The dialog being created (non-null) and destroyed (null): the clock
    // publishes it and keeps DialogOpen set in between.
    virtual void optionDialogChanged(TOptionDlg *dialog) = 0;

    // Applied after OK, in this order, once the settings are copied back.
    // The font size goes to an existing title strip at once.
    virtual void applyTitleStripFontSize(int size) = 0;
    virtual void applyTopMostRule(bool forced) = 0;
    // The window layout for the cities.
    virtual void applyCityLayout() = 0;
    // The current-time button's hint, when the count timer is shown.
    virtual void refreshCountTimerHint() = 0;
    // The colour scheme re-applied and the face fully redrawn.
    virtual void reapplySchemeAndRedraw() = 0;
};
