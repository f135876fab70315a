// The about component and its version window: values, layout, the icon
// animation and its mouse effects, the link, and the one-at-a-time rule.

#include "shell/AboutDialog.h"
#include "shell/VersionBox.h"
#include "controls/ColorProgressBar.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <set>

using horalux::test::ScopedEnv;

namespace {

// Records each address the window asks to open instead of launching it, so the link test can
// compare the exact URLs afterwards.
struct RecordingPrompts : VersionPrompts {
    QList<QUrl> opened;
    void OpenUrl(const QUrl &url) override { opened.append(url); }
};

// Reads the palette's WindowText colour and passes it through fromQRgb, so it compares directly
// with the integer colour values the component publishes, such as 0x606060.
TColor textColor(const QWidget *w) { return fromQRgb(w->palette().color(QPalette::WindowText).rgb()); }

} // namespace

// Checks each published property twice: on a freshly constructed component and after
// ApplyClockValues. SCOPED_TRACE puts the property name in any failure. The order check at the end
// counts only properties declared by this class, from propertyOffset on, not those inherited from
// QObject.
TEST(AboutDialog, ConstructorAndClockValues)
{
    struct Case {
        const char *property;
        QVariant constructed;
        QVariant clock;
    };
    // Titles, version and update names start empty and are filled only by ApplyClockValues. The
    // update folders, colours, JumpXY, StretchMax and NoChkDownLoad already hold their final
    // values at construction, so both columns match. VerNo stays empty in both.
    const Case cases[] = {
        {"ApplicationTitle", QString(), QStringLiteral("Horalux")},
        {"VerNo", QString(), QString()},
        {"VerNoMain", QString(), QStringLiteral("1.6.2.5")},
        {"Corp", QString(), QStringLiteral("Vennic")},
        {"UpdateName", QString(), QStringLiteral("Horalux_Up")},
        {"VerStr", QString(), QStringLiteral("1625")},
        {"UpdateFileName", QString(), QStringLiteral("UpdateFilePageFree.html")},
        {"UpdateFolderName", QStringLiteral("DownLoadHtml"), QStringLiteral("DownLoadHtml")},
        {"UpdateDownFolder", QStringLiteral("UpdateFile"), QStringLiteral("UpdateFile")},
        {"BackColor", 12582897u, 12582897u},
        {"DateColor", 0x606060u, 0x606060u},
        {"TitleFontColor", 0u, 0u},
        {"VerFontColor", 0x606060u, 0x606060u},
        {"JumpXY", 2, 2},
        {"StretchMax", 5, 5},
        {"NoChkDownLoad", false, false},
    };
    TAboutDialog fresh;
    TAboutDialog clock;
    clock.ApplyClockValues();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.property);
        EXPECT_EQ(fresh.property(c.property), c.constructed);
        EXPECT_EQ(clock.property(c.property), c.clock);
    }
    // ProgramerName and Year are not in the table. Only their non-emptiness is checked, so their
    // text can change without breaking the test.
    EXPECT_FALSE(clock.ProgramerName().isEmpty());
    EXPECT_FALSE(clock.Year().isEmpty());
    EXPECT_FALSE(fresh.Showing());
    // Published in the order of the component.
    const QMetaObject *mo = fresh.metaObject();
    QStringList names;
    for (int i = mo->propertyOffset(); i < mo->propertyCount(); ++i)
        names.append(QString::fromLatin1(mo->property(i).name()));
    // The joined list must match exactly, so adding, removing or reordering a published property
    // breaks this line as well as the table above.
    EXPECT_EQ(names.join(u','), QStringLiteral("ApplicationTitle,VerNo,VerNoMain,ProgramerName,Year,Corp,UpdateName,VerStr,"
                                               "UpdateFileName,UpdateFolderName,UpdateDownFolder,BackColor,DateColor,"
                                               "TitleFontColor,VerFontColor,JumpXY,StretchMax,NoChkDownLoad"));
}

// CreateBox copies the component's values at the moment it is called. A second box made after
// changing VerNo and UpdateFileName must show the new values, while the first one is left as it
// was.
TEST(AboutDialog, WindowIsFilledFromTheComponent)
{
    TAboutDialog about;
    about.ApplyClockValues();
    about.SetProgramerName(QStringLiteral("Test Person"));
    about.SetYear(QStringLiteral("2024 year line"));
    about.SetDateColor(0x0000A0);
    about.SetJumpXY(5);
    about.SetStretchMax(3);
    about.SetNoChkDownLoad(true);
    auto box = about.CreateBox(24);
    // The title label is the application title, two spaces, then VerNo. With VerNo empty the two
    // trailing spaces stay; with VerNo "β" the label ends in two spaces and "β".
    EXPECT_EQ(box->StaticText1->text(), QStringLiteral("Horalux  "));
    EXPECT_EQ(textColor(box->StaticText1), 0u);
    EXPECT_EQ(box->Label2->text(), QStringLiteral("Programming by Test Person"));
    EXPECT_EQ(box->StaticText2->text(), QStringLiteral("1.6.2.5"));
    EXPECT_EQ(textColor(box->StaticText2), 0x606060u);
    EXPECT_EQ(box->Label3->text(), QStringLiteral("2024 year line"));
    EXPECT_EQ(textColor(box->Label3), 0x0000A0u);
    EXPECT_EQ(box->Label4->text(), QStringLiteral("Vennic"));
    EXPECT_EQ(box->PanelColor(), 12582897u);
    EXPECT_EQ(fromQRgb(box->Panel1->palette().color(QPalette::Window).rgb()), 12582897u);
    EXPECT_EQ(box->JumpXY, 5);
    EXPECT_EQ(box->StretchMax, 3);
    EXPECT_TRUE(box->NoChkDownLoad);
    EXPECT_EQ(box->UpdateName, QStringLiteral("Horalux_Up"));
    EXPECT_EQ(box->UpdateFolderName, QStringLiteral("DownLoadHtml"));
    EXPECT_EQ(box->UpdateDownFolder, QStringLiteral("UpdateFile"));
    EXPECT_EQ(box->VerStr, QStringLiteral("1625"));
    EXPECT_EQ(box->UpdateFileName, QStringLiteral("UpdateFilePageFree.html"));
    EXPECT_EQ(box->AppTitle, QStringLiteral("Horalux"));

    about.SetVerNo(QStringLiteral("β"));
    about.SetUpdateFileName(QString());
    auto second = about.CreateBox(24);
    EXPECT_EQ(second->StaticText1->text(), QStringLiteral("Horalux  β"));
    // An empty UpdateFileName falls back to UpdateFilePage.html, the same name as the clock value
    // without its "Free" part.
    EXPECT_EQ(second->UpdateFileName, QStringLiteral("UpdateFilePage.html"));

    // Few colours on the screen: white whatever BackColor says.
    for (int depth : {8, 10}) {
        auto few = about.CreateBox(depth);
        EXPECT_EQ(few->PanelColor(), 0xFFFFFFu) << depth;
    }
    EXPECT_EQ(about.CreateBox(16)->PanelColor(), 12582897u);
}

// Builds a TVersionBox on its own, without the component, to pin its designed defaults: a fixed
// 298x203 size, a stay-on-top tool window, child geometry, fonts, tooltips and the idle animation
// state.
TEST(AboutDialog, WindowLayout)
{
    TVersionBox box;
    EXPECT_EQ(box.windowTitle(), QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報"));
    EXPECT_EQ(box.size(), QSize(298, 203));
    EXPECT_TRUE(box.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(box.windowFlags() & Qt::WindowType_Mask, Qt::Tool);

    struct Case {
        QWidget *w;
        QRect geometry;
    };
    // Geometries are compared exactly, so any layout change must update these rectangles. Label2
    // and Label3 pin only their positions. Label4 pins only its y, because showing the window
    // moves it horizontally (see the next test).
    const Case cases[] = {
        {box.Panel1, {0, 1, 298, 161}},      {box.Image1, {8, 8, 64, 64}},
        {box.StaticText1, {88, 21, 195, 20}}, {box.StaticText2, {104, 65, 165, 14}},
        {box.OKButton, {111, 172, 75, 25}},  {box.UpdateChkBtn, {239, 172, 50, 25}},
        {box.ColorProgressBar1, {15, 176, 209, 16}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.w->geometry(), c.geometry) << c.w->objectName().toStdString();
    EXPECT_EQ(box.Label2->pos(), QPoint(104, 45));
    EXPECT_EQ(box.Label3->pos(), QPoint(12, 142));
    EXPECT_EQ(box.Label4->y(), 142);
    EXPECT_EQ(box.Image2->size(), QSize(128, 64));
    EXPECT_TRUE(box.Image2->isHidden());
    // These three widgets must be children of Panel1, so their coordinates above are relative to
    // the panel, not to the dialog.
    for (QWidget *w : {static_cast<QWidget *>(box.Image1), static_cast<QWidget *>(box.StaticText1),
                       static_cast<QWidget *>(box.Label4)})
        EXPECT_EQ(w->parentWidget(), box.Panel1) << w->objectName().toStdString();

    EXPECT_EQ(box.StaticText2->toolTip(), QStringLiteral("バージョン"));
    EXPECT_EQ(box.Label4->toolTip(), QStringLiteral("Vennic Home"));
    EXPECT_EQ(box.Label4->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(box.Label4->font().underline());
    EXPECT_EQ(textColor(box.Label4), 0xFF0000u);
    EXPECT_EQ(box.Image1->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(box.StaticText1->font().bold());
    EXPECT_EQ(box.StaticText1->font().pixelSize(), 16);
    EXPECT_EQ(box.font().pixelSize(), 12);

    EXPECT_EQ(box.OKButton->text(), QStringLiteral("OK"));
    EXPECT_TRUE(box.OKButton->isDefault());
    EXPECT_EQ(box.UpdateChkBtn->text(), QStringLiteral("Update"));
    EXPECT_EQ(box.UpdateChkBtn->toolTip(), QStringLiteral("更新ファイルを確認する"));
    EXPECT_EQ(box.UpdateChkBtn->statusTip(),
              QStringLiteral("Vennicのサイトへ接続して最新のアップデートファイルの有無を確認します。"));
    EXPECT_EQ(box.UpdateChkBtn->cursor().shape(), Qt::PointingHandCursor);

    // The bar starts hidden with Max 100 at Position 50. The update tests expect it shown during a
    // download, with Max set to the number of 1024-byte chunks.
    TColorProgressBar *bar = box.ColorProgressBar1;
    EXPECT_TRUE(bar->isHidden());
    EXPECT_EQ(bar->Max(), 100u);
    EXPECT_EQ(bar->Position(), 50u);
    EXPECT_EQ(bar->BoxColor(), 0xC0C0C0u);
    EXPECT_EQ(bar->BarColor(), 16744448u);
    EXPECT_EQ(bar->LineColor(), 0xC0C0C0u);
    EXPECT_EQ(bar->BarStyle(), btWin7);

    // The 200 ms timer is set up but not started until the window is shown. IconOrigin (8,8) is
    // Image1's designed place and the base from which the jitter offsets are measured.
    EXPECT_EQ(box.Timer1->interval(), 200);
    EXPECT_FALSE(box.Timer1->isActive());
    EXPECT_EQ(box.IconFrame, 0);
    EXPECT_EQ(box.IconGrow, 0);
    EXPECT_FALSE(box.IconPressed);
    EXPECT_TRUE(box.UpdateIdle);
    EXPECT_EQ(box.IconOrigin, QPoint(8, 8));
}

// Showing the window right-aligns Label4 16 pixels inside the panel and starts the timer with one
// step already run. It also centres the window within 2 pixels on its screen's available area.
// accept stops the timer.
TEST(AboutDialog, ShowPlacesTheLinkAndStartsTheAnimation)
{
    TAboutDialog about;
    about.ApplyClockValues();
    auto box = about.CreateBox(24);
    box->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
    EXPECT_EQ(box->Label4->geometry().right() + 1, box->Panel1->width() - 16);
    EXPECT_TRUE(box->Timer1->isActive());
    EXPECT_EQ(box->IconFrame, 1); // one step already run
    // The icon is painted over the panel's colour.
    const QImage icon = box->IconPicture();
    // Counts icon pixels that differ from the panel colour. More than 1024 of the 4096 must
    // differ, so a frame was really drawn, not just a picture filled with the panel colour.
    int own = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            own += fromQRgb(icon.pixel(x, y)) != 12582897u;
    EXPECT_GT(own, 64 * 64 / 4);
    // Centred on the screen.
    const QRect area = box->screen()->availableGeometry();
    EXPECT_NEAR(box->geometry().center().x(), area.center().x(), 2);
    EXPECT_NEAR(box->geometry().center().y(), area.center().y(), 2);
    box->accept();
    EXPECT_FALSE(box->Timer1->isActive());
}

// MakeIconFrames returns two 64x64 frames side by side, 128x64 in all. Each Timer1Timer step
// alternates them. Pure blue (0,0,255) pixels take the panel colour, here green 0x00FF00, and all
// other pixels are copied unchanged.
TEST(AboutDialog, IconFramesAreCopiedWithBlueSeeThrough)
{
    const QImage frames = TVersionBox::MakeIconFrames();
    ASSERT_EQ(frames.size(), QSize(128, 64));
    TVersionBox box;
    box.SetPanelColor(0x00FF00);
    const QImage frame0 = frames.copy(0, 0, 64, 64);
    const QImage frame1 = frames.copy(64, 0, 64, 64);
    EXPECT_NE(frame0, frame1);

    // Frame 0, frame 1, then frame 0 again: the third picture is the first, with no trace of frame 1.
    QImage pictures[3];
    for (QImage &p : pictures) {
        box.Timer1Timer();
        p = box.IconPicture();
    }
    // The third step must equal the first. That holds only if each step redraws the whole picture,
    // because drawing over the previous frame would leave pixels of frame 1 behind.
    EXPECT_EQ(pictures[0], pictures[2]);
    EXPECT_NE(pictures[0], pictures[1]);
    for (int i = 0; i < 2; ++i) {
        const QImage &frame = i ? frame1 : frame0;
        int seeThrough = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const QRgb src = frame.pixel(x, y);
                const QRgb got = pictures[i].pixel(x, y);
                if (src == qRgb(0, 0, 255)) {
                    ++seeThrough;
                    ASSERT_EQ(fromQRgb(got), 0x00FF00u) << x << "," << y;
                } else {
                    ASSERT_EQ(got, src) << x << "," << y;
                }
            }
        // Each frame needs more than 200 see-through pixels, so the colour-key path is really
        // exercised and the checks above are not passed on an empty set.
        EXPECT_GT(seeThrough, 200);
    }
}

// On each step that shows frame 1, Image1 is moved from (8,8) by a random offset on each axis. The
// offsets seen over 400 steps must equal the listed set exactly: JumpXY 0 and 1 give no movement,
// 2 gives {0,1} and 5 gives -2 to 2.
TEST(AboutDialog, JitterStaysWithinJumpXY)
{
    struct Case {
        int jump;
        std::set<int> offsets;
    };
    const Case cases[] = {
        {0, {0}},
        {1, {0}},
        {2, {0, 1}},
        {5, {-2, -1, 0, 1, 2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.jump);
        TVersionBox box;
        // A fixed seed makes the random sequence repeatable, so 400 steps always hit every offset
        // in the expected set.
        box.SeedRandom(42);
        box.JumpXY = c.jump;
        std::set<int> xs, ys;
        for (int i = 0; i < 400; ++i) {
            box.Timer1Timer();
            // Only steps that show frame 1 are sampled. The position after frame 0 steps is not
            // checked here.
            if (box.IconFrame == 1) {
                xs.insert(box.Image1->x() - 8);
                ys.insert(box.Image1->y() - 8);
            }
        }
        EXPECT_EQ(xs, c.offsets);
        EXPECT_EQ(ys, c.offsets);
    }
}

// Timer1 is stopped after showing, so the test drives every animation step itself. IconGrow then
// changes only through these calls and the mouse events below.
TEST(AboutDialog, PulseAndMouseEffects)
{
    TVersionBox box;
    box.SeedRandom(7);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    box.Timer1->stop();

    // Left alone, the pulse wanders within ±StretchMax and the picture follows it.
    std::set<int> sizes;
    for (int i = 0; i < 400; ++i) {
        box.Timer1Timer();
        ASSERT_LE(std::abs(box.IconGrow), box.StretchMax);
        ASSERT_EQ(box.Image1->size(), QSize(64 + box.IconGrow, 64 + box.IconGrow));
        sizes.insert(box.IconGrow);
    }
    // Eleven distinct sizes means every value from -5 to 5 was reached, the whole ±StretchMax
    // range at the default StretchMax of 5. The image side is 64 plus IconGrow.
    EXPECT_EQ(sizes.size(), 11u);

    // The pointer over the icon blows it up; it then shrinks back one pixel at a time.
    QTest::mouseMove(box.Image1, QPoint(10, 10));
    // Hovering sets IconGrow to 10 at once. Each later step shrinks it by at most one pixel, and
    // the loop ends once it is back at StretchMax.
    EXPECT_EQ(box.IconGrow, 10);
    int previous = box.IconGrow;
    for (int i = 0; i < 200 && box.IconGrow > box.StretchMax; ++i) {
        box.Timer1Timer();
        EXPECT_LE(box.IconGrow, previous);
        EXPECT_GE(box.IconGrow, previous - 1);
        previous = box.IconGrow;
    }
    EXPECT_EQ(box.IconGrow, box.StretchMax);

    // A press shrinks it; moving over the icon while pressed changes nothing.
    QTest::mousePress(box.Image1, Qt::LeftButton, {}, QPoint(10, 10));
    // A press sets IconGrow to -10 and IconPressed. While pressed, moves over the icon leave it
    // alone. Releasing the button is not what clears IconPressed: the move over Panel1 below does
    // that.
    EXPECT_EQ(box.IconGrow, -10);
    EXPECT_TRUE(box.IconPressed);
    QTest::mouseMove(box.Image1, QPoint(12, 12));
    EXPECT_EQ(box.IconGrow, -10);
    QTest::mouseRelease(box.Image1, Qt::LeftButton, {}, QPoint(12, 12));
    // Moving over the panel ends the press; the next move over the icon grows it again.
    QMouseEvent move(QEvent::MouseMove, QPointF(200, 100), box.Panel1->mapToGlobal(QPointF(200, 100)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    // The event is sent straight to Panel1 at panel coordinates (200,100), away from the icon,
    // with no button held.
    QApplication::sendEvent(box.Panel1, &move);
    EXPECT_FALSE(box.IconPressed);
    QTest::mouseMove(box.Image1, QPoint(20, 20));
    EXPECT_EQ(box.IconGrow, 10);
    box.reject();
}

// With the base URL variable set, SiteBase takes its value with a trailing slash added, and
// clicking Label4 opens exactly that address through the prompts. With the variable cleared, the
// built-in address is only checked to use https and to end in a slash.
TEST(AboutDialog, LinkOpensTheMakersSite)
{
    RecordingPrompts prompts;
    {
        ScopedEnv base("HORALUX_UPDATE_BASE_URL", "https://example.org/vennic");
        TVersionBox box;
        box.SetPrompts(&prompts);
        EXPECT_EQ(box.SiteBase, QStringLiteral("https://example.org/vennic/"));
        box.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
        QTest::mouseClick(box.Label4, Qt::LeftButton, {}, QPoint(3, 3));
        EXPECT_EQ(prompts.opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/vennic/"))});
        box.reject();
    }
    // The inner block has ended, so the first ScopedEnv is gone before the variable is cleared
    // here.
    ScopedEnv unset("HORALUX_UPDATE_BASE_URL", QByteArray());
    const QUrl home(TVersionBox::SiteBaseFromEnvironment());
    EXPECT_EQ(home.scheme(), QStringLiteral("https"));
    EXPECT_TRUE(home.path().endsWith(u'/'));
}

// Execute runs the box modally and emits boxShowing with it. A timer inside that modal run calls
// Execute again; the nested call must return false while Showing is true. The outer call returns
// true after accept. Afterwards Showing is false and Box() is null.
TEST(AboutDialog, ExecuteDoesNotNest)
{
    TAboutDialog about;
    about.ApplyClockValues();
    int nestedResult = -1;
    bool showingInside = false;
    TVersionBox *seen = nullptr;
    QObject::connect(&about, &TAboutDialog::boxShowing, [&](TVersionBox *box) {
        seen = box;
        QTimer::singleShot(100, box, [&, box] {
            showingInside = about.Showing();
            nestedResult = about.Execute() ? 1 : 0;
            box->accept();
        });
    });
    EXPECT_TRUE(about.Execute());
    EXPECT_NE(seen, nullptr);
    EXPECT_TRUE(showingInside);
    EXPECT_EQ(nestedResult, 0);
    EXPECT_FALSE(about.Showing());
    EXPECT_EQ(about.Box(), nullptr);
    // Free again once closed.
    QTimer::singleShot(100, [&] { about.Box()->accept(); });
    EXPECT_TRUE(about.Execute());
}

// ExecuteFor puts a TAboutDialog named AboutDialog1 under the given widget. Its box is parented to
// that widget, is modal and shows the clock's version. After two runs exactly one such child must
// exist, so the second run reuses the first component.
TEST(AboutDialog, ClockWindowExecutesItsOwnComponent)
{
    QWidget clock;
    int shown = 0;
    for (int i = 0; i < 2; ++i) {
        QTimer::singleShot(100, [&] {
            auto *about = clock.findChild<TAboutDialog *>(QStringLiteral("AboutDialog1"));
            ASSERT_NE(about, nullptr);
            ASSERT_NE(about->Box(), nullptr);
            EXPECT_EQ(about->Box()->parentWidget(), &clock);
            EXPECT_EQ(about->Box()->StaticText2->text(), QStringLiteral("1.6.2.5"));
            EXPECT_TRUE(about->Box()->isModal());
            ++shown;
            about->Box()->accept();
        });
        EXPECT_TRUE(TAboutDialog::ExecuteFor(&clock));
    }
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(clock.findChildren<TAboutDialog *>().size(), 1);
}
