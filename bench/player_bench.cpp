// The player against gst-play-1.0: how long Open + Play take until GetMode
// reports 2, and the CPU time spent playing a 30-second MP3 to the end, both
// into the same sink (HORALUX_AUDIO_SINK, "fakesink sync=true" when unset).
//
//   player_bench [seconds] [runs]

#include "fixtures/player/MediaFixtures.h"
#include "media/Dx8Player.h"
#include "platform/MediaSinks.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <gst/gst.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

// Handed to posix_spawn so gst-play-1.0 inherits this process's environment, including the sink
// variables set in main.
extern char **environ;

namespace {

double cpuSeconds(const rusage &r)
{
    // Adds user and system time; a microsecond sum above one million still comes out right after
    // the division.
    return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

double selfCpu()
{
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return cpuSeconds(r);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    // With an even count it takes the upper middle; an empty vector gives 0, which the ratio
    // prints check.
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// Plays the file to its end as the clock does: Open, Play, poll GetMode every 100 ms.
void playToEnd(TDx8Player &player, const QString &file)
{
    player.Open(file, true);
    player.Play();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // The loop ends only when GetMode reports 0; there is no time limit, so a file that never
        // ends stops the benchmark here.
        if (player.GetMode() == 0)
            loop.quit();
    });
    poll.start(100);
    loop.exec();
    player.Dx8Close();
}

// Runs gst-play-1.0 on the file into the sink; its CPU seconds and wall seconds.
bool runGstPlay(const QString &file, const QByteArray &sink, double *cpu, double *wall)
{
    // Looked up on PATH; when absent, main prints no peer figure.
    const QString exe = QStandardPaths::findExecutable(QStringLiteral("gst-play-1.0"));
    if (exe.isEmpty())
        return false;
    const QByteArray exeBytes = exe.toLocal8Bit();
    const QByteArray sinkArg = "--audiosink=" + sink;
    const QByteArray fileBytes = file.toLocal8Bit();
    // The pointers come from QByteArrays that live until the function returns; posix_spawn takes
    // non-const char pointers, hence the casts.
    char *argv[] = {const_cast<char *>(exeBytes.constData()), const_cast<char *>("--no-interactive"),
                    const_cast<char *>("-q"), const_cast<char *>(sinkArg.constData()),
                    const_cast<char *>(fileBytes.constData()), nullptr};
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ) != 0)
        return false;
    int status = 0;
    rusage r{};
    // wait4 returns the child's own rusage, so the peer's CPU figure excludes this process.
    if (wait4(pid, &status, 0, &r) != pid)
        return false;
    *wall = timer.elapsed() / 1000.0;
    *cpu = cpuSeconds(r);
    // Times are stored once the wait succeeds, but the peer figure is printed only when the exit
    // status is 0.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Set before QApplication and before audioSinkDescription, so the player, the bare playbin and
    // gst-play-1.0 all use the same sink.
    if (qEnvironmentVariableIsEmpty("HORALUX_AUDIO_SINK"))
        qputenv("HORALUX_AUDIO_SINK", "fakesink sync=true");
    // Lets the benchmark run without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // atoi returns 0 for a non-number, and max turns that into 1.
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
    const QByteArray sink = horalux::platform::audioSinkDescription();

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("music.mp3"));
    QString err;
    // The length is passed in milliseconds: 30 seconds becomes 30 000.
    if (!horalux::test::media::makeMp3(file, seconds * 1000, &err)) {
        std::fprintf(stderr, "cannot make the MP3: %s\n", qPrintable(err));
        return 1;
    }

    // 1. Open + Play until GetMode reports 2, against a bare playbin reaching PLAYING.
    std::vector<double> ours, bare;
    TDx8Player player;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        player.Open(file, true);
        player.Play();
        // Capped at 5 s; a run that never reaches mode 2 is recorded as about 5000 ms and is not
        // reported as a failure.
        while (player.GetMode() != 2 && t.elapsed() < 5000)
            QCoreApplication::processEvents();
        ours.push_back(t.nsecsElapsed() / 1e6);
        player.Dx8Close();

        t.restart();
        GstElement *playbin = gst_element_factory_make("playbin", nullptr);
        gchar *uri = gst_filename_to_uri(file.toLocal8Bit().constData(), nullptr);
        GstElement *audio = horalux::platform::createAudioSink();
        g_object_set(playbin, "uri", uri, "audio-sink", audio, nullptr);
        g_free(uri);
        gst_element_set_state(playbin, GST_STATE_PLAYING);
        // Blocks for up to 5 s until the change to PLAYING completes; its result is not checked.
        gst_element_get_state(playbin, nullptr, nullptr, 5 * GST_SECOND);
        bare.push_back(t.nsecsElapsed() / 1e6);
        gst_element_set_state(playbin, GST_STATE_NULL);
        gst_object_unref(playbin);
    }

    // 2. CPU while playing the whole file.
    QElapsedTimer wall;
    wall.start();
    // CPU time of the whole process across playToEnd, so threads the player starts are counted
    // too.
    const double before = selfCpu();
    playToEnd(player, file);
    const double ourCpu = selfCpu() - before;
    const double ourWall = wall.elapsed() / 1000.0;
    double peerCpu = 0, peerWall = 0;
    // Runs only after our playback has finished, so the two never share the CPU.
    const bool peer = runGstPlay(file, sink, &peerCpu, &peerWall);

    std::printf("player benchmark: %d-second MP3 (128 kbit/s) into \"%s\"\n", seconds, sink.constData());
    std::printf("  Open+Play until GetMode 2 (median of %d): TDx8Player %.1f ms, bare playbin to PLAYING %.1f ms, "
                "ratio %.2f\n",
                runs, median(ours), median(bare), median(bare) > 0 ? median(ours) / median(bare) : 0.0);
    std::printf("  playing to the end: TDx8Player %.3f s CPU in %.1f s\n", ourCpu, ourWall);
    if (peer) {
        std::printf("                      gst-play-1.0 %.3f s CPU in %.1f s\n", peerCpu, peerWall);
        std::printf("  CPU ratio TDx8Player/gst-play-1.0: %.2f (target <= 1.2)\n", peerCpu > 0 ? ourCpu / peerCpu : 0.0);
    } else {
        std::printf("  gst-play-1.0 not found or failed: no peer figure (package gstreamer1.0-plugins-base-apps)\n");
    }
    return 0;
}
