#include "VennicClockDlg.h"

#include "FaceDrawing.h"
#include "SettingsStore.h"
#include "SpeechAnnouncer.h"
#include "TimeEvents.h"
#include "TimeEventsWindowHost.h"
#include "TitleStripTracker.h"
#include "media/Dx8Player.h"
#include "media/MprisService.h"
#include "media/MusicControl.h"
#include "media/MusicControlPanel.h"
#include "platform/SpeechLibrary.h"
#include "shell/ShellLink.h"
#include "TimeSource.h"
#include "ImageList.h"
#include "OptionWindowHost.h"
#include "options/OptionExchange.h"
#include "shell/AboutDialog.h"
#include "shell/HelpViewer.h"
#include "AlarmNotice.h"
#include "options/TimeCountThread.h"
#include "RestingMode.h"
#include "platform/MachineFacts.h"
#include "platform/X11Desktop.h"

#include <QActionGroup>
#include <QApplication>
#include <QBackingStore>
#include <QMenu>
#include <QMouseEvent>
#include <QUrl>
#include <QVariantAnimation>
#include <QWindow>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QFileInfo>
#include <QPainter>
#include <QScreen>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

TVennicClockDlg::TVennicClockDlg(const ClockServices &services, const QString &programDir, QWidget *parent,
                                 const QString &executablePath)
    : QWidget(parent), m_services(services), m_executablePath(executablePath)
{
    setObjectName(QStringLiteral("VennicClockDlg"));
    setWindowTitle(applicationTitle());
    // No caption, no taskbar entry; the one-pixel border is drawn by the window.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_DeleteOnClose, false);

    // Defaults and the initial position (top edge, centred a little left).
    const QScreen *screen = QGuiApplication::primaryScreen();
    const int screenWidth = screen ? screen->geometry().width() : 1024;
    settings.anaxy = ClockSettings::packPosition(screenWidth / 2 - 80, 0);
    resize(135, ClockLayout::BaseHeight);

    ColorDepth = MachineFacts::colorDepth();
    if (highColor())
        m_windowFallback = 0xFFFBEE;
    OsLevel = MachineFacts::osLevel();
    HasImageNameApi = MachineFacts::hasImageNameApi();
    IsAdmin = MachineFacts::isAdmin();

    folders = Folders::build(programDir, MachineFacts::userName());
    settings.soundpath = folders.defaultSignalSound();
    if (m_executablePath.isEmpty())
        m_executablePath = folders.programDir + QStringLiteral("Clock");
    ShellLink1 = new TShellLink(this);
    ShellLink1->setObjectName(QStringLiteral("ShellLink1"));

    Image1 = new TFaceImage(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    // The picture covers the whole area: nothing to paint beneath it.
    Image1->setAttribute(Qt::WA_OpaquePaintEvent);
    CloseBtn = new QToolButton(this);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    CloseBtn->setText(QStringLiteral("×"));
    CloseBtn->setToolTip(QStringLiteral("Exit"));
    CloseBtn->setAutoRaise(true);
    connect(CloseBtn, &QToolButton::clicked, this, &TVennicClockDlg::CloseBtnClick);
    // The on/off boxes: time signal (yellow mark) and alarm (aqua mark).
    NewCheckBox1 = new TNewCheckBox(this);
    NewCheckBox1->setObjectName(QStringLiteral("NewCheckBox1"));
    NewCheckBox1->setToolTip(QStringLiteral("時報"));
    NewCheckBox2 = new TNewCheckBox(this);
    NewCheckBox2->setObjectName(QStringLiteral("NewCheckBox2"));
    NewCheckBox2->setToolTip(QStringLiteral("アラーム"));
    NewCheckBox2->SetTag(3);
    for (TNewCheckBox *box : {NewCheckBox1, NewCheckBox2}) {
        box->SetBoxStyle(TNewCheckBox::stOnOffBox);
        box->SetColorBox(0xFFFFFF);
        box->SetColor(9502720);
    }
    NewCheckBox1->SetColorCheck(0x00FFFF);
    NewCheckBox2->SetColorCheck(0xFFFF00);
    SwitchButton2 = new TSwitchButton(this);
    SwitchButton2->setObjectName(QStringLiteral("SwitchButton2"));
    SwitchButton2->setToolTip(QStringLiteral("現在時刻"));
    SwitchButton2->SetButtonStyle(TSwitchButton::btEllipse);
    SwitchButton2->SetBtnColor(6901582);
    SwitchButton2->SetDownColor(0x00FFFF);
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("▼"));
    SpeedButton1->setToolTip(QStringLiteral("Open／Close"));
    SpeedButton1->setAutoRaise(true);
    connect(SpeedButton1, &QToolButton::clicked, this, &TVennicClockDlg::SpeedButton1Click);
    Panel1 = new QLabel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->hide();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &TVennicClockDlg::Timer1Timer);
    connect(Timer1, &QTimer::timeout, this, &TVennicClockDlg::considerRest);
    m_rest = new RestingMode(*this, m_services.desktop, m_services.time, this);
    // A resting pointer step is skipped while the desk stays as it was.
    const auto deskChanged = [this] { ++m_deskGeneration; };
    const auto watchScreen = [this, deskChanged](QScreen *screen) {
        connect(screen, &QScreen::geometryChanged, this, deskChanged);
        connect(screen, &QScreen::availableGeometryChanged, this, deskChanged);
    };
    for (QScreen *screen : QGuiApplication::screens())
        watchScreen(screen);
    connect(qApp, &QGuiApplication::screenAdded, this, [watchScreen, deskChanged](QScreen *screen) {
        watchScreen(screen);
        deskChanged();
    });
    connect(qApp, &QGuiApplication::screenRemoved, this, deskChanged);
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, deskChanged);
    m_fadeTimer = new QTimer(this);
    m_fadeTimer->setInterval(100);
    connect(m_fadeTimer, &QTimer::timeout, this, [this] { behaviour.fadeTimerTick(); });
    Image1->setMouseTracking(true);
    Image1->installEventFilter(this);
    buildPopupMenu();

    Dx8Player1 = new TDx8Player(this);
    Dx8Player1->setObjectName(QStringLiteral("Dx8Player1"));
    Dx8Player2 = new TDx8Player(this);
    Dx8Player2->setObjectName(QStringLiteral("Dx8Player2"));
    speechLibrary = std::make_unique<horalux::platform::SpeechLibrary>();
    speech = std::make_unique<SpeechAnnouncer>(*speechLibrary, settings, Dx8Player1, Dx8Player2);
    m_timeEventsHost = std::make_unique<TimeEventsWindowHost>(*this);
    timeEvents =
        std::make_unique<TimeEvents>(settings, m_state, *m_timeEventsHost, *Dx8Player1, *Dx8Player2, *speech, m_services);
    if (m_services.notifications)
        m_alarmNotice = new AlarmNotice(*m_services.notifications, m_state, settings,
                                        [this] { timeEvents->stopAlarm(); }, this);
    titleStrip = std::make_unique<TitleStripTracker>(settings, m_services.desktop, this);
    musicPanel = new TMusicControlPanel(Panel1, {m_state, [this] { return width() / 8; }});
    music = new MusicControl(settings, *musicPanel, *Dx8Player2, folders.programDir, folders.userDataDir, this);
    musicPanel->attach(music);
    // Media keys and the desktop's media widgets; without a session bus nothing changes.
    MprisService::publish(QDBusConnection::sessionBus(), *music, *Dx8Player2);
    connect(SwitchButton2, &TSwitchButton::clicked, this, &TVennicClockDlg::SwitchButton2Click);
    connect(SwitchButton2, &TSwitchButton::mouseDown, this,
            [this](Qt::MouseButton button, Qt::KeyboardModifiers, int, int) { SwitchButton2MouseDown(button); });
    connect(SwitchButton2, &TSwitchButton::mouseMove, this,
            [this](Qt::KeyboardModifiers, int, int) { SwitchButton2MouseMove(); });
    // A click turns the box itself; the state takes it from there.
    connect(NewCheckBox1, &TNewCheckBox::clicked, this, [this] {
        m_state.setTimeSignalOn(NewCheckBox1->Checked());
        NewCheckBox1Click(NewCheckBox1);
    });
    connect(NewCheckBox2, &TNewCheckBox::clicked, this, [this] {
        m_state.setAlarmOn(NewCheckBox2->Checked());
        NewCheckBox1Click(NewCheckBox2);
    });
    connect(&m_state, &ClockState::panelChanged, this, &TVennicClockDlg::followPanel);
    connect(&m_state, &ClockState::switchesChanged, this, &TVennicClockDlg::followSwitches);
}

void TVennicClockDlg::followPanel()
{
    if (Panel1->text() != m_state.panelCaption())
        Panel1->setText(m_state.panelCaption());
    if (Panel1->toolTip() != m_state.panelHint())
        Panel1->setToolTip(m_state.panelHint());
    // The caption keeps the palette's colour until the alarm first sets one.
    if (m_state.panelColor() != m_panelColorShown) {
        m_panelColorShown = m_state.panelColor();
        QPalette pal = Panel1->palette();
        pal.setColor(QPalette::WindowText, toQColor(m_panelColorShown));
        Panel1->setPalette(pal);
    }
    if (Panel1->isHidden() == m_state.panelShown()) {
        // The face bitmap keeps its size: only the window grows by the panel.
        Panel1->setVisible(m_state.panelShown());
        setFixedSize(layout.width, ClockLayout::BaseHeight + (m_state.panelShown() ? ClockLayout::PanelHeight : 0));
    }
}

void TVennicClockDlg::followSwitches()
{
    NewCheckBox1->SetChecked(m_state.timeSignalOn());
    NewCheckBox2->SetChecked(m_state.alarmOn());
}

TVennicClockDlg::~TVennicClockDlg() { FormDestroy(); }

void TVennicClockDlg::FormCreate()
{
    if (m_created)
        return;
    m_created = true;
    SettingsStore(storeFile).load(settings, *ShellLink1, folders.programDir, m_executablePath);
    m_state.setTimeSignalOn(settings.timeSignal);
    m_state.setAlarmOn(settings.alarmSw);
    followSwitches();
    cities.configure(settings);
    face.drawCities = [this](Canvas &canvas, bool forced, int minute) {
        CityFaces::Style style;
        style.dialBrush = face.lastDialColor();
        style.colors = face.scheme().colors;
        style.windowColor = face.scheme().formColor;
        style.scheme = settings.anacolorNo;
        style.colorDepth = ColorDepth;
        if (cities.draw(canvas, forced, minute, style, m_services.time.now())) {
            face.setBitmapFontPoints(9);
            m_citiesDrawn = true;
        }
    };
    ApplyLayout();
    moveWindowTo(QPoint(ClockSettings::positionLeft(settings.anaxy), ClockSettings::positionTop(settings.anaxy)));
    // Translucency needs a high-colour screen.
    if (OsLevel < 2 || ColorDepth < 10)
        settings.layered = false;
    if (settings.layered)
        setLayered(settings.analve, false, true);
    if (QFileInfo::exists(folders.signalSoundHistoryFile()))
        SignalSoundHistory = SettingsStore::loadHistory(folders.signalSoundHistoryFile());
    if (QFileInfo::exists(folders.alarmSoundHistoryFile()))
        AlarmSoundHistory = SettingsStore::loadHistory(folders.alarmSoundHistoryFile());
    // Speech is optional: without the library every announcement is skipped.
    // Loaded when first asked for, by a spoken signal or the settings dialog.
    speechLibrary->loadWhenUsed(folders.programDir);
    Image1->bitmap = QImage(Image1->size(), QImage::Format_RGB32);
    Image1->bitmap.fill(Qt::white);
    ApplyColorScheme(settings.anacolorNo);
    m_heartbeat = std::make_unique<TTimeCountThread>(this, [this] { HeartbeatRun(); });
    Timer1->start();
}

void TVennicClockDlg::FormShow()
{
    Timer1Timer();
    DrawFace(true);
    if (!(settings.titlebar & ClockSettings::TitleShowInfo))
        topMostRule(true);
}

void TVennicClockDlg::FormCloseQuery()
{
    if (m_heartbeat)
        m_heartbeat->requestStop();
    m_rest->leave(false);
    SaveAll();
    titleStrip->close();
}

void TVennicClockDlg::SaveSettings()
{
    if (!m_services.nativeWayland)
        settings.anaxy = ClockSettings::packPosition(x(), y());
    settings.timeSignal = m_state.timeSignalOn();
    settings.alarmSw = m_state.alarmOn();
    settingsSaved = SettingsStore(storeFile).save(settings);
}

void TVennicClockDlg::SaveAll()
{
    SaveSettings();
    // No user account control here: the lists are always written.
    if (!HasImageNameApi || IsAdmin) {
        SettingsStore::saveHistory(folders.signalSoundHistoryFile(), SignalSoundHistory);
        SettingsStore::saveHistory(folders.alarmSoundHistoryFile(), AlarmSoundHistory);
        music->SaveUnplayable();
    }
}

void TVennicClockDlg::FormDestroy()
{
    if (m_heartbeat) {
        m_heartbeat->requestStop();
        m_heartbeat.reset(); // joins: the thread never waits on this thread after a stop
    }
    m_closed = true;
    m_rest->leave(false);
    Timer1->stop();
    if (titleStrip)
        titleStrip->destroyStrip();
    if (speechLibrary)
        speechLibrary->unload();
}

void TVennicClockDlg::CloseBtnClick() { close(); }

void TVennicClockDlg::closeEvent(QCloseEvent *event)
{
    if (!m_closed) {
        m_closed = true;
        FormCloseQuery();
    }
    event->accept();
    // A tool window does not end the program by itself.
    if (QApplication::instance() && property("quitOnClose").toBool())
        QApplication::quit();
}

void TVennicClockDlg::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        start();
        FormShow();
    }
}

void TVennicClockDlg::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), toQColor(m_formColor));
    p.setPen(Qt::black);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TVennicClockDlg::placeControls()
{
    // Controls are placed in client coordinates, inside the one-pixel border.
    const QPoint client(1, 1);
    CloseBtn->setGeometry(layout.closeBtn.translated(client));
    NewCheckBox1->setGeometry(layout.newCheckBox1.translated(client));
    NewCheckBox2->setGeometry(layout.newCheckBox2.translated(client));
    SwitchButton2->setGeometry(layout.switchButton2.translated(client));
    SpeedButton1->setGeometry(layout.speedButton1.translated(client));
    Panel1->setGeometry(1, ClockLayout::BaseHeight - 1, layout.width - 2, ClockLayout::PanelHeight);
    if (musicPanel)
        musicPanel->place(layout.width);
}

void TVennicClockDlg::ApplyLayout()
{
    layout = ClockLayout::forCities(cityCount());
    const int height = m_state.panelShown() ? ClockLayout::BaseHeight + ClockLayout::PanelHeight
                                            : ClockLayout::BaseHeight;
    setFixedSize(layout.width, height);
    Image1->setGeometry(1, 1, layout.width - 2, ClockLayout::BaseHeight - 2);
    placeControls();
}

void TVennicClockDlg::ApplyColorScheme(int n)
{
    Image1->bitmap = QImage(Image1->size(), QImage::Format_RGB32);
    Image1->bitmap.fill(Qt::white);
    const AppliedScheme scheme = ColorScheme::apply(n, folders.sharedDataDir, Image1->bitmap,
                                                    QSize(width(), ClockLayout::BaseHeight), layout.newCheckBox1.topLeft(),
                                                    layout.switchButton2, highColor(), m_windowFallback);
    face.setScheme(scheme);
    m_formColor = scheme.formColor;
    // Palettes, not style sheets: the controls repaint with the face every second.
    auto colour = [](QWidget *w, QPalette::ColorRole role, TColor c) {
        QPalette pal = w->palette();
        pal.setColor(role, toQColor(c));
        w->setPalette(pal);
        w->setAutoFillBackground(role == QPalette::Window);
    };
    // The boxes take the window colour as their colour and box colour.
    for (TNewCheckBox *box : {NewCheckBox1, NewCheckBox2}) {
        box->SetColor(scheme.colors.window);
        box->SetColorBox(scheme.colors.window);
    }
    if (scheme.switchButton.fromPicture) {
        const SwitchButtonColors &sw = scheme.switchButton;
        SwitchButton2->SetLightColor(sw.light);
        SwitchButton2->SetDownColor(sw.down);
        SwitchButton2->SetBtnColor(sw.button);
        SwitchButton2->SetColorUp(sw.up);
        SwitchButton2->SetColor(sw.color);
        SwitchButton2->SetHafuDraw(sw.halfDraw);
    }
    colour(Panel1, QPalette::Window, scheme.colors.panel);
    musicPanel->setAccentColor(scheme.colors.accent);
    colour(SpeedButton1, QPalette::ButtonText, scheme.colors.text);
    update();
}

FaceInputs TVennicClockDlg::faceInputs() const
{
    FaceInputs in;
    in.modeFlag = behaviour.ModeFlag;
    in.releaseKeys = settings.keyhot;
    in.normalDisplayChecked = behaviour.NormalDisplayChecked;
    in.proximityLevel = behaviour.ProximityLevel;
    in.day = settings.day;
    in.lang = settings.lang;
    in.szmg = settings.szmg;
    in.countMode = m_state.countMode();
    in.overCurrentTimeButton = behaviour.OverCurrentTimeButton;
    in.scheme = settings.anacolorNo;
    in.highColor = highColor();
    in.weekdayColor = WeekdayColor;
    return in;
}

bool TVennicClockDlg::DrawFace(bool forced)
{
    if (Image1->bitmap.isNull())
        return false;
    m_citiesDrawn = false;
    if (!face.draw(Image1->bitmap, forced, faceInputs()))
        return false;
    // A routine second changes only the hands and the box; the rest changes
    // with a forced drawing or a new minute of the cities.
    if (forced || m_citiesDrawn) {
        Image1->update();
        emit faceDrawn();
        return true;
    }
    // Controls over the face that no routine change reaches are not
    // painted again.
    QRect leave[2];
    int left = 0;
    if (face.dialCopied()) {
        for (QWidget *w : {static_cast<QWidget *>(SpeedButton1), static_cast<QWidget *>(SwitchButton2)}) {
            const QRect g = w->geometry().translated(-Image1->geometry().topLeft());
            if (w->isVisible() && !face.routineMayChange(g))
                leave[left++] = g;
        }
    }
    // Resting, the face goes out by itself; awake, Qt paints as usual.
    const QRect whole = face.changedRect();
    const std::span<const QRect> parts = face.dialCopied() ? face.changedParts() : std::span<const QRect>(&whole, 1);
    // A resting wake sends the rows with the strip's, at its end.
    if (Image1->present(parts, std::span<const QRect>(leave, left)) && !m_rest->inWake())
        X11Desktop::flushPixels();
    emit faceDrawn();
    return true;
}

void TVennicClockDlg::HeartbeatRun()
{
    DrawFace(false);
    UpdateTitleStrip();
}

bool TVennicClockDlg::mayRest()
{
    // A step that changed nothing, with the pointer where it was.
    const auto key = behaviour.restKey();
    const bool same = key == m_restKey && m_pointer == m_restPointer;
    m_restKey = key;
    m_restPointer = m_pointer;
    if (!same || m_dragging || m_fading)
        return false;
    if (m_blend && m_blend->state() == QAbstractAnimation::Running)
        return false;
    if (behaviour.DialogOpen || OptionDlg || behaviour.MenuOpen || behaviour.fileMessagePending)
        return false;
    // The strip follows other windows: it rests once it stays where it is;
    // the watch wakes the clock when its window moves or another takes the
    // foreground.
    if ((settings.titlebar & ClockSettings::TitleShowInfo) && !titleStrip->settled())
        return false;
    if (!timeEvents->atRest())
        return false;
    // A playing track must be followed to its end.
    if (Dx8Player2->IsOpen() && Dx8Player2->GetMode() != 1)
        return false;
    return true;
}

// A fast clock never rests: its seconds come faster than a rest's wakes.
void TVennicClockDlg::considerRest() { m_rest->consider(m_shown && !m_closed && m_services.time.rate() == 1); }

void TVennicClockDlg::setTicking(bool ticking)
{
    if (ticking && m_closed)
        return;
    if (ticking)
        Timer1->start();
    else
        Timer1->stop();
    if (m_heartbeat)
        m_heartbeat->setPaused(!ticking);
}

unsigned long TVennicClockDlg::windowToWatch()
{
    // The strip's window, or the foreground window that may become one (a
    // title it gets).
    if (!(settings.titlebar & ClockSettings::TitleShowInfo))
        return 0;
    return titleStrip->target() ? titleStrip->target() : m_services.desktop.activeWindow();
}

bool TVennicClockDlg::stillSettled()
{
    if (!(settings.titlebar & ClockSettings::TitleShowInfo))
        return true;
    titleStrip->track();
    return titleStrip->settled() && !titleStrip->foregroundChanged();
}

void TVennicClockDlg::restBegins(bool watchArmed)
{
    titleStrip->setQuiet(watchArmed);
    Image1->beginDirect();
}

void TVennicClockDlg::restEnds()
{
    Image1->endDirect();
    titleStrip->setQuiet(false);
}

void TVennicClockDlg::advanceBeats(int beats)
{
    face.passCalls(beats - 1, behaviour.ModeFlag);
    DrawFace(false);
    Timer1Timer();
    // Without the strip there is nothing to compose (turning it off wakes the clock).
    if (settings.titlebar & ClockSettings::TitleShowInfo)
        titleStrip->composeResting(titleStripClock(), beats);
}

int TVennicClockDlg::beatsToNextEvent() const
{
    int event = behaviour.ModeFlag ? face.callsUntilFlip() : 0;
    if (const int rotation = titleStrip->beatsToRotation(); rotation > 0)
        event = event > 0 ? std::min(event, rotation) : rotation;
    return event;
}

void TVennicClockDlg::reactToInput()
{
    if (!m_closed)
        Timer1Timer();
}

void TVennicClockDlg::UpdateTitleStrip() { titleStrip->compose(titleStripClock()); }

TitleStripClock TVennicClockDlg::titleStripClock()
{
    const int countMode = m_state.countMode();
    if (countMode == 1 || (countMode == 2 && settings.timemax > 0))
        face.splitShownSeconds(countMode);
    TitleStripClock c;
    c.titlebar = settings.titlebar;
    c.now = m_services.time.now();
    // Parsed again only when the settings hold other bytes (composed twice a second).
    if (!m_stripCities.parsed || !m_stripCities.bytes1.isSharedWith(settings.tzi1) ||
        !m_stripCities.bytes2.isSharedWith(settings.tzi2)) {
        m_stripCities.parsed = true;
        m_stripCities.bytes1 = settings.tzi1;
        m_stripCities.bytes2 = settings.tzi2;
        m_stripCities.city1 = CityRecord::fromBytes(settings.tzi1);
        m_stripCities.city2 = CityRecord::fromBytes(settings.tzi2);
    }
    c.city1 = m_stripCities.city1;
    c.city2 = m_stripCities.city2;
    c.zone1 = settings.zone1;
    c.zone2 = settings.zone2;
    c.countMode = countMode;
    c.timemax = settings.timemax;
    c.shownSeconds = face.shownSeconds;
    c.alarmChecked = m_state.alarmOn();
    c.alarmHour = settings.hour;
    c.alarmMinute = settings.min;
    c.scdmsg = settings.scdmsg;
    c.stripCharLimit = width() / 8;
    // While the alarm's schedule text is on the bottom panel it is no music.
    if (!alarmTextShowing())
        c.musicCaption = m_state.panelCaption();
    c.trackArtist = music->TrackArtist;
    c.trackAlbum = music->TrackAlbum;
    c.trackTitle = music->TrackTitle;
    c.trackPath = music->TrackPath;
    return c;
}

void TVennicClockDlg::ApplyCities()
{
    cities.configure(settings);
    ApplyLayout();
    ApplyColorScheme(settings.anacolorNo);
    DrawFace(true);
}

void TVennicClockDlg::Timer1Timer()
{
    // Resting, no sound, beep, dialog or running count is about: the time
    // events wait for a new minute, and so does the weekday's colour.
    const QDateTime now = m_services.time.now();
    const int minute = now.time().minute();
    if (!m_rest->resting() || minute != m_eventsMinute || m_state.countMode() == 2) {
        timeEvents->tick();
        WeekdayColor = FaceDrawing::weekdayColor(now.date());
        m_eventsMinute = minute;
    } else {
        // The time signal's voice or sound is still made ready before its minute.
        timeEvents->prepareAhead();
    }
    MouseStep();
    if (behaviour.fileMessagePending) {
        // The settings dialog takes the files.
        const bool wasOpen = behaviour.DialogOpen;
        behaviour.fileMessagePending = false;
        if (!wasOpen) {
            m_fileMessageForDialog = FileMessageText;
            N1Click();
        }
    }
    // A click-through window that got hidden comes back without taking the focus.
    if (settings.layered && settings.wndsll && !isVisible()) {
        setAttribute(Qt::WA_ShowWithoutActivating, true);
        show();
        setAttribute(Qt::WA_ShowWithoutActivating, false);
    }
    // A resting clock plays nothing.
    if (!m_rest->resting())
        music->AdvanceOnEnd();
    titleStrip->track();
}

void TVennicClockDlg::MouseStep()
{
    PointerState ptr;
    if (const X11Desktop::Pointer p = m_services.desktop.pointer(); p.known) {
        ptr.pos = p.pos;
        ptr.primaryHeld = p.primaryHeld;
        ptr.ctrl = p.ctrl;
        ptr.alt = p.alt;
    } else {
        // No X11: what Qt itself knows of the pointer.
        ptr.pos = QCursor::pos();
        ptr.primaryHeld = QGuiApplication::mouseButtons() & Qt::LeftButton;
        ptr.ctrl = QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier;
        ptr.alt = QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier;
    }
    // Resting, with the pointer, the window and the desk as the last step
    // found them, this step would find the same (the clock rests only once
    // its steps change nothing). Raising over other windows still looks.
    if (m_rest->resting() && ptr == m_pointer && geometry() == m_stepGeometry && m_deskSeen == m_deskGeneration &&
        !settings.topwnd)
        return;
    m_stepGeometry = geometry();
    m_deskSeen = m_deskGeneration;
    DesktopFacts desk;
    int total = 0;
    for (const QScreen *s : QGuiApplication::screens())
        total += s->geometry().width();
    desk.totalWidth = total > 0 ? total : 1024;
    if (const QScreen *primary = QGuiApplication::primaryScreen()) {
        desk.screenHeight = primary->geometry().height();
        // Qt keeps the work area up to date from the window manager's hints.
        const X11Desktop::Taskbar bar = X11Desktop::taskbarFor(primary->geometry(), primary->availableGeometry());
        desk.taskbarEdge = bar.edge;
        desk.taskbarThickness = bar.thickness;
    }
    if (settings.topwnd) {
        const unsigned long top = m_services.desktop.topWindow();
        desk.topWindowExists = top != 0;
        desk.clockIsForeground = isActiveWindow() || (windowHandle() && top == windowHandle()->winId());
        desk.topWindowIsHint = m_services.desktop.windowClass(top).contains(QStringLiteral("THint"));
        desk.screenSaverRunning = m_services.desktop.screenSaverRunning();
    }
    const QRect window = frameGeometry();
    const QRect switchButton(mapToGlobal(SwitchButton2->pos()), SwitchButton2->size());
    m_pointer = ptr;
    behaviour.mouseStep(ptr, window, switchButton, desk);
    // A drag (or the snap back inside) has ended: the place is kept at once.
    if (m_created && !m_services.nativeWayland && !ptr.primaryHeld &&
        ClockSettings::packPosition(x(), y()) != settings.anaxy)
        SaveSettings();
}

TVennicClockDlg::HitArea TVennicClockDlg::HitTest(QPoint c) const
{
    // Client coordinates of the original: inside the one-pixel border.
    if (c.x() < layout.speedButton1.right() + 1 && c.y() > layout.speedButton1.top())
        return HitArea::CollapseButton;
    if (cities.count() > 0) {
        const QPoint h = cities.hitCentre();
        const bool inX = h.x() - 20 < c.x() && c.x() < h.x() + 23;
        const bool inY = (h.y() - 20 < c.y() && c.y() < h.y() + 20) ||
                         (cities.count() == 2 && h.y() + 25 < c.y() && c.y() < h.y() + 60);
        if (inX && inY)
            return HitArea::CityFace;
    }
    const bool controlArea = c.x() > layout.newCheckBox1.left() && c.y() > layout.newCheckBox1.top();
    const bool closeArea = c.x() > layout.closeBtn.left() && c.y() < layout.closeBtn.bottom() + 1;
    if (!controlArea && !closeArea)
        return HitArea::Caption;
    return HitArea::Client;
}

bool TVennicClockDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != Image1)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *me = static_cast<QMouseEvent *>(event);
        const QPoint client = me->position().toPoint();
        if (me->button() == Qt::LeftButton && HitTest(client) == HitArea::Caption) {
            behaviour.makeOpaque();
            // The window manager moves it; without one, we do.
            if (!windowHandle() || !windowHandle()->startSystemMove()) {
                m_dragging = true;
                m_dragOffset = me->globalPosition().toPoint() - pos();
            }
            return true;
        }
        if (me->button() == Qt::RightButton && (!settings.layered || behaviour.ModeFlag)) {
            behaviour.ModeFlag = true;
            PopupMenu1->exec(me->globalPosition().toPoint());
            Image1->update();
            CloseBtn->update();
            return true;
        }
        break;
    }
    case QEvent::MouseMove: {
        auto *me = static_cast<QMouseEvent *>(event);
        if (m_dragging) {
            move(me->globalPosition().toPoint() - m_dragOffset);
            return true;
        }
        const QPoint client = me->position().toPoint();
        const HitArea area = HitTest(client);
        if (area == HitArea::Caption)
            behaviour.faceMouseMove(isActiveWindow());
        QString hint;
        if (area == HitArea::CityFace) {
            const int city = client.y() < cities.hitCentre().y() + 20 && cities.citySet(1) ? 1 : 2;
            if (cities.citySet(city))
                hint = cities.hintText(city);
        }
        Image1->setToolTip(hint);
        break;
    }
    case QEvent::MouseButtonRelease:
        m_dragging = false;
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void TVennicClockDlg::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange) {
        m_rest->leave(false);
        if (isActiveWindow())
            behaviour.activated();
        else
            behaviour.deactivated(highColor());
    }
    QWidget::changeEvent(event);
}

void TVennicClockDlg::buildPopupMenu()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    QMenu *colors = PopupMenu1->addMenu(QStringLiteral("時計の色"));
    colors->setObjectName(QStringLiteral("ColorMenu"));
    colorMenuGroup = new QActionGroup(this);
    for (int n = 0; n < 7; ++n) {
        QAction *a = colors->addAction(ColorScheme::schemeName(n));
        a->setCheckable(true);
        a->setData(n);
        colorMenuGroup->addAction(a);
        connect(a, &QAction::triggered, this, [this, n] { ColorMenuClick(n); });
    }
    QAction *ntp = PopupMenu1->addAction(QStringLiteral("時刻の修正"));
    ntp->setObjectName(QStringLiteral("NTP1"));
    ntp->setVisible(false);
    QAction *n1 = PopupMenu1->addAction(QStringLiteral("設定(&O)"));
    n1->setObjectName(QStringLiteral("N1"));
    connect(n1, &QAction::triggered, this, &TVennicClockDlg::N1Click);
    QAction *n12 = PopupMenu1->addAction(QStringLiteral("通常に表示する"));
    n12->setObjectName(QStringLiteral("N12"));
    n12->setCheckable(true);
    connect(n12, &QAction::triggered, this, &TVennicClockDlg::N12Click);
    QAction *help = PopupMenu1->addAction(QStringLiteral("ヘルプ(&H)"));
    help->setObjectName(QStringLiteral("Help1"));
    connect(help, &QAction::triggered, this, &TVennicClockDlg::Help1Click);
    QAction *version = PopupMenu1->addAction(QStringLiteral("バージョン"));
    version->setObjectName(QStringLiteral("N10"));
    connect(version, &QAction::triggered, this, &TVennicClockDlg::N10Click);
    QAction *exit = PopupMenu1->addAction(QStringLiteral("終了(&X)"));
    exit->setObjectName(QStringLiteral("Exit1"));
    connect(exit, &QAction::triggered, this, &TVennicClockDlg::CloseBtnClick);
    connect(PopupMenu1, &QMenu::aboutToShow, this, &TVennicClockDlg::PopupMenu1Popup);
    // The pictures are drawn when the menu first shows (in bold fonts of
    // their own): a clock whose menu is never opened need not hold them.
    m_menuPictures = {{colors->menuAction(), 0}, {ntp, 1}, {n1, 2}, {help, 3}, {version, 4}, {exit, 7}};
}

void TVennicClockDlg::PopupMenu1Popup()
{
    for (const auto &[action, picture] : std::exchange(m_menuPictures, {}))
        action->setIcon(ImageList::icon(picture));
    for (QAction *a : colorMenuGroup->actions())
        a->setChecked(a->data().toInt() == settings.anacolorNo);
    if (QAction *n12 = PopupMenu1->findChild<QAction *>(QStringLiteral("N12")))
        n12->setIcon(ImageList::icon(behaviour.NormalDisplayChecked ? 6 : 5));
    behaviour.MenuOpen = true;
}

void TVennicClockDlg::ColorMenuClick(int scheme)
{
    ApplyColorScheme(scheme);
    settings.anacolorNo = scheme;
    DrawFace(true);
    // What the user chose is kept at once, not only at exit.
    SaveSettings();
}

void TVennicClockDlg::FileMessage(const QByteArray &data)
{
    // The text ends at a terminating zero, as a C string does.
    const int zero = data.indexOf('\0');
    FileMessageText = QString::fromUtf8(zero >= 0 ? data.left(zero) : data);
    behaviour.fileMessagePending = true;
    m_rest->leave(false);
    PlaySoundFile(folders.notifySound(), false);
}

void TVennicClockDlg::N1Click()
{
    if (OptionDlg)
        return; // one settings dialog at a time
    if (!m_optionHost)
        m_optionHost = std::make_unique<OptionWindowHost>(*this);
    const QString files = std::exchange(m_fileMessageForDialog, QString());
    if (OptionExchange::RunOptionDialog(*m_optionHost, this, files))
        SaveSettings(); // confirmed with OK: kept at once, not only at exit
}

void TVennicClockDlg::N12Click()
{
    behaviour.NormalDisplayChecked = !behaviour.NormalDisplayChecked;
    if (QAction *n12 = PopupMenu1->findChild<QAction *>(QStringLiteral("N12")))
        n12->setChecked(behaviour.NormalDisplayChecked);
    behaviour.MenuOpen = false;
    DrawFace(true);
}

void TVennicClockDlg::WokeUp()
{
    // A resting clock runs the time events only when the minute's number changes.
    m_rest->leave(false);
    timeEvents->wokeUp();
}

void TVennicClockDlg::AlarmMissed(int hour, int minute)
{
    if (m_alarmNotice)
        m_alarmNotice->missed(hour, minute);
}

void TVennicClockDlg::Help1Click() { OpenHelp(QString()); }

void TVennicClockDlg::OpenHelp(const QString &suffix)
{
    QUrl url = QUrl::fromLocalFile(folders.programDir + QStringLiteral("Help/Horalux.htm"));
    if (suffix.startsWith(QLatin1Char('#')))
        url.setFragment(suffix.mid(1));
    HelpViewer::open(url);
}

void TVennicClockDlg::N10Click()
{
    behaviour.DialogOpen = true;
    TAboutDialog::ExecuteFor(this);
    behaviour.DialogOpen = false;
}

void TVennicClockDlg::SpeedButton1Click()
{
    behaviour.PanelOpen = !behaviour.PanelOpen;
    if (behaviour.PanelOpen) {
        setPanelShown(true);
        SpeedButton1->setText(QStringLiteral("▲"));
        SpeedButton1->setToolTip(QStringLiteral("Close"));
    } else {
        if (!alarmTextShowing())
            setPanelShown(false);
        SpeedButton1->setText(QStringLiteral("▼"));
        SpeedButton1->setToolTip(QStringLiteral("Open"));
    }
}

void TVennicClockDlg::setPanelShown(bool shown) { m_state.setPanelShown(shown); }

bool TVennicClockDlg::blending() const { return m_blend && m_blend->state() == QAbstractAnimation::Running; }

void TVennicClockDlg::setLayered(int alpha, bool clickThrough, bool enable)
{
    m_targetOpacity = enable ? alpha / 255.0 : 1.0;
    // The blend of a showing window runs to its end first (AnimateWindow
    // returns only then); it ends on the opacity set meanwhile.
    if (blending())
        m_blend->setEndValue(m_targetOpacity);
    else
        setWindowOpacity(m_targetOpacity);
    if (m_services.nativeWayland)
        return;
    if (QWindow *w = windowHandle())
        w->setFlag(Qt::WindowTransparentForInput, enable && clickThrough);
}

// Whether it runs is kept apart: asked each resting second, QTimer's own answer is not inline.
void TVennicClockDlg::startFadeTimer()
{
    // A fade started with the blend of a showing window waits for its end:
    // the blend ends opaque and the fade goes down from there.
    if (!blending())
        m_fadeTimer->start();
    m_fading = true;
}
void TVennicClockDlg::killFadeTimer()
{
    m_fadeTimer->stop();
    m_fading = false;
}
bool TVennicClockDlg::fadeTimerRunning() const { return m_fading; }

void TVennicClockDlg::repaintControls()
{
    NewCheckBox1->repaint();
    NewCheckBox2->repaint();
    SwitchButton2->repaint();
}

void TVennicClockDlg::topMostRule(bool forced)
{
    // Any of the three keeps it on top: a forced call (the title strip is off, or
    // the mouse came to the clock), "topwnd", or "最前面" for the title strip.
    const bool onTop = forced || settings.topwnd || (settings.titlebar & ClockSettings::TitleTopMost);
    if (m_services.nativeWayland)
        return;
    if (QWindow *w = windowHandle()) {
        w->setFlag(Qt::WindowStaysOnTopHint, onTop);
        w->setFlag(Qt::WindowStaysOnBottomHint, !onTop);
    }
    if (onTop)
        raise();
    else
        lower();
}

void TVennicClockDlg::bringToForeground()
{
    raise();
    activate();
}

void TVennicClockDlg::activate()
{
    // Wayland gives focus only to what the user chose; Qt would only warn.
    if (!m_services.nativeWayland)
        activateWindow();
}

void TVennicClockDlg::blendOut() { hide(); }

void TVennicClockDlg::blendIn(int ms)
{
    const qreal target = m_targetOpacity;
    if (!m_blend) {
        m_blend = new QVariantAnimation(this);
        connect(m_blend, &QVariantAnimation::valueChanged, this,
                [this](const QVariant &v) { setWindowOpacity(v.toReal()); });
        connect(m_blend, &QVariantAnimation::finished, this, [this] {
            setWindowOpacity(m_targetOpacity);
            if (m_fading && !m_fadeTimer->isActive())
                m_fadeTimer->start();
        });
    }
    m_blend->stop();
    setWindowOpacity(0.0);
    show();
    activate();
    m_blend->setDuration(ms);
    m_blend->setStartValue(0.0);
    m_blend->setEndValue(target);
    m_blend->start();
}

void TVennicClockDlg::setSwitchButtonVisible(bool visible) { SwitchButton2->setVisible(visible); }
void TVennicClockDlg::repaintPanel() { Panel1->update(); }
bool TVennicClockDlg::panelVisible() const { return Panel1->isVisible(); }
void TVennicClockDlg::moveWindowTo(QPoint topLeft)
{
    if (!m_services.nativeWayland)
        move(topLeft);
}
void TVennicClockDlg::hideMusicControls() { music->hideControls(); }
void TVennicClockDlg::raiseWithoutActivating() { raise(); }

void TVennicClockDlg::SwitchButton2Click()
{
    timeEvents->switchButtonClick();
    DrawFace(true);
}

void TVennicClockDlg::SwitchButton2MouseDown(Qt::MouseButton button)
{
    if (button == Qt::RightButton)
        timeEvents->switchButtonRightDown();
}

void TVennicClockDlg::SwitchButton2MouseMove() { behaviour.OverCurrentTimeButton = true; }

void TVennicClockDlg::NewCheckBox1Click(QObject *sender)
{
    behaviour.makeOpaque();
    timeEvents->checkBoxClick(sender == NewCheckBox1);
}

bool TVennicClockDlg::alarmTextShowing() const { return m_state.alarmSounding(); }

void TVennicClockDlg::PlaySoundFile(const QString &path, bool noInterrupt) { timeEvents->playSoundFile(path, noInterrupt); }

bool TVennicClockDlg::PlayAlarmFile(const QString &path) { return timeEvents->playAlarmFile(path); }

void TVennicClockDlg::TrialPlay(const QString &path) { timeEvents->trialPlay(path); }
