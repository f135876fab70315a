// The time events inside the clock window (offscreen): the alarm's schedule
// text on the bottom panel, the current-time button and the on/off boxes,
// with an injected time and real players.

#include "ClockLayout.h"
#include "ClockSettings.h"
#include "TimeEvents.h"
#include "TimeSource.h"
#include "VennicClockDlg.h"
#include "fixtures/player/MediaFixtures.h"
#include "media/Dx8Player.h"
#include "options/OptionDlg.h"
#include "platform/SystemSound.h"
#include "ui_OptionDlg.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Fixed day for the injected clock. The fixture starts at 07:29:59, one second before the 07:30
// alarm the tests set, so moving the time to 07:30:00 and ticking once is what starts the alarm.
const QDate kDay(2024, 5, 14);

// Builds a real clock dialog over a manual time source. The dialog's own timer is stopped, so
// every tick comes from an explicit Timer1Timer call and each step sees exactly the time the test
// set.
class TickWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The alarm file must exist before any test points settings.almpath at it. A failed write
        // ends the test here, so the player is never asked to open a file that is not there.
        ASSERT_TRUE(horalux::test::media::writeSineWav(dir.filePath("alarm.wav"), 600, 660));
        dlg = std::make_unique<TVennicClockDlg>(horalux::test::clockServices(), horalux::test::programDir());
        // start() runs before Timer1 is stopped. Without the stop, a real tick could sound the
        // alarm or change the panel between the test's own steps.
        dlg->start();
        dlg->Timer1->stop(); // the test ticks
        dlg->show();
    }
    void TearDown() override
    {
        // The window is closed while the dialog object still exists, and is only destroyed
        // afterwards.
        dlg->close();
        dlg.reset();
    }

    QTemporaryDir dir;
    // Declared after dir and before dlg, so the injected time is in place when the dialog is built
    // in SetUp and is destroyed only after the dialog.
    ScopedManualTime time{QDateTime(kDay, QTime(7, 29, 59))};
    std::unique_ptr<TVennicClockDlg> dlg;
};

TEST_F(TickWindowTest, AlarmShowsTheScheduleTextOnTheBottomPanelWhileItSounds)
{
    dlg->settings.hour = 7;
    dlg->settings.min = 30;
    dlg->settings.almpath = dir.filePath("alarm.wav");
    dlg->settings.scdmsg = QStringLiteral("朝の会議は第二会議室で九時から");
    dlg->state().setAlarmOn(true);
    // A tick one second before the alarm minute, with the alarm box on, must leave the bottom
    // panel hidden. The panel therefore follows the sounding, not the box.
    dlg->Timer1Timer();
    EXPECT_TRUE(dlg->Panel1->isHidden());

    time.source().set(QDateTime(kDay, QTime(7, 30, 0)));
    dlg->Timer1Timer();
    ASSERT_TRUE(dlg->Dx8Player1->IsOpen());
    EXPECT_FALSE(dlg->Panel1->isHidden());
    // Showing the panel grows the window by exactly PanelHeight; the end of this test expects it
    // back at BaseHeight.
    EXPECT_EQ(dlg->height(), ClockLayout::BaseHeight + ClockLayout::PanelHeight);
    // The window is 135 wide: 16 bytes, eight double-byte characters.
    EXPECT_EQ(dlg->Panel1->text(), QStringLiteral("朝の会議は第二会..."));
    // Only the visible text is shortened with "..."; the tooltip keeps the whole schedule text.
    EXPECT_EQ(dlg->Panel1->toolTip(), dlg->settings.scdmsg);
    EXPECT_EQ(dlg->Panel1->palette().color(QPalette::WindowText), QColor(255, 255, 0));

    // qWaitFor keeps calling the lambda for up to 5000 ms. Each call ticks the dialog, so the
    // clock itself notices that playback of the sine file has ended.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            dlg->Timer1Timer();
            return !dlg->Dx8Player1->IsOpen();
        },
        5000));
    // Once playback ends, every change made for the alarm is undone: the panel is hidden, the
    // height returns to BaseHeight, the text is emptied and the colour goes back from yellow to
    // white.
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
    dlg->state().setAlarmOn(true);
    time.source().set(QDateTime(kDay, QTime(7, 30, 0)));
    dlg->Timer1Timer();
    ASSERT_TRUE(dlg->Dx8Player1->IsOpen());
    // One click on the alarm box while it sounds does both things: it clears the alarm state and
    // closes the player.
    QTest::mouseClick(dlg->NewCheckBox2, Qt::LeftButton);
    EXPECT_FALSE(dlg->state().alarmOn());
    EXPECT_FALSE(dlg->Dx8Player1->IsOpen());
}

TEST_F(TickWindowTest, CurrentTimeButtonCyclesAndTheRightButtonRestartsTheCount)
{
    // 90 seconds is what the count-timer tooltip renders as 1分30秒. runSeconds is set to 75 so the
    // switch into mode 2 can be seen copying it into shownSeconds.
    dlg->settings.timemax = 90;
    dlg->face.runSeconds = 75;
    // Each left click advances countMode 0 → 1 → 2 → 0, and the tooltip names the new mode.
    QTest::mouseClick(dlg->SwitchButton2, Qt::LeftButton);
    EXPECT_EQ(dlg->state().countMode(), 1);
    EXPECT_EQ(dlg->SwitchButton2->toolTip(), "経過時間");
    QTest::mouseClick(dlg->SwitchButton2, Qt::LeftButton);
    EXPECT_EQ(dlg->state().countMode(), 2);
    EXPECT_EQ(dlg->face.shownSeconds, 75);
    EXPECT_EQ(dlg->SwitchButton2->toolTip(), "カウントタイマー\n1分30秒");

    // The right button is sent as a separate press and release. It must zero both counters while
    // leaving the mode at 2.
    QTest::mousePress(dlg->SwitchButton2, Qt::RightButton);
    QTest::mouseRelease(dlg->SwitchButton2, Qt::RightButton);
    EXPECT_EQ(dlg->state().countMode(), 2) << "the right button does not switch";
    EXPECT_EQ(dlg->face.runSeconds, 0);
    EXPECT_EQ(dlg->face.shownSeconds, 0);

    QTest::mouseClick(dlg->SwitchButton2, Qt::LeftButton);
    EXPECT_EQ(dlg->state().countMode(), 0);
    EXPECT_EQ(dlg->SwitchButton2->toolTip(), "現在時刻");

    // Cleared by hand so that only the mouse move can set the flag again.
    dlg->behaviour.OverCurrentTimeButton = false;
    QTest::mouseMove(dlg->SwitchButton2, QPoint(3, 3));
    EXPECT_TRUE(dlg->behaviour.OverCurrentTimeButton);
}

TEST_F(TickWindowTest, TheTitleStripsReadingRestartsTheCountAt100Hours)
{
    // The box shows the date, so only the strip reads the count.
    dlg->settings.titlebar = ClockSettings::TitleShowInfo | 0x080;
    // A non-zero timemax is needed: the title strip shows no count-timer reading without a set
    // time.
    dlg->settings.timemax = 10;
    struct Row {
        const char *name;
        int mode;
        int runAfter;
    };
    // 360007 is 100 hours (360000 s) plus 7 s. The count-timer row must zero runSeconds as well,
    // while the uptime row keeps runSeconds and only zeroes the shown value.
    for (const Row &r : {Row{"count timer", 2, 0}, Row{"uptime", 1, 360007}}) {
        SCOPED_TRACE(r.name);
        dlg->state().setCountMode(r.mode);
        // Both values are set again for each row, so the first row's reset cannot decide the
        // second row's result.
        dlg->face.shownSeconds = 360007;
        dlg->face.runSeconds = 360007;
        dlg->UpdateTitleStrip();
        EXPECT_EQ(dlg->face.shownSeconds, 0);
        EXPECT_EQ(dlg->face.runSeconds, r.runAfter);
    }
}

TEST_F(TickWindowTest, SettingsDialogTrialButtonsFollowWhatIsSounding)
{
    struct Seen {
        QString signal, alarm, editor;
    };
    std::vector<std::pair<const char *, Seen>> seen;
    // Each look ticks first, so the button texts reflect the state after the dialog has processed
    // a tick. A missing editor button is recorded as "(no editor)", which then fails against every
    // expected editor text.
    auto look = [&](const char *when) {
        dlg->Timer1Timer();
        auto *editorButton = dlg->OptionDlg->findChild<QToolButton *>(QStringLiteral("SpeedButton7"));
        seen.push_back({when, {dlg->OptionDlg->ui->SpeedButton2->text(), dlg->OptionDlg->ui->SpeedButton1->text(),
                               editorButton ? editorButton->text() : QStringLiteral("(no editor)")}});
    };
    auto &sound = horalux::platform::systemSound();
    // Scheduled before N1Click so the callback runs while the settings dialog is open. It ends
    // with reject(), which lets N1Click return to the checks below.
    QTimer::singleShot(200, dlg.get(), [&] {
        // If the dialog is not up when the callback fires, nothing is recorded and the size check
        // below fails.
        if (!dlg->OptionDlg)
            return;
        look("nothing sounds");
        // Played asynchronously, so the next look runs while the time-signal sound is still
        // playing.
        sound.play(dir.filePath("alarm.wav"), horalux::platform::SystemSound::Async);
        look("a time-signal sound plays");
        sound.stop();
        dlg->Dx8Player1->Open(dir.filePath("alarm.wav"), true);
        dlg->Dx8Player1->Play();
        look("the alarm player has a sound open");
        dlg->Dx8Player1->Dx8Close();
        look("both stopped");
        dlg->OptionDlg->reject();
    });
    dlg->N1Click();

    // The time-signal button (SpeedButton2) shows " 停止" only while the system sound plays. The
    // alarm button (SpeedButton1) and the editor button follow only the alarm player.
    const QString stop = QStringLiteral(" 停止"), file = QStringLiteral("ファイル");
    const std::pair<const char *, Seen> expected[] = {
        {"nothing sounds", {file, file, "♪"}},
        {"a time-signal sound plays", {stop, file, "♪"}},
        {"the alarm player has a sound open", {file, stop, "■"}},
        {"both stopped", {file, file, "♪"}},
    };
    // The size is asserted first, so a callback that never ran is reported as a count mismatch
    // instead of reading past the end of seen.
    ASSERT_EQ(seen.size(), std::size(expected));
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(expected[i].first);
        EXPECT_EQ(seen[i].second.signal, expected[i].second.signal);
        EXPECT_EQ(seen[i].second.alarm, expected[i].second.alarm);
        EXPECT_EQ(seen[i].second.editor, expected[i].second.editor);
    }
}

} // namespace
