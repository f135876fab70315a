/*
 * Answers questions about the X11 desktop on Qt's own connection, or on a display set to be asked
 * instead: pointer position and buttons, work area and taskbar side, active and topmost windows,
 * and each window's class, title, frame, kind and stacking, plus screen saver and compositor
 * state. Property reads go through cardinals and atoms, and window lookups go through topLevelOf.
 * Requests that may meet a vanished window run inside an ErrorTrap. putPixels writes 32-bit images
 * straight into a window and caches, per window, whether its format matches; flushPixels sends
 * what was queued. The pointer can be asked in two steps, askPointer then pointer, so the round
 * trip overlaps other work.
 */
#include "X11Desktop.h"

#include <utility>

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#ifdef HORALUX_HAVE_XSS
#include <X11/extensions/scrnsaver.h>
#endif

#include <cstdlib>
#include <cstring>
#include <vector>
#include <xcb/xcb.h>

namespace X11Desktop {

namespace {

// Qt's own connection, looked up once per application: the lookup resolves
// the native interface by name, and a resting second asks for it each time.
struct QtX11 {
    // Becomes null once the application object is deleted, which makes the next lookup run again.
    QPointer<QCoreApplication> app;
    Display *display = nullptr;
    xcb_connection_t *connection = nullptr;
};

// Resolves display and connection again whenever the application object differs from the cached
// one or there is none. With no application, or with a platform other than X11, both stay null, so
// every caller sees no X.
const QtX11 &qtX11()
{
    static QtX11 known;
    QCoreApplication *app = QCoreApplication::instance();
    if (known.app != app || !app) {
        known = QtX11{};
        known.app = app;
        auto *gui = qobject_cast<QGuiApplication *>(app);
        if (auto *x11 = gui ? gui->nativeInterface<QNativeInterface::QX11Application>() : nullptr) {
            known.display = x11->display();
            known.connection = x11->connection();
        }
    }
    return known;
}

Display *qtDisplay() { return qtX11().display; }

// Swallows every X error while installed.
int ignoreErrors(Display *, XErrorEvent *) { return 0; }

// X errors of our own requests (a window that vanished) are not fatal.
// Requests with a reply meet their error while we wait for the reply; only
// requests without one (configuring a window) need the closing round trip.
class ErrorTrap {
public:
    enum Mode { SyncOnExit, RepliesOnly };
    // The previous handler is kept and put back by the destructor, so traps nest.
    explicit ErrorTrap(Display *d, Mode mode = SyncOnExit) : m_display(d), m_mode(mode)
    {
        m_old = XSetErrorHandler(ignoreErrors);
    }
    ~ErrorTrap()
    {
        // XSync waits until the server has answered everything sent, so errors of requests without
        // replies reach ignoreErrors before the old handler returns.
        if (m_mode == SyncOnExit)
            XSync(m_display, False);
        XSetErrorHandler(m_old);
    }

private:
    Display *m_display;
    Mode m_mode;
    int (*m_old)(Display *, XErrorEvent *);
};

// Reads a 32-bit property of the given type as a list. It is empty when the server does not know
// the atom (only_if_exists True: then no window can carry it), when the read fails, or when the
// format is not 32. At most 4096 values are read, since the length argument counts 32-bit units.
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

// Works like cardinals for an ATOM list of up to 1024 entries, and also reports through ok whether
// the read itself succeeded. A missing property or an unknown atom leaves ok true with an empty
// list; a failed request, such as one on a vanished window under an ErrorTrap, makes it false.
std::vector<unsigned long> atoms(Display *d, Window w, const char *name, bool *ok = nullptr)
{
    std::vector<unsigned long> out;
    const Atom atom = XInternAtom(d, name, True);
    if (ok)
        *ok = true;
    if (atom == None)
        return out;
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    const int status =
        XGetWindowProperty(d, w, atom, 0, 1024, False, XA_ATOM, &actual, &format, &count, &after, &data);
    if (ok)
        *ok = status == Success;
    if (status == Success && data && format == 32) {
        const auto *values = reinterpret_cast<const unsigned long *>(data);
        out.assign(values, values + count);
    }
    if (data)
        XFree(data);
    return out;
}

bool hasAtom(Display *d, const std::vector<unsigned long> &list, const char *name)
{
    // The name is looked up without creating it; an atom the server does not know cannot be in any
    // list.
    const Atom atom = XInternAtom(d, name, True);
    if (atom == None)
        return false;
    for (unsigned long a : list)
        if (a == atom)
            return true;
    return false;
}

// Qt works in device-independent pixels; X in physical ones.
qreal pixelRatio()
{
    const QScreen *screen = qGuiApp ? qGuiApp->primaryScreen() : nullptr;
    return screen ? screen->devicePixelRatio() : 1.0;
}

// Truncates each value after dividing; at ratio 2, QRect(101, 50, 300, 201) becomes QRect(50, 25,
// 150, 100).
QRect toQt(QRect r, qreal ratio)
{
    if (ratio == 1.0)
        return r;
    return QRect(int(r.x() / ratio), int(r.y() / ratio), int(r.width() / ratio), int(r.height() / ratio));
}

// The child of the root that holds the window (the window manager's frame);
// None when the window vanished.
Window topLevelOf(Display *d, Window w)
{
    const Window root = DefaultRootWindow(d);
    // Climbs one parent per query, at most 32 levels; None when a query fails or the chain is
    // deeper.
    for (int depth = 0; depth < 32 && w != None; ++depth) {
        Window r = None, parent = None, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(d, w, &r, &parent, &children, &count))
            return None;
        if (children)
            XFree(children);
        // A None parent means w is the root itself, which is then returned as it is.
        if (parent == root || parent == None)
            return w;
        w = parent;
    }
    return None;
}

} // namespace

// When m_askOn is set, every query goes to that display instead of Qt's.
Display *Desktop::display() const { return m_askOn ? m_askOn : qtDisplay(); }

void Desktop::dropAskedPointer()
{
    // A reply that pointer never collected would otherwise stay queued on that connection.
    if (m_askedOn)
        xcb_discard_reply(XGetXCBConnection(m_askedOn), m_askedSequence);
    m_askedOn = nullptr;
}

bool Desktop::available() const { return display() != nullptr; }

namespace {

xcb_connection_t *qtConnection() { return qtX11().connection; }

// The window the pixels go to, found out once: its depth, whether the server
// takes our words as they are, and a graphics context for it.
struct PixelTarget {
    // 0 marks a free slot, since aimAt matches slots by window.
    unsigned long window = 0;
    xcb_gcontext_t gc = 0;
    uint8_t depth = 0;
    bool fits = false;
};
// The clock and its title strip, and room for a window that replaced one.
PixelTarget pixelTargets[4];
// The slot the next new window takes; slots are reused round robin, so a fifth window evicts the
// oldest entry and frees its graphics context.
int nextTarget = 0;

// True only when the window's visual has the 0xFF0000, 0xFF00 and 0xFF channel masks, which is the
// layout of our 0xAARRGGBB words; an id found at no screen with that depth gives false.
bool standardVisual(const xcb_setup_t *setup, xcb_visualid_t id, uint8_t depth)
{
    for (auto s = xcb_setup_roots_iterator(setup); s.rem; xcb_screen_next(&s))
        for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem; xcb_depth_next(&d)) {
            if (d.data->depth != depth)
                continue;
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
                if (v.data->visual_id == id)
                    return v.data->red_mask == 0xFF0000 && v.data->green_mask == 0xFF00 && v.data->blue_mask == 0xFF;
        }
    return false;
}

bool wordsFit(const xcb_setup_t *setup, uint8_t depth)
{
    // Our words are little-endian 0xAARRGGBB, one per pixel, rows unpadded.
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST || (depth != 24 && depth != 32))
        return false;
    // The pixmap format for the depth must store each pixel in 32 bits with rows padded to 32
    // bits, so our unpadded rows of words match what the server expects.
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == depth)
            return f.data->bits_per_pixel == 32 && f.data->scanline_pad == 32;
    return false;
}

// Returns the cached target for window, or else asks the server once for the window's depth and
// visual. A failed query or an unsuitable format is cached too, with fits false and no graphics
// context, so later calls for that window answer at once.
const PixelTarget &aimAt(xcb_connection_t *c, unsigned long window)
{
    for (const PixelTarget &t : pixelTargets)
        if (t.window == window)
            return t;
    PixelTarget &pixelTarget = pixelTargets[nextTarget];
    nextTarget = (nextTarget + 1) % int(std::size(pixelTargets));
    // The evicted slot's graphics context belongs to a window that is no longer cached.
    if (pixelTarget.gc)
        xcb_free_gc(c, pixelTarget.gc);
    pixelTarget = PixelTarget{};
    pixelTarget.window = window;
    auto *geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    auto *attributes = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
    if (geometry && attributes) {
        const xcb_setup_t *setup = xcb_get_setup(c);
        pixelTarget.depth = geometry->depth;
        pixelTarget.fits = wordsFit(setup, geometry->depth) && standardVisual(setup, attributes->visual, geometry->depth);
    }
    std::free(geometry);
    std::free(attributes);
    if (pixelTarget.fits) {
        pixelTarget.gc = xcb_generate_id(c);
        xcb_create_gc(c, pixelTarget.gc, window, 0, nullptr);
    }
    return pixelTarget;
}

} // namespace

bool putPixels(unsigned long window, const QImage &image, const QRect &source, QPoint at)
{
    xcb_connection_t *c = qtConnection();
    // The source rectangle must lie wholly inside the image.
    if (!c || !window || !QRect(QPoint(), image.size()).contains(source))
        return false;
    // Both formats store one 32-bit word per pixel, which the target check relies on.
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32_Premultiplied)
        return false;
    const PixelTarget &pixelTarget = aimAt(c, window);
    if (!pixelTarget.fits)
        return false;
    const size_t rowBytes = size_t(source.width()) * 4;
    // A request must fit the server's limit (in 4-byte units) with its header.
    const size_t most = size_t(xcb_get_maximum_request_length(c)) * 4;
    // With a limit of 65535 units (262140 bytes), for example, a 256 by 256 source needs 262144
    // bytes plus 64 and is refused. An empty source answers true with nothing sent.
    if (source.isEmpty() || rowBytes * size_t(source.height()) + 64 > most)
        return source.isEmpty();
    // The rows side by side, in a buffer kept from call to call.
    static std::vector<uint8_t> rows;
    // The static buffer keeps its largest size from one call to the next.
    rows.resize(rowBytes * size_t(source.height()));
    for (int y = 0; y < source.height(); ++y)
        std::memcpy(rows.data() + size_t(y) * rowBytes, image.constScanLine(source.top() + y) + source.left() * 4,
                    rowBytes);
    // The request is only queued, and nothing reaches the server until a flush such as
    // flushPixels. Size and position are narrowed to the protocol's 16-bit fields.
    xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, pixelTarget.gc, uint16_t(source.width()),
                  uint16_t(source.height()), int16_t(at.x()), int16_t(at.y()), 0, pixelTarget.depth,
                  uint32_t(rows.size()), rows.data());
    return true;
}

// Xlib names its expose event code Expose; Qt's enumerator is meant here.
#undef Expose

// True for expose, resize, hide, show and screen-change events, and false for every other type.
bool qtRepaintsAfter(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::Expose:
    case QEvent::Resize:
    case QEvent::Hide:
    case QEvent::Show:
    case QEvent::ScreenChangeInternal:
        return true;
    default:
        return false;
    }
}

void flushPixels()
{
    // Sends the images that putPixels queued.
    if (xcb_connection_t *c = qtConnection())
        xcb_flush(c);
}

int Desktop::primaryButton() const
{
    // Probed once, as the clock reads the swapped-button setting at start.
    static const int button = [this] {
        Display *d = display();
        if (!d)
            return 1;
        unsigned char map[8] = {};
        const int n = XGetPointerMapping(d, map, 8);
        // Physical button 1 mapped to logical 3 means swapped buttons, reported as 2; with no
        // display or a map shorter than 3 the answer is 1. The static result comes from the first
        // caller and is shared by every Desktop afterwards.
        return n >= 3 && map[0] == 3 ? 2 : 1;
    }();
    return button;
}


// Sends a pointer query on questions without waiting and keeps its sequence number, so the next
// pointer() call collects the reply instead of paying a round trip. A query still pending is
// discarded first, and a null display only drops it.
void Desktop::askPointer(Display *questions)
{
    dropAskedPointer();
    if (!questions)
        return;
    xcb_connection_t *c = XGetXCBConnection(questions);
    m_askedSequence = xcb_query_pointer(c, DefaultRootWindow(questions)).sequence;
    m_askedOn = questions;
    // The flush sends the request now, so the reply can arrive while other work runs.
    xcb_flush(c);
}

Pointer Desktop::pointer()
{
    Pointer p;
    Display *d = display();
    if (!d)
        return p;
    // The root window always exists: no error trap (and no extra round trip) needed.
    int rx = 0, ry = 0;
    unsigned int mask = 0;
    // exchange clears m_askedOn, so each asked reply serves one pointer() call only; later calls
    // query synchronously until asked again.
    if (Display *q = std::exchange(m_askedOn, nullptr)) {
        xcb_query_pointer_cookie_t cookie{m_askedSequence};
        xcb_query_pointer_reply_t *reply = xcb_query_pointer_reply(XGetXCBConnection(q), cookie, nullptr);
        // A missing reply leaves the result unknown rather than falling back to a synchronous
        // query.
        if (!reply)
            return p;
        rx = reply->root_x;
        ry = reply->root_y;
        mask = reply->mask;
        std::free(reply);
    } else {
        Window root = None, child = None;
        int wx = 0, wy = 0;
        if (!XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rx, &ry, &wx, &wy, &mask))
            return p;
    }
    p.known = true;
    // The conversion to Qt pixels runs only when the raw position changed; at ratio 2, a pointer
    // at 301,100 becomes 150,50.
    if (!m_pointerSeen || rx != m_lastX || ry != m_lastY) {
        m_pointerSeen = true;
        const qreal ratio = qGuiApp->primaryScreen() ? qGuiApp->primaryScreen()->devicePixelRatio() : 1.0;
        m_lastPos = QPoint(int(rx / ratio), int(ry / ratio));
        m_lastX = rx;
        m_lastY = ry;
    }
    p.pos = m_lastPos;
    // With swapped buttons, the primary button shows up as Button3 in the mask.
    p.primaryHeld = mask & (primaryButton() == 2 ? Button3Mask : Button1Mask);
    p.ctrl = mask & ControlMask;
    p.alt = mask & Mod1Mask;
    return p;
}

QRect Desktop::workArea() const
{
    // _NET_WORKAREA holds x, y, width and height for each desktop in turn; with current desktop 1
    // it needs at least 8 values and takes values 4 to 7. A missing current desktop counts as 0,
    // and too few values give a null rect. The values come back in X pixels, unscaled.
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

// Margins are measured between the work area and the screen. For a 1920 by 1080 screen with work
// area 0,0 1920 by 1040, bottom is 1079 - 1039 = 40 and the others are 0, so edge 3 with thickness
// 40.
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
    // Only a strictly greater margin takes over, so ties go to bottom, then left, then top, then
    // right.
    if (left > t.thickness)
        t.edge = 0, t.thickness = left;
    if (top > t.thickness)
        t.edge = 1, t.thickness = top;
    if (right > t.thickness)
        t.edge = 2, t.thickness = right;
    // A work area reaching past the screen gives negative margins, and the thickness is then held
    // at 0.
    if (t.thickness < 0)
        t.thickness = 0;
    return t;
}

unsigned long Desktop::activeWindow() const
{
    Display *d = display();
    if (!d)
        return 0;
    // RepliesOnly is enough here because the property read has a reply, so any error has arrived
    // by the time the read returns.
    ErrorTrap trap(d, ErrorTrap::RepliesOnly);
    const auto w = cardinals(d, DefaultRootWindow(d), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    return w.empty() ? 0 : w.front();
}

unsigned long Desktop::topWindow() const
{
    Display *d = display();
    if (!d)
        return 0;
    ErrorTrap trap(d);
    // _NET_CLIENT_LIST_STACKING is ordered bottom to top, so the last entry is the topmost managed
    // window.
    const auto list = cardinals(d, DefaultRootWindow(d), "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
    return list.empty() ? 0 : list.back();
}

QString Desktop::windowClass(unsigned long window) const
{
    Display *d = display();
    if (!d || !window)
        return {};
    ErrorTrap trap(d);
    XClassHint hint{};
    if (!XGetClassHint(d, Window(window), &hint))
        return {};
    // Name and class are joined by a space; with res_name "xterm" and res_class "XTerm" the result
    // is "xterm XTerm", and trimming removes the space when either part is missing.
    QString out = QString::fromLocal8Bit(hint.res_name ? hint.res_name : "") + QLatin1Char(' ') +
                  QString::fromLocal8Bit(hint.res_class ? hint.res_class : "");
    if (hint.res_name)
        XFree(hint.res_name);
    if (hint.res_class)
        XFree(hint.res_class);
    return out.trimmed();
}

bool Desktop::screenSaverRunning() const
{
#ifdef HORALUX_HAVE_XSS
    // Answers false when built without the screen saver extension, when the server lacks it, or
    // when the query fails.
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

Desktop::Compositing Desktop::compositing() const
{
    Display *d = display();
    if (!d)
        return Compositing::Unknown;
    // A compositing manager owns the selection _NET_WM_CM_S followed by the screen number; the
    // atom is created if missing, so the owner lookup always has an atom to ask about.
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(DefaultScreen(d));
    const Atom selection = XInternAtom(d, name.constData(), False);
    return XGetSelectionOwner(d, selection) != None ? Compositing::Running : Compositing::Absent;
}

QString Desktop::windowTitle(unsigned long window) const
{
    Display *d = display();
    if (!d || !window)
        return {};
    ErrorTrap trap(d, ErrorTrap::RepliesOnly);
    const Atom netName = XInternAtom(d, "_NET_WM_NAME", True);
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    // A UTF8_STRING _NET_WM_NAME comes first; an empty or missing value falls through to WM_NAME.
    if (netName != None) {
        Atom actual = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        // 4096 bytes: more than any title bar shows.
        if (XGetWindowProperty(d, Window(window), netName, 0, 1024, False, utf8, &actual, &format, &count, &after,
                               &data) == Success &&
            data && format == 8 && count > 0) {
            const QString title = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(count));
            XFree(data);
            return title;
        }
        if (data)
            XFree(data);
    }
    XTextProperty text{};
    if (!XGetWMName(d, Window(window), &text) || !text.value)
        return {};
    QString title;
    if (text.encoding == XA_STRING) {
        title = QString::fromLatin1(reinterpret_cast<const char *>(text.value), qsizetype(text.nitems));
    } else {
        // COMPOUND_TEXT and the like: Xlib converts them.
        char **list = nullptr;
        int count = 0;
        // Any result from Success upward is accepted, which includes partial conversions where
        // some characters could not be converted.
        if (Xutf8TextPropertyToTextList(d, &text, &list, &count) >= Success && list) {
            for (int i = 0; i < count; ++i)
                title += QString::fromUtf8(list[i]);
            XFreeStringList(list);
        }
    }
    XFree(text.value);
    return title;
}

WindowFrame Desktop::windowFrame(unsigned long window) const
{
    WindowFrame f;
    Display *d = display();
    if (!d || !window)
        return f;
    ErrorTrap trap(d, ErrorTrap::RepliesOnly);
    XWindowAttributes attr{};
    if (!XGetWindowAttributes(d, Window(window), &attr))
        return f;
    int x = 0, y = 0;
    Window child = None;
    // Translating the origin to the root gives the client area's place on screen, whatever frame
    // the window manager added.
    if (!XTranslateCoordinates(d, Window(window), DefaultRootWindow(d), 0, 0, &x, &y, &child))
        return f;
    f.exists = true;
    bool stateOk = true;
    const bool hidden = hasAtom(d, atoms(d, Window(window), "_NET_WM_STATE", &stateOk), "_NET_WM_STATE_HIDDEN");
    // The window counts as visible only when it is mapped and viewable, not marked hidden, and its
    // state could be read.
    f.visible = attr.map_state == IsViewable && !hidden && stateOk;
    // left, right, top, bottom; none without a window manager that draws frames.
    auto extents = cardinals(d, Window(window), "_NET_FRAME_EXTENTS", XA_CARDINAL);
    if (extents.size() < 4)
        extents.assign(4, 0);
    const int left = int(extents[0]), right = int(extents[1]), top = int(extents[2]), bottom = int(extents[3]);
    const int border = attr.border_width;
    // For a window whose client origin is at 100,80, border 0, size 800 by 600 and extents 4, 4,
    // 30, 4, the frame is 96,50 with size 808 by 634.
    const QRect frame(x - border - left, y - border - top, attr.width + 2 * border + left + right,
                      attr.height + 2 * border + top + bottom);
    // The frame's border is as wide at the top as at the sides.
    const int side = qMin(left, top);
    // For the same window, side is min(4, 30) = 4, so the title bar is 100,54 with size 800 by 26.
    const QRect titleBar(frame.left() + side, frame.top() + side, frame.width() - 2 * side, top - side);
    const qreal ratio = pixelRatio();
    f.frame = toQt(frame, ratio);
    f.titleBar = toQt(titleBar, ratio);
    return f;
}

WindowKind Desktop::windowKind(unsigned long window) const
{
    WindowKind k;
    Display *d = display();
    if (!d || !window)
        return k;
    ErrorTrap trap(d, ErrorTrap::RepliesOnly);
    bool ok = false;
    const auto types = atoms(d, Window(window), "_NET_WM_WINDOW_TYPE", &ok);
    // A failed read means the window is gone, so exists stays false.
    if (!ok)
        return k;
    k.exists = true;
    // The first type the list names that we know decides.
    for (unsigned long type : types) {
        const std::vector<unsigned long> one{type};
        if (hasAtom(d, one, "_NET_WM_WINDOW_TYPE_DESKTOP"))
            k.desktop = true;
        else if (hasAtom(d, one, "_NET_WM_WINDOW_TYPE_DOCK"))
            k.dock = true;
        else if (hasAtom(d, one, "_NET_WM_WINDOW_TYPE_UTILITY") || hasAtom(d, one, "_NET_WM_WINDOW_TYPE_TOOLBAR") ||
                 hasAtom(d, one, "_NET_WM_WINDOW_TYPE_MENU"))
            k.tool = true;
        else if (!hasAtom(d, one, "_NET_WM_WINDOW_TYPE_NORMAL") && !hasAtom(d, one, "_NET_WM_WINDOW_TYPE_DIALOG"))
            continue;
        // Reached for every recognised type, so later entries in the list are ignored; NORMAL and
        // DIALOG stop the search without setting a flag.
        break;
    }
    const auto actions = atoms(d, Window(window), "_NET_WM_ALLOWED_ACTIONS", &ok);
    // A window that vanished between the two reads is reported as not existing.
    if (!ok)
        return WindowKind{};
    if (actions.empty()) {
        // A window manager that does not say: the usual three buttons.
        k.canClose = k.canMinimise = k.canMaximise = !k.desktop && !k.dock;
    } else {
        k.canClose = hasAtom(d, actions, "_NET_WM_ACTION_CLOSE");
        k.canMinimise = hasAtom(d, actions, "_NET_WM_ACTION_MINIMIZE");
        k.canMaximise = hasAtom(d, actions, "_NET_WM_ACTION_MAXIMIZE_HORZ") ||
                        hasAtom(d, actions, "_NET_WM_ACTION_MAXIMIZE_VERT");
    }
    return k;
}

// Returns the child of the root stacked just above the given window's frame; 0 when that frame is
// topmost, is not found among the root's children, or is gone.
unsigned long Desktop::topLevelAbove(unsigned long window) const
{
    Display *d = display();
    if (!d || !window)
        return 0;
    ErrorTrap trap(d, ErrorTrap::RepliesOnly);
    const Window top = topLevelOf(d, Window(window));
    if (top == None)
        return 0;
    Window r = None, parent = None, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &r, &parent, &children, &count))
        return 0;
    // Children come bottom to top.
    unsigned long above = 0;
    // The bound i + 1 < count keeps children[i + 1] in range, so a frame at the top finds no
    // successor.
    for (unsigned int i = 0; i + 1 < count; ++i) {
        if (children[i] == top) {
            above = children[i + 1];
            break;
        }
    }
    if (children)
        XFree(children);
    return above;
}

// Puts window directly above the frame that holds sibling. window itself is used as given, so the
// protocol needs it to be a child of the root as well; otherwise the resulting error is swallowed
// by the trap.
void Desktop::stackAbove(unsigned long window, unsigned long sibling) const
{
    Display *d = display();
    if (!d || !window || !sibling)
        return;
    ErrorTrap trap(d);
    const Window top = topLevelOf(d, Window(sibling));
    if (top == None)
        return;
    XWindowChanges changes{};
    changes.sibling = top;
    changes.stack_mode = Above;
    // No reply comes back, so the trap's closing XSync is what collects any error.
    XConfigureWindow(d, Window(window), CWSibling | CWStackMode, &changes);
}

unsigned long Desktop::topLevel(unsigned long window) const
{
    Display *d = display();
    if (!d || !window)
        return 0;
    ErrorTrap trap(d);
    // A vanished window also gives 0, since None is 0.
    return topLevelOf(d, Window(window));
}

} // namespace X11Desktop
