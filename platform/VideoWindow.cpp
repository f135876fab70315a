/*
 * Hosts the video overlay as a child of an owner widget, as a top-level of its own, or as a child
 * of a black full-screen stage. Setters store the owner, position and visibility and apply them at
 * once, except in full screen, where apply() puts them back on leaving. Reparenting can give a
 * native window a new id, which is reported through handleChanged. Mouse and key input is
 * forwarded to the message drain.
 */
#include "platform/VideoWindow.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace horalux::platform {

VideoWindow::VideoWindow(bool native) : QWidget(nullptr), m_native(native)
{
    setWindowTitle(QStringLiteral("Video"));
    if (m_native) {
        // The sink paints this window itself; Qt must not paint over it.
        setAttribute(Qt::WA_NativeWindow);
        setAttribute(Qt::WA_PaintOnScreen);
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_DontCreateNativeAncestors, false);
        // winId() creates the native window now, so the sink has an id before the window is first
        // shown; the id is remembered so that later changes can be noticed.
        m_lastHandle = quintptr(winId());
    }
    setAttribute(Qt::WA_DeleteOnClose, false);
    hide();
}

VideoWindow::~VideoWindow()
{
    // Called before QWidget's destructor runs, so the native window still exists.
    if (m_beforeDestroy)
        m_beforeDestroy();
    // Deleting the stage now would delete this window (its child) a second time.
    if (m_stage)
        m_stage.release()->deleteLater();
}

bool VideoWindow::eventFilter(QObject *watched, QEvent *e)
{
    // The stage reaches full-screen size only when the window manager says so.
    if (m_stage && watched == m_stage.get() && e->type() == QEvent::Resize && parentWidget() == m_stage.get())
        setGeometry(m_stage->rect());
    return QWidget::eventFilter(watched, e);
}

void VideoWindow::setOwner(QWidget *owner)
{
    m_owner = owner;
    // In full screen the new owner is only stored; apply() uses it when full screen ends.
    if (!m_fullScreen)
        apply();
}

void VideoWindow::setWindowPosition(const QRect &rect)
{
    m_position = rect;
    if (!m_fullScreen)
        setGeometry(rect);
}

void VideoWindow::setVideoVisible(bool visible)
{
    m_visible = visible;
    if (!m_fullScreen)
        setVisible(visible);
}

bool VideoWindow::setFullScreenMode(bool on)
{
    if (on == m_fullScreen)
        return true;
    m_fullScreen = on;
    if (on) {
        // A black full-screen stage of its own holds the video window as a child:
        // the window itself never becomes a top-level, so no window manager moves
        // it around when it goes back into its owner.
        m_stage = std::make_unique<QWidget>();
        m_stage->setWindowTitle(windowTitle());
        m_stage->setStyleSheet(QStringLiteral("background: black"));
        m_stage->installEventFilter(this);
        m_stage->showFullScreen();
        // The window is reparented after showFullScreen, so it first fills whatever size the stage
        // has now; the event filter refits it once the window manager resizes the stage.
        setParent(m_stage.get(), Qt::Widget);
        setGeometry(m_stage->rect());
        show();
        raise();
    } else {
        // apply() first moves this window back into its owner; only then may the stage go, since
        // deleting the stage would also delete its children.
        apply();
        m_stage.reset();
    }
    // Reparenting may destroy and recreate the native window, and a changed id goes out through
    // handleChanged.
    if (m_native && quintptr(winId()) != m_lastHandle) {
        m_lastHandle = quintptr(winId());
        emit handleChanged();
    }
    return true;
}

void VideoWindow::apply()
{
    // setParent runs only when the parent really changes, since it hides the widget and may
    // recreate its native window; with no owner the window becomes a top-level.
    if (parentWidget() != m_owner.data())
        setParent(m_owner, m_owner ? Qt::Widget : Qt::Window);
    setGeometry(m_position);
    setVisible(m_visible);
    if (m_native && quintptr(winId()) != m_lastHandle) {
        m_lastHandle = quintptr(winId());
        emit handleChanged();
    }
}

bool VideoWindow::event(QEvent *e)
{
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        if (m_drain) {
            auto *me = static_cast<QMouseEvent *>(e);
            QPointF pos = me->position();
            // A widget drain gets the position in its own coordinates; any other object keeps the
            // position local to this window.
            if (auto *target = qobject_cast<QWidget *>(m_drain.data()))
                pos = target->mapFromGlobal(me->globalPosition());
            QMouseEvent copy(me->type(), pos, me->globalPosition(), me->button(), me->buttons(), me->modifiers());
            QCoreApplication::sendEvent(m_drain, &copy);
            // The input is consumed, so the video window itself never acts on it.
            return true;
        }
        break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        if (m_drain) {
            auto *ke = static_cast<QKeyEvent *>(e);
            QKeyEvent copy(ke->type(), ke->key(), ke->modifiers(), ke->text(), ke->isAutoRepeat(), ke->count());
            QCoreApplication::sendEvent(m_drain, &copy);
            return true;
        }
        break;
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Expose:
        // Resize, show and expose each ask the overlay to redraw; the event still goes on to
        // QWidget.
        emit exposed();
        break;
    default:
        break;
    }
    return QWidget::event(e);
}

void VideoWindow::paintEvent(QPaintEvent *)
{
    // The sink paints a native window, so Qt draws nothing here and only asks for a redraw.
    if (m_native) {
        emit exposed();
        return;
    }
    QPainter(this).fillRect(rect(), Qt::black);
}

QPaintEngine *VideoWindow::paintEngine() const
{
    // Together with WA_PaintOnScreen, a null engine tells Qt that it does not paint this widget.
    return m_native ? nullptr : QWidget::paintEngine();
}

} // namespace horalux::platform
