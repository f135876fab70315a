/*
 * Declares the adapter through which the settings dialog reaches the clock window. Each
 * TOptionHost override is answered from the window it holds by reference.
 */
#pragma once

#include "options/OptionHost.h"

#include <memory>

class TVennicClockDlg;
namespace horalux::platform {
class IcuZoneRegistry;
}

// The clock window as the settings dialog sees it.
class OptionWindowHost : public TOptionHost {
public:
    explicit OptionWindowHost(TVennicClockDlg &window);
    // Out of line, so that the unique_ptr can destroy IcuZoneRegistry, which is only
    // forward-declared here.
    ~OptionWindowHost() override;

    const ClockServices &services() const override;
    ClockSettings &optionSettings() override;
    QStringList &signalSoundHistory() override;
    QStringList &alarmSoundHistory() override;
    RecentFolders &recentFolders() override;
    bool timeSignalBox() const override;
    void setTimeSignalBox(bool on) override;
    bool alarmBox() const override;
    void setAlarmBox(bool on) override;
    int osLevel() const override;
    int colorDepth() const override;
    bool speechLoaded() const override;
    TShellLink &shellLink() override;
    QString executablePath() const override;
    void speakTime(int hour, int minute) override;
    TDx8Player &alarmPlayer() override;
    void setLayeredAttributes(int alpha, bool clickThrough, bool enable) override;
    void openHelp(const QString &suffix) override;
    QPixmap glyph(int imageIndex) const override;
    horalux::platform::RegistryRoot &localMachine() override;
    void optionDialogChanged(TOptionDlg *dialog) override;
    void applyTitleStripFontSize(int size) override;
    void applyTopMostRule(bool forced) override;
    void applyCityLayout() override;
    void refreshCountTimerHint() override;
    void reapplySchemeAndRedraw() override;

private:
    // Not owned: the window must outlive this host.
    TVennicClockDlg &m_window;
    // The zone list is built when a dialog asks for it, near the clock's now.
    std::unique_ptr<horalux::platform::IcuZoneRegistry> m_zones;
    // Kept by the host, not by a dialog, so the list lasts across dialogs for as long as the host
    // does.
    RecentFolders m_recentFolders;
};
