#pragma once

#include <QUrl>
#include <QWidget>

class QProcess;
class QTextBrowser;

// The help page: the desktop's browser opens it (through xdg-open, whose
// answer tells whether it could); where there is none, or it fails, the page
// is shown in this small window of our own, at the page's anchor.
class HelpViewer : public QWidget {
    Q_OBJECT
public:
    // The launcher asked; the page shows in the viewer (one per program,
    // brought forward) when it cannot be started or reports failure.
    static void open(const QUrl &page);
    // The viewer straight away.
    static HelpViewer *showPage(const QUrl &page);
    // The open viewer, if any.
    static HelpViewer *current();

    QTextBrowser *browser() const { return m_browser; }

private:
    HelpViewer();

    QTextBrowser *m_browser;
};
