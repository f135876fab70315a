/*
 * Keeps the clock window within the desktop and reacts to the pointer on each 100 ms tick, fading,
 * hiding or showing the window. mouseStep is the entry point. It clamps the window, updates
 * ProximityLevel, the held-button counter and the return countdown, then hands over to
 * clickThroughFade when layered and wndsll are both set, or to approach when only layered is set.
 * All run-time state sits in the public fields, so the window's other handlers can set flags such
 * as MenuOpen and DialogOpen between ticks. Every visible effect goes through m_host.
 */
#include "WindowBehaviour.h"

#include <cmath>

bool WindowBehaviour::releaseKeysPressed(int keyhot, bool ctrl, bool alt)
{
    // keyhot 0 or any value above 3 never counts as releasing.
    switch (keyhot) {
    case 1: return ctrl;
    case 2: return alt;
    case 3: return ctrl && alt;
    default: return false;
    }
}

// Maps distance linearly from alpha 20 at d=0 to analve at d=100; e.g. analve 120, d 50 gives
// (100*50/100)+20 = 70. The result is masked to its low byte.
int WindowBehaviour::fadeAlpha(int analve, int d) { return ((analve - 20) * d / 100 + 20) & 0xFF; }

QPoint WindowBehaviour::keptInside(QRect window, const DesktopFacts &desk)
{
    int leftLimit = 0, topLimit = 0, rightMargin = 0, bottomMargin = 0;
    // An auto-hidden taskbar leaves a 3-pixel margin, and only on the right or bottom edge.
    if (desk.taskbarAutoHide) {
        if (desk.taskbarEdge == 2)
            rightMargin = 3;
        if (desk.taskbarEdge == 3)
            bottomMargin = 3;
    } else {
        switch (desk.taskbarEdge) {
        case 0: leftLimit = desk.taskbarThickness; break;
        case 1: topLimit = desk.taskbarThickness; break;
        case 2: rightMargin = desk.taskbarThickness; break;
        // Covers edge 3 and any unknown edge value.
        default: bottomMargin = desk.taskbarThickness; break;
        }
    }
    QPoint p = window.topLeft();
    // The left and top limits are checked first, so a window too large for the room is pinned to
    // them. Example: totalWidth 1024, right taskbar 40 thick, width 200, x 900 clamps to 784.
    if (p.x() < leftLimit)
        p.setX(leftLimit);
    else if (p.x() > desk.totalWidth - rightMargin - window.width())
        p.setX(desk.totalWidth - rightMargin - window.width());
    if (p.y() < topLimit)
        p.setY(topLimit);
    else if (p.y() > desk.screenHeight - bottomMargin - window.height())
        p.setY(desk.screenHeight - bottomMargin - window.height());
    return p;
}

void WindowBehaviour::makeOpaque()
{
    // Stops a running fade, so a later tick cannot lower the alpha again.
    if (m_host.fadeTimerRunning())
        m_host.killFadeTimer();
    if (m_settings.layered)
        m_host.setLayered(255, false, false);
    m_host.repaintControls();
}

void WindowBehaviour::startFadeIn()
{
    if (m_settings.layered) {
        // Restarts at 255 only when no fade is running or the last one finished (FadeAlpha 0); a
        // fade in progress keeps its alpha.
        if (FadeAlpha == 0 || !m_host.fadeTimerRunning()) {
            FadeAlpha = 255;
            m_host.setLayered(FadeAlpha, false, true);
        }
        if (!m_host.fadeTimerRunning())
            m_host.startFadeTimer();
    } else if (FadeAlpha > 0) {
        m_host.setLayered(255, false, false);
        FadeAlpha = 0;
    }
}

void WindowBehaviour::fadeTimerTick()
{
    // Lowers alpha by 15 each tick until it is no longer above analve. The last step may land
    // below analve; e.g. analve 200 goes 255, 240, 225, 210, 195, then the timer stops.
    if (m_settings.analve < FadeAlpha) {
        FadeAlpha -= 15;
        m_host.setLayered(FadeAlpha, false, true);
    } else {
        m_host.killFadeTimer();
        FadeAlpha = 0;
    }
}

void WindowBehaviour::topMostRule(bool forced)
{
    Q_UNUSED(forced);
    m_host.topMostRule(forced);
}

void WindowBehaviour::activated() { WindowActive = true; }

void WindowBehaviour::deactivated(bool highColor)
{
    // A fade-in on deactivation happens only with high colour, and only when click-through is off
    // or no release key is set.
    if ((!m_settings.wndsll || m_settings.keyhot == 0) && highColor)
        startFadeIn();
    WindowActive = false;
    MenuOpen = false;
}

void WindowBehaviour::faceMouseMove(bool windowIsActive)
{
    // The first move over the face blends the window out; HiddenFlag keeps this from repeating.
    if (!HiddenFlag && !NormalDisplayChecked && m_settings.layered && !m_settings.wndsll) {
        m_host.blendOut();
        HiddenFlag = true;
    }
    if (ModeFlag && !windowIsActive)
        m_host.bringToForeground();
}

void WindowBehaviour::mouseStep(const PointerState &ptr, QRect window, QRect switchButton, const DesktopFacts &desk)
{
    // Kept for approach, whose showWindow skips the fade-in while Ctrl is held.
    m_ctrlHeld = ptr.ctrl;
    const bool release = releaseKeysPressed(m_settings.keyhot, ptr.ctrl, ptr.alt);
    // Clamps only when the button is up, so a drag is not fought. The local rectangle follows, so
    // the geometry below uses the clamped place.
    if (!ptr.primaryHeld) {
        const QPoint inside = keptInside(window, desk);
        if (inside != window.topLeft()) {
            m_host.moveWindowTo(inside);
            window.moveTopLeft(inside);
        }
    }
    if (!QRect(switchButton.topLeft(), QSize(17, 17)).contains(ptr.pos))
        OverCurrentTimeButton = false;
    const double dx = ptr.pos.x() - (window.left() + window.width() / 2);
    const double dy = ptr.pos.y() - (window.top() + window.height() / 2);
    // Distance from the centre minus 60; e.g. a pointer 160 px right of centre gives 100, and
    // anything within 60 px is negative.
    ProximityLevel = int(std::lround(std::sqrt(dx * dx + dy * dy) - 60));

    if (m_settings.topwnd && !desk.screenSaverRunning && !desk.clockIsForeground && desk.topWindowExists &&
        !desk.topWindowIsHint && !DialogOpen)
        m_host.raiseWithoutActivating();

    // Strictly inside the window rectangle.
    const bool inside = ptr.pos.x() > window.left() && ptr.pos.x() < window.left() + window.width() &&
                        ptr.pos.y() > window.top() && ptr.pos.y() < window.top() + window.height();
    if (inside) {
        // Counts consecutive held ticks inside; hidestop*10 ticks make hidestop seconds at 100 ms
        // a tick.
        heldCounter = ptr.primaryHeld ? heldCounter + 1 : 0;
        if (m_settings.layered && m_settings.wndsll && ReturnCountdown >= 0)
            ReturnCountdown = m_settings.slutim * 10;
    } else {
        // A press outside cancels the remaining return delay.
        if (ptr.primaryHeld)
            ReturnCountdown = 0;
        heldCounter = 0;
        m_host.hideMusicControls();
        if (!m_settings.layered)
            ModeFlag = false;
    }
    HeldLongEnough = m_settings.hidestop > 0 && heldCounter >= m_settings.hidestop * 10;

    // While a menu or dialog is open, normal display is chosen or no release key is set, the
    // window stays shown and solid.
    if (MenuOpen || DialogOpen || NormalDisplayChecked || m_settings.keyhot == 0) {
        ModeFlag = true;
        HiddenFlag = true;
        return;
    }
    if (m_settings.layered && m_settings.wndsll)
        clickThroughFade(ptr, inside, release || HeldLongEnough);
    else if (m_settings.layered)
        approach(release);
}

void WindowBehaviour::clickThroughFade(const PointerState &ptr, bool inside, bool release)
{
    // After the pointer leaves, fading waits ReturnCountdown ticks unless Ctrl is held.
    if (!ptr.ctrl && !inside && ReturnCountdown > 0) {
        --ReturnCountdown;
        return;
    }
    const int d = ProximityLevel;
    const int a = fadeAlpha(m_settings.analve, d);
    if (!ModeFlag) {
        if (d < 100) {
            if (m_host.fadeTimerRunning())
                makeOpaque();
            distanceFadeActive = true;
            if (d > 0) {
                // Calls the host again only when the distance changes.
                if (d != lastDistance) {
                    m_host.setLayered(a, m_settings.wndsll, m_settings.layered);
                    lastDistance = d;
                }
                alpha20Applied = false;
            } else if (!alpha20Applied) {
                m_host.setLayered(20, m_settings.wndsll, m_settings.layered);
                alpha20Applied = true;
            }
        } else if (distanceFadeActive) {
            m_host.setLayered(m_settings.analve, m_settings.wndsll, m_settings.layered);
            distanceFadeActive = false;
            // 256 is out of range for d below 100, so the next approach sets alpha again.
            lastDistance = 256;
        }
    }
    const bool titleStrip = (m_settings.titlebar & ClockSettings::TitleShowInfo) && !m_settings.topwnd;
    if (inside || fileMessagePending) {
        if ((release && !ModeFlag) || fileMessagePending) {
            makeOpaque();
            ModeFlag = true;
            m_host.drawFaceFull();
            if (titleStrip) {
                m_host.topMostRule(true);
                m_host.bringToForeground();
            }
        }
    } else if (ModeFlag) {
        ModeFlag = false;
        m_host.drawFaceFull();
        // Leaving solid mode restores analve when far away, otherwise the distance alpha.
        m_host.setLayered(d > 100 ? m_settings.analve : a, true, true);
        if (titleStrip)
            m_host.topMostRule(false);
    }
}

void WindowBehaviour::approach(bool release)
{
    const int d = ProximityLevel;
    const bool titleStrip = (m_settings.titlebar & ClockSettings::TitleShowInfo) && !m_settings.topwnd;
    // When far and no file message is pending, solid mode ends and a hidden window comes back with
    // an 800 ms blend.
    if (d >= 36 && !fileMessagePending) {
        if (ModeFlag) {
            ModeFlag = false;
            m_host.drawFaceFull();
            if (titleStrip)
                m_host.topMostRule(false);
        }
        if (!HiddenFlag)
            return;
        HiddenFlag = false;
        showWindow(800, m_ctrlHeld);
        return;
    }
    if (!HiddenFlag && !fileMessagePending) {
        m_host.blendOut();
        HiddenFlag = true;
        return;
    }
    // Once hidden nearby, only a release key, a long hold or a file message brings it back, solid,
    // with a 100 ms blend.
    if (!(HeldLongEnough || (release && !ModeFlag) || fileMessagePending))
        return;
    HiddenFlag = true;
    ModeFlag = true;
    heldCounter = 0;
    m_host.drawFaceFull();
    if (titleStrip) {
        m_host.topMostRule(true);
        m_host.bringToForeground();
    }
    showWindow(100, m_ctrlHeld);
}

void WindowBehaviour::showWindow(int blendMs, bool ctrlHeld)
{
    if (m_settings.layered)
        makeOpaque();
    m_host.setSwitchButtonVisible(false);
    m_host.blendIn(blendMs);
    WindowActive = true; // the blend activates the window
    if (!ctrlHeld && WindowActive && m_settings.layered)
        startFadeIn();
    // Undoes the fade-in just started when the window is solid or not layered.
    if (ModeFlag || !m_settings.layered)
        makeOpaque();
    if ((ModeFlag && m_host.panelVisible()) || !m_settings.layered)
        m_host.repaintPanel();
    m_host.setSwitchButtonVisible(true);
}
