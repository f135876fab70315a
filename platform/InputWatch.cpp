#include "InputWatch.h"
#include "X11Desktop.h"

#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <iterator>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

namespace {

int ignoreErrors(Display *, XErrorEvent *) { return 0; }

// Runs requests on windows that may vanish at any moment: their errors are
// dropped instead of ending the program.
template <class F> void tolerant(Display *d, F requests)
{
    XSync(d, False);
    auto *old = XSetErrorHandler(ignoreErrors);
    requests();
    XSync(d, False);
    XSetErrorHandler(old);
}

} // namespace

InputWatch::InputWatch(QObject *parent) : QObject(parent)
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->display())
        return;
    Display *d = XOpenDisplay(DisplayString(x11->display()));
    if (!d)
        return;
    int event = 0, error = 0, major = 2, minor = 2;
    if (!XQueryExtension(d, "XInputExtension", &m_opcode, &event, &error) ||
        XIQueryVersion(d, &major, &minor) != Success) {
        XCloseDisplay(d);
        return;
    }
    m_display = d;
    m_root = DefaultRootWindow(d);
    static const char *const names[] = {"_NET_ACTIVE_WINDOW", "_NET_CLIENT_LIST_STACKING", "_NET_WM_NAME",
                                        "WM_NAME", "_NET_WM_STATE", "WM_STATE", "_NET_FRAME_EXTENTS"};
    static_assert(std::size(names) == std::size(decltype(m_atoms){}));
    Atom atoms[std::size(names)] = {};
    XInternAtoms(d, const_cast<char **>(names), int(std::size(names)), False, atoms);
    std::copy(std::begin(atoms), std::end(atoms), std::begin(m_atoms));
    m_notifier = new QSocketNotifier(ConnectionNumber(d), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &InputWatch::drain);
}

Display *InputWatch::unwatchedConnection()
{
    if (!m_unwatched && m_display)
        m_unwatched = XOpenDisplay(DisplayString(m_display));
    return m_unwatched;
}

InputWatch::~InputWatch()
{
    if (!m_display)
        return;
    delete m_notifier;
    if (m_unwatched) {
        // Whoever asked on it dropped the question when the rest ended.
        XCloseDisplay(m_unwatched);
    }
    XCloseDisplay(m_display);
}

void InputWatch::select(bool on)
{
    Display *d = m_display;
    unsigned char mask[XIMaskLen(XI_LASTEVENT)] = {};
    if (on) {
        XISetMask(mask, XI_RawMotion);
        XISetMask(mask, XI_RawButtonPress);
        XISetMask(mask, XI_RawButtonRelease);
        XISetMask(mask, XI_RawKeyPress);
        XISetMask(mask, XI_RawKeyRelease);
    }
    XIEventMask events;
    events.deviceid = XIAllMasterDevices;
    events.mask_len = sizeof(mask);
    events.mask = mask;
    tolerant(d, [&] {
        XISelectEvents(d, m_root, &events, 1);
        XSelectInput(d, m_root, on ? PropertyChangeMask : NoEventMask);
        if (m_window) {
            XSelectInput(d, m_window, on ? PropertyChangeMask | StructureNotifyMask : NoEventMask);
            if (m_frame && m_frame != m_window)
                XSelectInput(d, m_frame, on ? StructureNotifyMask : NoEventMask);
        }
    });
}

void InputWatch::arm(unsigned long window)
{
    if (!m_display)
        return;
    if (m_armed)
        disarm();
    // What came before this moment is no news.
    XSync(m_display, True);
    m_window = window;
    {
        const X11Desktop::Desktop own(m_display);
        m_frame = own.topLevel(window);
    }
    m_armed = true;
    select(true);
    // Events read while waiting for the server do not wake the notifier.
    if (XEventsQueued(m_display, QueuedAlready) > 0)
        QTimer::singleShot(0, this, &InputWatch::drain);
}

void InputWatch::disarm()
{
    if (!m_display || !m_armed)
        return;
    m_armed = false;
    select(false);
    m_window = m_frame = 0;
}

void InputWatch::questionsDone()
{
    if (!m_display)
        return;
    // Without a question since the last look nothing was read past the
    // notifier: a resting second that asked nothing reads nothing.
    if (NextRequest(m_display) == m_lookedAt)
        return;
    m_lookedAt = NextRequest(m_display);
    XFlush(m_display);
    // Events read while waiting for replies do not wake the notifier. They
    // may wait in Xlib's queue or, read with an xcb reply, in xcb's: only a
    // look past Xlib's own queue (which reads nothing new that is not there)
    // finds both.
    if (XEventsQueued(m_display, QueuedAfterReading) > 0)
        QTimer::singleShot(0, this, &InputWatch::drain);
}

void InputWatch::drain()
{
    if (!m_display)
        return;
    Display *d = m_display;
    bool news = false;
    while (XPending(d)) {
        XEvent ev;
        XNextEvent(d, &ev);
        if (!m_armed || news)
            continue;
        switch (ev.type) {
        case GenericEvent:
            news = ev.xcookie.extension == m_opcode;
            break;
        case PropertyNotify: {
            // Root: the active window and the stacking; a window: its title and state.
            const bool root = ev.xproperty.window == m_root;
            const auto *first = root ? std::begin(m_atoms) : std::begin(m_atoms) + 2;
            const auto *last = root ? std::begin(m_atoms) + 2 : std::end(m_atoms);
            news = std::find(first, last, ev.xproperty.atom) != last;
            break;
        }
        case ConfigureNotify:
        case MapNotify:
        case UnmapNotify:
        case DestroyNotify:
        case ReparentNotify:
            news = true;
            break;
        default:
            break;
        }
    }
    if (news) {
        disarm();
        emit activity();
    }
}
