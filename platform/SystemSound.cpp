#include "platform/SystemSound.h"

#include "platform/MediaSinks.h"
#include "platform/SoundPipeline.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <gst/gst.h>

namespace horalux::platform {

namespace {

// Decoding a short system sound takes a few milliseconds; a file that has not
// prerolled by then is treated as unplayable rather than blocking the window.
constexpr int kPrerollTimeoutMs = 2000;

// playbin flags: audio only, never a video window. No software volume: the
// volume is never set here, and playbin (1.22) keeps the volume element it
// adds for it after the pipeline is gone, a few kilobytes every sound.
constexpr guint kPlayFlagAudio = 0x2;

} // namespace

SystemSound::SystemSound(QObject *parent) : QObject(parent), m_sinkDescription(audioSinkDescription()) {}

SystemSound::~SystemSound() = default;

bool SystemSound::isPlaying() const
{
    return m_sound && !m_sound->hasEnded();
}

void SystemSound::stop()
{
    m_sound.reset();
}

void SystemSound::prepare() { initGStreamer(); }

bool SystemSound::play(const QString &path, unsigned flags)
{
    if ((flags & NoStop) && isPlaying())
        return false;
    stop();
    if (path.isEmpty())
        return true;
    const QFileInfo file(path);
    if (!file.isFile() || !file.isReadable())
        return false;
    if (!initGStreamer())
        return false;

    GstElement *sink = createSink(m_sinkDescription, "autoaudiosink");
    if (!sink)
        return false;
    GstElement *playbin = gst_element_factory_make("playbin", nullptr);
    if (!playbin) {
        gst_object_unref(gst_object_ref_sink(sink));
        return false;
    }
    gchar *uri = gst_filename_to_uri(QFile::encodeName(file.absoluteFilePath()).constData(), nullptr);
    g_object_set(playbin, "uri", uri, "audio-sink", sink, "flags", kPlayFlagAudio, nullptr);
    g_free(uri);

    auto sound = std::make_unique<SoundPipeline>(playbin, this, [this] {
        m_sound.reset();
        emit finished();
    });
    if (!sound->start(kPrerollTimeoutMs))
        return false;
    m_sound = std::move(sound);
    emit started(path);
    return true;
}

SystemSound &systemSound()
{
    static SystemSound *shared = [] {
        auto *s = new SystemSound;
        // Stopped before the application object goes, while GStreamer still runs.
        if (auto *app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, s, &SystemSound::stop);
        return s;
    }();
    return *shared;
}

} // namespace horalux::platform
