#pragma once

#include "TitleStrip.h"

#include <QPointer>
#include <QString>

class QWidget;
class TWndTitleDlg;
namespace X11Desktop {
class Desktop;
}
struct ClockSettings;

// Lays the title strip over the foreground window's title bar: chooses the
// window, composes the text twice a second, follows the window every tick,
// hides the strip when the window loses the foreground and removes it when the
// option goes off. Works on the desktop facts of X11Desktop; without X11 there
// is never a target, so no strip.
class TitleStripTracker {
public:
    // clock: the clock window, which never gets a strip.
    TitleStripTracker(const ClockSettings &settings, X11Desktop::Desktop &desktop, QWidget *clock);
    ~TitleStripTracker();
    TitleStripTracker(const TitleStripTracker &) = delete;
    TitleStripTracker &operator=(const TitleStripTracker &) = delete;

    // Every heartbeat call (250 ms); composes on every second one.
    void compose(const TitleStripClock &clock);
    // A resting clock's wake in place of beats heartbeat calls: the
    // compositions they stand for are counted and one is made, so the time
    // in the strip is the current one.
    void composeResting(const TitleStripClock &clock, int beats);
    // Heartbeat calls until the composition that moves the rotation on (0: none coming).
    int beatsToRotation() const;
    // Every tick: follows the target, hides the strip when it lost the foreground.
    void track();
    // The last tick found the strip where it was (or no strip, as before).
    bool settled() const { return !m_moved; }
    // The foreground window or its title is not what the last composition read.
    bool foregroundChanged() const;
    // Quiet: the clock rests and a watch on the target, its title and the
    // foreground stands guard, so nothing of them is asked again; tracking
    // pauses and compositions only bring the time up to date. Without a
    // target every composition still looks for one.
    // Quiet: resting, the strip where it was; its caption goes past Qt's
    // repaint until the quiet ends.
    void setQuiet(bool quiet);
    // A new "t_fontsize" applies to a strip at once.
    void setFontSize(int points);
    // The clock closes: the strip goes with it.
    void close();
    void destroyStrip();

    TWndTitleDlg *strip() const;
    unsigned long target() const { return m_target; }
    const QString &targetTitle() const { return m_title; }
    const TitleStripText &text() const { return m_text; }

    // Longest title read from a window, in code-page bytes.
    static constexpr int kTitleBytes = 511;

private:
    bool suitable(unsigned long window, const QString &title) const;
    // The target's facts for placement; false when it vanished or shows no title bar.
    bool targetFacts(unsigned long window, TitleStripTarget &out, bool *visible = nullptr) const;
    void place(unsigned long window);
    void fixZOrder();
    void hideStrip();
    void forgetTarget();
    void composeNow(const TitleStripClock &clock);

    const ClockSettings &m_settings;
    X11Desktop::Desktop &m_desktop;
    QWidget *m_clock;
    QPointer<TWndTitleDlg> m_strip;
    TitleStripText m_text;
    bool m_halfRate = false;
    bool m_moved = false;
    bool m_onTitleBar = false;
    bool m_quiet = false;
    unsigned long m_lastForeground = 0;
    QString m_lastForegroundTitle;
    TitleStripPointer m_where;
    unsigned long m_target = 0;
    QString m_title;
    // The target's kind, read when it became the target.
    bool m_tool = false, m_close = false, m_minimise = false, m_maximise = false;
};
