#include "FileListChannel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Nobody keeps a connection open for ever.
constexpr int kConnectionLifeMs = 10000;
// A socket file in the way whose owner does not answer this soon was left by
// a clock that crashed.
constexpr int kProbeMs = 300;
// Read per call; a message is handled as soon as it is whole.
constexpr qsizetype kReadChunk = 64 * 1024;
// Connections served at once; more are closed at once. A second clock opens one.
constexpr std::size_t kMaxConnections = 16;
// After a failed accept (out of descriptors) the listening socket rests this
// long: its waiting connection would wake the event loop on every pass.
constexpr int kAcceptRestMs = 1000;

// A folder of the user's own, which nobody else may enter: made if missing,
// refused when it is anything else (a link, another user's, open to others).
bool privateFolder(const QByteArray &dir)
{
    if (::mkdir(dir.constData(), S_IRWXU) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    return ::lstat(dir.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid()
           && (st.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

// Only a socket of the user's own is taken away as left behind.
bool ownSocket(const QByteArray &path)
{
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 && (S_ISSOCK(st.st_mode) || S_ISREG(st.st_mode))
           && st.st_uid == geteuid();
}

bool addressOf(const QByteArray &path, sockaddr_un *addr)
{
    *addr = {};
    addr->sun_family = AF_UNIX;
    if (path.isEmpty() || size_t(path.size()) >= sizeof addr->sun_path)
        return false;
    std::memcpy(addr->sun_path, path.constData(), size_t(path.size()));
    return true;
}

// The peer must be the same user (SO_PEERCRED), whatever the file modes say.
bool sameUser(int fd)
{
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    return cred.uid == geteuid();
}

// A connected client socket whose every blocking step (the connect itself
// when the server's backlog is full, each send and receive) gives up after
// timeoutMs; -1 when nobody listens, or somebody else does: the paths of the
// files must not go to another user's program.
int connectTo(const QByteArray &path, int timeoutMs)
{
    sockaddr_un addr;
    if (!addressOf(path, &addr))
        return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int ms = std::max(timeoutMs, 1); // 0 would mean no limit
    const timeval limit{ms / 1000, (ms % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    int r;
    do
        r = ::connect(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr);
    while (r != 0 && errno == EINTR);
    if (r != 0) {
        ::close(fd);
        return -1;
    }
    if (!sameUser(fd)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool sendAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

bool receiveAll(int fd, char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::recv(fd, data, size_t(size), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

void answer(int fd)
{
    char one[4];
    qToLittleEndian<quint32>(1, one);
    // Four bytes fit an empty socket buffer; a peer that went away gets nothing.
    (void)::send(fd, one, sizeof one, MSG_NOSIGNAL | MSG_DONTWAIT);
}

} // namespace

FileListChannel::FileListChannel(QObject *parent) : QObject(parent) {}

FileListChannel::~FileListChannel() { close(); }

QString FileListChannel::socketPath()
{
    const QString name = QStringLiteral("/Horalux-") + QString::number(geteuid()) + QStringLiteral(".sock");
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return runtime + name;
    // The temporary folder is everybody's: there the socket goes in a folder
    // of the user's own, where nobody else can put one first.
    const QString dir = QDir::tempPath() + QStringLiteral("/horalux-") + QString::number(geteuid());
    return privateFolder(QFile::encodeName(dir)) ? dir + name : QString();
}

bool FileListChannel::bindAndListen(const QByteArray &path)
{
    sockaddr_un addr;
    if (!addressOf(path, &addr))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return false;
    }
    // Only the owner may connect; made so before listen(), until which
    // nobody can connect at all.
    if (::chmod(path.constData(), S_IRUSR | S_IWUSR) != 0 || ::listen(fd, SOMAXCONN) != 0) {
        ::close(fd);
        ::unlink(path.constData());
        return false;
    }
    m_fd = fd;
    m_path = path;
    m_acceptable = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
    connect(m_acceptable, &QSocketNotifier::activated, this, &FileListChannel::onAcceptable);
    return true;
}

bool FileListChannel::listen()
{
    close();
    const QByteArray path = QFile::encodeName(socketPath());
    if (bindAndListen(path))
        return true;
    // A socket left by a clock that crashed: nobody answers on it any more.
    if (const int probe = connectTo(path, kProbeMs); probe >= 0) {
        ::close(probe);
        return false;
    }
    if (!ownSocket(path))
        return false;
    ::unlink(path.constData());
    return bindAndListen(path);
}

void FileListChannel::close()
{
    while (!m_connections.empty())
        drop(&m_connections.front());
    delete m_acceptable;
    m_acceptable = nullptr;
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    // As a closing server does: the socket file goes with it.
    if (!m_path.isEmpty())
        ::unlink(m_path.constData());
    m_path.clear();
}

void FileListChannel::onAcceptable()
{
    for (;;) {
        const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                // Out of descriptors or memory: the connection stays waiting.
                m_acceptable->setEnabled(false);
                QTimer::singleShot(kAcceptRestMs, m_acceptable, [n = m_acceptable] { n->setEnabled(true); });
            }
            return;
        }
        if (!sameUser(fd) || m_connections.size() >= kMaxConnections) {
            ::close(fd);
            continue;
        }
        Connection &c = m_connections.emplace_back();
        c.fd = fd;
        c.readable = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
        c.deadline = new QTimer(this);
        c.deadline->setSingleShot(true);
        Connection *const at = &c; // list elements stay where they are
        connect(c.readable, &QSocketNotifier::activated, this, [this, at] { onReadable(at); });
        connect(c.deadline, &QTimer::timeout, this, [this, at] { drop(at); });
        c.deadline->start(kConnectionLifeMs);
    }
}

void FileListChannel::onReadable(Connection *c)
{
    // Not again while its messages are handed on.
    c->readable->setEnabled(false);
    bool ended = false;
    bool tooLarge = false;
    // Handed on only after the connection is done with: a slot may run an
    // event loop, in which this connection's deadline could drop it.
    QList<QByteArray> lists;
    char chunk[kReadChunk];
    while (!ended && !tooLarge) {
        const ssize_t n = ::recv(c->fd, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        if (n <= 0) {
            ended = true; // closed by the other side, or broken: what came is still served
            break;
        }
        c->buffer.append(chunk, n);
        while (c->buffer.size() >= 8) {
            const quint32 id = qFromLittleEndian<quint32>(c->buffer.constData());
            const quint32 length = qFromLittleEndian<quint32>(c->buffer.constData() + 4);
            if (length > MaxBytes) {
                // Too large to be a list of files: answered, not read.
                answer(c->fd);
                tooLarge = true;
                break;
            }
            if (quint32(c->buffer.size()) < 8 + length)
                break;
            const QByteArray data = c->buffer.mid(8, qsizetype(length));
            c->buffer.remove(0, qsizetype(8 + length));
            answer(c->fd);
            if (id == FileListId)
                lists.append(data);
        }
    }
    if (ended || tooLarge)
        drop(c);
    else
        c->readable->setEnabled(true);
    const QPointer<FileListChannel> alive(this);
    for (const QByteArray &data : std::as_const(lists)) {
        emit fileListReceived(data);
        if (!alive)
            return;
    }
}

void FileListChannel::drop(Connection *c)
{
    // The notifier lets go of the descriptor before it is closed; both go
    // later, as this may run inside the notifier's or the timer's own signal.
    c->readable->setEnabled(false);
    c->readable->deleteLater();
    c->deadline->stop();
    c->deadline->deleteLater();
    ::close(c->fd);
    m_connections.remove_if([c](const Connection &x) { return &x == c; });
}

bool FileListChannel::send(quint32 id, const QByteArray &data, int timeoutMs)
{
    if (quint32(data.size()) > MaxBytes)
        return false;
    const int fd = connectTo(QFile::encodeName(socketPath()), timeoutMs);
    if (fd < 0)
        return false;
    char header[8];
    qToLittleEndian<quint32>(id, header);
    qToLittleEndian<quint32>(quint32(data.size()), header + 4);
    char reply[4];
    const bool answered = sendAll(fd, header, sizeof header) && sendAll(fd, data.constData(), data.size()) &&
                          receiveAll(fd, reply, sizeof reply);
    ::close(fd);
    return answered && qFromLittleEndian<quint32>(reply) == 1;
}

QByteArray FileListChannel::fileListMessage(const QStringList &paths)
{
    QStringList absolute;
    for (const QString &p : paths)
        absolute << QFileInfo(p).absoluteFilePath();
    return absolute.join(QStringLiteral("\r\n")).toUtf8();
}
