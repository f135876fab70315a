#pragma once

#include "options/TimeZones.h"

#include <QDialog>
#include <QStringList>

#include <memory>

class QButtonGroup;
class QFileDialog;
class TOptionHost;
namespace Ui {
class TOptionDlg;
}

// The playlist and history editor that fills Panel1 of the dialog. It is
// built on its own and plugged in with SetEditor; without one, Button8
// stays disabled and dropped files are only put on the clipboard.
class TOptionEditor {
public:
    enum Page { SignalPage, AlarmPage, PlaylistPage, UnplayablePage };
    virtual ~TOptionEditor() = default;
    // Shows the panel over the dialog on a page.
    virtual void OpenPanel(Page page) = 0;
    // The page whose selector button is down (the one last shown).
    virtual Page PageDown() const = 0;
    // Appends paths to the rows of the playlist page (the adding rules).
    virtual void AddPathsToPlaylist(const QStringList &paths) = 0;
    // The dialog is being shown: refill the playlist chooser.
    virtual void DialogShown() = 0;
    // The alarm player has a sound open: the trial button reads "■", else "♪".
    virtual void ShowTrialState(bool alarmOpen) = 0;
};

// The modal settings window "設定". Its controls keep the names of the
// layout (ui->CheckBox2, ui->HourEdit, …); filling it from the settings and
// copying it back are in OptionExchange.h.
class TOptionDlg : public QDialog {
    Q_OBJECT
public:
    static inline const QString MusicFileFilter = QStringLiteral(
        "音楽ファイル(.wav.wma.mp3.rmp.mid.asf.au)|*.wav;*.mp3;*.rmp;*.wma;*.mid;*.midi;*.rmi;*.au;*.asf");
    static inline const QString VideoFileFilter =
        QStringLiteral("動画ファイル(.mpg.mp2.m2p.avi.wmv.vg2)|*.mpg;*.mpeg;*.mp2;*.m2p;*.avi;*.wmv;*.vg2");
    static inline const QString WaveFileFilter = QStringLiteral("ウェーブファイル(*.wav)|*.wav");
    static constexpr int ClientWidth = 635;
    static constexpr int ClientHeight = 533;

    explicit TOptionDlg(TOptionHost &host, QWidget *owner = nullptr);
    ~TOptionDlg() override;

    std::unique_ptr<Ui::TOptionDlg> ui;

    QStringList ScratchList;
    QString AllowedExtensions;
    QString TimeZonesKeyPath;
    // True from construction until the window is shown: the minutes-later
    // rule then stays quiet.
    bool Preparing = true;
    // Set by OK when a new sound file joined a history, or by the editor's
    // Apply; the clock then takes both histories back.
    bool HistoriesChanged = false;
    QString City1Zone;
    QString City2Zone;
    CityRecord City1Record = CityRecord::noCity();
    CityRecord City2Record = CityRecord::noCity();
    // Whether the Startup shortcut existed when the dialog was filled.
    bool StartupShown = false;

    TOptionHost &host() const { return m_host; }
    void SetEditor(TOptionEditor *editor);
    TOptionEditor *Editor() const { return m_editor; }

    // "音声（分）": 0 none, 1..7 the intervals.
    int RadioGroup1Index() const;
    void SetRadioGroup1Index(int index);

    // Files handed to the clock from outside: asks what to do with one file,
    // or offers several to the playlist. True when the dialog is to be shown.
    bool OfferDroppedFiles(const QStringList &paths);

    // Handlers, named as the layout's events.
    void FormShow();
    void Edit1Change();
    void Edit2Change();
    void ComboBox1DropDown();
    void ComboBox2DropDown();
    void Button4Click();
    void Button3Click();
    void Button5Click();
    void SpeedButton2Click();
    void SpeedButton1Click();
    void HourEditChange();
    void PrsMinEditChange();
    void CheckBox3Click();
    void NewTrackBar1Change();
    void CheckBox13Click();
    void Edit4Change();
    void DateTimePicker1Change();
    void CheckBox9Click();
    void CheckBox10Click();
    void ComboBox3Change();
    void ComboBox4Change();
    void SpeedButton10Click();
    void Button8Click();
    void Button1Click();

    // What the tick tells the trial buttons while the dialog is open:
    // SpeedButton2 " 停止" while a time-signal sound plays, SpeedButton1 (and
    // the editor's play button) while the alarm player has a sound open.
    static inline const QString TrialStopCaption = QStringLiteral(" 停止");
    static inline const QString TrialFileCaption = QStringLiteral("ファイル");
    void ShowSignalTestState(bool soundPlaying);
    void ShowAlarmTestState(bool alarmOpen);

    // The file dialog of a browse button while it is open (tests drive it).
    QFileDialog *BrowseDialog() const { return m_browse; }

protected:
    void showEvent(QShowEvent *event) override;
    // Cancel takes back a playlist choice whose file was never written.
    void done(int result) override;

private:
    void soundEditChanged(class QLineEdit *edit);
    void selectMatchingItem(class QComboBox *box, const QString &text);
    bool browse(class QLineEdit *edit, const QString &filter, QString &lastFolder);
    void updateCityPreviews(const QTime &alarm);
    void layeredPreview();
    void cityBoxRule(int city);
    void zoneChosen(int city);
    void readCityForOk(int city);

    TOptionHost &m_host;
    TOptionEditor *m_editor = nullptr;
    QButtonGroup *m_radioGroup = nullptr;
    QFileDialog *m_browse = nullptr;
    bool m_reportingError = false;
    QString m_playpathAtOpen;
};
