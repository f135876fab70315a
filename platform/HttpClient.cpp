/*
 * Runs HTTP(S) GET requests through a libcurl that is opened by name on first use. Each
 * HttpRequest drives its transfer on its own worker thread with a curl multi handle. The worker's
 * header and body callbacks fill a shared State under a mutex and post a queued progressed()
 * wake-up to the request's thread. There, open(), bytesAvailable() and read() wait in nested event
 * loops until that state meets their condition. Calls go open() once, then reads, then close(),
 * which the destructor also calls. A full buffer pauses the transfer, and reading below the
 * low-water mark resumes it, so memory use stays bounded.
 */
#include "HttpClient.h"

#include <QEventLoop>
#include <QFile>
#include <QMetaObject>
#include <QUrl>

#include <curl/curl.h>
#include <dlfcn.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>

namespace horalux::platform {

namespace {

using Clock = std::chrono::steady_clock;

// Buffered body above which the worker pauses the transfer until the reader
// catches up, so a fast server never fills memory.
constexpr qint64 kHighWater = 256 * 1024;
// The transfer resumes only once reading leaves less than this buffered. With the 256 KiB pause
// mark it does not stop and start on every chunk: paused at 256 KiB, it goes on again when under
// 64 KiB remains.
constexpr qint64 kLowWater = 64 * 1024;

// libcurl is opened by name on the first request, not linked: with it come
// the TLS, Kerberos and LDAP libraries, whose loading (GnuTLS and p11-kit set
// themselves up as they load) costs the clock some megabytes for good, and
// only the update check needs them.
struct CurlLibrary {
    // Each pointer has the exact type of the curl prototype, so calls through it are type-checked
    // like direct calls.
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_pause) easy_pause = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_multi_init) multi_init = nullptr;
    decltype(&::curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&::curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&::curl_multi_perform) multi_perform = nullptr;
    decltype(&::curl_multi_info_read) multi_info_read = nullptr;
    decltype(&::curl_multi_poll) multi_poll = nullptr;
    decltype(&::curl_multi_wakeup) multi_wakeup = nullptr;
    decltype(&::curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&::curl_slist_append) slist_append = nullptr;
    decltype(&::curl_slist_free_all) slist_free_all = nullptr;
    // True only when the library opened, every symbol resolved and curl_global_init succeeded; no
    // pointer is used otherwise.
    bool ready = false;
};

CurlLibrary openCurl()
{
    CurlLibrary c;
    // Kept for the process's life, as a linked library would be.
    void *handle = dlopen(HORALUX_CURL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return c;
    bool all = true;
    // Every bind runs even after a failure. The dlsym result is cast to the field's own pointer
    // type, and all stays false once any lookup came back null.
    const auto bind = [&](auto &fn, const char *name) {
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(handle, name));
        all = all && fn;
    };
    bind(c.global_init, "curl_global_init");
    bind(c.easy_init, "curl_easy_init");
    bind(c.easy_setopt, "curl_easy_setopt");
    bind(c.easy_pause, "curl_easy_pause");
    bind(c.easy_cleanup, "curl_easy_cleanup");
    bind(c.multi_init, "curl_multi_init");
    bind(c.multi_add_handle, "curl_multi_add_handle");
    bind(c.multi_remove_handle, "curl_multi_remove_handle");
    bind(c.multi_perform, "curl_multi_perform");
    bind(c.multi_info_read, "curl_multi_info_read");
    bind(c.multi_poll, "curl_multi_poll");
    bind(c.multi_wakeup, "curl_multi_wakeup");
    bind(c.multi_cleanup, "curl_multi_cleanup");
    bind(c.slist_append, "curl_slist_append");
    bind(c.slist_free_all, "curl_slist_free_all");
    // Because of the short-circuit, curl_global_init is called only when all of its symbols,
    // itself included, were found.
    c.ready = all && c.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return c;
}

const CurlLibrary &curl()
{
    // Opened once, with thread-safe static initialisation. A failure is kept for the process's
    // life and never retried.
    static const CurlLibrary library = openCurl();
    return library;
}

bool curlReady() { return curl().ready; }

// Maps curl's result onto the few classes callers act on; any code not listed counts as a generic
// transfer failure.
HttpError errorOf(CURLcode code)
{
    switch (code) {
    case CURLE_OK:
        return HttpError::None;
    case CURLE_OPERATION_TIMEDOUT:
        return HttpError::Timeout;
    case CURLE_TOO_MANY_REDIRECTS:
    // Only http and https are allowed for redirects, so a redirect to another scheme ends with
    // this code and counts as a redirect failure.
    case CURLE_UNSUPPORTED_PROTOCOL:
        return HttpError::Redirect;
    // Comes from CURLOPT_MAXFILESIZE_LARGE, which open() sets only when the response must not be
    // cut.
    case CURLE_FILESIZE_EXCEEDED:
        return HttpError::TooLarge;
    case CURLE_ABORTED_BY_CALLBACK:
        return HttpError::Cancelled;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
        return HttpError::Connect;
    default:
        return HttpError::Transfer;
    }
}

} // namespace

// Pages: 1 << 20 = 1,048,576 bytes. A longer body is cut at the cap and still returned as a
// success, flagged by wasCut().
HttpLimits HttpLimits::page()
{
    HttpLimits l;
    l.maxBytes = qint64(1) << 20;
    l.cutAtCap = true;
    return l;
}

// Archives: 512 MiB. A larger body is an error rather than cut, and curl is told the cap so an
// announced oversize file fails before any download.
HttpLimits HttpLimits::archive()
{
    HttpLimits l;
    l.maxBytes = qint64(512) << 20;
    l.cutAtCap = false;
    return l;
}

// Calling this loads libcurl if it is not loaded yet; the answer is whether requests can run at
// all.
bool httpAttemptConnect() { return curlReady(); }

QString httpErrorName(HttpError error)
{
    switch (error) {
    case HttpError::None: return QStringLiteral("none");
    case HttpError::BadAddress: return QStringLiteral("bad address");
    case HttpError::Unavailable: return QStringLiteral("unavailable");
    case HttpError::Connect: return QStringLiteral("connect");
    case HttpError::Timeout: return QStringLiteral("timeout");
    case HttpError::Redirect: return QStringLiteral("redirect");
    case HttpError::Status: return QStringLiteral("status");
    case HttpError::TooLarge: return QStringLiteral("too large");
    case HttpError::Transfer: return QStringLiteral("transfer");
    case HttpError::Cancelled: return QStringLiteral("cancelled");
    }
    // Reached only for a value outside the listed enumerators.
    return QString();
}

// The fields are grouped by which thread may touch them, as the comments inside say; the atomics
// cross threads without the lock.
struct HttpRequest::State {
    QByteArray userAgent;
    HttpLimits limits;
    QByteArray url;
    QByteArray caFile;
    std::thread worker;
    CURLM *multi = nullptr;
    CURL *easy = nullptr;
    curl_slist *headers = nullptr;
    bool opened = false;

    // Only the worker touches these.
    Clock::time_point lastByte;
    // Head of the response being received (redirects and 1xx have their own).
    int blockStatus = 0;
    // -1 stands for no Content-Length header or an unusable one.
    qint64 blockLength = -1;
    bool blockHasLocation = false;

    std::atomic<bool> cancelRequested{false};
    std::atomic<bool> resumeRequested{false};
    // True while a progressed() call is queued and not yet delivered, so the worker posts at most
    // one at a time.
    std::atomic<bool> notifyPending{false};

    // Shared with the window thread under the lock.
    mutable std::mutex lock;
    bool headDone = false;
    bool finished = false;
    bool paused = false;
    bool cut = false;
    HttpError error = HttpError::None;
    int status = 0;
    qint64 length = -1;
    qint64 received = 0;
    // Reads advance readPos rather than erase, and writeCallback compacts the string once half of
    // it has been read.
    std::string buffer;     // body bytes not read yet, from readPos on
    std::size_t readPos = 0;

    qint64 buffered() const { return qint64(buffer.size() - readPos); }
};

HttpRequest::HttpRequest(const QByteArray &userAgent, QObject *parent) : QObject(parent), d(std::make_unique<State>())
{
    d->userAgent = userAgent;
}

// close() cancels and joins the worker first, so no callback can run on a destroyed object.
HttpRequest::~HttpRequest() { close(); }

// Called from the worker. The queued call runs progressed() on this object's own thread, where the
// nested loops in waitUntil wait.
void HttpRequest::notify()
{
    // One queued wake-up at a time is enough: the reader looks at the state itself.
    if (d->notifyPending.exchange(true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before emitting, so data arriving while slots run queues a fresh wake-up
            // instead of being missed.
            d->notifyPending = false;
            emit progressed();
        },
        Qt::QueuedConnection);
}

// pred runs with the lock held, so it reads shared fields directly. The wake-up is a queued call
// handled by this thread's loop, so it cannot arrive between the check and loop.exec(), and no
// wake-up is lost. The nested loop also handles other events meanwhile.
template <class Pred>
void HttpRequest::waitUntil(Pred pred)
{
    for (;;) {
        {
            std::lock_guard g(d->lock);
            if (pred())
                return;
        }
        QEventLoop loop;
        connect(this, &HttpRequest::progressed, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

// One use only: a second call returns false. Each early failure marks the request finished with an
// error, so later reads return at once instead of waiting.
bool HttpRequest::open(const QString &url, const HttpLimits &limits)
{
    if (d->opened)
        return false;
    d->opened = true;
    d->limits = limits;
    // StrictMode rejects malformed addresses instead of fixing them up; the host and scheme checks
    // then allow only http(s) with a host.
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || parsed.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        std::lock_guard g(d->lock);
        d->error = HttpError::BadAddress;
        d->finished = true;
        return false;
    }
    if (!curlReady()) {
        std::lock_guard g(d->lock);
        d->error = HttpError::Unavailable;
        d->finished = true;
        return false;
    }
    d->url = parsed.toEncoded();
    d->easy = curl().easy_init();
    d->multi = curl().multi_init();
    if (!d->easy || !d->multi) {
        std::lock_guard g(d->lock);
        d->error = HttpError::Unavailable;
        d->finished = true;
        return false;
    }

    CURL *e = d->easy;
    curl().easy_setopt(e, CURLOPT_URL, d->url.constData());
    curl().easy_setopt(e, CURLOPT_USERAGENT, d->userAgent.constData());
    curl().easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl().easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl().easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    // Going past the redirect limit ends with too many redirects, which errorOf reports as
    // Redirect.
    curl().easy_setopt(e, CURLOPT_MAXREDIRS, long(limits.maxRedirects));
    curl().easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, long(limits.connectTimeoutMs));
    curl().easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl().easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    // With a CA file, only that file is the trust store: CAPATH is cleared so the system directory
    // is not consulted.
    if (!limits.trustedCaFile.isEmpty()) {
        d->caFile = QFile::encodeName(limits.trustedCaFile);
        curl().easy_setopt(e, CURLOPT_CAINFO, d->caFile.constData());
        curl().easy_setopt(e, CURLOPT_CAPATH, nullptr);
    }
    // Keeps curl from using signals for its timeouts, which a process with several threads needs.
    curl().easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // When cutting, an announced oversize body must still be received up to the cap, so curl's own
    // size limit is set only in error mode.
    if (!limits.cutAtCap)
        curl().easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(limits.maxBytes));
    // The reload flag: never an answer from a cache on the way.
    d->headers = curl().slist_append(d->headers, "Cache-Control: no-cache");
    d->headers = curl().slist_append(d->headers, "Pragma: no-cache");
    curl().easy_setopt(e, CURLOPT_HTTPHEADER, d->headers);
    // Both callbacks are static and find this request through the user pointer given with them.
    curl().easy_setopt(e, CURLOPT_HEADERFUNCTION, &HttpRequest::headerCallback);
    curl().easy_setopt(e, CURLOPT_WRITEFUNCTION, &HttpRequest::writeCallback);
    curl().easy_setopt(e, CURLOPT_HEADERDATA, this);
    curl().easy_setopt(e, CURLOPT_WRITEDATA, this);
    curl().multi_add_handle(d->multi, e);

    // The worker starts only after the handles are fully set up; open() then blocks until the
    // final head arrives or the request ends.
    d->worker = std::thread([this] { run(); });
    waitUntil([this] { return d->headDone || d->finished; });
    std::lock_guard g(d->lock);
    // An error still counts as opened if body bytes arrived or the body was cut. For example, a
    // 404 sets Status, and the header callback aborts before any body, so this returns false.
    return d->headDone && (d->error == HttpError::None || d->buffered() > 0 || d->cut);
}

// The worker loop runs until curl reports completion, the transfer stops running, cancel is asked
// for, or no byte has arrived for stallTimeoutMs.
void HttpRequest::run()
{
    State *s = d.get();
    s->lastByte = Clock::now();
    CURLcode result = CURLE_OK;
    bool done = false;
    HttpError ownError = HttpError::None;
    while (!done) {
        if (s->cancelRequested) {
            ownError = HttpError::Cancelled;
            break;
        }
        // The unpause happens on the worker, which owns the easy handle. lastByte is reset so time
        // spent paused does not count as a stall.
        if (s->resumeRequested.exchange(false)) {
            {
                std::lock_guard g(s->lock);
                s->paused = false;
            }
            s->lastByte = Clock::now();
            curl().easy_pause(s->easy, CURLPAUSE_CONT);
        }
        int running = 0;
        curl().multi_perform(s->multi, &running);
        int left = 0;
        // Drains every queued message; a CURLMSG_DONE carries the final result code.
        while (CURLMsg *msg = curl().multi_info_read(s->multi, &left)) {
            if (msg->msg == CURLMSG_DONE) {
                result = msg->data.result;
                done = true;
            }
        }
        if (done || running == 0)
            break;
        bool paused;
        {
            std::lock_guard g(s->lock);
            paused = s->paused;
        }
        // While paused, no bytes are expected, so the stall clock is kept at now.
        if (paused)
            s->lastByte = Clock::now();
        else if (Clock::now() - s->lastByte > std::chrono::milliseconds(s->limits.stallTimeoutMs)) {
            ownError = HttpError::Timeout;
            break;
        }
        // Waits up to 200 ms for socket activity. multi_wakeup from the reading thread cuts this
        // short, and the bound keeps the cancel and stall checks running about five times a
        // second.
        curl().multi_poll(s->multi, nullptr, 0, 200, nullptr);
    }

    {
        // The first error already recorded is kept, whether from a callback or from cancel(). A
        // cut body is a success, so curl's abort result is ignored then. A transfer that ended
        // without a final head is a failure.
        std::lock_guard g(s->lock);
        s->finished = true;
        if (s->error == HttpError::None && !s->cut) {
            if (ownError != HttpError::None)
                s->error = ownError;
            else if (result != CURLE_OK)
                s->error = errorOf(result);
        }
        if (s->error == HttpError::None && !s->cut && !s->headDone)
            s->error = HttpError::Transfer;
    }
    // Posted after finished is set, so waiting readers see the end.
    notify();
}

// curl calls this once per header line, status lines included, for each response in a redirect
// chain and for each interim answer.
size_t HttpRequest::headerCallback(char *data, size_t size, size_t count, void *user)
{
    auto *self = static_cast<HttpRequest *>(user);
    State *s = self->d.get();
    const size_t n = size * count;
    s->lastByte = Clock::now();
    const QByteArray line = QByteArray(data, qsizetype(n)).trimmed();
    if (line.startsWith("HTTP/")) {
        // A new response head (after a redirect or an interim answer).
        s->blockStatus = line.split(' ').value(1).toInt();
        s->blockLength = -1;
        s->blockHasLocation = false;
        return n;
    }
    if (!line.isEmpty()) {
        const int colon = line.indexOf(':');
        if (colon > 0) {
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-length") {
                bool ok = false;
                const qint64 v = value.toLongLong(&ok);
                // A negative or non-numeric Content-Length is treated as absent (-1).
                s->blockLength = ok && v >= 0 ? v : -1;
            } else if (name == "location") {
                s->blockHasLocation = !value.isEmpty();
            }
        }
        return n;
    }
    // End of a head: interim answers and followed redirects are not the response.
    const int st = s->blockStatus;
    if (st >= 100 && st < 200)
        return n;
    // curl follows these itself, so their head is skipped. A 3xx without Location falls through
    // and fails as a status error.
    if ((st == 301 || st == 302 || st == 303 || st == 307 || st == 308) && s->blockHasLocation)
        return n;
    bool refuse = false;
    {
        std::lock_guard g(s->lock);
        s->headDone = true;
        s->status = st;
        s->length = s->blockLength;
        if (st < 200 || st > 299) {
            s->error = HttpError::Status;
            refuse = true;
        } else if (!s->limits.cutAtCap && s->length > s->limits.maxBytes) {
            s->error = HttpError::TooLarge;
            refuse = true;
        }
    }
    self->notify();
    // Returning anything but n makes curl abort the transfer, so a refused response never delivers
    // a body.
    return refuse ? 0 : n;
}

size_t HttpRequest::writeCallback(char *data, size_t size, size_t count, void *user)
{
    auto *self = static_cast<HttpRequest *>(user);
    State *s = self->d.get();
    const size_t n = size * count;
    s->lastByte = Clock::now();
    if (s->cancelRequested)
        return 0;
    bool end = false;
    {
        std::lock_guard g(s->lock);
        // A body that comes before the final head belongs to a redirect or interim answer; it is
        // accepted and dropped.
        if (!s->headDone)
            return n; // body of a response that is not the final one
        if (s->buffered() >= kHighWater) {
            s->paused = true;
            // curl keeps this chunk and hands it in again after CURL_PAUSE_CONT, so nothing is
            // lost while paused.
            return CURL_WRITEFUNC_PAUSE;
        }
        // Compacts once at least half is consumed: with 200 KiB stored and readPos at 120 KiB, the
        // first 120 KiB are erased and readPos returns to 0.
        if (s->readPos > 0 && s->readPos >= s->buffer.size() / 2) {
            s->buffer.erase(0, s->readPos);
            s->readPos = 0;
        }
        qint64 take = qint64(n);
        // Cutting example: cap 1,048,576, received 1,040,000, chunk 16,384. take becomes 8,576,
        // cut is set, and returning 0 ends the transfer at exactly the cap.
        if (s->received + take > s->limits.maxBytes) {
            if (!s->limits.cutAtCap) {
                s->error = HttpError::TooLarge;
                end = true;
                take = 0;
            } else {
                take = s->limits.maxBytes - s->received;
                s->cut = true;
                end = true;
            }
        }
        s->buffer.append(data, std::size_t(take));
        s->received += take;
    }
    self->notify();
    return end ? 0 : n;
}

qint64 HttpRequest::contentLength() const
{
    std::lock_guard g(d->lock);
    return d->length;
}

int HttpRequest::httpStatus() const
{
    std::lock_guard g(d->lock);
    return d->status;
}

// Returns 0 when no worker was started, which is when open() failed early, and after a cancel.
// Otherwise it blocks until bytes are buffered or the request ends.
qint64 HttpRequest::bytesAvailable()
{
    if (!d->worker.joinable())
        return 0;
    waitUntil([this] { return d->buffered() > 0 || d->finished; });
    std::lock_guard g(d->lock);
    if (d->error == HttpError::Cancelled)
        return 0;
    return d->buffered();
}

// Returns true with got > 0 when bytes were copied. At the end it returns true with got 0 if the
// body ended cleanly or was cut, and false if it ended with an error or was cancelled.
bool HttpRequest::read(char *buffer, qint64 size, qint64 *got)
{
    *got = 0;
    if (!d->worker.joinable() || size <= 0)
        return false;
    // A paused transfer only goes on once we have read; hand out what is
    // there rather than wait for a full chunk that cannot come.
    waitUntil([this, size] { return d->buffered() >= size || d->finished || (d->paused && d->buffered() > 0); });
    bool resume = false;
    {
        std::lock_guard g(d->lock);
        if (d->error == HttpError::Cancelled)
            return false;
        const qint64 n = std::min(size, d->buffered());
        if (n == 0)
            return d->error == HttpError::None;
        std::memcpy(buffer, d->buffer.data() + d->readPos, std::size_t(n));
        d->readPos += std::size_t(n);
        *got = n;
        // Resumes only under the low-water mark, so a paused transfer waits until the reader has
        // made room.
        resume = d->paused && d->buffered() < kLowWater;
    }
    if (resume) {
        d->resumeRequested = true;
        // Breaks the worker out of multi_poll so it sees resumeRequested within this round rather
        // than after up to 200 ms.
        curl().multi_wakeup(d->multi);
    }
    return true;
}

// Marks the request cancelled at once, even when it had already finished cleanly, so readers stop
// without waiting for the worker. The direct emit ends any nested wait loop on this thread.
void HttpRequest::cancel()
{
    {
        std::lock_guard g(d->lock);
        if (d->finished && d->error != HttpError::None)
            return;
        d->error = HttpError::Cancelled;
        d->finished = true;
    }
    d->cancelRequested = true;
    if (d->multi)
        curl().multi_wakeup(d->multi);
    emit progressed();
}

// The worker is joined before any handle is freed. The easy handle leaves the multi before
// cleanup, and the header list is freed only after the easy handle that referenced it. A second
// call finds everything null and only sets finished again.
void HttpRequest::close()
{
    if (d->worker.joinable()) {
        d->cancelRequested = true;
        curl().multi_wakeup(d->multi);
        d->worker.join();
    }
    if (d->easy) {
        if (d->multi)
            curl().multi_remove_handle(d->multi, d->easy);
        curl().easy_cleanup(d->easy);
        d->easy = nullptr;
    }
    if (d->multi) {
        curl().multi_cleanup(d->multi);
        d->multi = nullptr;
    }
    if (d->headers) {
        curl().slist_free_all(d->headers);
        d->headers = nullptr;
    }
    std::lock_guard g(d->lock);
    d->finished = true;
}

HttpError HttpRequest::error() const
{
    std::lock_guard g(d->lock);
    return d->error;
}

bool HttpRequest::wasCut() const
{
    std::lock_guard g(d->lock);
    return d->cut;
}

qint64 HttpRequest::bytesReceived() const
{
    std::lock_guard g(d->lock);
    return d->received;
}

} // namespace horalux::platform
