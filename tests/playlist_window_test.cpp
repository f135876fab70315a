// The playlist editor as the clock window opens it (offscreen): "設定(&O)"
// shows the settings dialog with the editor in its panel; choosing a playlist
// there restarts the clock's open music with it, Apply hands the histories
// back to the clock, and the unplayable files found by the music show on
// their page.

#include "PathList.h"
#include "VennicClockDlg.h"
#include "fixtures/player/MediaFixtures.h"
#include "media/Dx8Player.h"
#include "media/MusicControl.h"
#include "media/MusicControlPanel.h"
#include "options/OptionDlg.h"
#include "options/PlayListEditor.h"
#include "options/PlayListFiles.h"
#include "support/TestSupport.h"
#include "ui_OptionDlg.h"
#include "ui_PlayListEditor.h"

#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

// Readable paths in failure messages.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace media = horalux::test::media;

namespace {

// Drives the clock window offscreen to check that the playlist editor inside the settings dialog
// works on the clock's live state. SetUp writes three playable sine WAV files and one text file
// named broken.wav into a temporary folder, then builds, starts and shows the clock with Timer1
// stopped, so nothing ticks on its own. playlist writes a playlist of those paths at
// PlayListFiles::pathOf in the clock's playDir. inDialog arms a timer, opens the dialog through
// N1Click, runs the body while the dialog is up and closes it with accept, so checks inside see
// the open dialog and checks after see what it handed back.
class PlayListWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(files.isValid());
        ASSERT_TRUE(program.isValid());
        for (const char *name : {"one.wav", "two.wav", "three.wav"})
            ASSERT_TRUE(media::writeSineWav(files.filePath(name), 2000));
        ASSERT_TRUE(media::writeText(files.filePath("broken.wav"), "not a wave"));
        dlg = std::make_unique<TVennicClockDlg>(horalux::test::clockServices(), program.path());
        dlg->start();
        dlg->Timer1->stop(); // the test ticks
        dlg->show();
    }
    void TearDown() override
    {
        dlg->close();
        dlg.reset();
    }
    QString file(const QString &name) const { return files.filePath(name); }
    QString playlist(const QString &title, const QStringList &names)
    {
        QStringList paths;
        for (const QString &n : names)
            paths << file(n);
        const QString ply = PlayListFiles::pathOf(dlg->folders.playDir, title);
        EXPECT_TRUE(PathList::write(ply, paths));
        return ply;
    }
    // Opens the settings dialog, runs inside it, then closes it with OK.
    void inDialog(const std::function<void(TOptionDlg *, TPlayListEditor *)> &body)
    {
        bool ran = false;
        // The timer is armed before N1Click because the dialog runs while N1Click is in progress;
        // the 200 ms delay lets the dialog appear before the body acts on it.
        QTimer::singleShot(200, dlg.get(), [&] {
            TOptionDlg *options = dlg->OptionDlg;
            ASSERT_NE(options, nullptr);
            // If Editor() is not a TPlayListEditor, the test fails but the dialog is still
            // accepted, so N1Click returns and the test can end.
            auto *editor = dynamic_cast<TPlayListEditor *>(options->Editor());
            ran = true;
            if (editor)
                body(options, editor);
            else
                ADD_FAILURE() << "no editor in the dialog";
            options->accept();
        });
        dlg->N1Click();
        // ran stays false if the timer never fired while the dialog was open.
        EXPECT_TRUE(ran);
    }

    QTemporaryDir files;
    QTemporaryDir program;
    std::unique_ptr<TVennicClockDlg> dlg;
};

TEST_F(PlayListWindowTest, TheDialogsEditorChoosesThePlaylistTheClockPlays)
{
    const QString first = playlist("first", {"one.wav", "two.wav"});
    playlist("second", {"three.wav", "one.wav"});
    // Points the clock at the first playlist and starts the music, whose first track must be
    // one.wav.
    dlg->settings.playpath = first;
    dlg->musicPanel->PlaySpBtn->click();
    ASSERT_EQ(dlg->music->TrackPath, file("one.wav"));

    inDialog([&](TOptionDlg *options, TPlayListEditor *editor) {
        EXPECT_TRUE(options->ui->Button8->isEnabled());
        QTest::mouseClick(options->ui->Button8, Qt::LeftButton);
        EXPECT_TRUE(options->ui->Panel1->isVisible()) << "the panel covers the dialog";
        EXPECT_TRUE(editor->isVisible());
        // SpeedButton5 loads the current playlist into the editor's model as full paths in file
        // order.
        QTest::mouseClick(editor->ui->SpeedButton5, Qt::LeftButton);
        EXPECT_EQ(editor->model()->paths(), QStringList({file("one.wav"), file("two.wav")}));
        EXPECT_EQ(editor->ui->ComboBox6->currentText(), "first") << "the dialog selects the current playlist";
        QComboBox *box = editor->ui->ComboBox6;
        box->setCurrentIndex(box->findText("second"));
        // setCurrentIndex emits no activated signal, so the test emits it itself as a user's
        // choice would. The clock must switch to the second playlist's first track at once.
        emit box->activated(box->currentIndex());
        EXPECT_EQ(dlg->music->TrackPath, file("three.wav")) << "at once, while the dialog is open";
    });
    // After OK, the clock's playpath names the second playlist's file.
    EXPECT_EQ(dlg->settings.playpath, PlayListFiles::pathOf(dlg->folders.playDir, "second"));
    EXPECT_EQ(dlg->Dx8Player2->GetMode(), 2);
    dlg->musicPanel->PlaySpBtn->click();
}

TEST_F(PlayListWindowTest, HistoriesEditedAndAppliedReturnToTheClock)
{
    // Two entries go on the signal page. After SpeedButton9 on row 0 and Button6 inside the
    // dialog, the clock must hold them in swapped order.
    dlg->SignalSoundHistory = {file("one.wav"), file("two.wav")};
    inDialog([&](TOptionDlg *, TPlayListEditor *editor) {
        editor->OpenPanel(TOptionEditor::SignalPage);
        EXPECT_EQ(editor->model()->paths().size(), 2);
        editor->selectRows({0});
        editor->SpeedButton9Click();
        editor->Button6Click();
    });
    EXPECT_EQ(dlg->SignalSoundHistory, QStringList({file("two.wav"), file("one.wav")}));
}

TEST_F(PlayListWindowTest, FilesTheMusicCouldNotPlayShowOnTheirPage)
{
    dlg->settings.playpath = playlist("list", {"broken.wav", "one.wav"});
    dlg->musicPanel->PlaySpBtn->click();
    // Starting the music records broken.wav, and only it, as unplayable.
    ASSERT_EQ(dlg->music->UnplayableList, QStringList{file("broken.wav")});
    inDialog([&](TOptionDlg *, TPlayListEditor *editor) {
        editor->OpenPanel(TOptionEditor::UnplayablePage);
        EXPECT_EQ(editor->model()->paths(), QStringList{file("broken.wav")});
        EXPECT_EQ(editor->model()->caption(), "再生不能ファイル [ 1 ]");
    });
    // Closing the dialog empties the music's unplayable list and leaves the path in
    // notplaylist.txt in the user data folder.
    EXPECT_TRUE(dlg->music->UnplayableList.isEmpty());
    EXPECT_EQ(PathList::read(dlg->folders.userDataDir + "notplaylist.txt"), QStringList{file("broken.wav")});
    dlg->musicPanel->PlaySpBtn->click();
}

} // namespace
