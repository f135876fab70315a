/*
 * Plays a media file through playbin and answers the graph-style controls a player asks of it:
 * run, pause, stop, positions in 100 ns units, rate, volume, frame timing, video size, a snapshot
 * of the current picture, and a queue of completion events. renderFile must succeed before the
 * other calls do anything; it tears down any previous pipeline, resets every cached value, builds
 * sinks by the Build choice, prerolls, and learns the stream counts and length. Members beside the
 * pipeline carry state: m_state mirrors the last accepted command, m_lastPositionNs covers moments
 * when the pipeline has no position, and m_moved tells setPositions whether a seek is needed. Bus
 * notes become events in m_events, and eventsPending tells the owner to drain them with getEvent.
 */
#include "platform/MediaGraph.h"

#include "platform/MediaSinks.h"
#include "platform/VideoWindow.h"

#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QtEndian>

#include <gst/gst.h>
#include <gst/video/video.h>

#include <cmath>

namespace horalux::platform {

namespace {

// RefTime values count 100 ns units, so nanoseconds are divided by 100 on the way out and
// multiplied on the way in.
constexpr qint64 kNsPer100ns = 100;
// playbin's default flags (video, audio, subtitles, deinterlace, colour balance)
// without its software volume: playbin (1.22) keeps the volume element it adds
// for that after the pipeline is gone, some 4 KB every track. The graph's
// volume is an element of its own in the audio sink instead.
constexpr guint kPlayFlags = 0x617 & ~0x10u;
constexpr const char *kVolumeName = "graphvolume";
// A packed DIB's header: BITMAPINFOHEADER.
constexpr int kBitmapInfoHeaderSize = 40;

void putLe32(char *p, quint32 v) { qToLittleEndian(v, p); }
void putLe16(char *p, quint16 v) { qToLittleEndian(v, p); }

QByteArray uriOf(const QFileInfo &info)
{
    gchar *uri = gst_filename_to_uri(QFile::encodeName(info.absoluteFilePath()).constData(), nullptr);
    // A file name GStreamer cannot turn into a URI gives an empty array.
    const QByteArray result(uri ? uri : "");
    g_free(uri);
    return result;
}

// A stream without an index (an MP3 without a Xing header) tells its length only
// after its parser has seen some frames. Decode it into nothing, as fast as it
// goes, until the length is known or the stream has ended (bounded).
qint64 probeDurationNs(const QByteArray &uri, int timeoutMs)
{
    GstElement *playbin = gst_element_factory_make("playbin", nullptr);
    if (!playbin)
        return -1;
    GstElement *audio = gst_element_factory_make("fakesink", nullptr);
    GstElement *video = gst_element_factory_make("fakesink", nullptr);
    // With sync off the fake sinks take buffers as fast as they come instead of in real time, so
    // probing a long file takes far less than its length.
    g_object_set(audio, "sync", FALSE, nullptr);
    g_object_set(video, "sync", FALSE, nullptr);
    g_object_set(playbin, "uri", uri.constData(), "audio-sink", audio, "video-sink", video, "flags", kPlayFlags,
                 nullptr);
    gst_element_set_state(playbin, GST_STATE_PLAYING);
    GstBus *bus = gst_element_get_bus(playbin);
    QElapsedTimer timer;
    timer.start();
    gint64 duration = -1;
    // Each pass asks for the duration, then waits up to 5 ms for end of stream or an error;
    // timeoutMs bounds the whole loop, and -1 remains if it runs out.
    while (timer.elapsed() < timeoutMs) {
        if (gst_element_query_duration(playbin, GST_FORMAT_TIME, &duration) && duration >= 0)
            break;
        duration = -1;
        GstMessage *msg = gst_bus_timed_pop_filtered(bus, 5 * GST_MSECOND,
                                                     GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
        if (!msg)
            continue;
        const bool ended = GST_MESSAGE_TYPE(msg) == GST_MESSAGE_EOS;
        gst_message_unref(msg);
        // Played through: where it ended is the length.
        if (ended && (!gst_element_query_duration(playbin, GST_FORMAT_TIME, &duration) || duration < 0)
            && !gst_element_query_position(playbin, GST_FORMAT_TIME, &duration))
            duration = -1;
        // An error ends the probe with -1 still set; an end of stream keeps what the length or,
        // failing that, the position query found.
        break;
    }
    gst_object_unref(bus);
    // The NULL state releases the pipeline's resources before the last reference goes.
    gst_element_set_state(playbin, GST_STATE_NULL);
    gst_object_unref(playbin);
    return duration;
}

// "volume ! audioconvert ! sink" as one bin (floating); takes the sink. The
// converter lets a sink that wants a format the volume cannot make still play.
GstElement *withVolume(GstElement *sink, QString *error)
{
    GstElement *bin = gst_bin_new(nullptr);
    // The name lets putVolume find this element later through the playbin's bins.
    GstElement *volume = gst_element_factory_make("volume", kVolumeName);
    GstElement *convert = gst_element_factory_make("audioconvert", nullptr);
    if (!volume || !convert) {
        // Floating elements and the sink are sunk and released so nothing leaks; the caller's sink
        // is consumed even on failure.
        for (GstElement *e : {bin, volume, convert, sink})
            if (e)
                gst_object_unref(gst_object_ref_sink(e));
        *error = QStringLiteral("no volume or audioconvert element (GStreamer base plugins missing)");
        return nullptr;
    }
    gst_bin_add_many(GST_BIN(bin), volume, convert, sink, nullptr);
    GstPad *input = gst_element_get_static_pad(volume, "sink");
    // The ghost pad exposes the volume's input as the bin's "sink" pad, which playbin links its
    // audio to.
    const bool ok = gst_element_link_many(volume, convert, sink, nullptr)
                    && gst_element_add_pad(bin, gst_ghost_pad_new("sink", input));
    gst_object_unref(input);
    if (!ok) {
        // The elements are already in the bin, so releasing the bin frees them and the sink with
        // it.
        gst_object_unref(gst_object_ref_sink(bin));
        *error = QStringLiteral("the audio sink cannot take converted sound");
        return nullptr;
    }
    return bin;
}

GstCaps *videoCaps(GstElement *playbin)
{
    GstPad *pad = nullptr;
    // Asks playbin for the pad of video stream 0; without video there is none.
    g_signal_emit_by_name(playbin, "get-video-pad", 0, &pad);
    if (!pad)
        return nullptr;
    GstCaps *caps = gst_pad_get_current_caps(pad);
    gst_object_unref(pad);
    return caps;
}

} // namespace

// The pipeline gets this object and a callback, so bus notes reach onBusNote.
MediaGraph::MediaGraph(QObject *parent)
    : QObject(parent), m_pipeline(this, [this](const BusNote &note) { onBusNote(note); })
{
}

MediaGraph::~MediaGraph()
{
    // Stop drawing before the window goes.
    m_pipeline.reset();
    releaseVideoWindow();
}

void MediaGraph::setSinkDescriptions(const QByteArray &audio, const QByteArray &video)
{
    // The override holds for every later renderFile on this graph; the descriptions are read only
    // when a file is rendered.
    m_sinksOverridden = true;
    m_audioSink = audio;
    m_videoSink = video;
}

bool MediaGraph::renderFile(const QString &path, Build build, QString *error)
{
    // Everything from a previous file is dropped and every cached value reset, so a failed render
    // leaves an empty graph.
    m_pipeline.reset();
    releaseVideoWindow();
    m_state = State::Stopped;
    m_audioStreams = m_videoStreams = 0;
    m_durationNs = -1;
    m_lastPositionNs = 0;
    m_moved = false;
    m_stopNs = -1;
    m_rate = 1.0;
    m_volume = kVolumeFull;
    m_timeFormat = TIME_FORMAT_MEDIA_TIME;
    m_events.clear();

    QString why;
    // Each failure also removes the window and zeroes the stream counts.
    auto fail = [&](const QString &reason) {
        if (error)
            *error = reason;
        m_pipeline.reset();
        releaseVideoWindow();
        m_audioStreams = m_videoStreams = 0;
        return false;
    };
    if (!initGStreamer(&why))
        return fail(why);
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return fail(QStringLiteral("no such file: %1").arg(path));
    if (!info.isReadable())
        return fail(QStringLiteral("cannot read: %1").arg(path));

    GError *gerr = nullptr;
    gchar *uri = gst_filename_to_uri(QFile::encodeName(info.absoluteFilePath()).constData(), &gerr);
    if (!uri) {
        why = gerr ? QString::fromUtf8(gerr->message) : QStringLiteral("bad file name");
        g_clear_error(&gerr);
        return fail(why);
    }
    GstElement *playbin = gst_element_factory_make("playbin", nullptr);
    if (!playbin) {
        g_free(uri);
        return fail(QStringLiteral("no playbin (GStreamer base plugins missing)"));
    }
    g_object_set(playbin, "uri", uri, "flags", kPlayFlags, nullptr);
    g_free(uri);

    GstElement *audioSink = nullptr;
    GstElement *videoSink = nullptr;
    // SeekingOnly uses discard sinks that run unsynchronised, for positioning and queries without
    // sound or picture, and so without a volume element.
    if (build == Build::SeekingOnly) {
        audioSink = gst_element_factory_make("fakesink", nullptr);
        videoSink = gst_element_factory_make("fakesink", nullptr);
        if (audioSink)
            g_object_set(audioSink, "sync", FALSE, nullptr);
        if (videoSink)
            g_object_set(videoSink, "sync", FALSE, nullptr);
    } else {
        audioSink = createSink(m_sinksOverridden ? m_audioSink : audioSinkDescription(), "autoaudiosink", &why);
        if (audioSink)
            audioSink = withVolume(audioSink, &why);
        // The video sink is tried only once the audio side is built, so why holds the first
        // failure.
        if (audioSink)
            videoSink = createSink(m_sinksOverridden ? m_videoSink : videoSinkDescription(), "autovideosink", &why);
    }
    if (!audioSink || !videoSink) {
        if (audioSink)
            gst_object_unref(gst_object_ref_sink(audioSink));
        gst_object_unref(gst_object_ref_sink(playbin));
        return fail(why.isEmpty() ? QStringLiteral("no sink") : why);
    }
    g_object_set(playbin, "audio-sink", audioSink, "video-sink", videoSink, nullptr);

    if (build == Build::Full) {
        // The sink asks for its window while prerolling, so the window must exist now.
        const bool native = QGuiApplication::platformName() == QLatin1String("xcb");
        auto *window = new VideoWindow(native);
        m_videoWindow = window;
        window->setBeforeDestroy([this] {
            // The host deleted the window under us: stop drawing into it and tell the owner.
            m_pipeline.reset();
            m_audioStreams = m_videoStreams = 0;
            m_state = State::Stopped;
            queueEvent({EC_USERABORT, 0, 0, QStringLiteral("the video window was destroyed")});
        });
        // An expose makes the sink redraw into the window, and a new native handle is passed on at
        // once so drawing follows the window.
        connect(window, &VideoWindow::exposed, this, [this] { m_pipeline.exposeOverlay(); });
        connect(window, &VideoWindow::handleChanged, this, [this, window] {
            m_pipeline.setWindowHandle(window->overlayHandle());
        });
        m_pipeline.setWindowHandle(window->overlayHandle());
    } else {
        m_pipeline.setWindowHandle(0);
    }

    // start prerolls the pipeline within kPrerollTimeoutMs; the stream counts and duration are
    // read only after that.
    if (!m_pipeline.start(playbin, kPrerollTimeoutMs, &why))
        return fail(why);

    gint audio = 0, video = 0;
    g_object_get(m_pipeline.element(), "n-audio", &audio, "n-video", &video, nullptr);
    m_audioStreams = audio;
    m_videoStreams = video;
    // A file with neither audio nor video streams is refused, even though it prerolled.
    if (m_audioStreams <= 0 && m_videoStreams <= 0)
        return fail(QStringLiteral("no sound or picture in %1").arg(path));
    m_durationNs = m_pipeline.durationNs();
    // When preroll gives no length, a second playbin decodes the file into fake sinks for up to
    // kDurationWaitMs; -1 remains if that fails too.
    if (m_durationNs < 0)
        m_durationNs = probeDurationNs(uriOf(info), kDurationWaitMs);
    // A sound-only file keeps no window.
    if (!hasVideo())
        releaseVideoWindow();
    m_state = State::Stopped;
    return true;
}

void MediaGraph::releaseVideoWindow()
{
    if (!m_videoWindow)
        return;
    // The destroy hook is cleared first, so deleting the window on purpose does not reset the
    // pipeline or queue EC_USERABORT.
    m_videoWindow->setBeforeDestroy({});
    delete m_videoWindow.data();
    m_videoWindow = nullptr;
}

VideoWindow *MediaGraph::videoWindow() const { return m_videoWindow; }

bool MediaGraph::run()
{
    // run, pause and stop change m_state only when the pipeline accepts the new state.
    if (!m_pipeline.setState(GST_STATE_PLAYING))
        return false;
    m_state = State::Running;
    // Playing moves the position, so the next setPositions must seek even to the same place.
    m_moved = true;
    return true;
}

bool MediaGraph::pause()
{
    if (!m_pipeline.setState(GST_STATE_PAUSED))
        return false;
    m_state = State::Paused;
    return true;
}

bool MediaGraph::stop()
{
    // Paused underneath: the position and the last picture stay.
    if (!m_pipeline.setState(GST_STATE_PAUSED))
        return false;
    m_state = State::Stopped;
    return true;
}

MediaGraph::State MediaGraph::state(int timeoutMs) const
{
    if (!m_pipeline.isActive())
        return State::Stopped;
    // A positive timeout waits for a pending state change to finish, but the answer is the last
    // commanded state, not what GStreamer reports.
    if (timeoutMs > 0)
        gst_element_get_state(m_pipeline.element(), nullptr, nullptr, GstClockTime(timeoutMs) * GST_MSECOND);
    return m_state;
}

bool MediaGraph::queryPreferredFormat(QUuid *format) const
{
    if (!m_pipeline.isActive())
        return false;
    *format = TIME_FORMAT_MEDIA_TIME;
    return true;
}

bool MediaGraph::setTimeFormat(const QUuid &format)
{
    // Media time is the only format accepted.
    if (!m_pipeline.isActive() || format != TIME_FORMAT_MEDIA_TIME)
        return false;
    m_timeFormat = format;
    return true;
}

qint64 MediaGraph::durationNs() const
{
    const qint64 d = m_pipeline.durationNs();
    // A fresh pipeline answer wins; the length found at render time, perhaps by probing, is the
    // fallback.
    return d >= 0 ? d : m_durationNs;
}

bool MediaGraph::getAvailable(RefTime *earliest, RefTime *latest) const
{
    // With an unknown duration the latest available time is 0.
    if (!m_pipeline.isActive())
        return false;
    *earliest = 0;
    *latest = std::max<qint64>(durationNs(), 0) / kNsPer100ns;
    return true;
}

bool MediaGraph::getPositions(RefTime *current, RefTime *stop) const
{
    if (!m_pipeline.isActive())
        return false;
    qint64 pos = m_pipeline.positionNs();
    if (pos < 0)
        pos = m_lastPositionNs; // between a flush and the next buffer
    const qint64 dur = durationNs();
    if (dur >= 0 && pos > dur)
        pos = dur; // the last buffer may end a little past an estimated length
    // The clamped answer is the fallback for the next call and the position setPositions compares
    // against.
    m_lastPositionNs = pos;
    *current = pos / kNsPer100ns;
    *stop = (m_stopNs >= 0 ? m_stopNs : std::max<qint64>(dur, 0)) / kNsPer100ns;
    return true;
}

bool MediaGraph::setPositions(RefTime current, RefTime stop)
{
    if (!m_pipeline.isActive())
        return false;
    const qint64 dur = durationNs();
    // Negative times become 0 and times past the length become the length: in a 60 s file,
    // 700000000 (70 s) seeks to 60 s.
    qint64 curNs = std::max<qint64>(current, 0) * kNsPer100ns;
    if (dur >= 0 && curNs > dur)
        curNs = dur;
    // A stop at (or past) the end, or none, means "to the end".
    qint64 stopNs = stop * kNsPer100ns;
    if (stop <= 0 || dur < 0 || stopNs >= dur)
        stopNs = -1;
    // Nothing has moved since the last preroll or seek: a flush would only cost a new preroll.
    if (!m_moved && curNs == m_lastPositionNs && stopNs == m_stopNs)
        return true;
    // The seek keeps the current rate; the stop and position are stored only once it succeeds.
    if (!m_pipeline.seek(m_rate, curNs, stopNs, kSeekWaitMs))
        return false;
    m_stopNs = stopNs;
    m_lastPositionNs = curNs;
    m_moved = false;
    return true;
}

bool MediaGraph::setRate(double rate)
{
    if (!m_pipeline.isActive() || !(rate > 0.0))
        return false;
    RefTime current = 0, stop = 0;
    // A rate change is a seek from the current position, keeping any stop point already set.
    getPositions(&current, &stop);
    if (!m_pipeline.seek(rate, current * kNsPer100ns, m_stopNs, kSeekWaitMs))
        return false;
    m_rate = rate;
    m_moved = false;
    return true;
}

bool MediaGraph::getRate(double *rate) const
{
    if (!m_pipeline.isActive())
        return false;
    *rate = m_rate;
    return true;
}

bool MediaGraph::getVolume(long *volume) const
{
    // The level is the cached one from the last successful putVolume, or kVolumeFull after a
    // render.
    if (!m_pipeline.isActive() || !hasAudio())
        return false;
    *volume = m_volume;
    return true;
}

bool MediaGraph::putVolume(long volume)
{
    // The level is in hundredths of a decibel: -2000 gives a linear gain of 10^(-2000/2000) = 0.1.
    if (!m_pipeline.isActive() || !hasAudio() || volume < kVolumeSilent || volume > kVolumeFull)
        return false;
    // The bottom of the range is silence, not just -100 dB.
    const double linear = volume == kVolumeSilent ? 0.0 : std::pow(10.0, double(volume) / 2000.0);
    // Looked for through playbin's bins: its audio sink is a plain element
    // (no bin to search) when the graph was built only for seeking.
    GstElement *element = gst_bin_get_by_name(GST_BIN(m_pipeline.element()), kVolumeName);
    if (!element)
        return false; // a graph built only for seeking has no volume
    g_object_set(element, "volume", linear, nullptr);
    gst_object_unref(element);
    m_volume = volume;
    return true;
}

bool MediaGraph::getAvgTimePerFrame(double *secondsPerFrame) const
{
    if (!m_pipeline.isActive() || !hasVideo())
        return false;
    // The frame rate comes from the caps now on video stream 0's pad.
    GstCaps *caps = videoCaps(m_pipeline.element());
    if (!caps)
        return false;
    // A rate of 30000/1001 gives 1001/30000, about 0.0334 s per frame.
    gint num = 0, den = 0;
    const bool ok = gst_structure_get_fraction(gst_caps_get_structure(caps, 0), "framerate", &num, &den);
    gst_caps_unref(caps);
    // 0/1 is a variable rate: there is no average to report.
    if (!ok || num <= 0 || den <= 0)
        return false;
    *secondsPerFrame = double(den) / double(num);
    return true;
}

bool MediaGraph::getVideoSize(int *width, int *height) const
{
    if (!m_pipeline.isActive() || !hasVideo())
        return false;
    GstCaps *caps = videoCaps(m_pipeline.element());
    if (!caps)
        return false;
    gint w = 0, h = 0;
    const GstStructure *s = gst_caps_get_structure(caps, 0);
    const bool ok = gst_structure_get_int(s, "width", &w) && gst_structure_get_int(s, "height", &h);
    gst_caps_unref(caps);
    if (!ok || w <= 0 || h <= 0)
        return false;
    *width = w;
    *height = h;
    return true;
}

QByteArray MediaGraph::currentImage(QString *error) const
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return QByteArray();
    };
    if (!m_pipeline.isActive() || !hasVideo())
        return fail(QStringLiteral("no video"));
    GstSample *sample = nullptr;
    // playbin's sample property holds the last buffer its video sink took, with its caps; there is
    // none before the first picture.
    g_object_get(m_pipeline.element(), "sample", &sample, nullptr);
    if (!sample)
        return fail(QStringLiteral("no picture shown yet"));
    GstVideoInfo inInfo;
    if (!gst_video_info_from_caps(&inInfo, gst_sample_get_caps(sample))) {
        gst_sample_unref(sample);
        return fail(QStringLiteral("unknown picture format"));
    }
    const int width = GST_VIDEO_INFO_WIDTH(&inInfo);
    const int height = GST_VIDEO_INFO_HEIGHT(&inInfo);
    // BGRx gives 4 bytes per pixel, which a 32-bit BI_RGB DIB takes as it is.
    GstCaps *target = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRx", "width", G_TYPE_INT, width,
                                          "height", G_TYPE_INT, height, nullptr);
    GError *gerr = nullptr;
    GstSample *converted = gst_video_convert_sample(sample, target, 2 * GST_SECOND, &gerr);
    gst_caps_unref(target);
    gst_sample_unref(sample);
    if (!converted) {
        const QString why = gerr ? QString::fromUtf8(gerr->message) : QStringLiteral("conversion failed");
        g_clear_error(&gerr);
        return fail(why);
    }
    GstVideoInfo info;
    GstVideoFrame frame;
    if (!gst_video_info_from_caps(&info, gst_sample_get_caps(converted))
        || !gst_video_frame_map(&frame, &info, gst_sample_get_buffer(converted), GST_MAP_READ)) {
        gst_sample_unref(converted);
        return fail(QStringLiteral("picture not readable"));
    }
    const int w = GST_VIDEO_FRAME_WIDTH(&frame);
    const int h = GST_VIDEO_FRAME_HEIGHT(&frame);
    // DIB rows are padded to 4 bytes; at 4 bytes a pixel no padding is needed, so a 640x480
    // picture takes 1228800 bytes after the 40-byte header.
    const qsizetype rowBytes = qsizetype(w) * 4;
    const qsizetype bits = rowBytes * h;
    QByteArray dib(kBitmapInfoHeaderSize + bits, '\0');
    char *p = dib.data();
    putLe32(p + 0, kBitmapInfoHeaderSize); // biSize
    putLe32(p + 4, quint32(w));            // biWidth
    putLe32(p + 8, quint32(h));            // biHeight > 0: bottom-up rows
    putLe16(p + 12, 1);                    // biPlanes
    putLe16(p + 14, 32);                   // biBitCount
    putLe32(p + 16, 0);                    // biCompression BI_RGB
    putLe32(p + 20, quint32(bits));        // biSizeImage
    // biXPelsPerMeter, biYPelsPerMeter, biClrUsed, biClrImportant stay 0.
    const auto *src = static_cast<const uchar *>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
    const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
    // GStreamer rows run top down and the DIB is bottom-up: with h = 480, source row 0 goes to row
    // 479 and row 479 to row 0. The source stride may exceed rowBytes, so only rowBytes of each
    // row are copied.
    for (int y = 0; y < h; ++y)
        memcpy(p + kBitmapInfoHeaderSize + qsizetype(h - 1 - y) * rowBytes, src + qsizetype(y) * stride, rowBytes);
    gst_video_frame_unmap(&frame);
    gst_sample_unref(converted);
    return dib;
}

bool MediaGraph::getEvent(GraphEvent *event)
{
    // Events leave in the order they were queued; an empty queue answers false.
    if (m_events.isEmpty())
        return false;
    *event = m_events.dequeue();
    return true;
}

void MediaGraph::queueEvent(GraphEvent event)
{
    // eventsPending fires once per queued event, even while earlier ones still wait.
    m_events.enqueue(std::move(event));
    emit eventsPending();
}

// Bus notes arrive through the callback given in the constructor and become queued graph events.
void MediaGraph::onBusNote(const BusNote &note)
{
    switch (note.kind) {
    case BusNote::Kind::EndOfStream:
        queueEvent({EC_COMPLETE, 0, 0, {}});
        break;
    case BusNote::Kind::Error:
        queueEvent({EC_ERRORABORT, -1, 0, note.text});
        break;
    }
}

} // namespace horalux::platform
