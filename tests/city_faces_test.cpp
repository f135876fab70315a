// The world-clock faces beside the main face: positions, window widths,
// the summer-time dot, redrawing on a new minute only, the hint texts.
#include "TimeSource.h"
#include "VennicClockDlg.h"
#include "options/TimeZones.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Tokyo: 9 hours east, no summer time.
QByteArray tokyo()
{
    CityRecord r;
    r.bias = -540;
    return r.toBytes();
}

// A zone 1 hour east with summer time from the last Sunday of March to the
// last Sunday of October, its box checked.
QByteArray centralEuropeWithSummer()
{
    CityRecord r;
    r.bias = -60;
    r.daylightBias = -60;
    r.standardDate = {0, 10, 0, 5, 3, 0, 0, 0};
    r.daylightDate = {0, 3, 0, 5, 2, 0, 0, 0};
    r.summerFlag = 1;
    return r.toBytes();
}

bool orangeNear(const QImage &img, QPoint c)
{
    for (int dy = -4; dy <= 4; ++dy)
        for (int dx = -4; dx <= 4; ++dx)
            if ((img.pixel(c.x() + dx, c.y() + dy) & 0xFFFFFF) == 0xFF9326) // 0x2693FF as RGB
                return true;
    return false;
}

} // namespace

class CityFacesTest : public ::testing::Test {
protected:
    ScopedManualTime time{QDateTime(QDate(2026, 7, 1), QTime(12, 0, 0), Qt::UTC).toLocalTime()};
    TVennicClockDlg dlg{horalux::test::clockServices(), horalux::test::programDir()};
    void SetUp() override { dlg.start(); }
};

TEST_F(CityFacesTest, OnlyCityTwoIsDrawnAloneAtTheMiddle)
{
    dlg.settings.zone2 = "(UTC+09:00) 大阪、札幌、東京@\\@Tokyo Standard Time";
    dlg.settings.tzi2 = tokyo();
    dlg.ApplyCities();
    EXPECT_EQ(dlg.width(), 157);
    EXPECT_EQ(dlg.cityCount(), 1);
    EXPECT_EQ(dlg.cities.centre(2), QPoint(125, 50));
    EXPECT_EQ(dlg.cities.hitCentre(), QPoint(125, 50));
    // The hub of the small face: white centre pixel, grey around.
    EXPECT_EQ(dlg.faceBitmap().pixel(125, 50) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_FALSE(orangeNear(dlg.faceBitmap(), QPoint(125, 50))) << "no summer time";
    EXPECT_EQ(dlg.cities.hintTime(2), "26/07/01 21:00");
    EXPECT_TRUE(dlg.cities.hintText(2).endsWith("\n26/07/01 21:00"));
    EXPECT_EQ(dlg.HitTest(QPoint(125, 50)), TVennicClockDlg::HitArea::CityFace);
    // The layout makes room: the round button stays 5 pixels further left.
    EXPECT_EQ(dlg.layout.newCheckBox1.left() - dlg.layout.switchButton2.left(), 22);
}

TEST_F(CityFacesTest, TwoCitiesAndTheSummerDot)
{
    dlg.settings.zone1 = "(UTC+01:00) パリ@\\@Romance Standard Time";
    dlg.settings.tzi1 = centralEuropeWithSummer();
    dlg.settings.zone2 = "(UTC+09:00) 東京@\\@Tokyo Standard Time";
    dlg.settings.tzi2 = tokyo();
    dlg.ApplyCities();
    EXPECT_EQ(dlg.width(), 165);
    EXPECT_EQ(dlg.cities.centre(1), QPoint(121, 22));
    EXPECT_EQ(dlg.cities.centre(2), QPoint(126, 63));
    EXPECT_TRUE(orangeNear(dlg.faceBitmap(), QPoint(121, 22))) << "summer flag set: the dot shows";
    EXPECT_FALSE(orangeNear(dlg.faceBitmap(), QPoint(126, 63)));
    EXPECT_EQ(dlg.cities.hintTime(1), "26/07/01 14:00") << "summer time in July";
    // The dot shows all year while the flag is set, even in winter.
    time.source().set(QDateTime(QDate(2026, 1, 15), QTime(12, 0, 0), Qt::UTC).toLocalTime());
    dlg.DrawFace(true);
    EXPECT_TRUE(orangeNear(dlg.faceBitmap(), QPoint(121, 22)));
    EXPECT_EQ(dlg.cities.hintTime(1), "26/01/15 13:00");
}

TEST_F(CityFacesTest, SmallFacesChangeOnlyOnANewMinute)
{
    dlg.settings.tzi2 = tokyo();
    dlg.ApplyCities();
    const QString before = dlg.cities.hintTime(2);
    time.source().advanceMs(30 * 1000);
    dlg.DrawFace(false);
    EXPECT_EQ(dlg.cities.hintTime(2), before) << "same minute: not redrawn";
    time.source().advanceMs(31 * 1000);
    dlg.DrawFace(false);
    EXPECT_NE(dlg.cities.hintTime(2), before) << "new minute";
}

TEST_F(CityFacesTest, RemovingACityShrinksTheWindow)
{
    dlg.settings.tzi1 = tokyo();
    dlg.settings.tzi2 = tokyo();
    dlg.ApplyCities();
    EXPECT_EQ(dlg.width(), 165);
    dlg.settings.tzi2 = ClockSettings::noCityRecord();
    dlg.ApplyCities();
    EXPECT_EQ(dlg.width(), 157);
    dlg.settings.tzi1 = ClockSettings::noCityRecord();
    dlg.ApplyCities();
    EXPECT_EQ(dlg.width(), 135);
}
