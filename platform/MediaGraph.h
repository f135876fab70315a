#pragma once

// The filter graph of the player on a GStreamer playbin: build it for a file,
// run / pause / stop it, seek in 100-ns units, change the rate and the volume
// (hundredths of a decibel), place its video window, take the current picture
// as a packed DIB, and queue its events (end of stream = EC_COMPLETE) for the
// owner, which learns of them through eventsPending() on its own thread.
//
// "Stopped" keeps the position (the pipeline stays paused underneath), as a
// stopped DirectShow graph does: a following run continues where it stopped.

#include "platform/MediaPipeline.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QString>
#include <QUuid>

namespace horalux::platform {

class VideoWindow;

// Media time: 100-ns units.
using RefTime = qint64;

// Event codes of the graph's queue.
constexpr long EC_COMPLETE = 0x01;
constexpr long EC_USERABORT = 0x02;
constexpr long EC_ERRORABORT = 0x03;

// Time formats (the DirectShow GUIDs); the graph works in media time only.
inline const QUuid TIME_FORMAT_NONE{};
inline const QUuid TIME_FORMAT_FRAME{0x7b785570, 0x8c82, 0x11cf, 0xbc, 0x0c, 0x00, 0xaa, 0x00, 0xac, 0x74, 0xf6};
inline const QUuid TIME_FORMAT_BYTE{0x7b785571, 0x8c82, 0x11cf, 0xbc, 0x0c, 0x00, 0xaa, 0x00, 0xac, 0x74, 0xf6};
inline const QUuid TIME_FORMAT_SAMPLE{0x7b785572, 0x8c82, 0x11cf, 0xbc, 0x0c, 0x00, 0xaa, 0x00, 0xac, 0x74, 0xf6};
inline const QUuid TIME_FORMAT_FIELD{0x7b785573, 0x8c82, 0x11cf, 0xbc, 0x0c, 0x00, 0xaa, 0x00, 0xac, 0x74, 0xf6};
inline const QUuid TIME_FORMAT_MEDIA_TIME{0x7b785574, 0x8c82, 0x11cf, 0xbc, 0x0c, 0x00, 0xaa, 0x00, 0xac, 0x74, 0xf6};

// Volume range in hundredths of a decibel.
constexpr long kVolumeSilent = -10000;
constexpr long kVolumeFull = 0;

struct GraphEvent {
    long code = 0;
    qint64 param1 = 0;
    qint64 param2 = 0;
    QString text; // what went wrong, for EC_ERRORABORT
};

class MediaGraph : public QObject {
    Q_OBJECT
public:
    enum class Build {
        Full,        // sound and picture to the configured sinks, video window
        SeekingOnly, // decoded into nothing: only for reading the length
    };
    enum class State { Stopped, Paused, Running };

    // How long a file may take to start before it counts as unplayable.
    static constexpr int kPrerollTimeoutMs = 3000;
    // How long a seek may take to settle.
    static constexpr int kSeekWaitMs = 2000;
    // How long to wait for a stream to tell its length after prerolling.
    static constexpr int kDurationWaitMs = 1000;

    explicit MediaGraph(QObject *parent = nullptr);
    ~MediaGraph() override;

    // Sends this graph's sound and picture to these sink descriptions instead of
    // HORALUX_AUDIO_SINK / HORALUX_VIDEO_SINK (e.g. into a file to check what
    // was played); takes effect at the next renderFile.
    void setSinkDescriptions(const QByteArray &audio, const QByteArray &video);

    // Builds the graph for a file and waits (bounded) until it can play. False
    // for a missing, unreadable or undecodable file, with the reason in error;
    // the graph then holds nothing.
    bool renderFile(const QString &path, Build build, QString *error = nullptr);
    bool isBuilt() const { return m_pipeline.isActive(); }
    bool hasAudio() const { return m_audioStreams > 0; }
    bool hasVideo() const { return m_videoStreams > 0; }

    // Media control.
    bool run();
    bool pause();
    bool stop();
    // The state, after waiting up to timeoutMs for a change still under way.
    State state(int timeoutMs) const;

    // Media seeking, in the time format set (media time).
    bool queryPreferredFormat(QUuid *format) const;
    bool setTimeFormat(const QUuid &format);
    QUuid timeFormat() const { return m_timeFormat; }
    bool getAvailable(RefTime *earliest, RefTime *latest) const;
    bool getPositions(RefTime *current, RefTime *stop) const;
    // Seeks (flushing, accurate) and sets the stop position; a current position
    // outside the media is brought inside it.
    bool setPositions(RefTime current, RefTime stop);
    bool setRate(double rate);
    bool getRate(double *rate) const;

    // Basic audio: hundredths of a decibel, kVolumeSilent … kVolumeFull. Fails
    // without an audio stream or for a value outside the range.
    bool getVolume(long *volume) const;
    bool putVolume(long volume);

    // Basic video: seconds per frame; fails without a video stream or a fixed rate.
    bool getAvgTimePerFrame(double *secondsPerFrame) const;
    bool getVideoSize(int *width, int *height) const;
    // The picture the video sink shows (or last showed) as a packed DIB:
    // BITMAPINFOHEADER, no colour table, bottom-up 32-bit BGRx rows. Empty on failure.
    QByteArray currentImage(QString *error = nullptr) const;

    // The video window: nullptr without a video stream.
    VideoWindow *videoWindow() const;

    // The event queue: takes the oldest event; false when the queue is empty.
    bool getEvent(GraphEvent *event);

signals:
    // One or more events were queued (the stand-in of the graph's window message).
    void eventsPending();

private:
    void onBusNote(const BusNote &note);
    void queueEvent(GraphEvent event);
    void releaseVideoWindow();
    qint64 durationNs() const;

    MediaPipeline m_pipeline;
    bool m_sinksOverridden = false;
    QByteArray m_audioSink;
    QByteArray m_videoSink;
    State m_state = State::Stopped;
    int m_audioStreams = 0;
    int m_videoStreams = 0;
    qint64 m_durationNs = -1;
    mutable qint64 m_lastPositionNs = 0;
    bool m_moved = false; // ran since the last preroll or seek
    qint64 m_stopNs = -1; // -1: the end of the media
    double m_rate = 1.0;
    long m_volume = kVolumeFull;
    QUuid m_timeFormat = TIME_FORMAT_MEDIA_TIME;
    QPointer<VideoWindow> m_videoWindow;
    QQueue<GraphEvent> m_events;
};

} // namespace horalux::platform
