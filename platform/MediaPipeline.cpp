/*
 * Runs one GStreamer pipeline at a time for its owner. start takes ownership, pauses the pipeline
 * and polls in 10 ms slices until it prerolls, fails or times out, and reset tears it down. A
 * synchronous bus handler on the streaming threads records the first error and the overlay that
 * asks for a window, and queues end-of-stream and error notes to the owner's thread. start, reset
 * and seek bump a generation counter, which stamps each note when posted and filters it on
 * delivery.
 */
#include "platform/MediaPipeline.h"

#include "platform/MediaSinks.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QObject>

#include <gst/gst.h>
#include <gst/video/videooverlay.h>

namespace horalux::platform {

namespace {
// Slice of the preroll wait: how late an error seen on the bus is noticed.
constexpr int kWaitSliceMs = 10;

// Runs on whichever thread posted the message. Unreffing it and returning GST_BUS_DROP keeps
// anything from reaching the bus's asynchronous queue, so no main-loop watch is needed.
GstBusSyncReply syncHandler(GstBus *, GstMessage *msg, gpointer data)
{
    static_cast<MediaPipeline *>(data)->handleSyncMessage(msg);
    gst_message_unref(msg);
    return GST_BUS_DROP;
}
} // namespace

MediaPipeline::MediaPipeline(QObject *owner, std::function<void(const BusNote &)> onNote)
    : m_owner(owner), m_onNote(std::move(onNote))
{
}

MediaPipeline::~MediaPipeline() { reset(); }

bool MediaPipeline::start(GstElement *pipeline, int timeoutMs, QString *error)
{
    // Any earlier pipeline is released first; reset's generation bumps drop its pending notes.
    reset();
    if (!pipeline) {
        if (error)
            *error = QStringLiteral("no pipeline");
        return false;
    }
    pipelineStarting();
    // ref_sink sinks a floating reference or adds one to an owned object, so this class holds its
    // own reference either way; reset drops it.
    m_pipeline = GST_ELEMENT(gst_object_ref_sink(pipeline));
    m_errorSeen = false;
    {
        std::lock_guard lock(m_mutex);
        m_firstError.clear();
    }
    ++m_generation;
    GstBus *bus = gst_element_get_bus(m_pipeline);
    // Installed before the change to PAUSED, so no error or window request raised during preroll
    // is missed.
    gst_bus_set_sync_handler(bus, &syncHandler, this, nullptr);
    gst_object_unref(bus);

    // Prefers the first error the bus reported over the generic reason.
    auto fail = [&](const QString &why) {
        if (error) {
            const QString reported = firstError();
            *error = reported.isEmpty() ? why : reported;
        }
        reset();
        return false;
    };

    if (gst_element_set_state(m_pipeline, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE)
        return fail(QStringLiteral("the pipeline refused to start"));

    QElapsedTimer timer;
    timer.start();
    for (;;) {
        // An error can leave the state change pending for ever, so look at the bus too.
        if (m_errorSeen)
            return fail(QStringLiteral("error"));
        // Each call blocks for at most one slice. ASYNC means preroll is still under way, so a
        // 3000 ms timeout allows roughly 300 passes.
        const GstStateChangeReturn r =
            gst_element_get_state(m_pipeline, nullptr, nullptr, GstClockTime(kWaitSliceMs) * GST_MSECOND);
        if (r == GST_STATE_CHANGE_FAILURE)
            return fail(QStringLiteral("the file could not be decoded"));
        // NO_PREROLL is what live sources return in PAUSED, so it counts as ready.
        if (r == GST_STATE_CHANGE_SUCCESS || r == GST_STATE_CHANGE_NO_PREROLL)
            break;
        if (timer.elapsed() >= timeoutMs)
            return fail(QStringLiteral("timed out after %1 ms waiting for the file to start").arg(timeoutMs));
    }
    // An error may have been posted in the same slice in which the state change completed.
    if (m_errorSeen)
        return fail(QStringLiteral("error"));
    return true;
}

void MediaPipeline::reset()
{
    // Bumped even without a pipeline, so notes already queued to the owner are dropped on arrival.
    ++m_generation;
    if (!m_pipeline)
        return;
    // Stopping joins the streaming threads, so no sync handler runs after this.
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
    GstBus *bus = gst_element_get_bus(m_pipeline);
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
    {
        std::lock_guard lock(m_mutex);
        if (m_overlay)
            gst_object_unref(m_overlay);
        m_overlay = nullptr;
    }
    gst_object_unref(m_pipeline);
    m_pipeline = nullptr;
    // Notes posted while it was shutting down belong to the old pipeline too.
    ++m_generation;
    trimMemorySoon();
}

bool MediaPipeline::setState(int gstState)
{
    if (!m_pipeline)
        return false;
    // gstState is an int so the header need not include GStreamer; every result other than
    // FAILURE, ASYNC included, counts as accepted.
    return gst_element_set_state(m_pipeline, GstState(gstState)) != GST_STATE_CHANGE_FAILURE;
}

bool MediaPipeline::waitSettled(int timeoutMs)
{
    if (!m_pipeline)
        return false;
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        const GstStateChangeReturn r =
            gst_element_get_state(m_pipeline, nullptr, nullptr, GstClockTime(kWaitSliceMs) * GST_MSECOND);
        if (r == GST_STATE_CHANGE_FAILURE)
            return false;
        if (r != GST_STATE_CHANGE_ASYNC)
            return true;
        // A bus error can leave the change ASYNC indefinitely, so the flag ends the wait early.
        if (m_errorSeen || timer.elapsed() >= timeoutMs)
            return false;
    }
}

qint64 MediaPipeline::positionNs() const
{
    gint64 pos = -1;
    if (!m_pipeline || !gst_element_query_position(m_pipeline, GST_FORMAT_TIME, &pos))
        return -1;
    return pos;
}

qint64 MediaPipeline::durationNs() const
{
    gint64 dur = -1;
    if (!m_pipeline || !gst_element_query_duration(m_pipeline, GST_FORMAT_TIME, &dur))
        return -1;
    return dur;
}

bool MediaPipeline::seek(double rate, qint64 startNs, qint64 stopNs, int waitMs)
{
    // A zero or negative rate is refused.
    if (!m_pipeline || rate <= 0.0)
        return false;
    // The flush discards a pending end of stream; its note must not stop the new run.
    ++m_generation;
    // A negative startNs becomes GST_SEEK_TYPE_NONE, and a negative stopNs becomes
    // GST_CLOCK_TIME_NONE, meaning the end. For example, seek(1.0, -1, 5000000000, 2000) keeps the
    // position and stops at 5 s.
    const bool ok = gst_element_seek(m_pipeline, rate, GST_FORMAT_TIME,
                                     GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                                     startNs < 0 ? GST_SEEK_TYPE_NONE : GST_SEEK_TYPE_SET, startNs < 0 ? 0 : startNs,
                                     GST_SEEK_TYPE_SET, stopNs < 0 ? GST_CLOCK_TIME_NONE : GstClockTime(stopNs));
    if (ok && waitMs > 0)
        waitSettled(waitMs);
    return ok;
}

void MediaPipeline::setWindowHandle(quintptr handle)
{
    // Stored before taking the lock, so an overlay that asks for its window afterwards on a
    // streaming thread gets the new handle.
    m_windowHandle = handle;
    std::lock_guard lock(m_mutex);
    if (m_overlay)
        gst_video_overlay_set_window_handle(GST_VIDEO_OVERLAY(m_overlay), handle);
}

void MediaPipeline::exposeOverlay()
{
    std::lock_guard lock(m_mutex);
    if (m_overlay)
        gst_video_overlay_expose(GST_VIDEO_OVERLAY(m_overlay));
}

QString MediaPipeline::firstError() const
{
    std::lock_guard lock(m_mutex);
    return m_firstError;
}

void MediaPipeline::post(BusNote note)
{
    // Read on the posting thread and compared again on delivery. A start, reset or seek in between
    // makes the two differ, and the note is discarded.
    note.generation = m_generation.load();
    // Queued to the owner: dropped with it when the owner is gone first.
    QMetaObject::invokeMethod(
        m_owner,
        [this, note] {
            if (note.generation == m_generation.load() && m_onNote)
                m_onNote(note);
        },
        Qt::QueuedConnection);
}

void MediaPipeline::handleSyncMessage(GstMessage *msg)
{
    switch (GST_MESSAGE_TYPE(msg)) {
    case GST_MESSAGE_ELEMENT:
        // The video sink asks for its window now, on its own thread; answer at once.
        if (gst_is_video_overlay_prepare_window_handle_message(msg)) {
            // Keeps a reference to the sink that asked, replacing any earlier one, so
            // setWindowHandle and exposeOverlay can reach it later.
            GstElement *overlay = GST_ELEMENT(GST_MESSAGE_SRC(msg));
            std::lock_guard lock(m_mutex);
            if (m_overlay != overlay) {
                if (m_overlay)
                    gst_object_unref(m_overlay);
                m_overlay = GST_ELEMENT(gst_object_ref(overlay));
            }
            // A handle of 0 means none is set yet; setWindowHandle applies it later.
            if (const quintptr handle = m_windowHandle.load())
                gst_video_overlay_set_window_handle(GST_VIDEO_OVERLAY(overlay), handle);
        }
        break;
    case GST_MESSAGE_EOS:
        // Only the pipeline's own EOS means every stream has ended.
        if (GST_MESSAGE_SRC(msg) == GST_OBJECT(m_pipeline))
            post(BusNote{BusNote::Kind::EndOfStream, 0, {}});
        break;
    case GST_MESSAGE_ERROR: {
        GError *err = nullptr;
        gchar *debug = nullptr;
        gst_message_parse_error(msg, &err, &debug);
        QString text = err ? QString::fromUtf8(err->message) : QStringLiteral("error");
        if (debug && *debug)
            text += QStringLiteral(" (") + QString::fromUtf8(debug) + QLatin1Char(')');
        g_clear_error(&err);
        g_free(debug);
        {
            std::lock_guard lock(m_mutex);
            // Only the first error is kept as start's failure reason; later ones still reach the
            // owner as notes.
            if (m_firstError.isEmpty())
                m_firstError = text;
        }
        // Set after the text is stored, so once start sees the flag, firstError already returns
        // this text.
        m_errorSeen = true;
        post(BusNote{BusNote::Kind::Error, 0, text});
        break;
    }
    default:
        break;
    }
}

} // namespace horalux::platform
