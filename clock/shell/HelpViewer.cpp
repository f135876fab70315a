#include "HelpViewer.h"

#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

QPointer<HelpViewer> &theViewer()
{
    static QPointer<HelpViewer> viewer;
    return viewer;
}

} // namespace

HelpViewer::HelpViewer() : m_browser(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("HelpViewer"));
    setWindowTitle(QStringLiteral("ヘルプ"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
    // Links to the web go to whatever the desktop has; the page's own anchors stay here.
    m_browser->setOpenExternalLinks(true);
    resize(560, 480);
}

HelpViewer *HelpViewer::current() { return theViewer(); }

HelpViewer *HelpViewer::showPage(const QUrl &page)
{
    QPointer<HelpViewer> &viewer = theViewer();
    if (!viewer) {
        viewer = new HelpViewer;
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            viewer->move(screen->availableGeometry().center() - viewer->rect().center());
    }
    // setSource keeps the fragment and scrolls to its anchor.
    viewer->m_browser->setSource(page);
    viewer->show();
    viewer->raise();
    viewer->activateWindow();
    return viewer;
}

void HelpViewer::open(const QUrl &page)
{
    // QDesktopServices would answer true for a launcher that then finds no
    // browser; xdg-open's own exit code says whether the page was opened.
    auto *launcher = new QProcess(qApp);
    launcher->setProcessChannelMode(QProcess::ForwardedChannels);
    auto fallBack = [page, launcher] {
        launcher->deleteLater();
        showPage(page);
    };
    QObject::connect(launcher, &QProcess::errorOccurred, launcher, [launcher, fallBack](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            fallBack();
        else
            launcher->deleteLater();
    });
    QObject::connect(launcher, &QProcess::finished, launcher, [launcher, fallBack](int code, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit || code != 0)
            fallBack();
        else
            launcher->deleteLater();
    });
    launcher->start(QStringLiteral("xdg-open"), {page.toString(QUrl::FullyEncoded)});
}
