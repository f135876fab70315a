#pragma once

// A small HTTP/1.1 server for tests, on 127.0.0.1 only, running in the test's
// own (window) thread: it answers only while that thread's events run, so a
// client that blocks the window thread instead of waiting with events running
// gets no answer at all.
//
// Each path has a canned answer: a status with headers and a body, a body
// produced on the fly (up to gigabytes, sent only as fast as the client
// takes it), a pause after some bytes, or no answer at all (a stall).

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace horalux::test {

struct HttpTestResponse {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // Body produced by byteAt(offset) instead of `body`, this many bytes.
    qint64 generatedLength = -1;
    // Content-Length sent (-1: the body's real length; -2: none, the body ends with the connection).
    qint64 declaredLength = -1;
    // With generatedLength: the body starts with these bytes.
    QByteArray prefix;
    // Stop sending after this many body bytes; the connection stays open.
    qint64 pauseAfter = -1;
    // Close the connection after this many body bytes (a broken transfer).
    qint64 closeAfter = -1;
    // Read the request and never answer.
    bool stall = false;

    static char byteAt(qint64 offset) { return char((offset * 7 + offset / 251) & 0xFF); }

    static HttpTestResponse ok(const QByteArray &body)
    {
        HttpTestResponse r;
        r.body = body;
        return r;
    }
    static HttpTestResponse redirect(const QByteArray &location, int status = 302)
    {
        HttpTestResponse r;
        r.status = status;
        r.headers.append({"Location", location});
        return r;
    }
    static HttpTestResponse error(int status)
    {
        HttpTestResponse r;
        r.status = status;
        r.body = "<html>error</html>";
        return r;
    }
};

struct HttpTestRequest {
    QByteArray method;
    QByteArray path;
    QHash<QByteArray, QByteArray> headers; // names in lower case
};

class HttpTestServer {
public:
    HttpTestServer() : m_server(std::make_unique<QTcpServer>()) { start(); }
    // https with the given certificate and key.
    explicit HttpTestServer(const QSslConfiguration &tls)
    {
        auto server = std::make_unique<QSslServer>();
        server->setSslConfiguration(tls);
        m_server = std::move(server);
        m_scheme = QStringLiteral("https");
        start();
    }
    ~HttpTestServer()
    {
        std::vector<QTcpSocket *> sockets;
        for (const auto &entry : m_connections)
            sockets.push_back(entry.first);
        m_connections.clear();
        for (QTcpSocket *socket : sockets) {
            QObject::disconnect(socket, nullptr, nullptr, nullptr);
            socket->abort();
        }
    }
    HttpTestServer(const HttpTestServer &) = delete;
    HttpTestServer &operator=(const HttpTestServer &) = delete;

    bool isListening() const { return m_server->isListening(); }
    quint16 port() const { return m_server->serverPort(); }
    // "http://127.0.0.1:<port>/" (https for a TLS server)
    QString baseUrl() const { return QStringLiteral("%1://127.0.0.1:%2/").arg(m_scheme).arg(port()); }
    QString url(const QString &path) const { return baseUrl() + path; }

    void route(const QByteArray &path, const HttpTestResponse &response) { m_routes[path] = response; }

    const QList<HttpTestRequest> &requests() const { return m_requests; }
    QList<QByteArray> requestedPaths() const
    {
        QList<QByteArray> paths;
        for (const auto &r : m_requests)
            paths.append(r.path);
        return paths;
    }
    // Body bytes written to clients so far (all connections).
    qint64 bodyBytesSent() const { return m_bodyBytesSent; }
    int openConnections() const
    {
        int n = 0;
        for (const auto &[socket, conn] : m_connections)
            if (socket && socket->state() == QAbstractSocket::ConnectedState)
                ++n;
        return n;
    }

private:
    struct Connection {
        QByteArray request;
        bool answered = false;
        HttpTestResponse response;
        qint64 sent = 0;
        qint64 total = 0;
    };

    void start()
    {
        m_server->listen(QHostAddress(QHostAddress::LocalHost), 0);
        // A TLS server hands a connection out once its handshake is done.
        QObject::connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, m_server.get(), [this] { accept(); });
    }

    void accept()
    {
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            m_connections[socket] = std::make_unique<Connection>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { onRead(socket); });
            QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket] { pump(socket); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                m_connections.erase(socket);
                socket->deleteLater();
            });
        }
    }

    void onRead(QTcpSocket *socket)
    {
        auto it = m_connections.find(socket);
        if (it == m_connections.end())
            return;
        Connection &c = *it->second;
        c.request += socket->readAll();
        if (c.answered || !c.request.contains("\r\n\r\n"))
            return;
        c.answered = true;
        const QList<QByteArray> lines = c.request.left(c.request.indexOf("\r\n\r\n")).split('\n');
        HttpTestRequest req;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        req.method = first.value(0);
        req.path = first.value(1);
        for (int i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const int colon = line.indexOf(':');
            if (colon > 0)
                req.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
        }
        m_requests.append(req);

        const QByteArray path = req.path.startsWith('/') ? req.path.mid(1) : req.path;
        c.response = m_routes.contains(path) ? m_routes.value(path) : HttpTestResponse::error(404);
        if (c.response.stall)
            return;
        const HttpTestResponse &r = c.response;
        c.total = r.generatedLength >= 0 ? r.generatedLength : r.body.size();
        QByteArray head = "HTTP/1.1 " + QByteArray::number(r.status) + " X\r\n";
        for (const auto &[name, value] : r.headers)
            head += name + ": " + value + "\r\n";
        if (r.declaredLength != -2)
            head += "Content-Length: " + QByteArray::number(r.declaredLength >= 0 ? r.declaredLength : c.total) + "\r\n";
        head += "Connection: close\r\n\r\n";
        socket->write(head);
        pump(socket);
    }

    // Writes more body while the socket's queue is short, so a huge body is
    // produced only as fast as the client reads it.
    void pump(QTcpSocket *socket)
    {
        auto it = m_connections.find(socket);
        if (it == m_connections.end() || !it->second->answered || it->second->response.stall)
            return;
        Connection &c = *it->second;
        const HttpTestResponse &r = c.response;
        qint64 limit = r.pauseAfter >= 0 ? std::min(r.pauseAfter, c.total) : c.total;
        if (r.closeAfter >= 0)
            limit = std::min(limit, r.closeAfter);
        while (c.sent < limit && socket->bytesToWrite() < 64 * 1024) {
            const qint64 n = std::min<qint64>(16 * 1024, limit - c.sent);
            QByteArray chunk;
            if (r.generatedLength >= 0) {
                chunk.resize(n);
                for (qint64 i = 0; i < n; ++i) {
                    const qint64 at = c.sent + i;
                    chunk[i] = at < r.prefix.size() ? r.prefix[at] : HttpTestResponse::byteAt(at);
                }
            } else {
                chunk = r.body.mid(c.sent, n);
            }
            socket->write(chunk);
            c.sent += n;
            m_bodyBytesSent += n;
        }
        const bool broken = r.closeAfter >= 0 && c.sent >= r.closeAfter;
        if ((c.sent >= c.total || broken) && socket->bytesToWrite() == 0)
            socket->disconnectFromHost();
    }

    std::unique_ptr<QTcpServer> m_server;
    QString m_scheme = QStringLiteral("http");
    QHash<QByteArray, HttpTestResponse> m_routes;
    QList<HttpTestRequest> m_requests;
    std::map<QTcpSocket *, std::unique_ptr<Connection>> m_connections;
    qint64 m_bodyBytesSent = 0;
};

} // namespace horalux::test
