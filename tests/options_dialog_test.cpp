// The settings dialog: its form, its live rules, the fill and copy-back with
// the clock, and the dialog run of the popup command.
#include "fixtures/options/OptionTestHost.h"

#include "SettingsStore.h"
#include "TimeSource.h"
#include "fixtures/player/MediaFixtures.h"
#include "options/FileClipboard.h"
#include "options/OptionExchange.h"
#include "options/OptionRules.h"
#include "options/PlayListEditor.h"
#include "platform/SystemSound.h"
#include "ui_OptionDlg.h"
#include "ui_PlayListEditor.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileDialog>
#include <QMessageBox>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <vector>

// Readable texts in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

using horalux::test::OptionTestHost;
using horalux::test::ModalDriver;

namespace {

// Returns the first entry that ends in "@\@" followed by the zone id, or an empty string when none
// does; SetUp then fails on that empty string.
QString entryOf(const QStringList &entries, const char *zoneId)
{
    for (const QString &e : entries)
        if (e.endsWith(QStringLiteral("@\\@") + QLatin1String(zoneId)))
            return e;
    return QString();
}

// Each test gets a temporary folder holding chime.wav, a fresh OptionTestHost and the host's zone
// list. tokyo and pacific are the zone entries the tests use as one zone without summer time and
// one with it.
class OptionDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        wav = tmp.filePath(QStringLiteral("chime.wav"));
        ASSERT_TRUE(horalux::test::media::writeSineWav(wav, 3000));
        zones = TimeZones::FillZoneLists(host.localMachine());
        tokyo = entryOf(zones, "Tokyo Standard Time");
        pacific = entryOf(zones, "Pacific Standard Time");
        ASSERT_FALSE(tokyo.isEmpty());
        ASSERT_FALSE(pacific.isEmpty());
    }
    // Stops any trial sound a test left playing, so it does not carry into the next test.
    void TearDown() override { horalux::platform::systemSound().stop(); }

    // Builds a dialog on the fixture's host and fills it from the host's settings and histories,
    // as the clock does before showing it.
    std::unique_ptr<TOptionDlg> filled()
    {
        auto dlg = std::make_unique<TOptionDlg>(host);
        OptionExchange::Fill(*dlg, host);
        return dlg;
    }

    QTemporaryDir tmp;
    QString wav;
    OptionTestHost host;
    QStringList zones;
    QString tokyo, pacific;
};

TEST_F(OptionDlgTest, FormHasEveryControlWithItsCaptionAndStartState)
{
    TOptionDlg dlg(host);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("設定"));
    // The same size as the editor panel's geometry checked below, so Panel1 covers the whole
    // dialog.
    EXPECT_EQ(dlg.size(), QSize(635, 533));
    EXPECT_TRUE(dlg.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(dlg.isModal());

    struct Text {
        const char *name;
        const char *caption;
        const char *hint;
    };
    const Text texts[] = {
        {"CheckBox2", "時報", ""},          {"SpeedButton2", "ファイル", "Play／Stop"},
        {"Button4", "参照", ""},            {"CheckBox1", "アラーム", ""},
        {"CheckBox14", "Beep", "ビープ音"}, {"SpeedButton1", "ファイル", "Play／Stop"},
        {"Button3", "参照", ""},            {"Button5", "クリア", ""},
        {"Edit3", "", "16文字まで表示"},    {"PrsMinEdit", "0", "何分後指定"},
        {"Label5", nullptr, "12 時間形式"}, {"CheckBox3", "透過", ""},
        {"CheckBox6", "マウスをスルーする", ""}, {"CheckBox4", "スタートアップに登録する", ""},
        {"CheckBox5", "常に最前面表示", ""}, {"CheckBox8", "日付を表示", ""},
        {"CheckBox7", "曜日を英語で表示", ""}, {"CheckBox21", "数字文字盤", ""},
        {"Edit29", nullptr, "0～10 秒"},    {"Edit5", nullptr, "0～600 秒"},
        {"CtrlChkBox", "Ctrl", "CTRL"},     {"AltChkBox", "Alt", "ALT"},
        {"Edit4", nullptr, "0～32400 秒"},  {"DateTimePicker1", nullptr, "時：分：秒"},
        {"CheckBox13", "タイトルバーに情報表示", ""}, {"CheckBox15", "タイトルなし", ""},
        {"CheckBox16", "世界の時刻", ""},   {"CheckBox17", "予定", ""},
        {"CheckBox18", "和暦", ""},         {"CheckBox19", "経過時間", ""},
        {"CheckBox20", "最前面", "時計を最前面"}, {"ComboBox5", nullptr, "タイトルバーの文字サイズ"},
        {"CheckBox9", "都市1", ""},         {"CheckBox11", "夏時間", ""},
        {"CheckBox10", "都市2", ""},        {"CheckBox12", "夏時間", ""},
        {"Button1", "OK", ""},              {"Button2", "キャンセル", ""},
        {"SpeedButton10", nullptr, "Help"}, {"Button8", "履歴と再生リストの編集", "再生リストの設定"},
    };
    for (const Text &t : texts) {
        SCOPED_TRACE(t.name);
        auto *w = dlg.findChild<QWidget *>(QLatin1String(t.name));
        ASSERT_NE(w, nullptr);
        // A null caption leaves the text unchecked, for controls whose text follows the settings.
        // The hint is checked for every control, and an empty hint means no tooltip.
        if (t.caption) {
            const QVariant text = w->property("text");
            EXPECT_EQ(text.toString(), QString::fromUtf8(t.caption));
        }
        EXPECT_EQ(w->toolTip(), QString::fromUtf8(t.hint));
    }
    EXPECT_EQ(dlg.ui->RadioGroup1->title(), QStringLiteral("音声（分）"));
    EXPECT_EQ(dlg.ui->RadioGroup1->toolTip(), QStringLiteral("指定した間隔で時刻を読み上げる"));
    // Index 0 is the first of the eight radios, the one with no interval.
    EXPECT_EQ(dlg.RadioGroup1Index(), 0);
    QStringList radios;
    for (QRadioButton *r : dlg.ui->RadioGroup1->findChildren<QRadioButton *>())
        radios << r->text();
    EXPECT_EQ(radios, (QStringList{"なし", "1", "5", "10", "15", "20", "30", "60"}));
    QStringList sizes;
    for (int i = 0; i < dlg.ui->ComboBox5->count(); ++i)
        sizes << dlg.ui->ComboBox5->itemText(i);
    EXPECT_EQ(sizes, (QStringList{"9", "10", "11", "12", "13", "14", "16", "18", "20", "22", "24", "26"}));

    // Up-down ranges and wrapping.
    struct Range {
        TUpDown *upDown;
        const char *name;
        int min, max;
        bool wrap;
    };
    // Each up-down is set to its maximum, then stepped up and back down. UpDown1 wraps from 23 to
    // 0 and back to 23, while UpDown4 stays at 10 and then goes to 9.
    for (const Range &r : {Range{dlg.ui->UpDown1, "UpDown1", 0, 23, true}, Range{dlg.ui->UpDown2, "UpDown2", 0, 59, true},
                           Range{dlg.ui->UpDown3, "UpDown3", 0, 1379, true}, Range{dlg.ui->UpDown4, "UpDown4", 0, 10, false},
                           Range{dlg.ui->UpDown6, "UpDown6", 0, 600, false}, Range{dlg.ui->UpDown5, "UpDown5", 0, 32400, false}}) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.upDown->Min(), r.min);
        EXPECT_EQ(r.upDown->Max(), r.max);
        r.upDown->SetPosition(r.max);
        r.upDown->Step(1);
        EXPECT_EQ(r.upDown->Position(), r.wrap ? r.min : r.max);
        r.upDown->Step(-1);
        EXPECT_EQ(r.upDown->Position(), r.wrap ? r.max : r.max - 1);
    }
    // No thousands separators where the numbers get long.
    dlg.ui->UpDown3->SetPosition(1379);
    EXPECT_EQ(dlg.ui->PrsMinEdit->text(), QStringLiteral("1379"));
    dlg.ui->UpDown5->SetPosition(32400);
    EXPECT_EQ(dlg.ui->Edit4->text(), QStringLiteral("32400"));
    EXPECT_EQ(dlg.ui->NewTrackBar1->minimum(), 30);
    EXPECT_EQ(dlg.ui->NewTrackBar1->maximum(), 255);
    EXPECT_EQ(dlg.ui->NewTrackBar1->tickInterval(), 15);
    // The line channel, though the selection covers the whole range.
    EXPECT_EQ(dlg.ui->NewTrackBar1->BarStyle(), TNewTrackBar::styLine);
    EXPECT_FALSE(dlg.ui->NewTrackBar1->WindowStyle() & TNewTrackBar::TBS_ENABLESELRANGE);
    EXPECT_EQ(dlg.ui->NewTrackBar1->SelStart(), 30);
    EXPECT_EQ(dlg.ui->NewTrackBar1->SelEnd(), 255);
    for (TNumberEdit *e : {dlg.ui->HourEdit, dlg.ui->MinEdit, dlg.ui->PrsMinEdit}) {
        EXPECT_TRUE(e->NumberOnly()) << e->objectName().toStdString();
        EXPECT_EQ(e->Alignment(), TNumberEdit::etRightJustify);
    }

    // Start state.
    EXPECT_TRUE(dlg.Preparing);
    EXPECT_FALSE(dlg.HistoriesChanged);
    EXPECT_TRUE(dlg.ui->Panel1->isHidden());
    EXPECT_EQ(dlg.ui->Panel1->geometry(), QRect(0, 0, 635, 533));
    EXPECT_FALSE(dlg.ui->NewTrackBar1->isEnabled());
    EXPECT_FALSE(dlg.ui->CheckBox6->isEnabled());
    EXPECT_FALSE(dlg.ui->ComboBox3->isEnabled());
    EXPECT_FALSE(dlg.ui->ComboBox4->isEnabled());
    EXPECT_TRUE(dlg.ui->CheckBox11->isHidden());
    EXPECT_TRUE(dlg.ui->CheckBox12->isHidden());
    EXPECT_TRUE(dlg.ui->Button1->isDefault());
    // The first city's list holds every zone that SetUp read.
    EXPECT_EQ(dlg.ui->ComboBox3->count(), zones.size());
    EXPECT_EQ(dlg.ui->HourEdit->maxLength(), 2);
    EXPECT_EQ(dlg.ui->MinEdit->maxLength(), 2);
    EXPECT_EQ(dlg.ui->PrsMinEdit->maxLength(), 4);
}

TEST_F(OptionDlgTest, NumberEditsTakeDigitsOnlyFromTheKeyboard)
{
    TOptionDlg dlg(host);
    dlg.ui->HourEdit->selectAll();
    // The letter is dropped from "1a2", which leaves 12. The up arrow then steps UpDown1, and the
    // edit shows its position.
    QTest::keyClicks(dlg.ui->HourEdit, QStringLiteral("1a2"));
    EXPECT_EQ(dlg.ui->HourEdit->text(), QStringLiteral("12"));
    // The arrow keys step the up-down.
    QTest::keyClick(dlg.ui->HourEdit, Qt::Key_Up);
    EXPECT_EQ(dlg.ui->HourEdit->text(), QStringLiteral("13"));
}

TEST_F(OptionDlgTest, FillShowsTheSettingsAndOkCopiesEveryControlBack)
{
    ClockSettings &s = host.settings;
    s.hour = 7;
    s.min = 5;
    s.beepSw = true;
    s.analve = 120;
    s.layered = true;
    s.wndsll = true;
    s.hidestop = 4;
    s.soundpath = wav;
    s.almpath = tmp.filePath(QStringLiteral("gone.mp3"));
    s.topwnd = true;
    s.day = false;
    s.lang = true;
    s.scdmsg = QStringLiteral("会議");
    // keyhot 2 ticks Alt alone. Ticking Ctrl as well copies back 3, so Ctrl is 0x1 and Alt 0x2.
    s.keyhot = 2;
    s.jhotype = 3;
    // 3725 s is 1 h 2 min 5 s, which the picker shows as 1:02:05 and Panel5 shows in words.
    s.timemax = 3725;
    s.slutim = 30;
    // Bits 0x1, 0x8 and 0x40 start ticked. Unticking CheckBox18 and ticking CheckBox20 below copy
    // back 0x8 | 0x40 | 0x100, so 0x1 is dropped and 0x100 added.
    s.titlebar = 0x1 | 0x8 | 0x40;
    s.szmg = true;
    s.tFontsize = 12;
    host.timeSignal = true;
    host.alarm = false;
    host.signalHistory = QStringList{wav};

    auto dlg = filled();
    Ui::TOptionDlg &ui = *dlg->ui;
    EXPECT_TRUE(ui.CheckBox2->isChecked());
    EXPECT_FALSE(ui.CheckBox1->isChecked());
    EXPECT_TRUE(ui.CheckBox14->isChecked());
    EXPECT_EQ(ui.HourEdit->text(), "7");
    EXPECT_EQ(ui.MinEdit->text(), "5");
    EXPECT_EQ(ui.Label5->text(), "07:05 am");
    EXPECT_EQ(ui.NewTrackBar1->value(), 120);
    EXPECT_TRUE(ui.CheckBox3->isChecked());
    EXPECT_TRUE(ui.NewTrackBar1->isEnabled());
    EXPECT_TRUE(ui.CheckBox6->isEnabled());
    EXPECT_TRUE(ui.CheckBox6->isChecked());
    EXPECT_EQ(ui.Edit29->text(), "4");
    EXPECT_EQ(ui.Edit1->text(), wav);
    EXPECT_EQ(ui.Edit1->toolTip(), "chime.wav");
    EXPECT_EQ(ui.Edit2->toolTip(), "gone.mp3");
    // A path to a file that does not exist gives the edit a pink base colour; the existing chime
    // keeps the normal one.
    EXPECT_EQ(ui.Edit2->palette().color(QPalette::Base), QColor(255, 230, 230)) << "missing file";
    EXPECT_NE(ui.Edit1->palette().color(QPalette::Base), QColor(255, 230, 230));
    EXPECT_TRUE(ui.CheckBox5->isChecked());
    EXPECT_FALSE(ui.CheckBox8->isChecked());
    EXPECT_TRUE(ui.CheckBox7->isChecked());
    EXPECT_EQ(ui.Edit3->text(), QStringLiteral("会議"));
    EXPECT_FALSE(ui.CtrlChkBox->isChecked());
    EXPECT_TRUE(ui.AltChkBox->isChecked());
    EXPECT_EQ(dlg->RadioGroup1Index(), 3);
    EXPECT_EQ(ui.Edit4->text(), "3725");
    EXPECT_EQ(ui.DateTimePicker1->time(), QTime(1, 2, 5));
    EXPECT_EQ(ui.Panel5->text(), QStringLiteral("1時間2分5秒"));
    EXPECT_EQ(ui.Edit5->text(), "30");
    EXPECT_TRUE(ui.CheckBox13->isChecked());
    EXPECT_TRUE(ui.CheckBox18->isChecked());
    EXPECT_TRUE(ui.CheckBox17->isChecked());
    EXPECT_FALSE(ui.CheckBox15->isChecked());
    EXPECT_TRUE(ui.CheckBox21->isChecked());
    EXPECT_EQ(ui.ComboBox5->currentText(), "12");
    // One row, from the one-entry signal history.
    EXPECT_EQ(ui.ComboBox1->count(), 1);
    EXPECT_FALSE(ui.CheckBox4->isChecked());
    EXPECT_FALSE(ui.CheckBox9->isChecked());
    // Filling the translucency box previewed the stored alpha.
    ASSERT_FALSE(host.layered.isEmpty());
    EXPECT_EQ(host.layered.last().alpha, 120);
    EXPECT_TRUE(host.layered.last().enable);

    // Change every kind of control.
    ui.UpDown1->SetPosition(19);
    ui.UpDown2->SetPosition(45);
    ui.CheckBox2->setChecked(false);
    dlg->SetRadioGroup1Index(7);
    ui.Edit1->setText(QStringLiteral("/nowhere/sig.wav"));
    ui.CheckBox1->setChecked(true);
    ui.Edit2->setText(wav);
    ui.CheckBox14->setChecked(false);
    ui.NewTrackBar1->setValue(200);
    ui.CheckBox6->setChecked(false);
    ui.UpDown4->SetPosition(9);
    ui.CheckBox5->setChecked(false);
    ui.CheckBox8->setChecked(true);
    ui.CheckBox7->setChecked(false);
    ui.CtrlChkBox->setChecked(true);
    ui.Edit3->setText(QStringLiteral("歯医者"));
    ui.CheckBox21->setChecked(false);
    // The picker's 0:10:00 becomes timemax 600 s, the same value UpDown6 gives slutim.
    ui.DateTimePicker1->setTime(QTime(0, 10, 0));
    ui.UpDown6->SetPosition(600);
    ui.ComboBox5->setCurrentIndex(ui.ComboBox5->findText("20"));
    ui.CheckBox18->setChecked(false);
    ui.CheckBox20->setChecked(true);
    ui.CheckBox4->setChecked(true);
    ui.CheckBox9->setChecked(true);
    ui.ComboBox3->setCurrentIndex(ui.ComboBox3->findData(tokyo));
    // The zone handler is called directly after the index is set, so the chosen zone reaches the
    // city record.
    dlg->ComboBox3Change();
    ui.Button1->click();
    ASSERT_EQ(dlg->result(), QDialog::Accepted);
    // Clears what filling recorded, so only the calls made by CopyBack are compared with the
    // expected order.
    host.calls.clear();
    OptionExchange::CopyBack(*dlg, host);

    EXPECT_EQ(s.hour, 19);
    EXPECT_EQ(s.min, 45);
    EXPECT_FALSE(host.timeSignal);
    EXPECT_EQ(s.jhotype, 7);
    EXPECT_EQ(s.soundpath, QStringLiteral("/nowhere/sig.wav"));
    EXPECT_TRUE(host.alarm);
    EXPECT_EQ(s.almpath, wav);
    EXPECT_FALSE(s.beepSw);
    EXPECT_TRUE(s.layered);
    EXPECT_FALSE(s.wndsll);
    EXPECT_EQ(s.analve, 200);
    EXPECT_EQ(s.hidestop, 9);
    EXPECT_FALSE(s.topwnd);
    EXPECT_TRUE(s.day);
    EXPECT_FALSE(s.lang);
    EXPECT_EQ(s.keyhot, 3);
    EXPECT_EQ(s.scdmsg, QStringLiteral("歯医者"));
    EXPECT_FALSE(s.szmg);
    EXPECT_EQ(s.zone1, tokyo);
    // Tokyo's bias is -540 and Pacific's is 480 in the world-clock test: minutes of UTC minus
    // local standard time. City 2 was never ticked, so it is stored as off.
    EXPECT_EQ(CityRecord::fromBytes(s.tzi1).bias, -540);
    EXPECT_TRUE(CityRecord::fromBytes(s.tzi2).isOff());
    EXPECT_EQ(s.timemax, 600);
    EXPECT_EQ(s.slutim, 600);
    EXPECT_EQ(s.tFontsize, 20);
    EXPECT_EQ(s.titlebar, 0x8 | 0x40 | 0x100);
    // The clock applies the rest at once, in this order.
    EXPECT_EQ(host.calls, (QStringList{"font 20", "topmost 0", "layout", "hint", "scheme"}));
    // The Startup box created the shortcut in the user's autostart folder.
    OptionTestHost again;
    auto reopened = std::make_unique<TOptionDlg>(again);
    OptionExchange::Fill(*reopened, again);
    EXPECT_TRUE(reopened->ui->CheckBox4->isChecked());
    reopened->ui->CheckBox4->setChecked(false);
    OptionExchange::CopyBack(*reopened, again);
    EXPECT_FALSE(again.shellLink().ChkLink(again.executablePath(), nullptr, SettingsStore::appTitle(),
                                           TShellLink::CSIDL_STARTUP));

    // What the clock then writes at close reads back the same.
    const QString store = tmp.filePath(QStringLiteral("Horalux.reg"));
    ASSERT_TRUE(SettingsStore(store).save(s));
    ClockSettings loaded;
    TShellLink link;
    // The saved file is read back into a separate ClockSettings, which must match on the fields
    // this test changed.
    SettingsStore(store).load(loaded, link, tmp.path() + "/", again.executablePath());
    EXPECT_EQ(loaded.almpath, wav);
    EXPECT_EQ(loaded.titlebar, 0x8 | 0x40 | 0x100);
    EXPECT_EQ(loaded.zone1, tokyo);
    EXPECT_EQ(loaded.tzi1, s.tzi1);
    EXPECT_EQ(loaded.tFontsize, 20);
}

// 15 is not among the offered sizes, so the combo shows no selection, and CopyBack keeps 15 and
// makes no font call.
TEST_F(OptionDlgTest, StoredFontSizeOutsideTheListIsLeftUnchanged)
{
    host.settings.tFontsize = 15;
    auto dlg = filled();
    EXPECT_EQ(dlg->ui->ComboBox5->currentIndex(), -1);
    EXPECT_TRUE(dlg->ui->ComboBox5->isEnabled());
    OptionExchange::CopyBack(*dlg, host);
    EXPECT_EQ(host.settings.tFontsize, 15);
    EXPECT_FALSE(host.calls.contains("font 15"));
}

TEST_F(OptionDlgTest, TimeSignalTrialSpeaksWithAnIntervalElseTogglesTheSound)
{
    ScopedManualTime time(QDateTime(QDate(2026, 3, 1), QTime(9, 41, 12)));
    host.settings.soundpath = wav;
    auto dlg = filled();
    auto &sound = horalux::platform::systemSound();

    // With an interval selected, the trial speaks the current hour and minute, 9:41 from the
    // manual clock, instead of playing the file.
    dlg->SetRadioGroup1Index(4);
    dlg->ui->SpeedButton2->click();
    EXPECT_EQ(host.spoken, (QList<QPair<int, int>>{{9, 41}}));
    EXPECT_FALSE(sound.isPlaying());

    // With no interval, the button plays the signal file and a second press stops it; nothing more
    // is spoken.
    dlg->SetRadioGroup1Index(0);
    dlg->ui->SpeedButton2->click();
    EXPECT_TRUE(sound.isPlaying());
    dlg->ui->SpeedButton2->click();
    EXPECT_FALSE(sound.isPlaying()) << "a second press stops the sound";
    EXPECT_EQ(host.spoken.size(), 1);

    // A path that does not exist plays nothing.
    dlg->ui->Edit1->setText(tmp.filePath("missing.wav"));
    dlg->ui->SpeedButton2->click();
    EXPECT_FALSE(sound.isPlaying());
}

TEST_F(OptionDlgTest, AlarmTrialTogglesTheAlarmPlayer)
{
    host.settings.almpath = wav;
    auto dlg = filled();
    dlg->ui->SpeedButton1->click();
    // The mode is 2 while the alarm trial plays and 0 once a second press stops it; a missing file
    // leaves it at 0.
    EXPECT_EQ(host.alarmPlayer().GetMode(), 2);
    dlg->ui->SpeedButton1->click();
    EXPECT_EQ(host.alarmPlayer().GetMode(), 0);
    dlg->ui->Edit2->setText(tmp.filePath("missing.mp3"));
    dlg->ui->SpeedButton1->click();
    EXPECT_EQ(host.alarmPlayer().GetMode(), 0);
}

TEST_F(OptionDlgTest, MinutesLaterRuleAfterShowing)
{
    struct Case {
        const char *name;
        QTime now;
        int minutes;
        QString hour, minute, label;
    };
    // Each case adds the minutes to the manual time and drops the seconds. 23:10:30 plus 90 min is
    // 0:40, shown as 12:40 am; 12:00 plus 1379 min (22 h 59 min) is 10:59 the next morning.
    const Case cases[] = {
        {"past midnight", QTime(23, 10, 30), 90, "0", "40", "12:40 am"},
        {"same hour", QTime(9, 0), 5, "9", "5", "09:05 am"},
        {"largest", QTime(12, 0), 1379, "10", "59", "10:59 am"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScopedManualTime time(QDateTime(QDate(2026, 3, 1), c.now));
        auto dlg = filled();
        dlg->ui->PrsMinEdit->setText(QString::number(c.minutes));
        EXPECT_EQ(dlg->ui->HourEdit->text(), "0") << "quiet while preparing";
        dlg->FormShow();
        // Clearing first makes the next text a real change, even when it equals the text typed
        // before FormShow.
        dlg->ui->PrsMinEdit->setText(QString());
        dlg->ui->PrsMinEdit->setText(QString::number(c.minutes));
        EXPECT_EQ(dlg->ui->HourEdit->text(), c.hour);
        EXPECT_EQ(dlg->ui->MinEdit->text(), c.minute);
        EXPECT_EQ(dlg->ui->Label5->text(), c.label);
    }
}

TEST_F(OptionDlgTest, TwelveHourLabel)
{
    struct Case {
        int h, m;
        const char *text;
    };
    // Hour 0 reads as 12 am and hour 12 as 12 pm; every other hour shows its 12-hour value with
    // two digits.
    for (const Case &c : {Case{19, 5, "07:05 pm"}, Case{0, 0, "12:00 am"}, Case{12, 30, "12:30 pm"}, Case{11, 59, "11:59 am"}})
        EXPECT_EQ(OptionRules::twelveHourText(c.h, c.m), QString::fromUtf8(c.text));
}

TEST_F(OptionDlgTest, BadHourTextReportsAConversionErrorAndKeepsThePreviews)
{
    ScopedManualTime time(QDateTime(QDate(2026, 3, 1), QTime(10, 0)));
    host.settings.zone1 = tokyo;
    // City 1 is set to Tokyo, so Panel3 shows a preview that the bad input must leave unchanged.
    host.settings.tzi1 = TimeZones::ReadZoneRecord(host.localMachine(), tokyo).toBytes();
    host.settings.hour = 7;
    auto dlg = filled();
    const QString before = dlg->ui->Panel3->text();
    EXPECT_FALSE(before.isEmpty());
    EXPECT_NE(before, "--");
    EXPECT_EQ(dlg->ui->Panel3->toolTip(), TimeZones::ZoneDisplayName(tokyo, false));

    struct Case {
        const char *name;
        QString hour, minute;
    };
    // Each bad value raises exactly one message box. ModalDriver answers it with OK and records
    // its text, which must end with the conversion error.
    for (const Case &c : {Case{"hour above 23", "25", "0"}, Case{"empty hour", "", "0"}, Case{"minute above 59", "7", "60"}}) {
        SCOPED_TRACE(c.name);
        ModalDriver driver;
        QStringList messages;
        driver.answer(QMessageBox::Ok, &messages);
        dlg->ui->MinEdit->setText(c.minute);
        dlg->ui->HourEdit->setText(c.hour);
        EXPECT_EQ(messages.size(), 1);
        if (!messages.isEmpty()) {
            EXPECT_TRUE(messages.first().endsWith(QStringLiteral("は正しい時刻ではありません")));
        }
        EXPECT_EQ(dlg->ui->Panel3->text(), before);
        // The label comes from the up-down positions, always in range.
        EXPECT_EQ(dlg->ui->Label5->text(), "07:00 am");
        // Valid values go back before the next case.
        dlg->ui->HourEdit->setText("7");
        dlg->ui->MinEdit->setText("0");
    }
    ModalDriver driver;
    driver.answer(QMessageBox::Ok);
    // An hour typed out of range does not move UpDown1, so CopyBack still stores 7.
    dlg->ui->HourEdit->setText("30");
    OptionExchange::CopyBack(*dlg, host);
    EXPECT_EQ(host.settings.hour, 7) << "OK reads the up-down position";
}

TEST_F(OptionDlgTest, TranslucencyChainAndLivePreview)
{
    struct Case {
        const char *name;
        int osLevel, depth;
        bool layered;
        bool boxEnabled, barEnabled;
    };
    // Level 2 with 24-bit colour enables the translucency box; level 1 or 8-bit colour disables
    // it, and the bar and click-through box with it. With the box enabled but unticked, only the
    // bar and CheckBox6 are off.
    const Case cases[] = {
        {"layered on", 2, 24, true, true, true},
        {"layered off", 2, 24, false, true, false},
        {"older system", 1, 24, true, false, false},
        {"low colour", 2, 8, true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OptionTestHost h;
        h.os = c.osLevel;
        h.depth = c.depth;
        h.settings.layered = c.layered;
        TOptionDlg dlg(h);
        OptionExchange::Fill(dlg, h);
        EXPECT_EQ(dlg.ui->CheckBox3->isEnabled(), c.boxEnabled);
        EXPECT_EQ(dlg.ui->NewTrackBar1->isEnabled(), c.barEnabled);
        EXPECT_EQ(dlg.ui->CheckBox6->isEnabled(), c.barEnabled);
    }

    host.settings.layered = true;
    auto dlg = filled();
    host.layered.clear();
    // Each slider move previews once with the new alpha. Unticking the box afterwards disables the
    // bar and CheckBox6 and previews once more, with translucency off.
    dlg->ui->NewTrackBar1->setValue(90);
    ASSERT_EQ(host.layered.size(), 1);
    EXPECT_EQ(host.layered[0].alpha, 90);
    EXPECT_FALSE(host.layered[0].clickThrough) << "click-through takes no part in the preview";
    EXPECT_TRUE(host.layered[0].enable);
    dlg->ui->CheckBox6->setChecked(true);
    dlg->ui->CheckBox3->setChecked(false);
    EXPECT_FALSE(dlg->ui->NewTrackBar1->isEnabled());
    EXPECT_FALSE(dlg->ui->CheckBox6->isEnabled());
    ASSERT_EQ(host.layered.size(), 2);
    EXPECT_FALSE(host.layered[1].enable);
}

TEST_F(OptionDlgTest, CountTimerFieldPickerAndWords)
{
    auto dlg = filled();
    struct Case {
        const char *name;
        int seconds;
        QTime picker;
        const char *words;
    };
    for (const Case &c : {Case{"none", 0, QTime(0, 0), "なし"}, Case{"nine hours", 32400, QTime(9, 0), "9時間"},
                          Case{"mixed", 3725, QTime(1, 2, 5), "1時間2分5秒"}, Case{"seconds only", 59, QTime(0, 0, 59), "59秒"},
                          Case{"minutes and seconds", 610, QTime(0, 10, 10), "10分10秒"}}) {
        SCOPED_TRACE(c.name);
        // The up-down is first moved to another value, 1 before 0 and 0 before the rest, so that
        // setting the case's value is always a change.
        dlg->ui->UpDown5->SetPosition(c.seconds == 0 ? 1 : 0);
        dlg->ui->UpDown5->SetPosition(c.seconds);
        EXPECT_EQ(dlg->ui->DateTimePicker1->time(), c.picker);
        EXPECT_EQ(dlg->ui->Panel5->text(), QString::fromUtf8(c.words));
    }
    // Any picked time past 9:00:00 gives the largest count.
    dlg->ui->DateTimePicker1->setTime(QTime(10, 30, 0));
    EXPECT_EQ(dlg->ui->Edit4->text(), "32400");
    EXPECT_EQ(dlg->ui->Panel5->text(), QStringLiteral("9時間"));
    dlg->ui->DateTimePicker1->setTime(QTime(0, 0, 30));
    EXPECT_EQ(dlg->ui->Edit4->text(), "30");
    EXPECT_EQ(dlg->ui->Panel5->text(), QStringLiteral("30秒"));
}

TEST_F(OptionDlgTest, TitleStripOptionsFollowTheirMainBox)
{
    auto dlg = filled();
    const QList<QCheckBox *> dependents{dlg->ui->CheckBox15, dlg->ui->CheckBox16, dlg->ui->CheckBox17,
                                        dlg->ui->CheckBox18, dlg->ui->CheckBox19, dlg->ui->CheckBox20};
    // The host's default title-bar bits leave the main box unticked, so all six start disabled;
    // ComboBox5 stays enabled whatever the main box shows.
    for (QCheckBox *b : dependents)
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString() << " after filling with bit 3 off";
    dlg->ui->CheckBox13->click();
    for (QCheckBox *b : dependents)
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    dlg->ui->CheckBox13->click();
    for (QCheckBox *b : dependents)
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_TRUE(dlg->ui->ComboBox5->isEnabled());
}

TEST_F(OptionDlgTest, WorldClockBoxesSummerTimeAndPreviews)
{
    auto dlg = filled();
    dlg->show();
    // With city 1 off, its preview and tooltip show the off texts.
    EXPECT_EQ(dlg->ui->Panel3->text(), "--");
    EXPECT_EQ(dlg->ui->Panel3->toolTip(), QStringLiteral("無効"));

    dlg->ui->CheckBox9->click();
    EXPECT_TRUE(dlg->ui->ComboBox3->isEnabled());
    // The summer-time box stays hidden until a zone is chosen.
    EXPECT_TRUE(dlg->ui->CheckBox11->isHidden()) << "no zone chosen yet";
    // A zone with summer time shows its box.
    dlg->ui->ComboBox3->setCurrentIndex(dlg->ui->ComboBox3->findData(pacific));
    dlg->ComboBox3Change();
    EXPECT_FALSE(dlg->ui->CheckBox11->isHidden());
    EXPECT_TRUE(dlg->ui->CheckBox11->isEnabled());
    dlg->ui->CheckBox11->setChecked(true);
    // One without hides it and unchecks it.
    dlg->ui->ComboBox3->setCurrentIndex(dlg->ui->ComboBox3->findData(tokyo));
    dlg->ComboBox3Change();
    // Tokyo has no summer time, so the box ticked for Pacific is hidden and unticked, and city 1
    // later stores summerFlag 0.
    EXPECT_TRUE(dlg->ui->CheckBox11->isHidden());
    EXPECT_FALSE(dlg->ui->CheckBox11->isChecked());
    EXPECT_EQ(dlg->ui->ComboBox3->toolTip(), TimeZones::ZoneDisplayName(tokyo, false));

    dlg->ui->CheckBox10->click();
    dlg->ui->ComboBox4->setCurrentIndex(dlg->ui->ComboBox4->findData(pacific));
    dlg->ComboBox4Change();
    dlg->ui->CheckBox12->setChecked(true);
    // Each combo's tooltip names its own zone.
    EXPECT_EQ(dlg->ui->ComboBox4->toolTip(), TimeZones::ZoneDisplayName(pacific, false)) << "city 2's own zone";
    EXPECT_EQ(dlg->ui->ComboBox3->toolTip(), TimeZones::ZoneDisplayName(tokyo, false));

    dlg->ui->Button1->click();
    OptionExchange::CopyBack(*dlg, host);
    const CityRecord city1 = CityRecord::fromBytes(host.settings.tzi1);
    const CityRecord city2 = CityRecord::fromBytes(host.settings.tzi2);
    EXPECT_EQ(city1.bias, -540);
    EXPECT_EQ(city1.summerFlag, 0u);
    EXPECT_EQ(city2.bias, 480);
    EXPECT_EQ(city2.summerFlag, 1u);
    EXPECT_EQ(host.settings.zone2, pacific);

    // Reopened: the boxes select the stored zones; switching city 1 off stores no city.
    auto again = filled();
    again->show();
    EXPECT_EQ(again->ui->ComboBox4->currentData().toString(), pacific);
    EXPECT_FALSE(again->ui->CheckBox12->isHidden());
    EXPECT_TRUE(again->ui->CheckBox12->isChecked());
    EXPECT_NE(again->ui->Panel3->text(), "--");
    again->ui->CheckBox9->click();
    again->ui->Button1->click();
    OptionExchange::CopyBack(*again, host);
    EXPECT_TRUE(CityRecord::fromBytes(host.settings.tzi1).isOff());
    auto third = filled();
    EXPECT_EQ(third->ui->Panel3->text(), "--");
    EXPECT_EQ(third->ui->Panel3->toolTip(), QStringLiteral("無効"));
    EXPECT_FALSE(third->ui->CheckBox9->isChecked());
}

TEST_F(OptionDlgTest, CityCheckedWithoutAZoneStaysOff)
{
    auto dlg = filled();
    dlg->ui->CheckBox9->click();
    dlg->ui->Button1->click();
    OptionExchange::CopyBack(*dlg, host);
    // A ticked city with no zone chosen is still stored as off.
    EXPECT_TRUE(CityRecord::fromBytes(host.settings.tzi1).isOff());
}

TEST_F(OptionDlgTest, SoundBoxesDropDownAndChoice)
{
    const QString other = tmp.filePath(QStringLiteral("other.wav"));
    ASSERT_TRUE(horalux::test::media::writeSineWav(other, 100));
    host.settings.soundpath = other;
    host.signalHistory = QStringList{wav, other};
    auto dlg = filled();
    dlg->ui->ComboBox1->setCurrentIndex(0);
    // Opening the list moves the selection to the row equal to the edit, row 1 here. Activating
    // row 0 copies that path into the edit and its file name into the tooltip.
    dlg->ComboBox1DropDown();
    EXPECT_EQ(dlg->ui->ComboBox1->currentIndex(), 1) << "the row equal to the edit";
    emit dlg->ui->ComboBox1->activated(0);
    EXPECT_EQ(dlg->ui->Edit1->text(), wav);
    EXPECT_EQ(dlg->ui->Edit1->toolTip(), "chime.wav");
    // The rows are drawn by the dialog, 18 pixels high.
    QStyleOptionViewItem option;
    // The sound list draws 18-pixel rows and the zone list 14-pixel rows.
    EXPECT_EQ(dlg->ui->ComboBox1->itemDelegate()->sizeHint(option, dlg->ui->ComboBox1->model()->index(0, 0)).height(), 18);
    EXPECT_EQ(dlg->ui->ComboBox3->itemDelegate()->sizeHint(option, dlg->ui->ComboBox3->model()->index(0, 0)).height(), 14);
}

TEST_F(OptionDlgTest, NewAlarmFileJoinsTheEndOfItsHistory)
{
    const QString newer = tmp.filePath(QStringLiteral("new.mp3"));
    ASSERT_TRUE(horalux::test::media::writeSineWav(newer, 100));
    host.alarmHistory = QStringList{wav};
    host.signalHistory = QStringList{wav};
    host.settings.soundpath = wav;
    host.settings.almpath = wav;
    ModalDriver driver;
    // onDialog runs once RunOptionDialog shows the modal dialog; here it picks a new alarm file
    // and presses OK.
    driver.onDialog([&](TOptionDlg *dlg) {
        dlg->ui->Edit2->setText(newer);
        dlg->ui->Button1->click();
    });
    // RunOptionDialog returns true for OK and false for Cancel, as the tests below also show.
    EXPECT_TRUE(OptionExchange::RunOptionDialog(host, nullptr));
    // The new path is appended after the existing one. The signal history, whose file was already
    // listed, stays as it was.
    EXPECT_EQ(host.alarmHistory, (QStringList{wav, newer}));
    EXPECT_EQ(host.signalHistory, QStringList{wav}) << "unchanged: its file was already listed";
    EXPECT_EQ(host.settings.almpath, newer);
    // The host is told when the dialog opens and when it closes.
    EXPECT_EQ(host.dialogEvents, (QStringList{"open", "closed"}));
}

TEST_F(OptionDlgTest, CancelChangesNothingButEditedHistories)
{
    host.alarmHistory = QStringList{wav};
    const ClockSettings before = host.settings;
    {
        ModalDriver driver;
        driver.onDialog([&](TOptionDlg *dlg) {
            // Changes made before Cancel are dropped: settings, applied calls and histories all
            // stay as they were.
            dlg->ui->UpDown1->SetPosition(12);
            dlg->ui->CheckBox5->setChecked(true);
            dlg->ui->Button2->click();
        });
        EXPECT_FALSE(OptionExchange::RunOptionDialog(host, nullptr));
    }
    EXPECT_EQ(host.settings.hour, before.hour);
    EXPECT_EQ(host.settings.topwnd, before.topwnd);
    EXPECT_TRUE(host.calls.isEmpty());
    EXPECT_EQ(host.alarmHistory, QStringList{wav});

    // The editor's Apply changed the histories: Cancel still hands them over.
    ModalDriver driver;
    driver.onDialog([&](TOptionDlg *dlg) {
        dlg->ui->ComboBox2->clear();
        dlg->ui->ComboBox2->addItem(QStringLiteral("/music/applied.mp3"));
        // HistoriesChanged makes RunOptionDialog take ComboBox2's rows as the alarm history, even
        // though the dialog is rejected.
        dlg->HistoriesChanged = true;
        dlg->reject();
    });
    EXPECT_FALSE(OptionExchange::RunOptionDialog(host, nullptr));
    EXPECT_EQ(host.alarmHistory, QStringList{"/music/applied.mp3"});
    EXPECT_EQ(host.settings.hour, before.hour);
}

TEST_F(OptionDlgTest, DroppedFilesQuestions)
{
    struct Case {
        const char *name;
        QList<QMessageBox::StandardButton> answers;
        bool shown;
        bool alarmSet;
    };
    // One dropped file always raises both questions. The dialog opens unless both answers are No,
    // and a Yes to the alarm question sets almpath at once.
    const Case cases[] = {
        {"no and no: the dialog is not shown", {QMessageBox::No, QMessageBox::No}, false, false},
        {"alarm yes, playlist no", {QMessageBox::Yes, QMessageBox::No}, true, true},
        {"alarm no, playlist yes", {QMessageBox::No, QMessageBox::Yes}, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OptionTestHost h;
        ModalDriver driver;
        QStringList questions;
        for (auto a : c.answers)
            driver.answer(a, &questions);
        bool shown = false;
        driver.onDialog([&](TOptionDlg *dlg) {
            shown = true;
            EXPECT_EQ(dlg->ui->Edit2->text(), c.alarmSet ? wav : QString());
            dlg->reject();
        });
        // The trailing CR LF is stripped before the path is used, as the file names in the
        // questions show.
        OptionExchange::RunOptionDialog(h, nullptr, wav + QStringLiteral("\r\n"));
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(h.settings.almpath, c.alarmSet ? wav : QString()) << "set at once, even on Cancel";
        ASSERT_EQ(questions.size(), 2);
        EXPECT_EQ(questions[0], QStringLiteral("chime.wav\nこのファイルをアラームに設定しますか？"));
        EXPECT_EQ(questions[1], QStringLiteral("chime.wav\nこのファイルを再生リストに追加しますか？"));
        EXPECT_EQ(h.dialogEvents, (QStringList{"open", "closed"}));
    }
}

TEST_F(OptionDlgTest, SeveralDroppedFilesGoToTheClipboardWithoutQuestions)
{
    auto dlg = filled();
    const QStringList paths{wav, tmp.filePath("b.mp3")};
    FileClipboard::PutFiles({});
    // Two or more files go to the clipboard without questions; an empty list is refused.
    EXPECT_TRUE(dlg->OfferDroppedFiles(paths));
    EXPECT_EQ(FileClipboard::ReadFiles(), paths);
    EXPECT_FALSE(dlg->OfferDroppedFiles({}));
    // FileMessagePaths splits on CR and LF, drops empty lines and keeps spaces inside a path.
    EXPECT_EQ(OptionExchange::FileMessagePaths(QStringLiteral("/a.mp3\r\n/b c.mp3\n\r\n/d.wav")),
              (QStringList{"/a.mp3", "/b c.mp3", "/d.wav"}));
}

TEST_F(OptionDlgTest, HelpAndClearButtons)
{
    host.settings.scdmsg = QStringLiteral("予定あり");
    auto dlg = filled();
    dlg->ui->SpeedButton10->click();
    // Help opens at the "#Option" anchor.
    EXPECT_EQ(host.helps, QStringList{"#Option"});
    dlg->ui->Button5->click();
    EXPECT_TRUE(dlg->ui->Edit3->text().isEmpty());
    EXPECT_FALSE(dlg->ui->Button8->isEnabled()) << "no editor plugged in";
}

TEST_F(OptionDlgTest, Button8OpensTheEditorOnThePageWhoseButtonIsDown)
{
    const QString alarm = tmp.filePath(QStringLiteral("alarm.wav"));
    ASSERT_TRUE(horalux::test::media::writeSineWav(alarm, 300));
    host.signalHistory = {wav};
    host.alarmHistory = {alarm};
    using Button = QToolButton *Ui::TPlayListEditor::*;
    const struct {
        const char *name;
        std::vector<Button> leftOn; // pages shown and closed before, in order
        bool dropped;               // files handed over before (they open the playlist page)
        QString caption;
        QStringList rows;
    } cases[] = {
        {"first opening: 時報 is down at start", {}, false, "時報の履歴編集 [ 1 ]", {wav}},
        {"closed on the alarm page", {&Ui::TPlayListEditor::SpeedButton4}, false, "アラームの履歴編集 [ 1 ]", {alarm}},
        {"closed on the playlist page", {&Ui::TPlayListEditor::SpeedButton5}, false, "再生リスト [ 0 ]", {}},
        {"closed on the unplayable page", {&Ui::TPlayListEditor::SpeedButton11}, false, "再生不能ファイル [ 0 ]", {}},
        {"alarm page, then 時報 again",
         {&Ui::TPlayListEditor::SpeedButton4, &Ui::TPlayListEditor::SpeedButton3}, false, "時報の履歴編集 [ 1 ]", {wav}},
        {"dropped files opened the playlist page", {}, true, "再生リスト [ 0 ]", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto dlg = filled();
        // Attach plugs the editor into this dialog, so Button8 can open it in Panel1.
        TPlayListEditor *editor = TPlayListEditor::Attach(*dlg, {tmp.filePath("play/"), nullptr});
        dlg->show();
        // Each listed page is opened, switched to and closed with Button7, so the next opening
        // starts on the page left last.
        for (Button button : c.leftOn) {
            QTest::mouseClick(dlg->ui->Button8, Qt::LeftButton);
            QTest::mouseClick(editor->ui.get()->*button, Qt::LeftButton);
            QTest::mouseClick(editor->ui->Button7, Qt::LeftButton);
        }
        // Dropped files show the editor on the playlist page; Button7 closes it again.
        if (c.dropped) {
            ASSERT_TRUE(dlg->OfferDroppedFiles({wav, tmp.filePath("b.mp3")}));
            QTest::mouseClick(editor->ui->Button7, Qt::LeftButton);
        }
        ASSERT_FALSE(dlg->ui->Panel1->isVisible());
        QTest::mouseClick(dlg->ui->Button8, Qt::LeftButton);
        EXPECT_TRUE(dlg->ui->Panel1->isVisible());
        // The caption carries the row count in brackets: one for each history here, none for the
        // empty playlist and unplayable lists.
        EXPECT_EQ(editor->model()->caption(), c.caption);
        EXPECT_EQ(editor->model()->paths(), c.rows);
    }
}

TEST_F(OptionDlgTest, BrowseReplacesTheEditWithTheChosenFile)
{
    auto dlg = filled();
    // Button4Click runs the file dialog modally, so a 10 ms timer polls for it and accepts it with
    // the chosen file from inside that event loop.
    QTimer poll;
    QString filter;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QFileDialog *fd = dlg->BrowseDialog(); fd && fd->isVisible()) {
            filter = fd->nameFilters().join(";;");
            fd->selectFile(wav);
            QMetaObject::invokeMethod(fd, "accept");
        }
    });
    poll.start();
    dlg->Button4Click();
    EXPECT_EQ(dlg->ui->Edit1->text(), wav);
    // The signal browse offers only WAV files, while the alarm browse offers a list that begins
    // with WAV and MP3.
    EXPECT_EQ(filter, QStringLiteral("ウェーブファイル(*.wav) (*.wav)"));
    dlg->Button3Click();
    EXPECT_EQ(dlg->ui->Edit2->text(), wav);
    EXPECT_TRUE(filter.startsWith(QStringLiteral("音楽ファイル(.wav.wma.mp3.rmp.mid.asf.au) (*.wav *.mp3")));
}

TEST_F(OptionDlgTest, BrowseOpensWhereItsKindWasLastChosen)
{
    // The stored sound in "stored/", another chosen from "chosen/".
    const QString stored = tmp.filePath(QStringLiteral("stored/chime.wav"));
    const QString chosen = tmp.filePath(QStringLiteral("chosen/other.wav"));
    for (const QString &f : {stored, chosen}) {
        QDir().mkpath(QFileInfo(f).absolutePath());
        ASSERT_TRUE(QFile::copy(wav, f));
    }
    host.settings.soundpath = stored;
    // One browse in a new dialog of the same run: where it opened, what it had selected.
    auto browse = [&](const QString &pick) {
        auto dlg = filled();
        QString opened, selected;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (QFileDialog *fd = dlg->BrowseDialog(); fd && fd->isVisible() && opened.isEmpty()) {
                opened = fd->directory().absolutePath();
                selected = fd->selectedFiles().value(0);
                if (pick.isEmpty()) {
                    fd->reject();
                } else {
                    fd->selectFile(pick);
                    QMetaObject::invokeMethod(fd, "accept");
                }
            }
        });
        poll.start();
        dlg->Button4Click();
        dlg->reject(); // the stored sound stays
        return std::make_pair(opened, selected);
    };
    const QString storedDir = QFileInfo(stored).absolutePath(), chosenDir = QFileInfo(chosen).absolutePath();
    // Nothing has been chosen yet this run, so the first browse opens in the stored sound's folder
    // with that sound selected.
    EXPECT_EQ(browse(chosen), std::make_pair(storedDir, stored)) << "nothing chosen this run: the stored sound's folder";
    EXPECT_EQ(host.settings.soundpath, stored);
    EXPECT_EQ(browse({}).first, chosenDir) << "the folder chosen from last, though the dialog was cancelled";
    // Signal browses leave the alarm's remembered folder empty.
    EXPECT_TRUE(host.recent.alarmSound.isEmpty()) << "the alarm's browse keeps its own folder";
    // Once the chosen folder is removed, the next browse falls back to the stored sound's folder.
    ASSERT_TRUE(QDir(chosenDir).removeRecursively());
    EXPECT_EQ(browse({}).first, storedDir) << "a folder gone since: the stored sound's again";
}

} // namespace

TEST_F(OptionDlgTest, StartupRegistrationGoesWhereThisUserCanWriteAndSaysWhenItCannot)
{
    // A file where a folder would have to be made: nobody, root included, can write below it.
    const QString blocker = tmp.filePath(QStringLiteral("blocker"));
    {
        QFile f(blocker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString writable = tmp.filePath(QStringLiteral("home-config"));
    const QString writableDirs = tmp.filePath(QStringLiteral("sys-config"));
    struct Case {
        const char *name;
        bool userFolder; // "statup"
        QString configHome, configDirs;
        QString linkFolder; // where the link is found afterwards; empty: nowhere
        QString namedFolder; // the folder the message names; empty: no message
    };
    // With statup off, the all-users autostart folder under XDG_CONFIG_DIRS is tried first, then
    // the user's under XDG_CONFIG_HOME; with it on, only the user's folder is tried. Each failure
    // case expects a message naming the last folder tried.
    const Case cases[] = {
        {"all users' folder writable", false, writable, writableDirs, writableDirs + "/autostart", {}},
        {"all users' folder refused: the user's own instead", false, writable, blocker + "/xdg",
         writable + "/autostart", {}},
        {"both refused", false, blocker + "/home", blocker + "/xdg", {}, blocker + "/home/autostart"},
        {"the user's own folder refused", true, blocker + "/home", writableDirs, {}, blocker + "/home/autostart"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        horalux::test::ScopedEnv home("XDG_CONFIG_HOME", c.configHome.toUtf8());
        horalux::test::ScopedEnv dirs("XDG_CONFIG_DIRS", c.configDirs.toUtf8());
        host.settings.statup = c.userFolder;
        auto dlg = filled();
        ASSERT_FALSE(dlg->ui->CheckBox4->isChecked());
        dlg->ui->CheckBox4->setChecked(true);
        QStringList messages;
        ModalDriver driver;
        // ModalDriver answers a failure message with OK and records its text.
        driver.answer(QMessageBox::Ok, &messages);
        OptionExchange::CopyBack(*dlg, host);

        const QString link = c.linkFolder + "/Horalux.desktop";
        if (c.linkFolder.isEmpty()) {
            // A failure gives exactly one message, naming the folder that could not be written.
            ASSERT_EQ(messages.size(), 1);
            EXPECT_TRUE(messages.first().contains(QStringLiteral("スタートアップに登録できませんでした。")))
                << qPrintable(messages.first());
            EXPECT_TRUE(messages.first().contains(c.namedFolder)) << qPrintable(messages.first());
        } else {
            EXPECT_TRUE(messages.isEmpty()) << qPrintable(messages.value(0));
            EXPECT_TRUE(QFile::exists(link)) << qPrintable(link);
        }
        // Opened again, the box shows what was really done, read from the same folder.
        auto again = filled();
        EXPECT_EQ(again->ui->CheckBox4->isChecked(), !c.linkFolder.isEmpty());
        if (!c.linkFolder.isEmpty()) {
            again->ui->CheckBox4->setChecked(false);
            OptionExchange::CopyBack(*again, host);
            EXPECT_FALSE(QFile::exists(link)) << "unticking removes it from where it was made";
        }
    }
}
