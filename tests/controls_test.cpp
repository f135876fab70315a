// The on/off check box and the round switch button of the clock: their
// properties, their pictures pixel by pixel, and the mouse as the window
// system delivers it (presses, drags off the control, releases).
#include "controls/NewCheckBox.h"
#include "controls/SwitchButton.h"
#include "controls/SystemColors.h"

#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

using SystemColors::resolve;

namespace {

constexpr TColor White = 0xFFFFFF, Black = 0, Grey = 0x808080;
constexpr TColor Yellow = 0x00FFFF, Aqua = 0xFFFF00;
constexpr TColor ClockBoxBackground = 9502720; // 0x910000
constexpr TColor ClockButtonColor = 6901582;   // 0x694F4E

// Reads one pixel and converts it with fromQRgb, so every expectation in these tests is written as
// a TColor value rather than a QRgb.
TColor at(const QImage &image, int x, int y) { return fromQRgb(image.pixel(x, y)); }

// A top-level window holding the controls; mouse input goes through the
// window, so Qt's own press grab decides which control sees moves and releases.
class Host {
public:
    // 240 × 120 leaves room for the controls placed at x = 10 … 250 and y = 10 … 75, and for drags
    // that leave a control without leaving the window.
    Host() { window.resize(240, 120); }
    void show()
    {
        window.show();
        // Waiting for exposure matters: mouse events sent before the window is on screen would not
        // reach the widgets.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    QWindow *handle() { return window.windowHandle(); }
    // Converts a point in the control's own coordinates to window coordinates, so each test can
    // name points relative to the control it is aiming at.
    QPoint in(QWidget *w, QPoint p) { return w->mapTo(&window, p); }
    void press(QWidget *w, QPoint p, Qt::MouseButton b = Qt::LeftButton)
    {
        // The event goes to the QWindow, not the widget, so Qt's routing and press grab decide the
        // receiver, as with a real mouse.
        QTest::mousePress(handle(), b, {}, in(w, p));
    }
    void release(QWidget *w, QPoint p, Qt::MouseButton b = Qt::LeftButton)
    {
        QTest::mouseRelease(handle(), b, {}, in(w, p));
    }
    void move(QWidget *w, QPoint p) { QTest::mouseMove(handle(), in(w, p)); }
    // A click here is a press and a release at the same point with no move between them.
    void click(QWidget *w, QPoint p)
    {
        press(w, p);
        release(w, p);
    }

    QWidget window;
};

// The clock's on/off switches: 15 × 17, on/off box, white box, dark blue
// background; NewCheckBox1 has a yellow check colour.
TNewCheckBox *clockSwitch(QWidget *parent, const QString &name = "NewCheckBox1")
{
    // Builds the switch with the box style set before the colours; the 15 × 17 geometry is
    // narrower than the box plus any caption, which the picture tests rely on.
    auto *box = new TNewCheckBox(parent);
    box->setObjectName(name);
    box->SetBoxStyle(TNewCheckBox::stOnOffBox);
    box->SetColorBox(White);
    box->SetColor(ClockBoxBackground);
    box->SetColorCheck(Yellow);
    // x = 10 and y = 10 in the host window, so the box's own point (7, 8) lands at window point
    // (17, 18).
    box->setGeometry(10, 10, 15, 17);
    return box;
}

// The clock's current-time button: 17 × 16 ellipse.
TSwitchButton *clockButton(QWidget *parent)
{
    auto *b = new TSwitchButton(parent);
    b->setObjectName("SwitchButton2");
    // Ellipse style with a 17 × 16 size gives a 4 × 4 hit mask (each side divided by 4), which
    // HitMaskIsAQuarterOfTheButton checks cell by cell.
    b->SetButtonStyle(TSwitchButton::btEllipse);
    b->SetBtnColor(ClockButtonColor);
    b->SetDownColor(Yellow);
    b->setGeometry(40, 10, 17, 16);
    return b;
}

// Bounding box of the pixels where two pictures differ.
QRect differences(const QImage &a, const QImage &b)
{
    // Starts empty: identical pictures return an empty rectangle, and the first differing pixel
    // becomes the whole rectangle because uniting with an empty QRect yields the other one.
    QRect r;
    // Walks the size of a only, so b must be at least as large; every caller passes two pictures
    // of one control size.
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                r |= QRect(x, y, 1, 1);
    return r;
}

} // namespace

// ---------------------------------------------------------------- check box

TEST(NewCheckBox, DefaultsAndClampedProperties)
{
    TNewCheckBox box;
    // 117 × 17 is the default size that the later picture tests use for H = 17 and BW = 14.
    EXPECT_EQ(box.size(), QSize(117, 17));
    EXPECT_EQ(box.focusPolicy(), Qt::StrongFocus) << "a tab stop";
    EXPECT_EQ(box.BoxWidth(), 14);
    EXPECT_EQ(box.RoundSize(), 10);
    EXPECT_EQ(box.BoxStyle(), TNewCheckBox::stCheckBox);
    EXPECT_EQ(box.Alignment(), TNewCheckBox::taRightJustify);
    EXPECT_EQ(box.ColorBox(), SystemColors::clWindow);
    EXPECT_EQ(box.PaintType(), btSolid);
    EXPECT_FALSE(box.Checked());

    struct Case {
        const char *property;
        int value, expected;
    };
    // BoxWidth below 14 is raised to 14 and larger values are kept; RoundSize above 16 is lowered
    // to 16, and 0 is kept.
    const Case cases[] = {
        {"BoxWidth", 10, 14}, {"BoxWidth", 13, 14}, {"BoxWidth", 14, 14}, {"BoxWidth", 30, 30},
        {"RoundSize", 20, 16}, {"RoundSize", 17, 16}, {"RoundSize", 16, 16}, {"RoundSize", 0, 0},
    };
    for (const Case &c : cases) {
        // Through the meta-object, as a form loader sets them.
        ASSERT_TRUE(box.setProperty(c.property, c.value)) << c.property;
        // Reading back through property() checks that the getter reports the clamped value, not
        // the one that was written.
        EXPECT_EQ(box.property(c.property).toInt(), c.expected) << c.property << " = " << c.value;
    }
    // TColor must go in through QVariant::fromValue, because a plain integer would not carry the
    // registered type.
    ASSERT_TRUE(box.setProperty("ColorCheck", QVariant::fromValue<TColor>(Aqua)));
    EXPECT_EQ(box.ColorCheck(), Aqua);
    ASSERT_TRUE(box.setProperty("PaintType", QVariant::fromValue(btWin7)));
    EXPECT_EQ(box.PaintType(), btWin7);
}

TEST(NewCheckBox, EmptyCaptionBecomesTheNameAtCreation)
{
    QWidget parent;
    auto *named = new TNewCheckBox(&parent);
    named->setObjectName("NewCheckBox1");
    auto *captioned = new TNewCheckBox(&parent);
    captioned->setObjectName("NewCheckBox2");
    captioned->SetCaption("時報");
    // Before show() the empty caption is still empty, so the name is only copied once the control
    // first becomes visible.
    EXPECT_EQ(named->Caption(), "") << "not before the window exists";
    parent.show();
    EXPECT_EQ(named->Caption(), "NewCheckBox1");
    // A caption that is already set is kept; only an empty one is replaced by the object name.
    EXPECT_EQ(captioned->Caption(), "時報");
}

TEST(NewCheckBox, ClockSwitchPictureOffAndOn)
{
    QWidget parent;
    TNewCheckBox *box = clockSwitch(&parent);
    // The box picture is 14 × 14 at y = 2; its outer frame 14 × 13, the fill 10 × 9.
    struct Probe {
        const char *what;
        int x, y;
        TColor off, on;
    };
    // Coordinates are in the whole 15 × 17 control picture. The box occupies rows 2 … 15, its
    // outer frame rows 2 … 14 and columns 0 … 13, and the fill columns 2 … 11 and rows 4 … 12, so
    // row 15 is inside the box picture but still shows background.
    const Probe probes[] = {
        {"background above the box", 5, 1, ClockBoxBackground, ClockBoxBackground},
        {"background right of the box", 14, 8, ClockBoxBackground, ClockBoxBackground},
        {"background below the frame (last picture row)", 5, 15, ClockBoxBackground, ClockBoxBackground},
        {"background bottom row", 5, 16, ClockBoxBackground, ClockBoxBackground},
        {"outer frame top-left", 0, 2, Black, Black},
        {"outer frame bottom-right", 13, 14, Black, Black},
        {"bevel top", 5, 3, White, Grey},
        {"bevel left", 1, 8, White, Grey},
        {"bevel right", 12, 8, Grey, White},
        {"bevel bottom", 6, 13, Grey, White},
        {"fill top-left", 2, 4, White, Yellow},
        {"fill bottom-right", 11, 12, White, Yellow},
    };
    // The off picture is taken before SetChecked, and the on picture after it, so one probe table
    // can check both states.
    const QImage off = box->Picture();
    box->SetChecked(true);
    const QImage on = box->Picture();
    for (const Probe &p : probes) {
        EXPECT_EQ(at(off, p.x, p.y), p.off) << "off: " << p.what;
        EXPECT_EQ(at(on, p.x, p.y), p.on) << "on: " << p.what;
    }
    // The name caption lies beyond the 15-pixel control: only the box shows.
    parent.show();
    EXPECT_EQ(box->Caption(), "NewCheckBox1");
    // Showing the control adds the name caption, but the picture stays exactly the on picture,
    // because the text would start beyond the 15-pixel width.
    EXPECT_EQ(box->Picture(), on);
    // The grab is converted to the 32-bit RGB format so both images are compared in one format,
    // pixel for pixel.
    EXPECT_EQ(box->grab().toImage().convertToFormat(QImage::Format_RGB32), on) << "the screen shows the picture";
}

TEST(NewCheckBox, DisabledOnOffBoxSwapsTheFramesAndKeepsTheFill)
{
    QWidget parent;
    TNewCheckBox *box = clockSwitch(&parent);
    // Custom light and dark colours make the disabled frame pixels distinguishable from the
    // enabled black, white and grey ones.
    box->SetEnabledLightColor(0x00E0E0);
    box->SetEnabledDarkColor(0x202080);
    box->SetEnabled(false);
    EXPECT_FALSE(box->isEnabled());
    for (bool checked : {false, true}) {
        box->SetChecked(checked);
        const QImage img = box->Picture();
        // Box coordinates plus 2 for the picture offset: (0, 0) in the box is (0, 2) in the
        // control picture.
        EXPECT_EQ(at(img, 0, 2), 0x202080u) << "dark frame at (0, 0)";
        EXPECT_EQ(at(img, 12, 2 + 11), 0x202080u) << "dark frame bottom-right";
        EXPECT_EQ(at(img, 13, 2 + 5), 0x00E0E0u) << "light frame right edge at BW - 1";
        EXPECT_EQ(at(img, 5, 2 + 12), 0x00E0E0u) << "light frame bottom at H - 5";
        EXPECT_EQ(at(img, 1, 2 + 5), 0x00E0E0u) << "light frame at (1, 1)";
        // The fill still follows Checked while disabled; only the frame colours change.
        EXPECT_EQ(at(img, 6, 2 + 6), checked ? Yellow : White) << "fill by Checked";
    }
}

TEST(NewCheckBox, CheckMarkAsSquareOrTick)
{
    TNewCheckBox box; // 117 × 17, check box style, box 14 wide
    box.SetColorCheck(0x0000C0);
    box.SetColorBox(White);
    // The unchecked picture serves as the reference, so differences() finds exactly the pixels
    // that the mark adds.
    const QImage unchecked = box.Picture();
    box.SetChecked(true);
    const QImage square = box.Picture();
    // Mark (cx − 3, cy − 4, cx + 3, cy + 1) in the picture, which sits at y = 2.
    const QRect mark = differences(unchecked, square);
    // With cx = 7 and cy = 8 the mark spans (4, 4) to (10, 9), right and bottom exclusive: 6 wide
    // and 5 high. Shifted down by the picture offset of 2, it becomes QRect(4, 6, 6, 5).
    EXPECT_EQ(mark, QRect(7 - 3, 8 - 4 + 2, 6, 5));
    EXPECT_EQ(at(square, 7, 8), 0x0000C0u);

    // SetChkLine replaces the square mark with a tick drawn from three points in box coordinates.
    box.SetChkLine(true);
    const QImage tick = box.Picture();
    // (cx − 4, H − 11) → (cx − 2, H − 9) → (cx + 4, H − 15), three pixels thick.
    for (int d = 0; d < 3; ++d) {
        EXPECT_EQ(at(tick, 3, 6 + d + 2), 0x0000C0u) << "left end, row " << d;
        EXPECT_EQ(at(tick, 5, 8 + d + 2), 0x0000C0u) << "bottom of the tick, row " << d;
        EXPECT_EQ(at(tick, 8, 5 + d + 2), 0x0000C0u) << "right arm, row " << d;
    }
    box.SetEnabled(false);
    // (5, 10) is the bottom of the tick, (5, 8) in box coordinates, and it turns grey once
    // disabled.
    EXPECT_EQ(at(box.Picture(), 5, 10), Grey) << "a disabled tick is grey";
}

TEST(NewCheckBox, LeftJustifiedBoxSitsAtTheRightEdge)
{
    QWidget parent;
    TNewCheckBox *box = clockSwitch(&parent);
    box->resize(40, 17);
    box->SetAlignment(TNewCheckBox::taLeftJustify);
    const QImage img = box->Picture();
    // Left justification puts the box at the right edge: x = 40 − 14 = 26 is the first frame
    // column, so column 25 is still background.
    EXPECT_EQ(at(img, 40 - 14, 2), Black) << "outer frame starts at W − BW";
    // (39, 14) is the outer frame's bottom-right corner: the last column, and row 12 of the box
    // plus the offset of 2.
    EXPECT_EQ(at(img, 39, 14), Black);
    EXPECT_EQ(at(img, 40 - 15, 8), ClockBoxBackground);
}

TEST(NewCheckBox, CaptionColoursShadowAndDisabledLook)
{
    // Counts the pixels of one exact colour: anti-aliased text has a core of
    // full-colour pixels.
    auto count = [](const QImage &img, TColor c) {
        // Only exact colour matches count, so the thresholds of 5 or 2 pixels work even though the
        // glyph edges are blended with the background.
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += at(img, x, y) == c;
        return n;
    };
    TNewCheckBox box;
    QFont f = box.font();
    f.setPixelSize(12);
    box.setFont(f);
    box.SetColor(White);
    box.SetCaption("WWWW");
    box.SetFontColor(0x000080);
    box.SetChkFontColor(0x008000);
    // "WWWW" at 12 px gives enough solid stroke pixels to clear the threshold of 5.
    EXPECT_GT(count(box.Picture(), 0x000080), 5) << "font colour when unchecked";
    box.SetChecked(true);
    // Once checked, not a single pixel of the unchecked font colour is left.
    EXPECT_EQ(count(box.Picture(), 0x000080), 0);
    EXPECT_GT(count(box.Picture(), 0x008000), 5) << "ChkFontColor when checked";

    box.SetShadowX(2);
    box.SetShadowY(1);
    box.SetShadowColor(0x800000);
    box.SetShadowCheckColor(0x808000);
    // The shadow offset of (2, 1) moves the shadow clear of the text, so its colour survives as
    // full-colour pixels.
    EXPECT_GT(count(box.Picture(), 0x808000), 5) << "checked shadow colour";
    box.SetChecked(false);
    EXPECT_GT(count(box.Picture(), 0x800000), 5) << "unchecked shadow colour";

    box.SetEnabledLightColor(0x00C0C0);
    box.SetEnabledDarkColor(0x404040);
    box.SetEnabled(false);
    const QImage disabled = box.Picture();
    // Disabled drawing uses the light and dark enabled colours instead of the shadow, so the
    // shadow colour disappears completely.
    EXPECT_EQ(count(disabled, 0x800000), 0) << "no shadow when disabled";
    EXPECT_GT(count(disabled, 0x404040), 5) << "disabled text";
    EXPECT_GT(count(disabled, 0x00C0C0), 2) << "disabled highlight";

    // Captions start at BW + 4, and y = H div 2 + font height div 2 = 8 − 6.
    box.SetEnabled(true);
    box.SetShadowX(0);
    box.SetShadowY(0);
    // The reference box has the same font and background but a blank caption, so the difference
    // rectangle covers just the drawn text of "WWWW".
    const QRect text = differences(box.Picture(), [&] {
        TNewCheckBox plain;
        plain.setFont(f);
        plain.SetColor(White);
        plain.SetCaption(" ");
        return plain.Picture();
    }());
    // BW + 4 = 18. One extra pixel is allowed because the first glyph may begin one column inside
    // its advance.
    EXPECT_GE(text.left(), 18);
    EXPECT_LE(text.left(), 19);
    // H div 2 + 12 div 2 gives the baseline at 14; minus the font height of 12 puts the text top
    // at 2 or lower.
    EXPECT_GE(text.top(), 2);
}

TEST(NewCheckBox, FocusDrawsADottedFrameAroundTheCaption)
{
    Host host;
    auto *box = new TNewCheckBox(&host.window);
    QFont f = box->font();
    f.setPixelSize(12);
    box->setFont(f);
    box->SetColor(White);
    box->SetCaption("Alarm");
    box->setGeometry(10, 10, 117, 17);
    host.show();
    // The window must be active, or setFocus would not give the control focus and the focus frame
    // would never be drawn.
    host.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host.window));
    // The focus is cleared first, so the reference picture is a picture without the focus frame.
    box->clearFocus();
    const QImage before = box->Picture();
    box->setFocus();
    ASSERT_TRUE(box->hasFocus());
    const QImage focused = box->Picture();
    // Left side of the frame: x = BW + 4 − 2, from y − 1 = 1, every second pixel.
    const int left = 14 + 4 - 2;
    EXPECT_EQ(at(focused, left, 1), Black);
    EXPECT_EQ(at(focused, left, 2), White);
    EXPECT_EQ(at(focused, left, 3), Black);
    EXPECT_EQ(at(focused, left + 1, 1), White);
    EXPECT_EQ(at(focused, left + 2, 1), Black);
    EXPECT_EQ(at(before, left, 1), White) << "no dots without focus";
    box->clearFocus();
    // Losing focus restores the exact unfocused picture, with no leftover dots.
    EXPECT_EQ(box->Picture(), before);
}

TEST(NewCheckBox, PressTogglesReleaseClicksAndTheFillFollowsTheRelease)
{
    Host host;
    TNewCheckBox *box = clockSwitch(&host.window);
    host.show();
    QSignalSpy clicks(box, &TNewCheckBox::clicked);
    QSignalSpy downs(box, &TNewCheckBox::mouseDown);
    QSignalSpy ups(box, &TNewCheckBox::mouseUp);
    int clicksAtMouseUp = -1;
    // Records how many clicks the spy has seen when mouseUp fires, which shows the order of the
    // two signals within one release.
    QObject::connect(box, &TNewCheckBox::mouseUp, [&] { clicksAtMouseUp = int(clicks.size()); });
    // (7, 8) in the 15 × 17 control lies inside the box's fill.
    const QPoint centre(7, 8);

    host.press(box, centre);
    EXPECT_TRUE(box->Checked()) << "the state changes on the press";
    EXPECT_TRUE(box->Pressed());
    EXPECT_TRUE(box->hasFocus());
    EXPECT_EQ(clicks.size(), 0) << "no click before the release";
    EXPECT_EQ(downs.size(), 1);
    QImage img = box->Picture();
    // (6, 8) is inside the fill and (5, 3) on the top bevel. While held, the bevel is grey as in
    // the on picture, but the fill still shows the box colour.
    EXPECT_EQ(at(img, 6, 8), White) << "while held the fill is still the box colour";
    EXPECT_EQ(at(img, 5, 3), Grey) << "but the bevel looks pushed in";

    host.release(box, centre);
    EXPECT_FALSE(box->Pressed());
    EXPECT_EQ(clicks.size(), 1);
    EXPECT_EQ(clicksAtMouseUp, 1) << "the click comes before the mouse-up event";
    EXPECT_EQ(ups.size(), 1);
    EXPECT_EQ(at(box->Picture(), 6, 8), Yellow) << "the new fill shows after the release";

    // Switching off: pushed-in look with the box colour, then raised.
    host.press(box, centre);
    EXPECT_FALSE(box->Checked());
    EXPECT_EQ(at(box->Picture(), 5, 3), Grey);
    host.release(box, centre);
    EXPECT_EQ(at(box->Picture(), 5, 3), White);
    EXPECT_EQ(clicks.size(), 2);

    // Other buttons reach the mouse handlers only.
    host.press(box, centre, Qt::RightButton);
    host.release(box, centre, Qt::RightButton);
    EXPECT_FALSE(box->Checked());
    EXPECT_EQ(clicks.size(), 2);
    EXPECT_EQ(downs.size(), 3);
    EXPECT_EQ(ups.size(), 3);

    // Keys do not toggle.
    box->setFocus();
    // Space is sent straight to the focused box; Checked stays false, so only the left mouse press
    // toggles.
    QTest::keyClick(box, Qt::Key_Space);
    EXPECT_FALSE(box->Checked());

    // A double click is two presses: on and off again, two clicks.
    QTest::mouseDClick(host.handle(), Qt::LeftButton, {}, host.in(box, centre));
    EXPECT_FALSE(box->Checked());
    EXPECT_EQ(clicks.size(), 4);
}

TEST(NewCheckBox, HeldCheckBoxShowsTheButtonFaceUntilReleased)
{
    Host host;
    auto *box = new TNewCheckBox(&host.window);
    box->setGeometry(10, 10, 117, 17);
    box->SetColorBox(0xC0FFC0);
    box->SetColorCheck(0x800000);
    host.show();
    // Inside the rounded fill, below the square mark.
    const QPoint probe(6, 11);
    EXPECT_EQ(at(box->Picture(), probe.x(), probe.y()), 0xC0FFC0u);
    host.press(box, {7, 8});
    // While the left button is held, this check box style paints its fill in the resolved
    // clBtnFace colour instead of ColorBox.
    EXPECT_EQ(at(box->Picture(), probe.x(), probe.y()), resolve(SystemColors::clBtnFace));
    // The state has already changed on the press, so the mark is visible while the fill still
    // shows the held look.
    EXPECT_EQ(at(box->Picture(), 7, 8), 0x800000u) << "the mark shows at once";
    host.release(box, {7, 8});
    EXPECT_EQ(at(box->Picture(), probe.x(), probe.y()), 0xC0FFC0u);
}

TEST(NewCheckBox, DraggingOffKeepsTheNewStateAndOnlyTheLookChanges)
{
    Host host;
    TNewCheckBox *box = clockSwitch(&host.window);
    TNewCheckBox *other = clockSwitch(&host.window, "NewCheckBox2");
    // The second switch sits below the first, outside the drag path at row 8 that the test uses,
    // so it must stay unchecked.
    other->move(10, 40);
    host.show();
    QSignalSpy clicks(box, &TNewCheckBox::clicked);

    host.press(box, {7, 8});
    // InsideFlag is a static read through the class: a move inside the pressed control sets it,
    // and a move outside clears it.
    host.move(box, {5, 6}); // inside: the shared flag is set
    EXPECT_TRUE(TNewCheckBox::InsideFlag());
    EXPECT_TRUE(box->Pressed());
    host.move(box, {30, 8}); // outside
    EXPECT_FALSE(TNewCheckBox::InsideFlag());
    // Dragging off clears Pressed but not the toggled state. The picture then shows the new yellow
    // fill with the bevel still grey.
    EXPECT_FALSE(box->Pressed());
    EXPECT_TRUE(box->Checked()) << "the new state stays";
    QImage img = box->Picture();
    EXPECT_EQ(at(img, 6, 8), Yellow) << "outside, the box shows its new state";
    EXPECT_EQ(at(img, 5, 3), Grey);

    // x = 0 lies on the control's edge, yet it is treated as outside, so the inside test excludes
    // the border column.
    host.move(box, {0, 8}); // on the edge counts as outside
    EXPECT_FALSE(box->Pressed());
    host.move(box, {3, 3}); // back inside
    EXPECT_TRUE(box->Pressed());
    // Back inside, the held look returns: the fill shows the box colour again while the state
    // stays on.
    EXPECT_EQ(at(box->Picture(), 6, 8), White);
    host.move(box, {-20, -5});
    // Released away from the control: the click still comes, wherever the pointer is.
    host.release(box, {-20, -5});
    EXPECT_EQ(clicks.size(), 1);
    EXPECT_TRUE(box->Checked());
    EXPECT_FALSE(other->Checked()) << "the drag went over nothing else";
}

TEST(NewCheckBox, SetCheckedChangesThePictureWithoutAClick)
{
    QWidget parent;
    TNewCheckBox *box = clockSwitch(&parent);
    QSignalSpy clicks(box, &TNewCheckBox::clicked);
    // SetChecked repaints the fill directly but emits no clicked signal; only the mouse release
    // does.
    box->SetChecked(true);
    EXPECT_EQ(at(box->Picture(), 6, 8), Yellow);
    box->SetChecked(false);
    EXPECT_EQ(at(box->Picture(), 6, 8), White);
    EXPECT_EQ(clicks.size(), 0);
}

TEST(NewCheckBox, GradientBackgroundLightensTowardsTheTop)
{
    TNewCheckBox box;
    box.SetColor(White);
    box.SetColorGradetion(0x808080);
    // With the solid paint type, even the bottom row shows the plain Color.
    EXPECT_EQ(at(box.Picture(), 100, 16), White) << "solid: no gradient";
    box.SetPaintType(btGradetion);
    const QImage img = box.Picture();
    // Start 0x80 − 64 = 64, step 150 / 8.5; the first line (row 17) lies
    // below the control, so row 16 already has one step.
    EXPECT_EQ(at(img, 100, 16), 0x515151u);
    // Row 15 is two steps up: 64 + 2 × 17.65 ≈ 99.3, truncated to 0x63.
    EXPECT_EQ(at(img, 100, 15), 0x636363u);
    // Row 1 is 16 steps up, but a component stops growing once the next step would pass 255: 64 +
    // 10 × 17.65 ≈ 240 = 0xF0, while 11 steps would give about 258.
    EXPECT_EQ(at(img, 100, 1), 0xF0F0F0u) << "components stop below 255 (64 + 10 steps)";
    EXPECT_EQ(at(img, 100, 0), White) << "the top row is never reached";
}

// ---------------------------------------------------------- switch button

TEST(SwitchButton, GetLightColor)
{
    struct Case {
        TColor in, out;
    };
    // Inputs up to 29 map to white. From 30 on, 130 is added to each byte, so 30 gives 0xA0 in the
    // low byte and 0x82 in the other two. The three inputs 0x00FF00, 0x00FFFF and 0xFFFF00 use 200
    // (0xC8) instead, and bytes that would pass 255 stay at 255.
    const Case cases[] = {
        {0x000010, White},   {29, White},         {30, 0x8282A0},      {0x404040, 0xC2C2C2},
        {0x00FF00, 0xC8FFC8}, {0x00FFFF, 0xC8FFFF}, {0xFFFF00, 0xFFFFC8}, {0xFFFFFF, 0xFFFFFF},
        {0x10FF00, 0x92FF82}, // lime-like but not lime: the usual 130
    };
    for (const Case &c : cases)
        EXPECT_EQ(TSwitchButton::GetLightColor(c.in), c.out) << std::hex << c.in;
    // A system colour constant gives the same result as its resolved RGB value, so callers may
    // pass either.
    EXPECT_EQ(TSwitchButton::GetLightColor(SystemColors::clBtnFace),
              TSwitchButton::GetLightColor(resolve(SystemColors::clBtnFace)))
        << "system colours by their RGB value";
}

TEST(SwitchButton, CaptionPlacementIsClampedToTheControl)
{
    TSwitchButton b; // 75 × 25
    EXPECT_EQ(b.size(), QSize(75, 25));
    struct Case {
        const char *property;
        int value, expected;
    };
    // A caption position must lie inside the 75 × 25 control: 0 … 74 for CaptionLeft and 0 … 24
    // for CaptionTop. Anything outside, including negative values, becomes 0.
    const Case cases[] = {
        {"CaptionLeft", 74, 74}, {"CaptionLeft", 75, 0}, {"CaptionLeft", 500, 0}, {"CaptionLeft", -1, 0},
        {"CaptionTop", 24, 24},  {"CaptionTop", 25, 0},  {"CaptionTop", -3, 0},   {"CaptionTop", 10, 10},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(b.setProperty(c.property, c.value));
        EXPECT_EQ(b.property(c.property).toInt(), c.expected) << c.property << " = " << c.value;
    }
    b.SetCaptionAlign(TSwitchButton::psBottom);
    EXPECT_EQ(b.CaptionTop(), 0) << "a new alignment resets the top";
}

TEST(SwitchButton, HitMaskIsAQuarterOfTheButton)
{
    QWidget parent;
    TSwitchButton *b = clockButton(&parent);
    const QImage &mask = b->HitMask();
    // 17 div 4 = 4 and 16 div 4 = 4. Each mask cell stands for a 4 × 4 block of the control, and
    // white marks a cell that takes the mouse.
    ASSERT_EQ(mask.size(), QSize(4, 4));
    const char *ellipse[] = {".##.", "####", "####", ".##."};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(mask.pixel(x, y) & 0xFFFFFF, ellipse[y][x] == '#' ? 0xFFFFFFu : 0u) << x << "," << y;

    // The mask follows the size: 40 × 40 gives 10 × 10 right after resize, without another setter
    // call.
    b->resize(40, 40); // rebuilt on resize
    EXPECT_EQ(b->HitMask().size(), QSize(10, 10));
    b->SetButtonStyle(TSwitchButton::btRound);
    b->SetRoundSize(0);
    EXPECT_EQ(b->HitMask().pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu) << "square corners take the mouse";
    b->SetRoundSize(16);
    EXPECT_EQ(b->HitMask().pixel(0, 0) & 0xFFFFFF, 0u) << "rounded corners do not";
    // With RoundSize 16, the mask cell (2, 0) is past the rounded corner and takes the mouse,
    // while cell (0, 0) is cut off.
    EXPECT_EQ(b->HitMask().pixel(2, 0) & 0xFFFFFF, 0xFFFFFFu);
    b->SetButtonStyle(TSwitchButton::btGraphic);
    // A graphic button's mask is empty, which is why DisabledAndGraphicButtons sees no mouseDown
    // at all.
    EXPECT_EQ(b->HitMask().pixel(5, 5) & 0xFFFFFF, 0u) << "a graphic button has no click area";
}

TEST(SwitchButton, ClockButtonPictureUpAndPressed)
{
    Host host;
    TSwitchButton *b = clockButton(&host.window);
    b->SetLightColor(0x00C000);
    b->SetColorUp(0x202020);
    b->SetColor(0x404040);
    b->SetHafuDraw(true);
    host.show();

    const QImage up = b->Picture();
    EXPECT_EQ(at(up, 0, 0), 0x202020u) << "upper half ColorUp";
    EXPECT_EQ(at(up, 16, 1), 0x202020u);
    EXPECT_EQ(at(up, 0, 13), 0x404040u) << "lower half Color";
    EXPECT_EQ(at(up, 16, 14), 0x404040u);
    // At x = 16, the last column, the outer ring is the LightColor; the black ring lies one pixel
    // inside it.
    EXPECT_EQ(at(up, 16, 8), 0x00C000u) << "light ring at the right";
    EXPECT_EQ(at(up, 15, 8), Black) << "black ring inside it";
    // Body (1, 1, 14, 13) shaded from the bottom: start (78, 79, 105 − 84), step 18.75;
    // the first row (13) lies below the ellipse.
    EXPECT_EQ(at(up, 7, 12), 0x276160u);
    // Row 3 is ten steps up from row 13. The first two components stop at nine steps (246 = 0xF6
    // and 247 = 0xF7) because a tenth would pass 255; the third goes on to 21 + 187.5 = 208 =
    // 0xD0.
    EXPECT_EQ(at(up, 7, 3), 0xD0F7F6u) << "red and green stop below 255";
    EXPECT_EQ(at(up, 14, 8), Black) << "body ends before x2";

    QSignalSpy clicks(b, &TSwitchButton::clicked);
    host.press(b, {8, 8});
    EXPECT_TRUE(b->Pressed());
    // With GroupIndex 0 the button is a push button, so pressing shows the pressed look without
    // setting Down.
    EXPECT_FALSE(b->Down()) << "a push button never stays down";
    const QImage pressed = b->Picture();
    // Pressed body (3, 3, 16, 15) in the down colour yellow: start (171, 171, 0).
    EXPECT_EQ(at(pressed, 9, 14), 0x12BDBDu);
    EXPECT_EQ(clicks.size(), 0);
    host.release(b, {8, 8});
    EXPECT_EQ(clicks.size(), 1);
    EXPECT_FALSE(b->Pressed());
    // After the release, the picture is byte for byte the one taken before the press.
    EXPECT_EQ(b->Picture(), up) << "up again after the release";
}

TEST(SwitchButton, CornerOutsideTheMaskTakesNoClick)
{
    Host host;
    TSwitchButton *b = clockButton(&host.window);
    host.show();
    QSignalSpy clicks(b, &TSwitchButton::clicked);
    QSignalSpy downs(b, &TSwitchButton::mouseDown);
    QSignalSpy ups(b, &TSwitchButton::mouseUp);
    const QImage before = b->Picture();
    // Each corner falls in a mask cell marked '.': (1, 1) in cell (0, 0), (15, 1) in cell (3, 0),
    // (2, 14) in cell (0, 3) and (14, 13) in cell (3, 3). No press registers in any of them.
    for (QPoint corner : {QPoint(1, 1), QPoint(15, 1), QPoint(2, 14), QPoint(14, 13)}) {
        host.click(b, corner);
        EXPECT_FALSE(b->Pressed()) << corner.x() << "," << corner.y();
    }
    // The mask covers x < 16 only: the last column takes no press either.
    host.click(b, {16, 8});
    // Presses outside the mask are dropped entirely: not even mouseDown or mouseUp reaches the
    // button.
    EXPECT_EQ(clicks.size(), 0);
    EXPECT_EQ(downs.size(), 0);
    EXPECT_EQ(ups.size(), 0);
    EXPECT_EQ(b->Picture(), before);
    // (5, 1) falls in cell (1, 0), which is '#', so this click counts.
    host.click(b, {5, 1}); // top edge, inside the mask's ellipse
    EXPECT_EQ(clicks.size(), 1);
}

TEST(SwitchButton, ReleasedOffTheShapeIsNoClickButDoesNotStayPressed)
{
    Host host;
    TSwitchButton *b = clockButton(&host.window);
    host.show();
    // A drag that ends off the control leaves the shared drag flag clear.
    host.press(b, {8, 8});
    host.move(b, {9, 8});
    host.move(b, {8, 40});
    host.release(b, {8, 40});
    ASSERT_FALSE(TSwitchButton::InsideFlag());

    QSignalSpy clicks(b, &TSwitchButton::clicked);
    const QImage up = b->Picture();
    host.press(b, {8, 8});
    // The move never passes an inside point first, so the flag stays clear and Pressed is not
    // cleared during the move. The release on a cut-off corner then gives no click but still ends
    // the pressed look.
    host.move(b, {1, 1}); // straight to the corner: the flag does not clear Pressed
    host.release(b, {1, 1});
    EXPECT_EQ(clicks.size(), 0);
    EXPECT_FALSE(b->Pressed());
    EXPECT_EQ(b->Picture(), up);
}

TEST(SwitchButton, DragOffAndBackChangesOnlyThePressedLook)
{
    Host host;
    TSwitchButton *b = clockButton(&host.window);
    host.show();
    QSignalSpy clicks(b, &TSwitchButton::clicked);
    host.press(b, {8, 8});
    // A first move inside the button sets the shared flag; only after that does leaving the button
    // clear Pressed.
    host.move(b, {9, 8});
    EXPECT_TRUE(TSwitchButton::InsideFlag());
    EXPECT_TRUE(b->Pressed());
    host.move(b, {8, 30});
    EXPECT_FALSE(b->Pressed()) << "off the button it looks up";
    EXPECT_FALSE(TSwitchButton::InsideFlag());
    // Returning over the shape restores the pressed look, and the final release over it counts as
    // a click.
    host.move(b, {8, 8});
    EXPECT_TRUE(b->Pressed());
    host.release(b, {8, 8});
    EXPECT_EQ(clicks.size(), 1);
}

TEST(SwitchButton, RightButtonReachesOnlyTheMouseHandlers)
{
    Host host;
    TSwitchButton *b = clockButton(&host.window);
    host.show();
    QSignalSpy clicks(b, &TSwitchButton::clicked);
    QSignalSpy downs(b, &TSwitchButton::mouseDown);
    host.press(b, {8, 8}, Qt::RightButton);
    EXPECT_FALSE(b->Pressed());
    host.release(b, {8, 8}, Qt::RightButton);
    EXPECT_EQ(clicks.size(), 0);
    ASSERT_EQ(downs.size(), 1);
    // The mouseDown signal carries the button as its first argument, so a QSignalSpy can read
    // Qt::RightButton back.
    EXPECT_EQ(downs[0][0].value<Qt::MouseButton>(), Qt::RightButton);
}

TEST(SwitchButton, GroupedButtonsReleaseEachOther)
{
    for (bool allowAllUp : {false, true}) {
        SCOPED_TRACE(allowAllUp ? "AllowAllUp" : "radio");
        Host host;
        TSwitchButton *buttons[3];
        for (int i = 0; i < 3; ++i) {
            // Unnamed on purpose: buttons made in code need no names to group.
            buttons[i] = new TSwitchButton(&host.window);
            buttons[i]->setGeometry(10 + 80 * i, 10, 75, 25);
            // All three buttons share group 1. The loner in group 2 must be unaffected by any of
            // them.
            buttons[i]->SetGroupIndex(1);
            buttons[i]->SetAllowAllUp(allowAllUp);
        }
        auto *loner = new TSwitchButton(&host.window); // another group
        loner->setGeometry(10, 50, 75, 25);
        loner->SetGroupIndex(2);
        host.show();
        // The count includes the loner, so it covers every switch button under the parent,
        // whatever their groups.
        EXPECT_EQ(buttons[0]->ParentBtnCount(), 4);
        const QPoint centre(37, 12);
        auto downs = [&] {
            // One digit per button in the order 0, 1, 2, loner, with 1 meaning Down.
            return QString("%1%2%3%4")
                .arg(int(buttons[0]->Down()))
                .arg(int(buttons[1]->Down()))
                .arg(int(buttons[2]->Down()))
                .arg(int(loner->Down()));
        };

        // The loner goes down first. Its 1 stays in every later string, showing that group 1 never
        // releases it.
        host.click(loner, centre);
        host.click(buttons[0], centre);
        EXPECT_EQ(downs(), "1001");
        host.press(buttons[1], centre);
        // While button 1 is only held, button 0 is still down. The release of button 1 is what
        // moves Down from 0 to 1.
        EXPECT_EQ(downs(), "1101") << "the others are released only with the button";
        host.release(buttons[1], centre);
        EXPECT_EQ(downs(), "0101");
        host.click(buttons[2], centre);
        EXPECT_EQ(downs(), "0011");
        host.click(buttons[2], centre);
        // With AllowAllUp, a second click on the down button raises it. As a radio group, the down
        // button stays down.
        EXPECT_EQ(downs(), allowAllUp ? "0001" : "0011") << "clicking the down button again";

        // Pressed, then released on a cut-off corner: still one button down.
        buttons[0]->SetRoundSize(24);
        host.click(buttons[1], centre);
        // Button 1 is down when button 0 is pressed; the release on the cut-off corner must leave
        // exactly one of the three buttons down.
        host.press(buttons[0], centre);
        host.move(buttons[0], {1, 1});
        host.release(buttons[0], {1, 1});
        const int down = int(buttons[0]->Down()) + int(buttons[1]->Down()) + int(buttons[2]->Down());
        EXPECT_EQ(down, 1) << downs().toStdString();
    }
}

TEST(SwitchButton, SetDownFollowsTheGroupRules)
{
    struct Case {
        const char *name;
        int group;
        bool allowAllUp, initial, set, expected;
    };
    // Group 0 is a push button. Without AllowAllUp it ignores true but keeps an already stored
    // true; with AllowAllUp it can only go up. In group 1, AllowAllUp decides whether false is
    // accepted.
    const Case cases[] = {
        {"push button stays up", 0, false, false, true, false},
        {"push button with AllowAllUp goes up", 0, true, true, false, false},
        {"push button with AllowAllUp: up stays up", 0, true, false, true, false},
        {"push button without AllowAllUp keeps down", 0, false, true, false, true},
        {"radio button cannot be released", 1, false, true, false, true},
        {"radio button goes down", 1, false, false, true, true},
        {"grouped with AllowAllUp takes the value", 1, true, true, false, false},
        {"grouped with AllowAllUp goes down", 1, true, false, true, true},
    };
    for (const Case &c : cases) {
        TSwitchButton b;
        b.SetGroupIndex(c.group);
        b.SetAllowAllUp(c.allowAllUp);
        b.SetDown(c.initial); // the first call after creation only stores
        ASSERT_EQ(b.Down(), c.initial) << c.name;
        b.SetDown(c.set);
        EXPECT_EQ(b.Down(), c.expected) << c.name;
        // After Loaded, the next SetDown stores its value exactly as the first call after creation
        // did, bypassing the group rules in every case.
        b.Loaded(); // a loaded form stores its value again
        b.SetDown(c.set);
        EXPECT_EQ(b.Down(), c.set) << c.name;
    }
}

TEST(SwitchButton, CaptionMovesWithTheDownAndPressedLook)
{
    Host host;
    auto *b = new TSwitchButton(&host.window);
    b->setGeometry(10, 10, 75, 25);
    b->SetGroupIndex(1);
    b->SetAllowAllUp(true);
    QFont f = b->font();
    f.setPixelSize(12);
    b->setFont(f);
    // The twin is in its own group, so clicks or Down changes on b never reach it.
    auto *twin = new TSwitchButton(&host.window); // same look without a caption
    twin->setGeometry(10, 40, 75, 25);
    twin->SetGroupIndex(2);
    twin->SetAllowAllUp(true);
    host.show();

    auto captionBox = [&] {
        // The caption area is found by comparing the picture without text to the picture with
        // "OK", so only the text pixels remain.
        b->SetText("");
        const QImage plain = b->Picture();
        b->SetText("OK");
        return differences(plain, b->Picture());
    };
    const QRect up = captionBox();
    ASSERT_FALSE(up.isEmpty());
    // Centred: W div 2 − text width div 2.
    EXPECT_NEAR(up.center().x(), 37, 3);

    // The first call after creation only stores the value; the second goes through the group
    // rules, and with AllowAllUp true is accepted.
    b->SetDown(true);
    b->SetDown(true);
    ASSERT_TRUE(b->Down());
    // A down button moves its caption by (1, 1) while DownFrg is on.
    EXPECT_EQ(captionBox(), up.translated(1, 1)) << "down: one pixel";
    b->SetDownFrg(false);
    EXPECT_EQ(captionBox(), up) << "no shift without DownFrg";
    b->SetDownFrg(true);

    b->SetCaptionLeft(5);
    b->SetCaptionTop(3);
    const QRect placed = captionBox();
    // The stored CaptionLeft of 5 and CaptionTop of 3, plus the one-pixel down shift, place the
    // text at least at (6, 4). The upper bound allows for the first glyph's side bearing.
    EXPECT_GE(placed.left(), 5 + 1);
    EXPECT_LE(placed.left(), 5 + 3);
    EXPECT_GE(placed.top(), 3 + 1);
}

TEST(SwitchButton, DisabledAndGraphicButtons)
{
    Host host;
    TSwitchButton *b = clockButton(&host.window);
    b->SetLightColor(0x00C000);
    b->SetColor(0x404040);
    auto *graphic = new TSwitchButton(&host.window);
    graphic->setGeometry(10, 40, 40, 20);
    graphic->SetButtonStyle(TSwitchButton::btGraphic);
    graphic->SetColor(0x404040);
    host.show();

    b->SetEnabled(false);
    const QImage disabled = b->Picture();
    // No pixel of the disabled button keeps the LightColor ring.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 17; ++x)
            ASSERT_NE(at(disabled, x, y), 0x00C000u) << "no light ring";
    // Disabled, the outline is drawn grey at x = 15 with a white copy one pixel to the right at x
    // = 16, where the light ring was.
    EXPECT_EQ(at(disabled, 16, 8), White) << "white outline shifted by one";
    EXPECT_EQ(at(disabled, 15, 8), Grey) << "grey outline";
    QSignalSpy clicks(b, &TSwitchButton::clicked);
    host.click(b, {8, 8});
    // A disabled button takes no click even inside its mask.
    EXPECT_EQ(clicks.size(), 0);

    QSignalSpy graphicClicks(graphic, &TSwitchButton::clicked);
    QSignalSpy graphicDowns(graphic, &TSwitchButton::mouseDown);
    const QImage still = graphic->Picture();
    // The graphic style with no picture paints only its Color over the whole 40 × 20 control.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(at(still, x, y), 0x404040u) << "only the background";
    host.click(graphic, {20, 10});
    EXPECT_EQ(graphicClicks.size(), 0);
    EXPECT_EQ(graphicDowns.size(), 0);
    EXPECT_EQ(graphic->Picture(), still);
}

TEST(SwitchButton, SquareBodyHasAWhiteEdgeAtBottomAndRight)
{
    // With the defaults the round style has corner 0, so every shaded row is a plain rectangle
    // row.
    TSwitchButton b; // 75 × 25, round style with corner 0: plain rectangle rows
    b.SetBtnColor(0x808080);
    const QImage img = b.Picture();
    // Rows H − 4 … 1 from x 1 to W − 3: the bottom row has the start colour 128 − 84.
    EXPECT_EQ(at(img, 1, 21), 0x2C2C2Cu);
    EXPECT_EQ(at(img, 71, 21), 0x2C2C2Cu);
    EXPECT_EQ(at(img, 72, 21), Black);
    // One step is 150 / 12.5 = 12, so row 20 has 44 + 12 = 56 = 0x38.
    EXPECT_EQ(at(img, 1, 20), 0x383838u) << "one step (150 / 12.5) lighter above";
    EXPECT_EQ(at(img, 0, 24), White) << "bottom line";
    EXPECT_EQ(at(img, 73, 24), White);
    // The white edge covers the bottom row (24) and the right column (74) from the bottom up to
    // row 1, but not row 0.
    EXPECT_EQ(at(img, 74, 24), White) << "right column from the bottom";
    EXPECT_EQ(at(img, 74, 1), White);
    EXPECT_EQ(at(img, 74, 0), Black) << "the line ends before the top";
}
