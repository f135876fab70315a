/*
 * Implements the MCI wave-audio device on a GStreamer pipeline, and the command entry points that
 * drive it. A process-wide table maps ids to live devices: the constructor adds each device and
 * the destructor removes it, so MCI_OPEN creates a device and MCI_CLOSE deletes it.
 * mciSendCommandW/A decode MCI_OPEN themselves and hand every other command to sendToDevice, which
 * finds the device and maps flags and parameter blocks onto its methods. Completion is posted as
 * MciNotifyEvent, at once for commands that end immediately, or from notify when a play ends, is
 * stopped or is superseded.
 */
#include "platform/MciDevice.h"

#include "platform/MediaSinks.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <gst/gst.h>

namespace horalux::platform {

namespace {

constexpr qint64 kNsPerMs = 1000000;

// Every live device by id; this table is what lets a bare id from a command reach its object.
QHash<quint32, MciDevice *> &devices()
{
    static QHash<quint32, MciDevice *> table;
    return table;
}

quint32 nextDeviceId()
{
    // 0 is "no device" and 1 is the player's mark for an open filter graph.
    static quint32 next = 2;
    // After the counter wraps, 0 and 1 are skipped again, and so is any id a device still holds.
    while (next < 2 || devices().contains(next))
        ++next;
    return next++;
}

// decodebin adds its output pads only once it knows the stream; the first one is linked to
// audioconvert, and any later pad finds that sink already linked and is left alone.
void onDecodedPad(GstElement *, GstPad *pad, gpointer convert)
{
    GstPad *sinkPad = gst_element_get_static_pad(GST_ELEMENT(convert), "sink");
    if (!gst_pad_is_linked(sinkPad))
        gst_pad_link(pad, sinkPad);
    gst_object_unref(sinkPad);
}

} // namespace

MciNotifyEvent::MciNotifyEvent(quint32 notifyFlag, quint32 deviceId)
    : QEvent(eventType()), m_flag(notifyFlag), m_deviceId(deviceId)
{
}

QEvent::Type MciNotifyEvent::eventType()
{
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

MciDevice::MciDevice(QObject *parent)
    : QObject(parent), m_id(nextDeviceId()), m_pipeline(this, [this](const BusNote &note) { onBusNote(note); })
{
    devices().insert(m_id, this);
}

// A play still waiting hears MCI_NOTIFY_ABORTED before the id is released and the pipeline torn
// down.
MciDevice::~MciDevice()
{
    notify(MCI_NOTIFY_ABORTED);
    devices().remove(m_id);
    m_pipeline.reset();
}

MciDevice *MciDevice::find(quint32 id) { return devices().value(id, nullptr); }

quint32 MciDevice::open(const QString &path, QString *error)
{
    // Reopening first discards any earlier pipeline and cached length and position, so a failed
    // open leaves the device empty rather than on the old file.
    m_pipeline.reset();
    m_mode = Mode::Stopped;
    m_lengthKnown = false;
    m_lastPositionMs = 0;
    QString why;
    // Every failure path comes here, clearing the pipeline again and passing the reason out when
    // the caller asked for it.
    auto fail = [&](quint32 code, const QString &reason) {
        if (error)
            *error = reason;
        m_pipeline.reset();
        return code;
    };
    if (!initGStreamer(&why))
        return fail(MCIERR_HARDWARE, why);
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return fail(MCIERR_FILE_NOT_FOUND, QStringLiteral("no such file: %1").arg(path));
    if (!info.isReadable())
        return fail(MCIERR_FILE_NOT_FOUND, QStringLiteral("cannot read: %1").arg(path));

    GstElement *sink = createAudioSink(&why);
    if (!sink)
        return fail(MCIERR_HARDWARE, why);
    GstElement *pipeline = gst_pipeline_new(nullptr);
    GstElement *src = gst_element_factory_make("filesrc", nullptr);
    GstElement *parse = gst_element_factory_make("wavparse", nullptr);
    GstElement *decode = gst_element_factory_make("decodebin", nullptr);
    GstElement *convert = gst_element_factory_make("audioconvert", nullptr);
    GstElement *resample = gst_element_factory_make("audioresample", nullptr);
    if (!src || !parse || !decode || !convert || !resample) {
        // Elements not yet in a bin are floating; ref_sink then unref frees each one that was
        // made.
        for (GstElement *e : {src, parse, decode, convert, resample, sink, pipeline})
            if (e)
                gst_object_unref(gst_object_ref_sink(e));
        return fail(MCIERR_HARDWARE, QStringLiteral("GStreamer plugins missing (wavparse, decodebin)"));
    }
    g_object_set(src, "location", QFile::encodeName(info.absoluteFilePath()).constData(), nullptr);
    gst_bin_add_many(GST_BIN(pipeline), src, parse, decode, convert, resample, sink, nullptr);
    // wavparse refuses anything but RIFF WAVE, as the wave-audio device does;
    // decodebin handles compressed payloads inside a WAVE file.
    gst_element_link_many(src, parse, decode, nullptr);
    gst_element_link_many(convert, resample, sink, nullptr);
    g_signal_connect(decode, "pad-added", G_CALLBACK(onDecodedPad), convert);

    // A pipeline that cannot be started within kOpenTimeoutMs makes the file invalid rather than
    // the hardware.
    if (!m_pipeline.start(pipeline, kOpenTimeoutMs, &why))
        return fail(MCIERR_INVALID_FILE, why);
    const qint64 dur = m_pipeline.durationNs();
    m_lengthKnown = dur >= 0;
    // Nanoseconds become milliseconds capped at 32 bits: 90.5 s is 90500000000 ns, stored as
    // 90500; a negative duration leaves the length unknown and 0.
    m_lengthMs = m_lengthKnown ? quint32(qMin<qint64>(dur / kNsPerMs, 0xFFFFFFFF)) : 0;
    return 0;
}

quint32 MciDevice::play(QObject *notifyTarget)
{
    if (!m_pipeline.isActive())
        return MCIERR_HARDWARE;
    // Whoever waited on the previous play gets MCI_NOTIFY_SUPERSEDED before the target is
    // replaced, even if this play then fails.
    notify(MCI_NOTIFY_SUPERSEDED);
    if (!m_pipeline.setState(GST_STATE_PLAYING))
        return MCIERR_HARDWARE;
    m_notifyTarget = notifyTarget;
    m_notifyPending = notifyTarget != nullptr;
    m_mode = Mode::Playing;
    return 0;
}

quint32 MciDevice::pause()
{
    // Pausing a device that is not playing succeeds and changes nothing; resume does the same for
    // a device that is not paused.
    if (m_mode != Mode::Playing)
        return 0;
    if (!m_pipeline.setState(GST_STATE_PAUSED))
        return MCIERR_HARDWARE;
    m_mode = Mode::Paused;
    return 0;
}

quint32 MciDevice::resume()
{
    if (m_mode != Mode::Paused)
        return 0;
    if (!m_pipeline.setState(GST_STATE_PLAYING))
        return MCIERR_HARDWARE;
    m_mode = Mode::Playing;
    return 0;
}

quint32 MciDevice::stop()
{
    // The pipeline is paused, not torn down, so the position stays where playback was and a later
    // play continues from there.
    if (!m_pipeline.setState(GST_STATE_PAUSED))
        return MCIERR_HARDWARE;
    m_mode = Mode::Stopped;
    // A play waiting for its end hears MCI_NOTIFY_ABORTED.
    notify(MCI_NOTIFY_ABORTED);
    return 0;
}

quint32 MciDevice::seekTo(quint32 positionMs)
{
    if (!m_pipeline.isActive())
        return MCIERR_HARDWARE;
    // A position equal to the length is allowed; with no known length any value goes to the seek.
    if (m_lengthKnown && positionMs > m_lengthMs)
        return MCIERR_OUTOFRANGE;
    // Stopping first is what leaves a seek stopped, and it aborts a pending play notification.
    const quint32 err = stop();
    if (err)
        return err;
    if (!m_pipeline.seek(1.0, qint64(positionMs) * kNsPerMs, -1, kSeekWaitMs))
        return MCIERR_HARDWARE;
    m_lastPositionMs = positionMs;
    return 0;
}

quint32 MciDevice::step(int steps)
{
    if (!m_pipeline.isActive())
        return MCIERR_HARDWARE;
    quint32 pos = 0;
    positionMs(&pos);
    // From 2500 ms, three steps back give -500, raised to 0; one step forward in a 3000 ms file
    // gives 3500, lowered to 3000.
    qint64 target = qint64(pos) + qint64(steps) * kStepMs;
    if (target < 0)
        target = 0;
    if (m_lengthKnown && target > m_lengthMs)
        target = m_lengthMs;
    // The flushing seek keeps a playing device playing and a paused one paused.
    if (!m_pipeline.seek(1.0, target * kNsPerMs, -1, kSeekWaitMs))
        return MCIERR_HARDWARE;
    m_lastPositionMs = quint32(target);
    return 0;
}

bool MciDevice::lengthMs(quint32 *ms) const
{
    if (!m_pipeline.isActive() || !m_lengthKnown)
        return false;
    *ms = m_lengthMs;
    return true;
}

bool MciDevice::positionMs(quint32 *ms) const
{
    if (!m_pipeline.isActive())
        return false;
    // Each call queries the pipeline and refreshes the mutable cache, capped at the length: 3050
    // ms in a 3000 ms file reads 3000.
    const qint64 pos = m_pipeline.positionNs();
    // Between a flush and the next buffer there is no answer: keep the last one.
    if (pos >= 0)
        m_lastPositionMs = quint32(qMin<qint64>(pos / kNsPerMs, m_lengthKnown ? m_lengthMs : 0xFFFFFFFF));
    *ms = m_lastPositionMs;
    return true;
}

void MciDevice::onBusNote(const BusNote &note)
{
    // At the end (or on a failure) the device stops where it is, as MCI does.
    m_pipeline.setState(GST_STATE_PAUSED);
    m_mode = Mode::Stopped;
    // Any note other than end of stream is reported as MCI_NOTIFY_FAILURE.
    notify(note.kind == BusNote::Kind::EndOfStream ? MCI_NOTIFY_SUCCESSFUL : MCI_NOTIFY_FAILURE);
}

void MciDevice::notify(quint32 flag)
{
    // At most one notification goes out per play: the flag is cleared before posting, so later
    // stops, closes or bus notes find nothing pending.
    if (!m_notifyPending)
        return;
    m_notifyPending = false;
    // The QPointer is null if the target was deleted, and then nothing is posted; a posted event
    // is queued, not delivered during this call.
    if (QObject *target = m_notifyTarget.data())
        QCoreApplication::postEvent(target, new MciNotifyEvent(flag, m_id));
    m_notifyTarget = nullptr;
}

// --- the command entry points ---

namespace {

QObject *callbackObject(quintptr callback) { return reinterpret_cast<QObject *>(callback); }

// Commands that end at once answer MCI_NOTIFY straight away.
quint32 finish(quint32 err, quint32 deviceId, quintptr flags, const void *params)
{
    // Every parameter block begins with dwCallback, so reading any of them as MCI_GENERIC_PARMS
    // finds it; a failed command posts nothing.
    if (!err && (flags & MCI_NOTIFY) && params) {
        if (QObject *target = callbackObject(static_cast<const MCI_GENERIC_PARMS *>(params)->dwCallback))
            QCoreApplication::postEvent(target, new MciNotifyEvent(MCI_NOTIFY_SUCCESSFUL, deviceId));
    }
    return err;
}

quint32 openDevice(const QString &element, quint32 *deviceId, quintptr flags, quintptr callback)
{
    if (!(flags & MCI_OPEN_ELEMENT))
        return MCIERR_MISSING_PARAMETER;
    if (element.isEmpty())
        return MCIERR_FILE_NOT_FOUND;
    // The device has no parent: it lives in the id table until MCI_CLOSE deletes it, and a failed
    // open deletes it at once, which also frees its id.
    auto *device = new MciDevice;
    if (const quint32 err = device->open(element)) {
        delete device;
        return err;
    }
    *deviceId = device->id();
    // The callback comes from the open block, and only a successful open posts.
    if ((flags & MCI_NOTIFY) && callback)
        QCoreApplication::postEvent(callbackObject(callback), new MciNotifyEvent(MCI_NOTIFY_SUCCESSFUL, device->id()));
    return 0;
}

quint32 sendToDevice(quint32 deviceId, quint32 command, quintptr flags, void *params)
{
    MciDevice *device = MciDevice::find(deviceId);
    if (!device)
        return MCIERR_INVALID_DEVICE_ID;
    switch (command) {
    case MCI_CLOSE:
        // The destructor posts ABORTED to a pending play's target first; finish then uses only the
        // saved id, never the deleted device.
        delete device;
        return finish(0, deviceId, flags, params);
    case MCI_PLAY: {
        auto *play = static_cast<MCI_PLAY_PARMS *>(params);
        // Playing always runs to the end; a stop point is refused.
        if (flags & MCI_TO)
            return MCIERR_UNSUPPORTED_FUNCTION;
        if (flags & MCI_FROM) {
            if (!play)
                return MCIERR_MISSING_PARAMETER;
            // Seeking first stops the device, so a play that was waiting is told ABORTED before
            // this one starts.
            if (const quint32 err = device->seekTo(play->dwFrom))
                return err;
        }
        // A play's notification does not go through finish: notify sends it when playback ends, is
        // stopped or is superseded.
        QObject *target = (flags & MCI_NOTIFY) && play ? callbackObject(play->dwCallback) : nullptr;
        return device->play(target);
    }
    case MCI_SEEK: {
        quint32 err = 0;
        if (flags & MCI_SEEK_TO_START) {
            err = device->seekToStart();
        } else if (flags & MCI_SEEK_TO_END) {
            quint32 len = 0;
            err = device->lengthMs(&len) ? device->seekTo(len) : MCIERR_HARDWARE;
        } else if (flags & MCI_TO) {
            if (!params)
                return MCIERR_MISSING_PARAMETER;
            err = device->seekTo(static_cast<MCI_SEEK_PARMS *>(params)->dwTo);
        } else {
            return MCIERR_MISSING_PARAMETER;
        }
        return finish(err, deviceId, flags, params);
    }
    case MCI_STOP:
        return finish(device->stop(), deviceId, flags, params);
    case MCI_PAUSE:
        return finish(device->pause(), deviceId, flags, params);
    case MCI_RESUME:
        return finish(device->resume(), deviceId, flags, params);
    case MCI_STEP:
        return finish(device->step((flags & MCI_STEP_REVERSE) ? -1 : 1), deviceId, flags, params);
    case MCI_STATUS: {
        auto *status = static_cast<MCI_STATUS_PARMS *>(params);
        // MCI_STATUS_ITEM shares its value with MCI_SEEK_TO_START; each is read only under its own
        // command.
        if (!(flags & MCI_STATUS_ITEM) || !status)
            return MCIERR_MISSING_PARAMETER;
        quint32 value = 0;
        switch (status->dwItem) {
        case MCI_STATUS_LENGTH:
            if (!device->lengthMs(&value))
                return MCIERR_HARDWARE;
            break;
        case MCI_STATUS_POSITION:
            if (!device->positionMs(&value))
                return MCIERR_HARDWARE;
            break;
        case MCI_STATUS_MODE:
            // MCI_MODE_NOT_READY is never reported: the mode is always one of the three enum
            // values.
            switch (device->mode()) {
            case MciDevice::Mode::Playing: value = MCI_MODE_PLAY; break;
            case MciDevice::Mode::Paused: value = MCI_MODE_PAUSE; break;
            case MciDevice::Mode::Stopped: value = MCI_MODE_STOP; break;
            }
            break;
        default:
            return MCIERR_UNSUPPORTED_FUNCTION;
        }
        status->dwReturn = value;
        return finish(0, deviceId, flags, params);
    }
    default:
        return MCIERR_UNRECOGNIZED_COMMAND;
    }
}

} // namespace

quint32 mciSendCommandW(quint32 deviceId, quint32 command, quintptr flags, void *params)
{
    // MCI_OPEN has no device yet, so deviceId is ignored and the new id is written into the
    // block's wDeviceID.
    if (command == MCI_OPEN) {
        auto *open = static_cast<MCI_OPEN_PARMSW *>(params);
        if (!open)
            return MCIERR_MISSING_PARAMETER;
        const QString element = open->lpstrElementName ? QString::fromUtf16(open->lpstrElementName) : QString();
        return openDevice(element, &open->wDeviceID, flags, open->dwCallback);
    }
    return sendToDevice(deviceId, command, flags, params);
}

quint32 mciSendCommandA(quint32 deviceId, quint32 command, quintptr flags, void *params)
{
    if (command == MCI_OPEN) {
        auto *open = static_cast<MCI_OPEN_PARMSA *>(params);
        if (!open)
            return MCIERR_MISSING_PARAMETER;
        // The ANSI code page of this platform is UTF-8.
        const QString element = open->lpstrElementName ? QString::fromUtf8(open->lpstrElementName) : QString();
        return openDevice(element, &open->wDeviceID, flags, open->dwCallback);
    }
    return sendToDevice(deviceId, command, flags, params);
}

} // namespace horalux::platform
