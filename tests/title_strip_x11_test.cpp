// The title strip under a real X server and window manager: it lies over the
// foreground window's title bar, shows its title with the date and time,
// follows the window, lets clicks through, and goes away for the desktop, the
// clock itself, a closed window and when the option is turned off.
#include "TitleStripTracker.h"
#include "VennicClockDlg.h"
#include "options/WndTitleDlg.h"
#include "platform/X11Desktop.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

// Readable texts and rectangles in failure messages.
std::ostream &operator<<(std::ostream &os, const QString &s) { return os << '"' << s.toStdString() << '"'; }
std::ostream &operator<<(std::ostream &os, const QRect &r)
{
    return os << r.x() << ',' << r.y() << ' ' << r.width() << 'x' << r.height();
}
std::ostream &operator<<(std::ostream &os, const QPoint &p) { return os << p.x() << ',' << p.y(); }

namespace {

using horalux::test::pumpFor;

// Keeps the clock's timers running while it waits.
bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        if (done())
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return done();
}

QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

Display *xDisplay()
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

class TitleStripX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "needs Xvfb and openbox";
        clock = std::make_unique<TVennicClockDlg>(horalux::test::clockServices(), horalux::test::programDir());
        clock->start();
        clock->settings.titlebar = ClockSettings::TitleShowInfo;
        clock->show();
        pumpFor(300);
    }
    void TearDown() override
    {
        if (target.state() != QProcess::NotRunning) {
            target.kill();
            target.waitForFinished();
        }
        clock.reset();
        pumpFor(100);
    }

    // An xmessage window at a known place, active; returns its id.
    unsigned long openTarget(const QString &title)
    {
        target.start("xmessage", {"-name", "stripTarget", "-title", title, "-geometry", "400x100+200+200", "hello"});
        EXPECT_TRUE(target.waitForStarted());
        QString id;
        waitUntil([&] { return !(id = run("xdotool", {"search", "--classname", "^stripTarget$"})).isEmpty(); }, 10000);
        const unsigned long window = id.section('\n', 0, 0).toULong();
        activate(window);
        return window;
    }
    // Made active and seen so by the clock's own connection: on a busy
    // machine the window manager may take the focus back a moment later.
    bool activate(unsigned long window)
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            run("xdotool", {"windowactivate", "--sync", QString::number(window)});
            if (waitUntil([&] { return X11Desktop::Desktop().activeWindow() == window; }, 500))
                return true;
        }
        return false;
    }

    TWndTitleDlg *strip() const { return clock->titleStrip->strip(); }
    bool stripShown() const { return strip() && strip()->isVisible(); }
    // Where the strip really is on the screen, as X knows it.
    QRect stripOnScreen() const { return X11Desktop::Desktop().windowFrame(strip()->winId()).frame; }
    bool stripOver(unsigned long window) const
    {
        if (!stripShown() || clock->titleStrip->target() != window)
            return false;
        const QRect bar = X11Desktop::Desktop().windowFrame(window).titleBar;
        return !bar.isEmpty() && bar.contains(stripOnScreen());
    }

    std::unique_ptr<TVennicClockDlg> clock;
    QProcess target;
};

const QRegularExpression kDateTime(R"(\d{4}/\d\d/\d\d \(.\) \d\d:\d\d:\d\d$)");

} // namespace

TEST_F(TitleStripX11, LiesOverTheTitleBarFollowsTheWindowAndLetsClicksThrough)
{
    const unsigned long window = openTarget("Strip target");
    ASSERT_NE(window, 0u);
    QElapsedTimer shown;
    shown.start();
    ASSERT_TRUE(waitUntil([&] { return stripOver(window); }, 3000));
    EXPECT_LT(shown.elapsed(), 1000) << "within a second of the window becoming active";
    ASSERT_TRUE(waitUntil([&] { return strip()->Caption().startsWith(" Strip target  "); }, 1000))
        << strip()->Caption();
    EXPECT_TRUE(kDateTime.match(strip()->Caption()).hasMatch()) << strip()->Caption();
    // Directly above the window in the stacking order (the window manager may
    // raise the window after the strip was placed: the next tick puts it back),
    // clear of the caption buttons.
    EXPECT_TRUE(waitUntil([&] { return X11Desktop::Desktop().topLevelAbove(window) == strip()->winId(); }, 500));
    pumpFor(300);
    EXPECT_EQ(X11Desktop::Desktop().topLevelAbove(window), strip()->winId()) << "and stays there";
    const QRect bar = X11Desktop::Desktop().windowFrame(window).titleBar;
    EXPECT_EQ(stripOnScreen().left(), bar.left());
    EXPECT_EQ(stripOnScreen().top(), bar.top());
    EXPECT_LE(stripOnScreen().right(), bar.right() - 3 * bar.height()) << "the three buttons stay free";
    EXPECT_EQ(stripOnScreen().height(), bar.height() - 2);

    // Moved by the window manager: the strip follows within a few ticks.
    run("xdotool", {"windowmove", "--sync", QString::number(window), "500", "350"});
    ASSERT_TRUE(waitUntil([&] { return X11Desktop::Desktop().windowFrame(window).frame.topLeft().x() > 400; }, 3000));
    EXPECT_TRUE(waitUntil([&] { return stripOver(window); }, 1000))
        << X11Desktop::Desktop().windowFrame(window).titleBar << " strip " << stripOnScreen();

    // A drag that starts on the strip reaches the title bar beneath: the window moves.
    const QRect before = X11Desktop::Desktop().windowFrame(window).frame;
    const QPoint grab = stripOnScreen().center();
    run("xdotool", {"mousemove", "--sync", QString::number(grab.x()), QString::number(grab.y())});
    run("xdotool", {"mousedown", "1"});
    for (int step = 1; step <= 4; ++step) {
        run("xdotool", {"mousemove", "--sync", QString::number(grab.x() - 20 * step), QString::number(grab.y() + 15 * step)});
        pumpFor(50);
    }
    run("xdotool", {"mouseup", "1"});
    ASSERT_TRUE(waitUntil([&] { return X11Desktop::Desktop().windowFrame(window).frame.topLeft() != before.topLeft(); }, 3000))
        << "the press went to the window manager's title bar";
    EXPECT_EQ(X11Desktop::Desktop().windowFrame(window).frame.topLeft(), before.topLeft() + QPoint(-80, 60));
    EXPECT_TRUE(waitUntil([&] { return stripOver(window); }, 1000));

    // A new title shows at the next composition; a title taken away takes the strip with it.
    run("xdotool", {"set_window", "--name", "Renamed", QString::number(window)});
    EXPECT_TRUE(waitUntil([&] { return strip()->Caption().startsWith(" Renamed  "); }, 1000)) << strip()->Caption();
    run("xdotool", {"set_window", "--name", "", QString::number(window)});
    ASSERT_EQ(X11Desktop::Desktop().windowTitle(window), QString());
    EXPECT_TRUE(waitUntil([&] { return !stripShown(); }, 1000));
    run("xdotool", {"set_window", "--name", "Back again", QString::number(window)});
    EXPECT_TRUE(waitUntil([&] { return stripOver(window) && strip()->Caption().startsWith(" Back again  "); }, 1000));

    // Closing the window hides the strip.
    target.kill();
    target.waitForFinished();
    EXPECT_TRUE(waitUntil([&] { return !stripShown(); }, 1000));
    EXPECT_EQ(clock->titleStrip->target(), 0u);
}

TEST_F(TitleStripX11, NoStripForTheDesktopTheClockOrAnUntitledWindow)
{
    const unsigned long window = openTarget("Strip target");
    ASSERT_TRUE(waitUntil([&] { return stripOver(window); }, 3000));

    // A desktop window in the foreground.
    Display *d = xDisplay();
    ASSERT_NE(d, nullptr);
    const Window desktop = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1280, 800, 0, 0, 0);
    const Atom type = XInternAtom(d, "_NET_WM_WINDOW_TYPE", False);
    Atom desktopType = XInternAtom(d, "_NET_WM_WINDOW_TYPE_DESKTOP", False);
    XChangeProperty(d, desktop, type, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char *>(&desktopType), 1);
    XStoreName(d, desktop, "Desktop");
    XMapWindow(d, desktop);
    XFlush(d);
    pumpFor(300);
    ASSERT_TRUE(activate(desktop));
    EXPECT_TRUE(waitUntil([&] { return !stripShown() && clock->titleStrip->target() == 0; }, 1000));
    pumpFor(600);
    EXPECT_FALSE(stripShown()) << "not placed over the desktop either";

    // Back to the window: the strip returns.
    activate(window);
    EXPECT_TRUE(waitUntil([&] { return stripOver(window); }, 1000));

    // The clock itself in the foreground.
    ASSERT_TRUE(activate(clock->winId()));
    EXPECT_TRUE(waitUntil([&] { return !stripShown(); }, 1000));
    pumpFor(600);
    EXPECT_FALSE(stripShown());
    EXPECT_EQ(clock->titleStrip->target(), 0u);

    XDestroyWindow(d, desktop);
    XFlush(d);

    // A window without a title.
    target.kill();
    target.waitForFinished();
    const unsigned long untitled = openTarget("");
    ASSERT_EQ(X11Desktop::Desktop().activeWindow(), untitled);
    ASSERT_EQ(X11Desktop::Desktop().windowTitle(untitled), QString());
    pumpFor(1000);
    EXPECT_FALSE(stripShown());
    EXPECT_EQ(clock->titleStrip->target(), 0u);
}

TEST_F(TitleStripX11, QtWindowWithAJapaneseTitleAndTheEraDate)
{
    clock->settings.titlebar = ClockSettings::TitleShowInfo | ClockSettings::TitleEraDate;
    QWidget window;
    window.setWindowTitle("日本語の窓");
    window.setGeometry(300, 300, 500, 200);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return window.isVisible() && window.windowHandle()->isExposed(); }, 3000));
    activate(window.winId());
    ASSERT_TRUE(waitUntil([&] { return stripOver(window.winId()); }, 2000));
    ASSERT_TRUE(waitUntil([&] { return strip()->Caption().startsWith(" 日本語の窓  "); }, 1000)) << strip()->Caption();
    // The era form (令8/12/12 style), not the Gregorian year.
    const QString caption = strip()->Caption();
    EXPECT_TRUE(caption.startsWith(" 日本語の窓  " + TitleStripText::eraDateText(QDate::currentDate()) + " ("))
        << caption;
    EXPECT_FALSE(caption.contains(QString::number(QDate::currentDate().year()) + "/")) << caption;
    EXPECT_TRUE(QRegularExpression(R"(\(.\) \d\d:\d\d:\d\d$)").match(caption).hasMatch()) << caption;

    // Hiding the window (minimised or unmapped) hides the strip.
    window.hide();
    EXPECT_TRUE(waitUntil([&] { return !stripShown(); }, 1000));
}

TEST_F(TitleStripX11, TurningTheOptionOffRemovesTheStrip)
{
    const unsigned long window = openTarget("Strip target");
    ASSERT_TRUE(waitUntil([&] { return stripOver(window); }, 3000));
    clock->settings.titlebar = 0;
    EXPECT_TRUE(waitUntil([&] { return strip() == nullptr; }, 1000));
    pumpFor(600);
    EXPECT_EQ(strip(), nullptr) << "not placed again";

    // Set behind the clock's back (not through its settings dialog): a
    // resting clock sees it at its next second.
    clock->settings.titlebar = ClockSettings::TitleShowInfo;
    EXPECT_TRUE(waitUntil([&] { return stripOver(window); }, 2000)) << "back when turned on again";
}

namespace {

// The window manager's stacking state of a window: 1 above, -1 below, 0 neither.
int stackingState(unsigned long window)
{
    Display *d = xDisplay();
    const Atom state = XInternAtom(d, "_NET_WM_STATE", False);
    const Atom above = XInternAtom(d, "_NET_WM_STATE_ABOVE", False);
    const Atom below = XInternAtom(d, "_NET_WM_STATE_BELOW", False);
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    int result = 0;
    if (XGetWindowProperty(d, Window(window), state, 0, 64, False, XA_ATOM, &actual, &format, &count, &after, &data) ==
            Success &&
        data && format == 32) {
        const auto *atoms = reinterpret_cast<const unsigned long *>(data);
        for (unsigned long i = 0; i < count; ++i)
            result = atoms[i] == above ? 1 : atoms[i] == below && result == 0 ? -1 : result;
    }
    if (data)
        XFree(data);
    return result;
}

} // namespace

TEST_F(TitleStripX11, ClockTopMostRuleWithTheStripsOwnOption)
{
    struct Case {
        const char *name;
        bool forced, topwnd;
        int titlebar;
        int state;
    } cases[] = {
        {"forced (strip off, or the mouse at the clock)", true, false, 0x008, 1},
        {"strip on, mouse gone: to the bottom", false, false, 0x008, -1},
        {"strip on with 最前面: stays on top", false, false, 0x108, 1},
        {"常に最前面表示", false, true, 0x008, 1},
    };
    for (const Case &c : cases) {
        clock->settings.topwnd = c.topwnd;
        clock->settings.titlebar = c.titlebar;
        clock->behaviour.topMostRule(c.forced);
        EXPECT_TRUE(waitUntil([&] { return stackingState(clock->winId()) == c.state; }, 2000))
            << c.name << ": state " << stackingState(clock->winId());
    }
}

TEST_F(TitleStripX11, DesktopFactsOfAVanishedWindowAreEmpty)
{
    Display *d = xDisplay();
    const Window gone = XCreateSimpleWindow(d, DefaultRootWindow(d), 10, 10, 50, 50, 0, 0, 0);
    XStoreName(d, gone, "gone");
    XMapWindow(d, gone);
    XSync(d, False);
    ASSERT_EQ(X11Desktop::Desktop().windowTitle(gone), "gone");
    XDestroyWindow(d, gone);
    XSync(d, False);
    for (const unsigned long window : {static_cast<unsigned long>(gone), 0x7ffffffUL}) {
        EXPECT_EQ(X11Desktop::Desktop().windowTitle(window), QString());
        EXPECT_FALSE(X11Desktop::Desktop().windowFrame(window).exists);
        EXPECT_FALSE(X11Desktop::Desktop().windowFrame(window).visible);
        EXPECT_FALSE(X11Desktop::Desktop().windowKind(window).exists);
        EXPECT_EQ(X11Desktop::Desktop().topLevelAbove(window), 0u);
        EXPECT_EQ(X11Desktop::Desktop().windowClass(window), QString());
        X11Desktop::Desktop().stackAbove(clock->winId(), window); // no effect, no error
    }
    EXPECT_TRUE(clock->isVisible()) << "the process goes on";
}
