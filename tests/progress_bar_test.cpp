// The colour progress bar, judged on the pictures it paints.

#include "controls/ColorProgressBar.h"
#include "controls/SystemColors.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPalette>
#include <QTest>
#include <gtest/gtest.h>

#include <set>

namespace {

// Checks TColorProgressBar through its setters and through the QImage that BarDraw paints into,
// read back pixel by pixel as TColor values. Colours here are 0xBBGGRR integers, as the
// kVersionBarColor note shows, converted with fromQRgb and toQColor. Most tests configure a bar,
// set a position, call BarDraw and then sample Picture at chosen rows and columns. makeVersionBar
// sets up the 209 × 16 Win7 bar that several tests share, and one test puts a bar in a shown
// window to count real paints.
constexpr TColor kSilver = 0xC0C0C0;
constexpr TColor kVersionBarColor = 16744448; // 0xFF8000: blue 255, green 128, red 0
constexpr TColor kGreen = 0x00C000;

// Reads one pixel of a painted picture as a TColor, so it compares directly with the constants
// above.
TColor at(const QImage &img, int x, int y) { return fromQRgb(img.pixel(x, y)); }

// True when all three byte components are equal, as in the silver box and the anti-aliased black
// text; false for any tint of the green bar.
bool isGrey(TColor c) { return (c & 0xFF) == ((c >> 8) & 0xFF) && (c & 0xFF) == ((c >> 16) & 0xFF); }

// The bar of the version window: 209 × 16, silver box and line, Win7 style.
void makeVersionBar(TColorProgressBar &bar)
{
    bar.resize(209, 16);
    bar.SetBoxColor(kSilver);
    bar.SetBarColor(kVersionBarColor);
    bar.SetLineColor(kSilver);
    bar.SetBarStyle(btWin7);
    bar.SetMax(100);
}

// Runs of pixels of one colour along a row.
int runsOf(const QImage &img, int y, TColor c, int x1, int x2)
{
    // Counts separate stretches of colour c on row y from x1 to x2 inclusive, where a run starts
    // at a match that follows a non-match. Green at x 2–19 and 22–39 gives 2, so each lit block
    // counts once.
    int runs = 0;
    bool in = false;
    for (int x = x1; x <= x2; ++x) {
        const bool match = at(img, x, y) == c;
        if (match && !in)
            ++runs;
        in = match;
    }
    return runs;
}

} // namespace

TEST(ProgressBar, AlphaColourMixesEachComponent)
{
    struct Case {
        const char *name;
        TColor front, back;
        int alpha;
        TColor expected;
    };
    // Worked by hand: back + ((front − back) × alpha >> 8), per component.
    const Case cases[] = {
        {"version bar gloss 1", kVersionBarColor, 0xFFFFFF, 60, 0xFFE1C3},
        {"version bar gloss 2", kVersionBarColor, 0xFFFFFF, 80, 0xFFD7AF},
        {"dark box of silver", kSilver, 0x000000, 150, 0x707070},
        {"white over black at 240", 0xFFFFFF, 0x000000, 240, 0xEFEFEF},
        {"full weight is the front", 0x123456, 0xFFFFFF, 256, 0x123456},
        {"no weight is the back", 0x123456, 0xABCDEF, 0, 0xABCDEF},
        {"same colours", 0x808080, 0x808080, 200, 0x808080},
        // A gloss level past 256 stops at the end of the byte instead of wrapping round.
        {"level past 256", 0x000000, 0xFFFFFF, 300, 0x000000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TColorProgressBar::GetAlphaColor(c.front, c.back, c.alpha), c.expected);
    }
}

TEST(ProgressBar, SetterRules)
{
    // A default bar has Min 0 and Max 100, which the Min above Max, Position above Max and StepBy
    // below Min cases rely on.
    TColorProgressBar bar; // 150 × 16
    EXPECT_EQ(bar.width(), 150);
    EXPECT_EQ(bar.height(), 16);

    struct Case {
        const char *name;
        std::function<void(TColorProgressBar &)> set;
        std::function<qint64(const TColorProgressBar &)> get;
        qint64 expected;
    };
    // Each case runs on a fresh default bar. BlockCount 151 falls back to 1 rather than being cut
    // to 150, and BlockSpace 8 is at least half a block, so it falls back to 1. ParValue is the
    // percent: 50 of 200 gives 25. GetPercentDone counts from Min: (150 - 100) / (300 - 100) = 25
    // percent. With Min raised to Max's 100 the range is empty and the percent is 0.
    const Case cases[] = {
        {"Max 0 becomes 1", [](auto &b) { b.SetMax(0); }, [](auto &b) { return qint64(b.Max()); }, 1},
        {"Max below Min becomes Min", [](auto &b) { b.SetMin(40); b.SetMax(20); }, [](auto &b) { return qint64(b.Max()); }, 40},
        {"Min above Max becomes Max", [](auto &b) { b.SetMin(500); }, [](auto &b) { return qint64(b.Min()); }, 100},
        {"Position above Max", [](auto &b) { b.SetPosition(101); }, [](auto &b) { return qint64(b.Position()); }, 100},
        {"Position below Min", [](auto &b) { b.SetMin(10); b.SetPosition(3); }, [](auto &b) { return qint64(b.Position()); }, 10},
        {"Step above Max", [](auto &b) { b.SetStep(250); }, [](auto &b) { return qint64(b.Step()); }, 100},
        {"BlockCount 0", [](auto &b) { b.SetBlockCount(0); }, [](auto &b) { return qint64(b.BlockCount()); }, 1},
        {"BlockCount negative", [](auto &b) { b.SetBlockCount(-4); }, [](auto &b) { return qint64(b.BlockCount()); }, 1},
        {"BlockCount the width", [](auto &b) { b.SetBlockCount(150); }, [](auto &b) { return qint64(b.BlockCount()); }, 150},
        {"BlockCount past the width", [](auto &b) { b.SetBlockCount(151); }, [](auto &b) { return qint64(b.BlockCount()); }, 1},
        // 10 blocks over 150 pixels: half a block is 149 / 10 / 2 = 7.45.
        {"BlockSpace below half a block", [](auto &b) { b.SetBlockSpace(7); }, [](auto &b) { return qint64(b.BlockSpace()); }, 7},
        {"BlockSpace of half a block", [](auto &b) { b.SetBlockSpace(8); }, [](auto &b) { return qint64(b.BlockSpace()); }, 1},
        {"WhiteLevel low", [](auto &b) { b.SetWhiteLevel(9); }, [](auto &b) { return qint64(b.WhiteLevel()); }, 10},
        {"WhiteLevel high", [](auto &b) { b.SetWhiteLevel(256); }, [](auto &b) { return qint64(b.WhiteLevel()); }, 255},
        {"LinePar past 100", [](auto &b) { b.SetLinePar(101); }, [](auto &b) { return qint64(b.LinePar()); }, 100},
        {"ParValue follows Position", [](auto &b) { b.SetMax(200); b.SetPosition(50); }, [](auto &b) { return qint64(b.ParValue()); }, 25},
        {"percent done counts from Min", [](auto &b) { b.SetMin(100); b.SetMax(300); b.SetPosition(150); }, [](auto &b) { return qint64(b.GetPercentDone()); }, 25},
        {"percent done of an empty range", [](auto &b) { b.SetMin(100); }, [](auto &b) { return qint64(b.GetPercentDone()); }, 0},
        {"StepIt adds Step", [](auto &b) { b.SetStep(7); b.StepIt(); b.StepIt(); }, [](auto &b) { return qint64(b.Position()); }, 14},
        {"StepBy past Max stops at Max", [](auto &b) { b.SetPosition(90); b.StepBy(50); }, [](auto &b) { return qint64(b.Position()); }, 100},
        {"StepBy below Min stops at Min", [](auto &b) { b.SetPosition(5); b.StepBy(-50); }, [](auto &b) { return qint64(b.Position()); }, 0},
        // A range shrunk under the position takes the position along, so the bar never runs past its box.
        {"Max lowered under Position", [](auto &b) { b.SetPosition(80); b.SetMax(50); }, [](auto &b) { return qint64(b.Position()); }, 50},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TColorProgressBar b;
        c.set(b);
        EXPECT_EQ(c.get(b), c.expected);
    }
}

TEST(ProgressBar, DefaultsAndSystemColours)
{
    TColorProgressBar bar;
    // The default box and bar colours come from the application palette's active Button and
    // Highlight roles, so they are compared with the palette, not with fixed values.
    const QPalette pal = QGuiApplication::palette();
    EXPECT_EQ(bar.BoxColor(), fromQRgb(pal.color(QPalette::Active, QPalette::Button).rgb()));
    EXPECT_EQ(bar.BarColor(), fromQRgb(pal.color(QPalette::Active, QPalette::Highlight).rgb()));
    EXPECT_EQ(bar.LineParColor(), 0x0000FFu);
    EXPECT_EQ(bar.BarStyle(), btSolid);
    EXPECT_EQ(bar.Orientation(), TColorProgressBar::pbHorizontal);
    // A SystemColors constant resolves through the palette, while an ordinary 0xBBGGRR value
    // passes through unchanged.
    EXPECT_EQ(TColorProgressBar::ChkSysColorToColor(SystemColors::clHighlight),
              fromQRgb(pal.color(QPalette::Active, QPalette::Highlight).rgb()));
    EXPECT_EQ(TColorProgressBar::ChkSysColorToColor(0x00123456), 0x123456u);
    // The top line of the highlighted style follows the default bar colour, not black.
    EXPECT_EQ(bar.TopLine(), TColorProgressBar::GetAlphaColor(bar.BarColor(), 0xFFFFFF, 100));
}

TEST(ProgressBar, PublishedPropertiesTakeTheSetterRules)
{
    TColorProgressBar bar;
    // Properties go through the same setters: Max 0 becomes 1, and the plain integer 16744448 sets
    // the version bar colour.
    EXPECT_TRUE(bar.setProperty("Max", QVariant::fromValue<quint64>(0)));
    EXPECT_EQ(bar.Max(), 1u);
    EXPECT_TRUE(bar.setProperty("BarStyle", QVariant::fromValue(btWin7)));
    EXPECT_EQ(bar.BarStyle(), btWin7);
    EXPECT_TRUE(bar.setProperty("BarColor", 16744448));
    EXPECT_EQ(bar.BarColor(), kVersionBarColor);
    EXPECT_FALSE(bar.setProperty("ParValue", 40)); // read-only
}

TEST(ProgressBar, PositionZeroDrawsNoBar)
{
    // Covers every style, smooth and blocky, at position 0, with the percent text shown and a line
    // marker at 10 percent.
    for (PAINTTYPE style : {btSolid, btSolid2, btGradetion, btGradetion2, btWin7}) {
        for (bool smooth : {false, true}) {
            SCOPED_TRACE(testing::Message() << "style " << int(style) << " smooth " << smooth);
            TColorProgressBar bar;
            bar.resize(120, 20);
            bar.SetBoxColor(kSilver);
            bar.SetBarColor(kGreen);
            bar.SetBarStyle(style);
            bar.SetSmooth(smooth);
            bar.SetLineParVisible(true);
            bar.SetLinePar(10); // clear of the centred text
            bar.SetTextSwitch(true);
            bar.BarDraw();
            const QImage &img = bar.Picture();
            // The marker column is (120 - 1) × 10 / 100 = 11.
            const int markerX = (120 - 1) * 10 / 100;
            std::set<TColor> colours;
            int marker = 0, text = 0;
            // Scans inside the one-pixel frame, where only the blue marker, the silver box and the
            // grey text may appear.
            for (int y = 1; y < 19; ++y) {
                for (int x = 1; x < 118; ++x) {
                    const TColor c = at(img, x, y);
                    if (c == 0x0000FF) {
                        EXPECT_EQ(x, markerX);
                        ++marker;
                    } else {
                        // Box, and the grey of the black text on it: nothing of the bar's green.
                        EXPECT_TRUE(isGrey(c)) << x << "," << y << " " << std::hex << c;
                        if (c != kSilver)
                            ++text;
                    }
                }
            }
            EXPECT_EQ(marker, 8); // rows 1–4 and 14–17
            EXPECT_GT(text, 5);
            // Frame: dark left and top, white right and bottom.
            EXPECT_EQ(at(img, 0, 10), 0x505050u);
            EXPECT_EQ(at(img, 60, 0), 0x505050u);
            EXPECT_EQ(at(img, 119, 10), 0xFFFFFFu);
            EXPECT_EQ(at(img, 60, 19), 0xFFFFFFu);
        }
    }
}

TEST(ProgressBar, BlocksLightUpByWholeTenths)
{
    struct Case {
        quint64 position;
        int lit;
    };
    // A block lights only when its whole tenth is reached: 9 percent lights none, 29 lights two
    // and 35 lights three.
    const Case cases[] = {{0, 0}, {9, 0}, {10, 1}, {29, 2}, {35, 3}, {99, 9}, {100, 10}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.position << "%");
        TColorProgressBar bar;
        bar.resize(204, 16); // 20 pixels a block
        bar.SetBoxColor(kSilver);
        bar.SetBarColor(kGreen);
        bar.SetSmooth(true);
        // Ten blocks with 2-pixel gaps. SetSmooth(true) is also set, and the bar still lights
        // whole blocks only.
        bar.SetBlockCount(10);
        bar.SetBlockSpace(2);
        bar.SetPosition(c.position);
        bar.BarDraw();
        // Row 8 is mid-height, and each lit block counts as one run of green between x 1 and 202.
        EXPECT_EQ(runsOf(bar.Picture(), 8, kGreen, 1, 202), c.lit);
        if (c.lit > 0) {
            // The first block: x 2 … 19 (20 wide less the gap of 2).
            EXPECT_EQ(at(bar.Picture(), 2, 8), kGreen);
            EXPECT_EQ(at(bar.Picture(), 19, 8), kGreen);
            EXPECT_EQ(at(bar.Picture(), 20, 8), kSilver);
        }
    }
}

TEST(ProgressBar, TextShowsTheWholePercentCentred)
{
    TColorProgressBar bar;
    bar.resize(150, 20);
    bar.SetBoxColor(0xFFFFFF);
    bar.SetBarColor(0x80FFFF); // light yellow: only the text is dark
    bar.SetTextSwitch(true);
    // 50 of 200 is 25 percent, so the text reads 25%.
    bar.SetMax(200);
    bar.SetPosition(50);
    EXPECT_EQ(bar.ParValue(), 25);
    bar.BarDraw();
    const QImage &img = bar.Picture();
    // Where the dark pixels of the text lie.
    int left = 150, right = -1;
    for (int y = 1; y < 19; ++y)
        for (int x = 1; x < 147; ++x) {
            const TColor c = at(img, x, y);
            // Dark pixels are those with a red byte under 0x80, which neither the white box nor
            // the light yellow bar has.
            if (x > 2 && c != 0xFFFFFF && (c & 0xFF) < 0x80) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    ASSERT_GE(right, left);
    const QFontMetrics fm(bar.font());
    const int advance = fm.horizontalAdvance(QStringLiteral("25%"));
    // The text's width must match the font's advance for 25% within 3 pixels, and its centre must
    // sit at 75, the middle of the 150-pixel bar. The last check shows two digits are wider than
    // one, so the width check can tell 25% from 5%.
    EXPECT_NEAR(right - left + 1, advance, 3);
    EXPECT_NEAR((left + right) / 2.0, 75, 3);
    EXPECT_GT(advance, fm.horizontalAdvance(QStringLiteral("5%")));
}

TEST(ProgressBar, VersionWindowBarSpansItsBox)
{
    struct Case {
        quint64 position;
        int lastBarX; // -1: no bar
    };
    // x2 = (209 − 3) × position ÷ 100; the bar's end line sits on x2.
    const Case cases[] = {{100, 206}, {50, 103}, {1, 2}, {0, -1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.position);
        TColorProgressBar bar;
        makeVersionBar(bar);
        bar.SetPosition(c.position);
        bar.BarDraw();
        const QImage &img = bar.Picture();
        for (int y : {3, 8, 12}) {
            // Column 1 is box colour at every position. From x 2 on, a pixel counts as bar when it
            // is not silver, and column 207 is left out of the comparison.
            EXPECT_EQ(at(img, 1, y), kSilver);
            for (int x = 2; x <= 207; ++x) {
                const bool bar_ = at(img, x, y) != kSilver && x != 207;
                EXPECT_EQ(bar_, x <= c.lastBarX) << "x " << x << " y " << y;
            }
        }
    }
}

TEST(ProgressBar, Win7RowsOfTheVersionBar)
{
    TColorProgressBar bar;
    makeVersionBar(bar);
    bar.SetPosition(100);
    bar.BarDraw();
    // BarDraw works out the two gloss colours, which equal GetAlphaColor of the bar colour over
    // white at 60 and 80, as in the first test.
    EXPECT_EQ(bar.Gloss1(), 0xFFE1C3u);
    EXPECT_EQ(bar.Gloss2(), 0xFFD7AFu);
    // The painter alone on a clean box, so row 15 (under the frame) shows too.
    bar.Picture().fill(toQColor(kSilver));
    // Paints the Win7 bar alone, from x 2 to 206, with no frame drawn over it.
    bar.Win7BarDrawH(2, 206);
    const QImage &img = bar.Picture();
    for (int x : {2, 100, 205}) {
        SCOPED_TRACE(x);
        // Row 1 is untouched, rows 2–3 take the first gloss and rows 4–5 the second.
        EXPECT_EQ(at(img, x, 1), kSilver);
        EXPECT_EQ(at(img, x, 2), 0xFFE1C3u);
        EXPECT_EQ(at(img, x, 3), 0xFFE1C3u);
        EXPECT_EQ(at(img, x, 4), 0xFFD7AFu);
        EXPECT_EQ(at(img, x, 5), 0xFFD7AFu);
        // Gradient from the bar colour less 64 and again less 84 (red 0, green 64, blue 107),
        // lighter by 150 / 8 = 18.75 a row, components cut to whole numbers.
        const TColor expected[] = {0x6B4000, 0x7D5212, 0x906525, 0xA37838, 0xB68B4B,
                                   0xC89D5D, 0xDBB070, 0xEEC383, 0xEED696, 0xEEE8A8};
        // Row 7 traced: blue 107 + 18.75 = 125.75 gives 0x7D, green 64 + 18.75 gives 82 = 0x52,
        // and red 0 + 18.75 gives 18 = 0x12. As the table shows, blue stays at 0xEE from row 13
        // on.
        for (int y = 6; y <= 15; ++y)
            EXPECT_EQ(at(img, x, y), expected[y - 6]) << "row " << y << std::hex << " got " << at(img, x, y);
    }
    // The end line in the dark box colour, rows 3 … 13.
    EXPECT_EQ(at(img, 206, 2), kSilver);
    // 0x707070 is the dark box colour, GetAlphaColor of silver over black at alpha 150.
    for (int y = 3; y <= 13; ++y)
        EXPECT_EQ(at(img, 206, y), 0x707070u) << y;
    EXPECT_EQ(at(img, 206, 14), kSilver);
}

TEST(ProgressBar, FlatFrameAndLongerBar)
{
    TColorProgressBar bar;
    makeVersionBar(bar);
    bar.SetBarStyle(btSolid);
    // A flat frame is drawn in the line colour, here pure green, on the top row and the right
    // column.
    bar.SetLineColor(0x00FF00);
    bar.SetFlat(true);
    bar.SetPosition(100);
    bar.BarDraw();
    const QImage &img = bar.Picture();
    for (int x : {0, 100, 208})
        EXPECT_EQ(at(img, x, 0), 0x00FF00u);
    for (int y : {0, 8, 15})
        EXPECT_EQ(at(img, 208, y), 0x00FF00u);
    EXPECT_EQ(at(img, 206, 8), kVersionBarColor); // one pixel longer than framed
    EXPECT_EQ(at(img, 207, 8), kSilver);
}

TEST(ProgressBar, EveryStyleFillsTheSameLength)
{
    // Every style in both orientations, at 50 percent of a 120-pixel length.
    for (PAINTTYPE style : {btSolid, btSolid2, btGradetion, btGradetion2, btWin7}) {
        for (auto orientation : {TColorProgressBar::pbHorizontal, TColorProgressBar::pbVertical}) {
            SCOPED_TRACE(testing::Message() << "style " << int(style) << " orientation " << orientation);
            TColorProgressBar bar;
            bar.resize(orientation == TColorProgressBar::pbHorizontal ? 120 : 20,
                       orientation == TColorProgressBar::pbHorizontal ? 20 : 120);
            bar.SetBoxColor(kSilver);
            bar.SetBarColor(kGreen);
            bar.SetBarStyle(style);
            bar.SetOrientation(orientation);
            bar.SetPosition(50);
            bar.BarDraw();
            const QImage &img = bar.Picture();
            // Along the middle line: the first half is bar, the far end is box.
            auto along = [&](int i) {
                // Vertical bars are read from the bottom, at 119 - i, so the filled half is the
                // lower one.
                return orientation == TColorProgressBar::pbHorizontal ? at(img, i, 10) : at(img, 10, 119 - i);
            };
            EXPECT_NE(along(5), kSilver);
            EXPECT_NE(along(40), kSilver);
            EXPECT_EQ(along(100), kSilver);
        }
    }
}

TEST(ProgressBar, HugeRangesDoNotOverflow)
{
    TColorProgressBar bar;
    makeVersionBar(bar);
    // A 64-bit product of this position and 100 would overflow, yet the bar must still read 50
    // percent.
    bar.SetMax(quint64(1) << 63);
    bar.SetPosition(quint64(1) << 62);
    EXPECT_EQ(bar.ParValue(), 50);
    EXPECT_EQ(bar.GetPercentDone(), 50);
    bar.BarDraw();
    // At 50 percent the bar ends at 206 × 50 / 100 = 103, so x 100 is bar and x 110 is box.
    EXPECT_NE(at(bar.Picture(), 100, 8), kSilver);
    EXPECT_EQ(at(bar.Picture(), 110, 8), kSilver);
}

TEST(ProgressBar, RepaintsOnlyWhenThePercentChanges)
{
    QWidget window;
    window.resize(260, 60);
    auto *bar = new TColorProgressBar(&window);
    makeVersionBar(*bar);
    bar->SetMax(1000);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::processEvents();
    // The paint count after the first exposure is the baseline, so later paints come only from
    // StepBy.
    const int before = bar->PaintCount();
    // A thousand steps of 1 on a Max of 1000 change the whole percent 100 times, once every ten
    // steps, and the bar must repaint exactly that often.
    for (int i = 0; i < 1000; ++i)
        bar->StepBy(1);
    EXPECT_EQ(bar->PaintCount() - before, 100);
    EXPECT_EQ(bar->Position(), 1000u);
    // Each paint was a whole picture: the last one shows the full bar.
    EXPECT_NE(at(bar->Picture(), 206, 8), kSilver);
}
