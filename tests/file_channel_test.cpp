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
#include <algorithm>
#include <cstring>
#include <functional>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <ctime>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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

// The channel's socket address (or any other path's).
sockaddr_un channelAddress(const QByteArray &path = QFile::encodeName(FileListChannel::socketPath()))
{
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.constData(), std::min(size_t(path.size()), sizeof addr.sun_path - 1));
    return addr;
}

// A raw client socket connected to the channel; -1 when it cannot connect.
int rawClient()
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un addr = channelAddress();
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether the server has closed its end: 1 closed, 0 still open, -1 error.
int closedByServer(int fd)
{
    char c;
    const ssize_t n = ::recv(fd, &c, 1, MSG_DONTWAIT);
    if (n == 0)
        return 1;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
}

// The descriptor the next open would get: a limit of it makes every open fail.
int lowestFreeDescriptor()
{
    const int fd = ::dup(0);
    ::close(fd);
    return fd;
}

double threadCpuMs()
{
    timespec ts{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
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
        const sockaddr_un addr = channelAddress(path);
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

TEST(FileListChannel, WithoutARuntimeFolderTheSocketIsInAFolderOfTheUsersOwn)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    horalux::test::ScopedEnv runtime("XDG_RUNTIME_DIR", "");
    horalux::test::ScopedEnv tmpdir("TMPDIR", QFile::encodeName(tmp.path()));
    const QString folder = tmp.path() + "/horalux-" + QString::number(geteuid());
    const QByteArray f = QFile::encodeName(folder);
    const bool root = geteuid() == 0;
    const struct {
        const char *name;
        std::function<bool()> before; // false: the setup failed
        bool usable;
    } rows[] = {
        {"no folder yet: made for the user alone", [] { return true; }, true},
        {"the user's folder from before", [&] { return ::mkdir(f, 0700) == 0; }, true},
        {"a folder others may enter", [&] { return ::mkdir(f, 0700) == 0 && ::chmod(f, 0755) == 0; }, false},
        {"a link to a private folder", [&] {
             return ::mkdir(QFile::encodeName(tmp.path() + "/elsewhere"), 0700) == 0
                    && ::symlink(QFile::encodeName(tmp.path() + "/elsewhere"), f) == 0;
         }, false},
        {"another user's folder", [&] { return !root || (::mkdir(f, 0700) == 0 && ::chown(f, 65534, 65534) == 0); },
         !root},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        QDir(folder).removeRecursively();
        ::unlink(f);
        QDir(tmp.path() + "/elsewhere").removeRecursively();
        ASSERT_TRUE(row.before());
        FileListChannel channel;
        QSignalSpy received(&channel, &FileListChannel::fileListReceived);
        EXPECT_EQ(channel.listen(), row.usable);
        EXPECT_EQ(whileServing([] { return FileListChannel::send(FileListChannel::FileListId, "/a.mp3"); }), row.usable);
        QCoreApplication::processEvents();
        EXPECT_EQ(received.count(), row.usable ? 1 : 0);
        if (row.usable) {
            EXPECT_EQ(FileListChannel::socketPath(), folder + "/Horalux-" + QString::number(geteuid()) + ".sock");
            struct stat st {};
            ASSERT_EQ(::lstat(f, &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0700u);
        } else {
            EXPECT_TRUE(FileListChannel::socketPath().isEmpty());
        }
    }
}

// Where another user could listen first (a runtime folder open to others),
// the paths of the files never go to that user's program, and its socket stays.
TEST(FileListChannel, NeverTalksToAnotherUsersSocket)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to play another user";
    QTemporaryDir run;
    ASSERT_TRUE(run.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(run.path()), 0777), 0);
    horalux::test::ScopedEnv runtime("XDG_RUNTIME_DIR", QFile::encodeName(run.path()));
    const QByteArray path = QFile::encodeName(FileListChannel::socketPath());
    const sockaddr_un addr = channelAddress(path);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t other = ::fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        // The other user: listens, answers every message as the clock would.
        ::alarm(20);
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::bind(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0 || ::listen(fd, 8) != 0)
            ::_exit(3);
        (void)!::write(ready[1], "r", 1);
        for (;;) {
            const int c = ::accept(fd, nullptr, nullptr);
            char buf[256];
            (void)!::recv(c, buf, sizeof buf, 0);
            const char one[4] = {1, 0, 0, 0};
            (void)!::send(c, one, 4, MSG_NOSIGNAL);
            ::close(c);
        }
    }
    ::close(ready[1]);
    char r = 0;
    ASSERT_EQ(::read(ready[0], &r, 1), 1) << "the other user's socket is up";
    ::close(ready[0]);

    EXPECT_FALSE(FileListChannel::send(FileListChannel::FileListId, "/home/me/private.mp3"));
    FileListChannel channel;
    EXPECT_FALSE(channel.listen());
    struct stat st {};
    EXPECT_EQ(::lstat(path.constData(), &st), 0) << "not removed";
    ::kill(other, SIGKILL);
    ::waitpid(other, nullptr, 0);
}

TEST(FileListChannel, ServesAFewConnectionsAtOnceAndRestsWhenOutOfDescriptors)
{
    FileListChannel channel;
    ASSERT_TRUE(channel.listen());
    QSignalSpy received(&channel, &FileListChannel::fileListReceived);

    // Idle connections beyond the first sixteen are closed at once.
    std::vector<int> idle;
    for (int i = 0; i < 20; ++i)
        idle.push_back(rawClient());
    QTest::qWait(100);
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        ASSERT_GE(idle[size_t(i)], 0);
        EXPECT_EQ(closedByServer(idle[size_t(i)]), i < 16 ? 0 : 1);
    }
    for (int fd : idle)
        ::close(fd);
    QTest::qWait(50);
    EXPECT_TRUE(whileServing([] { return FileListChannel::send(FileListChannel::FileListId, "/a.mp3"); }));

    // Out of descriptors: the waiting connection must not spin the event loop.
    const int waiting = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(waiting, 0);
    // Made and used before descriptors run out: the sanitizer's first check
    // of an object's type needs a pipe of its own.
    QEventLoop loop; // sleeps in poll unless something keeps waking it
    ASSERT_FALSE(loop.isRunning());
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
    rlimit low = old;
    low.rlim_cur = rlim_t(lowestFreeDescriptor());
    const sockaddr_un addr = channelAddress();
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    const bool connected = ::connect(waiting, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) == 0;
    const double cpuBefore = threadCpuMs();
    QTimer::singleShot(500, &loop, &QEventLoop::quit);
    loop.exec();
    const double cpuMs = threadCpuMs() - cpuBefore;
    ::setrlimit(RLIMIT_NOFILE, &old);
    ASSERT_TRUE(connected);
    EXPECT_LT(cpuMs, 150) << "the event loop spun on the connection it could not take";

    // Descriptors back: the waiting connection is taken and served.
    char message[8 + 6];
    qToLittleEndian<quint32>(FileListChannel::FileListId, message);
    qToLittleEndian<quint32>(6, message + 4);
    std::memcpy(message + 8, "/b.mp3", 6);
    ASSERT_EQ(::send(waiting, message, sizeof message, MSG_NOSIGNAL), ssize_t(sizeof message));
    EXPECT_TRUE(QTest::qWaitFor([&] { return received.count() == 2; }, 5000));
    ::close(waiting);
}
