// The Clock program started two seconds before a full hour with the time
// signal switched on in its store file: its sound output, written to a wav
// file, holds the hourly chime within a second after the hour.

#include "ClockSettings.h"
#include "SettingsStore.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace {

struct Pcm {
    int rate = 0;
    int channels = 0;
    std::vector<qint16> firstChannel;
};

// The 16-bit PCM of a wav file that may still be being written (the data
// chunk's size is filled in only at the end, so the file's length counts).
std::optional<Pcm> readWav(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray b = f.readAll();
    if (b.size() < 12 || !b.startsWith("RIFF") || b.mid(8, 4) != "WAVE")
        return std::nullopt;
    Pcm pcm;
    qsizetype pos = 12;
    while (pos + 8 <= b.size()) {
        const QByteArray id = b.mid(pos, 4);
        const quint32 size = qFromLittleEndian<quint32>(b.constData() + pos + 4);
        const qsizetype body = pos + 8;
        if (id == "fmt " && body + 16 <= b.size()) {
            if (qFromLittleEndian<quint16>(b.constData() + body + 14) != 16)
                return std::nullopt;
            pcm.channels = qFromLittleEndian<quint16>(b.constData() + body + 2);
            pcm.rate = int(qFromLittleEndian<quint32>(b.constData() + body + 4));
        } else if (id == "data") {
            if (pcm.channels <= 0)
                return std::nullopt;
            const qsizetype frameBytes = 2 * pcm.channels;
            for (qsizetype p = body; p + frameBytes <= b.size(); p += frameBytes)
                pcm.firstChannel.push_back(qFromLittleEndian<qint16>(b.constData() + p));
            return pcm;
        }
        pos = body + qsizetype(size) + (size & 1);
    }
    return std::nullopt;
}

// Power of one frequency in a stretch of samples (Goertzel).
double power(const std::vector<qint16> &s, size_t from, size_t to, int rate, double hz)
{
    const double w = 2.0 * M_PI * hz / rate;
    const double c = 2.0 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (size_t i = from; i < to && i < s.size(); ++i) {
        const double s0 = s[i] / 32768.0 + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - c * s1 * s2;
}

} // namespace

TEST(TickEndToEnd, HourlyChimeIsInTheSoundOutputWithinASecondAfterTheHour)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString config = dir.filePath("config");
    const QString wav = dir.filePath("out.wav");
    const QString chime = horalux::test::programDir() + "/Sound/時計.wav";
    ASSERT_TRUE(QFile::exists(chime));
    {
        horalux::test::ScopedEnv home("XDG_CONFIG_HOME", QFile::encodeName(config));
        ClockSettings s;
        s.timeSignal = true;
        s.soundpath = chime;
        ASSERT_TRUE(SettingsStore().save(s));
        ASSERT_TRUE(QFile::exists(config + "/Vennic/Horalux.reg"));
    }

    QProcess clock;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", config);
    env.insert("HORALUX_TIME", "2024-05-14T13:59:58");
    env.insert("HORALUX_AUDIO_SINK", "wavenc ! filesink location=" + wav);
    clock.setProcessEnvironment(env);
    clock.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer sinceStart;
    sinceStart.start();
    clock.start(horalux::test::programDir() + "/Clock");
    ASSERT_TRUE(clock.waitForStarted());

    // The clock's time starts no earlier than the process, so the hour comes
    // at least 2 s after the start; a chime within 3 s of the start is within
    // 1 s of the hour.
    std::optional<Pcm> pcm;
    qint64 heardAtMs = -1;
    while (sinceStart.elapsed() < 8000 && clock.state() == QProcess::Running) {
        pcm = readWav(wav);
        // The first note (E4, 0.05 s to 0.6 s of the chime) has arrived.
        if (pcm && pcm->rate > 0 && pcm->firstChannel.size() >= size_t(pcm->rate * 6 / 10)) {
            heardAtMs = sinceStart.elapsed();
            break;
        }
        QThread::msleep(20);
    }
    clock.kill();
    clock.waitForFinished();
    ASSERT_GE(heardAtMs, 0) << "no chime in the sound output";
    std::fprintf(stderr, "chime heard %lld ms after the start (hour at 2000 ms and later)\n",
                 static_cast<long long>(heardAtMs));
    EXPECT_GE(heardAtMs, 2000) << "sounded before the hour";
    EXPECT_LE(heardAtMs, 3000) << "later than a second after the hour";

    // It is the chime: its first bell note stands out of the silence.
    const auto &s = pcm->firstChannel;
    const int rate = pcm->rate;
    const size_t from = size_t(rate / 10), to = size_t(rate * 55 / 100);
    const double note = power(s, from, to, rate, 329.63);
    const double elsewhere = power(s, from, to, rate, 1234.0);
    EXPECT_GT(note, 100.0 * elsewhere) << "E4 " << note << " against " << elsewhere;
}
