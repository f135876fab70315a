// The title strip's text and placement without a window: date forms, the
// title rule, the city rotation, counter, alarm and music parts, and the
// strip's rectangle over a title bar.
#include "TitleStrip.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <ostream>

// Readable texts in failure messages.
void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using horalux::test::ScopedTimeZone;

// Saturday 12 December 2026, 14:05:09 in Tokyo.
const QDateTime kNow(QDate(2026, 12, 12), QTime(14, 5, 9));
// The Gregorian form that every date case not testing the era is compared against.
const QString kNowText = "2026/12/12 (土) 14:05:09";

// Only the bias is set and the rule dates stay zero, so the city has no summer time. From 14:05:09
// in Tokyo (05:05:09 UTC), bias 0 shows 05:05:09 and bias 600 shows 19:05:09 the previous day.
CityRecord fixedCity(int biasMinutes)
{
    CityRecord r;
    r.bias = biasMinutes;
    return r;
}

// The short form of this entry is ダブリン, its first city, which is the name the rotation shows.
const QString kLondonZone = "(UTC) ダブリン、エジンバラ、リスボン、ロンドン@\\@GMT Standard Time";
const QString kHawaiiZone = "(UTC-10:00) ハワイ@\\@Hawaiian Standard Time";

// The default 0x008 gives the Gregorian date and time with no optional parts.
TitleStripClock baseClock(int titlebar = 0x008)
{
    TitleStripClock c;
    c.titlebar = titlebar;
    c.now = kNow;
    return c;
}

TitleStripClock withCities(int titlebar)
{
    TitleStripClock c = baseClock(titlebar);
    c.city1 = fixedCity(0);
    c.zone1 = kLondonZone;
    c.city2 = fixedCity(600);
    c.zone2 = kHawaiiZone;
    return c;
}

// The first member is onTitleBar and the second nearLeftEnd, as the placement test reads them.
const TitleStripPointer kAway{};
const TitleStripPointer kOnBar{true, false};
const TitleStripPointer kOnBarLeft{true, true};

class TitleStripTextTest : public ::testing::Test {
protected:
    // Local time is Tokyo for every text test, so the city times above are fixed.
    ScopedTimeZone zone{"Asia/Tokyo"};
    TitleStripText strip;
};

} // namespace

TEST_F(TitleStripTextTest, DateFormsFollowTheLowBitsOfTitlebar)
{
    struct Case {
        const char *name;
        int titlebar;
        QDateTime when;
        QString expected;
    } cases[] = {
        {"8: Gregorian", 0x008, kNow, kNowText},
        {"9: era", 0x009, kNow, "令8/12/12 (土) 14:05:09"},
        {"bits 0-2 = 3 is not the era form", 0x00B, kNow, kNowText},
        {"bit 0 with other high bits", 0x1F9, kNow, "令8/12/12 (土) 14:05:09"},
        {"last day of Heisei", 0x009, QDateTime(QDate(2019, 4, 30), QTime(23, 59, 59)), "平31/04/30 (火) 23:59:59"},
        {"first day of Reiwa", 0x009, QDateTime(QDate(2019, 5, 1), QTime(0, 0, 0)), "令1/05/01 (水) 00:00:00"},
        {"last day of Showa", 0x009, QDateTime(QDate(1989, 1, 7), QTime(9, 0, 0)), "昭64/01/07 (土) 09:00:00"},
        {"first day of Heisei", 0x009, QDateTime(QDate(1989, 1, 8), QTime(9, 0, 0)), "平1/01/08 (日) 09:00:00"},
        {"a year of three digits is padded", 0x008, QDateTime(QDate(999, 1, 2), QTime(0, 0, 0)), "0999/01/02 (水) 00:00:00"},
        {"a year of five digits is whole", 0x008, QDateTime(QDate(10000, 3, 4), QTime(23, 0, 1)), "10000/03/04 (土) 23:00:01"},
    };
    for (const Case &c : cases) {
        // A fresh composer for each case, so no rotation or music state carries over from an
        // earlier case.
        TitleStripText fresh;
        TitleStripClock clock = baseClock(c.titlebar);
        clock.now = c.when;
        EXPECT_EQ(fresh.compose(QString(), kAway, clock), c.expected) << c.name;
    }
}

// In these cases 0x018 leaves the title out. The title comes back only when the pointer is near
// the bar's left end, and two spaces separate it from the date.
TEST_F(TitleStripTextTest, TitleIsLeftOutOnlyWithTheOptionAndReturnsNearTheLeftEnd)
{
    struct Case {
        const char *name;
        int titlebar;
        TitleStripPointer pointer;
        QString expected;
    } cases[] = {
        {"title shown", 0x008, kAway, "xmessage  " + kNowText},
        {"title shown, mouse on the bar", 0x008, kOnBar, "xmessage  " + kNowText},
        {"no title: date and time only", 0x018, kAway, kNowText},
        {"no title, mouse on the bar away from its left end", 0x018, kOnBar, kNowText},
        {"no title, mouse near the bar's left end", 0x018, kOnBarLeft, "xmessage  " + kNowText},
    };
    for (const Case &c : cases) {
        TitleStripText fresh;
        EXPECT_EQ(fresh.compose("xmessage", c.pointer, baseClock(c.titlebar)), c.expected) << c.name;
    }
}

TEST_F(TitleStripTextTest, LocalTimeAndTheTwoCitiesTakeTurnsOfThirteenCompositions)
{
    // 0x028 turns the world times on. Each of the three steps (local, city 1, city 2) lasts 13
    // compositions, so composition 39 starts a new round at local time.
    const TitleStripClock clock = withCities(0x028);
    const QString local = "w  " + kNowText;
    const QString london = "w  [2026/12/12 (土) 05:05:09 > ダブリン";
    const QString hawaii = "w  [2026/12/11 (金) 19:05:09 > ハワイ";
    QStringList seen;
    for (int i = 0; i < 4 * 13; ++i)
        seen << strip.compose("w", kAway, clock);
    for (int i = 0; i < 13; ++i) {
        EXPECT_EQ(seen[i], local) << "composition " << i;
        EXPECT_EQ(seen[13 + i], london) << "composition " << 13 + i;
        EXPECT_EQ(seen[26 + i], hawaii) << "composition " << 26 + i;
        EXPECT_EQ(seen[39 + i], local) << "composition " << 39 + i;
    }
}

TEST_F(TitleStripTextTest, RotationRestsWhileTheMouseIsOnTheTitleBar)
{
    const TitleStripClock clock = withCities(0x028);
    // 13 local compositions plus one of city 1 give rotation index 1, with 12 compositions of city
    // 1's step left.
    for (int i = 0; i < 14; ++i)
        strip.compose("w", kAway, clock);
    ASSERT_EQ(strip.rotationIndex(), 1);
    // On the bar: local time, and the city's step does not run down.
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(strip.compose("w", kOnBar, clock), "w  " + kNowText);
    EXPECT_EQ(strip.rotationIndex(), 1);
    // Away again: city 1 for the rest of its step (12 of 13 were left).
    for (int i = 0; i < 12; ++i)
        EXPECT_TRUE(strip.compose("w", kAway, clock).contains("ダブリン")) << i;
    EXPECT_TRUE(strip.compose("w", kAway, clock).contains("ハワイ"));
}

TEST_F(TitleStripTextTest, CitiesNeedTheOptionAndASetRecord)
{
    struct Case {
        const char *name;
        TitleStripClock clock;
        QString step1, step2; // shown during rotation steps 1 and 2
    };
    TitleStripClock onlyCity2 = withCities(0x028);
    onlyCity2.city1 = CityRecord::noCity();
    TitleStripClock none = withCities(0x028);
    none.city1 = none.city2 = CityRecord::noCity();
    TitleStripClock eraCity = withCities(0x029);
    // step1 is the 14th composition and step2 the 27th. With only city 2 set, its turn moves into
    // step 1 and step 2 already shows local time. Bit 0 also gives the cities the era form.
    const Case cases[] = {
        {"world times off", withCities(0x008), kNowText, kNowText},
        {"no city set", none, kNowText, kNowText},
        // The first city's step passes on to the second, which then ends the round.
        {"only city 2", onlyCity2, "[2026/12/11 (金) 19:05:09 > ハワイ", kNowText},
        {"era form for a city", eraCity, "[令8/12/12 (土) 05:05:09 > ダブリン", "[令8/12/11 (金) 19:05:09 > ハワイ"},
    };
    for (const Case &c : cases) {
        TitleStripText fresh;
        for (int i = 0; i < 13; ++i)
            fresh.compose(QString(), kAway, c.clock);
        EXPECT_EQ(fresh.compose(QString(), kAway, c.clock), c.step1) << c.name;
        for (int i = 0; i < 12; ++i)
            fresh.compose(QString(), kAway, c.clock);
        EXPECT_EQ(fresh.compose(QString(), kAway, c.clock), c.step2) << c.name;
    }
}

// The counter needs 0x080 unless the pointer is on the bar. 65 reads 01:05, 3725 reads 01:02:05
// and 7 reads 07. The count timer needs a non-zero timemax, mode 0 shows none, and 360000 (100
// hours) reads as 00.
TEST_F(TitleStripTextTest, CounterPart)
{
    struct Case {
        const char *name;
        int titlebar;
        TitleStripPointer pointer;
        int countMode, timemax, shown;
        QString tail; // after the date and time; empty: no counter
    } cases[] = {
        {"uptime", 0x088, kAway, 1, 0, 65, "  [LT > 01:05"},
        {"uptime over an hour", 0x088, kAway, 1, 0, 3725, "  [LT > 01:02:05"},
        {"seconds only", 0x088, kAway, 1, 0, 7, "  [LT > 07"},
        {"count timer with a set time", 0x088, kAway, 2, 10, 42, "  [CT > 42"},
        {"count timer without a set time", 0x088, kAway, 2, 0, 42, ""},
        {"current time mode", 0x088, kAway, 0, 10, 42, ""},
        {"option off", 0x008, kAway, 1, 0, 65, ""},
        {"option off, mouse on the bar", 0x008, kOnBar, 1, 0, 65, "  [LT > 01:05"},
        {"100 hours read as zero", 0x088, kAway, 1, 0, 360000, "  [LT > 00"},
    };
    for (const Case &c : cases) {
        TitleStripText fresh;
        TitleStripClock clock = baseClock(c.titlebar);
        clock.countMode = c.countMode;
        clock.timemax = c.timemax;
        clock.shownSeconds = c.shown;
        EXPECT_EQ(fresh.compose(QString(), c.pointer, clock), kNowText + c.tail) << c.name;
    }
}

// The alarm part needs 0x040, a checked box and schedule text. A double-byte character counts two
// bytes: limits 17 and 16 give the same seven characters plus "...", so no half character is left.
// Half-width kana and ASCII count one byte each, and with the pointer on the bar the text stays
// whole.
TEST_F(TitleStripTextTest, AlarmPartShortenedInCodePageBytesUnlessTheMouseIsOnTheBar)
{
    const QString meeting = "会議室で資料を確認"; // 9 characters, 18 bytes
    struct Case {
        const char *name;
        int titlebar;
        bool checked;
        QString scdmsg;
        int limit;
        TitleStripPointer pointer;
        QString tail;
    } cases[] = {
        {"fits", 0x048, true, meeting, 18, kAway, "  [07:30 > 会議室で資料を確認"},
        {"one byte over the limit", 0x048, true, meeting, 17, kAway, "  [07:30 > 会議室で資料を確..."},
        {"even cut", 0x048, true, meeting, 16, kAway, "  [07:30 > 会議室で資料を確..."},
        {"ASCII and half-width kana count one byte", 0x048, true, "ｶｲｷﾞ abc", 8, kAway, "  [07:30 > ｶｲｷﾞ abc"},
        {"whole on the title bar", 0x048, true, meeting, 4, kOnBar, "  [07:30 > 会議室で資料を確認"},
        {"alarm box off", 0x048, false, meeting, 16, kAway, ""},
        {"option off", 0x008, true, meeting, 16, kAway, ""},
        {"no schedule text", 0x048, true, "", 16, kAway, ""},
    };
    for (const Case &c : cases) {
        TitleStripText fresh;
        TitleStripClock clock = baseClock(c.titlebar);
        clock.alarmChecked = c.checked;
        clock.alarmHour = 7;
        clock.alarmMinute = 30;
        clock.scdmsg = c.scdmsg;
        clock.stripCharLimit = c.limit;
        EXPECT_EQ(fresh.compose(QString(), c.pointer, clock), kNowText + c.tail) << c.name;
    }
}

TEST_F(TitleStripTextTest, TaggedTrackShowsArtistAlbumTitleThenTheCaption)
{
    TitleStripClock clock = baseClock();
    clock.musicCaption = "Song.mp3";
    clock.trackArtist = "Artist";
    clock.trackAlbum = "Album";
    clock.trackTitle = "Title";
    clock.trackPath = "/music/Song.mp3";
    QStringList parts;
    // section("  ", 1) keeps only the text after the date. Two compositions make one second, so 32
    // compositions cover 16 seconds: 8 artist, 10 album, 1 caption, 9 title, then the caption.
    for (int i = 0; i < 32; ++i)
        parts << strip.compose(QString(), kAway, clock).section("  ", 1);
    QStringList expected;
    for (int i = 0; i < 8; ++i) // 4 seconds
        expected << "[♪ART > Artist";
    for (int i = 0; i < 10; ++i)
        expected << "[♪ALB > Album";
    expected << "[♪> Song.mp3";
    for (int i = 0; i < 9; ++i)
        expected << "[♪> Title";
    while (expected.size() < 32)
        expected << "[♪> Song.mp3";
    EXPECT_EQ(parts, expected);

    // A new track starts the phases again; the mouse on the bar holds the artist.
    clock.musicCaption = "Next.mp3";
    EXPECT_EQ(strip.compose(QString(), kAway, clock).section("  ", 1), "[♪ART > Artist");
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(strip.compose(QString(), kOnBar, clock).section("  ", 1), "[♪ART > Artist");
}

TEST_F(TitleStripTextTest, UntaggedTrackShowsItsFileNameBetweenCaptions)
{
    TitleStripClock clock = baseClock();
    clock.musicCaption = "caption";
    // Without artist or album the tag title is not used. The file name from the path shows for 9
    // compositions after one caption, then the caption returns.
    clock.trackTitle = "Song"; // a tag title without artist or album is not used
    clock.trackPath = "/music/folder/Song.ogg";
    QStringList parts;
    for (int i = 0; i < 12; ++i)
        parts << strip.compose(QString(), kAway, clock).section("  ", 1);
    QStringList expected{"[♪> caption"};
    for (int i = 0; i < 9; ++i)
        expected << "[♪> Song.ogg";
    expected << "[♪> caption" << "[♪> caption";
    EXPECT_EQ(parts, expected);
}

TEST_F(TitleStripTextTest, EveryPartTogether)
{
    // 0x0C8 combines the counter (0x080), the alarm (0x040) and the Gregorian form (0x008). The
    // parts follow in the order title, date, counter, alarm, music.
    TitleStripClock clock = baseClock(0x0C8);
    clock.countMode = 1;
    clock.shownSeconds = 65;
    clock.alarmChecked = true;
    clock.alarmHour = 7;
    clock.alarmMinute = 30;
    clock.scdmsg = "会議";
    clock.musicCaption = "Song";
    EXPECT_EQ(strip.compose("端末", kAway, clock), "端末  " + kNowText + "  [LT > 01:05  [07:30 > 会議  [♪> Song");
}

TEST_F(TitleStripTextTest, StripIsWrittenOnlyWithANewTextThatIsNotTheTitle)
{
    // Only a text that differs from the last one shown and is not the window's own title is taken.
    // A refused text leaves lastShown unchanged.
    EXPECT_TRUE(strip.takeForStrip("a  12:00:00", "a"));
    EXPECT_EQ(strip.lastShown(), "a  12:00:00");
    EXPECT_FALSE(strip.takeForStrip("a  12:00:00", "a")) << "unchanged";
    EXPECT_FALSE(strip.takeForStrip("b", "b")) << "the window's own title";
    EXPECT_EQ(strip.lastShown(), "a  12:00:00");
    EXPECT_TRUE(strip.takeForStrip("a  12:00:01", "a"));
}

namespace {

// The title bar sits one pixel inside a 400 × 300 window at (100, 50), with a caption height of 20
// and close, minimise and maximise boxes.
TitleStripTarget framedWindow()
{
    TitleStripTarget t;
    t.window = QRect(100, 50, 400, 300);
    t.titleBar = QRect(101, 51, 398, 20);
    t.captionHeight = 20;
    t.closeBox = t.minimiseBox = t.maximiseBox = true;
    return t;
}

} // namespace

TEST(TitleStripPlacement, StripRectangleOverTheTitleBar)
{
    struct Case {
        const char *name;
        TitleStripTarget target;
        int buttons;
        QRect strip;
    };
    auto with = [](auto change) {
        TitleStripTarget t = framedWindow();
        change(t);
        return t;
    };
    // With a button size of 20: close alone takes 22, each of minimise and maximise adds 20 (62),
    // and help beside close alone adds 20 (42). The strip is the title bar's width less the
    // buttons (398 - 62 = 336) and captionHeight - 2 high. Width and height never drop below 1. A
    // bar starting 26 in from the window moves the strip 4 to the left, while one 25 in does not.
    const Case cases[] = {
        {"close, minimise and maximise", framedWindow(), 62, QRect(101, 51, 336, 18)},
        {"close only", with([](auto &t) { t.minimiseBox = t.maximiseBox = false; }), 22, QRect(101, 51, 376, 18)},
        {"minimise only", with([](auto &t) { t.maximiseBox = false; }), 62, QRect(101, 51, 336, 18)},
        {"no buttons at all", with([](auto &t) { t.closeBox = t.minimiseBox = t.maximiseBox = false; }), 0,
         QRect(101, 51, 398, 18)},
        {"help beside close", with([](auto &t) { t.minimiseBox = t.maximiseBox = false, t.helpBox = true; }), 42,
         QRect(101, 51, 356, 18)},
        {"help with both boxes takes no room", with([](auto &t) { t.helpBox = true; }), 62, QRect(101, 51, 336, 18)},
        {"tool window with a minimise box", with([](auto &t) { t.toolWindow = true, t.maximiseBox = false; }), 62,
         QRect(101, 51, 398 + 40 + 4 - 62, 18)},
        {"tool window, close only", with([](auto &t) { t.toolWindow = true, t.minimiseBox = t.maximiseBox = false; }),
         22, QRect(101, 51, 398 + 4 - 22, 18)},
        {"title bar behind an icon: 4 to the left", with([](auto &t) { t.titleBar.setLeft(126); }), 62,
         QRect(122, 51, 373 - 62, 18)},
        {"title bar 25 in: no offset", with([](auto &t) { t.titleBar.setLeft(125); }), 62, QRect(125, 51, 374 - 62, 18)},
        {"narrower than its buttons", with([](auto &t) { t.titleBar.setWidth(40); }), 62, QRect(101, 51, 1, 18)},
        {"no caption height", with([](auto &t) { t.captionHeight = 0; }), 62, QRect(101, 51, 336, 1)},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TitleStripPlacement::captionButtonWidth(c.target, 20), c.buttons) << c.name;
        EXPECT_EQ(TitleStripPlacement::stripRect(c.target, 20), c.strip) << c.name;
    }
}

TEST(TitleStripPlacement, PointerOnTheTitleBar)
{
    // The bar counts from the window's left edge (x 100), not from titleBar's 101, over the top
    // captionHeight rows (y 50 to 69). nearLeftEnd holds for the first 100 pixels, so x 199 is
    // near and x 200 is not.
    const TitleStripTarget t = framedWindow();
    struct Case {
        const char *name;
        QPoint at;
        bool onBar, nearLeft;
    } cases[] = {
        {"left edge, top row", {100, 50}, true, true},
        {"99 pixels in", {199, 60}, true, true},
        {"100 pixels in", {200, 60}, true, false},
        {"right edge", {499, 69}, true, false},
        {"just below the caption", {150, 70}, false, false},
        {"above the window", {150, 49}, false, false},
        {"left of the window", {99, 60}, false, false},
        {"right of the window", {500, 60}, false, false},
    };
    for (const Case &c : cases) {
        const TitleStripPointer p = TitleStripPlacement::pointerOn(t, c.at);
        EXPECT_EQ(p.onTitleBar, c.onBar) << c.name;
        EXPECT_EQ(p.nearLeftEnd, c.nearLeft) << c.name;
    }
}
