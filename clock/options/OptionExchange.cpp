/*
 * Moves the clock's settings, on/off boxes and sound histories into the dialog's controls and
 * back, and runs one complete dialog session. Fill writes every control, then calls the dialog's
 * change handlers so their rules run even where a text did not change. CopyBack reads the controls
 * into ClockSettings only after OK and then asks the host to apply them. RunOptionDialog sets the
 * order: publish the dialog to the host, fill it, offer dropped files, run it modally, copy back,
 * take back the histories, destroy it and unpublish it.
 */
#include "OptionExchange.h"

#include "ClockServices.h"
#include "ClockSettings.h"
#include "SettingsStore.h"
#include "options/OptionDlg.h"
#include "options/OptionHost.h"
#include "options/OptionRules.h"
#include "shell/ShellLink.h"
#include "platform/X11Desktop.h"
#include "ui_OptionDlg.h"

#include <QDir>
#include <QMessageBox>
#include <QRegularExpression>

namespace OptionExchange {

namespace {

const char16_t CompositingMissingHint[] = u"コンポジットマネージャーが動いていないため、このデスクトップでは透過は表示されません";

// Which Startup folder is used depends on s.statup, resolved by the shell-link helper.
int startupFolder(const ClockSettings &s, const TShellLink &link) { return link.StartupFolderFor(s.statup); }

// The Startup shortcut made or removed as the box says; a folder that refuses
// it is named in a message and the registration stays as it was.
void applyStartupBox(bool wanted, const ClockSettings &s, TShellLink &link, const QString &exe, QWidget *owner)
{
    // Both the untitled and the titled shortcut are deleted first, so registering never leaves an
    // old link beside the new one.
    const int folder = startupFolder(s, link);
    const QString title = SettingsStore::appTitle();
    link.DeleteLink(folder, exe, QString());
    link.DeleteLink(folder, exe, title);
    // Registering counts as done when CreateLink returns a non-empty path. Unregistering counts as
    // done when ChkLink no longer finds the titled link after the deletions.
    const bool done = wanted ? !link.CreateLink(exe, nullptr, folder, title, true).isEmpty()
                             : !link.ChkLink(exe, nullptr, title, folder);
    if (done)
        return;
    const QString what = wanted ? QStringLiteral("スタートアップに登録できませんでした。")
                                : QStringLiteral("スタートアップの登録を解除できませんでした。");
    // The warning shows the folder path with native separators, parented to the given owner.
    QMessageBox::warning(owner, title,
                         what + QStringLiteral("\nこのフォルダーに書き込めません:\n") +
                             QDir::toNativeSeparators(link.GetPath(folder)));
}

// Copies the item texts in list order; an empty combo box gives an empty list.
QStringList items(const QComboBox *box)
{
    QStringList list;
    for (int i = 0; i < box->count(); ++i)
        list.append(box->itemText(i));
    return list;
}

} // namespace

void Fill(TOptionDlg &dlg, TOptionHost &host)
{
    Ui::TOptionDlg &ui = *dlg.ui;
    const ClockSettings &s = host.optionSettings();

    // Needs both conditions: for example, colour depth 16 enables the box, while 8 leaves it
    // disabled whatever osLevel is.
    ui.CheckBox3->setEnabled(host.osLevel() > 1 && host.colorDepth() > 10);
    // Without a compositing manager the window's opacity shows nowhere: say so where it is chosen.
    if (host.services().desktop.compositing() == X11Desktop::Desktop::Compositing::Absent)
        ui.CheckBox3->setToolTip(QString::fromUtf16(CompositingMissingHint));
    ui.RadioGroup1->setEnabled(host.speechLoaded());

    // In the store's order; the track bar before the translucency box, so
    // that the box's preview already uses the stored alpha.
    ui.CheckBox1->setChecked(host.alarmBox());
    ui.CheckBox2->setChecked(host.timeSignalBox());
    ui.CheckBox14->setChecked(s.beepSw);
    ui.UpDown1->SetPosition(s.hour);
    ui.UpDown2->SetPosition(s.min);
    ui.NewTrackBar1->setValue(s.analve);
    ui.UpDown4->SetPosition(s.hidestop);
    ui.CheckBox3->setChecked(s.layered);
    ui.CheckBox6->setChecked(s.wndsll);
    ui.Edit1->setText(s.soundpath);
    ui.Edit2->setText(s.almpath);
    ui.CheckBox5->setChecked(s.topwnd);
    ui.CheckBox8->setChecked(s.day);
    ui.CheckBox7->setChecked(s.lang);
    ui.Edit3->setText(s.scdmsg);
    // Each box reflects one bit of keyhot; CopyBack rebuilds keyhot from just these two bits.
    ui.CtrlChkBox->setChecked(s.keyhot & ClockSettings::ReleaseCtrl);
    ui.AltChkBox->setChecked(s.keyhot & ClockSettings::ReleaseAlt);
    // jhotype is used directly as the button index, 0 meaning no voice.
    dlg.SetRadioGroup1Index(s.jhotype);
    ui.UpDown5->SetPosition(s.timemax);
    ui.UpDown6->SetPosition(s.slutim);
    // The titlebar bit field is split into the seven boxes; CopyBack recombines them with
    // titlebarBits.
    const OptionRules::TitleBoxes t = OptionRules::titleBoxesOf(s.titlebar);
    ui.CheckBox13->setChecked(t.showInfo);
    ui.CheckBox15->setChecked(t.noTitle);
    ui.CheckBox16->setChecked(t.worldTimes);
    ui.CheckBox17->setChecked(t.alarm);
    ui.CheckBox18->setChecked(t.era);
    ui.CheckBox19->setChecked(t.elapsed);
    ui.CheckBox20->setChecked(t.topMost);
    ui.CheckBox21->setChecked(s.szmg);
    // A stored size that is not in the list selects nothing.
    ui.ComboBox5->setCurrentIndex(ui.ComboBox5->findText(QString::number(s.tFontsize)));

    dlg.City1Zone = s.zone1;
    dlg.City2Zone = s.zone2;
    // The stored byte records are decoded here, and a city's box is ticked unless its record is
    // off.
    dlg.City1Record = CityRecord::fromBytes(s.tzi1);
    dlg.City2Record = CityRecord::fromBytes(s.tzi2);
    ui.CheckBox9->setChecked(!dlg.City1Record.isOff());
    ui.CheckBox10->setChecked(!dlg.City2Record.isOff());

    // Cleared first, so the histories replace any items already in the lists instead of being
    // appended to them.
    ui.ComboBox1->clear();
    ui.ComboBox1->addItems(host.signalSoundHistory());
    ui.ComboBox2->clear();
    ui.ComboBox2->addItems(host.alarmSoundHistory());

    // Remembered so that CopyBack touches the shortcut only when the user changed this box.
    dlg.StartupShown = host.shellLink().ChkLink(host.executablePath(), nullptr, SettingsStore::appTitle(),
                                                startupFolder(s, host.shellLink()));
    ui.CheckBox4->setChecked(dlg.StartupShown);

    // Texts that were already what they are now gave no change: run the rules.
    dlg.Edit1Change();
    dlg.Edit2Change();
    dlg.HourEditChange();
    dlg.Edit4Change();
    // Runs last, after all title boxes hold their stored values.
    dlg.CheckBox13Click();
}

void CopyBack(const TOptionDlg &dlg, TOptionHost &host)
{
    const Ui::TOptionDlg &ui = *dlg.ui;
    ClockSettings &s = host.optionSettings();

    s.hour = ui.UpDown1->Position();
    s.min = ui.UpDown2->Position();
    // The dialog's parent owns any failure warning.
    if (ui.CheckBox4->isChecked() != dlg.StartupShown)
        applyStartupBox(ui.CheckBox4->isChecked(), s, host.shellLink(), host.executablePath(), dlg.parentWidget());
    s.timeSignal = ui.CheckBox2->isChecked();
    // The setting and the clock's own box are kept equal.
    host.setTimeSignalBox(s.timeSignal);
    s.jhotype = dlg.RadioGroup1Index();
    s.soundpath = ui.Edit1->text();
    s.alarmSw = ui.CheckBox1->isChecked();
    host.setAlarmBox(s.alarmSw);
    s.almpath = ui.Edit2->text();
    s.beepSw = ui.CheckBox14->isChecked();
    s.layered = ui.CheckBox3->isChecked();
    s.wndsll = ui.CheckBox6->isChecked();
    s.analve = ui.NewTrackBar1->value();
    s.hidestop = ui.UpDown4->Position();
    s.topwnd = ui.CheckBox5->isChecked();
    s.day = ui.CheckBox8->isChecked();
    s.lang = ui.CheckBox7->isChecked();
    // Only these two bits survive: for example, with just Alt ticked, keyhot becomes ReleaseAlt
    // alone.
    s.keyhot = (ui.CtrlChkBox->isChecked() ? ClockSettings::ReleaseCtrl : 0) |
               (ui.AltChkBox->isChecked() ? ClockSettings::ReleaseAlt : 0);
    s.scdmsg = ui.Edit3->text();
    s.szmg = ui.CheckBox21->isChecked();
    s.zone1 = dlg.City1Zone;
    s.zone2 = dlg.City2Zone;
    s.tzi1 = dlg.City1Record.toBytes();
    s.tzi2 = dlg.City2Record.toBytes();
    s.timemax = ui.UpDown5->Position();
    s.slutim = ui.UpDown6->Position();
    // Index −1 (a stored size that was not in the list and was never re-chosen) keeps the old size
    // and leaves the title strip alone.
    if (ui.ComboBox5->currentIndex() >= 0) {
        s.tFontsize = ui.ComboBox5->currentText().toInt();
        host.applyTitleStripFontSize(s.tFontsize);
    }
    OptionRules::TitleBoxes t;
    t.showInfo = ui.CheckBox13->isChecked();
    t.noTitle = ui.CheckBox15->isChecked();
    t.worldTimes = ui.CheckBox16->isChecked();
    t.alarm = ui.CheckBox17->isChecked();
    t.era = ui.CheckBox18->isChecked();
    t.elapsed = ui.CheckBox19->isChecked();
    t.topMost = ui.CheckBox20->isChecked();
    s.titlebar = OptionRules::titlebarBits(t);

    // The top-most rule is forced when the TitleShowInfo bit is clear.
    host.applyTopMostRule(!(s.titlebar & ClockSettings::TitleShowInfo));
    host.applyCityLayout();
    host.refreshCountTimerHint();
    host.reapplySchemeAndRedraw();
}

void TakeBackHistories(const TOptionDlg &dlg, TOptionHost &host)
{
    // RunOptionDialog calls this after Cancel too, so histories changed by the editor's Apply
    // still come back.
    if (!dlg.HistoriesChanged)
        return;
    host.signalSoundHistory() = items(dlg.ui->ComboBox1);
    host.alarmSoundHistory() = items(dlg.ui->ComboBox2);
}

QStringList FileMessagePaths(const QString &text)
{
    // CR LF is tried before the single characters, so "a\r\nb" splits into "a" and "b" with no
    // empty piece between them.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    QStringList paths = text.split(lineEnd, Qt::SkipEmptyParts);
    // SkipEmptyParts drops only truly empty lines; lines of blanks such as "  " are removed here.
    paths.removeIf([](const QString &p) { return p.trimmed().isEmpty(); });
    return paths;
}

bool RunOptionDialog(TOptionHost &host, QWidget *owner, const QString &fileMessage)
{
    auto dlg = std::make_unique<TOptionDlg>(host, owner);
    // The host learns of the dialog before it is filled or shown.
    host.optionDialogChanged(dlg.get());
    Fill(*dlg, host);
    bool show = true;
    if (!fileMessage.isEmpty())
        show = dlg->OfferDroppedFiles(FileMessagePaths(fileMessage));
    // When the offer declines to show the dialog, exec is never called and the result is false.
    const bool ok = show && dlg->exec() == QDialog::Accepted;
    if (ok)
        CopyBack(*dlg, host);
    // Runs whatever the outcome.
    TakeBackHistories(*dlg, host);
    // The dialog is destroyed before the host is told it is gone.
    dlg.reset();
    host.optionDialogChanged(nullptr);
    return ok;
}

} // namespace OptionExchange
