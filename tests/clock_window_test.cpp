// The clock window itself (offscreen): start-up state, the face advancing under
// a modal dialog, and a clean close while the heartbeat runs.
#include "SettingsStore.h"
#include "TimeSource.h"
#include "VennicClockDlg.h"
#include "options/OptionDlg.h"
#include "options/TimeCountThread.h"
#include "shell/HelpViewer.h"
#include "support/TestSupport.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QMenu>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using horalux::test::pumpFor;

} // namespace

TEST(ClockWindow, StartsWithItsDefaultsAndFolders)
{
    TVennicClockDlg dlg(horalux::test::clockServices(), horalux::test::programDir());
    dlg.start();
    EXPECT_EQ(dlg.windowTitle(), "Horalux");
    // The window is 135 by 105 and the face image 133 by 103, so one pixel of border is left on
    // each side.
    EXPECT_EQ(dlg.size(), QSize(135, 105));
    EXPECT_TRUE(dlg.windowFlags() & Qt::Tool) << "no taskbar entry";
    EXPECT_EQ(dlg.Image1->size(), QSize(133, 103));
    EXPECT_EQ(dlg.faceBitmap().format(), QImage::Format_RGB32);
    // The button's right edge is at 117 + 15 = 132, which stays inside the face's 133-pixel width,
    // and its top is 2 pixels below the border.
    EXPECT_EQ(dlg.CloseBtn->geometry(), QRect(117, 2, 15, 15)) << "client coordinates inside the border";
    EXPECT_EQ(dlg.NewCheckBox1->toolTip(), "時報");
    EXPECT_EQ(dlg.NewCheckBox2->toolTip(), "アラーム");
    EXPECT_EQ(dlg.SwitchButton2->toolTip(), "現在時刻");
    // An interval of 100 ms gives ten timer steps a second, so a change of second is picked up
    // within a tenth of a second.
    EXPECT_EQ(dlg.Timer1->interval(), 100);
    EXPECT_EQ(dlg.state().countMode(), 0);
    // Only the prefix is checked because the part after data/ depends on the user name that
    // Folders::build receives.
    EXPECT_TRUE(dlg.folders.userDataDir.startsWith(dlg.folders.programDir + "data/"));
    EXPECT_TRUE(QFileInfo(dlg.folders.playDir).isDir());
    // The default sound path joins soundDir with the file name, so soundDir must already end in a
    // slash.
    EXPECT_EQ(dlg.settings.soundpath, dlg.folders.soundDir + "時計.wav");
    // Index 6 is the seventh entry, シルバー, in the colour menu listed further down.
    EXPECT_EQ(dlg.settings.anacolorNo, 6);
    // The silver scheme picture gave the colours (not the grey fallback).
    EXPECT_TRUE(dlg.face.scheme().fromPicture);
}

TEST(ClockWindow, ReadOnlyProgramFolderKeepsUserDataUnderXdgDataHome)
{
    // /proc takes no new folders, not even from root: like an installed copy.
    const Folders f = Folders::build("/proc/horalux-installed", "someone");
    // Folders::build adds the trailing slash itself, so every folder path can be joined straight
    // to a file name.
    EXPECT_EQ(f.programDir, "/proc/horalux-installed/");
    EXPECT_EQ(f.sharedDataDir, "/proc/horalux-installed/data/");
    // The user part of the path comes from the second argument of Folders::build and ends in a
    // slash.
    EXPECT_EQ(f.userDataDir, qEnvironmentVariable("XDG_DATA_HOME") + "/Horalux/someone/");
    EXPECT_EQ(f.playDir, f.userDataDir + "play/");
    // The play folder must exist after build returns, even though the program folder cannot be
    // written.
    EXPECT_TRUE(QFileInfo(f.playDir).isDir());
}

TEST(ClockWindow, InstalledCopyKeepsUserDataUnderXdgDataHomeEvenWhenWritable)
{
    // Root may write everywhere: the install's marker decides, not the permissions.
    QTemporaryDir prog;
    // A QTemporaryDir is writable, so the permission check alone would choose the program folder;
    // only the empty marker file changes the choice.
    QFile marker(prog.path() + "/installed");
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    const Folders f = Folders::build(prog.path(), "someone");
    EXPECT_EQ(f.userDataDir, qEnvironmentVariable("XDG_DATA_HOME") + "/Horalux/someone/");
    // Nothing may be created beside the program while the marker is present.
    EXPECT_FALSE(QFileInfo::exists(prog.path() + "/data/someone"));
    // Without the marker a writable folder beside the program is used.
    marker.remove();
    // Each call to build looks for the marker again, so removing the file changes the result of
    // the very next call.
    EXPECT_EQ(Folders::build(prog.path(), "someone").userDataDir, prog.path() + "/data/someone/");
}

TEST(ClockWindow, FaceKeepsAdvancingUnderAModalDialogAndClosesCleanly)
{
    // A unique_ptr lets the test pick the exact moment of destruction, right after close.
    auto dlg = std::make_unique<TVennicClockDlg>(horalux::test::clockServices(), horalux::test::programDir());
    dlg->start();
    dlg->show();
    int drawn = 0;
    // The counter is connected after start and show, so only redraws made during the modal loop
    // are counted.
    QObject::connect(dlg.get(), &TVennicClockDlg::faceDrawn, [&] { ++drawn; });
    QDialog modal;
    QTimer::singleShot(2300, &modal, &QDialog::accept);
    // exec runs a nested event loop; the window's timers and heartbeat must go on under it until
    // the single shot accepts after 2.3 s.
    modal.exec();
    EXPECT_GE(drawn, 2) << "a new second is drawn at least twice in 2.3 s";
    // Six runs in 2.3 s is the lowest count the heartbeat may reach while the modal loop is open.
    EXPECT_GE(dlg->heartbeat()->runs(), 6);

    // Close while the heartbeat runs, then destroy at once: no run reaches the
    // destroyed window (ASan watches this).
    dlg->close();
    // close must ask the heartbeat to stop before returning, so that the reset on the next line
    // does not race a running step.
    EXPECT_TRUE(dlg->heartbeat()->stopRequested());
    dlg.reset();
    // Pumping events for 400 ms delivers anything the heartbeat had already queued toward the
    // window that is now gone.
    pumpFor(400);
}

TEST(ClockWindow, FirstStartWritesTheStartupBookkeepingAtOnce)
{
    QTemporaryDir dir;
    // The config home points into the temporary folder, so the store goes to
    // dir/Vennic/Horalux.reg and the user's real settings are untouched.
    horalux::test::ScopedEnv config("XDG_CONFIG_HOME", dir.path().toUtf8());
    TVennicClockDlg dlg(horalux::test::clockServices(), horalux::test::programDir());
    dlg.start();
    QFile file(dir.path() + "/Vennic/Horalux.reg");
    // The check runs straight after start and with the window still alive, so the file can only
    // come from start-up.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "written during start-up, before any close";
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains("\"statup\"=dword:")) << qPrintable(text);
    EXPECT_TRUE(text.contains("\"updatepath\"=")) << qPrintable(text);
    // "anaxy" is the window position, which is saved only at close.
    EXPECT_FALSE(text.contains("\"anaxy\"")) << "the rest only at close";
}

TEST(ClockWindow, SettingsAndPositionSurviveARestart)
{
    QTemporaryDir dir;
    const QString store = dir.path() + "/Horalux.reg";
    {
        // The inner scope destroys the first window before the file is read, so nothing else is
        // written after close.
        TVennicClockDlg first(horalux::test::clockServices(), horalux::test::programDir());
        first.start();
        // storeFile is set after start, so the start-up bookkeeping has already gone to the
        // default location and only the close writes here.
        first.storeFile = store;
        first.settings.hour = 7;
        first.settings.min = 30;
        first.state().setAlarmOn(true);
        // A position partly off the screen checks that negative coordinates survive the packing.
        first.move(-30, -5);
        first.close();
        EXPECT_TRUE(first.settingsSaved);
    }
    QFile file(store);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // The dword reads as 0xffe2, which is −30 in 16-bit two's complement, followed by 0xfffb,
    // which is −5: x and y of the move above.
    EXPECT_TRUE(text.contains("\"anaxy\"=dword:ffe2fffb")) << qPrintable(text);
    EXPECT_TRUE(text.contains("\"alarm sw\"=dword:00000001")) << qPrintable(text);
    const QStringList saved = SettingsStore::saveOrder();
    // Every name in the save order must appear as a quoted key, so a setting added to saveOrder
    // without being written fails here.
    EXPECT_EQ(saved.size(), 32);
    for (const QString &name : saved)
        EXPECT_TRUE(text.contains("\"" + name + "\"=")) << qPrintable(name);

    // The settings are read in FormCreate, which the constructor runs; point
    // the second window at the same store through the default location.
    horalux::test::ScopedEnv config("XDG_CONFIG_HOME", dir.path().toUtf8());
    QDir().mkpath(dir.path() + "/Vennic");
    // The second window reads from the default location under the config home, so the saved store
    // is copied there before it is built.
    QFile::copy(store, dir.path() + "/Vennic/Horalux.reg");
    TVennicClockDlg second(horalux::test::clockServices(), horalux::test::programDir());
    second.start();
    EXPECT_EQ(second.settings.hour, 7);
    EXPECT_EQ(second.settings.min, 30);
    EXPECT_TRUE(second.state().alarmOn());
    // The restored position is the same negative point, unpacked again from the single dword.
    EXPECT_EQ(second.pos(), QPoint(-30, -5));
}

TEST(ClockWindow, PopupMenuItemsSchemesAndExit)
{
    QTemporaryDir dir;
    horalux::test::ScopedEnv config("XDG_CONFIG_HOME", dir.path().toUtf8());
    TVennicClockDlg dlg(horalux::test::clockServices(), horalux::test::programDir());
    dlg.start();
    QStringList items;
    // Only visible actions are listed, so hidden entries in the menu do not upset the expected
    // list.
    for (QAction *a : dlg.PopupMenu1->actions())
        if (a->isVisible())
            items << a->text();
    EXPECT_EQ(items, (QStringList{"時計の色", "設定(&O)", "通常に表示する", "ヘルプ(&H)", "バージョン", "終了(&X)"}));
    QStringList schemes;
    for (QAction *a : dlg.colorMenuGroup->actions())
        schemes << a->text();
    EXPECT_EQ(schemes, (QStringList{"ブラック", "ネイビー", "ブルー", "グリーン", "パープル", "レッド", "シルバー"}));

    // Choosing a scheme samples its picture and keeps the choice.
    const TColor silverWindow = dlg.face.scheme().colors.window;
    // Index 2 is ブルー; the face should take its window colour from that scheme's picture, so the
    // colour must differ from silver's.
    dlg.ColorMenuClick(2);
    EXPECT_EQ(dlg.settings.anacolorNo, 2);
    EXPECT_NE(dlg.face.scheme().colors.window, silverWindow);
    // The items' pictures are drawn when the menu first shows, not at start.
    for (QAction *a : dlg.PopupMenu1->actions())
        EXPECT_TRUE(a->icon().isNull()) << a->text().toStdString() << " before the menu showed";
    dlg.PopupMenu1Popup();
    for (QAction *a : dlg.colorMenuGroup->actions())
        EXPECT_EQ(a->isChecked(), a->data().toInt() == 2);
    EXPECT_TRUE(dlg.behaviour.MenuOpen);
    for (QAction *a : dlg.PopupMenu1->actions())
        EXPECT_FALSE(a->isVisible() && a->icon().isNull()) << a->text().toStdString() << " shows without its picture";

    // "終了(&X)" closes the window and writes the settings.
    dlg.show();
    // The exit action is found by its object name, not by its translated text.
    QAction *exit = dlg.PopupMenu1->findChild<QAction *>("Exit1");
    ASSERT_NE(exit, nullptr);
    exit->trigger();
    // Exit must both hide the window and save, which is why settingsSaved and the stored scheme
    // are checked as well.
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_TRUE(dlg.settingsSaved);
    QFile file(dir.path() + "/Vennic/Horalux.reg");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(file.readAll()).contains("\"anacolor-no\"=dword:00000002"));
}

TEST(ClockWindow, SettingsDialogOpensModallyAndOkKeepsTheSettings)
{
    QTemporaryDir dir;
    horalux::test::ScopedEnv config("XDG_CONFIG_HOME", dir.path().toUtf8());
    TVennicClockDlg dlg(horalux::test::clockServices(), horalux::test::programDir());
    dlg.start();
    dlg.settings.hour = 6;
    dlg.settings.min = 45;
    dlg.settings.scdmsg = "会議";
    bool sawDialog = false;
    bool dialogOpenFlag = false;
    // N1Click blocks in the dialog's own loop, so this single shot fires inside it and both notes
    // the open state and accepts the dialog.
    QTimer::singleShot(500, &dlg, [&] {
        sawDialog = dlg.OptionDlg != nullptr;
        dialogOpenFlag = dlg.behaviour.DialogOpen;
        if (dlg.OptionDlg)
            dlg.OptionDlg->accept();
    });
    dlg.N1Click();
    EXPECT_TRUE(sawDialog);
    EXPECT_TRUE(dialogOpenFlag) << "the behaviours see the open dialog";
    // After the dialog closes, the pointer is cleared and DialogOpen is false again, so the
    // behaviours no longer see a dialog.
    EXPECT_EQ(dlg.OptionDlg, nullptr);
    EXPECT_FALSE(dlg.behaviour.DialogOpen);
    // Filled from the settings and copied back unchanged.
    EXPECT_EQ(dlg.settings.hour, 6);
    EXPECT_EQ(dlg.settings.min, 45);
    EXPECT_EQ(dlg.settings.scdmsg, "会議");
}

TEST(ClockWindow, WhatTheUserConfirmsIsInTheStoreAtOnceNotOnlyAtExit)
{
    // A crash or power cut later must not lose it: read the store file while the clock still runs.
    QTemporaryDir dir;
    horalux::test::ScopedEnv config("XDG_CONFIG_HOME", dir.path().toUtf8());
    const QString store = dir.path() + "/Vennic/Horalux.reg";
    // The helper returns an empty string while the file does not exist yet, so checks before the
    // first write simply fail to match.
    auto stored = [&] {
        QFile file(store);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    TVennicClockDlg dlg(horalux::test::clockServices(), horalux::test::programDir());
    dlg.start();

    QAction *navy = nullptr;
    for (QAction *a : dlg.colorMenuGroup->actions())
        if (a->data().toInt() == 1)
            navy = a;
    ASSERT_NE(navy, nullptr);
    // Triggering the action goes through the menu path, which must write the store at once and not
    // wait for exit.
    navy->trigger();
    EXPECT_TRUE(stored().contains("\"anacolor-no\"=dword:00000001")) << "a scheme from the menu";

    // The dialog shows 45 and OK copies it back.
    dlg.settings.min = 45;
    // 45 is 0x2d; setting the field alone writes nothing, only the dialog's OK does.
    EXPECT_FALSE(stored().contains("\"min\"=dword:0000002d"));
    QTimer::singleShot(300, &dlg, [&] {
        if (dlg.OptionDlg)
            dlg.OptionDlg->accept();
    });
    // The single shot above accepts the dialog from inside N1Click's modal loop, 300 ms after it
    // opens.
    dlg.N1Click();
    EXPECT_TRUE(stored().contains("\"min\"=dword:0000002d")) << "OK of the settings dialog";

    dlg.show();
    dlg.move(dlg.pos() + QPoint(40, 30));
    // Calling the timer step directly stands in for the tick that follows a drag and stores the
    // new position.
    dlg.Timer1Timer(); // the step after a drag ended
    const QPoint at = dlg.pos();
    // The position is read back after the step in case the window was moved again, and it is
    // formatted as eight lower-case hex digits with zeros in front, like the store; the cast to
    // uint keeps negative packs as positive hex.
    EXPECT_TRUE(stored().contains(QString("\"anaxy\"=dword:%1")
                                      .arg(uint(ClockSettings::packPosition(at.x(), at.y())), 8, 16, QLatin1Char('0'))))
        << "the place after a move";
}


TEST(ClockWindow, HelpWithoutABrowserOpensInItsOwnViewerAtTheAnchor)
{
    QTemporaryDir noPrograms;
    struct Case {
        const char *name;
        QByteArray path;
    };
    // No launcher at all, and the desktop's launcher that finds no browser (exit code 3).
    const Case cases[] = {{"no xdg-open", noPrograms.path().toUtf8()}, {"xdg-open without a browser", "/usr/bin:/bin"}};
    TVennicClockDlg dlg(horalux::test::clockServices(), horalux::test::programDir());
    dlg.start();
    // The same window opens help in both cases; each pass has to close its viewer before the next
    // one starts.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        horalux::test::ScopedEnv path("PATH", c.path);
        // An empty desktop name keeps the launcher from handing the page to a desktop-specific
        // opener.
        horalux::test::ScopedEnv noDesktop("XDG_CURRENT_DESKTOP", "");
        dlg.OpenHelp(QStringLiteral("#Option"));
        ASSERT_TRUE(horalux::test::waitFor([] { return HelpViewer::current() && HelpViewer::current()->isVisible(); },
                                           15000));
        HelpViewer *viewer = HelpViewer::current();
        EXPECT_EQ(viewer->windowTitle(), QStringLiteral("ヘルプ"));
        QTextBrowser *page = viewer->browser();
        EXPECT_EQ(page->source().fileName(), QStringLiteral("Horalux.htm"));
        EXPECT_EQ(page->source().fragment(), QStringLiteral("Option"));
        // Scrolled to the anchor: the settings' heading is at the top of the view.
        pumpFor(50);
        EXPECT_GT(page->verticalScrollBar()->value(), 0);
        EXPECT_EQ(page->cursorForPosition(QPoint(4, 4)).block().text(), QStringLiteral("設定"));
        viewer->close();
        // Waiting until current() is null makes sure the next case opens a new viewer rather than
        // finding the old one.
        ASSERT_TRUE(horalux::test::waitFor([] { return HelpViewer::current() == nullptr; }, 5000));
    }
}
