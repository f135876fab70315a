// The settings dialog and the title strip on a real X server with a window
// manager: the dialog's bands laid out without overlaps or cut captions (and
// a screenshot of it), clicks through the strip, no taskbar entry for it.
#include "fixtures/options/OptionTestHost.h"

#include "options/OptionExchange.h"
#include "options/WndTitleDlg.h"
#include "ui_OptionDlg.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QThread>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

void pump(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// The caption of a control that shows one, else empty.
QString captionOf(const QWidget *w)
{
    if (auto *b = qobject_cast<const QAbstractButton *>(w))
        return b->text();
    if (auto *l = qobject_cast<const QLabel *>(w))
        return l->text();
    return QString();
}

TEST(OptionDlgOnX11, BandsShowEveryControlWholeWithoutOverlaps)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY"));
    horalux::test::OptionTestHost host;
    host.settings.jhotype = 2;
    host.settings.timemax = 3725;
    host.settings.hour = 19;
    host.settings.min = 5;
    host.settings.layered = true;
    host.settings.titlebar = 0x8;
    TOptionDlg dlg(host);
    OptionExchange::Fill(dlg, host);
    dlg.show();
    ASSERT_TRUE(waitFor([&] { return dlg.isVisible() && dlg.windowHandle() && dlg.windowHandle()->isExposed(); }, 5000));
    pump(300);
    EXPECT_EQ(dlg.size(), QSize(635, 533));

    // A picture of it for the eye, beside the test binaries.
    const QString shot = QCoreApplication::applicationDirPath() + QStringLiteral("/options_dialog.png");
    EXPECT_TRUE(dlg.grab().save(shot));

    const QRect client = dlg.rect();
    const QList<QFrame *> bands{dlg.ui->Band1, dlg.ui->Band2, dlg.ui->Band3,
                                dlg.ui->Band4, dlg.ui->Band5, dlg.ui->Band6};
    QList<QRect> bandRects;
    for (QFrame *band : bands) {
        SCOPED_TRACE(band->objectName().toStdString());
        EXPECT_TRUE(client.contains(band->geometry()));
        for (const QRect &other : bandRects)
            EXPECT_FALSE(other.intersects(band->geometry()));
        bandRects << band->geometry();

        QList<QWidget *> controls;
        for (QWidget *w : band->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (!w->isHidden())
                controls << w;
        EXPECT_GT(controls.size(), 1);
        for (int i = 0; i < controls.size(); ++i) {
            QWidget *w = controls[i];
            SCOPED_TRACE(w->objectName().toStdString());
            EXPECT_TRUE(band->rect().contains(w->geometry())) << "inside its band";
            // A caption that does not fit would be cut off.
            const QString caption = captionOf(w);
            if (!caption.isEmpty()) {
                EXPECT_GE(w->width(), w->fontMetrics().horizontalAdvance(caption) +
                                          (qobject_cast<QAbstractButton *>(w) ? 18 : 0));
            }
            for (int j = i + 1; j < controls.size(); ++j) {
                QWidget *o = controls[j];
                // The sound-file edits lie over their drop-down boxes on purpose.
                const bool editOverBox = (w == dlg.ui->ComboBox1 && o == dlg.ui->Edit1) ||
                                         (w == dlg.ui->ComboBox2 && o == dlg.ui->Edit2);
                if (!editOverBox) {
                    EXPECT_FALSE(w->geometry().intersects(o->geometry())) << "overlaps " << o->objectName().toStdString();
                }
            }
        }
    }
    // The radio items of the voice intervals fit their group.
    for (QRadioButton *r : dlg.ui->RadioGroup1->findChildren<QRadioButton *>()) {
        SCOPED_TRACE(r->text().toStdString());
        EXPECT_GE(r->width(), r->sizeHint().width());
    }
    // The button row under the bands.
    for (QWidget *w : {static_cast<QWidget *>(dlg.ui->Button1), static_cast<QWidget *>(dlg.ui->Button2),
                       static_cast<QWidget *>(dlg.ui->Button8), static_cast<QWidget *>(dlg.ui->SpeedButton10)}) {
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_TRUE(client.contains(w->geometry()));
        EXPECT_GT(w->geometry().top(), bandRects.last().bottom());
        const QString caption = captionOf(w);
        if (!caption.isEmpty()) {
            EXPECT_GE(w->width(), w->fontMetrics().horizontalAdvance(caption) + 8);
        }
    }
    EXPECT_EQ(dlg.ui->Label5->text(), QStringLiteral("07:05 pm"));
    EXPECT_GE(dlg.ui->Label5->width(), dlg.ui->Label5->fontMetrics().horizontalAdvance("12:59 pm"));
    EXPECT_GE(dlg.ui->Panel5->width(), dlg.ui->Panel5->fontMetrics().horizontalAdvance(QStringLiteral("8時間59分59秒")));
    EXPECT_GE(dlg.ui->Panel3->width(), dlg.ui->Panel3->fontMetrics().horizontalAdvance("26/12/31 23:59"));
    dlg.hide();
}

TEST(TitleStripOnX11, ClicksReachTheWindowBeneathAndNoTaskbarEntry)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY"));
    QPushButton beneath(QStringLiteral("beneath"));
    beneath.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    beneath.setGeometry(300, 300, 320, 60);
    int clicks = 0;
    QObject::connect(&beneath, &QPushButton::clicked, [&] { ++clicks; });
    beneath.show();
    ASSERT_TRUE(waitFor([&] { return beneath.windowHandle() && beneath.windowHandle()->isExposed(); }, 5000));

    TWndTitleDlg strip(12);
    strip.setGeometry(300, 300, 320, 60);
    strip.SetCaption(QStringLiteral(" beneath  2026/03/01"));
    ASSERT_TRUE(waitFor([&] { return strip.windowHandle() && strip.windowHandle()->isExposed(); }, 5000));
    pump(300);

    // Not among the clients that the window manager (and so a taskbar) lists.
    const QString clients = run("xprop", {"-root", "_NET_CLIENT_LIST"});
    EXPECT_TRUE(clients.contains(QStringLiteral("0x%1").arg(beneath.winId(), 0, 16))) << clients.toStdString();
    EXPECT_FALSE(clients.contains(QStringLiteral("0x%1").arg(strip.winId(), 0, 16))) << clients.toStdString();
    // Above the other window, yet the click goes to the button beneath.
    strip.raise();
    pump(100);
    run("xdotool", {"mousemove", "460", "330"});
    QThread::msleep(50);
    run("xdotool", {"click", "1"});
    EXPECT_TRUE(waitFor([&] { return clicks == 1; }, 3000));
    EXPECT_TRUE(strip.isVisible());
}

} // namespace

// Last in the file: Xlib defines None, Bool and Status as macros.
#include <QGuiApplication>
#include <X11/Xlib.h>

TEST(OptionDlgOnX11, TranslucencyBoxSaysWhenNoCompositingManagerRuns)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_NE(x11, nullptr) << "needs Xvfb";
    Display *d = x11->display();
    const Atom selection = XInternAtom(d, QByteArray("_NET_WM_CM_S" + QByteArray::number(DefaultScreen(d))).constData(), False);
    ASSERT_EQ(XGetSelectionOwner(d, selection), None) << "the test display runs no compositing manager";
    const QString hint = QStringLiteral("コンポジットマネージャーが動いていないため、このデスクトップでは透過は表示されません");
    horalux::test::OptionTestHost host;
    {
        TOptionDlg dlg(host);
        OptionExchange::Fill(dlg, host);
        EXPECT_EQ(dlg.ui->CheckBox3->toolTip(), hint);
    }
    // A compositing manager announces itself by owning the selection, as this window now does.
    const Window owner = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(d, selection, owner, CurrentTime);
    XSync(d, False);
    {
        TOptionDlg dlg(host);
        OptionExchange::Fill(dlg, host);
        EXPECT_NE(dlg.ui->CheckBox3->toolTip(), hint);
    }
    XDestroyWindow(d, owner);
    XSync(d, False);
}
