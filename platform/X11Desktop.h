#pragma once

#include <QEvent>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

// Facts of the X11 desktop the clock reads every tick (pointer, keys, work
// area, active and top window, screen saver). Every call tolerates windows
// that vanish meanwhile; without X11 (Wayland, offscreen) they answer "unknown".
typedef struct _XDisplay Display;

namespace X11Desktop {

bool available();

// While it lives, every call here asks on connection d (of the same display)
// instead of Qt's; for a clock that rests, so that its few questions do not
// wake Qt's event thread. GUI thread only.
class UseConnection {
public:
    explicit UseConnection(Display *d);
    ~UseConnection();
    UseConnection(const UseConnection &) = delete;
    UseConnection &operator=(const UseConnection &) = delete;

private:
    Display *m_previous;
};

struct Pointer {
    bool known = false;
    QPoint pos;
    bool primaryHeld = false; // the primary button, after any swapped-button mapping
    bool ctrl = false;
    bool alt = false;
};
Pointer pointer();
// Sends the pointer question ahead on connection `questions`, one that no
// event loop watches (so that its answer wakes nobody), and does not wait:
// the next pointer() takes that answer, however old. For a resting clock,
// whose pointer only a warp can move unnoticed. dropAskedPointer() forgets
// the question. GUI thread only.
void askPointer(Display *questions);
void dropAskedPointer();

// Sends the rectangle source of a 32-bit picture (RGB32 or premultiplied
// ARGB32) to window at `at`, over Qt's own connection so that it keeps its
// order with what Qt sends; flushPixels() sends what was put. False, with
// nothing sent, when the server or the window lays pixels out otherwise.
// For a resting face: a few rows a second, without Qt's repaint round.
// GUI thread only.
bool putPixels(unsigned long window, const QImage &image, const QRect &source, QPoint at);
void flushPixels();
// Whether Qt, after this event on a window, shows it from its own copy (an
// expose) or lays it out anew: what putPixels sent past Qt must then be
// painted by Qt.
bool qtRepaintsAfter(const QEvent *event);

// 1 = left, 2 = right when the pointer mapping swaps the first two buttons.
int primaryButton();

// The work area of the current desktop (_NET_WORKAREA); null when unknown.
QRect workArea();

// The taskbar as the work area shows it: the side where the work area is
// smaller than the screen, and by how much. No auto-hide on X11.
struct Taskbar {
    int edge = 3; // 0 left, 1 top, 2 right, 3 bottom
    int thickness = 0;
};
Taskbar taskbarFor(QRect screen, QRect work);

unsigned long activeWindow();
// The topmost managed window (last of _NET_CLIENT_LIST_STACKING), 0 when none.
unsigned long topWindow();
// WM_CLASS "instance class" of a window; empty when it has none or vanished.
QString windowClass(unsigned long window);
bool screenSaverRunning();

// The window's title: _NET_WM_NAME (UTF-8), else WM_NAME; empty when it has
// none or vanished.
QString windowTitle(unsigned long window);

// Where a top-level client window lies on the screen, with its frame.
struct WindowFrame {
    bool exists = false;
    bool visible = false; // viewable and not minimised (_NET_WM_STATE_HIDDEN)
    QRect frame;          // the window with its decorations (_NET_FRAME_EXTENTS)
    QRect titleBar;       // the top extent across the frame, inside its side borders
};
WindowFrame windowFrame(unsigned long window);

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
WindowKind windowKind(unsigned long window);

// The top-level window (a child of the root: the window manager's frame, or an
// unmanaged window itself) directly above the given window's top-level in the
// stacking order, mapped or not; 0 when it is the highest or vanished.
// Unmanaged windows count too, which the window manager's own list
// (_NET_CLIENT_LIST_STACKING) leaves out.
unsigned long topLevelAbove(unsigned long window);
// The child of the root that holds window (its frame under a window
// manager); 0 when it vanished.
unsigned long topLevel(unsigned long window);

// Stacks an unmanaged (override-redirect) window directly above the other
// window's top-level, without moving or mapping it.
void stackAbove(unsigned long window, unsigned long sibling);

} // namespace X11Desktop
