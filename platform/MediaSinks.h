#pragma once

// Where the program's sound and pictures go. Every GStreamer output of the
// program (players, system sounds, speech) takes its sink from here, so that
// HORALUX_AUDIO_SINK / HORALUX_VIDEO_SINK redirect all of them at once.

#include <QByteArray>
#include <QString>

typedef struct _GstElement GstElement;

namespace horalux::platform {

// Initialises GStreamer once per process; later calls only report the result.
bool initGStreamer(QString *error = nullptr);

// Called when a pipeline has been released: a moment later, unless another
// one is released meanwhile, freed memory is handed back to the system
// (GUI thread; from another thread it is passed there).
void trimMemorySoon();
// Called as a pipeline starts: a trim still waiting waits for its release.
void pipelineStarting();

// The sink descriptions from HORALUX_AUDIO_SINK / HORALUX_VIDEO_SINK, read once
// at first use. Empty means the desktop's default output.
QByteArray audioSinkDescription();
QByteArray videoSinkDescription();

// A new sink element (floating reference) for audio or video: the environment's
// description parsed into a bin, else autoaudiosink / autovideosink. nullptr
// with the reason in error when the description does not parse.
GstElement *createAudioSink(QString *error = nullptr);
GstElement *createVideoSink(QString *error = nullptr);

// The same for any description: "" makes defaultFactory, anything else is
// parsed with gst_parse_bin_from_description (unlinked pads become ghost pads).
// Each "%d" in it becomes the number of the sink (1, 2, … in this process),
// so that a capture such as "filesink location=out%d.wav" keeps one file for
// every sound instead of the next sound truncating the last one's.
GstElement *createSink(const QByteArray &description, const char *defaultFactory, QString *error = nullptr);

} // namespace horalux::platform
