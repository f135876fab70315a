#pragma once

#include <QPoint>
#include <QRect>
#include <QString>

// Facts of the X11 desktop the clock reads every tick (pointer, keys, work
// area, active and top window, screen saver). Every call tolerates windows
// that vanish meanwhile; without X11 (Wayland, offscreen) they answer "unknown".
namespace X11Desktop {

bool available();

struct Pointer {
    bool known = false;
    QPoint pos;
    bool primaryHeld = false; // the primary button, after any swapped-button mapping
    bool ctrl = false;
    bool alt = false;
};
Pointer pointer();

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

} // namespace X11Desktop
