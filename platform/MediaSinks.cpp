#include "platform/MediaSinks.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <gst/gst.h>

#include <atomic>
#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace horalux::platform {

namespace {

struct InitResult {
    bool ok = false;
    QString error;
};

// MP3 is decoded by mpg123 (plugins-good). FFmpeg's MP3 decoders have the
// same rank and their names sort first, and loading them maps FFmpeg with
// everything it links (some 30 MB resident) for as long as the clock runs:
// GStreamer never unloads a plugin. WMA still goes to FFmpeg.
void preferMpg123()
{
    GstPluginFeature *mpg123 = gst_registry_lookup_feature(gst_registry_get(), "mpg123audiodec");
    if (!mpg123)
        return;
    if (gst_plugin_feature_get_rank(mpg123) < GST_RANK_PRIMARY)
        gst_plugin_feature_set_rank(mpg123, GST_RANK_PRIMARY);
    gst_object_unref(mpg123);
}

const InitResult &initResult()
{
    static InitResult result;
    static std::once_flag once;
    std::call_once(once, [] {
        GError *err = nullptr;
        result.ok = gst_init_check(nullptr, nullptr, &err);
        if (!result.ok)
            result.error = err ? QString::fromUtf8(err->message) : QStringLiteral("GStreamer could not be initialised");
        g_clear_error(&err);
        if (result.ok)
            preferMpg123();
    });
    return result;
}

QByteArray readOnce(const char *name)
{
    return qgetenv(name).trimmed();
}

QByteArray numbered(QByteArray desc)
{
    static std::atomic<int> sinks{0};
    if (desc.contains("%d"))
        desc.replace("%d", QByteArray::number(++sinks));
    return desc;
}

} // namespace

bool initGStreamer(QString *error)
{
    const InitResult &r = initResult();
    if (!r.ok && error)
        *error = r.error;
    return r.ok;
}

namespace {

// glibc keeps what a pipeline freed for reuse, in the heap and in each
// streaming thread's arena; once no new pipeline followed for a while (the
// next track opens at once), it goes back to the system. Not while one
// plays: the trim locks every arena its streaming threads allocate from.
void restartTrim(bool start)
{
    constexpr int kTrimDelayMs = 3000;
    auto *app = QCoreApplication::instance();
    if (!app)
        return;
    if (QThread::currentThread() != app->thread()) {
        QMetaObject::invokeMethod(app, [start] { restartTrim(start); }, Qt::QueuedConnection);
        return;
    }
    static QTimer *timer = [app] {
        auto *t = new QTimer(app);
        t->setSingleShot(true);
        t->setInterval(kTrimDelayMs);
        QObject::connect(t, &QTimer::timeout, [] {
#if defined(__GLIBC__)
            malloc_trim(0);
#endif
        });
        return t;
    }();
    if (start)
        timer->start();
    else
        timer->stop();
}

} // namespace

void trimMemorySoon() { restartTrim(true); }

void pipelineStarting() { restartTrim(false); }

QByteArray audioSinkDescription()
{
    static const QByteArray value = readOnce("HORALUX_AUDIO_SINK");
    return value;
}

QByteArray videoSinkDescription()
{
    static const QByteArray value = readOnce("HORALUX_VIDEO_SINK");
    return value;
}

GstElement *createSink(const QByteArray &description, const char *defaultFactory, QString *error)
{
    if (!initGStreamer(error))
        return nullptr;
    const QByteArray desc = numbered(description.trimmed());
    if (desc.isEmpty()) {
        GstElement *sink = gst_element_factory_make(defaultFactory, nullptr);
        if (!sink && error)
            *error = QStringLiteral("no element \"%1\"").arg(QString::fromLatin1(defaultFactory));
        return sink;
    }
    GError *err = nullptr;
    GstElement *bin = gst_parse_bin_from_description(desc.constData(), TRUE, &err);
    if (err) {
        // A description with only a warning still yields a usable bin; any error means nothing.
        if (error)
            *error = QStringLiteral("sink \"%1\": %2").arg(QString::fromUtf8(desc), QString::fromUtf8(err->message));
        g_clear_error(&err);
        if (bin)
            gst_object_unref(gst_object_ref_sink(bin));
        return nullptr;
    }
    if (!bin) {
        if (error)
            *error = QStringLiteral("sink \"%1\" is empty").arg(QString::fromUtf8(desc));
        return nullptr;
    }
    GstPad *pad = gst_element_get_static_pad(bin, "sink");
    if (!pad) {
        // Something like "audiotestsrc" parses but cannot take our stream.
        if (error)
            *error = QStringLiteral("sink \"%1\" has no input").arg(QString::fromUtf8(desc));
        gst_object_unref(gst_object_ref_sink(bin));
        return nullptr;
    }
    gst_object_unref(pad);
    return bin;
}

GstElement *createAudioSink(QString *error)
{
    return createSink(audioSinkDescription(), "autoaudiosink", error);
}

GstElement *createVideoSink(QString *error)
{
    return createSink(videoSinkDescription(), "autovideosink", error);
}

} // namespace horalux::platform
