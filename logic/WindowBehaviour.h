#pragma once

#include <tuple>

#include "ClockSettings.h"

#include <QPoint>
#include <QRect>

// What the behaviours ask of the real window.
class WindowBehaviourHost {
public:
    virtual ~WindowBehaviourHost() = default;
    // Layered attributes: alpha 0..255, clicks pass through, enable (else opaque).
    virtual void setLayered(int alpha, bool clickThrough, bool enable) = 0;
    virtual void startFadeTimer() = 0;
    virtual void killFadeTimer() = 0;
    virtual bool fadeTimerRunning() const = 0;
    // Repaint the on/off boxes and the current-time button.
    virtual void repaintControls() = 0;
    virtual void drawFaceFull() = 0;
    virtual void topMostRule(bool forced) = 0;
    virtual void bringToForeground() = 0;
    // Blend the window out at once (hidden, not closed).
    virtual void blendOut() = 0;
    // Show it again with a blend of that many milliseconds, activating it.
    virtual void blendIn(int ms) = 0;
    virtual void setSwitchButtonVisible(bool visible) = 0;
    virtual void repaintPanel() = 0;
    virtual bool panelVisible() const = 0;
    virtual void moveWindowTo(QPoint topLeft) = 0;
    virtual void hideMusicControls() = 0;
    // Raise to the top of the stack without activating, moving or sizing.
    virtual void raiseWithoutActivating() = 0;
};

// The pointer and keyboard as one tick sees them.
struct PointerState {
    QPoint pos;
    bool primaryHeld = false;
    bool ctrl = false;
    bool alt = false;
    bool operator==(const PointerState &) const = default;
};

// Facts of the desktop for one tick.
struct DesktopFacts {
    int totalWidth = 1024;  // all monitors side by side
    int screenHeight = 768; // primary screen
    int taskbarEdge = 3;    // 0 left, 1 top, 2 right, 3 bottom
    int taskbarThickness = 0;
    bool taskbarAutoHide = false;
    bool screenSaverRunning = false;
    bool clockIsForeground = false;
    bool topWindowExists = false;
    bool topWindowIsHint = false;
};

// The window behaviours of the clock: dragging limits, the translucent
// "through" modes with their release rules, the fade-in, top-most and the
// per-tick mouse step. Holds only run-time state; the window does the work.
class WindowBehaviour {
public:
    WindowBehaviour(ClockSettings &settings, WindowBehaviourHost &host) : m_settings(settings), m_host(host) {}

    // Run-time state (all start cleared).
    bool ModeFlag = false;
    bool HiddenFlag = false;
    bool DialogOpen = false;
    bool MenuOpen = false;
    bool WindowActive = false;
    int FadeAlpha = 0;
    int ProximityLevel = 0;
    int ReturnCountdown = 0;
    int heldCounter = 0;
    bool HeldLongEnough = false;
    bool PanelOpen = false;
    bool NormalDisplayChecked = false; // menu item "通常に表示する"
    bool fileMessagePending = false;
    bool OverCurrentTimeButton = false;
    // Click-through fade memory.
    bool distanceFadeActive = false;
    bool alpha20Applied = false;
    int lastDistance = 256;

    // Release keys held now by "keyhot": 1 Ctrl, 2 Alt, 3 both.
    static bool releaseKeysPressed(int keyhot, bool ctrl, bool alt);
    // Alpha of the click-through fade at distance d.
    static int fadeAlpha(int analve, int d);
    // Where the window goes to stay inside the screen and clear of the taskbar.
    static QPoint keptInside(QRect window, const DesktopFacts &desktop);

    // Everything a mouse step may change: a step that leaves it as it was,
    // with the pointer where it was, changes nothing when repeated.
    auto restKey() const
    {
        return std::make_tuple(ModeFlag, HiddenFlag, DialogOpen, MenuOpen, WindowActive, FadeAlpha,
                               ProximityLevel, ReturnCountdown, heldCounter, HeldLongEnough, PanelOpen,
                               NormalDisplayChecked, fileMessagePending, OverCurrentTimeButton,
                               distanceFadeActive, alpha20Applied, lastDistance, m_ctrlHeld);
    }

    void makeOpaque();
    void startFadeIn();
    void fadeTimerTick();
    void topMostRule(bool forced);

    // One mouse step of the 100 ms tick. window: the window's frame in screen
    // coordinates; switchButton: the current-time button's rectangle there.
    void mouseStep(const PointerState &ptr, QRect window, QRect switchButton, const DesktopFacts &desktop);

    // Window activation changes.
    void activated();
    void deactivated(bool highColor);
    // A mouse move over the free face (the non-client area of the original).
    void faceMouseMove(bool windowIsActive);

private:
    void clickThroughFade(const PointerState &ptr, bool inside, bool release);
    void approach(bool release);
    void showWindow(int blendMs, bool ctrlHeld);

    ClockSettings &m_settings;
    WindowBehaviourHost &m_host;
    bool m_ctrlHeld = false;
};
