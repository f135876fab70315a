// The playlist and history editor inside a real settings dialog (offscreen):
// page loading with the adding rules, the chooser, new and renamed
// playlists, Apply, the row operations through the clipboard, sorting,
// shuffling, the popup menu's rules and the music control it hands lists to.
// Real files in a temporary folder; the music plays into fakesink.

#include "ClockSettings.h"
#include "PathList.h"
#include "fixtures/options/OptionTestHost.h"
#include "fixtures/player/MediaFixtures.h"
#include "media/Dx8Player.h"
#include "media/MusicControl.h"
#include "options/FileClipboard.h"
#include "options/InputDlg.h"
#include "options/OptionDlg.h"
#include "options/PlayListEditor.h"
#include "options/PlayListFiles.h"
#include "support/TestSupport.h"
#include "ui_InputDlg.h"
#include "ui_OptionDlg.h"
#include "ui_PlayListEditor.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

// Readable paths in failure messages.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

#include <functional>
#include <memory>
#include <vector>

namespace media = horalux::test::media;
using horalux::test::OptionTestHost;

namespace {

// Runs action on the next modal window of type T once it shows.
template <typename T>
void onNextModal(std::function<void(T *)> action)
{
    // Polls every 5 ms for the modal dialog, because the call that opens it blocks in its own
    // event loop until the dialog closes. So the action must be armed before that call, and the
    // timer only gets to run from inside that loop.
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        // qobject_cast gives null while some other kind of modal is on top. A waiter for a
        // QMessageBox therefore keeps polling while the input dialog that will open it is still
        // the active modal.
        auto *w = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!w || !w->isVisible())
            return;
        // The timer stops before the action runs. The action may click a button that opens another
        // modal and blocks; a still-running timer would then call the action a second time on the
        // same dialog.
        timer->stop();
        timer->deleteLater();
        action(w);
    });
    timer->start();
}

// Lets MusicControl run without a real panel. No alarm sound is ever reported, the strip text
// limit is 16, and caption and hint text are thrown away.
struct NoPanel : MusicControlHost {
    bool alarmSoundActive() const override { return false; }
    int stripCharLimit() const override { return 16; }
    void setPanelCaption(const QString &) override {}
    void setPanelHint(const QString &) override {}
};

class PlayListEditorTest : public ::testing::Test {
protected:
    // The order matters here. The music control is made before the dialog, because the editor is
    // attached with a pointer to it. The sort direction is reset because it outlives a dialog, as
    // the header test shows. The clipboard is cleared so files from an earlier test do not change
    // paste or the popup menu.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        playDir = dir.filePath("user/play/");
        ASSERT_TRUE(QDir().mkpath(playDir));
        music = std::make_unique<MusicControl>(host.settings, panel, player, horalux::test::programDir() + "/",
                                               dir.filePath("user/"));
        dlg = std::make_unique<TOptionDlg>(host);
        editor = TPlayListEditor::Attach(*dlg, {playDir, music.get()});
        TPlayListEditor::resetSortDirection();
        QGuiApplication::clipboard()->clear();
    }
    void TearDown() override
    {
        // The dialog, and with it the editor that holds the music control's pointer, goes before
        // the music control.
        dlg.reset();
        music.reset();
    }

    // A sound file made on the spot (a real short WAVE).
    QString sound(const QString &relative)
    {
        // The relative path may name subfolders, as in album/disc2/02.wav, so its folder is made
        // first.
        const QString path = dir.filePath("music/" + relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        EXPECT_TRUE(media::writeSineWav(path, 300));
        return path;
    }
    QString playlist(const QString &title, const QStringList &lines)
    {
        // Writes the lines as they are, existing or not, into the file for that title in the play
        // folder. The path is returned so a test can make it current.
        const QString file = PlayListFiles::pathOf(playDir, title);
        EXPECT_TRUE(PathList::write(file, lines));
        return file;
    }
    void openPlaylistPage(const QString &title)
    {
        // The current playlist path must be set before DialogShown and OpenPanel, so the page
        // loads that file and the chooser selects its title.
        host.settings.playpath = PlayListFiles::pathOf(playDir, title);
        editor->DialogShown();
        editor->OpenPanel(TOptionEditor::PlaylistPage);
    }
    QStringList rows() const { return editor->model()->paths(); }
    // Finds a popup action by its object name. A wrong name gives null, which the tests
    // dereference.
    QAction *item(const char *name) const
    {
        return editor->PopupMenu1->findChild<QAction *>(QString::fromLatin1(name));
    }
    QStringList chooserItems() const
    {
        QStringList out;
        for (int i = 0; i < editor->ui->ComboBox6->count(); ++i)
            out << editor->ui->ComboBox6->itemText(i);
        return out;
    }
    void choose(const QString &title)
    {
        QComboBox *box = editor->ui->ComboBox6;
        box->setCurrentIndex(box->findText(title));
        // setCurrentIndex alone does not emit activated, which Qt sends only for user choices, so
        // the test emits it to reach the editor's handler.
        emit box->activated(box->currentIndex());
    }

    // Declared first, so it is destroyed last, after the dialog, player and music control have let
    // go of its files.
    QTemporaryDir dir;
    QString playDir;
    OptionTestHost host;
    NoPanel panel;
    TDx8Player player;
    std::unique_ptr<MusicControl> music;
    std::unique_ptr<TOptionDlg> dlg;
    TPlayListEditor *editor = nullptr;
};

TEST_F(PlayListEditorTest, AFolderInThePlaylistShowsItsMusicAndApplyWritesThemOut)
{
    const QString top = sound("album/01.wav");
    const QString deep = sound("album/disc2/02.wav");
    const QString single = sound("single.wav");
    // A text file and a dot-hidden WAVE sit in the same folder; neither is expected among the
    // rows.
    QFile::copy(top, dir.filePath("music/album/notes.txt"));
    QFile::copy(top, dir.filePath("music/album/.hidden.wav"));
    // The folder entry is searched recursively, so disc2's file follows 01.wav. The missing
    // gone.wav gives no row, which leaves three rows.
    playlist("mix", {dir.filePath("music/album"), dir.filePath("music/gone.wav"), single});
    openPlaylistPage("mix");

    EXPECT_EQ(rows(), QStringList({top, deep, single})) << "folder searched, missing file dropped";
    EXPECT_EQ(editor->model()->caption(), "再生リスト [ 3 ]");
    EXPECT_FALSE(editor->applyEnabled()) << "a page just shown has nothing to apply";
    EXPECT_TRUE(editor->ui->ChooserBar->isVisibleTo(editor));
    EXPECT_TRUE(editor->ui->ShuffleSpBtn->isEnabled());
    EXPECT_EQ(editor->ui->ComboBox6->currentText(), "mix");
    EXPECT_TRUE(editor->ui->SpeedButton6->isHidden()) << "「中止」 only while adding";

    // Apply writes the rows to the current playlist file, marks the histories changed and has the
    // music control reload its list.
    editor->Button6Click();
    EXPECT_EQ(PathList::read(host.settings.playpath), QStringList({top, deep, single}));
    EXPECT_TRUE(dlg->HistoriesChanged);
    EXPECT_EQ(music->MusicList, QStringList({top, deep, single})) << "the music control reloaded the list";
}

TEST_F(PlayListEditorTest, ApplyingAnEmptyPlaylistDeletesItAndItsTitleLeavesTheChooser)
{
    const QString a = sound("a.wav");
    playlist("first", {a});
    playlist("second", {a});
    openPlaylistPage("first");
    EXPECT_EQ(chooserItems(), QStringList({"first", "second"}));
    // Selecting all rows and deleting them leaves the page empty, and with a loaded playlist that
    // counts as a change to apply.
    editor->N4Click();
    editor->Delete1Click();
    EXPECT_EQ(editor->model()->caption(), "再生リスト [ 0 ]");
    EXPECT_TRUE(editor->applyEnabled());
    editor->Button6Click();
    EXPECT_FALSE(QFile::exists(PlayListFiles::pathOf(playDir, "first")));
    EXPECT_EQ(chooserItems(), QStringList{"second"});
    EXPECT_FALSE(editor->applyEnabled());
}

TEST_F(PlayListEditorTest, MovingRowsUpAndDown)
{
    const QStringList four{sound("1.wav"), sound("2.wav"), sound("3.wav"), sound("4.wav")};
    playlist("list", four);
    openPlaylistPage("list");
    struct Case {
        const char *name;
        bool up;
        QList<int> selected;
        QList<int> order; // indices into four
        bool applyAfter;
    };
    // The cases run in turn on the same rows, so each starts from the order the one before left.
    // Moving up with row 0 selected, or down with the last row, moves nothing and leaves Apply
    // off. Rows 2 and 3 moved up over row 1 give 0, 2, 3, 1.
    const Case cases[] = {
        {"up with the first row among the selected", true, {0, 2}, {0, 1, 2, 3}, false},
        {"down with the last row selected", false, {3}, {0, 1, 2, 3}, false},
        {"up a block", true, {2, 3}, {0, 2, 3, 1}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        editor->selectRows(c.selected);
        if (c.up)
            QTest::mouseClick(editor->ui->SpeedButton8, Qt::LeftButton);
        else
            QTest::mouseClick(editor->ui->SpeedButton9, Qt::LeftButton);
        QStringList expected;
        for (int i : c.order)
            expected << four.at(i);
        EXPECT_EQ(rows(), expected);
        EXPECT_EQ(editor->applyEnabled(), c.applyAfter);
    }
    EXPECT_EQ(editor->selectedRows(), QList<int>({1, 2})) << "the selection moved with the rows";
}

TEST_F(PlayListEditorTest, CutThenPasteMovesRowsAndTheClipboardOffersACopy)
{
    const QString a = sound("a.wav"), b = sound("b.wav"), c = sound("c.wav"), d = sound("d.wav");
    playlist("list", {a, b, c, d});
    openPlaylistPage("list");
    editor->selectRows({1, 2});
    // Cut removes rows 1 and 2 (b and c), leaving a and d, and puts those two paths on the
    // clipboard.
    editor->Cut1Click();
    EXPECT_EQ(rows(), QStringList({a, d}));
    EXPECT_EQ(editor->model()->caption(), "再生リスト [ 2 ]");
    EXPECT_EQ(FileClipboard::ReadFiles(), QStringList({b, c}));
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(mime->hasFormat(FileClipboard::gnomeCopiedFilesMimeType()));
    // The files themselves stay where they are, so the clipboard marks them for copying rather
    // than moving.
    EXPECT_TRUE(mime->data(FileClipboard::gnomeCopiedFilesMimeType()).startsWith("copy\n")) << "a copy, even after Cut";

    // Pasted after the selected row, the batch in its order.
    editor->selectRows({0});
    // With row 0 (a) selected, the batch b, c goes in right after it, giving back a, b, c, d.
    editor->N6Click();
    EXPECT_EQ(rows(), QStringList({a, b, c, d}));
    // Pasted again at the end; the files are still on the clipboard.
    editor->Paste1Click();
    EXPECT_EQ(rows(), QStringList({a, b, c, d, b, c}));
    EXPECT_TRUE(editor->applyEnabled());
    // Copy puts the selected paths, in list order, and changes nothing.
    editor->selectRows({5, 0});
    editor->Copy1Click();
    EXPECT_EQ(FileClipboard::ReadFiles(), QStringList({a, c}));
    EXPECT_EQ(rows().size(), 6);
}

TEST_F(PlayListEditorTest, NewPlaylistProposesTheFreeTitleAndCleansTheOneTyped)
{
    const QString a = sound("a.wav");
    playlist("無題", {a});
    playlist("無題1", {a});
    // 無題 and 無題1 already exist, so the first free numbered title proposed is 無題2.
    openPlaylistPage("無題");
    QString proposed;
    onNextModal<TInputDlg>([&](TInputDlg *input) {
        proposed = input->ui->Edit1->text();
        EXPECT_EQ(input->windowTitle(), "新規作成");
        EXPECT_EQ(input->ui->Label1->text(), "タイトルを入力");
        // The typed colon and slash come back as the full-width forms seen in the expected path
        // and chooser text below.
        input->ui->Edit1->setText("朝: 7/8");
        input->ui->OKBtn->click();
    });
    // The new playlist starts with no rows and becomes current at once. Its file is only written
    // when Apply runs.
    editor->New1Click();
    EXPECT_EQ(proposed, "無題2");
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(host.settings.playpath, playDir + "朝： 7／8.ply") << "a new playlist is current at once";
    EXPECT_EQ(editor->ui->ComboBox6->currentText(), "朝： 7／8");
    EXPECT_FALSE(QFile::exists(host.settings.playpath)) << "written by the next Apply";

    editor->AddPathsToPlaylist({a});
    editor->Button6Click();
    EXPECT_EQ(PathList::read(host.settings.playpath), QStringList{a});
}

TEST_F(PlayListEditorTest, RenameRenamesTheFileOrKeepsTheOldTitleAndSaysSo)
{
    const QString a = sound("a.wav");
    playlist("old", {a});
    playlist("taken", {a, a});
    openPlaylistPage("old");
    // Rename proposes the current title and renames the file on disk; the chooser then lists the
    // new title in order.
    onNextModal<TInputDlg>([](TInputDlg *input) {
        EXPECT_EQ(input->ui->Edit1->text(), "old");
        EXPECT_EQ(input->windowTitle(), "タイトル編集");
        input->ui->Edit1->setText("new");
        input->ui->OKBtn->click();
    });
    editor->N11Click();
    EXPECT_TRUE(QFile::exists(playDir + "new.ply"));
    EXPECT_FALSE(QFile::exists(playDir + "old.ply"));
    EXPECT_EQ(chooserItems(), QStringList({"new", "taken"}));
    EXPECT_EQ(host.settings.playpath, playDir + "new.ply");

    // A title that another playlist has: refused, nothing overwritten.
    QString said;
    // The message box waiter is armed inside the input action, before OK is clicked, because OK
    // opens the box modally and blocks. By then the outer timer has already stopped.
    onNextModal<TInputDlg>([&](TInputDlg *input) {
        input->ui->Edit1->setText("taken");
        onNextModal<QMessageBox>([&](QMessageBox *box) {
            said = box->text();
            box->accept();
        });
        input->ui->OKBtn->click();
    });
    // The refused rename leaves the current title, the path and both files as they were; taken.ply
    // keeps its two rows.
    editor->N11Click();
    EXPECT_FALSE(said.isEmpty());
    EXPECT_TRUE(said.contains("taken"));
    EXPECT_EQ(editor->ui->ComboBox6->currentText(), "new");
    EXPECT_EQ(host.settings.playpath, playDir + "new.ply");
    EXPECT_EQ(PathList::read(playDir + "taken.ply").size(), 2);
    EXPECT_TRUE(QFile::exists(playDir + "new.ply"));
}

TEST_F(PlayListEditorTest, HeaderClicksSortDescendingFirstThenAlternate)
{
    const QString a = sound("a.wav"), z = sound("Z.wav"), m = sound("m.wav");
    playlist("list", {a, z, m});
    openPlaylistPage("list");
    QHeaderView *header = editor->ui->ListView1->header();
    // The first click sorts descending. Z, m, a shows the comparison ignores case, since a
    // case-sensitive order would put the capital Z last. The second click turns it to ascending.
    emit header->sectionClicked(0);
    EXPECT_EQ(rows(), QStringList({z, m, a}));
    EXPECT_TRUE(editor->applyEnabled());
    emit header->sectionClicked(0);
    EXPECT_EQ(rows(), QStringList({a, m, z}));

    // The direction is kept for the next dialog of the same run.
    TOptionDlg second(host);
    TPlayListEditor *other = TPlayListEditor::Attach(second, {playDir, music.get()});
    host.settings.playpath = playDir + "list.ply";
    // Here OpenPanel runs without DialogShown; setting playpath is enough for the page to load
    // list.ply.
    other->OpenPanel(TOptionEditor::PlaylistPage);
    emit other->ui->ListView1->header()->sectionClicked(0);
    EXPECT_EQ(other->model()->paths(), QStringList({z, m, a}));
}

TEST_F(PlayListEditorTest, ShuffleRebuildsTheRowsInANewOrder)
{
    QStringList files;
    for (int i = 0; i < 8; ++i)
        files << sound(QStringLiteral("%1.wav").arg(i));
    playlist("list", files);
    openPlaylistPage("list");
    // A fixed seed lets the expected order be computed with the same shuffle. EXPECT_NE makes sure
    // seed 42 really moves something among the eight rows.
    editor->shuffleSeed = [] { return quint64(42); };
    QTest::mouseClick(editor->ui->ShuffleSpBtn, Qt::LeftButton);
    QStringList expected = files;
    PlayListRows::shuffle(expected, 42);
    EXPECT_EQ(rows(), expected);
    EXPECT_NE(rows(), files);
    EXPECT_TRUE(editor->applyEnabled());
}

TEST_F(PlayListEditorTest, ApplyWithoutACurrentPlaylistSaysSoAndKeepsTheRows)
{
    const QString a = sound("a.wav");
    // With no current playlist path, Apply only shows a message. The rows stay, Apply stays on and
    // nothing is reported as changed.
    host.settings.playpath.clear();
    editor->OpenPanel(TOptionEditor::PlaylistPage);
    editor->AddPathsToPlaylist({a});
    QString said;
    onNextModal<QMessageBox>([&](QMessageBox *box) {
        said = box->text();
        box->accept();
    });
    editor->Button6Click();
    EXPECT_FALSE(said.isEmpty());
    EXPECT_EQ(rows(), QStringList{a});
    EXPECT_TRUE(editor->applyEnabled());
    EXPECT_FALSE(dlg->HistoriesChanged);
}

TEST_F(PlayListEditorTest, ApplyThatCannotWriteLosesNothing)
{
    const QString a = sound("a.wav");
    playlist("list", {a});
    openPlaylistPage("list");
    // Appending a second copy of a makes the page dirty, so Apply has something to write; AddPaths
    // keeps duplicates here.
    editor->AddPaths({a}, TPlayListEditor::Where::Append);
    // A folder now stands where the playlist's file would be renamed to.
    QFile::remove(host.settings.playpath);
    ASSERT_TRUE(QDir().mkpath(host.settings.playpath + "/keep"));
    onNextModal<QMessageBox>([](QMessageBox *box) { box->accept(); });
    // The message about the failed write is accepted; the editor must keep both rows and leave
    // Apply on, so the edit can be retried.
    editor->Button6Click();
    EXPECT_TRUE(QFileInfo(host.settings.playpath + "/keep").isDir());
    EXPECT_EQ(rows(), QStringList({a, a}));
    EXPECT_TRUE(editor->applyEnabled());
    // QDir::Files leaves out the blocking folder itself, so any entry found here would be a
    // leftover written by the failed Apply.
    const QStringList left = QDir(playDir).entryList(QDir::Files);
    EXPECT_TRUE(left.isEmpty()) << "no temporary file left: " << left.join(' ').toStdString();
}

TEST_F(PlayListEditorTest, HistoryPagesEditTheDialogsDropDownLists)
{
    const QString kept = sound("kept.wav"), other = sound("other.wav");
    dlg->ui->ComboBox1->addItems({kept, dir.filePath("music/gone.wav"), other});
    // The signal page reads its rows from the dialog's ComboBox1 and drops the missing file. It
    // accepts only .wav, hides the playlist chooser and disables shuffle.
    editor->OpenPanel(TOptionEditor::SignalPage);
    EXPECT_TRUE(dlg->ui->Panel1->isVisibleTo(dlg.get()));
    EXPECT_EQ(rows(), QStringList({kept, other}));
    EXPECT_EQ(editor->model()->caption(), "時報の履歴編集 [ 2 ]");
    EXPECT_EQ(editor->AllowedExtensions, ".wav");
    EXPECT_FALSE(editor->ui->ChooserBar->isVisibleTo(editor));
    EXPECT_FALSE(editor->ui->ShuffleSpBtn->isEnabled());
    editor->selectRows({0});
    editor->Delete1Click();
    // Apply on a history page writes the rows back into the drop-down list, here leaving only
    // other.
    editor->Button6Click();
    ASSERT_EQ(dlg->ui->ComboBox1->count(), 1);
    EXPECT_EQ(dlg->ui->ComboBox1->itemText(0), other);
    EXPECT_TRUE(dlg->HistoriesChanged);

    // SpeedButton4 switches to the alarm page. Its list, ComboBox2, is empty and it accepts a
    // wider set of extensions.
    QTest::mouseClick(editor->ui->SpeedButton4, Qt::LeftButton);
    EXPECT_EQ(editor->model()->caption(), "アラームの履歴編集 [ 0 ]");
    EXPECT_EQ(editor->AllowedExtensions, ".wav.wma.mp3.rmp.mid.rmi.asf.au");
    // Closing drops what was not applied.
    editor->AddPaths({kept}, TPlayListEditor::Where::Append);
    // Button7Click closes the panel. The appended row was never applied, so ComboBox2 stays empty.
    editor->Button7Click();
    EXPECT_FALSE(dlg->ui->Panel1->isVisibleTo(dlg.get()));
    EXPECT_EQ(dlg->ui->ComboBox2->count(), 0);
}

TEST_F(PlayListEditorTest, UnplayablePageMergesTheFilesFoundSinceStart)
{
    const QString bad = sound("bad.wav");
    // One entry exists and one is missing; both are still in memory, not yet on disk.
    music->UnplayableList = {bad, dir.filePath("music/gone.mp3")};
    editor->OpenPanel(TOptionEditor::PlaylistPage);
    // Opening the unplayable page moves the in-memory list into the unplayable file, missing path
    // included, and empties the list. Only the existing file becomes a row.
    QTest::mouseClick(editor->ui->SpeedButton11, Qt::LeftButton);
    EXPECT_TRUE(music->UnplayableList.isEmpty());
    EXPECT_EQ(PathList::read(music->unplayableFile()).size(), 2);
    EXPECT_EQ(rows(), QStringList{bad}) << "only existing files become rows";
    EXPECT_EQ(editor->model()->caption(), "再生不能ファイル [ 1 ]");
    EXPECT_EQ(editor->AllowedExtensions, ".wav.wma.mp3.rmp.mid.rmi.asf.au") << "kept from the page before";
    EXPECT_FALSE(editor->ui->ChooserBar->isVisibleTo(editor));
    // Deleting every row and applying removes the unplayable file instead of writing an empty one.
    editor->N4Click();
    editor->Delete1Click();
    editor->Button6Click();
    EXPECT_FALSE(QFile::exists(music->unplayableFile()));
}

TEST_F(PlayListEditorTest, ChoosingAPlaylistTakesEffectAtOnce)
{
    const QString one = sound("one.wav"), two = sound("two.wav"), three = sound("three.wav");
    playlist("A", {one, two});
    playlist("B", {three, one});
    openPlaylistPage("A");
    music->PlaySpBtnClick();
    // Stepping one track forward from the first entry makes two, the second row of A, the current
    // track.
    music->UpDown1Click(+1);
    ASSERT_EQ(music->TrackPath, two);
    editor->AddPathsToPlaylist({one});
    ASSERT_TRUE(editor->applyEnabled());

    // Choosing B drops the unapplied row added to A without asking, loads B and turns Apply off.
    // The music control switches to B's list at index 0, with its first entry, three, loaded.
    choose("B");
    EXPECT_EQ(host.settings.playpath, playDir + "B.ply");
    EXPECT_EQ(rows(), QStringList({three, one}));
    EXPECT_FALSE(editor->applyEnabled());
    EXPECT_EQ(music->MusicList, QStringList({three, one}));
    EXPECT_EQ(music->PlayIndex, 0);
    EXPECT_EQ(music->TrackPath, three) << "the open music restarts at the first entry";
    // Mode 2 is the same value the trial-button test reads while a sound is playing.
    EXPECT_EQ(player.GetMode(), 2);
    music->PlaySpBtnClick();
}

TEST_F(PlayListEditorTest, PopupMenuItemsFollowThePageSelectionAndClipboard)
{
    const QString a = sound("a.wav");
    playlist("list", {a});
    struct Case {
        const char *name;
        TOptionEditor::Page page;
        bool select;
        bool clipboardFiles;
        QStringList visible;
    };
    // Every popup item checked, in the order the visible names are collected; each case's list
    // must follow this order.
    const QStringList all{"N9", "N11", "K1", "N2", "N7", "Cut1", "Copy1", "Paste1", "N6", "N4", "Delete1"};
    const Case cases[] = {
        {"playlist, row selected, files on the clipboard", TOptionEditor::PlaylistPage, true, true, all},
        {"playlist, nothing selected", TOptionEditor::PlaylistPage, false, false, {"N9", "N11", "K1", "N2", "N7", "N4"}},
        {"signal history, empty", TOptionEditor::SignalPage, false, true, {"N11", "N2", "Paste1", "N6"}},
        {"unplayable page", TOptionEditor::UnplayablePage, false, true, {"N11"}},
    };
    host.settings.playpath = playDir + "list.ply";
    // DialogShown runs once. Each case only changes the clipboard, the page and the selection on
    // the same editor.
    editor->DialogShown();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.clipboardFiles)
            FileClipboard::PutFiles({a});
        else
            QGuiApplication::clipboard()->clear();
        editor->OpenPanel(c.page);
        if (c.select)
            editor->selectRows({0});
        // Sets the items' visible property for the current page, selection and clipboard.
        // isVisible below reads that property, not whether a menu is on screen.
        editor->PopupMenu1Popup();
        QStringList visible;
        for (const QString &name : all)
            if (item(name.toLatin1().constData())->isVisible())
                visible << name;
        EXPECT_EQ(visible, c.visible);
    }
    EXPECT_EQ(item("Cut1")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_X));
    EXPECT_EQ(item("Delete1")->shortcut(), QKeySequence(Qt::Key_Delete));
    EXPECT_EQ(item("N4")->text(), "全て選択");
}

TEST_F(PlayListEditorTest, ShortcutsActOnTheList)
{
    const QString a = sound("a.wav"), b = sound("b.wav");
    playlist("list", {a, b});
    openPlaylistPage("list");
    // The key shortcuts only reach the list once the dialog is the active window and the list has
    // focus, so the test waits for activation.
    dlg->show();
    dlg->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    editor->ui->ListView1->setFocus();
    QTest::keyClick(editor->ui->ListView1, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(editor->selectedRows(), QList<int>({0, 1}));
    editor->selectRows({0});
    QTest::keyClick(editor->ui->ListView1, Qt::Key_Delete);
    EXPECT_EQ(rows(), QStringList{b});
}

TEST_F(PlayListEditorTest, ExportWritesTheRowsToTheChosenFile)
{
    const QString a = sound("a.wav"), b = sound("b.wav");
    playlist("list", {b, a});
    openPlaylistPage("list");
    const QString exportDir = dir.filePath("exports");
    QDir().mkpath(exportDir);
    // The export dialog opens in playlistdir; the chosen name has no suffix, so the default suffix
    // makes it mine.m3u.
    host.settings.playlistdir = exportDir + "/";
    onNextModal<QFileDialog>([&](QFileDialog *fd) {
        EXPECT_EQ(fd->objectName(), "ExportDialog");
        EXPECT_EQ(fd->defaultSuffix(), "m3u");
        EXPECT_EQ(QDir(fd->directory()).absolutePath(), QDir(exportDir).absolutePath());
        fd->selectFile(exportDir + "/mine");
        static_cast<QDialog *>(fd)->accept(); // through the public base: the file dialog checks the name
    });
    editor->N7Click();
    EXPECT_EQ(PathList::read(exportDir + "/mine.m3u"), QStringList({b, a}));
    // The file went into the same folder, so the stored export folder is unchanged.
    EXPECT_EQ(host.settings.playlistdir, exportDir + "/");
}

TEST_F(PlayListEditorTest, AddFilesAndTheTrialButton)
{
    const QString a = sound("a.wav");
    const QString video = dir.filePath("music/clip.avi");
    QFile::copy(a, video);
    playlist("list", {});
    openPlaylistPage("list");
    onNextModal<QFileDialog>([&](QFileDialog *fd) {
        EXPECT_EQ(fd->fileMode(), QFileDialog::ExistingFiles);
        EXPECT_TRUE(fd->nameFilters().join(";;").contains("*.m3u"));
        fd->selectFile(a);
        static_cast<QDialog *>(fd)->accept(); // through the public base: the file dialog checks the name
    });
    // Adding through the file dialog stores the chosen file's folder, with a trailing slash, as
    // the music folder.
    editor->N2Click();
    EXPECT_EQ(rows(), QStringList{a});
    EXPECT_EQ(host.settings.playdir, dir.filePath("music") + "/");
    editor->AddPaths({video}, TPlayListEditor::Where::Append);
    EXPECT_EQ(rows(), QStringList{a}) << "video files are refused by the page's extensions";

    editor->selectRows({0});
    // SpeedButton7 toggles a trial of the selected row on the host's player, not the music
    // control's. A second press closes it.
    editor->SpeedButton7Click();
    EXPECT_TRUE(host.player.IsOpen());
    EXPECT_EQ(host.player.FileName(), a);
    editor->SpeedButton7Click();
    EXPECT_FALSE(host.player.IsOpen());

    // A sound that has ended: one press plays the row again, not two.
    editor->SpeedButton7Click();
    ASSERT_TRUE(host.player.IsOpen());
    QElapsedTimer t;
    t.start();
    // The event loop has to keep running for the player to notice the end, so the loop waits in
    // short qWait steps and gives up after five seconds.
    while (host.player.GetMode() != 0 && t.elapsed() < 5000)
        QTest::qWait(20);
    ASSERT_EQ(host.player.GetMode(), 0) << "the trial sound ends by itself";
    editor->SpeedButton7Click();
    EXPECT_TRUE(host.player.IsOpen());
    EXPECT_EQ(host.player.GetMode(), 2) << "the first press after the end plays";
    editor->SpeedButton7Click();
    EXPECT_FALSE(host.player.IsOpen());
}

TEST_F(PlayListEditorTest, CancelTakesBackANewPlaylistThatWasNeverWritten)
{
    struct Case {
        const char *name;
        bool apply;
        bool ok;
        bool newStaysCurrent;
    };
    const Case cases[] = {
        {"new, then Cancel", false, false, false},
        {"new, Apply, then Cancel", true, false, true},
        {"new, then OK", false, true, true},
    };
    const QString a = sound("a.wav");
    // Each case builds a fresh dialog and editor and rewrites 朝 as current. The created file is
    // removed at the end so the next case starts without 夜 on disk.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString before = playlist("朝", {a});
        host.settings.playpath = before; // current when the dialog opens
        // Replacing the dialog destroys the previous one together with its editor, so editor is
        // re-pointed at once.
        dlg = std::make_unique<TOptionDlg>(host);
        editor = TPlayListEditor::Attach(*dlg, {playDir, music.get()});
        openPlaylistPage("朝");
        onNextModal<TInputDlg>([](TInputDlg *input) {
            input->ui->Edit1->setText("夜");
            input->ui->OKBtn->click();
        });
        editor->New1Click();
        const QString created = PlayListFiles::pathOf(playDir, "夜");
        ASSERT_EQ(host.settings.playpath, created);
        if (c.apply) {
            editor->AddPathsToPlaylist({a});
            editor->Button6Click();
        }
        if (c.ok)
            dlg->accept();
        else
            dlg->reject();
        EXPECT_EQ(host.settings.playpath, c.newStaysCurrent ? created : before);
        QFile::remove(created);
    }
}

TEST_F(PlayListEditorTest, FilesHandedOverJoinThePlaylistOnceEach)
{
    const QString a = sound("a.wav"), b = sound("b.wav"), c = sound("album/c.wav");
    host.settings.playpath = playlist("list", {a});
    editor->DialogShown();
    // Handed over as "Clock FILE..." does it; the folder holds a copy of a, and c.
    QFile::copy(a, dir.filePath("music/album/a.wav"));
    const QString albumA = dir.filePath("music/album/a.wav");
    // The offer skips a, which is already a row. b and music/./b.wav are the same file after the
    // dot is removed, so it is added once. The folder expands to albumA and c.
    ASSERT_TRUE(dlg->OfferDroppedFiles({a, b, dir.filePath("music/./b.wav"), dir.filePath("music/album")}));
    EXPECT_EQ(rows(), QStringList({a, b, albumA, c})) << "a was in the list, b came twice";
    editor->Button6Click();
    // Offering c and b again after Apply adds nothing, since both are rows already.
    ASSERT_TRUE(dlg->OfferDroppedFiles({c, b}));
    EXPECT_EQ(rows(), QStringList({a, b, albumA, c})) << "the same files handed over again";

    // The user's own paste is taken as it is.
    FileClipboard::PutFiles({a});
    // A paste is not checked for duplicates, so a appears a second time.
    editor->Paste1Click();
    EXPECT_EQ(rows(), QStringList({a, b, albumA, c, a}));
}

TEST_F(PlayListEditorTest, FileDialogsOpenWhereTheirKindWasLastTaken)
{
    using Run = void (*)(TOptionDlg &, TPlayListEditor &);
    // Captureless lambdas convert to the plain function pointer type, so every way of opening a
    // file dialog fits one table.
    const Run addFiles = [](TOptionDlg &, TPlayListEditor &e) { e.N2Click(); };
    const Run search = [](TOptionDlg &, TPlayListEditor &e) { e.K1Click(); };
    const Run exportList = [](TOptionDlg &, TPlayListEditor &e) { e.N7Click(); };
    const Run browseSignal = [](TOptionDlg &d, TPlayListEditor &) { d.Button4Click(); };
    const Run browseAlarm = [](TOptionDlg &d, TPlayListEditor &) { d.Button3Click(); };
    sound("elsewhere/x.wav");
    const QString start = dir.filePath("music/elsewhere");
    const QString m3u = dir.filePath("lists/in.m3u");
    QDir().mkpath(dir.filePath("lists"));
    ASSERT_TRUE(PathList::write(m3u, {sound("a.wav")}));
    using Page = TOptionEditor::Page;
    struct Step {
        Page page;
        Run run;
        QString chosen;
    };
    const struct {
        const char *name;
        std::vector<Step> before; // files and folders chosen, each in a dialog of its own
        Page page;
        Run run;
        bool playlistFilter; // chosen in the last dialog before it is looked at
        QString opensIn;
    } cases[] = {
        {"music added to the playlist", {{Page::PlaylistPage, addFiles, sound("pop/p.wav")}}, Page::PlaylistPage,
         addFiles, false, dir.filePath("music/pop")},
        {"a playlist taken in, then the export", {{Page::PlaylistPage, addFiles, m3u}}, Page::PlaylistPage,
         exportList, false, dir.filePath("lists")},
        {"the export, then the playlist filter", {{Page::PlaylistPage, exportList, dir.filePath("lists/out")}},
         Page::PlaylistPage, addFiles, true, dir.filePath("lists")},
        {"a playlist taken in leaves the music folder", {{Page::PlaylistPage, addFiles, m3u}}, Page::PlaylistPage,
         addFiles, false, start},
        {"the folder searched, though music was added since",
         {{Page::PlaylistPage, search, dir.filePath("music/pop")}, {Page::PlaylistPage, addFiles, start + "/x.wav"}},
         Page::PlaylistPage, search, false, dir.filePath("music/pop")},
        {"time-signal history, then the browse button", {{Page::SignalPage, addFiles, sound("chimes/c.wav")}},
         Page::SignalPage, browseSignal, false, dir.filePath("music/chimes")},
        {"alarm browse button, then the alarm history", {{Page::AlarmPage, browseAlarm, sound("wake/w.wav")}},
         Page::AlarmPage, addFiles, false, dir.filePath("music/wake")},
        {"the alarm's folder is not the time signal's", {{Page::AlarmPage, browseAlarm, sound("wake/w.wav")}},
         Page::SignalPage, addFiles, false, start},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty recent-folder store, the music folder set to elsewhere
        // and no export folder. The only remembered places are then those the case's own steps
        // leave.
        host.recent = {};
        host.settings.playdir = start + "/";
        host.settings.playlistdir.clear();
        // Each dialog is a new settings dialog of the same run.
        auto openEditorOn = [&](Page page) {
            dlg = std::make_unique<TOptionDlg>(host);
            // The stored sounds are elsewhere.
            dlg->ui->Edit1->setText(start + "/x.wav");
            dlg->ui->Edit2->setText(start + "/x.wav");
            editor = TPlayListEditor::Attach(*dlg, {playDir, music.get()});
            if (page == Page::PlaylistPage)
                host.settings.playpath = playlist("list", {});
            editor->DialogShown();
            editor->OpenPanel(page);
        };
        for (const Step &step : c.before) {
            openEditorOn(step.page);
            onNextModal<QFileDialog>([&](QFileDialog *fd) {
                fd->selectFile(step.chosen);
                static_cast<QDialog *>(fd)->accept(); // through the public base: the file dialog checks the name
            });
            // Runs the step's action; the waiter armed just above picks step.chosen in the file
            // dialog that action opens.
            step.run(*dlg, *editor);
        }

        openEditorOn(c.page);
        QString opened;
        onNextModal<QFileDialog>([&](QFileDialog *fd) {
            // In the export-then-filter case the playlist filter is chosen first, so the folder
            // read below is the one the dialog shows for that filter.
            if (c.playlistFilter) {
                auto *types = fd->findChild<QComboBox *>("fileTypeCombo");
                ASSERT_NE(types, nullptr);
                types->setFocus();
                QTest::keyClick(types, Qt::Key_Down); // music, then playlists
                EXPECT_TRUE(fd->selectedNameFilter().startsWith("プレイリスト(m3u) (*.m3u *.m3u8)"));
            }
            // Read before rejecting. Cancelling must not change what the next case sees, since
            // each case resets the stored folders anyway.
            opened = fd->directory().absolutePath();
            fd->reject();
        });
        c.run(*dlg, *editor);
        // For example, an alarm-page browse into wake still leaves the signal history opening in
        // elsewhere, since each kind of file keeps its own folder.
        EXPECT_EQ(opened, QDir(c.opensIn).absolutePath());
    }
}

} // namespace
