#pragma once

#include "CityFaces.h"
#include "ClockFace.h"
#include "ClockLayout.h"
#include "ClockServices.h"
#include "ClockState.h"
#include "FaceImage.h"
#include "ClockSettings.h"
#include "Folders.h"
#include "RestingMode.h"
#include "options/TimeZones.h"
#include "WindowBehaviour.h"
#include "controls/NewCheckBox.h"
#include "controls/SwitchButton.h"

#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <span>
#include <utility>
#include <vector>

class AlarmNotice;
class QAbstractButton;
class QActionGroup;
class QMenu;
class QVariantAnimation;
class QCheckBox;
class QToolButton;
class SpeechAnnouncer;
class TDx8Player;
class MusicControl;
class TMusicControlPanel;
class TShellLink;
class TTimeCountThread;
class TimeEvents;
class TimeEventsWindowHost;
class TitleStripTracker;
class OptionWindowHost;
class TOptionDlg;
struct TitleStripClock;
namespace horalux::platform {
class SpeechLibrary;
}

// The clock window.
class TVennicClockDlg : public QWidget, private WindowBehaviourHost, private RestingHost {
    Q_OBJECT
    // First: the face and the time events are built with them.
    ClockServices m_services;
    // The clock's state; the widgets follow it.
    ClockState m_state;
    AlarmNotice *m_alarmNotice = nullptr; // with the desktop's notifications only

public:
    static QString applicationTitle() { return QStringLiteral("Horalux"); }

    // Builds the window and its parts for programDir (the executable's
    // folder) and probes the machine; start() then runs the start-up.
    TVennicClockDlg(const ClockServices &services, const QString &programDir, QWidget *parent = nullptr,
                    const QString &executablePath = QString());
    ~TVennicClockDlg() override;

    // The start-up: settings, histories, speech library, colour scheme,
    // heartbeat and tick (FormCreate). Showing a clock not yet started starts it.
    void start() { FormCreate(); }
    const ClockServices &services() const { return m_services; }
    ClockState &state() { return m_state; }
    const ClockState &state() const { return m_state; }
    const SpeechAnnouncer &speechAnnouncer() const { return *speech; }

    // Lifecycle handlers, in the order the window runs them.
    void FormCreate();
    void FormShow();
    void FormCloseQuery();
    void FormDestroy();

    // "×" and "終了(&X)": closes the clock.
    void CloseBtnClick();
    // The settings to the store now (after OK, a scheme, a drag; and at exit).
    void SaveSettings();
    // The settings and the lists, as at exit (also when the session ends).
    void SaveAll();

    // Face: draws when forced or the second changed; the heartbeat calls it with false.
    bool DrawFace(bool forced);
    void ApplyColorScheme(int n);
    void ApplyLayout();
    void UpdateTitleStrip();
    // What the title strip repeats of the clock (its reading of the count
    // restarts it at 100 hours, as the face's does).
    TitleStripClock titleStripClock();
    // The 100 ms tick: time events, the pointer step, files handed over, music, the strip.
    void Timer1Timer();
    // The heartbeat's work: the face, then the title strip.
    void HeartbeatRun();
    // Resting: the tick and the heartbeat stopped while nothing can change
    // but the time; woken by input anywhere, a file message, or the time.
    bool resting() const { return m_rest->resting(); }

    // The current-time button: cycles time, uptime and count timer.
    void SwitchButton2Click();
    // A right press on it restarts the count timer.
    void SwitchButton2MouseDown(Qt::MouseButton button);
    // The pointer over it: the box shows the time or counter.
    void SwitchButton2MouseMove();
    // Either on/off box ("時報", "アラーム") was clicked.
    void NewCheckBox1Click(QObject *sender);
    // Sounds: the time signal and notification, the alarm, the dialog's trial.
    void PlaySoundFile(const QString &path, bool noInterrupt);
    bool PlayAlarmFile(const QString &path);
    void TrialPlay(const QString &path);

    ClockSettings settings;
    Folders folders;
    ClockFace face{m_services.time};
    ClockLayout layout;

    // Window behaviours; the display state (ModeFlag, DialogOpen, ...) lives there.
    WindowBehaviour behaviour{settings, *this};

    // Where a press on the window lands (the original non-client hit test).
    enum class HitArea { CollapseButton, CityFace, Caption, Client };
    HitArea HitTest(QPoint client) const;

    // The collapse button "▼": opens and closes the bottom panel.
    void SpeedButton1Click();
    // The popup menu is about to show.
    void PopupMenu1Popup();
    // "時計の色": a colour scheme chosen.
    void ColorMenuClick(int scheme);
    // "設定(&O)": the settings dialog.
    void N1Click();
    // The settings dialog while it is open (else null).
    TOptionDlg *OptionDlg = nullptr;
    QString executablePath() const { return m_executablePath; }
    void SetLayeredAttributes(int alpha, bool clickThrough, bool enable) { setLayered(alpha, clickThrough, enable); }
    void TopMostRule(bool forced) { topMostRule(forced); }
    // "通常に表示する": normal display on or off.
    void N12Click();
    // "ヘルプ(&H)": the help page.
    void Help1Click();
    void OpenHelp(const QString &suffix);
    // The machine woke from suspend (logind).
    void WokeUp();
    // An alarm the machine slept through, too old to ring now.
    void AlarmMissed(int hour, int minute);
    // "バージョン": the version window.
    void N10Click();
    // "時刻の修正": hidden, does nothing.
    void NTP1Click() {}
    // A file list handed over by another program (data id 6974): kept until
    // the next tick hands it to the settings dialog.
    void FileMessage(const QByteArray &data);
    QString FileMessageText;
    // The alarm's schedule text is on the bottom panel.
    bool alarmTextShowing() const;

    QStringList SignalSoundHistory;
    // Where the settings are kept (empty: the default store file).
    QString storeFile;
    bool settingsSaved = false;

    TTimeCountThread *heartbeat() const { return m_heartbeat.get(); }
    const QImage &faceBitmap() const { return Image1->bitmap; }
    int cityCount() const { return cities.count(); }
    CityFaces cities;
    // After the cities changed: layout, scheme and a full drawing.
    void ApplyCities();

    TFaceImage *Image1 = nullptr;
    QToolButton *CloseBtn = nullptr;
    TNewCheckBox *NewCheckBox1 = nullptr;
    TNewCheckBox *NewCheckBox2 = nullptr;
    TSwitchButton *SwitchButton2 = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QLabel *Panel1 = nullptr;
    QTimer *Timer1 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QActionGroup *colorMenuGroup = nullptr;

    // Dx8Player1 plays the alarm and the trial sound, Dx8Player2 the music.
    TDx8Player *Dx8Player1 = nullptr;
    TDx8Player *Dx8Player2 = nullptr;
    // The music player of the bottom panel (its state: MusicList, PlayIndex,
    // TrackTitle, MusicHint, ...) and its controls PlaySpBtn, Panel2, UpDown1, Panel3.
    MusicControl *music = nullptr;
    TMusicControlPanel *musicPanel = nullptr;
    std::unique_ptr<TimeEvents> timeEvents;
    // The title strip over the foreground window ("titlebar" bit 3).
    std::unique_ptr<TitleStripTracker> titleStrip;

signals:
    void faceDrawn();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // The window's own adapters toward the logic and the settings dialog.
    friend class OptionWindowHost;
    friend class TimeEventsWindowHost;

    // Machine facts.
    int OsLevel = 0;
    int ColorDepth = 24;
    bool HasImageNameApi = false;
    bool IsAdmin = false;
    bool highColor() const { return ColorDepth > 10; }
    TColor WeekdayColor = 0;
    QStringList AlarmSoundHistory;
    TShellLink *ShellLink1 = nullptr;
    std::unique_ptr<horalux::platform::SpeechLibrary> speechLibrary;
    std::unique_ptr<SpeechAnnouncer> speech;

    // The pointer and window step of the tick.
    void MouseStep();
    FaceInputs faceInputs() const;
    void considerRest();
    void placeControls();
    void buildPopupMenu();
    void setPanelShown(bool shown);
    // Panel1, the on/off boxes and the window's height as the state says.
    void followPanel();
    void followSwitches();
    bool blending() const;
    void activate();

    // WindowBehaviourHost
    void setLayered(int alpha, bool clickThrough, bool enable) override;
    void startFadeTimer() override;
    void killFadeTimer() override;
    bool fadeTimerRunning() const override;
    void repaintControls() override;
    void drawFaceFull() override { DrawFace(true); }
    void topMostRule(bool forced) override;
    void bringToForeground() override;
    void blendOut() override;
    void blendIn(int ms) override;
    void setSwitchButtonVisible(bool visible) override;
    void repaintPanel() override;
    bool panelVisible() const override;
    void moveWindowTo(QPoint topLeft) override;
    void hideMusicControls() override;
    void raiseWithoutActivating() override;

    // RestingHost
    bool mayRest() override;
    void setTicking(bool ticking) override;
    unsigned long windowToWatch() override;
    bool stillSettled() override;
    void restBegins(bool watchArmed) override;
    void restEnds() override;
    void advanceBeats(int beats) override;
    int beatsToNextEvent() const override;
    void reactToInput() override;

    QTimer *m_fadeTimer = nullptr; // identifier 1100 of the original
    bool m_fading = false;
    // The strip's cities as parsed from the settings' bytes.
    mutable struct {
        bool parsed = false;
        QByteArray bytes1, bytes2;
        CityRecord city1, city2;
    } m_stripCities;
    // Menu items whose pictures wait for the menu's first showing.
    std::vector<std::pair<QAction *, int>> m_menuPictures;
    QVariantAnimation *m_blend = nullptr;
    qreal m_targetOpacity = 1.0;
    bool m_dragging = false;
    bool m_citiesDrawn = false;
    QPoint m_dragOffset;

    std::unique_ptr<TTimeCountThread> m_heartbeat;
    // The resting mode; the pointer step's memory of what it last saw.
    RestingMode *m_rest = nullptr;
    PointerState m_pointer;
    // What the last pointer step saw besides the pointer; the desk's
    // screens and work area count their changes.
    QRect m_stepGeometry;
    int m_deskGeneration = 0;
    int m_deskSeen = -1;
    // The minute of the last time-event step.
    int m_eventsMinute = -1;
    PointerState m_restPointer;
    decltype(std::declval<WindowBehaviour>().restKey()) m_restKey;
    std::unique_ptr<TimeEventsWindowHost> m_timeEventsHost;
    QString m_executablePath;
    std::unique_ptr<OptionWindowHost> m_optionHost;
    QString m_fileMessageForDialog;
    TColor m_panelColorShown = ClockState::kPanelWhite;
    TColor m_windowFallback = 0xC0C0C0;
    TColor m_formColor = 0x808080;
    bool m_created = false;
    bool m_shown = false;
    bool m_closed = false;
};
