/*
 * Builds the music controls inside the clock window's bottom label and ties them to a
 * MusicControl. Button clicks and mouse moves go to the logic, and the controls redraw from its
 * view whenever it emits viewChanged. The panel also acts as the MusicControlHost: through it the
 * logic reads the alarm state and the strip's character limit, and writes the panel caption and
 * hint into the clock state. The constructor builds everything, and attach() must follow before
 * the event filter and showView do anything. place() right-aligns the controls for a given window
 * width.
 */
#include "MusicControlPanel.h"

#include "ClockState.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QToolButton>

// Auto-repeat makes a held arrow emit Click again and again, stepping through several tracks.
TTrackUpDown::TTrackUpDown(QWidget *parent) : QWidget(parent)
{
    m_back = new QToolButton(this);
    m_back->setObjectName(QStringLiteral("UpDown1Back"));
    m_back->setArrowType(Qt::LeftArrow);
    m_back->setAutoRepeat(true);
    m_next = new QToolButton(this);
    m_next->setObjectName(QStringLiteral("UpDown1Next"));
    m_next->setArrowType(Qt::RightArrow);
    m_next->setAutoRepeat(true);
    connect(m_back, &QToolButton::clicked, this, [this] { emit Click(-1); });
    connect(m_next, &QToolButton::clicked, this, [this] { emit Click(+1); });
}

// The two arrows split the width, and the right one takes the odd pixel: a width of 19 gives 9 and
// 10.
void TTrackUpDown::resizeEvent(QResizeEvent *)
{
    const int half = width() / 2;
    m_back->setGeometry(0, 0, half, height());
    m_next->setGeometry(half, 0, width() - half, height());
}

// Parented to panel1 as a QObject, so the panel is destroyed with the label.
TMusicControlPanel::TMusicControlPanel(QLabel *panel1, MusicPanelWindow window)
    : QObject(panel1), m_panel1(panel1), m_window(std::move(window))
{
    PlaySpBtn = new QToolButton(panel1);
    PlaySpBtn->setObjectName(QStringLiteral("PlaySpBtn"));
    PlaySpBtn->setAutoRaise(true);
    // Caption and hint from MusicControl's constants until attach() calls showView and replaces
    // them.
    PlaySpBtn->setText(MusicControl::kPlayCaption);
    PlaySpBtn->setToolTip(MusicControl::kPlayHint);
    PlaySpBtn->resize(PlaySpBtnSize, PlaySpBtnSize);

    Panel2 = new QFrame(panel1);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFrameShape(QFrame::NoFrame);
    Panel2->resize(Panel2Width, Panel2Height);
    // Hidden until the view's panel2Visible says otherwise.
    Panel2->hide();
    UpDown1 = new TTrackUpDown(Panel2);
    UpDown1->setObjectName(QStringLiteral("UpDown1"));
    UpDown1->setToolTip(QStringLiteral("次へ／戻る"));
    // UpDown1 sits at Panel2's left edge. Panel3 is 30 pixels wide against the right edge, so it
    // starts at 52 - 30 = 22.
    UpDown1->setGeometry(0, 0, 19, 14);
    Panel3 = new QLabel(Panel2);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Panel3->setText(QStringLiteral("1"));
    // A filled background lets the Window colour from setAccentColor show.
    Panel3->setAutoFillBackground(true);
    Panel3->setGeometry(Panel2Width - 30, 0, 30, Panel2Height);

    // The panel's text is white, as the alarm puts it back; the scheme gives
    // the panel a dark colour.
    for (QWidget *w : {static_cast<QWidget *>(panel1), static_cast<QWidget *>(PlaySpBtn)}) {
        QPalette pal = w->palette();
        pal.setColor(QPalette::WindowText, Qt::white);
        pal.setColor(QPalette::ButtonText, Qt::white);
        w->setPalette(pal);
    }
    // The up-down pair and the number keep dark text on their light faces.
    QPalette dark = Panel2->palette();
    // Panel2's palette reaches UpDown1 and Panel3 as its children.
    dark.setColor(QPalette::WindowText, Qt::black);
    dark.setColor(QPalette::ButtonText, Qt::black);
    Panel2->setPalette(dark);

    QFont small = Panel3->font();
    small.setPixelSize(10);
    Panel3->setFont(small);

    // Mouse moves over the bottom panel show the controls, over Panel3 its hint.
    panel1->setMouseTracking(true);
    // Mouse tracking delivers MouseMove without a button held, and this object filters both
    // labels.
    panel1->installEventFilter(this);
    Panel3->setMouseTracking(true);
    Panel3->installEventFilter(this);
}

// Call once: each call adds another set of connections. showView runs at once so the controls
// match the logic before its first viewChanged.
void TMusicControlPanel::attach(MusicControl *music)
{
    m_music = music;
    connect(PlaySpBtn, &QToolButton::clicked, music, &MusicControl::PlaySpBtnClick);
    connect(UpDown1, &TTrackUpDown::Click, music, &MusicControl::UpDown1Click);
    connect(music, &MusicControl::viewChanged, this, &TMusicControlPanel::showView);
    showView();
}

void TMusicControlPanel::place(int windowWidth)
{
    // For a window width of 300, Panel2 starts at 300 - 52 - 15 - 2 = 231, the button at 283, and
    // the button ends at 298, leaving 2 pixels.
    const int panel2Left = windowWidth - Panel2Width - PlaySpBtnSize - 2;
    Panel2->move(panel2Left, 1);
    PlaySpBtn->move(panel2Left + Panel2Width, 0);
}

void TMusicControlPanel::setAccentColor(TColor color)
{
    // The accent shows as Panel3's background, made visible by autoFillBackground.
    QPalette pal = Panel3->palette();
    pal.setColor(QPalette::Window, toQColor(color));
    Panel3->setPalette(pal);
}

void TMusicControlPanel::showView()
{
    // Does nothing before attach().
    if (!m_music)
        return;
    const MusicControlView &v = m_music->view();
    PlaySpBtn->setText(v.playCaption);
    PlaySpBtn->setToolTip(v.playHint);
    PlaySpBtn->setVisible(v.playVisible);
    Panel2->setVisible(v.panel2Visible);
    Panel3->setText(v.panel3Caption);
    Panel3->setToolTip(v.panel3Hint);
}

bool TMusicControlPanel::eventFilter(QObject *watched, QEvent *event)
{
    // Only watches: the base result is returned, so the event still reaches the label.
    if (m_music && event->type() == QEvent::MouseMove) {
        if (watched == m_panel1)
            m_music->Panel1MouseMove();
        else if (watched == Panel3)
            m_music->Panel3MouseMove();
    }
    return QObject::eventFilter(watched, event);
}

bool TMusicControlPanel::alarmSoundActive() const { return m_window.state.alarmSounding(); }
// Falls back to 16 when the window gave no function.
int TMusicControlPanel::stripCharLimit() const { return m_window.stripCharLimit ? m_window.stripCharLimit() : 16; }
// The panel shows what the clock's state says; the window follows it.
void TMusicControlPanel::setPanelCaption(const QString &caption) { m_window.state.setPanelCaption(caption); }
void TMusicControlPanel::setPanelHint(const QString &hint) { m_window.state.setPanelHint(hint); }
// Lets pending events, such as repaints, run while the logic is busy.
void TMusicControlPanel::letMessagesRun() { QCoreApplication::processEvents(); }
