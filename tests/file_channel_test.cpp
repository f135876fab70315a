// The file-list channel: another program (or a second Clock started with
// files) hands the running clock its paths; other ids and oversized messages
// change nothing; only the owner may connect.
#include "VennicClockDlg.h"
#include "platform/FileListChannel.h"
#include "platform/InstanceLock.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QtEndian>
#include <future>
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Runs a blocking client call on another thread while this thread serves events.
template <typename F>
auto whileServing(F f)
{
    auto result = std::async(std::launch::async, f);
    QElapsedTimer t;
    t.start();
    while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return result.get();
}

} // namespace

TEST(FileListChannel, DeliversFileListsAndIgnoresOtherIds)
{
    FileListChannel channel;
    ASSERT_TRUE(channel.listen());
    QSignalSpy received(&channel, &FileListChannel::fileListReceived);

    EXPECT_TRUE(whileServing([] { return FileListChannel::send(42, "not for the clock"); })) << "answered";
    QCoreApplication::processEvents();
    EXPECT_EQ(received.count(), 0) << "other ids are ignored";

    const QByteArray list = FileListChannel::fileListMessage({"/music/a.mp3", "/music/b.wav"});
    EXPECT_EQ(list, "/music/a.mp3\r\n/music/b.wav");
    EXPECT_TRUE(whileServing([&] { return FileListChannel::send(FileListChannel::FileListId, list); }));
    QCoreApplication::processEvents();
    ASSERT_EQ(received.count(), 1);
    EXPECT_EQ(received.first().first().toByteArray(), list);

    // Exactly at the cap is accepted; one byte more is not sent at all.
    const QByteArray atCap(FileListChannel::MaxBytes, 'x');
    EXPECT_TRUE(whileServing([&] { return FileListChannel::send(FileListChannel::FileListId, atCap); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(received.count(), 2);
    EXPECT_FALSE(FileListChannel::send(FileListChannel::FileListId, atCap + "y"));
}

TEST(FileListChannel, OversizedHeaderIsAnsweredUnread)
{
    FileListChannel channel;
    ASSERT_TRUE(channel.listen());
    QSignalSpy received(&channel, &FileListChannel::fileListReceived);
    // A hostile client that announces 2 MiB (the channel answers and hangs up
    // without reading a byte of it).
    const bool answered = whileServing([] {
        QLocalSocket s;
        s.connectToServer(FileListChannel::socketPath());
        if (!s.waitForConnected(2000))
            return false;
        char header[8];
        qToLittleEndian<quint32>(FileListChannel::FileListId, header);
        qToLittleEndian<quint32>(2 * 1024 * 1024, header + 4);
        s.write(header, 8);
        s.waitForBytesWritten(2000);
        while (s.bytesAvailable() < 4)
            if (!s.waitForReadyRead(2000))
                return false;
        return qFromLittleEndian<quint32>(s.read(4).constData()) == 1u;
    });
    EXPECT_TRUE(answered);
    QCoreApplication::processEvents();
    EXPECT_EQ(received.count(), 0);
}

TEST(FileListChannel, SocketIsTheOwnersOnly)
{
    FileListChannel channel;
    ASSERT_TRUE(channel.listen());
    struct stat st {};
    ASSERT_EQ(stat(qPrintable(FileListChannel::socketPath()), &st), 0);
    EXPECT_EQ(st.st_mode & 0077, 0u) << "no access for group or others";
    EXPECT_EQ(st.st_uid, geteuid());
}

TEST(FileListChannel, ListenTakesOverALeftSocketButNeverALiveOne)
{
    const QByteArray path = QFile::encodeName(FileListChannel::socketPath());
    // What a clock that crashed leaves: a socket file nobody listens on.
    const auto leftSocket = [&] {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
        const bool bound = ::bind(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) == 0;
        ::close(fd);
        return bound;
    };
    const struct {
        const char *name;
        std::function<bool()> before; // false: the setup failed
        bool listens;
    } rows[] = {
        {"nothing there", [] { return true; }, true},
        {"a socket left by a crashed clock", leftSocket, true},
        {"a stray file", [&] { return QFile(QString::fromLocal8Bit(path)).open(QIODevice::WriteOnly); }, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ::unlink(path.constData());
        ASSERT_TRUE(row.before());
        FileListChannel channel;
        EXPECT_EQ(channel.listen(), row.listens);
        QSignalSpy received(&channel, &FileListChannel::fileListReceived);
        EXPECT_TRUE(whileServing([] { return FileListChannel::send(FileListChannel::FileListId, "/a.mp3"); }));
        QCoreApplication::processEvents();
        EXPECT_EQ(received.count(), 1);
    }

    // A clock that listens keeps its socket: the second one neither takes nor removes it.
    FileListChannel first;
    ASSERT_TRUE(first.listen());
    {
        FileListChannel second;
        EXPECT_FALSE(second.listen());
    }
    QSignalSpy received(&first, &FileListChannel::fileListReceived);
    EXPECT_TRUE(whileServing([] { return FileListChannel::send(FileListChannel::FileListId, "/b.mp3"); }));
    QCoreApplication::processEvents();
    ASSERT_EQ(received.count(), 1);
    EXPECT_EQ(received.first().first().toByteArray(), "/b.mp3");
}

TEST(FileListChannel, SecondClockWithFilesHandsThemToTheRunningOne)
{
    // This test plays the running clock: it holds the instance lock and serves
    // the channel for its window.
    InstanceLock lock("Horalux");
    ASSERT_TRUE(lock.tryAcquire());
    TVennicClockDlg dlg(horalux::test::clockServices(), horalux::test::programDir());
    dlg.start();
    // The test runs the clock's tick itself, once the files are in: a tick
    // meanwhile would open the modal settings dialog with them.
    dlg.Timer1->stop();
    FileListChannel channel;
    QObject::connect(&channel, &FileListChannel::fileListReceived, &dlg, &TVennicClockDlg::FileMessage);
    ASSERT_TRUE(channel.listen());

    QProcess second;
    second.setWorkingDirectory(horalux::test::isolatedRoot());
    second.start(horalux::test::programDir() + "/Clock", {"a.mp3", "b.wav"});
    QElapsedTimer t;
    t.start();
    while (second.state() != QProcess::NotRunning && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(second.exitCode(), 0);
    QCoreApplication::processEvents();
    const QString root = horalux::test::isolatedRoot();
    EXPECT_EQ(dlg.FileMessageText, root + "/a.mp3\r\n" + root + "/b.wav");
    // The next tick opens the settings dialog with the files (answered here:
    // the dialog asks what to do with them) and clears the flag.
    bool dialogOpened = false;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QDialog *>(w); box && box->isVisible()) {
                dialogOpened |= dlg.OptionDlg != nullptr;
                box->reject();
            }
        }
    });
    closer.start(200);
    dlg.Timer1Timer();
    closer.stop();
    EXPECT_TRUE(dialogOpened);
    EXPECT_FALSE(dlg.behaviour.fileMessagePending);
    EXPECT_FALSE(dlg.behaviour.DialogOpen);
}
