/*
 * Gives a resting clock a single-shot wake that runs on one of two back ends, chosen once in the
 * constructor: its own GLib source attached to the default main context, or a precise QTimer.
 * start() arms the wake by setting the source's ready time or starting the timer. dispatch() or
 * the timeout clears m_active and then calls the callback. The source stays attached after it
 * fires; it is only disarmed with a ready time of -1, so start() can arm it again and again.
 */
#include "WakeTimer.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <glib.h>

namespace {

// The GSource must come first, so the pointer from g_source_new can be cast to WakeSource; passing
// sizeof(WakeSource) leaves room for owner.
struct WakeSource {
    GSource source;
    WakeTimer *owner;
};

} // namespace

int WakeTimer::dispatch(GSource *source, int (*)(void *), void *)
{
    WakeTimer *owner = reinterpret_cast<WakeSource *>(source)->owner;
    // It is disarmed before the callback runs, so a start() made inside the callback stays armed;
    // G_SOURCE_CONTINUE keeps the source attached for later starts.
    g_source_set_ready_time(source, -1);
    owner->m_active = false;
    owner->m_wake();
    return G_SOURCE_CONTINUE;
}

WakeTimer::WakeTimer(std::function<void()> wake) : m_wake(std::move(wake))
{
    // Qt's GLib dispatcher of the main thread iterates GLib's default context.
    const QAbstractEventDispatcher *loop = QAbstractEventDispatcher::instance();
    const bool mainThread = QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
    // Only the main thread under Qt's GLib dispatcher iterates the default context; anywhere else
    // the source would never be dispatched.
    if (loop && mainThread && loop->inherits("QEventDispatcherGlib")) {
        // It has no prepare or check functions, so only the ready time makes the source fire.
        static GSourceFuncs funcs = {nullptr, nullptr, &WakeTimer::dispatch, nullptr, nullptr, nullptr};
        m_source = g_source_new(&funcs, sizeof(WakeSource));
        reinterpret_cast<WakeSource *>(m_source)->owner = this;
        g_source_set_name(m_source, "horalux rest wake");
        g_source_attach(m_source, g_main_context_default());
        return;
    }
    m_timer = new QTimer;
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(m_timer, &QTimer::timeout, [this] {
        m_active = false;
        m_wake();
    });
}

WakeTimer::~WakeTimer()
{
    if (m_source) {
        // Destroying detaches the source so dispatch can no longer reach this object; unref drops
        // the reference from g_source_new.
        g_source_destroy(m_source);
        g_source_unref(m_source);
    }
    delete m_timer;
}

void WakeTimer::start(int ms)
{
    m_active = true;
    if (m_source)
        g_source_set_ready_time(m_source, g_get_monotonic_time() + gint64(ms < 0 ? 0 : ms) * 1000);
    else
        m_timer->start(ms);
}

void WakeTimer::stop()
{
    m_active = false;
    if (m_source)
        g_source_set_ready_time(m_source, -1);
    else
        m_timer->stop();
}

bool WakeTimer::isActive() const { return m_active; }
