/*
 * Wraps one GStreamer pipeline and owns a reference to it. A synchronous bus handler marks the
 * shared State as ended on end-of-stream or error and queues onEnd to the receiver's thread. The
 * object, the handler's heap copy and each queued lambda all hold the State through shared_ptr, so
 * the State lives until the last of them is gone. The destructor clears alive, so a callback that
 * is already queued does nothing. start prerolls in PAUSED before switching to PLAYING.
 */
#include "platform/SoundPipeline.h"

#include "platform/MediaSinks.h"

#include <QMetaObject>

#include <gst/gst.h>

#include <atomic>

namespace horalux::platform {

struct SoundPipeline::State {
    std::atomic<bool> ended{false};
    bool alive = true; // only touched in the owner's thread
    QObject *receiver = nullptr; // owns the pipeline, so outlives its streaming threads
    std::function<void()> onEnd;
};

SoundPipeline::SoundPipeline(GstElement *pipeline, QObject *receiver, std::function<void()> onEnd)
    : m_pipeline(pipeline ? GST_ELEMENT(gst_object_ref_sink(pipeline)) : nullptr), m_state(std::make_shared<State>())
{
    m_state->receiver = receiver;
    m_state->onEnd = std::move(onEnd);
    if (!m_pipeline)
        return;
    GstBus *bus = gst_element_get_bus(m_pipeline);
    // This heap copy belongs to the bus. The destroy notify deletes it when the handler is
    // replaced in the destructor or when the bus is freed.
    auto *statePtr = new std::shared_ptr<State>(m_state);
    gst_bus_set_sync_handler(
        bus,
        [](GstBus *, GstMessage *msg, gpointer data) -> GstBusSyncReply {
            const auto type = GST_MESSAGE_TYPE(msg);
            if (type == GST_MESSAGE_EOS || type == GST_MESSAGE_ERROR) {
                std::shared_ptr<State> state = *static_cast<std::shared_ptr<State> *>(data);
                // exchange lets only the first ending message queue onEnd, for example an error
                // that is followed by end-of-stream.
                if (!state->ended.exchange(true) && state->receiver) {
                    // Streaming thread: only hand over to the owner's thread.
                    QMetaObject::invokeMethod(
                        state->receiver,
                        [state] {
                            if (state->alive && state->onEnd)
                                state->onEnd();
                        },
                        Qt::QueuedConnection);
                }
            }
            // A dropped message is the handler's to release; kept, it would
            // hold its element, and so the whole pipeline, for ever.
            gst_message_unref(msg);
            return GST_BUS_DROP;
        },
        statePtr, [](gpointer data) { delete static_cast<std::shared_ptr<State> *>(data); });
    gst_object_unref(bus);
}

SoundPipeline::~SoundPipeline()
{
    // This is set before teardown so that a completion already queued to the receiver sees alive
    // as false and skips onEnd.
    m_state->alive = false;
    if (!m_pipeline)
        return;
    // Going to NULL stops playback at once, before the handler is detached and its State copy is
    // deleted.
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
    GstBus *bus = gst_element_get_bus(m_pipeline);
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
    gst_object_unref(m_pipeline);
    trimMemorySoon();
}

bool SoundPipeline::start(int prerollTimeoutMs)
{
    if (!m_pipeline)
        return false;
    pipelineStarting();
    if (gst_element_set_state(m_pipeline, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE)
        return false;
    const GstStateChangeReturn preroll =
        gst_element_get_state(m_pipeline, nullptr, nullptr, GstClockTime(prerollTimeoutMs) * GST_MSECOND);
    // An error posted during preroll has already set ended through the handler, so it fails here
    // even when the state change itself did not report failure.
    if (preroll == GST_STATE_CHANGE_FAILURE || m_state->ended)
        return false;
    return gst_element_set_state(m_pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
}

bool SoundPipeline::hasEnded() const
{
    // A pipeline that is missing counts as ended from the start.
    return !m_pipeline || m_state->ended;
}

} // namespace horalux::platform
