#pragma once

// A GStreamer pipeline that plays once, for the system sound and the beep.
// Its bus is read on the streaming thread; the end (or an error) is handed to
// the owner's thread and dropped there if this pipeline was replaced meanwhile.

#include <QObject>

#include <functional>
#include <memory>

typedef struct _GstElement GstElement;

namespace horalux::platform {

class SoundPipeline {
public:
    // Takes the (floating or owned) pipeline reference. onEnd runs in the thread
    // of receiver, at most once, and never after this object is gone.
    SoundPipeline(GstElement *pipeline, QObject *receiver, std::function<void()> onEnd);
    ~SoundPipeline(); // stops the sound at once
    SoundPipeline(const SoundPipeline &) = delete;
    SoundPipeline &operator=(const SoundPipeline &) = delete;

    // Prerolls (up to prerollTimeoutMs, so a file that cannot be played fails
    // here) and starts playing; false when the pipeline cannot play.
    bool start(int prerollTimeoutMs);
    // True from the end or error on, already before onEnd has run.
    bool hasEnded() const;

private:
    struct State;
    GstElement *m_pipeline = nullptr;
    std::shared_ptr<State> m_state;
};

} // namespace horalux::platform
