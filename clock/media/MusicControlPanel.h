#pragma once

// The music controls of the clock window's bottom panel (PlaySpBtn, Panel2
// with UpDown1 and Panel3) and the window's side of the music control.

#include "Canvas.h"
#include "media/MusicControl.h"

#include <QWidget>

#include <functional>

class ClockState;
class QFrame;
class QLabel;
class QToolButton;

// A horizontal up-down pair: the left arrow steps back (-1), the right one on (+1).
class TTrackUpDown : public QWidget {
    Q_OBJECT
public:
    explicit TTrackUpDown(QWidget *parent = nullptr);
    QToolButton *backButton() const { return m_back; }
    QToolButton *nextButton() const { return m_next; }

signals:
    void Click(int direction);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QToolButton *m_back = nullptr;
    QToolButton *m_next = nullptr;
};

// What the clock window lends its music controls: the clock's state (the
// alarm's text and the panel's caption and hint) and the panel's width in bytes.
struct MusicPanelWindow {
    ClockState &state;
    std::function<int()> stripCharLimit;
};

class TMusicControlPanel : public QObject, public MusicControlHost {
    Q_OBJECT
public:
    static constexpr int Panel2Width = 52;
    static constexpr int Panel2Height = 13;
    static constexpr int PlaySpBtnSize = 15;

    // Builds the controls inside panel1 (the bottom panel, caption and hint).
    TMusicControlPanel(QLabel *panel1, MusicPanelWindow window);

    // Connects the controls to the logic and shows its state.
    void attach(MusicControl *music);
    // Right-aligned inside the bottom panel for a window width.
    void place(int windowWidth);
    void setAccentColor(TColor color);

    QToolButton *PlaySpBtn = nullptr;
    QFrame *Panel2 = nullptr;
    TTrackUpDown *UpDown1 = nullptr;
    QLabel *Panel3 = nullptr;

    // MusicControlHost
    bool alarmSoundActive() const override;
    int stripCharLimit() const override;
    void setPanelCaption(const QString &caption) override;
    void setPanelHint(const QString &hint) override;
    void letMessagesRun() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showView();

    QLabel *m_panel1;
    MusicPanelWindow m_window;
    MusicControl *m_music = nullptr;
};
