// Video of the player on a real X server: the GStreamer video sink draws into
// the player's native window placed inside a host widget, and full screen.

#include "fixtures/player/MediaFixtures.h"
#include "media/Dx8Player.h"
#include "platform/VideoWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace horalux::platform;
namespace media = horalux::test::media;

namespace {

class PlayerVideoX11Test : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir();
        ASSERT_TRUE(dir->isValid());
        QString err;
        // Picture only: this run has no sound device to open.
        ASSERT_TRUE(media::makeAvi(path("red.avi"), 2000, 160, 120, QStringLiteral("red"), false, &err))
            << err.toStdString();
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs X11";
    }
    static QString path(const QString &name) { return dir->filePath(name); }

    // Share of pixels in a grabbed screen area that are clearly red.
    static double redShare(QWidget *widget, const QRect &area)
    {
        const QImage shot = widget->screen()->grabWindow(widget->winId(), area.x(), area.y(), area.width(),
                                                         area.height()).toImage();
        if (shot.isNull())
            return 0.0;
        int red = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                // A pixel counts only when it is strongly red and weak in the other two channels.
                // Pure red (255, 0, 0) passes, while the white host background (255, 255, 255)
                // fails the green and blue tests.
                if (c.red() > 180 && c.green() < 80 && c.blue() < 80)
                    ++red;
            }
        // For a 160 by 120 area there are 19200 pixels, so a share above 0.9 needs more than 17280
        // red pixels.
        return double(red) / (shot.width() * shot.height());
    }

    static QTemporaryDir *dir;
};

QTemporaryDir *PlayerVideoX11Test::dir = nullptr;

TEST_F(PlayerVideoX11Test, VideoIsDrawnInsideTheHost)
{
    QWidget host;
    host.setWindowTitle(QStringLiteral("host"));
    host.resize(320, 240);
    host.setStyleSheet(QStringLiteral("background: white"));
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

    TDx8Player player(&host);
    // The picture sits at x 20 to 180 and y 10 to 130. The second area, starting at (200, 150),
    // lies wholly outside it, so it should show only the white background.
    player.SetDisplayRect(QRect(20, 10, 160, 120));
    player.SetDisplay(&host);
    ASSERT_TRUE(player.Open(path("red.avi"), true)) << player.ErrorText().toStdString();
    VideoWindow *vw = player.VideoWindow();
    ASSERT_NE(vw, nullptr);
    EXPECT_TRUE(vw->testAttribute(Qt::WA_NativeWindow));
    EXPECT_NE(vw->overlayHandle(), 0u);
    ASSERT_TRUE(player.Play());
    // Playing for a moment and then pausing leaves a still frame on screen, so repeated grabs see
    // the same picture.
    QTest::qWait(400);
    player.Pause();
    ASSERT_EQ(player.GetMode(), 1);
    // qWaitFor polls until the lambda returns true or 3000 ms pass. On failure the streamed value
    // shows the last measured share.
    ASSERT_TRUE(QTest::qWaitFor([&] { return redShare(&host, QRect(20, 10, 160, 120)) > 0.9; }, 3000))
        << redShare(&host, QRect(20, 10, 160, 120));
    // Only the video window's place is red.
    EXPECT_LT(redShare(&host, QRect(200, 150, 100, 80)), 0.05);

    // Turning the movie window off must uncover the host underneath. Turning it on again must
    // bring the paused frame back without a new Play.
    player.MovieWindowOff();
    ASSERT_TRUE(QTest::qWaitFor([&] { return redShare(&host, QRect(20, 10, 160, 120)) < 0.05; }, 3000));
    player.MovieWindowOn();
    ASSERT_TRUE(QTest::qWaitFor([&] { return redShare(&host, QRect(20, 10, 160, 120)) > 0.9; }, 3000));
    player.Dx8Close();
}

TEST_F(PlayerVideoX11Test, FullScreenAndBack)
{
    QWidget host;
    host.resize(320, 240);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    TDx8Player player(&host);
    player.SetDisplayRect(QRect(0, 0, 160, 120));
    player.SetDisplay(&host);
    ASSERT_TRUE(player.Open(path("red.avi"), true));
    VideoWindow *vw = player.VideoWindow();
    ASSERT_NE(vw, nullptr);
    ASSERT_TRUE(player.Play());

    ASSERT_TRUE(player.SetFullScreen(true));
    EXPECT_TRUE(vw->window()->isFullScreen());
    // Waits for the window manager to finish the switch: the video window must start at the
    // screen's top-left and be exactly the screen's size.
    ASSERT_TRUE(QTest::qWaitFor([&] { return vw->mapToGlobal(QPoint(0, 0)) == vw->screen()->geometry().topLeft()
                                             && vw->size() == vw->screen()->geometry().size(); },
                                3000))
        << vw->width() << "x" << vw->height();
    // Red on the screen where the host is not.
    ASSERT_TRUE(QTest::qWaitFor([&] { return redShare(vw, QRect(QPoint(0, 0), vw->size())) > 0.05; }, 3000));

    ASSERT_TRUE(player.SetFullScreen(false));
    // Leaving full screen must put the video window back into the host at the rect given earlier,
    // and it must still be visible.
    EXPECT_EQ(vw->parentWidget(), &host);
    EXPECT_EQ(vw->geometry(), QRect(0, 0, 160, 120));
    EXPECT_TRUE(player.MovieWindowVisible());
    // The sink follows the window it was moved into, and it stays in place.
    QTest::qWait(300);
    EXPECT_EQ(vw->geometry(), QRect(0, 0, 160, 120));
    player.Pause();
    ASSERT_TRUE(QTest::qWaitFor([&] { return redShare(&host, QRect(0, 0, 160, 120)) > 0.9; }, 3000));
}

TEST_F(PlayerVideoX11Test, DeletingTheHostWhilePlayingIsSafe)
{
    // The host is held by a unique_ptr so it can be destroyed in the middle of playback.
    auto host = std::make_unique<QWidget>();
    host->resize(200, 150);
    host->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    // Unlike the other tests, the player has no parent here, so it outlives the host.
    TDx8Player player;
    player.SetDisplayRect(QRect(0, 0, 160, 120));
    player.SetDisplay(host.get());
    ASSERT_TRUE(player.Open(path("red.avi"), true));
    ASSERT_TRUE(player.Play());
    QTest::qWait(200);
    host.reset(); // the native window goes while the sink draws into it
    // After the host is gone, the test expects the player to reach mode 0 within 2000 ms.
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.GetMode() == 0; }, 2000));
    QTest::qWait(200);
    player.Dx8Close();
    // The player still works with a new host.
    QWidget again;
    again.resize(200, 150);
    again.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
    // SetDisplayRect is not called again, so the test expects the earlier 160 by 120 rect to apply
    // to the new host.
    player.SetDisplay(&again);
    ASSERT_TRUE(player.Open(path("red.avi"), true));
    ASSERT_TRUE(player.Play());
    QTest::qWait(300);
    player.Pause();
    ASSERT_TRUE(QTest::qWaitFor([&] { return redShare(&again, QRect(0, 0, 160, 120)) > 0.9; }, 3000));
}

} // namespace
