// The version window on a real X server with a window manager: what the
// screen shows matches what the window paints, every line and button is
// there, the window manager knows its caption and keeps it above others.
// The screenshot is kept beside the test binary for a look by eye.

#include "shell/AboutDialog.h"
#include "shell/VersionBox.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

struct Ink {
    int pixels = 0;
    int distinct = 0;
};

// Pixels in a rectangle of the shot that differ from the background colour.
Ink inkIn(const QImage &shot, const QRect &r, QRgb background)
{
    Ink ink;
    QSet<QRgb> colours;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb c = shot.pixel(x, y) | 0xFF000000;
            colours.insert(c);
            if (c != (background | 0xFF000000))
                ++ink.pixels;
        }
    ink.distinct = int(colours.size());
    return ink;
}

} // namespace

TEST(AboutX11, VersionWindowOnScreen)
{
    ASSERT_FALSE(qEnvironmentVariable("DISPLAY").isEmpty()) << "needs Xvfb";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));

    TAboutDialog about;
    about.ApplyClockValues();
    bool checked = false;
    QObject::connect(&about, &TAboutDialog::boxShowing, [&](TVersionBox *box) {
        QTimer::singleShot(0, box, [&, box] {
            ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
            // Wait for the window manager to frame it, then freeze the icon for the shot.
            QElapsedTimer t;
            t.start();
            QString ids;
            while (t.elapsed() < 10000) {
                ids = run("xdotool", {"search", "--onlyvisible", "--name", QStringLiteral("^ﾊﾞｰｼﾞｮﾝ情報$")});
                if (!ids.isEmpty())
                    break;
                QTest::qWait(100);
            }
            ASSERT_FALSE(ids.isEmpty()) << "the window manager shows no window of that caption";
            const QString id = ids.split(u'\n').first();
            const QString props = run("xprop", {"-id", id, "_NET_WM_NAME", "_NET_WM_STATE"});
            EXPECT_TRUE(props.contains(QStringLiteral("\"ﾊﾞｰｼﾞｮﾝ情報\""))) << qPrintable(props);
            EXPECT_TRUE(props.contains(QStringLiteral("_NET_WM_STATE_ABOVE"))) << qPrintable(props);

            box->Timer1->stop();
            QTest::qWait(300);
            box->repaint();
            QTest::qWait(200);

            QScreen *screen = box->screen();
            const QImage whole = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
            const QRect frame = box->frameGeometry().intersected(screen->geometry());
            const QPoint client = box->mapToGlobal(QPoint(0, 0)) - screen->geometry().topLeft();
            const QImage shot = whole.copy(QRect(client, box->size()));
            whole.copy(frame.translated(-screen->geometry().topLeft()))
                .save(QCoreApplication::applicationDirPath() + QStringLiteral("/about_x11_version_window.png"));

            // The screen shows what the window paints, nothing lying over it.
            const QImage painted = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
            ASSERT_EQ(painted.size(), shot.size());
            int differing = 0;
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x)
                    differing += (shot.pixel(x, y) & 0xFFFFFF) != (painted.pixel(x, y) & 0xFFFFFF);
            EXPECT_LT(differing, shot.width() * shot.height() / 100) << differing << " pixels differ";

            // The texts the window was given.
            EXPECT_EQ(box->StaticText1->text(), QStringLiteral("Horalux  "));
            EXPECT_TRUE(box->Label2->text().startsWith(QStringLiteral("Programming by ")));
            EXPECT_EQ(box->StaticText2->text(), QStringLiteral("1.6.2.5"));
            EXPECT_FALSE(box->Label3->text().isEmpty());
            EXPECT_EQ(box->Label4->text(), QStringLiteral("Vennic"));
            EXPECT_EQ(box->OKButton->text(), QStringLiteral("OK"));
            EXPECT_EQ(box->UpdateChkBtn->text(), QStringLiteral("Update"));

            // Each of them is drawn on the screen where it belongs.
            const QRgb panel = toQColor(12582897).rgb();
            auto onScreen = [&](QWidget *w) { return QRect(w->mapTo(box, QPoint(0, 0)), w->size()); };
            struct Part {
                const char *name;
                QWidget *w;
                QRgb background;
                int minInk;
            };
            const Part parts[] = {
                {"title line", box->StaticText1, panel, 40},
                {"programmer line", box->Label2, panel, 40},
                {"version", box->StaticText2, panel, 25},
                {"year line", box->Label3, panel, 40},
                {"maker's link", box->Label4, panel, 20},
                {"icon", box->Image1, panel, 64 * 64 / 4},
            };
            for (const Part &p : parts) {
                const Ink ink = inkIn(shot, onScreen(p.w), p.background);
                EXPECT_GE(ink.pixels, p.minInk) << p.name;
            }
            for (QPushButton *button : {box->OKButton, box->UpdateChkBtn}) {
                const QRect r = onScreen(button).adjusted(4, 4, -4, -4);
                EXPECT_GE(inkIn(shot, r, shot.pixel(r.topLeft())).pixels, 15) << qPrintable(button->text());
            }
            // The link is blue, the icon has its red rim.
            auto count = [&](const QRect &r, auto pred) {
                int n = 0;
                for (int y = r.top(); y <= r.bottom(); ++y)
                    for (int x = r.left(); x <= r.right(); ++x)
                        n += pred(QColor(shot.pixel(x, y)));
                return n;
            };
            EXPECT_GE(count(onScreen(box->Label4), [](QColor c) { return c.blue() > 180 && c.red() < 90 && c.green() < 90; }), 10);
            EXPECT_GE(count(onScreen(box->Image1), [](QColor c) { return c.red() > 150 && c.green() < 60 && c.blue() < 80; }), 100);
            // The window is centred on the screen.
            const QRect area = screen->availableGeometry();
            EXPECT_NEAR(box->geometry().center().x(), area.center().x(), 3);
            EXPECT_NEAR(box->geometry().center().y(), area.center().y(), 3);
            checked = true;
        });
        // Whatever happened above, the window goes away again.
        QTimer::singleShot(20000, box, [box] { box->reject(); });
    });
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (checked && about.Box())
            about.Box()->OKButton->click();
    });
    closer.start(100);
    EXPECT_TRUE(about.Execute());
    EXPECT_TRUE(checked);
    EXPECT_FALSE(about.Showing());
}
