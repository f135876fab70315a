#pragma once

// WinInet stand-in on libcurl, shaped after what the update check does with
// it: ask whether a connection can be attempted, open an address (always
// fresh from the server, a user agent of our choosing), ask how many bytes
// are there, read chunks, read the content length, close.
//
// The transfer runs on a worker thread of its own (one curl multi handle per
// request). The calls that wait (open, bytesAvailable, read) keep the window
// thread's events running while they wait, so the window stays responsive and
// a click on a cancel button can call cancel(), which ends every wait at once.
//
// Every transfer is bounded: only http and https (certificates verified),
// redirects only to http/https and at most maxRedirects, a connect timeout, a
// stall timeout (no byte for stallTimeoutMs) and a size cap.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstddef>
#include <memory>

namespace horalux::platform {

struct HttpLimits {
    qint64 connectTimeoutMs = 10'000;
    // No byte from the server for this long gives the transfer up (also while
    // waiting for the response head). Time in which we do not read does not count.
    qint64 stallTimeoutMs = 30'000;
    // Most bytes of body taken.
    qint64 maxBytes = qint64(1) << 20;
    // What a longer body does: true keeps its first maxBytes and ends there
    // (a page); false fails the transfer (an archive, where a cut file is useless).
    bool cutAtCap = true;
    int maxRedirects = 5;
    // Certificate authorities to trust for https instead of the system's
    // (a PEM file); empty: the system's store.
    QString trustedCaFile;

    // The limits of the update page and of the release archive.
    static HttpLimits page();
    static HttpLimits archive();
};

enum class HttpError {
    None,
    BadAddress,  // not an http/https address
    Unavailable, // libcurl could not be set up
    Connect,     // name lookup, connection or TLS failed
    Timeout,     // connect timeout or stall
    Redirect,    // too many redirects, or one to another protocol
    Status,      // the server answered with a status other than 2xx
    TooLarge,    // the body is over the cap (and cutAtCap is false)
    Transfer,    // the connection broke during the body
    Cancelled,
};

// Whether a connection can be attempted at all (InternetAttemptConnect):
// false only when libcurl cannot be set up.
bool httpAttemptConnect();

// Texts of the errors, for diagnosis only (never shown to the user).
QString httpErrorName(HttpError error);

class HttpRequest : public QObject {
    Q_OBJECT

public:
    explicit HttpRequest(const QByteArray &userAgent, QObject *parent = nullptr);
    ~HttpRequest() override;
    HttpRequest(const HttpRequest &) = delete;
    HttpRequest &operator=(const HttpRequest &) = delete;

    // Starts the request (GET, no cache) and waits, with events running,
    // until the final response head arrived. False when the address is not
    // http/https, the connection fails, times out, is redirected too often or
    // elsewhere, the status is not 2xx, a declared length is over a hard cap,
    // or cancel() was called. One request per object.
    bool open(const QString &url, const HttpLimits &limits);

    // Content-Length of the response; -1 when the server did not give one.
    qint64 contentLength() const;
    int httpStatus() const;

    // Waits until body bytes are buffered or the transfer ended; the number of
    // buffered bytes (0 at the end, on failure or after cancel).
    qint64 bytesAvailable();

    // Waits until size bytes are buffered or the transfer ended, then moves up
    // to size bytes into buffer. True with *got == 0 at the end of the body;
    // false on failure or after cancel (error() tells which). Bytes that came
    // before a failure are handed out first.
    bool read(char *buffer, qint64 size, qint64 *got);

    // Ends the transfer and every wait at once; safe from any event handler
    // running inside a wait.
    void cancel();
    void close();

    HttpError error() const;
    // Whether a body over the cap was cut (cutAtCap).
    bool wasCut() const;
    // Body bytes taken from the server so far.
    qint64 bytesReceived() const;

signals:
    // Something changed on the worker (head, data, end); delivered on the
    // object's thread.
    void progressed();

private:
    struct State;
    template <class Pred>
    void waitUntil(Pred pred);
    void notify();
    void run();
    static size_t headerCallback(char *data, size_t size, size_t count, void *user);
    static size_t writeCallback(char *data, size_t size, size_t count, void *user);

    std::unique_ptr<State> d;
};

} // namespace horalux::platform
