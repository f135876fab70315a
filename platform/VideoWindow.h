#pragma once

// The renderer's window of the filter graph: a widget that the video overlay
// draws into and that the player places into a host widget (owner), moves,
// shows, hides and switches to full screen. On X11 it is a native child window
// whose id the GStreamer video sink gets; elsewhere (offscreen) it is an ordinary
// widget, so the window operations still behave the same.

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>

namespace horalux::platform {

class VideoWindow : public QWidget {
    Q_OBJECT
public:
    // native: create an X11 window for the overlay at once.
    explicit VideoWindow(bool native);
    ~VideoWindow() override;

    // Runs first in the destructor, while the native window still exists, so the
    // graph can stop drawing into it (e.g. when the owner widget is deleted).
    void setBeforeDestroy(std::function<void()> callback) { m_beforeDestroy = std::move(callback); }

    // The host widget (nullptr: a top-level window of its own).
    void setOwner(QWidget *owner);
    QWidget *owner() const { return m_owner; }

    // Left, top, width, height in the owner's coordinates.
    void setWindowPosition(const QRect &rect);
    QRect windowPosition() const { return m_position; }

    void setVideoVisible(bool visible);
    bool videoVisible() const { return m_visible; }

    // Full screen as a top-level window; false switches back into the owner.
    bool setFullScreenMode(bool on);
    bool fullScreenMode() const { return m_fullScreen; }

    // Where mouse and key input on the video goes (nullptr: nowhere).
    void setMessageDrain(QObject *drain) { m_drain = drain; }
    QObject *messageDrain() const { return m_drain; }

    // Window id for the video overlay; 0 when this is not a native window.
    quintptr overlayHandle() const { return m_native ? quintptr(const_cast<VideoWindow *>(this)->winId()) : 0; }

signals:
    // The window was uncovered or resized: the overlay should redraw.
    void exposed();
    // The native window was made again (reparenting); the overlay needs the new id.
    void handleChanged();

protected:
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    QPaintEngine *paintEngine() const override;

private:
    void apply();

    bool m_native;
    QPointer<QWidget> m_owner;
    QRect m_position;
    bool m_visible = false;
    bool m_fullScreen = false;
    QPointer<QObject> m_drain;
    quintptr m_lastHandle = 0;
    std::function<void()> m_beforeDestroy;
    std::unique_ptr<QWidget> m_stage; // the full-screen top-level, while full screen
};

} // namespace horalux::platform
