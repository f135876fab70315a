// The time events inside the clock window (offscreen): the alarm's schedule
// text on the bottom panel, the current-time button and the on/off boxes,
// with an injected time and real players.

#include "ClockLayout.h"
#include "TimeEvents.h"
#include "TimeSource.h"
#include "VennicClockDlg.h"
#include "fixtures/player/MediaFixtures.h"
#include "media/Dx8Player.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

const QDate kDay(2024, 5, 14);

class TickWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(horalux::test::media::writeSineWav(dir.filePath("alarm.wav"), 600, 660));
        dlg = std::make_unique<TVennicClockDlg>(horalux::test::programDir());
        dlg->Timer1->stop(); // the test ticks
        dlg->show();
    }
    void TearDown() override
    {
        dlg->close();
        dlg.reset();
    }

    QTemporaryDir dir;
    ScopedManualTime time{QDateTime(kDay, QTime(7, 29, 59))};
    std::unique_ptr<TVennicClockDlg> dlg;
};

TEST_F(TickWindowTest, AlarmShowsTheScheduleTextOnTheBottomPanelWhileItSounds)
{
    dlg->settings.hour = 7;
    dlg->settings.min = 30;
    dlg->settings.almpath = dir.filePath("alarm.wav");
    dlg->settings.scdmsg = QStringLiteral("朝の会議は第二会議室で九時から");
    dlg->NewCheckBox2->SetChecked(true);
    dlg->Timer1Timer();
    EXPECT_TRUE(dlg->Panel1->isHidden());

    time.source().set(QDateTime(kDay, QTime(7, 30, 0)));
    dlg->Timer1Timer();
    ASSERT_TRUE(dlg->Dx8Player1->IsOpen());
    EXPECT_FALSE(dlg->Panel1->isHidden());
    EXPECT_EQ(dlg->height(), ClockLayout::BaseHeight + ClockLayout::PanelHeight);
    // The window is 135 wide: 16 bytes, eight double-byte characters.
    EXPECT_EQ(dlg->Panel1->text(), QStringLiteral("朝の会議は第二会..."));
    EXPECT_EQ(dlg->Panel1->toolTip(), dlg->settings.scdmsg);
    EXPECT_EQ(dlg->Panel1->palette().color(QPalette::WindowText), QColor(255, 255, 0));

    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            dlg->Timer1Timer();
            return !dlg->Dx8Player1->IsOpen();
        },
        5000));
    EXPECT_TRUE(dlg->Panel1->isHidden());
    EXPECT_EQ(dlg->height(), ClockLayout::BaseHeight);
    EXPECT_TRUE(dlg->Panel1->text().isEmpty());
    EXPECT_EQ(dlg->Panel1->palette().color(QPalette::WindowText), QColor(255, 255, 255));
}

TEST_F(TickWindowTest, AlarmBoxClickStopsTheAlarm)
{
    dlg->settings.hour = 7;
    dlg->settings.min = 30;
    dlg->settings.almpath = dir.filePath("alarm.wav");
    dlg->NewCheckBox2->SetChecked(true);
    time.source().set(QDateTime(kDay, QTime(7, 30, 0)));
    dlg->Timer1Timer();
    ASSERT_TRUE(dlg->Dx8Player1->IsOpen());
    QTest::mouseClick(dlg->NewCheckBox2, Qt::LeftButton);
    EXPECT_FALSE(dlg->NewCheckBox2->Checked());
    EXPECT_FALSE(dlg->Dx8Player1->IsOpen());
}

TEST_F(TickWindowTest, CurrentTimeButtonCyclesAndTheRightButtonRestartsTheCount)
{
    dlg->settings.timemax = 90;
    dlg->face.runSeconds = 75;
    QTest::mouseClick(dlg->SwitchButton2, Qt::LeftButton);
    EXPECT_EQ(dlg->CountMode, 1);
    EXPECT_EQ(dlg->SwitchButton2->toolTip(), "経過時間");
    QTest::mouseClick(dlg->SwitchButton2, Qt::LeftButton);
    EXPECT_EQ(dlg->CountMode, 2);
    EXPECT_EQ(dlg->face.shownSeconds, 75);
    EXPECT_EQ(dlg->SwitchButton2->toolTip(), "カウントタイマー\n1分30秒");

    QTest::mousePress(dlg->SwitchButton2, Qt::RightButton);
    QTest::mouseRelease(dlg->SwitchButton2, Qt::RightButton);
    EXPECT_EQ(dlg->CountMode, 2) << "the right button does not switch";
    EXPECT_EQ(dlg->face.runSeconds, 0);
    EXPECT_EQ(dlg->face.shownSeconds, 0);

    QTest::mouseClick(dlg->SwitchButton2, Qt::LeftButton);
    EXPECT_EQ(dlg->CountMode, 0);
    EXPECT_EQ(dlg->SwitchButton2->toolTip(), "現在時刻");

    dlg->OverCurrentTimeButton = false;
    QTest::mouseMove(dlg->SwitchButton2, QPoint(3, 3));
    EXPECT_TRUE(dlg->OverCurrentTimeButton);
}

} // namespace
