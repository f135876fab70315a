// The HTTP stand-in against a server of our own on 127.0.0.1, running in the
// test's window thread (so every wait must keep events running).

#include "platform/HttpClient.h"
#include "support/HttpTestServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using horalux::platform::HttpError;
using horalux::platform::HttpLimits;
using horalux::platform::HttpRequest;
using horalux::test::HttpTestResponse;
using horalux::test::HttpTestServer;

namespace {

// Result of one whole fetch. The defaults show which steps never ran: readOk stays true when
// open() fails, and contentLength stays -2, which is distinct from the -1 that an unsized answer
// reports.
struct Fetched {
    bool opened = false;
    bool readOk = true;
    QByteArray body;
    HttpError error = HttpError::None;
    qint64 contentLength = -2;
};

// Reads a whole answer the way the update check does: 1024-byte chunks until
// a read gives nothing.
Fetched fetch(const QString &url, const HttpLimits &limits = HttpLimits::page())
{
    Fetched f;
    HttpRequest request("vennic");
    f.opened = request.open(url, limits);
    if (f.opened) {
        // Read once, right after open(), so the value is the one known before any body arrives.
        f.contentLength = request.contentLength();
        char chunk[1024];
        for (;;) {
            qint64 got = 0;
            // A failed read (timeout, cap passed, cancel) ends the loop with readOk false; the
            // cause is left in request.error(), which is sampled after the loop.
            if (!request.read(chunk, sizeof chunk, &got)) {
                f.readOk = false;
                break;
            }
            // Zero bytes from a successful read is the end of the body.
            if (got == 0)
                break;
            f.body.append(chunk, got);
        }
    }
    f.error = request.error();
    return f;
}

// Builds the body the test server sends, byte for byte from HttpTestResponse::byteAt(), so a
// received body can be compared whole.
QByteArray patternBody(qint64 n)
{
    QByteArray b(n, Qt::Uninitialized);
    for (qint64 i = 0; i < n; ++i)
        b[i] = HttpTestResponse::byteAt(i);
    return b;
}

// Page limits with only the stall timeout shortened, so stall tests finish in about a second
// instead of 30.
HttpLimits shortStall(qint64 ms)
{
    HttpLimits l = HttpLimits::page();
    l.stallTimeoutMs = ms;
    return l;
}

} // namespace

TEST(HttpClient, LimitsOfPageAndArchive)
{
    const HttpLimits page = HttpLimits::page();
    const HttpLimits archive = HttpLimits::archive();
    EXPECT_EQ(page.maxBytes, 1 << 20);
    EXPECT_TRUE(page.cutAtCap);
    EXPECT_EQ(archive.maxBytes, qint64(512) << 20);
    EXPECT_FALSE(archive.cutAtCap);
    for (const HttpLimits &l : {page, archive}) {
        EXPECT_EQ(l.connectTimeoutMs, 10'000);
        EXPECT_EQ(l.stallTimeoutMs, 30'000);
        EXPECT_EQ(l.maxRedirects, 5);
    }
}

TEST(HttpClient, BodiesArriveWhole)
{
    struct Case {
        const char *name;
        HttpTestResponse response;
        QByteArray expected;
        qint64 expectedLength;
    };
    HttpTestResponse unsized = HttpTestResponse::ok("ends with the connection");
    // With declaredLength at -2 the case expects contentLength() to be -1 and the body to end only
    // when the connection closes.
    unsized.declaredLength = -2;
    // 3 MiB plus 17 bytes is 3145745 bytes: 3072 full 1024-byte chunks and a final short read of
    // 17, so a lost or doubled partial chunk would show.
    const QByteArray big = patternBody(3 * 1024 * 1024 + 17);
    const Case cases[] = {
        {"small page", HttpTestResponse::ok("<a href=x>Horalux_Up1626.zip</a>"), "<a href=x>Horalux_Up1626.zip</a>", 32},
        {"empty body", HttpTestResponse::ok(""), "", 0},
        {"no length", unsized, "ends with the connection", -1},
        {"body past the pause threshold", HttpTestResponse::ok(big), big, big.size()},
    };
    HttpTestServer server;
    ASSERT_TRUE(server.isListening());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.route("f", c.response);
        // Archive limits (512 MiB, no cutting) so the 3 MiB case is not cut at the page cap of 1
        // MiB.
        HttpLimits limits = HttpLimits::archive();
        const Fetched f = fetch(server.url("f"), limits);
        EXPECT_TRUE(f.opened);
        EXPECT_TRUE(f.readOk) << horalux::platform::httpErrorName(f.error).toStdString();
        EXPECT_EQ(f.contentLength, c.expectedLength);
        EXPECT_TRUE(f.body == c.expected) << f.body.size() << " bytes";
    }
}

TEST(HttpClient, SendsAgentAndAsksPastCaches)
{
    HttpTestServer server;
    server.route("p", HttpTestResponse::ok("x"));
    fetch(server.url("p"));
    ASSERT_EQ(server.requests().size(), 1);
    const auto &req = server.requests().first();
    EXPECT_EQ(req.method, "GET");
    EXPECT_EQ(req.headers.value("user-agent"), "vennic");
    EXPECT_EQ(req.headers.value("cache-control"), "no-cache");
    EXPECT_EQ(req.headers.value("pragma"), "no-cache");
}

TEST(HttpClient, RedirectsOnlyToHttpAndAtMostFive)
{
    HttpTestServer server;
    server.route("end", HttpTestResponse::ok("arrived"));
    // r1 → r2 → … → r6 → end: r(n) takes 7 − n redirects to reach "end".
    for (int i = 1; i <= 6; ++i) {
        const QByteArray next = i == 6 ? "/end" : "/r" + QByteArray::number(i + 1);
        // Odd hops answer 302 and even hops 301, so both status codes are followed along the
        // chain.
        server.route("r" + QByteArray::number(i), HttpTestResponse::redirect(next, i % 2 ? 302 : 301));
    }
    // Redirect target is a full http URL rather than a path, and uses 307.
    server.route("abs", HttpTestResponse::redirect(server.url("end").toUtf8(), 307));
    server.route("file", HttpTestResponse::redirect("file:///etc/passwd"));
    server.route("ftp", HttpTestResponse::redirect("ftp://127.0.0.1:" + QByteArray::number(server.port()) + "/end"));

    struct Case {
        const char *name;
        const char *path;
        bool ok;
        HttpError error;
    };
    // r2 passes through r3, r4, r5 and r6 to end, which is exactly maxRedirects (5). r1 needs one
    // more and must fail with Redirect.
    const Case cases[] = {
        {"five redirects", "r2", true, HttpError::None},
        {"six redirects", "r1", false, HttpError::Redirect},
        {"absolute address", "abs", true, HttpError::None},
        {"to a local file", "file", false, HttpError::Redirect},
        {"to ftp", "ftp", false, HttpError::Redirect},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Fetched f = fetch(server.url(c.path));
        EXPECT_EQ(f.opened, c.ok);
        EXPECT_EQ(f.error, c.error) << horalux::platform::httpErrorName(f.error).toStdString();
        if (c.ok)
            EXPECT_EQ(f.body, "arrived");
        else
            EXPECT_TRUE(f.body.isEmpty());
    }
}

TEST(HttpClient, RefusesOtherAddressesAndFailedAnswers)
{
    HttpTestServer server;
    server.route("missing", HttpTestResponse::error(404));
    server.route("broken", HttpTestResponse::error(500));
    // A port that was just free: nothing listens there.
    quint16 closedPort;
    {
        QTcpServer probe;
        probe.listen(QHostAddress(QHostAddress::LocalHost), 0);
        // Port 0 lets the system pick a free port. The probe is destroyed at the closing brace, so
        // the port is free again but nothing listens there.
        closedPort = probe.serverPort();
    }
    struct Case {
        const char *name;
        QString url;
        HttpError error;
    };
    // Malformed or non-http addresses fail as BadAddress, 4xx and 5xx answers as Status, and a
    // refused connection as Connect. None of them may leave a body.
    const Case cases[] = {
        {"local file", QStringLiteral("file:///etc/passwd"), HttpError::BadAddress},
        {"ftp", QStringLiteral("ftp://127.0.0.1/x"), HttpError::BadAddress},
        {"no scheme", QStringLiteral("127.0.0.1/x"), HttpError::BadAddress},
        {"empty", QString(), HttpError::BadAddress},
        {"not found page", server.url("missing"), HttpError::Status},
        {"server error", server.url("broken"), HttpError::Status},
        {"nobody listening", QStringLiteral("http://127.0.0.1:%1/x").arg(closedPort), HttpError::Connect},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Fetched f = fetch(c.url);
        EXPECT_FALSE(f.opened);
        EXPECT_EQ(f.error, c.error) << horalux::platform::httpErrorName(f.error).toStdString();
        EXPECT_TRUE(f.body.isEmpty());
    }
}

TEST(HttpClient, HugePageIsCutAtTheCap)
{
    HttpTestServer server;
    HttpTestResponse endless;
    endless.generatedLength = qint64(2) << 30; // 2 GiB, produced only as it is taken
    server.route("huge", endless);
    const Fetched f = fetch(server.url("huge"), HttpLimits::page());
    EXPECT_TRUE(f.opened);
    EXPECT_TRUE(f.readOk);
    // The declared 2 GiB length is still reported; page limits cut instead of refusing up front.
    EXPECT_EQ(f.contentLength, qint64(2) << 30);
    // 1 << 20 is page.maxBytes (1048576). With cutAtCap the read ends cleanly at exactly that
    // size.
    ASSERT_EQ(f.body.size(), 1 << 20);
    EXPECT_TRUE(f.body == patternBody(1 << 20));
    // The transfer stopped at the cap instead of draining the server.
    for (int i = 0; i < 50 && server.openConnections() > 0; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // 32 MiB leaves room for socket and client buffering, yet is far below the 2 GiB that draining
    // the whole answer would send.
    EXPECT_LT(server.bodyBytesSent(), qint64(32) << 20);
}

TEST(HttpClient, ArchiveOverTheCapFails)
{
    HttpTestServer server;
    HttpTestResponse declared;
    declared.generatedLength = 300 * 1024;
    HttpTestResponse undeclared = declared;
    undeclared.declaredLength = -2;
    server.route("declared", declared);
    server.route("undeclared", undeclared);
    HttpLimits limits = HttpLimits::archive();
    // The cap of 200 KiB is below the 300 KiB body, so both routes exceed it.
    limits.maxBytes = 200 * 1024;

    // A declared length over the cap is refused before any byte of body.
    const Fetched a = fetch(server.url("declared"), limits);
    EXPECT_FALSE(a.opened);
    EXPECT_EQ(a.error, HttpError::TooLarge);

    // Without a length the transfer fails when the cap is passed.
    const Fetched b = fetch(server.url("undeclared"), limits);
    EXPECT_TRUE(b.opened);
    EXPECT_FALSE(b.readOk);
    EXPECT_EQ(b.error, HttpError::TooLarge);
    // Whatever was delivered before the failure still stays within the cap.
    EXPECT_LE(b.body.size(), limits.maxBytes);
}

TEST(HttpClient, StallsAreGivenUp)
{
    HttpTestServer server;
    HttpTestResponse silent;
    silent.stall = true;
    HttpTestResponse halfway;
    halfway.generatedLength = 100 * 1024;
    halfway.pauseAfter = 10 * 1024;
    server.route("silent", silent);
    server.route("halfway", halfway);

    struct Case {
        const char *name;
        const char *path;
        bool opened;
    };
    // A silent server times out in open(), before headers arrive. A body that pauses after 10 KiB
    // times out in a later read().
    const Case cases[] = {
        {"no answer at all", "silent", false},
        {"body stops", "halfway", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QElapsedTimer t;
        t.start();
        const Fetched f = fetch(server.url(c.path), shortStall(1200));
        const qint64 ms = t.elapsed();
        EXPECT_EQ(f.opened, c.opened);
        // Either open() or a later read() must fail; a successful full read is never acceptable
        // here.
        EXPECT_FALSE(f.opened && f.readOk);
        EXPECT_EQ(f.error, HttpError::Timeout);
        // The wait lasts at least the 1200 ms stall timeout but well under the default 30 s, so
        // the shortened limit is the one applied.
        EXPECT_GE(ms, 1200);
        EXPECT_LT(ms, 6000);
    }
}

TEST(HttpClient, CancelEndsAWaitAtOnce)
{
    HttpTestServer server;
    HttpTestResponse halfway;
    halfway.generatedLength = 100 * 1024;
    // Only 4 KiB arrive before the server pauses: one 1024-byte chunk is read here, and three more
    // are read later before the wait starts.
    halfway.pauseAfter = 4 * 1024;
    server.route("halfway", halfway);

    HttpRequest request("vennic");
    ASSERT_TRUE(request.open(server.url("halfway"), HttpLimits::archive()));
    char chunk[1024];
    qint64 got = 0;
    ASSERT_TRUE(request.read(chunk, sizeof chunk, &got));
    ASSERT_EQ(got, 1024);

    // The cancel comes from a timer, as a click would: it runs inside the wait.
    QElapsedTimer t;
    // The timer can only fire while read() runs the event loop during its wait. The clock starts
    // at the cancel itself, so the check below measures how fast the wait ends.
    QTimer::singleShot(300, [&] {
        t.start();
        request.cancel();
    });
    qint64 total = 0;
    bool ok = true;
    while (ok) {
        ok = request.read(chunk, sizeof chunk, &got);
        if (!ok || got == 0)
            break;
        total += got;
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(request.error(), HttpError::Cancelled);
    // The 4 KiB sent before the pause, less the first chunk, is 3 × 1024. Nothing after the pause
    // counts.
    EXPECT_EQ(total, 3 * 1024);
    EXPECT_LT(t.elapsed(), 1000);
    // After cancel no buffered bytes remain to read.
    EXPECT_EQ(request.bytesAvailable(), 0);
}

TEST(HttpClient, FastServerIsHeldBackByTheReader)
{
    HttpTestServer server;
    HttpTestResponse big;
    big.generatedLength = 16 * 1024 * 1024;
    server.route("big", big);

    HttpRequest request("vennic");
    ASSERT_TRUE(request.open(server.url("big"), HttpLimits::archive()));
    // Nobody reads for a while: the transfer pauses instead of buffering it all.
    QElapsedTimer t;
    t.start();
    // Events must keep running during the idle period, or the transfer could not progress or pause
    // at all.
    while (t.elapsed() < 700)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // No more than 1 MiB of the 16 MiB body is received while nobody reads.
    EXPECT_LE(request.bytesReceived(), 1 << 20);

    // Then the rest arrives intact, and the stall clock did not run while paused.
    QByteArray body;
    QByteArray chunk(64 * 1024, '\0');
    qint64 got = 0;
    while (request.read(chunk.data(), chunk.size(), &got) && got > 0)
        body.append(chunk.constData(), got);
    // No Timeout although the transfer sat idle 700 ms per pause; the stall clock is held while
    // the reader is behind.
    EXPECT_EQ(request.error(), HttpError::None);
    ASSERT_EQ(body.size(), big.generatedLength);
    EXPECT_TRUE(body == patternBody(big.generatedLength));
}

namespace {

// A self-signed certificate for 127.0.0.1, made for the test.
struct TestCertificate {
    QTemporaryDir dir;
    QString certFile, keyFile;
    bool ok = false;

    TestCertificate()
    {
        certFile = dir.filePath(QStringLiteral("cert.pem"));
        keyFile = dir.filePath(QStringLiteral("key.pem"));
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1",
                       "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", keyFile, "-out", certFile});
        // ok is false if openssl cannot be started, exits non-zero or takes over 60 s; the HTTPS
        // test then stops at its first assertion.
        ok = openssl.waitForFinished(60000) && openssl.exitCode() == 0;
    }
    QSslConfiguration configuration() const
    {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        QFile cert(certFile), key(keyFile);
        cert.open(QIODevice::ReadOnly);
        key.open(QIODevice::ReadOnly);
        tls.setLocalCertificate(QSslCertificate(&cert, QSsl::Pem));
        tls.setPrivateKey(QSslKey(&key, QSsl::Rsa, QSsl::Pem));
        // On the server side this means no client certificate is requested.
        tls.setPeerVerifyMode(QSslSocket::VerifyNone);
        return tls;
    }
};

} // namespace

TEST(HttpClient, HttpsWithVerifiedCertificatesOnly)
{
    TestCertificate cert;
    ASSERT_TRUE(cert.ok) << "openssl could not make a certificate";
    HttpTestServer server(cert.configuration());
    ASSERT_TRUE(server.isListening());
    ASSERT_TRUE(server.baseUrl().startsWith(QLatin1String("https://")));
    server.route("page", HttpTestResponse::ok("over tls"));

    // A certificate nobody vouches for is refused.
    const Fetched refused = fetch(server.url("page"));
    EXPECT_FALSE(refused.opened);
    // An untrusted certificate shows up as a Connect failure, not as a separate error.
    EXPECT_EQ(refused.error, HttpError::Connect);
    EXPECT_TRUE(refused.body.isEmpty());

    // Trusted, the same server answers.
    HttpLimits trusted = HttpLimits::page();
    // The self-signed certificate serves as its own authority, so trusting this file makes the
    // server verifiable.
    trusted.trustedCaFile = cert.certFile;
    const Fetched ok = fetch(server.url("page"), trusted);
    EXPECT_TRUE(ok.opened) << horalux::platform::httpErrorName(ok.error).toStdString();
    EXPECT_EQ(ok.body, "over tls");

    // Redirects from https keep to http and https as well.
    server.route("down", HttpTestResponse::redirect("file:///etc/hostname"));
    // The file: redirect is refused although the certificate is now trusted.
    EXPECT_EQ(fetch(server.url("down"), trusted).error, HttpError::Redirect);
}
