/*
 * Plays a sine tone by building a new GStreamer pipeline for each call: audiotestsrc, then a mono
 * 44.1 kHz caps filter, conversion and resampling, then the configured sink. The pipeline is held
 * in m_tone until it ends. A new beep or stop() drops the held pipeline, so each BeepTone sounds
 * at most one tone. The pipeline's end callback clears m_tone before it emits finished(), so
 * isSounding() already reads false in handlers of that signal. beeper() hands out one instance for
 * the whole process.
 */
#include "platform/Beep.h"

#include "platform/MediaSinks.h"
#include "platform/SoundPipeline.h"

#include <QCoreApplication>

#include <gst/gst.h>

namespace horalux::platform {

namespace {

constexpr int kRate = 44100;
constexpr int kBufferMs = 10; // the tone's length is counted in buffers of this size
constexpr int kPrerollTimeoutMs = 2000;

} // namespace

BeepTone::BeepTone(QObject *parent) : QObject(parent), m_sinkDescription(audioSinkDescription()) {}

BeepTone::~BeepTone() = default;

bool BeepTone::isSounding() const
{
    return m_tone && !m_tone->hasEnded();
}

void BeepTone::stop()
{
    m_tone.reset();
}

bool BeepTone::beep(unsigned frequencyHz, unsigned durationMs)
{
    if (frequencyHz < kMinFrequencyHz || frequencyHz > kMaxFrequencyHz)
        return false;
    // Done before the zero-length check, so beep(f, 0) silences a sounding tone and still returns
    // true.
    stop(); // a new tone replaces the one still sounding
    if (durationMs == 0)
        return true;
    if (!initGStreamer())
        return false;

    GstElement *sink = createSink(m_sinkDescription, "autoaudiosink");
    if (!sink)
        return false;
    GstElement *pipeline = gst_pipeline_new("horalux-beep");
    GstElement *src = gst_element_factory_make("audiotestsrc", nullptr);
    GstElement *filter = gst_element_factory_make("capsfilter", nullptr);
    GstElement *convert = gst_element_factory_make("audioconvert", nullptr);
    GstElement *resample = gst_element_factory_make("audioresample", nullptr);
    if (!pipeline || !src || !filter || !convert || !resample) {
        // Elements not yet added to a bin hold floating references, so ref_sink then unref
        // releases each one.
        for (GstElement *el : {pipeline, src, filter, convert, resample, sink}) {
            if (el)
                gst_object_unref(gst_object_ref_sink(el));
        }
        return false;
    }
    const int samplesPerBuffer = kRate * kBufferMs / 1000;
    // Rounded up to whole buffers of 441 samples: 25 ms gives (25 + 9) / 10 = 3 buffers, which is
    // 30 ms of sound.
    const int buffers = int((durationMs + kBufferMs - 1) / kBufferMs);
    g_object_set(src, "wave", 0 /* sine */, "freq", double(frequencyHz), "volume", 0.5, "samplesperbuffer",
                 samplesPerBuffer, "num-buffers", buffers, nullptr);
    GstCaps *caps = gst_caps_new_simple("audio/x-raw", "rate", G_TYPE_INT, kRate, "channels", G_TYPE_INT, 1, nullptr);
    g_object_set(filter, "caps", caps, nullptr);
    gst_caps_unref(caps);
    gst_bin_add_many(GST_BIN(pipeline), src, filter, convert, resample, sink, nullptr);
    auto tone = std::make_unique<SoundPipeline>(pipeline, this, [this] {
        m_tone.reset();
        emit finished();
    });
    if (!gst_element_link_many(src, filter, convert, resample, sink, nullptr) || !tone->start(kPrerollTimeoutMs))
        return false;
    m_tone = std::move(tone);
    emit started(frequencyHz, durationMs);
    return true;
}

BeepTone &beeper()
{
    // Created once and never deleted; the quit hook is connected only if an application exists at
    // first use.
    static BeepTone *shared = [] {
        auto *b = new BeepTone;
        if (auto *app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, b, &BeepTone::stop);
        return b;
    }();
    return *shared;
}

} // namespace horalux::platform
