#include "JapaneseDialogs.h"
#include "TimeSource.h"
#include "VennicClockDlg.h"
#include "platform/Beep.h"
#include "platform/DesktopNotifications.h"
#include "platform/FileListChannel.h"
#include "platform/InstanceLock.h"
#include "platform/SleepWatch.h"
#include "platform/SystemSound.h"
#include "platform/TerminationSignals.h"
#include "platform/WaylandSession.h"
#include "platform/X11Desktop.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>

namespace {

bool haveDisplay()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.startsWith("offscreen") || platform.startsWith("minimal"))
        return false;
    return !qgetenv("DISPLAY").isEmpty() || !qgetenv("WAYLAND_DISPLAY").isEmpty();
}

} // namespace

int main(int argc, char **argv)
{
    // GLib's slice allocator (GStreamer's objects, GLib's lists) keeps what
    // is freed in caches of its own for good; plain malloc lets an hour of
    // music's memory go back once the pipeline closes (trimMemorySoon). Read
    // at GLib's first slice, so set before anything runs; GLib 2.76 does it so anyway.
    if (!qEnvironmentVariableIsSet("G_SLICE"))
        qputenv("G_SLICE", "always-malloc");
    const QString title = TVennicClockDlg::applicationTitle();
    QStringList files;
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] != '-')
            files << QString::fromLocal8Bit(argv[i]);
    WaylandSession::preferXWayland();
    InstanceLock lock(title);
    if (!lock.tryAcquire()) {
        // Files for the running clock: hand them over and leave.
        if (!files.isEmpty() && FileListChannel::send(FileListChannel::FileListId, FileListChannel::fileListMessage(files)))
            return 0;
        const QString text = title + QStringLiteral(" は実行中です。");
        if (!haveDisplay()) {
            std::fprintf(stderr, "%s\n", text.toUtf8().constData());
            return 0;
        }
        QApplication app(argc, argv);
        installJapaneseDialogs(app);
        QMessageBox::information(nullptr, title, text);
        return 0;
    }

    // The clock repaints a small picture once a second; shared-memory upload
    // would cost a round trip to the server and a wake-up of Qt's event
    // thread each time.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
    QApplication app(argc, argv);
    // Only the name: a display name would be appended to every window's
    // caption ("設定 — Horalux"), and each window has its own given text.
    QApplication::setApplicationName(title);
    QApplication::setQuitOnLastWindowClosed(false);
    installJapaneseDialogs(app);
    // The clock's services: the real facilities, made here and handed in.
    const std::unique_ptr<TimeSource> time = TimeSource::fromEnvironment();
    X11Desktop::Desktop desktop;
    const bool nativeWayland = WaylandSession::isNative();
    if (nativeWayland)
        std::fprintf(stderr, "%s\n", WaylandSession::offNotice());
    // Without a session bus there are simply no notifications.
    DesktopNotifications notifications(QDBusConnection::sessionBus());
    const ClockServices services{*time,   horalux::platform::systemSound(), horalux::platform::beeper(), desktop,
                                 nativeWayland, notifications.available() ? &notifications : nullptr};

    int rc = 0;
    try {
        TVennicClockDlg clock(services, QCoreApplication::applicationDirPath(), nullptr,
                              QCoreApplication::applicationFilePath());
        clock.start();
        clock.setProperty("quitOnClose", true);
        // Logout, shutdown or Ctrl+C end the clock as its own exit does.
        TerminationSignals termination;
        QObject::connect(&termination, &TerminationSignals::received, &clock, &TVennicClockDlg::CloseBtnClick);
        // The session manager's end of session: keep everything before it ends us.
        QObject::connect(&app, &QGuiApplication::commitDataRequest, &clock, [&clock] { clock.SaveAll(); });
        // A wake from suspend, as logind tells it; the tick notices longer sleeps by itself.
        SleepWatch sleep(QDBusConnection::systemBus());
        QObject::connect(&sleep, &SleepWatch::wokeUp, &clock, &TVennicClockDlg::WokeUp);
        FileListChannel channel;
        QObject::connect(&channel, &FileListChannel::fileListReceived, &clock, &TVennicClockDlg::FileMessage);
        if (!channel.listen())
            std::fprintf(stderr, "Horalux: files opened with the clock cannot reach it: no socket at \"%s\"\n",
                         qPrintable(FileListChannel::socketPath()));
        clock.show();
        // Files given at start reach this clock the same way as from another program.
        if (!files.isEmpty())
            clock.FileMessage(FileListChannel::fileListMessage(files));
        rc = app.exec();
    } catch (const std::exception &e) {
        QMessageBox::critical(nullptr, title, QString::fromLocal8Bit(e.what()));
    }
    Q_UNUSED(rc);
    return 0;
}
