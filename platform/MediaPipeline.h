#pragma once

// The GStreamer plumbing shared by the filter-graph stand-in and the MCI-like
// device: one pipeline at a time, a bounded wait for it to preroll, seeking,
// and bus messages copied into Qt types and handed to the owner's thread.
//
// GStreamer posts on its streaming threads. The sync handler here copies what a
// message says into a BusNote, frees the message at once and queues the note to
// the owner's thread, tagged with the pipeline's generation; a note from a
// pipeline (or a seek) that has since been replaced is dropped on arrival.

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <functional>
#include <mutex>

typedef struct _GstElement GstElement;
typedef struct _GstBus GstBus;
typedef struct _GstMessage GstMessage;
class QObject;

namespace horalux::platform {

struct BusNote {
    enum class Kind { EndOfStream, Error };
    Kind kind = Kind::EndOfStream;
    quint64 generation = 0;
    QString text; // error message and debug detail, for Error
};

class MediaPipeline {
public:
    // owner: the QObject on whose thread notes are delivered; onNote runs there,
    // only for notes of the current generation. The MediaPipeline must live as
    // long as owner (be its member).
    MediaPipeline(QObject *owner, std::function<void(const BusNote &)> onNote);
    ~MediaPipeline();
    MediaPipeline(const MediaPipeline &) = delete;
    MediaPipeline &operator=(const MediaPipeline &) = delete;

    // Takes ownership of pipeline (floating or not), sets it to PAUSED and waits
    // up to timeoutMs for it to preroll. False, with the reason, when it fails,
    // posts an error or does not preroll in time; the pipeline is then released.
    bool start(GstElement *pipeline, int timeoutMs, QString *error);
    // Stops and releases the pipeline; every note still on its way is dropped.
    void reset();

    GstElement *element() const { return m_pipeline; }
    bool isActive() const { return m_pipeline != nullptr; }

    // Sets PAUSED or PLAYING (or READY/NULL); false when GStreamer refuses.
    bool setState(int gstState);
    // Waits up to timeoutMs for a pending state change; false on failure or error.
    bool waitSettled(int timeoutMs);

    // Positions and length in nanoseconds; -1 when unknown.
    qint64 positionNs() const;
    qint64 durationNs() const;

    // A flushing, accurate seek; startNs < 0 keeps the position, stopNs < 0 plays to the end.
    // Notes of the stream before the seek (a late end of stream) are dropped.
    // Waits up to waitMs for the pipeline to settle at the new place.
    bool seek(double rate, qint64 startNs, qint64 stopNs, int waitMs);

    // The window that video overlays draw into (0 = none); applied to the
    // overlay now and to any that asks later.
    void setWindowHandle(quintptr handle);
    // Asks the overlay to redraw its last frame (after an expose of the window).
    void exposeOverlay();

    // The first error the pipeline reported since start, if any.
    QString firstError() const;

    // Called by the bus on GStreamer's threads (internal).
    void handleSyncMessage(GstMessage *msg);

private:
    void post(BusNote note);

    QObject *m_owner;
    std::function<void(const BusNote &)> m_onNote;
    GstElement *m_pipeline = nullptr;
    std::atomic<quint64> m_generation{1};
    std::atomic<quintptr> m_windowHandle{0};
    std::atomic<bool> m_errorSeen{false};
    mutable std::mutex m_mutex; // guards m_overlay and m_firstError
    GstElement *m_overlay = nullptr;
    QString m_firstError;
};

} // namespace horalux::platform
