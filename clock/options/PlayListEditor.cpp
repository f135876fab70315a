/*
 * Implements the panel that edits four lists of sound-file paths in one tree view: the signal and
 * alarm histories held in the dialog's combo boxes, the playlist file picked in the chooser, and
 * the unplayable-files list. ShowPage loads a page's rows into the model as a working copy. Each
 * row edit (move, delete, cut, paste, sort, shuffle, add) rewrites or inserts rows and enables the
 * apply button. Button6Click writes the rows back to the combo box or the file, and Button7Click
 * drops them. Every addition goes through AddPaths, which locks the panel and feeds a TPathAdder
 * through ModelRows; SpeedButton6 can cancel it while input runs, and updateMenu keeps the context
 * menu in step with the page, selection, row count and clipboard.
 */
#include "PlayListEditor.h"

#include "ClockSettings.h"
#include "ImageList.h"
#include "PathList.h"
#include "options/PlayListRows.h"
#include "SettingsStore.h"
#include "ClockServices.h"
#include "TimeSource.h"
#include "media/Dx8Player.h"
#include "media/MusicControl.h"
#include "options/FileClipboard.h"
#include "options/InputDlg.h"
#include "options/M3uFile.h"
#include "options/OptionHost.h"
#include "options/OptionRules.h"
#include "options/PathRules.h"
#include "options/PlayListFiles.h"
#include "ui_OptionDlg.h"
#include "ui_PlayListEditor.h"

#include <QApplication>
#include <QClipboard>
#include <QCollator>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Hourglass for a long load, put back however the load ends.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    // Copying is barred so each override set by the constructor is restored exactly once;
    // QApplication keeps override cursors on a stack, so a second copy would pop someone else's
    // cursor.
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

// The model's rows as the adding rules see them.
class ModelRows : public PathRowList {
public:
    // Adapts the model to PathRowList for TPathAdder; pathAt and rowCount read the model's paths
    // on each call, so the adder sees rows it inserted earlier in the same batch.
    explicit ModelRows(TPlayListModel &model) : m_model(model) {}
    int rowCount() const override { return int(m_model.paths().size()); }
    QString pathAt(int index) const override { return m_model.paths().at(index); }
    void insertRow(int index, const QString &path) override { m_model.insertPath(index, path); }

private:
    // Held by reference: a ModelRows lives only inside AddPaths, while the model it wraps lives as
    // long as the editor.
    TPlayListModel &m_model;
};

// The direction of the next header click, for the program's whole run.
bool s_sortDescending = true;

// Gives the model's caption for a page; a Page value outside the four cases yields an empty
// caption.
QString captionNameOf(TOptionEditor::Page page)
{
    switch (page) {
    case TOptionEditor::SignalPage: return QStringLiteral("時報の履歴編集");
    case TOptionEditor::AlarmPage: return QStringLiteral("アラームの履歴編集");
    case TOptionEditor::PlaylistPage: return QStringLiteral("再生リスト");
    case TOptionEditor::UnplayablePage: return QStringLiteral("再生不能ファイル");
    }
    return {};
}

// Orders chooser titles case-insensitively in the locale PlayListRows collates with, so new titles
// land where the folder listing would put them. When the collator calls two titles equal,
// QString's code-unit order breaks the tie, keeping the order strict: "ABC" and "abc" compare as
// 0, then 'A' (65) < 'a' (97) puts "ABC" first.
bool chooserLess(const QString &a, const QString &b)
{
    // Built once, on the first call, and reused by every later comparison.
    static const QCollator collator = [] {
        QCollator c{PlayListRows::collationLocale()};
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    const int c = collator.compare(a, b);
    return c != 0 ? c < 0 : a < b;
}

} // namespace

// The editor is a child of Panel1, so the panel owns it; the zero-margin layout makes it fill the
// panel. The returned pointer is not owned by the caller.
TPlayListEditor *TPlayListEditor::Attach(TOptionDlg &dlg, const PlayListEditorContext &context)
{
    QWidget *panel = dlg.ui->Panel1;
    auto *editor = new TPlayListEditor(dlg, context, panel);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(editor);
    dlg.SetEditor(editor);
    return editor;
}

TPlayListEditor::TPlayListEditor(TOptionDlg &dlg, const PlayListEditorContext &context, QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::TPlayListEditor>()), m_dlg(dlg), m_context(context)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("PlayListEditor"));
    // Parented to the editor, so the model is deleted with it.
    m_model = new TPlayListModel(this);

    QTreeView *list = ui->ListView1;
    // setModel must come before the selection-change connection further down, because the view
    // creates a fresh selection model when a model is set.
    list->setModel(m_model);
    list->header()->setStretchLastSection(true);
    list->header()->setSectionsClickable(true);
    list->header()->setMinimumSectionSize(400);
    list->header()->setSortIndicatorShown(false);
    QFont font = list->font();
    font.setPixelSize(13);
    list->setFont(font);
    QPalette pal = list->palette();
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Text, QColor(64, 64, 64));
    // The selection stays visible while the list has no focus.
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        pal.setColor(QPalette::Inactive, role, pal.color(QPalette::Active, role));
    list->setPalette(pal);
    QPalette chooser = ui->ComboBox6->palette();
    chooser.setColor(QPalette::Text, QColor(80, 80, 80));
    chooser.setColor(QPalette::ButtonText, QColor(80, 80, 80));
    ui->ComboBox6->setPalette(chooser);
    QPalette abort = ui->SpeedButton6->palette();
    abort.setColor(QPalette::ButtonText, Qt::red);
    abort.setColor(QPalette::Button, QColor(255, 200, 200));
    ui->SpeedButton6->setPalette(abort);

    connect(ui->SpeedButton3, &QToolButton::clicked, this, [this] { ShowPage(SignalPage); });
    connect(ui->SpeedButton4, &QToolButton::clicked, this, [this] { ShowPage(AlarmPage); });
    connect(ui->SpeedButton5, &QToolButton::clicked, this, [this] { ShowPage(PlaylistPage); });
    connect(ui->SpeedButton11, &QToolButton::clicked, this, [this] { ShowPage(UnplayablePage); });
    // activated fires only when the user picks an entry, so setCurrentIndex calls in refillChooser
    // and insertChooserTitle do not reload the rows.
    connect(ui->ComboBox6, &QComboBox::activated, this, &TPlayListEditor::ComboBox6Change);
    connect(ui->ShuffleSpBtn, &QToolButton::clicked, this, &TPlayListEditor::ShuffleSpBtnClick);
    connect(ui->SpeedButton7, &QToolButton::clicked, this, &TPlayListEditor::SpeedButton7Click);
    connect(ui->SpeedButton8, &QToolButton::clicked, this, &TPlayListEditor::SpeedButton8Click);
    connect(ui->SpeedButton9, &QToolButton::clicked, this, &TPlayListEditor::SpeedButton9Click);
    connect(ui->Button6, &QPushButton::clicked, this, &TPlayListEditor::Button6Click);
    connect(ui->Button7, &QPushButton::clicked, this, &TPlayListEditor::Button7Click);
    // Any header click sorts the whole list; see ListView1ColumnClick.
    connect(list->header(), &QHeaderView::sectionClicked, this, &TPlayListEditor::ListView1ColumnClick);
    connect(list, &QTreeView::doubleClicked, this, &TPlayListEditor::N4Click);
    // PopupMenu1 is created just below; the lambda reads it only when the menu is requested, by
    // which time it exists.
    connect(list, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu1->exec(ui->ListView1->viewport()->mapToGlobal(pos)); });

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // The submenu and its action both carry the name "N9": updateMenu looks up QActions by name,
    // and hiding the submenu's action hides the whole submenu.
    QMenu *n9 = PopupMenu1->addMenu(ImageList::icon(18), QStringLiteral("再生リスト"));
    n9->setObjectName(QStringLiteral("N9"));
    n9->menuAction()->setObjectName(QStringLiteral("N9"));
    // updateMenu finds each item by the object name given here, so these names and the ones it
    // looks up must match.
    menuItem(n9, "New1", QStringLiteral("新規作成"), 18, {}, &TPlayListEditor::New1Click);
    menuItem(n9, "N11", QStringLiteral("タイトルの変更"), 17, {}, &TPlayListEditor::N11Click);
    PopupMenu1->addSeparator();
    menuItem(PopupMenu1, "K1", QStringLiteral("フォルダから検索して追加(&K)"), 14, {}, &TPlayListEditor::K1Click);
    menuItem(PopupMenu1, "N2", QStringLiteral("ファイルを追加(&A)"), 10, {}, &TPlayListEditor::N2Click);
    PopupMenu1->addSeparator();
    menuItem(PopupMenu1, "N7", QStringLiteral("プレイリストの作成"), 16, {}, &TPlayListEditor::N7Click);
    PopupMenu1->addSeparator();
    menuItem(PopupMenu1, "Cut1", QStringLiteral("切り取り(&T)"), 13, QKeySequence(Qt::CTRL | Qt::Key_X),
             &TPlayListEditor::Cut1Click);
    menuItem(PopupMenu1, "Copy1", QStringLiteral("コピー(&C)"), 9, QKeySequence(Qt::CTRL | Qt::Key_C),
             &TPlayListEditor::Copy1Click);
    menuItem(PopupMenu1, "Paste1", QStringLiteral("貼り付け(&P)"), 8, QKeySequence(Qt::CTRL | Qt::Key_V),
             &TPlayListEditor::Paste1Click);
    menuItem(PopupMenu1, "N6", QStringLiteral("選択位置に貼り付け(&I)"), 12, {}, &TPlayListEditor::N6Click);
    PopupMenu1->addSeparator();
    menuItem(PopupMenu1, "N4", QStringLiteral("全て選択"), 11, QKeySequence(Qt::CTRL | Qt::Key_A),
             &TPlayListEditor::N4Click);
    PopupMenu1->addSeparator();
    menuItem(PopupMenu1, "Delete1", QStringLiteral("削除(&D)"), 7, QKeySequence(Qt::Key_Delete),
             &TPlayListEditor::Delete1Click);
    connect(PopupMenu1, &QMenu::aboutToShow, this, &TPlayListEditor::PopupMenu1Popup);

    // The shortcuts work while the menu is closed, so its items follow every change.
    connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TPlayListEditor::updateMenu);
    connect(m_model, &QAbstractItemModel::modelReset, this, &TPlayListEditor::updateMenu);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &TPlayListEditor::updateMenu);
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        connect(clipboard, &QClipboard::dataChanged, this, &TPlayListEditor::updateMenu);

    // Matches m_page's initial SignalPage, so the model's caption is right before the first
    // ShowPage.
    m_model->setCaptionName(captionNameOf(SignalPage));
    AllowedExtensions = SignalExtensions;
    updateMenu();
}

// Destroyed with the dialog's panel, after the dialog itself: it is not touched here.
TPlayListEditor::~TPlayListEditor() = default;

// Adds one named, iconed action that triggers the handler. An action with a shortcut is also added
// to the list view with WidgetWithChildrenShortcut context, so the key works while the list or its
// children have focus, even with the menu closed. Actions without shortcuts exist only in the
// menu.
QAction *TPlayListEditor::menuItem(QMenu *menu, const char *name, const QString &caption, int image,
                                   const QKeySequence &shortcut, void (TPlayListEditor::*handler)())
{
    QAction *a = menu->addAction(ImageList::icon(image), caption);
    a->setObjectName(QString::fromLatin1(name));
    if (!shortcut.isEmpty()) {
        a->setShortcut(shortcut);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        ui->ListView1->addAction(a);
    }
    connect(a, &QAction::triggered, this, handler);
    return a;
}

ClockSettings &TPlayListEditor::settings() const { return m_dlg.host().optionSettings(); }

QComboBox *TPlayListEditor::historyBox() const
{
    // Any page other than SignalPage gets ComboBox2; this file calls it only on the signal and
    // alarm pages.
    return m_page == SignalPage ? static_cast<QComboBox *>(m_dlg.ui->ComboBox1)
                                : static_cast<QComboBox *>(m_dlg.ui->ComboBox2);
}

void TPlayListEditor::message(const QString &text)
{
    // Modal: blocks until the user dismisses it.
    QMessageBox box(QMessageBox::Warning, SettingsStore::appTitle(), text, QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("PlayListMessage"));
    box.exec();
}

// Panel ----------------------------------------------------------------------

void TPlayListEditor::OpenPanel(Page page)
{
    // Panel1 is shown and raised over the dialog before the page loads into it.
    QWidget *panel = m_dlg.ui->Panel1;
    panel->show();
    panel->raise();
    ShowPage(page);
}

TOptionEditor::Page TPlayListEditor::PageDown() const
{
    // ShowPage checks the button at a page's own index in pageButtons, so the index of the checked
    // button is read back as the Page. With none checked, the last page shown is returned.
    const auto buttons = pageButtons();
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i]->isChecked())
            return Page(i);
    return m_page;
}

std::array<QToolButton *, 4> TPlayListEditor::pageButtons() const
{
    return {ui->SpeedButton3, ui->SpeedButton4, ui->SpeedButton5, ui->SpeedButton11};
}

void TPlayListEditor::DialogShown()
{
    // The chooser is rebuilt each time the dialog shows, so titles added or removed in the folder
    // meanwhile appear.
    refillChooser();
}

void TPlayListEditor::Button7Click()
{
    // Changes not applied are dropped.
    m_model->clear();
    m_dlg.ui->Panel1->hide();
}

void TPlayListEditor::ShowPage(Page page)
{
    // Set first: historyBox, updateMenu and the adding rules all read m_page.
    m_page = page;
    pageButtons()[page]->setChecked(true);
    switch (page) {
    case SignalPage:
    case AlarmPage: {
        AllowedExtensions = page == SignalPage ? SignalExtensions : MusicExtensions;
        QStringList rows;
        const QComboBox *box = historyBox();
        // Only entries that still exist as files become rows; missing ones are left out of the
        // working copy, and an Apply would drop them from the box as well.
        for (int i = 0; i < box->count(); ++i)
            if (QFileInfo(box->itemText(i)).isFile())
                rows << box->itemText(i);
        setRows(rows);
        break;
    }
    case PlaylistPage:
        AllowedExtensions = MusicExtensions;
        // Loaded through AddPaths, so the playlist's lines pass the same extension rules as any
        // added file.
        loadPlaylistRows();
        break;
    case UnplayablePage: {
        // The files found since start join the list first.
        QStringList rows;
        if (m_context.music) {
            // Must come before the read, so the file already holds what this run has found.
            m_context.music->SaveUnplayable();
            for (const QString &path : PathList::read(m_context.music->unplayableFile()))
                if (QFileInfo(path).isFile())
                    rows << path;
        }
        setRows(rows);
        break;
    }
    }
    // The dialog gets the same extension list, so its own adding follows the page shown here.
    m_dlg.AllowedExtensions = AllowedExtensions;
    ui->ChooserBar->setVisible(page == PlaylistPage);
    ui->ShuffleSpBtn->setEnabled(page == PlaylistPage);
    // Comes after the loads, because AddPaths enables Apply; a freshly loaded page has nothing to
    // apply.
    setApply(false);
    m_model->setCaptionName(captionNameOf(page));
    updateMenu();
}

void TPlayListEditor::loadPlaylistRows()
{
    WaitCursor wait;
    const QString file = settings().playpath;
    // A missing or unset playlist file gives an empty page rather than an error.
    const QStringList lines = QFileInfo(file).isFile() ? PathList::read(file) : QStringList();
    // One repaint for the whole page.
    m_model->beginUpdate();
    m_model->clear();
    AddPaths(lines, Where::Append);
    m_model->endUpdate();
}

void TPlayListEditor::setRows(const QStringList &rows, const QList<int> &selected)
{
    // Replaces every row; with the default empty selection the view ends up with nothing selected.
    m_model->setPaths(rows);
    selectRows(selected);
}

void TPlayListEditor::setApply(bool enabled) { ui->Button6->setEnabled(enabled); }
bool TPlayListEditor::applyEnabled() const { return ui->Button6->isEnabled(); }

QList<int> TPlayListEditor::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex &i : ui->ListView1->selectionModel()->selectedRows())
        rows << i.row();
    // The selection model reports rows in selection order, not list order; the row helpers need
    // them ascending.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TPlayListEditor::selectRows(const QList<int> &rows)
{
    QItemSelection selection;
    for (int r : rows)
        if (r >= 0 && r < m_model->rowCount())
            selection.select(m_model->index(r, 0), m_model->index(r, 0));
    // ClearAndSelect replaces any earlier selection rather than adding to it.
    ui->ListView1->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (!rows.isEmpty())
        ui->ListView1->scrollTo(m_model->index(rows.first(), 0));
}

// Adding paths -----------------------------------------------------------------

void TPlayListEditor::AddPaths(const QStringList &paths, Where where, Duplicates duplicates)
{
    // One batch at a time: a folder search lets input run, and a second
    // batch started from it would add into rows that are moving.
    if (m_adding)
        return;
    m_adding = true;
    // Unchecked before the batch starts, so a stop pressed during an earlier batch does not cancel
    // this one; the adder polls this checked state.
    ui->SpeedButton6->setChecked(false);
    ui->SpeedButton6->show();
    // While a folder search lets input run, only "中止" answers.
    QList<QPair<QWidget *, bool>> locked;
    for (QWidget *w : std::initializer_list<QWidget *>{ui->ListView1, ui->ChooserBar, ui->SpeedButton3, ui->SpeedButton4,
                                                       ui->SpeedButton5, ui->SpeedButton11, ui->ShuffleSpBtn,
                                                       ui->SpeedButton7, ui->SpeedButton8, ui->SpeedButton9,
                                                       ui->Button6, ui->Button7}) {
        // Each widget's earlier state is saved so the restore below does not enable what was off:
        // ShuffleSpBtn, for one, stays disabled outside the playlist page.
        locked.append({w, w->isEnabled()});
        w->setEnabled(false);
    }

    ModelRows rows(*m_model);
    TPathAdder adder(rows, AllowedExtensions);
    adder.aborted = [this] { return ui->SpeedButton6->isChecked(); };
    adder.letInputRun = InputPump();
    adder.skipKnownPaths = duplicates == Duplicates::Skip;
    int position = TPathAdder::Append;
    if (where == Where::AtSelection) {
        const QList<int> selected = selectedRows();
        // selectedRows is sorted, so this is the topmost selected row; with no selection the adder
        // gets -1.
        position = selected.isEmpty() ? -1 : selected.first();
    }
    adder.AddPaths(paths, position);

    for (const auto &[w, enabled] : std::as_const(locked))
        w->setEnabled(enabled);
    ui->SpeedButton6->hide();
    // Enabled even when the batch added nothing, for example after a stop or when every path was
    // skipped.
    setApply(true);
    m_model->refreshCount();
    // Cleared only after the panel is unlocked, so no second batch can start while widgets are
    // still being restored.
    m_adding = false;
    updateMenu();
}

void TPlayListEditor::AddPathsToPlaylist(const QStringList &paths)
{
    // The rows must be the playlist page's before adding; OpenPanel loads that page first.
    if (m_page != PlaylistPage)
        OpenPanel(PlaylistPage);
    // Handed over from outside, perhaps a second time: what the list has already is not added again.
    AddPaths(paths, Where::Append, Duplicates::Skip);
}

namespace {

// Written as "caption|patterns"; OptionRules::qtFileFilter turns such strings into Qt filters.
const QString PlaylistFilter = QStringLiteral("プレイリスト(m3u)|*.m3u;*.m3u8");

QFileDialog *openDialog(QWidget *owner, const QString &directory)
{
    auto *dialog = new QFileDialog(owner);
    // The caller owns the dialog through a unique_ptr and reads selectedFiles after exec returns,
    // so it must not delete itself on close.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setDirectory(directory);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    return dialog;
}

} // namespace

void TPlayListEditor::N2Click()
{
    // Each kind of file opens where one of its kind was last taken from; the
    // histories' sounds share that with the settings' browse buttons.
    QString filter;
    // On the playlist and unplayable pages files open from the play folder, which the chosen
    // folder then updates.
    QString *lastFolder = &settings().playdir;
    switch (m_page) {
    case SignalPage:
        filter = QStringLiteral("ウェーブファイル(wav)|*.wav");
        lastFolder = &m_dlg.host().recentFolders().signalSound;
        break;
    case AlarmPage:
        filter = TOptionDlg::MusicFileFilter;
        lastFolder = &m_dlg.host().recentFolders().alarmSound;
        break;
    default:
        filter = TOptionDlg::MusicFileFilter + QLatin1Char('|') + PlaylistFilter + QLatin1Char('|') +
                 TOptionDlg::VideoFileFilter;
        break;
    }
    std::unique_ptr<QFileDialog> dialog(openDialog(this, OptionRules::dialogFolder({*lastFolder, settings().playdir})));
    dialog->setObjectName(QStringLiteral("AddFilesDialog"));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setNameFilter(OptionRules::qtFileFilter(filter));
    const QString lists = OptionRules::dialogFolder({settings().playlistdir});
    if (m_page == PlaylistPage && !lists.isEmpty()) {
        // M3U files are kept where the export writes them: choosing their
        // filter goes there, unless the user has moved on from the start.
        const QDir start = dialog->directory();
        // Switches to the export folder only if the user picks the M3U filter while still at the
        // start folder, and switches back only if they pick another filter while still there.
        // Example: M3U filter at start goes to lists (moved = true); then the music filter, still
        // in lists, returns to start. Once the user has browsed elsewhere, neither switch happens.
        connect(dialog.get(), &QFileDialog::filterSelected, dialog.get(),
                [d = dialog.get(), start, lists, playlists = OptionRules::qtFileFilter(PlaylistFilter),
                 moved = false](const QString &chosen) mutable {
                    const QDir at = d->directory();
                    if (chosen == playlists && !moved && at == start) {
                        d->setDirectory(lists);
                        moved = true;
                    } else if (chosen != playlists && moved && at == QDir(lists)) {
                        d->setDirectory(start);
                        moved = false;
                    }
                });
    }
    // Exposed only while exec runs; QPointer also nulls it if the dialog is destroyed.
    m_fileDialog = dialog.get();
    const bool chosen = dialog->exec() == QDialog::Accepted && !dialog->selectedFiles().isEmpty();
    m_fileDialog = nullptr;
    if (!chosen)
        return;
    const QStringList files = dialog->selectedFiles();
    AddPaths(files, Where::Append);
    setApply(true);
    // Taken from the first chosen file, with a trailing '/'. Picking a.m3u and b.mp3 is not all
    // M3U, so the folder goes to the kind's last folder, not to playlistdir.
    const QString folder = QFileInfo(files.constFirst()).absolutePath() + QLatin1Char('/');
    if (m_page == PlaylistPage && std::all_of(files.begin(), files.end(), M3uFile::isM3u))
        settings().playlistdir = folder;
    else
        *lastFolder = folder;
}

void TPlayListEditor::K1Click()
{
    // A reference, so the assignment below updates the host's record directly.
    QString &lastSearched = m_dlg.host().recentFolders().searchedFolder;
    std::unique_ptr<QFileDialog> dialog(openDialog(this, OptionRules::dialogFolder({lastSearched, settings().playdir})));
    dialog->setObjectName(QStringLiteral("FolderDialog"));
    dialog->setWindowTitle(QStringLiteral("検索するフォルダを選択して下さい"));
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    m_fileDialog = dialog.get();
    const bool chosen = dialog->exec() == QDialog::Accepted && !dialog->selectedFiles().isEmpty();
    m_fileDialog = nullptr;
    if (!chosen)
        return;
    const QString folder = dialog->selectedFiles().constFirst();
    // Both records are updated before the search, so they hold the folder even if the search is
    // stopped.
    lastSearched = folder;
    settings().playdir = folder;
    // The folder itself is the single path handed to the adder.
    AddPaths({folder}, Where::Append);
    setApply(true);
}

// Playlists ----------------------------------------------------------------------

void TPlayListEditor::refillChooser()
{
    QComboBox *box = ui->ComboBox6;
    box->clear();
    box->addItems(PlayListFiles::titles(m_context.playDir));
    const QString current = settings().playpath;
    // The current playlist is selected only when it lives in the play folder; otherwise index -1
    // leaves the chooser showing no title.
    const int i = QFileInfo(current).absolutePath() == QFileInfo(m_context.playDir).absolutePath()
                      ? box->findText(PlayListFiles::titleOf(current), Qt::MatchExactly | Qt::MatchCaseSensitive)
                      : -1;
    box->setCurrentIndex(i);
}

void TPlayListEditor::insertChooserTitle(const QString &title)
{
    QComboBox *box = ui->ComboBox6;
    // An existing title is only selected, never inserted twice.
    int i = box->findText(title, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (i < 0) {
        i = 0;
        // Linear scan to the first item not less than the title, which keeps the list sorted:
        // items "a","c" with title "b" stop at index 1.
        while (i < box->count() && chooserLess(box->itemText(i), title))
            ++i;
        box->insertItem(i, title);
    }
    box->setCurrentIndex(i);
}

void TPlayListEditor::ComboBox6Change()
{
    const QString title = ui->ComboBox6->currentText();
    if (title.isEmpty())
        return;
    // Set before the load, so the rows read and a later Apply use the chosen file.
    settings().playpath = PlayListFiles::pathOf(m_context.playDir, title);
    QCoreApplication::processEvents();
    QStringList lines;
    {
        // Scoped so the cursor comes back before the music starts the new list.
        WaitCursor wait;
        lines = QFileInfo(settings().playpath).isFile() ? PathList::read(settings().playpath) : QStringList();
        m_model->beginUpdate();
        m_model->clear();
        AddPaths(lines, Where::Append);
        m_model->endUpdate();
    }
    // The choice takes effect at once: music that is open starts the new list.
    if (m_context.music) {
        // The music gets the file's lines as read, not the rows after AddPaths' extension checks.
        m_context.music->MusicList = lines;
        m_context.music->PlayIndex = 0;
        if (m_page == PlaylistPage)
            m_context.music->ReloadAndPlay(false);
    }
    // AddPaths enabled Apply; rows just read from the file have nothing to apply.
    setApply(false);
}

void TPlayListEditor::New1Click()
{
    QString title = PlayListFiles::freeTitle(m_context.playDir);
    // A cancelled dialog or an empty title leaves the rows and chooser untouched.
    if (!TInputDlg::Ask(QStringLiteral("新規作成"), this, title, QStringLiteral("タイトルを入力")) || title.isEmpty())
        return;
    m_model->clear();
    title = PathRules::CleanTitle(title);
    // Only the path is set; no file exists until Apply writes the rows.
    settings().playpath = PlayListFiles::pathOf(m_context.playDir, title);
    insertChooserTitle(title);
}

void TPlayListEditor::N11Click()
{
    const QString old = ui->ComboBox6->currentText();
    if (old.isEmpty())
        return;
    QString title = old;
    if (!TInputDlg::Ask(QStringLiteral("タイトル編集"), this, title, QStringLiteral("新しいタイトルを入力")) ||
        title.isEmpty() || title == old)
        return;
    // Only a Refused result stops the rename; any other result goes on to update the chooser and
    // the path.
    if (PlayListFiles::rename(m_context.playDir, old, title) == PlayListFiles::RenameResult::Refused) {
        // The file keeps its name, and so does the chooser.
        message(QStringLiteral("タイトルを「%1」に変更できませんでした。").arg(title));
        return;
    }
    // The old entry is removed and the new title re-inserted in sorted position, not edited in
    // place.
    ui->ComboBox6->removeItem(ui->ComboBox6->findText(old, Qt::MatchExactly | Qt::MatchCaseSensitive));
    insertChooserTitle(title);
    settings().playpath = PlayListFiles::pathOf(m_context.playDir, title);
}

void TPlayListEditor::N7Click()
{
    std::unique_ptr<QFileDialog> dialog(openDialog(this, settings().playlistdir));
    dialog->setObjectName(QStringLiteral("ExportDialog"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(OptionRules::qtFileFilter(QStringLiteral("プレイリスト(m3u)|*.m3u")));
    dialog->setDefaultSuffix(QStringLiteral("m3u"));
    // With this set to false, the dialog asks before overwriting an existing file.
    dialog->setOption(QFileDialog::DontConfirmOverwrite, false);
    m_fileDialog = dialog.get();
    const bool chosen = dialog->exec() == QDialog::Accepted && !dialog->selectedFiles().isEmpty();
    m_fileDialog = nullptr;
    if (!chosen)
        return;
    const QString file = dialog->selectedFiles().constFirst();
    // Recorded even if the export then fails.
    settings().playlistdir = QFileInfo(file).absolutePath() + QLatin1Char('/');
    // Exports every row, not only the selection.
    if (!PlayListFiles::exportM3u(file, m_model->paths()))
        message(QStringLiteral("プレイリストを作成できませんでした。\n%1").arg(file));
}

void TPlayListEditor::Button6Click()
{
    switch (m_page) {
    case SignalPage:
    case AlarmPage: {
        QComboBox *box = historyBox();
        box->clear();
        // The combo box's items become the rows, in list order.
        box->addItems(m_model->paths());
        break;
    }
    case PlaylistPage:
    case UnplayablePage: {
        QString file;
        if (m_page == PlaylistPage) {
            file = settings().playpath;
            if (file.isEmpty()) {
                message(QStringLiteral("再生リストが選択されていません。\n"
                                       "「新規作成」で再生リストを作るか、再生リストを選択して下さい。"));
                return;
            }
        } else {
            file = m_context.music ? m_context.music->unplayableFile() : QString();
            // With no music control there is no file to write; Apply stays enabled.
            if (file.isEmpty())
                return;
        }
        if (!PlayListFiles::apply(file, m_model->paths())) {
            // Nothing was lost: the old file is whole and the rows stay.
            message(QStringLiteral("ファイルに書き込めませんでした。\n%1").arg(file));
            return;
        }
        // When the rows are empty the chooser is rebuilt from the folder's titles.
        if (m_model->paths().isEmpty())
            refillChooser();
        if (m_page == PlaylistPage && m_context.music)
            m_context.music->ReloadAndPlay(false);
        break;
    }
    }
    setApply(false);
    // Reached only after a successful write; the early returns above leave the flag and Apply as
    // they were.
    m_dlg.HistoriesChanged = true;
}

// Rows ----------------------------------------------------------------------------

void TPlayListEditor::SpeedButton8Click()
{
    QStringList rows = m_model->paths();
    QList<int> selected = selectedRows();
    // moveUp changes selected in place so the selection follows the moved rows; a false result
    // leaves rows and Apply untouched.
    if (!PlayListRows::moveUp(rows, selected))
        return;
    setRows(rows, selected);
    setApply(true);
}

void TPlayListEditor::SpeedButton9Click()
{
    QStringList rows = m_model->paths();
    QList<int> selected = selectedRows();
    // Same as moving up, in the other direction.
    if (!PlayListRows::moveDown(rows, selected))
        return;
    setRows(rows, selected);
    setApply(true);
}

void TPlayListEditor::Delete1Click()
{
    const QList<int> selected = selectedRows();
    if (selected.isEmpty())
        return;
    QStringList rows = m_model->paths();
    PlayListRows::remove(rows, selected);
    // No selection afterwards: the old indices would point at other rows.
    setRows(rows);
    setApply(true);
}

void TPlayListEditor::Cut1Click()
{
    const QList<int> selected = selectedRows();
    if (selected.isEmpty())
        return;
    // Taken before the removal, since the selected indices refer to the old rows.
    const QStringList paths = PlayListRows::pathsOf(m_model->paths(), selected);
    QStringList rows = m_model->paths();
    PlayListRows::remove(rows, selected);
    setRows(rows);
    setApply(true);
    FileClipboard::PutFiles(paths);
}

void TPlayListEditor::Copy1Click()
{
    const QList<int> selected = selectedRows();
    if (selected.isEmpty())
        return;
    FileClipboard::PutFiles(PlayListRows::pathsOf(m_model->paths(), selected));
}

void TPlayListEditor::Paste1Click()
{
    const QStringList files = FileClipboard::ReadFiles();
    // Pasted rows go at the end; N6Click inserts them at the selection instead.
    if (!files.isEmpty())
        AddPaths(files, Where::Append);
}

void TPlayListEditor::N6Click()
{
    const QStringList files = FileClipboard::ReadFiles();
    if (!files.isEmpty())
        AddPaths(files, Where::AtSelection);
}

void TPlayListEditor::N4Click() { ui->ListView1->selectAll(); }

bool TPlayListEditor::nextSortDescending() { return s_sortDescending; }
void TPlayListEditor::resetSortDirection() { s_sortDescending = true; }

void TPlayListEditor::ListView1ColumnClick()
{
    QStringList rows = m_model->paths();
    // The direction is shared by every editor and flips on each click: the first click sorts
    // descending, the next ascending, and so on until resetSortDirection.
    PlayListRows::sort(rows, s_sortDescending);
    s_sortDescending = !s_sortDescending;
    setRows(rows);
    setApply(true);
}

void TPlayListEditor::ShuffleSpBtnClick()
{
    WaitCursor wait;
    // A set shuffleSeed replaces the clock. Otherwise the monotonic count, shifted 20 bits up, is
    // XORed with the wall-clock milliseconds, so shuffles within the same wall-clock millisecond
    // still get different seeds.
    const quint64 seed = shuffleSeed ? shuffleSeed()
                                     : quint64(m_dlg.host().services().time.now().toMSecsSinceEpoch()) ^
                                           (quint64(m_dlg.host().services().time.monotonicMs()) << 20);
    QStringList rows = m_model->paths();
    PlayListRows::shuffle(rows, seed);
    setRows(rows);
    setApply(true);
}

void TPlayListEditor::ShowTrialState(bool alarmOpen)
{
    const QString caption = alarmOpen ? QStringLiteral("■") : QStringLiteral("♪");
    // Changed only when different, so a repeated call does not touch the button.
    if (ui->SpeedButton7->text() != caption)
        ui->SpeedButton7->setText(caption);
}

void TPlayListEditor::SpeedButton7Click()
{
    // The alarm player's toggle: a sound that plays stops, else the first
    // selected row plays. Asked of the playing, not of an open file: a
    // sound that has ended leaves the player open until it is closed.
    TDx8Player &player = m_dlg.host().alarmPlayer();
    if (player.GetMode() == 2) {
        player.Dx8Close();
        return;
    }
    const QList<int> selected = selectedRows();
    if (selected.isEmpty())
        return;
    // The topmost selected row plays; a row whose file has gone is ignored.
    const QString path = m_model->paths().at(selected.first());
    if (!QFileInfo(path).isFile())
        return;
    // A player left open by an earlier sound is closed before the new file opens.
    if (player.IsOpen())
        player.Dx8Close();
    if (player.Open(path, true))
        player.Play();
}

// Menu ----------------------------------------------------------------------------

void TPlayListEditor::updateMenu()
{
    // Items are found by the object names given in the constructor.
    auto item = [this](const char *name) { return PopupMenu1->findChild<QAction *>(QString::fromLatin1(name)); };
    const bool playlist = m_page == PlaylistPage;
    const bool selected = ui->ListView1->selectionModel()->hasSelection();
    // Pasting is never offered on the unplayable page, whatever the clipboard holds.
    const bool paste = m_page != UnplayablePage && FileClipboard::HasFiles();
    item("N9")->setVisible(playlist);
    // Depends only on the chooser's text, but it sits in the N9 submenu, which is hidden off the
    // playlist page.
    item("N11")->setVisible(!ui->ComboBox6->currentText().isEmpty());
    item("K1")->setVisible(playlist);
    item("N2")->setVisible(m_page != UnplayablePage);
    item("N7")->setVisible(playlist);
    item("Cut1")->setVisible(selected);
    item("Copy1")->setVisible(selected);
    item("Paste1")->setVisible(paste);
    item("N6")->setVisible(paste);
    item("N4")->setVisible(m_model->rowCount() > 0);
    item("Delete1")->setVisible(selected);
}

// Rebuilt just before the menu opens as well, so it is current even if a change was missed.
void TPlayListEditor::PopupMenu1Popup() { updateMenu(); }
