/*
 * The options dialog builds its extra widgets, fills the zone lists and connects every control.
 * Some handlers preview an effect at once through TOptionHost: translucency, trial sounds and city
 * times. The dialog keeps the other choices in its widgets and fields until OK. FormShow runs on
 * each show the program starts (not on a spontaneous show), clears Preparing and selects the
 * stored zones. Button1Click adds new sound paths to the history boxes and reads both city records
 * before accepting, and done() restores playpath on Cancel when it points at no file. An optional
 * TOptionEditor, set with SetEditor, hears of shows, trials and dropped files and opens its panel.
 */
#include "OptionDlg.h"

#include "ClockSettings.h"
#include "FaceDrawing.h"
#include "SettingsStore.h"
#include "ClockServices.h"
#include "TimeSource.h"
#include "media/Dx8Player.h"
#include "options/FileClipboard.h"
#include "options/OptionHost.h"
#include "options/OptionRules.h"
#include "options/PathRules.h"
#include "platform/SystemSound.h"
#include "ui_OptionDlg.h"

#include <QButtonGroup>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPainter>
#include <QRadioButton>
#include <QShowEvent>
#include <QScreen>
#include <QStyledItemDelegate>

namespace {

const QColor kNavy(0, 0, 128);
const QColor kMissingFile(255, 230, 230);

// Font substitutions are registered before each font is built, and the size is given in pixels.
QFont gothic(int pixels, bool bold = false)
{
    FaceDrawing::registerFontSubstitutions();
    QFont f(QStringLiteral("ＭＳ Ｐゴシック"));
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

// The shell's small icon of a sound file; for a missing file the icon of its
// kind, and a folder for a path without extension.
QIcon soundFileIcon(const QString &path)
{
    // One provider, built on first use and reused on every call.
    static QFileIconProvider provider;
    const QFileInfo info(path);
    // An existing file gets its own icon. Otherwise the lookup falls back in turn: a folder for a
    // path without an extension, then the theme icon for the type, then the generic icon for the
    // type, then a plain file icon.
    if (info.isFile())
        return provider.icon(info);
    if (PathRules::extensionOf(path).isEmpty())
        return provider.icon(QFileIconProvider::Folder);
    // MatchExtension judges by name alone, since the file is not there to read.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
    return icon.isNull() ? provider.icon(QFileIconProvider::File) : icon;
}

// Rows of the sound-file boxes: icon and file name, 18 pixels high.
class SoundRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The whole row is filled navy when selected. A 16x16 icon sits 2 pixels in, and the text
    // starts at 23. The item holds the full path, but only the file name is drawn.
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        const QRect r = option.rect;
        p->save();
        p->fillRect(r, selected ? kNavy : option.palette.color(QPalette::Base));
        const QString path = index.data(Qt::DisplayRole).toString();
        soundFileIcon(path).paint(p, QRect(r.left() + 2, r.top() + 1, 16, 16));
        p->setPen(selected ? QColor(Qt::white) : option.palette.color(QPalette::Text));
        p->setFont(option.font);
        p->drawText(QRect(r.left() + 23, r.top() + 3, r.width() - 23, r.height() - 3),
                    Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, QFileInfo(path).fileName());
        p->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The width comes from the base delegate, and the height is fixed.
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), 18);
    }
};

// Rows of the zone boxes: the long display name, 14 pixels high.
class ZoneRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Draws the item's display text, 3 pixels in, with the same selection colours as the sound
    // rows.
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        const QRect r = option.rect;
        p->save();
        p->fillRect(r, selected ? kNavy : option.palette.color(QPalette::Base));
        p->setPen(selected ? QColor(Qt::white) : option.palette.color(QPalette::Text));
        p->setFont(option.font);
        p->drawText(QRect(r.left() + 3, r.top() + 1, r.width() - 3, r.height() - 1),
                    Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, index.data(Qt::DisplayRole).toString());
        p->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), 14);
    }
};

QString appTitle() { return SettingsStore::appTitle(); }

void setColour(QWidget *w, QPalette::ColorRole role, const QColor &c)
{
    // The palette is copied, changed and set back whole, since a widget's palette is assigned as
    // one value.
    QPalette pal = w->palette();
    pal.setColor(role, c);
    w->setPalette(pal);
}

} // namespace

// m_playpathAtOpen keeps playpath as it was at opening, for done() to restore.
TOptionDlg::TOptionDlg(TOptionHost &host, QWidget *owner)
    : QDialog(owner), ui(std::make_unique<Ui::TOptionDlg>()), m_host(host),
      m_playpathAtOpen(host.optionSettings().playpath)
{
    setFont(gothic(12));
    ui->setupUi(this);
    setObjectName(QStringLiteral("OptionDlg"));
    // Fixed dialog border, on top of other windows.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(ClientWidth, ClientHeight);

    // Preparing stays true until FormShow. PrsMinEditChange ignores changes while it holds, so
    // filling the edits before the dialog shows does not move the alarm time.
    Preparing = true;
    HistoriesChanged = false;
    TimeZonesKeyPath = TimeZones::TimeZonesKeyPath();

    // The editor panel lies hidden over the whole client area.
    ui->Panel1->setGeometry(0, 0, ClientWidth, ClientHeight);
    ui->Panel1->hide();
    // Stays disabled until SetEditor is given an editor.
    ui->Button8->setEnabled(false);

    ui->SpeedButton1->setIcon(QIcon(m_host.glyph(0)));
    ui->SpeedButton2->setIcon(QIcon(m_host.glyph(0)));
    ui->SpeedButton10->setIcon(QIcon(m_host.glyph(2)));

    // "音声（分）": eight items in eight columns.
    m_radioGroup = new QButtonGroup(this);
    // The button ids 0 to 7 equal the item positions, so RadioGroup1Index returns a position, and
    // 0 is the first item, checked by default.
    auto *radios = new QHBoxLayout(ui->RadioGroup1);
    radios->setContentsMargins(6, 0, 4, 2);
    radios->setSpacing(2);
    const QStringList items{QStringLiteral("なし"), QStringLiteral("1"),  QStringLiteral("5"),
                            QStringLiteral("10"),   QStringLiteral("15"), QStringLiteral("20"),
                            QStringLiteral("30"),   QStringLiteral("60")};
    for (int i = 0; i < items.size(); ++i) {
        auto *radio = new QRadioButton(items[i], ui->RadioGroup1);
        radio->setObjectName(QStringLiteral("RadioGroup1_%1").arg(i));
        m_radioGroup->addButton(radio, i);
        radios->addWidget(radio);
    }
    m_radioGroup->button(0)->setChecked(true);

    // Up-downs and their edits.
    ui->UpDown1->SetAssociate(ui->HourEdit);
    // Each up-down is associated with its edit through SetAssociate.
    ui->UpDown2->SetAssociate(ui->MinEdit);
    ui->UpDown3->SetAssociate(ui->PrsMinEdit);
    ui->UpDown4->SetAssociate(ui->Edit29);
    ui->UpDown5->SetAssociate(ui->Edit4);
    ui->UpDown6->SetAssociate(ui->Edit5);
    ui->HourEdit->setFont(gothic(15, true));
    ui->MinEdit->setFont(gothic(15, true));
    ui->Label5->setFont(gothic(16, true));
    setColour(ui->Label5, QPalette::WindowText, Qt::blue);
    ui->DateTimePicker1->setFont(gothic(12, true));
    ui->Panel5->setFont(gothic(12, true));
    setColour(ui->Panel5, QPalette::WindowText, Qt::blue);

    // Sound-file boxes: only the arrow of the box shows beside the edit.
    for (QComboBox *box : {static_cast<QComboBox *>(ui->ComboBox1), static_cast<QComboBox *>(ui->ComboBox2)}) {
        box->setItemDelegate(new SoundRowDelegate(box));
        box->setMaxVisibleItems(12);
    }
    // The edits are raised over their combo boxes, so only the arrows show. Filling the background
    // lets the missing-file tint paint.
    ui->Edit1->raise();
    ui->Edit2->raise();
    ui->Edit1->setAutoFillBackground(true);
    ui->Edit2->setAutoFillBackground(true);

    // World-clock boxes.
    const QStringList zones = TimeZones::FillZoneLists(m_host.localMachine());
    for (QComboBox *box : {static_cast<QComboBox *>(ui->ComboBox3), static_cast<QComboBox *>(ui->ComboBox4)}) {
        box->setFont(gothic(13));
        box->setItemDelegate(new ZoneRowDelegate(box));
        box->setMaxVisibleItems(16);
        for (const QString &entry : zones)
            box->addItem(TimeZones::ZoneDisplayName(entry, false), entry);
        box->setCurrentIndex(-1);
    }

    // The translucency bar draws a plain line although its selection covers
    // the whole range.
    ui->NewTrackBar1->SetBarStyle(TNewTrackBar::styLine);
    // A selection from 30 to 255 with a page step of 15.
    ui->NewTrackBar1->SetSelStart(30);
    ui->NewTrackBar1->SetSelEnd(255);
    ui->NewTrackBar1->setPageStep(15);

    connect(ui->Edit1, &QLineEdit::textChanged, this, &TOptionDlg::Edit1Change);
    connect(ui->Edit2, &QLineEdit::textChanged, this, &TOptionDlg::Edit2Change);
    connect(ui->ComboBox1, &TDropDownComboBox::DropDown, this, &TOptionDlg::ComboBox1DropDown);
    connect(ui->ComboBox2, &TDropDownComboBox::DropDown, this, &TOptionDlg::ComboBox2DropDown);
    // activated fires only on the user's choice. The chosen path goes into the edit, and that
    // edit's textChanged then retints it.
    connect(ui->ComboBox1, &QComboBox::activated, this, [this](int i) { ui->Edit1->setText(ui->ComboBox1->itemText(i)); });
    connect(ui->ComboBox2, &QComboBox::activated, this, [this](int i) { ui->Edit2->setText(ui->ComboBox2->itemText(i)); });
    connect(ui->Button4, &QPushButton::clicked, this, &TOptionDlg::Button4Click);
    connect(ui->Button3, &QPushButton::clicked, this, &TOptionDlg::Button3Click);
    connect(ui->Button5, &QPushButton::clicked, this, &TOptionDlg::Button5Click);
    connect(ui->SpeedButton2, &QToolButton::clicked, this, &TOptionDlg::SpeedButton2Click);
    connect(ui->SpeedButton1, &QToolButton::clicked, this, &TOptionDlg::SpeedButton1Click);
    connect(ui->HourEdit, &QLineEdit::textChanged, this, &TOptionDlg::HourEditChange);
    // Both the hour edit and the minute edit run the same handler.
    connect(ui->MinEdit, &QLineEdit::textChanged, this, &TOptionDlg::HourEditChange);
    connect(ui->PrsMinEdit, &QLineEdit::textChanged, this, &TOptionDlg::PrsMinEditChange);
    connect(ui->CheckBox3, &QCheckBox::toggled, this, &TOptionDlg::CheckBox3Click);
    connect(ui->NewTrackBar1, &QSlider::valueChanged, this, &TOptionDlg::NewTrackBar1Change);
    connect(ui->CheckBox13, &QCheckBox::toggled, this, &TOptionDlg::CheckBox13Click);
    connect(ui->Edit4, &QLineEdit::textChanged, this, &TOptionDlg::Edit4Change);
    connect(ui->DateTimePicker1, &QTimeEdit::timeChanged, this, &TOptionDlg::DateTimePicker1Change);
    connect(ui->CheckBox9, &QCheckBox::toggled, this, &TOptionDlg::CheckBox9Click);
    connect(ui->CheckBox10, &QCheckBox::toggled, this, &TOptionDlg::CheckBox10Click);
    // activated rather than currentIndexChanged, so FormShow's setCurrentIndex calls do not
    // trigger zoneChosen; FormShow calls it itself.
    connect(ui->ComboBox3, &QComboBox::activated, this, &TOptionDlg::ComboBox3Change);
    connect(ui->ComboBox4, &QComboBox::activated, this, &TOptionDlg::ComboBox4Change);
    connect(ui->SpeedButton10, &QToolButton::clicked, this, &TOptionDlg::SpeedButton10Click);
    connect(ui->Button8, &QPushButton::clicked, this, &TOptionDlg::Button8Click);
    connect(ui->Button1, &QPushButton::clicked, this, &TOptionDlg::Button1Click);
    // Cancel goes through reject() and so through done().
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
}

TOptionDlg::~TOptionDlg() = default;

void TOptionDlg::SetEditor(TOptionEditor *editor)
{
    m_editor = editor;
    ui->Button8->setEnabled(editor != nullptr);
}

// checkedId gives -1 when no button is checked.
int TOptionDlg::RadioGroup1Index() const { return m_radioGroup->checkedId(); }

void TOptionDlg::SetRadioGroup1Index(int index)
{
    // An index with no button is ignored.
    if (QAbstractButton *b = m_radioGroup->button(index))
        b->setChecked(true);
}

void TOptionDlg::showEvent(QShowEvent *event)
{
    // Spontaneous shows come from the window system, for example on restore. Only a show the
    // program starts centres the dialog, on its parent's screen or else the primary screen, and
    // runs FormShow.
    if (!event->spontaneous()) {
        // Centred on the screen.
        if (const QScreen *screen = (parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen()))
            move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
        FormShow();
    }
    QDialog::showEvent(event);
}

void TOptionDlg::FormShow()
{
    // The City entries bind by reference to the members.
    Preparing = false;
    struct City {
        QComboBox *box;
        QCheckBox *on;
        QCheckBox *summer;
        const QString &zone;
        const CityRecord &record;
        int n;
    };
    for (const City &c : {City{ui->ComboBox3, ui->CheckBox9, ui->CheckBox11, City1Zone, City1Record, 1},
                          City{ui->ComboBox4, ui->CheckBox10, ui->CheckBox12, City2Zone, City2Record, 2}}) {
        // An entry that has left the list selects nothing and stays as stored.
        const int row = c.zone.isEmpty() ? -1 : c.box->findData(c.zone);
        c.box->setCurrentIndex(row);
        // The summer box is set after zoneChosen, because zoneChosen may uncheck a box it has
        // hidden.
        if (row >= 0 && c.on->isChecked()) {
            zoneChosen(c.n);
            c.summer->setChecked(c.record.summerTimeOn());
        }
    }
    // The editor is told only after both cities are in place.
    if (m_editor)
        m_editor->DialogShown();
}

// Sound-file boxes ---------------------------------------------------------

void TOptionDlg::soundEditChanged(QLineEdit *edit)
{
    // The tooltip shows the file name. The background turns pink for any text that is not an
    // existing file, empty text included.
    const QString text = edit->text();
    edit->setToolTip(QFileInfo(text).fileName());
    QPalette pal = edit->palette();
    pal.setColor(QPalette::Base, QFileInfo(text).isFile() ? palette().color(QPalette::Base) : kMissingFile);
    edit->setPalette(pal);
}

void TOptionDlg::Edit1Change() { soundEditChanged(ui->Edit1); }
void TOptionDlg::Edit2Change() { soundEditChanged(ui->Edit2); }

void TOptionDlg::selectMatchingItem(QComboBox *box, const QString &text)
{
    // Only an exact, case-sensitive match is selected; otherwise the selection stays as it was.
    const int i = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (i >= 0)
        box->setCurrentIndex(i);
}

void TOptionDlg::ComboBox1DropDown() { selectMatchingItem(ui->ComboBox1, ui->Edit1->text()); }
void TOptionDlg::ComboBox2DropDown() { selectMatchingItem(ui->ComboBox2, ui->Edit2->text()); }

bool TOptionDlg::browse(QLineEdit *edit, const QString &filter, QString &lastFolder)
{
    // A stack dialog, so m_browse points at it only while exec() runs and is cleared right after.
    QFileDialog dialog(this);
    dialog.setObjectName(QStringLiteral("BrowseDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ReadOnly, false);
    dialog.setSizeGripEnabled(true);
    dialog.setNameFilter(OptionRules::qtFileFilter(filter));
    // Where a file of this kind was last chosen this run; before that, the
    // folder of the file in the box (the stored choice).
    const QFileInfo current(edit->text());
    const QString folder =
        OptionRules::dialogFolder({lastFolder, edit->text().isEmpty() ? QString() : current.absolutePath()});
    // The file is preselected only when the folder chosen is the file's own folder.
    if (!folder.isEmpty()) {
        dialog.setDirectory(folder);
        if (!edit->text().isEmpty() && QDir(folder) == current.absoluteDir())
            dialog.selectFile(current.fileName());
    }
    m_browse = &dialog;
    const bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    m_browse = nullptr;
    // lastFolder refers into the host's recentFolders, so the folder of the chosen file carries
    // over to the next browse this run. A cancelled browse leaves it unchanged.
    if (chosen) {
        const QString file = dialog.selectedFiles().constFirst();
        edit->setText(file);
        lastFolder = QFileInfo(file).absolutePath();
    }
    return chosen;
}

// Each browse passes its own filter and its own remembered folder, so the two sound kinds keep
// separate last folders.
void TOptionDlg::Button4Click() { browse(ui->Edit1, WaveFileFilter, m_host.recentFolders().signalSound); }
void TOptionDlg::Button3Click() { browse(ui->Edit2, MusicFileFilter, m_host.recentFolders().alarmSound); }
void TOptionDlg::Button5Click() { ui->Edit3->clear(); }

// Trials -------------------------------------------------------------------

void TOptionDlg::SpeedButton2Click()
{
    // A chosen voice interval (index above 0) makes the trial speak the current time instead of
    // playing the file.
    if (RadioGroup1Index() > 0) {
        const QTime now = m_host.services().time.now().time();
        m_host.speakTime(now.hour(), now.minute());
        return;
    }
    const QString file = ui->Edit1->text();
    // Missing files and empty text are ignored.
    if (!QFileInfo(file).isFile())
        return;
    horalux::platform::SoundOutput &sound = m_host.services().sound;
    // Without interrupting a sound in progress; a second press stops it.
    if (!sound.play(file, horalux::platform::SoundOutput::Async | horalux::platform::SoundOutput::NoStop))
        sound.stop();
}

void TOptionDlg::SpeedButton1Click()
{
    TDx8Player &player = m_host.alarmPlayer();
    if (player.GetMode() == 2) {
        player.Dx8Close();
        return;
    }
    const QString file = ui->Edit2->text();
    if (!QFileInfo(file).isFile())
        return;
    // Play() runs only if Open() succeeds.
    if (player.Open(file, true))
        player.Play();
}

void TOptionDlg::ShowSignalTestState(bool soundPlaying)
{
    const QString &caption = soundPlaying ? TrialStopCaption : TrialFileCaption;
    // Set each tick: only a change is passed on, so the button is not relaid ten times a second.
    if (ui->SpeedButton2->text() != caption)
        ui->SpeedButton2->setText(caption);
}

void TOptionDlg::ShowAlarmTestState(bool alarmOpen)
{
    const QString &caption = alarmOpen ? TrialStopCaption : TrialFileCaption;
    if (ui->SpeedButton1->text() != caption)
        ui->SpeedButton1->setText(caption);
    // The editor receives the same trial state.
    if (m_editor)
        m_editor->ShowTrialState(alarmOpen);
}

// Alarm time ---------------------------------------------------------------

void TOptionDlg::HourEditChange()
{
    // The 12-hour label is updated first, even when the time turns out to be invalid.
    ui->Label5->setText(OptionRules::twelveHourText(ui->UpDown1->Position(), ui->UpDown2->Position()));
    const QTime alarm = OptionRules::alarmTimeOfTexts(ui->HourEdit->text(), ui->MinEdit->text());
    if (!alarm.isValid()) {
        // As a failed time conversion: reported, previews kept.
        if (m_reportingError)
            return;
        m_reportingError = true;
        const QString text = ui->HourEdit->text() + QLatin1Char(':') + ui->MinEdit->text();
        QMessageBox box(QMessageBox::Critical, appTitle(),
                        QStringLiteral("'%1' は正しい時刻ではありません").arg(text), QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("ConversionError"));
        box.exec();
        m_reportingError = false;
        return;
    }
    updateCityPreviews(alarm);
}

void TOptionDlg::updateCityPreviews(const QTime &alarm)
{
    // The clock's present cities, not the dialog's pending choice.
    const ClockSettings &s = m_host.optionSettings();
    // Today's date with the alarm time, so each city's time is worked out for that moment.
    const QDateTime when(m_host.services().time.now().date(), alarm);
    const OptionRules::CityPreview p1 = OptionRules::cityPreview(s.zone1, s.tzi1, when);
    const OptionRules::CityPreview p2 = OptionRules::cityPreview(s.zone2, s.tzi2, when);
    ui->Panel3->setText(p1.text);
    ui->Panel3->setToolTip(p1.hint);
    ui->Panel4->setText(p2.text);
    ui->Panel4->setToolTip(p2.hint);
}

void TOptionDlg::PrsMinEditChange()
{
    if (Preparing)
        return;
    // Sets the alarm edits to the time UpDown3's minutes from now.
    const QTime later = OptionRules::minutesLater(m_host.services().time.now(), ui->UpDown3->Position());
    ui->UpDown1->SetPosition(later.hour());
    ui->UpDown2->SetPosition(later.minute());
}

// Translucency -------------------------------------------------------------

void TOptionDlg::CheckBox3Click()
{
    // A checked but disabled box counts as off. CheckBox6 then follows the bar's enabled state.
    const bool on = ui->CheckBox3->isChecked() && ui->CheckBox3->isEnabled();
    ui->NewTrackBar1->setEnabled(on);
    ui->CheckBox6->setEnabled(ui->NewTrackBar1->isEnabled());
    layeredPreview();
}

void TOptionDlg::NewTrackBar1Change() { layeredPreview(); }

void TOptionDlg::layeredPreview()
{
    // Click-through is left to the settings after OK.
    if (ui->CheckBox3->isChecked())
        m_host.setLayeredAttributes(ui->NewTrackBar1->value(), false, true);
    else
        m_host.setLayeredAttributes(255, false, false);
}

// Title strip --------------------------------------------------------------

void TOptionDlg::CheckBox13Click()
{
    const bool on = ui->CheckBox13->isChecked();
    // The six strip options are usable only while CheckBox13 is checked.
    for (QCheckBox *b : {ui->CheckBox15, ui->CheckBox16, ui->CheckBox17, ui->CheckBox18, ui->CheckBox19, ui->CheckBox20})
        b->setEnabled(on);
}

// Count timer --------------------------------------------------------------

void TOptionDlg::Edit4Change()
{
    const int s = ui->UpDown5->Position();
    {
        // Setting the picker is not a change by the user.
        const QSignalBlocker quiet(ui->DateTimePicker1);
        // Seconds become hours, minutes and seconds: 3725 gives 1:02:05. The blocker keeps
        // DateTimePicker1Change from writing the value back into UpDown5.
        ui->DateTimePicker1->setTime(QTime(s / 3600, s % 3600 / 60, s % 60));
    }
    ui->Panel5->setText(OptionRules::durationWords(s));
}

void TOptionDlg::DateTimePicker1Change()
{
    // The picked time goes back into the count as seconds, and the words follow the up-down's
    // position.
    ui->UpDown5->SetPosition(OptionRules::pickedSeconds(ui->DateTimePicker1->time()));
    ui->Panel5->setText(OptionRules::durationWords(ui->UpDown5->Position()));
}

// World clock --------------------------------------------------------------

void TOptionDlg::cityBoxRule(int city)
{
    QCheckBox *on = city == 1 ? ui->CheckBox9 : ui->CheckBox10;
    QComboBox *box = city == 1 ? static_cast<QComboBox *>(ui->ComboBox3) : ui->ComboBox4;
    QCheckBox *summer = city == 1 ? ui->CheckBox11 : ui->CheckBox12;
    // The zone box follows its switch and the summer box follows the zone box. The summer box is
    // shown only when the machine's record for the zone has summer time.
    box->setEnabled(on->isChecked());
    summer->setEnabled(box->isEnabled());
    const CityRecord r = TimeZones::ReadZoneRecord(m_host.localMachine(), city == 1 ? City1Zone : City2Zone);
    summer->setVisible(r.hasSummerTime());
}

void TOptionDlg::CheckBox9Click() { cityBoxRule(1); }
void TOptionDlg::CheckBox10Click() { cityBoxRule(2); }

void TOptionDlg::zoneChosen(int city)
{
    QComboBox *box = city == 1 ? static_cast<QComboBox *>(ui->ComboBox3) : ui->ComboBox4;
    QCheckBox *summer = city == 1 ? ui->CheckBox11 : ui->CheckBox12;
    // The zone entry is the item's data, not its text.
    const QString entry = box->currentData().toString();
    (city == 1 ? City1Zone : City2Zone) = entry;
    box->setToolTip(TimeZones::ZoneDisplayName(entry, false));
    cityBoxRule(city);
    // A hidden summer box is unchecked, so OK never stores summer time for a zone without it.
    if (summer->isHidden())
        summer->setChecked(false);
}

void TOptionDlg::ComboBox3Change() { zoneChosen(1); }
void TOptionDlg::ComboBox4Change() { zoneChosen(2); }

void TOptionDlg::readCityForOk(int city)
{
    const QString &zone = city == 1 ? City1Zone : City2Zone;
    CityRecord &record = city == 1 ? City1Record : City2Record;
    const bool on = (city == 1 ? ui->CheckBox9 : ui->CheckBox10)->isChecked();
    // Read afresh so the city follows the present zone rules.
    record = TimeZones::ReadZoneRecord(m_host.localMachine(), zone);
    // A city switched on without a zone chosen would silently show UTC under
    // no name; it stays off instead.
    if (on && !zone.isEmpty())
        record.summerFlag = (city == 1 ? ui->CheckBox11 : ui->CheckBox12)->isChecked() ? 1 : 0;
    else
        record.bias = -1;
}

// Buttons ------------------------------------------------------------------

void TOptionDlg::SpeedButton10Click() { m_host.openHelp(QStringLiteral("#Option")); }

void TOptionDlg::Button8Click()
{
    // The panel comes back on the page it was left on.
    if (m_editor)
        m_editor->OpenPanel(m_editor->PageDown());
}

void TOptionDlg::Button1Click()
{
    // New sound files join the end of their history.
    for (auto [edit, box] : {std::pair<QLineEdit *, QComboBox *>{ui->Edit1, ui->ComboBox1},
                             std::pair<QLineEdit *, QComboBox *>{ui->Edit2, ui->ComboBox2}}) {
        const QString text = edit->text();
        // Only non-empty paths not already in the box are added, and HistoriesChanged tells the
        // reader after OK that the lists grew.
        if (!text.isEmpty() && box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) {
            box->addItem(text);
            HistoriesChanged = true;
        }
    }
    // Both cities are read before accept(), so their records are final when exec() returns.
    readCityForOk(1);
    readCityForOk(2);
    accept();
}

void TOptionDlg::done(int result)
{
    // "新規作成" sets "playpath" at once, before anything is written; left so
    // after Cancel, "♪" would look for a list that does not exist.
    QString &playpath = m_host.optionSettings().playpath;
    // The OK button, Cancel, Escape and the close box all pass through done(). playpath is put
    // back only on a rejection, when it changed and names no existing file.
    if (result == QDialog::Rejected && playpath != m_playpathAtOpen && !QFileInfo(playpath).isFile())
        playpath = m_playpathAtOpen;
    QDialog::done(result);
}

// Files from outside -------------------------------------------------------

bool TOptionDlg::OfferDroppedFiles(const QStringList &paths)
{
    // An empty list offers nothing and returns false.
    if (paths.isEmpty())
        return false;
    auto ask = [this](const QString &text) {
        QMessageBox box(QMessageBox::Question, appTitle(), text, QMessageBox::Yes | QMessageBox::No, this);
        box.setObjectName(QStringLiteral("OfferQuestion"));
        return box.exec() == QMessageBox::Yes;
    };
    bool result = false;
    // A single file brings two questions. Yes to the first sets the alarm path at once; no to the
    // second returns whatever the first gave. Several files go straight to the playlist without
    // questions.
    if (paths.size() == 1) {
        const QString &path = paths.constFirst();
        const QString name = QFileInfo(path).fileName();
        if (ask(name + QStringLiteral("\nこのファイルを") + QStringLiteral("アラームに設定しますか？"))) {
            m_host.optionSettings().almpath = path;
            ui->Edit2->setText(path);
            ui->Edit2->setToolTip(name);
            result = true;
        }
        if (!ask(name + QStringLiteral("\nこのファイルを") + QStringLiteral("再生リストに追加しますか？")))
            return result;
    }
    if (m_editor)
        m_editor->OpenPanel(TOptionEditor::PlaylistPage);
    // On the clipboard too, so they can be pasted elsewhere in the list.
    FileClipboard::PutFiles(paths);
    // The files are added only when the playlist file exists. True is still returned, since the
    // panel was opened and the files were placed on the clipboard.
    if (m_editor && QFileInfo(m_host.optionSettings().playpath).isFile())
        m_editor->AddPathsToPlaylist(paths);
    return true;
}
