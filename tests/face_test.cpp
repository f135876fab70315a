// The analog face: hand geometry, the anti-aliased line, box texts, scheme
// colours, the once-a-second drawing and the seconds counting.
#include "ClockFace.h"
#include "support/TestSupport.h"
#include "ClockServices.h"
#include "ClockLayout.h"
#include "ColorScheme.h"
#include "FaceDrawing.h"
#include "JpegPicture.h"
#include "TimeSource.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <ctime>
#include <memory>

using namespace FaceDrawing;

namespace {

QImage whiteImage(int w = 133, int h = 103)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

// QImage::pixel on an RGB32 image returns 0xFF in the top byte, so it is masked off to compare
// with blend results, which clear that byte.
uint32_t rgbOf(const QImage &img, int x, int y) { return img.pixel(x, y) & 0xFFFFFF; }

} // namespace

TEST(HandGeometry, AnglesAndTipsUseTheFaceRounding)
{
    struct Case {
        const char *name;
        int angle;    // computed angle
        int expected; // degrees
    };
    // Read from the table: 6 degrees a minute plus a tenth of a degree a second, and 30 degrees an
    // hour plus half a degree a minute, with the 12 o'clock position at 270 and 3 o'clock at 0.
    // Afternoon hours are not reduced below 360: 15:00 gives 360, and 23:59 gives 629.5, which
    // rounds to 630.
    const Case angles[] = {
        {"minute 0 at :00", minuteSecondAngle(0, 0), 270},
        {"minute 15 at :00", minuteSecondAngle(15, 0), 0},
        {"minute 0 at :30 moves 3 degrees", minuteSecondAngle(0, 30), 273},
        {"minute 0 at :05 rounds half away", minuteSecondAngle(0, 5), 271},
        {"minute 59 at :59", minuteSecondAngle(59, 59), 270}, // 264 + 5.9 = 269.9
        {"second 30", minuteSecondAngle(30, 0), 90},
        {"hour 0:00", hourAngle(0, 0), 270},
        {"hour 3:00", hourAngle(3, 0), 0},
        {"hour 9:30", hourAngle(9, 30), 195},
        {"hour 10:01 rounds 210.5 up", hourAngle(10, 1), 211},
        {"hour 15:00 (afternoon)", hourAngle(15, 0), 360},
        {"hour 23:59", hourAngle(23, 59), 630}, // 30·23 − 90 = 600, + 29.5
    };
    for (const Case &c : angles)
        EXPECT_EQ(c.angle, c.expected) << c.name;

    // Tips with 3.14 instead of π: at 60 degrees cos = 0.50046, so a 37 long
    // hand ends at +18.5 → 19 (π would give exactly 18.5 → 19 too); at 45
    // degrees with length 41: 0.70739·41 = 29.003 → 29.
    struct Tip {
        int angle, length;
        QPoint expected;
    };
    const QPoint c(50, 50);
    // x grows by length·cos and y by length·sin, with y downward, so 90 points down. 450 lands
    // where 90 does. For 300 with length 20 the tip is cos 0.5·20 = +10 → 60 and sin −0.866·20 =
    // −17.3 → 33. For 135 with length 6 the offsets are ±4.24, giving (46, 54).
    const Tip tips[] = {
        {0, 37, {87, 50}},   {90, 37, {50, 87}},   {180, 37, {13, 50}}, {270, 37, {50, 13}},
        {45, 41, {79, 79}},  {60, 37, {69, 82}},   {300, 20, {60, 33}}, {360, 37, {87, 50}},
        {450, 15, {50, 65}}, {135, 6, {46, 54}},
    };
    for (const Tip &t : tips)
        EXPECT_EQ(handPoint(c, t.angle, t.length), t.expected) << "angle " << t.angle << " length " << t.length;

    // 3.14 against π makes a visible difference at long lengths: 180 degrees
    // with length 1000 gives sin = 0.00159 → 2 pixels below the axis.
    EXPECT_EQ(handPoint(QPoint(0, 0), 180, 1000), QPoint(-1000, 2));
}

// From the cases' arithmetic, each byte moves toward the colour by d/256 of the distance, with d =
// weight + 1. Byte 0 is rounded by a different expression from bytes 1 and 2.
TEST(AntiAliasedLine, BlendFormula)
{
    struct Case {
        const char *name;
        uint32_t pixel;
        TColor color;
        int weight;
        uint32_t expected;
    };
    const Case cases[] = {
        // White pixel, grey 0x404040, full weight: d = 256.
        // byte0: 255 − ((256·(255−64) + 255) >> 8) = 255 − 191 = 64
        // byte1/2: 255 + ((256·(64−255)) >> 8) = 255 − 191 = 64
        {"full weight takes the colour", 0xFFFFFF, 0x404040, 255, 0x404040},
        // Weight 0: d = 1. byte0: 255 − ((191 + 255) >> 8) = 255 − 1 = 254;
        // byte1/2: 255 + ((−191) >> 8) = 255 − 1 = 254 (arithmetic shift).
        {"zero weight still darkens by one", 0xFFFFFF, 0x404040, 0, 0xFEFEFE},
        // Weight 127: d = 128. byte0: 255 − ((128·191 + 255) >> 8) = 255 − 96 = 159;
        // byte1/2: 255 + ((128·(−191)) >> 8) = 255 + (−24448 >> 8) = 255 − 96 = 159.
        {"half weight", 0xFFFFFF, 0x404040, 127, 0x9F9F9F},
        // The colour's bytes in stored order: red byte 0x12 of 0x563412 goes into byte 0.
        // d = 256: byte0 = 0 − ((256·(0−0x12) + 255) >> 8) = 0 − (−4353 >> 8) = 0 − (−18) = 18
        {"colour bytes in stored order", 0x000000, 0x563412, 255, 0x563412},
        {"top byte is cleared", 0xFF000000 | 0x808080, 0x808080, 200, 0x808080},
    };
    // In the last case pixel and colour agree in their low bytes, so with d = 201 byte 0 is 0x80 −
    // (255 >> 8) = 0x80 and bytes 1 and 2 add 0. Only the pixel's 0xFF top byte differs, and it
    // comes back 0.
    for (const Case &c : cases)
        EXPECT_EQ(blend(c.pixel, c.color, c.weight), c.expected) << c.name;
}

// The line walks its long axis in 16.16 fixed point and writes a pair of pixels at each step. The
// upper pixel of the pair gets weight 255 − f and the lower gets f, where f is the top 8 bits of
// the fraction.
TEST(AntiAliasedLine, WritesHandComputedPixels)
{
    // Flat line (0,0) → (4,2): step = 2·65536/4 = 32768.
    // x=0: y=0, f=0  → (0,0) weight 255, (0,1) weight 0
    // x=1: y=32768, f=128 → (1,0) weight 127, (1,1) weight 128
    // x=2: y=65536, f=0 → (2,1) weight 255, (2,2) weight 0
    // x=3: y=98304, f=128 → (3,1) weight 127, (3,2) weight 128; x=4 excluded.
    QImage img = whiteImage(8, 8);
    antiAliasedLine(img, 0, 0, 4, 2, 0x404040);
    const uint32_t white = 0xFFFFFF;
    struct Px {
        int x, y, weight;
    };
    // Pixels with weight 0 are still written, and blend darkens them by one (0xFEFEFE), so they
    // count as touched and must be listed.
    const Px touched[] = {{0, 0, 255}, {0, 1, 0}, {1, 0, 127}, {1, 1, 128}, {2, 1, 255},
                          {2, 2, 0},   {3, 1, 127}, {3, 2, 128}};
    // Expectations go through blend itself, so this test checks only which pixels get which
    // weights, not the blend arithmetic.
    for (const Px &p : touched)
        EXPECT_EQ(rgbOf(img, p.x, p.y), blend(white, 0x404040, p.weight)) << p.x << "," << p.y;
    EXPECT_EQ(rgbOf(img, 4, 2), white) << "end point excluded";
    // The row below the excluded end point stays white, so the walk stops at x = 3.
    EXPECT_EQ(rgbOf(img, 4, 3), white);

    // Steep line going up-left (3,6) → (2,0): step = (−1·65536)/(−6) = 10922;
    // y shrinks, so x = 3·65536 − k·10922.
    QImage steep = whiteImage(8, 8);
    antiAliasedLine(steep, 3, 6, 2, 0, 0x000000);
    // x starts at 3·65536 = 196608. At y = 5 it is 185686: column 2, and f = (185686 / 256) & 255
    // = 725 & 255 = 213. That gives weight 42 at (2,5) and 213 at (3,5).
    int x = 3 * 65536;
    // Rows 6 down to 1 are drawn; row 0 is the end point.
    for (int y = 6; y > 0; --y) {
        const int f = (x / 256) & 255;
        EXPECT_EQ(rgbOf(steep, x / 65536, y), blend(white, 0, 255 - f)) << "row " << y;
        EXPECT_EQ(rgbOf(steep, x / 65536 + 1, y), blend(white, 0, f)) << "row " << y;
        // 10922 is 65536 / 6 truncated, one step per row of the six-row span.
        x -= 10922;
    }
    EXPECT_EQ(rgbOf(steep, 2, 0), white) << "end point excluded";

    // A line running off the image touches nothing outside it (no crash under ASan).
    QImage small = whiteImage(4, 4);
    // Both lines run far outside the 4 × 4 image: one leaves through the top right, the other
    // starts left of it.
    antiAliasedLine(small, 2, 2, 40, -30, 0x404040);
    antiAliasedLine(small, -5, 1, 10, 3, 0x404040);
    // The only check is that drawing off the image does not crash, so the test passes once it gets
    // here.
    SUCCEED();
}

TEST(BoxText, DateAndCounterForms)
{
    struct Case {
        const char *name;
        QString actual;
        QString expected;
    };
    const QDate sun16(2026, 8, 16), sun6(2026, 9, 6), sat12(2026, 12, 12), wed31(2026, 12, 30);
    // The day is right-aligned in two characters, then the weekday follows as a lower-case
    // three-letter English name or a single Japanese character. Counters pad each field to two
    // digits, and hours above 99 take a third.
    const Case cases[] = {
        {"16th, English", boxDateText(sun16, true), QStringLiteral("16 sun")},
        {"6th, English gets a leading blank", boxDateText(sun6, true), QStringLiteral(" 6 sun")},
        {"16th, Japanese", boxDateText(sun16, false), QStringLiteral("16 日")},
        {"6th, Japanese", boxDateText(sun6, false), QStringLiteral(" 6 日")},
        {"Saturday", boxDateText(sat12, false), QStringLiteral("12 土")},
        {"Wednesday English", boxDateText(wed31, true), QStringLiteral("30 wed")},
        {"time", formatBoxSeconds(9, 5, 7), QStringLiteral("09:05:07")},
        {"counter", formatBoxSeconds(99, 59, 59), QStringLiteral("99:59:59")},
        {"midnight", formatBoxSeconds(0, 0, 0), QStringLiteral("00:00:00")},
        {"a count past 99 hours widens", formatBoxSeconds(100, 0, 5), QStringLiteral("100:00:05")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.name;

    // TColor keeps red in the low byte (see the blend case with 0x12), so 0x0000FF is red and
    // 0xFF0000 blue.
    EXPECT_EQ(weekdayColor(sun16), 0x0000FFu) << "Sunday red";
    EXPECT_EQ(weekdayColor(sat12), 0xFF0000u) << "Saturday blue";
    EXPECT_EQ(weekdayColor(wed31), 0u) << "weekday black";
}

TEST(Layout, WidthsAndControlPlacement)
{
    struct Case {
        int cities, width, closeLeft, box1Left, switchLeft;
    };
    // The close button sits 19 pixels from the right edge, and the first box 16 left of it. The
    // switch button is 18 left of the box with no cities and 22 with one or two. The strip limit
    // is width / 8: 135 gives 16, 157 gives 19, 165 gives 20.
    const Case cases[] = {
        {0, 135, 116, 100, 82},
        {1, 157, 138, 122, 100},
        {2, 165, 146, 130, 108},
    };
    for (const Case &c : cases) {
        const ClockLayout l = ClockLayout::forCities(c.cities);
        EXPECT_EQ(l.width, c.width);
        EXPECT_EQ(l.closeBtn, QRect(c.closeLeft, 1, 15, 15));
        EXPECT_EQ(l.newCheckBox2, QRect(c.closeLeft, 85, 15, 17));
        EXPECT_EQ(l.newCheckBox1, QRect(c.box1Left, 85, 15, 17));
        EXPECT_EQ(l.switchButton2, QRect(c.switchLeft, 86, 17, 16));
        EXPECT_EQ(l.speedButton1, QRect(1, 88, 14, 13));
        EXPECT_EQ(l.stripCharLimit(), c.width / 8);
    }
    // Removing one of two cities keeps the button 5 pixels left of the box's left edge minus its width.
    const ClockLayout two = ClockLayout::forCities(2), one = ClockLayout::forCities(1);
    // Both gaps are 22 (122 − 100 and 130 − 108). The no-city gap of 18 is not part of this
    // comparison.
    EXPECT_EQ(two.newCheckBox1.left() - two.switchButton2.left(), one.newCheckBox1.left() - one.switchButton2.left());
}

class SchemeTest : public ::testing::Test {
protected:
    // The fixture's temporary directory stands as the shared data folder. Each test gets a fresh
    // one, so no picture exists until a test writes it.
    QTemporaryDir dir;
    // The path ends in a slash, the same form the shipped-scheme test passes.
    QString shared() const { return dir.path() + "/"; }
};

TEST_F(SchemeTest, SamplesTheStretchedPictureAtTheControlPoints)
{
    // A 135 × 105 picture of flat 8-pixel blocks, each a different colour, so
    // a sample landing on the wrong point shows as a wrong colour.
    QImage pic(135, 105, QImage::Format_RGB32);
    // Red steps with the x block (×15) and green with the y block (×19), while blue cycles through
    // five values, so neighbouring blocks always differ in colour.
    for (int y = 0; y < 105; ++y)
        for (int x = 0; x < 135; ++x)
            pic.setPixel(x, y, qRgb((x / 8) * 15, (y / 8) * 19, ((x / 8 + y / 8) % 5) * 50));
    ASSERT_TRUE(pic.save(ColorScheme::picturePath(shared(), 3), "JPG", 100));
    // What our decoder makes of the file is what the sampling must return.
    const QImage decoded = loadJpegPicture(ColorScheme::picturePath(shared(), 3));
    ASSERT_EQ(decoded.size(), QSize(135, 105));

    const ClockLayout l = ClockLayout::forCities(0);
    QImage face = whiteImage();
    // Passing the picture's own 135 × 105 size lets the expected samples be read at the same
    // coordinates in the decoded image. With no cities the first box's top-left is (100, 85) and
    // the switch button starts at (82, 86).
    const AppliedScheme s = ColorScheme::apply(3, shared(), face, QSize(135, 105), l.newCheckBox1.topLeft(),
                                               l.switchButton2, true, 0xFFFBEE);
    ASSERT_TRUE(s.fromPicture);
    // Converts a QRgb from the decoded image into the TColor form the scheme returns, so the
    // EXPECT_EQ lines below compare like with like.
    auto at = [&](int x, int y) { return fromQRgb(decoded.pixel(x, y)); };
    EXPECT_EQ(s.colors.window, at(100, 85));
    EXPECT_EQ(s.colors.button, at(100, 85));
    EXPECT_EQ(s.colors.accent, at(100, 35));
    EXPECT_EQ(s.colors.text, at(100, 50));
    EXPECT_EQ(s.colors.panel, at(100, 69));
    EXPECT_EQ(s.colors.mark, at(10, 30));
    EXPECT_EQ(s.formColor, s.colors.window);
    // The switch button's up colour is taken at its top-left, and its main colour 14 rows below
    // that.
    EXPECT_EQ(s.switchButton.up, at(82, 86));
    EXPECT_EQ(s.switchButton.color, at(82, 100));
    EXPECT_EQ(s.switchButton.light, at(100, 69));
    EXPECT_TRUE(s.switchButton.halfDraw);
}

TEST_F(SchemeTest, SilverAndBlackSpecialCases)
{
    for (int n : {0, 6}) {
        QImage pic(135, 105, QImage::Format_RGB32);
        pic.fill(Qt::black);
        // A vertical gradient makes every row a different colour. Without it the silver check
        // below could not tell the panel sample at row 69 from the button sample at row 85.
        for (int y = 0; y < 105; ++y)
            for (int x = 0; x < 135; ++x)
                pic.setPixel(x, y, qRgb(y * 2, 255 - y * 2, 128));
        ASSERT_TRUE(pic.save(ColorScheme::picturePath(shared(), n), "JPG", 100));
        const ClockLayout l = ClockLayout::forCities(0);
        QImage face = whiteImage();
        const AppliedScheme s = ColorScheme::apply(n, shared(), face, QSize(135, 105), l.newCheckBox1.topLeft(),
                                                   l.switchButton2, true, 0xFFFBEE);
        // Scheme 0 takes the black rule and scheme 6 the silver one.
        if (n == 0) {
            EXPECT_EQ(s.switchButton.light, s.colors.text) << "black: the light colour is the text colour";
        } else {
            EXPECT_EQ(s.colors.panel, s.colors.button) << "silver: the panel takes the button colour";
            EXPECT_NE(s.switchButton.light, s.colors.button) << "the light colour keeps the sampled panel";
        }
    }
}

TEST_F(SchemeTest, MissingOrBrokenPictureFallsBackToGrey)
{
    // Missing picture, and a truncated one: both give the fallback colours.
    QFile broken(ColorScheme::picturePath(shared(), 5));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // An 11-byte file that cannot decode as a whole picture, which the test calls truncated.
    broken.write("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11);
    broken.close();
    // Scheme 6 has no picture in this fresh directory, while 5 has the broken file; both must give
    // the same fallback.
    for (int n : {6, 5}) {
        const ClockLayout l = ClockLayout::forCities(0);
        QImage face = whiteImage();
        const AppliedScheme s = ColorScheme::apply(n, shared(), face, QSize(135, 105), l.newCheckBox1.topLeft(),
                                                   l.switchButton2, true, 0xFFFBEE);
        EXPECT_FALSE(s.fromPicture);
        EXPECT_EQ(s.formColor, 0x808080u);
        // The window colour is the last argument passed to apply, 0xFFFBEE.
        EXPECT_EQ(s.colors.window, 0xFFFBEEu);
        EXPECT_EQ(s.colors.accent, 0xFFFF00u);
        EXPECT_EQ(s.colors.text, 0x808080u);
        EXPECT_EQ(s.colors.mark, 0x808080u);
        // apply paints the face as well: a grey frame at the corner and the fallback fill inside.
        EXPECT_EQ(fromQRgb(face.pixel(0, 0)), 0x808080u) << "grey frame";
        EXPECT_EQ(fromQRgb(face.pixel(60, 40)), 0xFFFBEEu) << "fallback fill";
        // The face is still drawn over it.
        ScopedManualTime time(QDateTime(QDate(2026, 8, 16), QTime(10, 10, 30)));
        ClockFace clockFace{horalux::test::clockServices().time};
        clockFace.setScheme(s);
        EXPECT_TRUE(clockFace.draw(face, true, FaceInputs{}));
        // The test then draws the clock face over that fallback picture and expects the hub centre
        // pixel at (50, 50) to be white.
        EXPECT_EQ(fromQRgb(face.pixel(50, 50)), 0xFFFFFFu) << "hub centre pixel";
    }
}

TEST(ShippedSchemes, GiveDistinctSensibleColours)
{
    // The pictures the build ships: every scheme gives its own colours, the
    // text colour is readable on the dial.
    const QString shared = QStringLiteral(HORALUX_TEST_PROGRAM_DIR) + "/data/";
    // Collecting window colours in a set lets the final size check prove all seven schemes differ.
    QSet<TColor> windows;
    for (int n = 0; n < 7; ++n) {
        const ClockLayout l = ClockLayout::forCities(0);
        QImage face = whiteImage();
        const AppliedScheme s = ColorScheme::apply(n, shared, face, QSize(135, 105), l.newCheckBox1.topLeft(),
                                                   l.switchButton2, true, 0xFFFBEE);
        ASSERT_TRUE(s.fromPicture) << "scheme " << n;
        windows.insert(s.colors.window);
        const QColor text = toQColor(s.colors.text);
        // Lightness runs 0 to 255; below 140 keeps text dark against the light dial.
        EXPECT_LT(text.lightness(), 140) << "scheme " << n << " text must be readable on the light dial";
        EXPECT_NE(s.colors.accent, s.colors.window) << "scheme " << n;
    }
    EXPECT_EQ(windows.size(), 7);
}

class FaceDrawTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so the manual time at 12:00:15 exists before the
    // face takes the test services' time source.
    ScopedManualTime time{QDateTime(QDate(2026, 8, 16), QTime(12, 0, 15))};
    QImage bitmap = whiteImage();
    ClockFace face{horalux::test::clockServices().time};
};

TEST_F(FaceDrawTest, NonForcedCallDrawsOnlyOnANewSecond)
{
    EXPECT_TRUE(face.draw(bitmap, true, FaceInputs{}));
    const QImage before = bitmap.copy();
    // With the bitmap black, any pixel still black afterwards shows the call drew nothing.
    bitmap.fill(Qt::black); // a drawing would show over this
    // 400 ms stays inside second 15. The next 700 ms brings the total to 1100 ms, which reaches
    // second 16.
    time.source().advanceMs(400);
    EXPECT_FALSE(face.draw(bitmap, false, FaceInputs{})) << "same second";
    EXPECT_EQ(bitmap.pixel(50, 50), QColor(Qt::black).rgb());
    time.source().advanceMs(700);
    EXPECT_TRUE(face.draw(bitmap, false, FaceInputs{})) << "new second";
    FaceInputs normal;
    normal.modeFlag = true;
    EXPECT_TRUE(face.draw(bitmap, false, normal)) << "normal display draws every call";
}

TEST_F(FaceDrawTest, BoxShowsDateOrTimeByProximityAndDaySetting)
{
    struct Case {
        const char *name;
        int proximity;
        bool day, lang, overButton;
        int countMode;
        QString text;
        TColor color;
    };
    // Proximity 200 counts as far and 50 as near. The date is drawn in the weekday colour passed
    // in (Sunday's 0x0000FF), the time in 0x404040, uptime in 0x800080 and the count timer in
    // 0xFF0000.
    const Case cases[] = {
        {"far, day on: date", 200, true, false, false, 0, QStringLiteral("16 日"), 0x0000FF},
        {"far, English", 200, true, true, false, 0, QStringLiteral("16 sun"), 0x0000FF},
        {"near, day on: time", 50, true, false, false, 0, QStringLiteral("12:00:15"), 0x404040},
        {"near, day off: date", 50, false, false, false, 0, QStringLiteral("16 日"), 0x0000FF},
        {"far, over the button: time", 200, true, false, true, 0, QStringLiteral("12:00:15"), 0x404040},
        {"uptime in purple", 50, true, false, false, 1, QStringLiteral("01:01:01"), 0x800080},
        {"count timer in blue", 50, true, false, false, 2, QStringLiteral("01:01:01"), 0xFF0000},
    };
    for (const Case &c : cases) {
        FaceInputs in;
        in.proximityLevel = c.proximity;
        in.day = c.day;
        in.lang = c.lang;
        in.overCurrentTimeButton = c.overButton;
        in.countMode = c.countMode;
        in.weekdayColor = weekdayColor(QDate(2026, 8, 16));
        // 3661 seconds is 1 h 1 min 1 s, which shows as 01:01:01. It is set before every draw so
        // each case starts from the same count.
        face.shownSeconds = 3661;
        face.draw(bitmap, true, in);
        EXPECT_EQ(face.lastBoxText(), c.text) << c.name;
        EXPECT_EQ(face.lastBoxColor(), c.color) << c.name;
    }
}

TEST_F(FaceDrawTest, NormalDisplayFlipsDateAndTimeEvery21Calls)
{
    FaceInputs in;
    in.modeFlag = true;
    face.draw(bitmap, true, in);
    const bool first = face.showDateFlag();
    int painted = 0;
    // Together with the forced draw these 19 calls make 20, one short of the flip.
    for (int i = 1; i < 20; ++i)
        painted += face.draw(bitmap, false, in);
    EXPECT_EQ(face.showDateFlag(), first) << "20 calls: no flip yet";
    EXPECT_EQ(painted, 0) << "the same picture is not painted again";
    EXPECT_TRUE(face.draw(bitmap, false, in)) << "the flip changes the picture";
    EXPECT_NE(face.showDateFlag(), first) << "the 21st call flips";
}

TEST_F(FaceDrawTest, NumeralDialMakesTheCurrentQuarterBold)
{
    // At 12:00:15 the "3" is bold; at :16 it is not. Bold shows as more dark
    // pixels in the numeral's area right of the dial centre.
    auto darkPixelsAroundThree = [&](int second) {
        // The manual clock jumps straight to :15 or :16. A fresh face is built for each second, so
        // no state carries over between the two drawings.
        time.source().set(QDateTime(QDate(2026, 8, 16), QTime(12, 0, second)));
        QImage img = whiteImage();
        ClockFace f{horalux::test::clockServices().time};
        FaceInputs in;
        in.szmg = true;
        f.draw(img, true, in); // the second drawing uses the box font for numerals, as the face does
        f.draw(img, true, in);
        int dark = 0;
        // This 13 × 20 area lies right of the dial centre (50, 50), where the "3" sits. Pixels
        // with grey below 128 count as dark.
        for (int y = 40; y < 60; ++y)
            for (int x = 84; x < 97; ++x)
                dark += qGray(img.pixel(x, y)) < 128;
        return dark;
    };
    const int bold = darkPixelsAroundThree(15);
    const int normal = darkPixelsAroundThree(16);
    EXPECT_GT(bold, normal);
    EXPECT_GT(normal, 0) << "the numeral is drawn";
}

TEST_F(FaceDrawTest, SecondsCountByRealElapsedTime)
{
    face.draw(bitmap, true, FaceInputs{});
    // The forced draw sets the face's starting point. Zeroing both counts afterwards lets the test
    // read off only the seconds that follow.
    face.runSeconds = face.shownSeconds = 0;
    // Regular heartbeats: one second each.
    for (int i = 0; i < 10; ++i) {
        // Ten 250 ms steps span 2.5 s, which crosses two or three second boundaries depending on
        // where the start falls.
        time.source().advanceMs(250);
        face.draw(bitmap, false, FaceInputs{});
    }
    const int afterRegular = face.runSeconds;
    EXPECT_GE(afterRegular, 2);
    EXPECT_LE(afterRegular, 3);
    // A window blocked for 7 seconds: the next change counts all of them.
    time.source().advanceMs(7000);
    face.draw(bitmap, false, FaceInputs{});
    EXPECT_EQ(face.runSeconds, afterRegular + 7);
    EXPECT_EQ(face.shownSeconds, face.runSeconds);

    // Over a long run with jittery heartbeats nothing drifts.
    const int start = face.runSeconds;
    for (int i = 0; i < 4000; ++i) {
        // i % 3 == 0 holds for 1334 of the 4000 steps (0, 3, …, 3999). That gives 1334·330 +
        // 2666·210 = 1000080 ms, about 1000 seconds.
        time.source().advanceMs(i % 3 == 0 ? 330 : 210);
        face.draw(bitmap, false, FaceInputs{});
    }
    const int counted = face.runSeconds - start;
    EXPECT_NEAR(counted, (1334 * 330 + 2666 * 210) / 1000, 1);
}

TEST_F(FaceDrawTest, HundredHoursWrapsToZero)
{
    // 359999 seconds splits as 99:59:59. At exactly 360000 the count restarts.
    face.shownSeconds = 360000 - 1;
    ClockFace::Hms hms = face.splitShownSeconds(2);
    EXPECT_EQ(hms.hours, 99);
    face.shownSeconds = 360000;
    face.runSeconds = 360000;
    hms = face.splitShownSeconds(2);
    EXPECT_EQ(hms.hours + hms.minutes + hms.seconds, 0);
    EXPECT_EQ(face.shownSeconds, 0);
    EXPECT_EQ(face.runSeconds, 0) << "count timer restarts too";
    // A count past the limit, such as 360005, also restarts at 0 rather than keeping the 5 seconds
    // over.
    face.shownSeconds = 360005;
    face.runSeconds = 777;
    face.splitShownSeconds(1);
    EXPECT_EQ(face.shownSeconds, 0);
    EXPECT_EQ(face.runSeconds, 777) << "uptime mode keeps the run count";
}

TEST_F(FaceDrawTest, HandsAndHubLandWhereTheRulesPutThem)
{
    // At 3:00:30 the hour hand is at 0 degrees, the minute hand at 273 and the second hand at 90.
    time.source().set(QDateTime(QDate(2026, 8, 16), QTime(3, 0, 30)));
    FaceInputs in;
    // Proximity 200 is the far setting of the box test, so the box shows the date rather than the
    // time.
    in.proximityLevel = 200;
    face.draw(bitmap, true, in);
    EXPECT_EQ(fromQRgb(bitmap.pixel(50, 50)), 0xFFFFFFu) << "hub centre";
    EXPECT_EQ(fromQRgb(bitmap.pixel(48, 48)), 0u) << "hub frame";
    // 3:00: the hour hand points right, 19 pixels of blue inner line.
    EXPECT_EQ(fromQRgb(bitmap.pixel(62, 50)), 0xFF0000u);
    // Minute hand at 273 degrees: its blue inner line crosses row 30 near x 51.
    bool blueInRow = false;
    // Twenty rows above the centre, a 273-degree line lies at x ≈ 50 + 20·0.0523/0.9986 ≈ 51.05.
    // Scanning x 49 to 53 allows for rounding and line width.
    for (int x = 49; x <= 53; ++x)
        blueInRow |= fromQRgb(bitmap.pixel(x, 30)) == 0xFF0000u;
    EXPECT_TRUE(blueInRow);
    // The second hand points down: anti-aliased grey, not a plain pen colour.
    const TColor hand = fromQRgb(bitmap.pixel(50, 80));
    EXPECT_NE(hand, 0xFFF5E1u) << "second hand blended into the dial";
    EXPECT_LT(toQColor(hand).lightness(), 200);
}

TEST(SystemTime, EachSourceAnswersItsOwnTimeAndFollowsTheSystemClock)
{
    // Answers may be kept for the millisecond they were made in, never across
    // sources or milliseconds.
    for (int i = 0; i < 50; ++i) {
        // now must fall between two readings of the system clock taken around it.
        const QDateTime before = QDateTime::currentDateTime();
        const QDateTime now = SystemTimeSource().now();
        const QDateTime after = QDateTime::currentDateTime();
        ASSERT_LE(before, now);
        ASSERT_LE(now, after);
        EXPECT_EQ(now.timeSpec(), Qt::LocalTime);
    }
    const QDateTime start(QDate(2024, 5, 14), QTime(13, 59, 58));
    for (int i = 0; i < 20; ++i) {
        // One after another, likely at one address: each its own start.
        const QDateTime at = start.addSecs(3600 * i);
        // Each source made with a start begins there: within 500 ms of it, and no earlier.
        const QDateTime now = SystemTimeSource(at).now();
        EXPECT_GE(now, at);
        EXPECT_LT(now, at.addMSecs(500));
    }
    SystemTimeSource running(start);
    QDateTime last = running.now();
    QElapsedTimer t;
    t.start();
    // Busy reads for 30 ms must never go backwards.
    while (t.elapsed() < 30) {
        const QDateTime now = running.now();
        ASSERT_GE(now, last);
        last = now;
    }
    // Read after the 30 ms: a busy machine may have held the loop's last read back.
    const QDateTime after = running.now();
    EXPECT_GE(after, last);
    EXPECT_GE(after, start.addMSecs(30)) << "the time runs on";
}

TEST(SystemTime, RateFromTheEnvironment)
{
    using horalux::test::ScopedEnv;
    const struct {
        const char *time;
        const char *rate;
        int expected;
    } rows[] = {
        {"2026-11-01T01:29:00", "", 1},      {"2026-11-01T01:29:00", "60", 60},
        {"2026-11-01T01:29:00", "3600", 3600}, {"2026-11-01T01:29:00", "3601", 1},
        {"2026-11-01T01:29:00", "0", 1},     {"2026-11-01T01:29:00", "-5", 1},
        {"2026-11-01T01:29:00", "6x", 1},    {"", "60", 60},
    };
    for (const auto &row : rows) {
        // Rates from 1 to 3600 are accepted. Empty, zero, negative, non-numeric and larger values
        // fall back to 1, and a rate applies even without a start time.
        SCOPED_TRACE(std::string(row.time) + " at " + row.rate);
        ScopedEnv time("HORALUX_TIME", row.time);
        ScopedEnv rate("HORALUX_TIME_RATE", row.rate);
        const auto source = TimeSource::fromEnvironment();
        EXPECT_EQ(source->rate(), row.expected);
        const QDateTime start = *row.time ? QDateTime::fromString(QString::fromLatin1(row.time), Qt::ISODate)
                                          : QDateTime::currentDateTime();
        const QDateTime first = source->now();
        const qint64 firstMono = source->monotonicMs();
        // The tolerance scales with the rate, because a delay before the first read runs rate
        // times as fast.
        EXPECT_LE(qAbs(start.msecsTo(first)), 1000LL * row.expected) << "starts where it was told";
        QElapsedTimer t;
        t.start();
        // A busy wait rather than a sleep, so real elapsed time is measured directly.
        while (t.elapsed() < 20) {
        }
        // Wall and monotonic time both run rate times as fast as real time.
        const qint64 real = t.elapsed();
        // Subtracting one rate's worth allows for the whole-millisecond rounding of real.
        EXPECT_GE(first.msecsTo(source->now()), real * row.expected - row.expected);
        EXPECT_GE(source->monotonicMs() - firstMono, real * row.expected - row.expected);
        if (row.expected == 1 && *row.time) {
            // At rate 3601 the 20 ms would already pass 20·3601 = 72020 ms, so this catches a
            // refused large rate.
            EXPECT_LT(first.msecsTo(source->now()), 60000) << "a refused rate runs at real time";
        }
    }
}

TEST(SystemTime, StartTimeOfTheRepeatedHourIsItsFirst)
{
    using horalux::test::ScopedEnv;
    // A unique_ptr lets the TZ override end before the closing tzset, which makes the C library
    // reread the restored zone.
    auto zone = std::make_unique<ScopedEnv>("TZ", "America/New_York");
    ::tzset();
    const struct {
        const char *time;
        const char *utc;
    } rows[] = {
        {"2026-11-01T01:29:00", "2026-11-01T05:29:00Z"},       // the first 01:29, summer time
        {"2026-11-01T01:29:00-05:00", "2026-11-01T06:29:00Z"}, // a written offset names the second
        {"2026-11-01T03:00:00", "2026-11-01T08:00:00Z"},
        {"2026-03-08T01:59:00", "2026-03-08T06:59:00Z"},
        {"2026-06-10T12:00:00Z", "2026-06-10T12:00:00Z"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.time);
        ScopedEnv time("HORALUX_TIME", row.time);
        const qint64 startMs = TimeSource::fromEnvironment()->now().toMSecsSinceEpoch();
        const qint64 expected = QDateTime::fromString(QString::fromLatin1(row.utc), Qt::ISODate).toMSecsSinceEpoch();
        // The source runs on from its start, so the first reading falls within a second after it.
        EXPECT_GE(startMs, expected);
        EXPECT_LT(startMs, expected + 1000);
    }
    zone.reset();
    ::tzset();
}

TEST(SystemTime, HeldTimeIsOneMomentTakenInsideAndMillisecondsNeedNoLocalTime)
{
    const auto waitMs = [](int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
        }
    };
    // Tests both the running system clock and a started source whose start carries 250 ms.
    for (const QDateTime &start : {QDateTime(), QDateTime(QDate(2024, 3, 31), QTime(1, 59, 59, 250))}) {
        SCOPED_TRACE(start.isValid() ? "started" : "system");
        const SystemTimeSource source = start.isValid() ? SystemTimeSource(start) : SystemTimeSource();
        const QDateTime before = source.now();
        waitMs(3);
        QDateTime first;
        {
            // While held exists, now() and msInSecond() stay on the single moment taken when the
            // hold began.
            const TimeSource::Held held;
            first = source.now();
            EXPECT_GT(first, before) << "a hold takes its moment inside, not one kept from before";
            waitMs(3);
            EXPECT_EQ(source.now(), first);
            EXPECT_EQ(source.msInSecond(), first.time().msec());
        }
        waitMs(3);
        EXPECT_GT(source.now(), first) << "the time runs on after the hold";
        // Without a hold the milliseconds are the running time's own.
        for (int i = 0; i < 20; ++i) {
            const int ms = source.msInSecond();
            const int shown = source.now().time().msec();
            // shown is read just after ms, so it may be up to 2 ms later. Adding 1000 before the
            // modulo keeps a second's wrap in range: ms 999 and shown 1 give 2.
            EXPECT_LE((shown - ms + 1000) % 1000, 2) << ms << " against " << shown;
        }
    }
}
