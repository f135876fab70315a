// The window behaviours on simulated pointer paths: click-through fade,
// release by holding or keys, the approach mode, fade-in and the screen limits.
#include "WindowBehaviour.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Records what the behaviours ask of the window.
class RecordingHost : public WindowBehaviourHost {
public:
    // One call to setLayered as recorded: tests read the last entry to see the alpha and
    // click-through flag the behaviour asked for most recently.
    struct Layered {
        int alpha;
        bool clickThrough, enable;
    };
    std::vector<Layered> layered;
    QStringList calls;
    bool timerRunning = false;
    bool panel = false;
    // The point can never result from a real move, so a test can tell whether moveWindowTo was
    // called at all.
    QPoint movedTo{-9999, -9999};

    // Calls are appended in order and never merged, so clearing the vector before a step isolates
    // what that single step applied.
    void setLayered(int alpha, bool clickThrough, bool enable) override { layered.push_back({alpha, clickThrough, enable}); }
    void startFadeTimer() override { timerRunning = true; }
    void killFadeTimer() override { timerRunning = false; }
    bool fadeTimerRunning() const override { return timerRunning; }
    void repaintControls() override {}
    void drawFaceFull() override { calls << "draw"; }
    void topMostRule(bool forced) override { calls << (forced ? "topmost(forced)" : "topmost"); }
    void bringToForeground() override { calls << "foreground"; }
    void blendOut() override { calls << "blendOut"; }
    void blendIn(int ms) override { calls << QString("blendIn(%1)").arg(ms); }
    void setSwitchButtonVisible(bool) override {}
    void repaintPanel() override {}
    bool panelVisible() const override { return panel; }
    void moveWindowTo(QPoint p) override { movedTo = p; }
    void hideMusicControls() override {}
    void raiseWithoutActivating() override { calls << "raise"; }
};

// The window at (500, 0) of 135 × 105: centre (567, 52).
const QRect kWindow(500, 0, 135, 105);
const QRect kSwitch(583, 87, 17, 16);
const QPoint kCentre(567, 52);

// A 1280 × 800 desktop; the taskbar fields are left at their defaults, and the screen-limit test
// sets them case by case.
DesktopFacts desktop()
{
    DesktopFacts d;
    d.totalWidth = 1280;
    d.screenHeight = 800;
    return d;
}

// Offsets only along x, so the distance from the centre equals the argument; for example, at(90)
// puts the pointer at (657, 52).
PointerState at(int distanceFromCentre, bool held = false, bool ctrl = false)
{
    PointerState p;
    p.pos = kCentre + QPoint(distanceFromCentre, 0);
    p.primaryHeld = held;
    p.ctrl = ctrl;
    return p;
}

class Behaviour : public ::testing::Test {
protected:
    ClockSettings settings;
    RecordingHost host;
    WindowBehaviour b{settings, host};
    // Every step uses the same window and switch rectangles and a fresh desktop, so only the
    // pointer state varies between ticks.
    void step(const PointerState &p) { b.mouseStep(p, kWindow, kSwitch, desktop()); }
};

} // namespace

TEST(WindowBehaviourRules, FadeAlphaAndReleaseKeys)
{
    struct Case {
        int analve, d, alpha;
    };
    // a = (analve − 20) × d / 100 + 20, to 8 bits.
    const Case cases[] = {{200, 100, 200}, {200, 50, 110}, {200, 1, 21}, {200, 0, 20}, {255, 99, 252}, {30, 60, 26}};
    // The arithmetic is integer and truncates: with analve 255 and d 99, 235 × 99 / 100 gives 232,
    // and 232 + 20 gives 252.
    for (const Case &c : cases)
        EXPECT_EQ(WindowBehaviour::fadeAlpha(c.analve, c.d), c.alpha) << c.analve << " at " << c.d;

    // The first argument picks the rule: 0 never releases, 1 needs only the first flag, 2 only the
    // second, and 3 both.
    EXPECT_FALSE(WindowBehaviour::releaseKeysPressed(0, true, true));
    EXPECT_TRUE(WindowBehaviour::releaseKeysPressed(1, true, false));
    EXPECT_FALSE(WindowBehaviour::releaseKeysPressed(1, false, true));
    EXPECT_TRUE(WindowBehaviour::releaseKeysPressed(2, false, true));
    EXPECT_FALSE(WindowBehaviour::releaseKeysPressed(3, true, false));
    EXPECT_TRUE(WindowBehaviour::releaseKeysPressed(3, true, true));
}

TEST(WindowBehaviourRules, KeptInsideTheScreenAndClearOfTheTaskbar)
{
    struct Case {
        const char *name;
        QPoint from;
        int edge, thickness;
        bool autoHide;
        QPoint expected;
    };
    // Edge codes as used here: 0 left, 1 top, 2 right, 3 bottom. A bottom panel of 30 on an
    // 800-pixel screen puts the 105-pixel window at y = 665.
    const Case cases[] = {
        {"left of the screen", {-60, 100}, 3, 30, false, {0, 100}},
        {"under a bottom panel", {300, 760}, 3, 30, false, {300, 800 - 30 - 105}},
        {"right of the screen", {1250, 10}, 3, 30, false, {1280 - 135, 10}},
        {"under a left panel", {10, 10}, 0, 48, false, {48, 10}},
        {"under a top panel", {10, 5}, 1, 24, false, {10, 24}},
        {"under a right panel", {1200, 5}, 2, 40, false, {1280 - 40 - 135, 5}},
        {"auto-hide bottom keeps 3 pixels", {10, 790}, 3, 30, true, {10, 800 - 3 - 105}},
        {"inside stays", {400, 300}, 3, 30, false, {400, 300}},
    };
    for (const Case &c : cases) {
        DesktopFacts d = desktop();
        d.taskbarEdge = c.edge;
        d.taskbarThickness = c.thickness;
        d.taskbarAutoHide = c.autoHide;
        EXPECT_EQ(WindowBehaviour::keptInside(QRect(c.from, QSize(135, 105)), d), c.expected) << c.name;
    }
}

TEST_F(Behaviour, ClickThroughAlphaFollowsTheDistance)
{
    settings.layered = settings.wndsll = true;
    settings.keyhot = 1;
    settings.analve = 200;
    // From 200 pixels away to 50: alpha "analve" at 160 px (d = 100) down to 20 at 60 px.
    std::vector<int> alphas;
    // Sixteen samples; index i is 200 − 10 i pixels, and d works out to the distance minus 60.
    for (int dist = 200; dist >= 50; dist -= 10) {
        host.layered.clear();
        step(at(dist));
        alphas.push_back(host.layered.empty() ? -1 : host.layered.back().alpha);
        if (!host.layered.empty()) {
            EXPECT_TRUE(host.layered.back().clickThrough) << "clicks pass through";
        }
    }
    // 200..160: nothing applied yet (d ≥ 100 and no fade active).
    EXPECT_EQ(alphas[0], -1);
    EXPECT_EQ(alphas[4], -1) << "160 px: d = 100";
    // Index 5 is 150 px, so d = 90 and the alpha is 180 × 90 / 100 + 20 = 182.
    EXPECT_EQ(alphas[5], WindowBehaviour::fadeAlpha(200, 90)) << "150 px";
    EXPECT_EQ(alphas[10], WindowBehaviour::fadeAlpha(200, 40)) << "100 px";
    EXPECT_EQ(alphas[14], 20) << "60 px: d = 0";
    // At 50 px d is clamped at 0 again; because the behaviour already applied 20 on the previous
    // step, it makes no new call.
    EXPECT_EQ(alphas[15], -1) << "20 is not applied twice";
    EXPECT_FALSE(b.ModeFlag);
    // Back out beyond 160 px: "analve" again, once the "slutim" countdown
    // that started while the pointer was over the window has run out.
    host.layered.clear();
    // Counts the steps until the first setLayered call, capped at 100 so a missing restore cannot
    // loop forever.
    int ticks = 0;
    while (host.layered.empty() && ticks < 100) {
        step(at(300));
        ++ticks;
    }
    // slutim × 10 countdown steps, then one more step that applies the restored alpha.
    EXPECT_EQ(ticks, settings.slutim * 10 + 1);
    ASSERT_FALSE(host.layered.empty());
    EXPECT_EQ(host.layered.back().alpha, 200);
}

TEST_F(Behaviour, HoldingTheButtonGivesNormalDisplayAndItReturnsAfterSlutim)
{
    settings.layered = settings.wndsll = true;
    settings.keyhot = 1;
    settings.hidestop = 2;
    settings.slutim = 1;
    // 19 ticks held over the window: not yet.
    for (int i = 0; i < 19; ++i)
        step(at(0, true));
    EXPECT_FALSE(b.ModeFlag);
    // hidestop 2 at ten steps per second needs 20 held steps; the first 19 leave ModeFlag false.
    step(at(0, true)); // the 20th tick: 2 seconds
    EXPECT_TRUE(b.HeldLongEnough);
    EXPECT_TRUE(b.ModeFlag);
    EXPECT_TRUE(host.calls.contains("draw"));
    // Pointer leaves (button released): "slutim" × 10 ticks of countdown first.
    step(at(0));
    for (int i = 0; i < 10; ++i) {
        step(at(400));
        EXPECT_TRUE(b.ModeFlag) << "tick " << i;
    }
    // Cleared so that the check below sees only what the step ending the countdown applied.
    host.layered.clear();
    step(at(400));
    EXPECT_FALSE(b.ModeFlag) << "back to click-through";
    ASSERT_FALSE(host.layered.empty());
    EXPECT_EQ(host.layered.back().alpha, settings.analve);
    EXPECT_TRUE(host.layered.back().clickThrough);
}

TEST_F(Behaviour, ReleaseKeyNearTheWindowGivesNormalDisplay)
{
    settings.layered = settings.wndsll = true;
    settings.keyhot = 1;
    step(at(0, false, true)); // Ctrl over the window
    EXPECT_TRUE(b.ModeFlag);
}

TEST_F(Behaviour, WithoutReleaseKeysTheClockStaysNormal)
{
    settings.layered = true;
    settings.wndsll = true;
    settings.keyhot = 0;
    // With keyhot 0, releaseKeysPressed can never be true, so the window goes straight to normal
    // display and no click-through alpha is set.
    step(at(10));
    EXPECT_TRUE(b.ModeFlag);
    EXPECT_TRUE(host.layered.empty()) << "no through behaviour";
    // Losing activation: the window fades to "analve" as a translucent normal window.
    b.deactivated(true);
    EXPECT_TRUE(host.timerRunning);
    EXPECT_EQ(host.layered.back().alpha, 255);
}

TEST_F(Behaviour, ApproachModeHidesNearAndBlendsBackFar)
{
    settings.layered = true;
    settings.wndsll = false;
    settings.keyhot = 1;
    step(at(400));
    EXPECT_FALSE(b.HiddenFlag);
    step(at(90)); // d = 30: near
    EXPECT_TRUE(b.HiddenFlag);
    EXPECT_EQ(host.calls.last(), "blendOut");
    step(at(95)); // still near: stays hidden
    EXPECT_TRUE(b.HiddenFlag);
    step(at(96)); // d = 36: far
    EXPECT_FALSE(b.HiddenFlag);
    EXPECT_TRUE(host.calls.contains("blendIn(800)"));
    // Near again with the release key: normal display, shown in 100 ms.
    step(at(30));
    step(at(30, false, true));
    EXPECT_TRUE(b.ModeFlag);
    EXPECT_TRUE(host.calls.contains("blendIn(100)"));
}

TEST_F(Behaviour, FadeInRunsDownToTheFirstValueNotAboveAnalve)
{
    settings.layered = true;
    settings.analve = 200;
    // startFadeIn applies 255 at once, and each fadeTimerTick lowers the alpha by 15.
    b.startFadeIn();
    std::vector<int> alphas{host.layered.back().alpha};
    while (host.timerRunning) {
        b.fadeTimerTick();
        if (host.timerRunning)
            alphas.push_back(host.layered.back().alpha);
    }
    // 195 is the first step that is not above analve 200, and it is still recorded while the timer
    // runs; FadeAlpha then reads 0 once the timer has stopped.
    EXPECT_EQ(alphas, (std::vector<int>{255, 240, 225, 210, 195}));
    EXPECT_EQ(b.FadeAlpha, 0);
}

TEST_F(Behaviour, MenuDialogOrNormalDisplayKeepTheClockNormal)
{
    settings.layered = settings.wndsll = true;
    settings.keyhot = 1;
    // A fresh behaviour for each case, so flags left by one case cannot carry over; all three
    // share the same host.
    for (int which = 0; which < 3; ++which) {
        WindowBehaviour beh(settings, host);
        beh.MenuOpen = which == 0;
        beh.DialogOpen = which == 1;
        beh.NormalDisplayChecked = which == 2;
        beh.mouseStep(at(10), kWindow, kSwitch, desktop());
        EXPECT_TRUE(beh.ModeFlag) << which;
        EXPECT_TRUE(beh.HiddenFlag) << which;
    }
}

TEST_F(Behaviour, SnapsBackInsideOnlyWhenTheButtonIsUp)
{
    const QRect off(-70, 400, 135, 105);
    // The window starts 70 pixels off the left edge; while the primary button is held, no move is
    // requested.
    b.mouseStep(at(0, true), off, kSwitch, desktop());
    EXPECT_EQ(host.movedTo, QPoint(-9999, -9999)) << "not while dragging";
    // With the button up, keptInside clamps x to 0 and keeps y at 400.
    b.mouseStep(at(0, false), off, kSwitch, desktop());
    EXPECT_EQ(host.movedTo, QPoint(0, 400));
}
