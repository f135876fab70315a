// A resting clock: the rhythm that replaces the tick and the heartbeat while
// nothing moves, the calls it makes up for, and the cheaper drawing that a
// once-a-second clock relies on (partial updates, shaped-text and line fast
// paths) giving the very same pixels.
#include "support/TestSupport.h"
#include "Canvas.h"
#include "ClockFace.h"
#include "ClockServices.h"
#include "FaceDrawing.h"
#include "IdleRhythm.h"
#include "TextStamps.h"
#include "TitleStrip.h"
#include "TimeSource.h"
#include "WakeTimer.h"
#include "options/TimeCountThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSet>
#include <gtest/gtest.h>

using horalux::test::pumpFor;
using horalux::test::waitFor;

TEST(IdleRhythm, RestsOnlyAfterASecondOfQuietTicks)
{
    IdleRhythm r;
    for (int i = 1; i < IdleRhythm::QuietTicks; ++i)
        EXPECT_FALSE(r.tick(true)) << i;
    EXPECT_FALSE(r.tick(false)) << "a busy tick starts the quiet over";
    for (int i = 1; i < IdleRhythm::QuietTicks; ++i)
        EXPECT_FALSE(r.tick(true)) << i;
    EXPECT_TRUE(r.tick(true));
    r.wake();
    EXPECT_FALSE(r.tick(true)) << "woken: the quiet starts over";
}

TEST(IdleRhythm, MakesUpForTheHeartbeatCallsOfTheTimeThatPassed)
{
    struct Case {
        const char *name;
        qint64 at; // ms after the last call
        int beats;
    };
    // Each case continues from the previous one.
    const Case cases[] = {
        {"a second later: four calls", 1000, 4},
        {"just after: still one call", 1010, 1},
        {"the remainder counts on", 1010 + 240 + 990, 4},
        {"a long sleep", 1010 + 240 + 990 + 3'600'000, 14400},
    };
    IdleRhythm r;
    r.beatAt(0);
    for (const Case &c : cases)
        EXPECT_EQ(r.takeBeats(c.at), c.beats) << c.name;
}

TEST(IdleRhythm, WakesJustAfterTheNextSecondOrAtTheFlip)
{
    struct Case {
        const char *name;
        int msInSecond, beatsToFlip;
        qint64 expected;
    };
    const Case cases[] = {
        {"early in the second", 10, 0, 990 + IdleRhythm::SecondMarginMs},
        {"late in the second", 995, 0, 5 + IdleRhythm::SecondMarginMs},
        {"the flip comes first", 10, 2, 500},
        {"the flip is further than the second", 900, 21, 100 + IdleRhythm::SecondMarginMs},
        {"the flip is due now", 10, 0 + 1, 250},
    };
    for (const Case &c : cases) {
        IdleRhythm r;
        r.beatAt(1000);
        EXPECT_EQ(r.nextWakeIn(1000, c.msInSecond, c.beatsToFlip), c.expected) << c.name;
    }
    IdleRhythm late;
    late.beatAt(0);
    EXPECT_EQ(late.nextWakeIn(900, 500, 1), 0) << "an overdue flip wakes at once";
}

class RestingFace : public ::testing::Test {
protected:
    ScopedManualTime time{QDateTime(QDate(2026, 12, 12), QTime(9, 41, 7))};
    QImage bitmap = [] {
        QImage img(133, 103, QImage::Format_RGB32);
        img.fill(Qt::white);
        return img;
    }();
};

TEST_F(RestingFace, CallsMadeUpForFlipLikeCallsMade)
{
    // Normal display flips the date and time box every 21 calls; a resting
    // clock that passes n calls and makes one must show what n + 1 calls show.
    FaceInputs in;
    in.modeFlag = true;
    for (int n : {0, 1, 19, 20, 21, 40, 41, 42, 100}) {
        ClockFace called{horalux::test::clockServices().time}, passed{horalux::test::clockServices().time};
        QImage a = bitmap, b = bitmap;
        called.draw(a, true, in);
        passed.draw(b, true, in);
        for (int i = 0; i < n; ++i)
            called.draw(a, false, in);
        passed.passCalls(n - 1, true);
        if (n > 0)
            passed.draw(b, false, in);
        EXPECT_EQ(called.showDateFlag(), passed.showDateFlag()) << n << " calls";
        EXPECT_EQ(called.callsUntilFlip(), passed.callsUntilFlip()) << n << " calls";
    }
    ClockFace hidden{horalux::test::clockServices().time};
    hidden.passCalls(30, false);
    EXPECT_EQ(hidden.callsUntilFlip(), ClockFace::FlipCalls) << "no flip counting outside normal display";
}

TEST_F(RestingFace, RoutineUpdateCoversEveryChangedPixel)
{
    // Only the changed part is sent to the screen: a pixel that changed
    // outside it would stay stale on the screen.
    ClockFace face{horalux::test::clockServices().time};
    for (bool modeFlag : {false, true}) {
        FaceInputs in;
        in.modeFlag = modeFlag;
        in.proximityLevel = 200;
        face.draw(bitmap, true, in);
        for (int step = 0; step < 200; ++step) {
            const QImage before = bitmap.copy();
            time.source().advanceMs(step % 7 == 0 ? 250 : 1000);
            if (!face.draw(bitmap, false, in))
                continue;
            const QRegion changed = face.changedRegion();
            ASSERT_EQ(face.changedRect(), changed.boundingRect());
            for (int y = 0; y < bitmap.height(); ++y) {
                for (int x = 0; x < bitmap.width(); ++x) {
                    if (bitmap.pixel(x, y) == before.pixel(x, y))
                        continue;
                    ASSERT_TRUE(changed.contains(QPoint(x, y))) << "pixel " << x << "," << y << " at step " << step;
                    if (face.dialCopied()) {
                        ASSERT_TRUE(face.routineMayChange(QRect(x, y, 1, 1)))
                            << "pixel " << x << "," << y << " at step " << step;
                    }
                }
            }
        }
    }
}

TEST_F(RestingFace, DrawingOverWhatChangedGivesTheWholeDrawing)
{
    // A routine second puts the dial back only under what the last second
    // drew over it. Against a face that draws it all every time (forced),
    // over quarters, flips, hand moves, both colour depths, and a picture
    // that someone else wrote into meanwhile.
    for (bool highColor : {true, false}) {
        for (bool modeFlag : {false, true}) {
            SCOPED_TRACE(testing::Message() << "high colour " << highColor << ", normal display " << modeFlag);
            FaceInputs in;
            in.modeFlag = modeFlag;
            in.highColor = highColor;
            in.proximityLevel = 200;
            ClockFace patched{horalux::test::clockServices().time}, whole{horalux::test::clockServices().time};
            QImage a = bitmap, b = bitmap;
            patched.draw(a, true, in);
            whole.draw(b, true, in);
            int smaller = 0, drawn = 0;
            for (int step = 0; step < 300; ++step) {
                time.source().advanceMs(step % 7 == 0 ? 250 : step % 50 == 0 ? 37000 : 1000);
                if (step % 61 == 59) // a whole second on: the face will draw
                    a.setPixel(10, 50, 0x123456); // on the dial, behind the face's back
                const bool drew = patched.draw(a, false, in);
                whole.draw(b, true, in);
                ASSERT_EQ(a, b) << "step " << step;
                if (drew) {
                    ++drawn;
                    const qint64 area = [](const QRegion &r) {
                        qint64 n = 0;
                        for (const QRect &x : r)
                            n += qint64(x.width()) * x.height();
                        return n;
                    }(patched.changedRegion());
                    smaller += area < 81 * 81;
                }
            }
            EXPECT_GT(smaller, drawn * 3 / 4) << "most seconds send less than the hands' square";
        }
    }
}

TEST_F(RestingFace, HandsFromTheirDrawnPositionsAreThePaintersHands)
{
    // Each hand position is drawn by the painter when a hand gets there and
    // laid from then on until it moves: over a whole day (afternoon hours
    // take angles past 360°), against a face that paints every drawing, in
    // both colour depths.
    for (bool highColor : {true, false}) {
        SCOPED_TRACE(testing::Message() << "high colour " << highColor);
        FaceInputs in;
        in.highColor = highColor;
        ClockFace laid{horalux::test::clockServices().time};
        QImage a = bitmap, b = bitmap;
        time.source().set(QDateTime(QDate(2026, 12, 12), QTime(0, 0, 5)));
        laid.draw(a, true, in);
        for (int minutes = 0; minutes < 24 * 60; minutes += 13) {
            for (int second : {9, 31, 58}) {
                time.source().set(QDateTime(QDate(2026, 12, 12), QTime(minutes / 60, minutes % 60, second)));
                ClockFace painted{horalux::test::clockServices().time};
                ASSERT_TRUE(laid.draw(a, false, in));
                painted.draw(b, true, in);
                ASSERT_EQ(a, b) << minutes / 60 << ":" << minutes % 60 << ":" << second;
            }
        }
    }
}

TEST(CanvasFastPaths, LinesAndOutlinesKeepTheCanvasRules)
{
    // Straight lines and one-pixel outlines are filled instead of stroked;
    // they must still exclude the end point and the right and bottom edges.
    auto pixels = [](const QImage &img) {
        QSet<QPair<int, int>> set;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if ((img.pixel(x, y) & 0xFFFFFF) == 0)
                    set.insert({x, y});
        return set;
    };
    auto bresenham = [](QPoint a, QPoint b) {
        QSet<QPair<int, int>> set;
        int x0 = a.x(), y0 = a.y();
        const int dx = std::abs(b.x() - x0), dy = -std::abs(b.y() - y0);
        const int sx = x0 < b.x() ? 1 : -1, sy = y0 < b.y() ? 1 : -1;
        int err = dx + dy;
        while (!(x0 == b.x() && y0 == b.y())) {
            set.insert({x0, y0});
            const int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y0 += sy;
            }
        }
        return set;
    };
    struct Line {
        const char *name;
        QPoint from, to;
    };
    const Line lines[] = {
        {"right", {2, 5}, {9, 5}},       {"left", {9, 5}, {2, 5}},     {"down", {4, 1}, {4, 8}},
        {"up", {4, 8}, {4, 1}},          {"one pixel", {3, 3}, {4, 3}}, {"none", {3, 3}, {3, 3}},
        {"diagonal", {1, 1}, {11, 7}},   {"steep", {7, 0}, {5, 11}},   {"off the edge", {-3, 2}, {5, 2}},
    };
    for (const Line &l : lines) {
        QImage img(12, 12, QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            Canvas c(&img);
            c.setPen(0, 1);
            c.moveTo(l.from.x(), l.from.y());
            c.lineTo(l.to.x(), l.to.y());
        }
        QSet<QPair<int, int>> expected;
        for (const auto &p : bresenham(l.from, l.to))
            if (p.first >= 0 && p.second >= 0 && p.first < 12 && p.second < 12)
                expected.insert(p);
        EXPECT_EQ(pixels(img), expected) << l.name;
    }

    QImage img(12, 12, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        Canvas c(&img);
        c.setPen(0, 1);
        c.setBrush(0xFFFFFF);
        c.rectangle(2, 3, 8, 7);
    }
    QSet<QPair<int, int>> outline;
    for (int x = 2; x < 8; ++x)
        outline << QPair<int, int>{x, 3} << QPair<int, int>{x, 6};
    for (int y = 3; y < 7; ++y)
        outline << QPair<int, int>{2, y} << QPair<int, int>{7, y};
    EXPECT_EQ(pixels(img), outline) << "rectangle 2,3 to 8,7 excludes column 8 and row 7";
}

TEST(CanvasFastPaths, MeasuredAndWrittenTextMatchTheFont)
{
    // Shaped texts are kept between drawings; a new font must not reuse them.
    QImage a(60, 20, QImage::Format_RGB32), b(60, 20, QImage::Format_RGB32);
    QFont small(QStringLiteral("IPAPGothic"));
    small.setPixelSize(10);
    QFont large = small;
    large.setPixelSize(16);
    for (const QFont &f : {small, large, small}) {
        a.fill(Qt::white);
        b.fill(Qt::white);
        Canvas c(&a);
        c.setFont(f);
        c.setFontColor(0);
        c.setBrushClear();
        EXPECT_EQ(c.textWidth(QStringLiteral("12:34:56")), QFontMetrics(f).horizontalAdvance("12:34:56"))
            << f.pixelSize();
        c.textOut(2, 1, QStringLiteral("12:34:56"));
        c.flush();
        QPainter p(&b);
        p.setFont(f);
        p.setPen(Qt::black);
        p.drawText(QPoint(2, 1 + QFontMetrics(f).ascent()), QStringLiteral("12:34:56"));
        p.end();
        EXPECT_EQ(a, b) << "text of " << f.pixelSize() << " px as the painter writes it";
    }
}

TEST(Heartbeat, PausedSleepsUntilResumedAndThenRunsAtOnce)
{
    QObject target;
    int runs = 0;
    TTimeCountThread thread(&target, [&] { ++runs; });
    ASSERT_TRUE(waitFor([&] { return runs >= 1; }, 2000));
    thread.setPaused(true);
    pumpFor(300); // a run queued before the pause may still come
    const int paused = runs;
    pumpFor(800);
    EXPECT_EQ(runs, paused) << "no runs while paused";
    QElapsedTimer t;
    t.start();
    thread.setPaused(false);
    ASSERT_TRUE(waitFor([&] { return runs > paused; }, 2000));
    EXPECT_LT(t.elapsed(), 200) << "resuming runs at once, not after a whole period";
    thread.setPaused(true);
    thread.requestStop(); // a paused heartbeat still stops
}

TEST(WakeTimer, WakesOnceNotBeforeItsTimeAndARestartOrStopReplacesTheWake)
{
    int wakes = 0;
    qint64 wokeAt = -1;
    QElapsedTimer t;
    WakeTimer timer([&] {
        ++wakes;
        wokeAt = t.elapsed();
    });
    EXPECT_TRUE(timer.direct()) << "Qt runs on GLib's loop here: the wake should be a GLib source";

    t.start();
    timer.start(120);
    EXPECT_TRUE(timer.isActive());
    ASSERT_TRUE(waitFor([&] { return wakes > 0; }, 2000));
    EXPECT_GE(wokeAt, 119) << "not before its time";
    EXPECT_FALSE(timer.isActive());
    pumpFor(300);
    EXPECT_EQ(wakes, 1) << "one wake per start";

    // A later start replaces the wake to come; a stop cancels it.
    wakes = 0;
    t.start();
    timer.start(50);
    timer.start(250);
    ASSERT_TRUE(waitFor([&] { return wakes > 0; }, 2000));
    EXPECT_GE(wokeAt, 249);
    pumpFor(200);
    EXPECT_EQ(wakes, 1);
    wakes = 0;
    timer.start(50);
    timer.stop();
    EXPECT_FALSE(timer.isActive());
    pumpFor(250);
    EXPECT_EQ(wakes, 0) << "stopped";

    // The callback may start the next wake itself, as a resting clock does.
    wakes = 0;
    WakeTimer *self = &timer;
    WakeTimer again([&] {
        if (++wakes < 3)
            self->start(10);
    });
    self = &again;
    again.start(10);
    ASSERT_TRUE(waitFor([&] { return wakes == 3; }, 2000));
    pumpFor(100);
    EXPECT_EQ(wakes, 3);
}

TEST(RestingStrip, StepsPassedOverTurnTheRotationLikeCompositions)
{
    // A resting clock counts the strip's compositions it did not make; the
    // local time / city rotation must come out where n compositions put it.
    TitleStripClock clock;
    clock.titlebar = 0x08;
    clock.now = QDateTime(QDate(2026, 12, 12), QTime(9, 0));
    for (bool onTitleBar : {false, true}) {
        TitleStripPointer where;
        where.onTitleBar = onTitleBar;
        for (int n : {1, 2, 12, 13, 14, 26, 27, 40, 100}) {
            TitleStripText made, passed;
            for (int i = 0; i < n; ++i)
                made.compose(QStringLiteral("Window"), where, clock);
            passed.passSteps(n - 1, onTitleBar);
            passed.compose(QStringLiteral("Window"), where, clock);
            EXPECT_EQ(passed.rotationIndex(), made.rotationIndex()) << n << (onTitleBar ? " on the title bar" : "");
            EXPECT_EQ(passed.stepsToRotation(), made.stepsToRotation()) << n;
        }
    }
}

TEST(TextStamps, StampedTextIsThePaintersText)
{
    // The box's time is laid from per-character stamps only where that gives
    // the very pixels of writing the whole text.
    const QString texts[] = {QStringLiteral("12:34:56"), QStringLiteral("00:00:00"), QStringLiteral("99:59:59"),
                             QStringLiteral("07:11:01")};
    struct Case {
        int points;
        TColor color, background;
        bool shadow;
    };
    const Case cases[] = {
        {9, 0x000000, 0xFFFFFF, false}, {9, 0x404040, 0xFFFBEE, true}, {9, 0x800080, 0xFFFBEE, true},
        {9, 0xFF0000, 0xFFF5E1, false}, {12, 0x000000, 0xFFFFFF, true}, {8, 0x0000FF, 0xFFFFFF, false},
    };
    TextStamps stamps;
    for (const Case &c : cases) {
        const TextStamps::Style style{FaceDrawing::faceFont(FaceDrawing::kGothicFamily, c.points), c.color, c.background,
                                      c.shadow, 0xE0E0E0};
        for (const QString &text : texts) {
            const int width = stamps.width(text, style);
            ASSERT_EQ(width, QFontMetrics(style.font).horizontalAdvance(text)) << c.points << " pt " << text.toStdString();
            QImage stamped(width + 10, 24, QImage::Format_RGB32), whole(stamped.size(), QImage::Format_RGB32);
            stamped.fill(QColor(toQColor(c.background)));
            whole.fill(QColor(toQColor(c.background)));
            ASSERT_TRUE(stamps.write(stamped, 3, 2, text, style)) << text.toStdString();
            TextStamps::writeWhole(whole, 3, 2, text, style);
            EXPECT_EQ(stamped, whole) << c.points << " pt " << text.toStdString();
        }
    }
}

TEST(TextStamps, TheDateIsCheckedOnceAndThenStamped)
{
    // The box's date: other characters than digits, checked against the
    // painter at their first writing, then stamped like the time. Whatever
    // is stamped is the painter's text; whatever is refused is left alone.
    const TextStamps::Style style{FaceDrawing::faceFont(FaceDrawing::kGothicFamily, 9), 0x0000FF, 0xFFFBEE, true,
                                  0xE0E0E0};
    TextStamps stamps;
    int served = 0;
    for (const QString &text : {QStringLiteral("12 土"), QStringLiteral(" 6 日"), QStringLiteral("16 sun"),
                                QStringLiteral("12 土"), QStringLiteral("31 wed")}) {
        QImage stamped(90, 24, QImage::Format_RGB32);
        stamped.fill(QColor(toQColor(0xFFFBEE)));
        const QImage before = stamped.copy();
        QImage whole = stamped.copy();
        TextStamps::writeWhole(whole, 3, 2, text, style);
        const int width = stamps.width(text, style);
        if (stamps.write(stamped, 3, 2, text, style)) {
            ++served;
            EXPECT_EQ(width, QFontMetrics(style.font).horizontalAdvance(text)) << text.toStdString();
            EXPECT_EQ(stamped, whole) << text.toStdString();
        } else {
            EXPECT_EQ(stamped, before) << text.toStdString();
        }
    }
    EXPECT_GE(served, 2) << "the dates in this font are stamped";
}

TEST(TextStamps, FollowWhatLiesUnderTheText)
{
    // A stamp holds the pixels it was written over: over other pixels (the
    // box's frame moved under the text) it is written anew, never reused.
    const TextStamps::Style style{FaceDrawing::faceFont(FaceDrawing::kGothicFamily, 9), 0, 0xFFFFFF, true, 0xE0E0E0};
    const QString text = QStringLiteral("12:34:56");
    TextStamps stamps;
    auto picture = [](int lineRow) {
        QImage img(80, 24, QImage::Format_RGB32);
        img.fill(Qt::white);
        if (lineRow >= 0)
            for (int x = 0; x < img.width(); ++x)
                img.setPixel(x, lineRow, qRgb(0x80, 0x80, 0x80));
        return img;
    };
    for (int lineRow : {-1, 8, 13, -1, 13}) {
        QImage stamped = picture(lineRow), whole = picture(lineRow);
        ASSERT_TRUE(stamps.write(stamped, 3, 2, text, style)) << "line at " << lineRow;
        TextStamps::writeWhole(whole, 3, 2, text, style);
        EXPECT_EQ(stamped, whole) << "line at " << lineRow;
    }

    QImage img = picture(-1);
    const QImage before = img.copy();
    const QString unpaired = QStringLiteral("16 ") + QChar(0xD83D);
    EXPECT_FALSE(stamps.write(img, 3, 2, unpaired, style)) << "half a character";
    EXPECT_EQ(stamps.width(unpaired, style), -1);
    EXPECT_FALSE(stamps.write(img, 75, 2, QStringLiteral("12"), style)) << "ink past the edge";
    EXPECT_EQ(img, before);
    QImage other(80, 24, QImage::Format_ARGB32);
    other.fill(Qt::white);
    EXPECT_FALSE(stamps.write(other, 3, 2, QStringLiteral("12"), style)) << "stamps are for opaque pictures";
}

TEST(TextStamps, MoreVariantsThanKeptAreMadeAnew)
{
    // Twenty backgrounds per character and place, more than a place keeps,
    // and back again, at enough places that all variants are cleared once,
    // and then the first place again: whatever was dropped is made anew, and
    // nothing of another place, character or background is served instead.
    const TextStamps::Style style{FaceDrawing::faceFont(FaceDrawing::kGothicFamily, 9), 0, 0xFFFFFF, true, 0xE0E0E0};
    const QString texts[] = {QStringLiteral("12:34:56"), QStringLiteral("65:43:21")};
    const QPoint places[] = {{3, 2}, {4, 6}, {9, 2}, {3, 9}, {12, 5}, {6, 3}, {3, 2}};
    TextStamps stamps;
    for (int p = 0; p < int(std::size(places)); ++p) {
        for (int n = 0; n < 80; ++n) {
            const int i = n < 40 ? n : 79 - n;
            const QString &text = texts[i % 2];
            const QColor under = QColor::fromRgb(255 - i, 250 - (p % 6) * 4, 240 + (i % 3) * 5);
            QImage stamped(90, 28, QImage::Format_RGB32);
            stamped.fill(under);
            // A line across part of the text, as the box's frame may lie.
            for (int x = 0; x < stamped.width(); ++x)
                stamped.setPixel(x, places[p].y() + i % 13, qRgb(0x80, 0x80, 0x80 + i));
            QImage whole = stamped.copy();
            ASSERT_TRUE(stamps.write(stamped, places[p].x(), places[p].y(), text, style));
            TextStamps::writeWhole(whole, places[p].x(), places[p].y(), text, style);
            ASSERT_EQ(stamped, whole) << "place " << p << ", background " << i;
        }
    }
}
