#pragma once

#include <QEvent>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

// Facts of the X11 desktop the clock reads every tick (pointer, keys, work
// area, active and top window, screen saver) and the few window operations it
// needs. Every call tolerates windows that vanish meanwhile; without X11
// (Wayland, offscreen) they answer "unknown".
typedef struct _XDisplay Display;

namespace X11Desktop {

struct Pointer {
    bool known = false;
    QPoint pos;
    bool primaryHeld = false; // the primary button, after any swapped-button mapping
    bool ctrl = false;
    bool alt = false;
};

// The taskbar as the work area shows it: the side where the work area is
// smaller than the screen, and by how much. No auto-hide on X11.
struct Taskbar {
    int edge = 3; // 0 left, 1 top, 2 right, 3 bottom
    int thickness = 0;
};
Taskbar taskbarFor(QRect screen, QRect work);

// Where a top-level client window lies on the screen, with its frame.
struct WindowFrame {
    bool exists = false;
    bool visible = false; // viewable and not minimised (_NET_WM_STATE_HIDDEN)
    QRect frame;          // the window with its decorations (_NET_FRAME_EXTENTS)
    QRect titleBar;       // the top extent across the frame, inside its side borders
};

// What kind of window it is (_NET_WM_WINDOW_TYPE) and which caption buttons
// the window manager gives it (_NET_WM_ALLOWED_ACTIONS).
struct WindowKind {
    bool exists = false;
    bool desktop = false;
    bool dock = false;
    bool tool = false; // utility, toolbar or menu
    bool canClose = false;
    bool canMinimise = false;
    bool canMaximise = false;
};

// The desktop's facts and the window operations the clock needs, asked over
// Qt's own connection, or over another connection to the same display (a
// resting clock's, so that its few questions do not wake Qt's event thread).
// GUI thread only.
class Desktop {
public:
    // askOn: the connection asked on; null is Qt's.
    explicit Desktop(Display *askOn = nullptr) : m_askOn(askOn) {}
    Desktop(const Desktop &) = delete;
    Desktop &operator=(const Desktop &) = delete;

    // While one lives, the desktop asks on d (when not null) instead.
    class AskOn {
    public:
        AskOn(Desktop &desktop, Display *d) : m_desktop(desktop), m_previous(desktop.m_askOn)
        {
            if (d)
                desktop.m_askOn = d;
        }
        ~AskOn() { m_desktop.m_askOn = m_previous; }
        AskOn(const AskOn &) = delete;
        AskOn &operator=(const AskOn &) = delete;

    private:
        Desktop &m_desktop;
        Display *m_previous;
    };

    bool available() const;

    Pointer pointer();
    // Sends the pointer question ahead on connection `questions`, one that no
    // event loop watches (so that its answer wakes nobody), and does not wait:
    // the next pointer() takes that answer, however old. For a resting clock,
    // whose pointer only a warp can move unnoticed. dropAskedPointer() forgets
    // the question, as must happen before that connection closes.
    void askPointer(Display *questions);
    void dropAskedPointer();

    // 1 = left, 2 = right when the pointer mapping swaps the first two buttons.
    int primaryButton() const;

    // The work area of the current desktop (_NET_WORKAREA); null when unknown.
    QRect workArea() const;

    unsigned long activeWindow() const;
    // The topmost managed window (last of _NET_CLIENT_LIST_STACKING), 0 when none.
    unsigned long topWindow() const;
    // WM_CLASS "instance class" of a window; empty when it has none or vanished.
    QString windowClass(unsigned long window) const;
    bool screenSaverRunning() const;
    // Whether a compositing manager owns _NET_WM_CM_S<screen>: without one, a
    // window's opacity changes nothing on the screen.
    enum class Compositing { Unknown, Absent, Running };
    Compositing compositing() const;

    // The window's title: _NET_WM_NAME (UTF-8), else WM_NAME; empty when it has
    // none or vanished.
    QString windowTitle(unsigned long window) const;
    WindowFrame windowFrame(unsigned long window) const;
    WindowKind windowKind(unsigned long window) const;

    // The top-level window (a child of the root: the window manager's frame, or an
    // unmanaged window itself) directly above the given window's top-level in the
    // stacking order, mapped or not; 0 when it is the highest or vanished.
    // Unmanaged windows count too, which the window manager's own list
    // (_NET_CLIENT_LIST_STACKING) leaves out.
    unsigned long topLevelAbove(unsigned long window) const;
    // The child of the root that holds window (its frame under a window
    // manager); 0 when it vanished.
    unsigned long topLevel(unsigned long window) const;

    // Stacks an unmanaged (override-redirect) window directly above the other
    // window's top-level, without moving or mapping it.
    void stackAbove(unsigned long window, unsigned long sibling) const;

private:
    Display *display() const;

    Display *m_askOn;
    // A pointer question sent ahead, whose answer the next pointer() takes.
    Display *m_askedOn = nullptr;
    unsigned int m_askedSequence = 0;
    // Qt works in device-independent pixels, X in physical ones: the ratio is
    // looked up when the pointer moved, so a resting clock finds it where it was.
    bool m_pointerSeen = false;
    int m_lastX = 0, m_lastY = 0;
    QPoint m_lastPos;
};

// Sends the rectangle source of a 32-bit picture (RGB32 or premultiplied
// ARGB32) to window at `at`, over Qt's own connection so that it keeps its
// order with what Qt sends; flushPixels() sends what was put. False, with
// nothing sent, when the server or the window lays pixels out otherwise, or
// when Qt has no X connection (native Wayland: only Qt paints there).
// For a resting face: a few rows a second, without Qt's repaint round.
// GUI thread only.
bool putPixels(unsigned long window, const QImage &image, const QRect &source, QPoint at);
void flushPixels();
// Whether Qt, after this event on a window, shows it from its own copy (an
// expose) or lays it out anew: what putPixels sent past Qt must then be
// painted by Qt.
bool qtRepaintsAfter(const QEvent *event);

} // namespace X11Desktop
