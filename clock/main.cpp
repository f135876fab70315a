/*
 * Runs one clock per lock. If the instance lock is already held, it reports that the program is
 * running, on stderr or in a message box, and exits. Otherwise it sets up the application and runs
 * the clock window until the event loop ends.
 */
#include "TimeSource.h"
#include "VennicClockDlg.h"
#include "platform/InstanceLock.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>

namespace {

// An offscreen or minimal platform plugin, or neither an X nor a Wayland display variable, means
// no message box can be shown.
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
    const QString title = TVennicClockDlg::applicationTitle();
    InstanceLock lock(title);
    if (!lock.tryAcquire()) {
        const QString text = title + QStringLiteral(" は実行中です。");
        if (!haveDisplay()) {
            std::fprintf(stderr, "%s\n", text.toUtf8().constData());
            return 0;
        }
        // A QApplication must exist before the message box can be shown.
        QApplication app(argc, argv);
        QMessageBox::information(nullptr, title, text);
        return 0;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(title);
    QApplication::setApplicationDisplayName(title);
    // Closing the last window does not end the event loop by itself.
    QApplication::setQuitOnLastWindowClosed(false);
    TimeSource::installFromEnvironment();

    int rc = 0;
    try {
        TVennicClockDlg clock(QCoreApplication::applicationDirPath(), nullptr, QCoreApplication::applicationFilePath());
        clock.setProperty("quitOnClose", true);
        clock.show();
        rc = app.exec();
    } catch (const std::exception &e) {
        QMessageBox::critical(nullptr, title, QString::fromLocal8Bit(e.what()));
    }
    Q_UNUSED(rc);
    return 0;
}
