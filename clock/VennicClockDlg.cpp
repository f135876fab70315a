#include "VennicClockDlg.h"

#include "FaceDrawing.h"
#include "SettingsStore.h"
#include "shell/ShellLink.h"
#include "TimeSource.h"
#include "options/TimeCountThread.h"
#include "platform/MachineFacts.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QFileInfo>
#include <QPainter>
#include <QScreen>
#include <QToolButton>

#include <cmath>
#include <cstdio>

void TFaceImage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawImage(0, 0, bitmap);
    // Start-up time probe for the benchmarks.
    static bool reported = qEnvironmentVariableIsEmpty("HORALUX_REPORT_FIRST_FRAME");
    if (!reported && !bitmap.isNull()) {
        reported = true;
        std::fprintf(stderr, "first frame: %lld ms\n", static_cast<long long>(MachineFacts::processAgeMs()));
    }
}

TVennicClockDlg::TVennicClockDlg(const QString &programDir, QWidget *parent, const QString &executablePath)
    : QWidget(parent), m_executablePath(executablePath)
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
    CloseBtn = new QToolButton(this);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    CloseBtn->setText(QStringLiteral("×"));
    CloseBtn->setToolTip(QStringLiteral("Exit"));
    CloseBtn->setAutoRaise(true);
    connect(CloseBtn, &QToolButton::clicked, this, &TVennicClockDlg::CloseBtnClick);
    NewCheckBox1 = new QCheckBox(this);
    NewCheckBox1->setObjectName(QStringLiteral("NewCheckBox1"));
    NewCheckBox1->setToolTip(QStringLiteral("時報"));
    NewCheckBox2 = new QCheckBox(this);
    NewCheckBox2->setObjectName(QStringLiteral("NewCheckBox2"));
    NewCheckBox2->setToolTip(QStringLiteral("アラーム"));
    SwitchButton2 = new QToolButton(this);
    SwitchButton2->setObjectName(QStringLiteral("SwitchButton2"));
    SwitchButton2->setToolTip(QStringLiteral("現在時刻"));
    SwitchButton2->setAutoRaise(true);
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("▼"));
    SpeedButton1->setAutoRaise(true);
    Panel1 = new QLabel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->hide();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &TVennicClockDlg::Timer1Timer);

    FormCreate();
}

TVennicClockDlg::~TVennicClockDlg() { FormDestroy(); }

void TVennicClockDlg::FormCreate()
{
    if (m_created)
        return;
    m_created = true;
    SettingsStore(storeFile).load(settings, *ShellLink1, folders.programDir, m_executablePath);
    NewCheckBox1->setChecked(settings.timeSignal);
    NewCheckBox2->setChecked(settings.alarmSw);
    ApplyLayout();
    move(ClockSettings::positionLeft(settings.anaxy), ClockSettings::positionTop(settings.anaxy));
    if (QFileInfo::exists(folders.signalSoundHistoryFile()))
        SignalSoundHistory = SettingsStore::loadHistory(folders.signalSoundHistoryFile());
    if (QFileInfo::exists(folders.alarmSoundHistoryFile()))
        AlarmSoundHistory = SettingsStore::loadHistory(folders.alarmSoundHistoryFile());
    Image1->bitmap = QImage(Image1->size(), QImage::Format_RGB32);
    Image1->bitmap.fill(Qt::white);
    ApplyColorScheme(settings.anacolorNo);
    m_heartbeat = std::make_unique<TTimeCountThread>(this, [this] {
        DrawFace(false);
        UpdateTitleStrip();
    });
    Timer1->start();
}

void TVennicClockDlg::FormShow()
{
    Timer1Timer();
    DrawFace(true);
}

void TVennicClockDlg::FormCloseQuery()
{
    if (m_heartbeat)
        m_heartbeat->requestStop();
    settings.anaxy = ClockSettings::packPosition(x(), y());
    settings.timeSignal = NewCheckBox1->isChecked();
    settings.alarmSw = NewCheckBox2->isChecked();
    settingsSaved = SettingsStore(storeFile).save(settings);
    // No user account control here: the lists are always written.
    if (!HasImageNameApi || IsAdmin) {
        SettingsStore::saveHistory(folders.signalSoundHistoryFile(), SignalSoundHistory);
        SettingsStore::saveHistory(folders.alarmSoundHistoryFile(), AlarmSoundHistory);
    }
}

void TVennicClockDlg::FormDestroy()
{
    if (m_heartbeat) {
        m_heartbeat->requestStop();
        m_heartbeat.reset(); // joins: the thread never waits on this thread after a stop
    }
    Timer1->stop();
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
}

void TVennicClockDlg::ApplyLayout()
{
    layout = ClockLayout::forCities(cityCount());
    const int height = Panel1->isVisible() ? ClockLayout::BaseHeight + ClockLayout::PanelHeight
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
    colour(NewCheckBox1, QPalette::Window, scheme.colors.window);
    colour(NewCheckBox2, QPalette::Window, scheme.colors.window);
    colour(Panel1, QPalette::Window, scheme.colors.panel);
    colour(SpeedButton1, QPalette::ButtonText, scheme.colors.text);
    update();
}

FaceInputs TVennicClockDlg::faceInputs() const
{
    FaceInputs in;
    in.modeFlag = ModeFlag;
    in.releaseKeys = settings.keyhot;
    in.normalDisplayChecked = NormalDisplayChecked;
    in.proximityLevel = ProximityLevel;
    in.day = settings.day;
    in.lang = settings.lang;
    in.szmg = settings.szmg;
    in.countMode = CountMode;
    in.overCurrentTimeButton = OverCurrentTimeButton;
    in.scheme = settings.anacolorNo;
    in.highColor = highColor();
    in.weekdayColor = WeekdayColor;
    return in;
}

bool TVennicClockDlg::DrawFace(bool forced)
{
    if (Image1->bitmap.isNull())
        return false;
    if (!face.draw(Image1->bitmap, forced, faceInputs()))
        return false;
    // A routine second changes only the main dial; the rest changes with a forced drawing.
    if (forced)
        Image1->update();
    else
        Image1->update(QRect(0, 0, 101, 101));
    emit faceDrawn();
    return true;
}

void TVennicClockDlg::UpdateTitleStrip() {}

void TVennicClockDlg::Timer1Timer()
{
    const QDateTime now = TimeSource::instance().now();
    WeekdayColor = FaceDrawing::weekdayColor(now.date());
    // Distance of the mouse from the window centre, less 60.
    const QPoint cursor = QCursor::pos();
    const QRect g = frameGeometry();
    const double dx = cursor.x() - (g.left() + g.width() / 2);
    const double dy = cursor.y() - (g.top() + g.height() / 2);
    ProximityLevel = int(std::lround(std::sqrt(dx * dx + dy * dy) - 60));
}
