#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <list>

class QSocketNotifier;
class QTimer;

// The per-user channel on which another program hands the clock a list of
// files (the clock's file message, data id 6974). A message is a 32-bit id,
// a 32-bit length and that many bytes (little-endian); every message is
// answered with the 32-bit value 1. Only processes of the same user may
// connect, and a message over MaxBytes is refused unread.
//
// A Unix-domain stream socket served through QSocketNotifier: Qt Network's
// local socket would do the same, but loading it brings Kerberos and the
// proxy library into the clock for good.
class FileListChannel : public QObject {
    Q_OBJECT
public:
    static constexpr quint32 FileListId = 6974;
    static constexpr quint32 MaxBytes = 1024 * 1024;

    explicit FileListChannel(QObject *parent = nullptr);
    ~FileListChannel() override;

    // The socket path for this user ($XDG_RUNTIME_DIR or the temp folder).
    static QString socketPath();

    // Starts listening; false when the socket cannot be made.
    bool listen();

    // Sends one message to a running clock; true when it was answered.
    static bool send(quint32 id, const QByteArray &data, int timeoutMs = 3000);
    // The file-list message for these paths: absolute paths, one per line.
    static QByteArray fileListMessage(const QStringList &paths);

signals:
    // A message of the file-list id arrived (other ids are answered and ignored).
    void fileListReceived(const QByteArray &data);

private:
    struct Connection {
        int fd = -1;
        QSocketNotifier *readable = nullptr;
        QTimer *deadline = nullptr;
        QByteArray buffer;
    };

    bool bindAndListen(const QByteArray &path);
    void close();
    void onAcceptable();
    void onReadable(Connection *c);
    void drop(Connection *c);

    int m_fd = -1;
    QByteArray m_path; // the socket file made by listen(), removed at close
    QSocketNotifier *m_acceptable = nullptr;
    std::list<Connection> m_connections;
};
