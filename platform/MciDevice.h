#pragma once

// The MCI wave-audio device on GStreamer: open a RIFF WAVE file as an element,
// play it with a completion notification (MM_MCINOTIFY posted to the object
// named as callback), pause, resume, stop, seek, step, and report length,
// position (milliseconds) and mode. Several devices may be open at once, each
// with its own device id; ids are never reused within a run, so a late
// notification can always be told from one of the device open now.
//
// mciSendCommandW / mciSendCommandA take the commands, flags and parameter
// blocks the player uses; a "window handle" (callback) is a QObject pointer.

#include "platform/MediaPipeline.h"

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QString>

namespace horalux::platform {

// Commands.
constexpr quint32 MCI_OPEN = 0x803;
constexpr quint32 MCI_CLOSE = 0x804;
constexpr quint32 MCI_PLAY = 0x806;
constexpr quint32 MCI_SEEK = 0x807;
constexpr quint32 MCI_STOP = 0x808;
constexpr quint32 MCI_PAUSE = 0x809;
constexpr quint32 MCI_STEP = 0x80E;
constexpr quint32 MCI_STATUS = 0x814;
constexpr quint32 MCI_RESUME = 0x855;
// Flags.
constexpr quint32 MCI_NOTIFY = 0x1;
constexpr quint32 MCI_WAIT = 0x2;
constexpr quint32 MCI_FROM = 0x4;
constexpr quint32 MCI_TO = 0x8;
constexpr quint32 MCI_STATUS_ITEM = 0x100;
constexpr quint32 MCI_SEEK_TO_START = 0x100;
constexpr quint32 MCI_SEEK_TO_END = 0x200;
constexpr quint32 MCI_OPEN_ELEMENT = 0x200;
constexpr quint32 MCI_STEP_REVERSE = 0x10000;
// Status items.
constexpr quint32 MCI_STATUS_LENGTH = 1;
constexpr quint32 MCI_STATUS_POSITION = 2;
constexpr quint32 MCI_STATUS_MODE = 4;
// Modes.
constexpr quint32 MCI_MODE_NOT_READY = 524;
constexpr quint32 MCI_MODE_STOP = 525;
constexpr quint32 MCI_MODE_PLAY = 526;
constexpr quint32 MCI_MODE_PAUSE = 529;
// The notification and its wParam values.
constexpr quint32 MM_MCINOTIFY = 0x3B9;
constexpr quint32 MCI_NOTIFY_SUCCESSFUL = 0x1;
constexpr quint32 MCI_NOTIFY_SUPERSEDED = 0x2;
constexpr quint32 MCI_NOTIFY_ABORTED = 0x4;
constexpr quint32 MCI_NOTIFY_FAILURE = 0x8;
// Errors (0 is success).
constexpr quint32 MCIERR_INVALID_DEVICE_ID = 257;
constexpr quint32 MCIERR_UNRECOGNIZED_COMMAND = 261;
constexpr quint32 MCIERR_HARDWARE = 262;
constexpr quint32 MCIERR_MISSING_PARAMETER = 273;
constexpr quint32 MCIERR_UNSUPPORTED_FUNCTION = 274;
constexpr quint32 MCIERR_FILE_NOT_FOUND = 275;
constexpr quint32 MCIERR_OUTOFRANGE = 282;
constexpr quint32 MCIERR_INVALID_FILE = 296;

struct MCI_GENERIC_PARMS {
    quintptr dwCallback = 0;
};
struct MCI_OPEN_PARMSW {
    quintptr dwCallback = 0;
    quint32 wDeviceID = 0;
    const char16_t *lpstrDeviceType = nullptr;
    const char16_t *lpstrElementName = nullptr;
    const char16_t *lpstrAlias = nullptr;
};
struct MCI_OPEN_PARMSA {
    quintptr dwCallback = 0;
    quint32 wDeviceID = 0;
    const char *lpstrDeviceType = nullptr;
    const char *lpstrElementName = nullptr; // in the ANSI code page (UTF-8 here)
    const char *lpstrAlias = nullptr;
};
struct MCI_PLAY_PARMS {
    quintptr dwCallback = 0;
    quint32 dwFrom = 0;
    quint32 dwTo = 0;
};
struct MCI_SEEK_PARMS {
    quintptr dwCallback = 0;
    quint32 dwTo = 0;
};
struct MCI_STATUS_PARMS {
    quintptr dwCallback = 0;
    quintptr dwReturn = 0;
    quint32 dwItem = 0;
    quint32 dwTrack = 0;
};

// What a device posts to its callback object when a notifying command ends.
class MciNotifyEvent : public QEvent {
public:
    MciNotifyEvent(quint32 notifyFlag, quint32 deviceId);
    static QEvent::Type eventType();
    quint32 wParam() const { return m_flag; }     // MCI_NOTIFY_*
    quint32 lParam() const { return m_deviceId; } // the device that sent it

private:
    quint32 m_flag;
    quint32 m_deviceId;
};

class MciDevice : public QObject {
    Q_OBJECT
public:
    enum class Mode { Stopped, Playing, Paused };

    // One step of MCI_STEP, in milliseconds.
    static constexpr quint32 kStepMs = 1000;
    static constexpr int kOpenTimeoutMs = 3000;
    static constexpr int kSeekWaitMs = 2000;

    explicit MciDevice(QObject *parent = nullptr);
    ~MciDevice() override;

    quint32 id() const { return m_id; }
    static MciDevice *find(quint32 id);

    // Opens a RIFF WAVE file; an MCI error (0 = success) for anything else.
    quint32 open(const QString &path, QString *error = nullptr);
    // From the current position to the end; notifyTarget (may be null) gets
    // MCI_NOTIFY_SUCCESSFUL at the end, SUPERSEDED/ABORTED/FAILURE otherwise.
    quint32 play(QObject *notifyTarget);
    quint32 pause();
    quint32 resume();
    quint32 stop();
    // A seek leaves the device stopped; past the end is MCIERR_OUTOFRANGE.
    quint32 seekTo(quint32 positionMs);
    quint32 seekToStart() { return seekTo(0); }
    // steps > 0 forward, < 0 back, kStepMs each, kept inside the file; the mode stays.
    quint32 step(int steps);

    bool lengthMs(quint32 *ms) const;
    bool positionMs(quint32 *ms) const;
    Mode mode() const { return m_mode; }

private:
    void onBusNote(const BusNote &note);
    void notify(quint32 flag);

    quint32 m_id;
    MediaPipeline m_pipeline;
    Mode m_mode = Mode::Stopped;
    quint32 m_lengthMs = 0;
    bool m_lengthKnown = false;
    mutable quint32 m_lastPositionMs = 0;
    QPointer<QObject> m_notifyTarget;
    bool m_notifyPending = false;
};

// The MCI entry points for the commands above. deviceId 0 only for MCI_OPEN.
quint32 mciSendCommandW(quint32 deviceId, quint32 command, quintptr flags, void *params);
quint32 mciSendCommandA(quint32 deviceId, quint32 command, quintptr flags, void *params);

} // namespace horalux::platform
