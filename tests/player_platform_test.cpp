// The platform pieces under the player: sink descriptions, the filter-graph
// stand-in (volume really applied, events, lengths) and the MCI-like device
// (notifications, commands, errors).

#include "fixtures/player/MediaFixtures.h"
#include "platform/MciDevice.h"
#include "platform/MediaGraph.h"
#include "platform/MediaSinks.h"
#include "support/LiveHeap.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace horalux::platform;
namespace media = horalux::test::media;

namespace {

// Suite fixture: the input files are made once into one temporary directory, and each test reads
// them from there or writes its own outputs beside them.
class PlayerPlatformTest : public ::testing::Test {
protected:
    // Makes a 500 ms and a 2000 ms sine WAVE file and a 1000 ms, 64x48 AVI whose picture the image
    // test expects to be blue. A failing ASSERT returns from here early, so the files after it are
    // never written.
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir();
        ASSERT_TRUE(dir->isValid());
        // Only makeAvi fills err; the WAVE writer reports failure through its bool alone.
        QString err;
        ASSERT_TRUE(media::writeSineWav(path("tone.wav"), 500));
        ASSERT_TRUE(media::writeSineWav(path("long.wav"), 2000));
        ASSERT_TRUE(media::makeAvi(path("clip.avi"), 1000, 64, 48, QStringLiteral("blue"), true, &err))
            << err.toStdString();
    }
    static void TearDownTestSuite()
    {
        // Deleting the QTemporaryDir removes the directory with its files, because auto-remove is
        // Qt's default.
        delete dir;
        dir = nullptr;
    }
    // Dereferences dir, so it is only valid between SetUpTestSuite and TearDownTestSuite.
    static QString path(const QString &name) { return dir->filePath(name); }
    // A ceiling only: each wait returns once its event is there. Under full-stack sanitizers
    // beside another GStreamer test a pipeline's start alone has taken over 3 s.
    static constexpr int kEventWaitMs = 20000;
    // Spins the Qt event loop until pred holds, returning false at the ceiling; graph events and
    // MCI notices are only delivered while this loop runs.
    static bool waitFor(const std::function<bool()> &pred) { return QTest::qWaitFor(pred, kEventWaitMs); }

    // Static, so one directory serves every test in the suite.
    static QTemporaryDir *dir;
};

QTemporaryDir *PlayerPlatformTest::dir = nullptr;

// Collects the MM_MCINOTIFY notices posted to it.
struct NoticeCatcher : QObject {
    // Kept in arrival order: tests read value(0) for the first notice and size() to prove that no
    // second one came.
    QList<QPair<quint32, quint32>> notices; // (flag, device id)
    // Only MciNotifyEvent is taken and marked handled by returning true; every other event goes on
    // to QObject so the object behaves normally otherwise.
    bool event(QEvent *e) override
    {
        if (e->type() == MciNotifyEvent::eventType()) {
            // The static_cast is sound because the event type was checked on the line before.
            const auto *n = static_cast<MciNotifyEvent *>(e);
            notices.append({n->wParam(), n->lParam()});
            return true;
        }
        return QObject::event(e);
    }
};

// The largest sample of a 16-bit PCM WAVE file, from skipBytes into its data.
int peakOfWav(const QString &file, qsizetype skipBytes)
{
    QFile f(file);
    // -1 both for an unreadable file and for a file with no data chunk, which is why callers
    // ASSERT_GE(peak, 0).
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray b = f.readAll();
    qsizetype pos = 12; // "RIFF" size "WAVE"
    // Each chunk header needs 8 whole bytes: a 4-byte id and a little-endian 32-bit size.
    while (pos + 8 <= b.size()) {
        const QByteArray id = b.mid(pos, 4);
        const quint32 size = qFromLittleEndian<quint32>(b.constData() + pos + 4);
        pos += 8;
        if (id == "data") {
            int peak = 0;
            // The end is clipped to the bytes actually read, so a size field larger than the file
            // cannot send the loop past the buffer.
            const qsizetype end = qMin<qsizetype>(b.size(), pos + qsizetype(size));
            // Reading starts skipBytes into the chunk, and i + 2 <= end keeps every 16-bit read
            // inside it; samples of every channel count toward the peak.
            for (qsizetype i = pos + skipBytes; i + 2 <= end; i += 2)
                peak = qMax(peak, std::abs(int(qFromLittleEndian<qint16>(b.constData() + i))));
            return peak;
        }
        // RIFF chunks are padded to an even length: a 5-byte chunk moves pos on by 6.
        pos += size + (size & 1);
    }
    return -1;
}

// ---------------------------------------------------------------------------
// Sinks

TEST_F(PlayerPlatformTest, SinkDescriptions)
{
    // made says whether createSink must return an element; errorPart is text the error must
    // contain when it does not.
    struct Case {
        const char *name;
        QByteArray description;
        bool made;
        const char *errorPart;
    } cases[] = {
        {"default", "", true, nullptr},
        {"one element", "fakesink sync=true", true, nullptr},
        {"spaces around", "  fakesink  ", true, nullptr},
        {"a chain", "audioconvert ! fakesink", true, nullptr},
        {"no such element", "nosuchsinkelement", false, "nosuchsinkelement"},
        {"no such property", "fakesink nosuchproperty=1", false, "nosuchproperty"},
        {"a source, no input", "audiotestsrc", false, "no input"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        // Even the empty "default" description must produce an element, with "fakesink" as the
        // second argument.
        GstElement *sink = createSink(c.description, "fakesink", &error);
        EXPECT_EQ(sink != nullptr, c.made) << error.toStdString();
        if (sink) {
            // Whatever comes back, a whole chain included, must expose a static "sink" pad so that
            // the caller can link to it.
            GstPad *pad = gst_element_get_static_pad(sink, "sink");
            EXPECT_NE(pad, nullptr);
            if (pad)
                gst_object_unref(pad);
            // gst_object_ref_sink takes over a floating reference if there is one, so the single
            // unref that follows frees the element.
            gst_object_unref(gst_object_ref_sink(sink));
        } else {
            // The error has to name the culprit, for example the unknown property name, or say "no
            // input" for a source that cannot be a sink.
            EXPECT_TRUE(error.contains(QLatin1String(c.errorPart))) << error.toStdString();
        }
    }
}

// ---------------------------------------------------------------------------
// The filter graph

TEST_F(PlayerPlatformTest, VolumeInHundredthsOfADecibelReachesTheOutput)
{
    struct Case {
        const char *name;
        long volume;
        // The expected amplitude follows 10^(dB/20): -600 gives 10^(-0.3) = 0.501, and -2000 gives
        // 0.1.
        double ratio; // of the full-volume peak
    } cases[] = {
        {"full", 0, 1.0}, {"-6 dB", -600, 0.501}, {"-20 dB", -2000, 0.1}, {"silent", kVolumeSilent, 0.0},
    };
    // Set by the "full" case, which runs first, so every later case compares against it.
    int fullPeak = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // One output file per case, named from the negated volume: for example out600.wav for
        // -600.
        const QString out = path(QStringLiteral("out%1.wav").arg(-c.volume));
        MediaGraph graph;
        // filesink does not sync: the file is written as fast as it decodes.
        graph.setSinkDescriptions("audioconvert ! audio/x-raw,format=S16LE ! wavenc ! filesink location=\"" + out.toUtf8()
                                      + "\"",
                                  "fakesink");
        // The volume is set on a graph that is already built, before it runs.
        ASSERT_TRUE(graph.renderFile(path("tone.wav"), MediaGraph::Build::Full));
        ASSERT_TRUE(graph.putVolume(c.volume));
        // The starting value 1 is one that putVolume rejects, so reading it back proves getVolume
        // really wrote.
        long back = 1;
        ASSERT_TRUE(graph.getVolume(&back));
        EXPECT_EQ(back, c.volume);
        ASSERT_TRUE(graph.run());
        GraphEvent event;
        // Polls getEvent until an event is queued; the first one must be the completion.
        ASSERT_TRUE(waitFor([&] { return graph.getEvent(&event); }));
        EXPECT_EQ(event.code, EC_COMPLETE);
        graph.stop();
        // The buffer prerolled before the change already went through at full
        // volume; look at the sound after it.
        const int peak = peakOfWav(out, 22050 * 2 / 5);
        ASSERT_GE(peak, 0);
        if (c.volume == 0) {
            fullPeak = peak;
            EXPECT_NEAR(peak, 8192, 100); // the tone is written at a quarter of full scale
        } else {
            // Tolerance is 2% of the full peak plus 1: with 8192, the -6 dB case must land within
            // 4104 +/- 165, and silence must land at or below 165.
            EXPECT_NEAR(double(peak), c.ratio * fullPeak, 0.02 * fullPeak + 1);
        }
    }
    // A fresh graph checks the limits: 1, just above 0, and -10001, just below -10000, are both
    // refused.
    MediaGraph graph;
    ASSERT_TRUE(graph.renderFile(path("tone.wav"), MediaGraph::Build::Full));
    EXPECT_FALSE(graph.putVolume(1));
    EXPECT_FALSE(graph.putVolume(-10001));
}

// A player goes through thousands of tracks in a session: each track's graph
// must leave nothing on the heap once the next one is built. (playbin's own
// software volume left some 4 KB a track.)
TEST_F(PlayerPlatformTest, TracksLeaveNothingOnTheHeap)
{
    // One graph per build is reused for every track, so each renderFile replaces the previous
    // track's pipeline.
    for (auto build : {MediaGraph::Build::Full, MediaGraph::Build::SeekingOnly}) {
        SCOPED_TRACE(build == MediaGraph::Build::Full ? "full" : "seeking only");
        MediaGraph graph;
        // sync=false lets each track finish as fast as it decodes, which keeps the 45 tracks
        // quick.
        graph.setSinkDescriptions("fakesink sync=false", "fakesink sync=false");
        // Sets the volume only on the Full build, then runs the track to its end.
        auto playTracks = [&](int count) {
            for (int i = 0; i < count; ++i) {
                ASSERT_TRUE(graph.renderFile(path("tone.wav"), build));
                if (build == MediaGraph::Build::Full) {
                    ASSERT_TRUE(graph.putVolume(-600));
                }
                ASSERT_TRUE(graph.run());
                GraphEvent event;
                // Each poll takes one event and throws it away unless it is EC_COMPLETE, so
                // earlier events do not stop the wait.
                ASSERT_TRUE(waitFor([&] { return graph.getEvent(&event) && event.code == EC_COMPLETE; }));
            }
        };
        playTracks(5); // GStreamer's one-time set-up
        // Baseline taken after the warm-up tracks, so only per-track growth is measured.
        const qint64 before = horalux::test::liveHeapBytes();
        constexpr int kTracks = 40;
        playTracks(kTracks);
        ASSERT_TRUE(graph.renderFile(path("tone.wav"), build)); // the last track's graph goes
        const qint64 grown = horalux::test::liveHeapBytes() - before;
        // GStreamer keeps a few hundred bytes a pipeline for itself (about 0.5 KB, measured).
        EXPECT_LT(grown, kTracks * 1500) << grown / kTracks << " bytes a track";
    }
}

TEST_F(PlayerPlatformTest, ErrorWhilePlayingIsQueuedAsErrorAbort)
{
    MediaGraph graph;
    // Passes the preroll buffer, then fails like a broken device would.
    graph.setSinkDescriptions("identity error-after=5 ! fakesink sync=true", "fakesink sync=true");
    ASSERT_TRUE(graph.renderFile(path("long.wav"), MediaGraph::Build::Full));
    int pending = 0;
    // Connected before run() so that no emission can be missed.
    QObject::connect(&graph, &MediaGraph::eventsPending, [&] { ++pending; });
    ASSERT_TRUE(graph.run());
    GraphEvent event;
    // long.wav lasts 2 s, so the error comes well before any completion could.
    ASSERT_TRUE(waitFor([&] { return graph.getEvent(&event); }));
    EXPECT_EQ(event.code, EC_ERRORABORT);
    EXPECT_FALSE(event.text.isEmpty());
    EXPECT_GE(pending, 1);
}

TEST_F(PlayerPlatformTest, LengthOfAnMp3WithoutIndex)
{
    // Variable bit rate and no Xing header: the parser knows no length at first.
    QString err;
    // Encodes 100 buffers of 1152 mono samples at 44100 Hz through lamemp3enc.
    ASSERT_TRUE(media::runPipeline(QStringLiteral("audiotestsrc num-buffers=100 samplesperbuffer=1152 freq=330 ! "
                                                  "audio/x-raw,rate=44100,channels=1 ! audioconvert ! lamemp3enc ! "
                                                  "filesink location=%1")
                                       .arg(media::quoted(path("vbr.mp3"))),
                                   &err))
        << err.toStdString();
    // 115200 / 44100 is about 2.612 s.
    const double seconds = 100 * 1152 / 44100.0;
    for (auto build : {MediaGraph::Build::Full, MediaGraph::Build::SeekingOnly}) {
        MediaGraph graph;
        ASSERT_TRUE(graph.renderFile(path("vbr.mp3"), build));
        // Starts at -1 so that a call writing nothing would show.
        RefTime earliest = -1, latest = -1;
        ASSERT_TRUE(graph.getAvailable(&earliest, &latest));
        EXPECT_EQ(earliest, 0);
        // latest is in 100-ns units, so dividing by 1e7 gives seconds; 10% allows roughly 2.35 s
        // to 2.87 s, on both builds, before anything has played.
        EXPECT_NEAR(latest / 1e7, seconds, 0.1 * seconds);
    }
}

TEST_F(PlayerPlatformTest, CurrentImageIsAPackedDib)
{
    MediaGraph graph;
    ASSERT_TRUE(graph.renderFile(path("clip.avi"), MediaGraph::Build::Full));
    ASSERT_TRUE(graph.hasVideo());
    int w = 0, h = 0;
    ASSERT_TRUE(graph.getVideoSize(&w, &h));
    EXPECT_EQ(QSize(w, h), QSize(64, 48));
    const QByteArray dib = graph.currentImage();
    // A packed DIB: a 40-byte info header, then 64 x 48 x 4 = 12288 pixel bytes, with no file
    // header and no colour table, 12328 bytes in all.
    ASSERT_EQ(dib.size(), 40 + 64 * 48 * 4);
    const auto *p = reinterpret_cast<const uchar *>(dib.constData());
    EXPECT_EQ(qFromLittleEndian<quint32>(p), 40u);       // biSize
    EXPECT_EQ(qFromLittleEndian<qint32>(p + 4), 64);     // biWidth
    EXPECT_EQ(qFromLittleEndian<qint32>(p + 8), 48);     // biHeight (bottom-up)
    EXPECT_EQ(qFromLittleEndian<quint16>(p + 12), 1);    // biPlanes
    EXPECT_EQ(qFromLittleEndian<quint16>(p + 14), 32);   // biBitCount
    EXPECT_EQ(qFromLittleEndian<quint32>(p + 16), 0u);   // BI_RGB
    EXPECT_EQ(qFromLittleEndian<quint32>(p + 20), quint32(64 * 48 * 4)); // biSizeImage
    EXPECT_EQ(qFromLittleEndian<quint32>(p + 32), 0u);   // biClrUsed: no colour table
    // Blue, stored B G R x.
    EXPECT_GT(p[40], 200);
    EXPECT_LT(p[41], 60);
    EXPECT_LT(p[42], 60);

    // An audio-only graph has no picture, no video window and no frame time.
    MediaGraph sound;
    ASSERT_TRUE(sound.renderFile(path("tone.wav"), MediaGraph::Build::Full));
    EXPECT_TRUE(sound.currentImage().isEmpty());
    EXPECT_EQ(sound.videoWindow(), nullptr);
    double spf = 0;
    // Returns false and leaves spf untouched.
    EXPECT_FALSE(sound.getAvgTimePerFrame(&spf));
}

TEST_F(PlayerPlatformTest, StoppedGraphKeepsItsPosition)
{
    MediaGraph graph;
    ASSERT_TRUE(graph.renderFile(path("long.wav"), MediaGraph::Build::Full));
    // 5000000 is 0.5 s in 100-ns units.
    ASSERT_TRUE(graph.setPositions(5000000, 0));
    ASSERT_TRUE(graph.run());
    QTest::qWait(200);
    ASSERT_TRUE(graph.stop());
    EXPECT_EQ(graph.state(50), MediaGraph::State::Stopped);
    RefTime at = 0, stop = 0;
    ASSERT_TRUE(graph.getPositions(&at, &stop));
    // Past 0.5 s proves that it played for a while and that stop() did not rewind.
    EXPECT_GT(at, 5000000);
    QTest::qWait(150);
    RefTime later = 0;
    ASSERT_TRUE(graph.getPositions(&later, &stop));
    // Still exactly the same position 150 ms later: a stopped graph does not drift.
    EXPECT_EQ(later, at);
    // Running again goes on from there.
    ASSERT_TRUE(graph.run());
    ASSERT_TRUE(waitFor([&] { return graph.getPositions(&later, &stop) && later > at; }));
}

// ---------------------------------------------------------------------------
// The MCI device

TEST_F(PlayerPlatformTest, MciNotifications)
{
    NoticeCatcher first, second;
    MciDevice device;
    // Returns 0 on success and an MCI error code otherwise; the same holds for play, pause,
    // resume, stop and seekTo.
    ASSERT_EQ(device.open(path("long.wav")), 0u);

    // A new play supersedes the notice of the one before.
    ASSERT_EQ(device.play(&first), 0u);
    ASSERT_EQ(device.play(&second), 0u);
    ASSERT_TRUE(waitFor([&] { return !first.notices.isEmpty(); }));
    // The notice carries the flag in wParam and the device id in lParam.
    EXPECT_EQ(first.notices.value(0), qMakePair(MCI_NOTIFY_SUPERSEDED, device.id()));

    // Pause and resume keep it; stop aborts it.
    ASSERT_EQ(device.pause(), 0u);
    EXPECT_EQ(device.mode(), MciDevice::Mode::Paused);
    ASSERT_EQ(device.resume(), 0u);
    EXPECT_EQ(device.mode(), MciDevice::Mode::Playing);
    ASSERT_EQ(device.stop(), 0u);
    ASSERT_TRUE(waitFor([&] { return !second.notices.isEmpty(); }));
    EXPECT_EQ(second.notices.value(0), qMakePair(MCI_NOTIFY_ABORTED, device.id()));

    // Played to the end: successful, once; the device stops at the end.
    NoticeCatcher end;
    // 1700 ms leaves about 300 ms of the 2000 ms file to play.
    ASSERT_EQ(device.seekTo(1700), 0u);
    ASSERT_EQ(device.play(&end), 0u);
    ASSERT_TRUE(waitFor([&] { return !end.notices.isEmpty(); }));
    EXPECT_EQ(end.notices.value(0), qMakePair(MCI_NOTIFY_SUCCESSFUL, device.id()));
    EXPECT_EQ(device.mode(), MciDevice::Mode::Stopped);
    quint32 pos = 0;
    ASSERT_TRUE(device.positionMs(&pos));
    // Within 50 ms of the 2000 ms end.
    EXPECT_GE(pos, 1950u);
    // The extra 100 ms gives a duplicate notice time to arrive before the count is checked.
    QTest::qWait(100);
    EXPECT_EQ(end.notices.size(), 1);
}

TEST_F(PlayerPlatformTest, ClosingWhilePlayingAbortsTheNotice)
{
    NoticeCatcher catcher;
    // Heap-allocated so that it can be deleted in the middle of playing.
    auto *device = new MciDevice;
    ASSERT_EQ(device->open(path("long.wav")), 0u);
    // The id is saved first, because it cannot be asked of a deleted device.
    const quint32 id = device->id();
    ASSERT_EQ(device->play(&catcher), 0u);
    delete device;
    // Deleting the device removes its id from the lookup.
    EXPECT_EQ(MciDevice::find(id), nullptr);
    // The abort is still delivered after the device is gone, because it is posted to the catcher,
    // which outlives the device.
    ASSERT_TRUE(waitFor([&] { return !catcher.notices.isEmpty(); }));
    EXPECT_EQ(catcher.notices.value(0), qMakePair(MCI_NOTIFY_ABORTED, id));
    QTest::qWait(100);
    EXPECT_EQ(catcher.notices.size(), 1);
}

TEST_F(PlayerPlatformTest, MciCommands)
{
    const QString file = path("long.wav");
    MCI_OPEN_PARMSW open;
    // The UTF-16 pointer stays valid only as long as file lives.
    open.lpstrElementName = reinterpret_cast<const char16_t *>(file.utf16());
    // Without MCI_OPEN_ELEMENT the name is not taken, and with the flag but null parameters the
    // open fails the same way.
    EXPECT_EQ(mciSendCommandW(0, MCI_OPEN, 0, &open), MCIERR_MISSING_PARAMETER); // no element flag
    EXPECT_EQ(mciSendCommandW(0, MCI_OPEN, MCI_OPEN_ELEMENT, nullptr), MCIERR_MISSING_PARAMETER);
    ASSERT_EQ(mciSendCommandW(0, MCI_OPEN, MCI_OPEN_ELEMENT, &open), 0u);
    const quint32 id = open.wDeviceID;
    // Open is sent to device 0, and the id it hands back is required to be 2 or more.
    ASSERT_GE(id, 2u);

    // Copies dwReturn even when the command fails, so value means something only when the returned
    // error is 0.
    auto status = [&](quint32 item, quint32 *value) {
        MCI_STATUS_PARMS s;
        s.dwItem = item;
        const quint32 err = mciSendCommandW(id, MCI_STATUS, MCI_STATUS_ITEM, &s);
        *value = quint32(s.dwReturn);
        return err;
    };
    quint32 value = 0;
    ASSERT_EQ(status(MCI_STATUS_LENGTH, &value), 0u);
    // The length is in milliseconds: about 2000, give or take 20.
    EXPECT_NEAR(value, 2000, 20);
    ASSERT_EQ(status(MCI_STATUS_MODE, &value), 0u);
    EXPECT_EQ(value, MCI_MODE_STOP);

    MCI_SEEK_PARMS seek;
    seek.dwTo = 2500;
    // 2500 ms lies past the 2000 ms file.
    EXPECT_EQ(mciSendCommandW(id, MCI_SEEK, MCI_TO, &seek), MCIERR_OUTOFRANGE);
    seek.dwTo = 1200;
    ASSERT_EQ(mciSendCommandW(id, MCI_SEEK, MCI_TO, &seek), 0u);
    ASSERT_EQ(status(MCI_STATUS_POSITION, &value), 0u);
    EXPECT_EQ(value, 1200u);
    // A seek without MCI_TO and without parameters has no target.
    EXPECT_EQ(mciSendCommandW(id, MCI_SEEK, 0, nullptr), MCIERR_MISSING_PARAMETER);

    MCI_PLAY_PARMS play;
    // Plays from the 1200 ms just sought.
    ASSERT_EQ(mciSendCommandW(id, MCI_PLAY, 0, &play), 0u);
    ASSERT_EQ(status(MCI_STATUS_MODE, &value), 0u);
    EXPECT_EQ(value, MCI_MODE_PLAY);
    ASSERT_EQ(mciSendCommandW(id, MCI_PAUSE, 0, nullptr), 0u);
    ASSERT_EQ(status(MCI_STATUS_MODE, &value), 0u);
    EXPECT_EQ(value, MCI_MODE_PAUSE);
    // Playing with an MCI_TO end point is refused as unsupported.
    EXPECT_EQ(mciSendCommandW(id, MCI_PLAY, MCI_TO, &play), MCIERR_UNSUPPORTED_FUNCTION);

    // Commands that end at once answer a notice straight away.
    NoticeCatcher catcher;
    MCI_GENERIC_PARMS generic;
    // dwCallback carries the QObject pointer as an integer; notices are posted to that object.
    generic.dwCallback = reinterpret_cast<quintptr>(static_cast<QObject *>(&catcher));
    ASSERT_EQ(mciSendCommandW(id, MCI_STOP, MCI_NOTIFY, &generic), 0u);
    ASSERT_TRUE(waitFor([&] { return !catcher.notices.isEmpty(); }));
    EXPECT_EQ(catcher.notices.value(0), qMakePair(MCI_NOTIFY_SUCCESSFUL, id));

    // 99 is not a status item the device answers.
    EXPECT_EQ(status(99, &value), MCIERR_UNSUPPORTED_FUNCTION);
    EXPECT_EQ(mciSendCommandW(id, 0x8FF, 0, nullptr), MCIERR_UNRECOGNIZED_COMMAND);
    // After this close the id must never work again, as the loop below checks.
    ASSERT_EQ(mciSendCommandW(id, MCI_CLOSE, MCI_WAIT, nullptr), 0u);

    // The id is gone for good.
    for (quint32 command : {MCI_PLAY, MCI_STOP, MCI_STATUS, MCI_CLOSE})
        EXPECT_EQ(mciSendCommandW(id, command, 0, nullptr), MCIERR_INVALID_DEVICE_ID) << command;
    // 0 is never a device id.
    EXPECT_EQ(mciSendCommandW(0, MCI_STOP, 0, nullptr), MCIERR_INVALID_DEVICE_ID);

    // The narrow entry point takes a UTF-8 name.
    const QByteArray narrow = file.toUtf8();
    MCI_OPEN_PARMSA openA;
    openA.lpstrElementName = narrow.constData();
    ASSERT_EQ(mciSendCommandA(0, MCI_OPEN, MCI_OPEN_ELEMENT, &openA), 0u);
    // A new open gets a fresh id, even though the old one was closed.
    EXPECT_NE(openA.wDeviceID, id); // never reused
    EXPECT_EQ(mciSendCommandA(openA.wDeviceID, MCI_CLOSE, 0, nullptr), 0u);
}

} // namespace
