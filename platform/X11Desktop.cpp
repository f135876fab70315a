#include "X11Desktop.h"

#include <QGuiApplication>
#include <QScreen>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#ifdef HORALUX_HAVE_XSS
#include <X11/extensions/scrnsaver.h>
#endif

#include <vector>

namespace X11Desktop {

namespace {

Display *display()
{
    auto *app = qGuiApp;
    if (!app)
        return nullptr;
    if (auto *x11 = app->nativeInterface<QNativeInterface::QX11Application>())
        return x11->display();
    return nullptr;
}

int ignoreErrors(Display *, XErrorEvent *) { return 0; }

// X errors of our own requests (a window that vanished) are not fatal.
class ErrorTrap {
public:
    explicit ErrorTrap(Display *d) : m_display(d) { m_old = XSetErrorHandler(ignoreErrors); }
    ~ErrorTrap()
    {
        XSync(m_display, False);
        XSetErrorHandler(m_old);
    }

private:
    Display *m_display;
    int (*m_old)(Display *, XErrorEvent *);
};

std::vector<unsigned long> cardinals(Display *d, Window w, const char *name, Atom type)
{
    std::vector<unsigned long> out;
    const Atom atom = XInternAtom(d, name, True);
    if (atom == None)
        return out;
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(d, w, atom, 0, 4096, False, type, &actual, &format, &count, &after, &data) == Success &&
        data && format == 32) {
        // Format 32 properties come as longs on the client side.
        const auto *values = reinterpret_cast<const unsigned long *>(data);
        out.assign(values, values + count);
    }
    if (data)
        XFree(data);
    return out;
}

} // namespace

bool available() { return display() != nullptr; }

int primaryButton()
{
    // Probed once, as the clock reads the swapped-button setting at start.
    static const int button = [] {
        Display *d = display();
        if (!d)
            return 1;
        unsigned char map[8] = {};
        const int n = XGetPointerMapping(d, map, 8);
        return n >= 3 && map[0] == 3 ? 2 : 1;
    }();
    return button;
}

Pointer pointer()
{
    Pointer p;
    Display *d = display();
    if (!d)
        return p;
    // The root window always exists: no error trap (and no extra round trip) needed.
    Window root = None, child = None;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rx, &ry, &wx, &wy, &mask))
        return p;
    p.known = true;
    // Qt works in device-independent pixels; X in physical ones.
    const qreal ratio = qGuiApp->primaryScreen() ? qGuiApp->primaryScreen()->devicePixelRatio() : 1.0;
    p.pos = QPoint(int(rx / ratio), int(ry / ratio));
    p.primaryHeld = mask & (primaryButton() == 2 ? Button3Mask : Button1Mask);
    p.ctrl = mask & ControlMask;
    p.alt = mask & Mod1Mask;
    return p;
}

QRect workArea()
{
    Display *d = display();
    if (!d)
        return {};
    ErrorTrap trap(d);
    const Window root = DefaultRootWindow(d);
    unsigned long desktop = 0;
    if (auto current = cardinals(d, root, "_NET_CURRENT_DESKTOP", XA_CARDINAL); !current.empty())
        desktop = current.front();
    const auto areas = cardinals(d, root, "_NET_WORKAREA", XA_CARDINAL);
    if (areas.size() < (desktop + 1) * 4)
        return {};
    const unsigned long *a = &areas[desktop * 4];
    return QRect(int(a[0]), int(a[1]), int(a[2]), int(a[3]));
}

Taskbar taskbarFor(QRect screen, QRect work)
{
    Taskbar t;
    if (work.isNull() || screen.isNull())
        return t;
    const int left = work.left() - screen.left();
    const int top = work.top() - screen.top();
    const int right = screen.right() - work.right();
    const int bottom = screen.bottom() - work.bottom();
    // The side that gives up most of the screen is the taskbar's.
    t.edge = 3;
    t.thickness = bottom;
    if (left > t.thickness)
        t.edge = 0, t.thickness = left;
    if (top > t.thickness)
        t.edge = 1, t.thickness = top;
    if (right > t.thickness)
        t.edge = 2, t.thickness = right;
    if (t.thickness < 0)
        t.thickness = 0;
    return t;
}

unsigned long activeWindow()
{
    Display *d = display();
    if (!d)
        return 0;
    ErrorTrap trap(d);
    const auto w = cardinals(d, DefaultRootWindow(d), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    return w.empty() ? 0 : w.front();
}

unsigned long topWindow()
{
    Display *d = display();
    if (!d)
        return 0;
    ErrorTrap trap(d);
    const auto list = cardinals(d, DefaultRootWindow(d), "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
    return list.empty() ? 0 : list.back();
}

QString windowClass(unsigned long window)
{
    Display *d = display();
    if (!d || !window)
        return {};
    ErrorTrap trap(d);
    XClassHint hint{};
    if (!XGetClassHint(d, Window(window), &hint))
        return {};
    QString out = QString::fromLocal8Bit(hint.res_name ? hint.res_name : "") + QLatin1Char(' ') +
                  QString::fromLocal8Bit(hint.res_class ? hint.res_class : "");
    if (hint.res_name)
        XFree(hint.res_name);
    if (hint.res_class)
        XFree(hint.res_class);
    return out.trimmed();
}

bool screenSaverRunning()
{
#ifdef HORALUX_HAVE_XSS
    Display *d = display();
    if (!d)
        return false;
    int event = 0, error = 0;
    if (!XScreenSaverQueryExtension(d, &event, &error))
        return false;
    ErrorTrap trap(d);
    XScreenSaverInfo *info = XScreenSaverAllocInfo();
    if (!info)
        return false;
    bool on = false;
    if (XScreenSaverQueryInfo(d, DefaultRootWindow(d), info))
        on = info->state == ScreenSaverOn;
    XFree(info);
    return on;
#else
    return false;
#endif
}

} // namespace X11Desktop
