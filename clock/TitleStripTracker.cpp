/*
 * Keeps a small unmanaged caption strip over the title bar of the active window, its text
 * refreshed from the clock. compose() works on every second call, and composeResting() does the
 * same for a batch of beats while resting. A full composition takes the active window as target
 * when it is suitable, places the strip over its title bar and reads the pointer; quiet, with a
 * target, only the text is redone. track() follows the target's moves and stacking between
 * compositions, and m_moved records whether the strip's place or visibility changed.
 */
#include "TitleStripTracker.h"

#include "ClockSettings.h"
#include "TextBytes.h"
#include "options/WndTitleDlg.h"
#include "platform/X11Desktop.h"

#include <QFontDatabase>
#include <QWidget>

TitleStripTracker::TitleStripTracker(const ClockSettings &settings, X11Desktop::Desktop &desktop, QWidget *clock)
    : m_settings(settings), m_desktop(desktop), m_clock(clock)
{
}

TitleStripTracker::~TitleStripTracker() { destroyStrip(); }

void TitleStripTracker::setQuiet(bool quiet)
{
    m_quiet = quiet;
    // Leaving quiet mode ends the strip's direct caption way.
    if (!quiet && m_strip)
        m_strip->EndDirect();
}

TWndTitleDlg *TitleStripTracker::strip() const { return m_strip; }

bool TitleStripTracker::suitable(unsigned long window, const QString &title) const
{
    // No window, or an empty title: never a target.
    if (!window || title.isEmpty())
        return false;
    // The clock and its strip are never targets; neither are the desktop and docks.
    if (m_clock && window == m_clock->internalWinId())
        return false;
    if (m_strip && window == m_strip->internalWinId())
        return false;
    const X11Desktop::WindowKind kind = m_desktop.windowKind(window);
    if (!kind.exists || kind.desktop || kind.dock)
        return false;
    TitleStripTarget facts;
    bool visible = false;
    // A target must be visible and have a title bar at least 3 pixels high and 1 wide.
    return targetFacts(window, facts, &visible) && visible;
}

bool TitleStripTracker::targetFacts(unsigned long window, TitleStripTarget &out, bool *visible) const
{
    const X11Desktop::WindowFrame f = m_desktop.windowFrame(window);
    if (visible)
        *visible = f.visible;
    // A window without a title bar has nowhere to lay the strip.
    if (!f.exists || f.titleBar.height() < 3 || f.titleBar.width() < 1)
        return false;
    out.window = f.frame;
    out.titleBar = f.titleBar;
    out.captionHeight = f.titleBar.height();
    out.toolWindow = m_tool;
    out.closeBox = m_close;
    out.minimiseBox = m_minimise;
    out.maximiseBox = m_maximise;
    return true;
}

void TitleStripTracker::compose(const TitleStripClock &clock)
{
    // Toggled on every call, so only every second call composes: the strip changes at half the
    // heartbeat rate.
    m_halfRate = !m_halfRate;
    if (!m_halfRate)
        return;
    composeNow(clock);
}

void TitleStripTracker::composeResting(const TitleStripClock &clock, int beats)
{
    if (beats <= 0)
        return;
    // Every second heartbeat call composes; m_halfRate: the last one did.
    const int compositions = m_halfRate ? beats / 2 : (beats + 1) / 2;
    // Example: m_halfRate false and 5 beats give (5+1)/2 = 3 compositions, and the odd count
    // leaves m_halfRate true, as five compose() calls would.
    if (beats % 2)
        m_halfRate = !m_halfRate;
    if (compositions == 0)
        return;
    // The skipped compositions only pass their text steps; the last one is made in full.
    m_text.passSteps(compositions - 1, m_onTitleBar);
    composeNow(clock);
}

int TitleStripTracker::beatsToRotation() const
{
    // 0 when no rotation is due: no target, the pointer on the title bar, or bit 0x020 of titlebar
    // clear.
    if (!m_target || m_onTitleBar || !(m_settings.titlebar & 0x020))
        return 0;
    const int steps = m_text.stepsToRotation();
    // Example: 3 steps with m_halfRate true give 6 beats; with it false, 5, since the very next
    // call composes.
    return m_halfRate ? 2 * steps : 2 * steps - 1;
}

bool TitleStripTracker::foregroundChanged() const
{
    const unsigned long fg = m_desktop.activeWindow();
    // Titles are compared cut to kTitleBytes, as composeNow stores them, so a change past the cut
    // does not count.
    return fg != m_lastForeground || TextBytes::left(m_desktop.windowTitle(fg), kTitleBytes) != m_lastForegroundTitle;
}

void TitleStripTracker::composeNow(const TitleStripClock &clock)
{
    if (!(m_settings.titlebar & ClockSettings::TitleShowInfo)) {
        destroyStrip();
        return;
    }
    // Quiet with a target: no window questions; the last title and pointer place are reused.
    if (m_quiet && m_target) {
        // Nothing moved since the last composition: only the time is new.
        const QString text = m_text.compose(m_title, m_where, clock);
        // Direct caption first; the strip's ordinary caption takes the text only when the direct
        // way does not.
        if (m_text.takeForStrip(text, m_title) && m_strip && !m_strip->SetCaptionDirect(u' ' + text))
            m_strip->SetCaption(u' ' + text);
        return;
    }
    const unsigned long fg = m_desktop.activeWindow();
    const QString title = TextBytes::left(m_desktop.windowTitle(fg), kTitleBytes);
    // Recorded for foregroundChanged().
    m_lastForeground = fg;
    m_lastForegroundTitle = title;
    if (fg != m_target) {
        // A new foreground window takes the strip only if suitable; otherwise the strip hides and
        // the old target is dropped.
        if (!suitable(fg, title)) {
            forgetTarget();
            hideStrip();
            return;
        }
        m_target = fg;
        m_title = title;
        place(fg);
    }
    // A window whose title went away is no target any more (no frozen strip).
    if (title.isEmpty()) {
        forgetTarget();
        hideStrip();
        return;
    }
    m_title = title;
    TitleStripTarget facts;
    // The target lost its title bar: the text and strip stay as they were.
    if (!targetFacts(m_target, facts))
        return;
    const X11Desktop::Pointer pointer = m_desktop.pointer();
    // Pointer unknown: a default TitleStripPointer.
    const TitleStripPointer where =
        pointer.known ? TitleStripPlacement::pointerOn(facts, pointer.pos) : TitleStripPointer{};
    m_onTitleBar = where.onTitleBar;
    m_where = where;
    const QString text = m_text.compose(m_title, where, clock);
    if (m_text.takeForStrip(text, m_title) && m_strip)
        m_strip->SetCaption(u' ' + text);
}

void TitleStripTracker::place(unsigned long window)
{
    const X11Desktop::WindowKind kind = m_desktop.windowKind(window);
    // Kept for targetFacts(), which copies them into every target description.
    m_tool = kind.tool;
    m_close = kind.canClose;
    m_minimise = kind.canMinimise;
    m_maximise = kind.canMaximise;
    TitleStripTarget facts;
    if (!targetFacts(window, facts))
        return;
    if (!m_strip) {
        // Unmanaged (override-redirect): it can be stacked right above any
        // window and moves without the window manager.
        m_strip = new TWndTitleDlg(m_settings.tFontsize);
    }
    // Follows the desktop title font's weight on each placement.
    m_strip->SetBold(QFontDatabase::systemFont(QFontDatabase::TitleFont).bold());
    m_strip->setGeometry(TitleStripPlacement::stripRect(facts, facts.captionHeight));
    fixZOrder();
}

void TitleStripTracker::track()
{
    m_moved = false;
    // Quiet with a target, the strip is not followed, and m_moved stays false.
    if ((m_quiet && m_target) || !(m_settings.titlebar & ClockSettings::TitleShowInfo))
        return;
    TitleStripTarget facts;
    bool visible = false;
    // The target lost focus, its title bar or its visibility: the strip hides and the target is
    // dropped.
    if (!m_target || m_desktop.activeWindow() != m_target || !targetFacts(m_target, facts, &visible) || !visible) {
        hideStrip();
        forgetTarget();
        return;
    }
    if (!m_strip)
        return;
    const QRect rect = TitleStripPlacement::stripRect(facts, facts.captionHeight);
    if (m_strip->geometry() != rect) {
        m_strip->setGeometry(rect);
        m_moved = true;
    }
    // Restacked when hidden, or when another window sits right above the target.
    if (!m_strip->isVisible() || m_desktop.topLevelAbove(m_target) != m_strip->internalWinId())
        fixZOrder();
}

void TitleStripTracker::fixZOrder()
{
    if (!m_strip || !m_target)
        return;
    m_moved = true;
    // winId() makes the strip native if it is not yet, so that it can be stacked before it is
    // first shown.
    m_desktop.stackAbove(m_strip->winId(), m_target);
    if (!m_strip->isVisible())
        m_strip->show();
}

void TitleStripTracker::setFontSize(int points)
{
    if (m_strip)
        m_strip->SetFontSize(points);
}

void TitleStripTracker::hideStrip()
{
    if (m_strip && m_strip->isVisible()) {
        m_strip->hide();
        m_moved = true;
    }
}

void TitleStripTracker::forgetTarget()
{
    // Set only if there was a target, and never clears an earlier true.
    m_moved = m_moved || m_target != 0;
    m_target = 0;
    m_title.clear();
}

void TitleStripTracker::close()
{
    // Forgotten too, so that a last tick does not bring it back.
    hideStrip();
    forgetTarget();
}

void TitleStripTracker::destroyStrip()
{
    forgetTarget();
    // Deletes through the QPointer's object; when it is already gone, nothing is deleted.
    delete m_strip.data();
    m_strip = nullptr;
}
