#pragma once

// Wayland sessions. The clock's place at the top edge, staying on top,
// clicks passing through, the pointer's nearness and the title strip all
// need X11; on a Wayland desktop XWayland gives them, so it is preferred,
// and a native Wayland window (no XWayland, or the user's own choice) runs
// with those behaviours off.
namespace WaylandSession {

// Before the application object: on a Wayland session whose user chose no
// platform (QT_QPA_PLATFORM unset), Qt is asked for "xcb;wayland" (XWayland,
// else native) when an X display is named, else for "wayland". The user's own
// QT_QPA_PLATFORM always wins.
void preferXWayland();

// After it: whether Qt runs as a native Wayland client.
bool isNative();

// The one line said on stderr when it is: what is off, and how to get it.
const char *offNotice();

} // namespace WaylandSession
