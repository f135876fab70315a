#include "FileListChannel.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <QtEndian>

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// The peer must be the same user (SO_PEERCRED), whatever the file modes say.
bool sameUser(QLocalSocket *socket)
{
    ucred cred{};
    socklen_t len = sizeof cred;
    if (getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    return cred.uid == geteuid();
}

void answer(QLocalSocket *socket)
{
    char one[4];
    qToLittleEndian<quint32>(1, one);
    socket->write(one, 4);
    socket->flush();
}

} // namespace

FileListChannel::FileListChannel(QObject *parent) : QObject(parent)
{
    connect(&m_server, &QLocalServer::newConnection, this, &FileListChannel::onNewConnection);
}

FileListChannel::~FileListChannel() { m_server.close(); }

QString FileListChannel::socketPath()
{
    QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        dir = QDir::tempPath();
    return dir + QStringLiteral("/Horalux-") + QString::number(geteuid()) + QStringLiteral(".sock");
}

bool FileListChannel::listen()
{
    // Only the owner may connect to the socket file.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    const QString path = socketPath();
    if (m_server.listen(path))
        return true;
    // A socket left by a clock that crashed: nobody answers on it any more.
    QLocalSocket probe;
    probe.connectToServer(path);
    if (probe.waitForConnected(300))
        return false;
    QLocalServer::removeServer(path);
    return m_server.listen(path);
}

void FileListChannel::onNewConnection()
{
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!sameUser(socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto buffer = std::make_shared<QByteArray>();
        QPointer<QLocalSocket> guard(socket);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
            *buffer += socket->readAll();
            while (buffer->size() >= 8) {
                const quint32 id = qFromLittleEndian<quint32>(buffer->constData());
                const quint32 length = qFromLittleEndian<quint32>(buffer->constData() + 4);
                if (length > MaxBytes) {
                    // Too large to be a list of files: answered, not read.
                    answer(socket);
                    socket->disconnectFromServer();
                    buffer->clear();
                    return;
                }
                if (quint32(buffer->size()) < 8 + length)
                    return;
                const QByteArray data = buffer->mid(8, int(length));
                buffer->remove(0, int(8 + length));
                answer(socket);
                if (id == FileListId)
                    emit fileListReceived(data);
            }
        });
        // Nobody keeps a connection open for ever.
        QTimer::singleShot(10000, socket, [guard] {
            if (guard)
                guard->abort();
        });
    }
}

bool FileListChannel::send(quint32 id, const QByteArray &data, int timeoutMs)
{
    if (quint32(data.size()) > MaxBytes)
        return false;
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(timeoutMs))
        return false;
    char header[8];
    qToLittleEndian<quint32>(id, header);
    qToLittleEndian<quint32>(quint32(data.size()), header + 4);
    socket.write(header, 8);
    socket.write(data);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    while (socket.bytesAvailable() < 4)
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
    const QByteArray reply = socket.read(4);
    return qFromLittleEndian<quint32>(reply.constData()) == 1;
}

QByteArray FileListChannel::fileListMessage(const QStringList &paths)
{
    QStringList absolute;
    for (const QString &p : paths)
        absolute << QFileInfo(p).absoluteFilePath();
    return absolute.join(QStringLiteral("\r\n")).toUtf8();
}
