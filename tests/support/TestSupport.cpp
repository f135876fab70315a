#include "TestSupport.h"

#include "ClockServices.h"
#include "TimeSource.h"
#include "platform/Beep.h"
#include "platform/SystemSound.h"
#include "platform/X11Desktop.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QThread>
#include <QTemporaryDir>
#include <cstdlib>
#include <ctime>

namespace horalux::test {

namespace {
QString &rootPath()
{
    static QString root;
    return root;
}
} // namespace

void isolateEnvironment()
{
    static QTemporaryDir dir(QDir::tempPath() + "/horalux-test-XXXXXX");
    rootPath() = dir.path();
    for (const char *sub : {"config", "data", "runtime", "config-dirs"})
        QDir().mkpath(dir.path() + "/" + sub);
    // The all-users autostart folder lives under XDG_CONFIG_DIRS; tests run as
    // root must never touch the real /etc/xdg.
    setenv("XDG_CONFIG_DIRS", qPrintable(dir.path() + "/config-dirs"), 1);
    QFile::setPermissions(dir.path() + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    setenv("XDG_CONFIG_HOME", qPrintable(dir.path() + "/config"), 1);
    setenv("XDG_DATA_HOME", qPrintable(dir.path() + "/data"), 1);
    setenv("XDG_RUNTIME_DIR", qPrintable(dir.path() + "/runtime"), 1);
    // No clock of a test shows up on the user's own desktop bus (MPRIS); a
    // test that wants a bus starts its own.
    setenv("DBUS_SESSION_BUS_ADDRESS", qPrintable("unix:path=" + dir.path() + "/runtime/no-bus"), 1);
}

QString isolatedRoot() { return rootPath(); }

bool waitFor(const std::function<bool()> &pred, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!pred()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

void pumpFor(int ms)
{
    waitFor([] { return false; }, ms);
}

QString programDir() { return QStringLiteral(HORALUX_TEST_PROGRAM_DIR); }
QString sourceDir() { return QStringLiteral(HORALUX_TEST_SOURCE_DIR); }

ScopedEnv::ScopedEnv(const char *name, const QByteArray &value) : m_name(name)
{
    if (const char *old = std::getenv(name))
        m_old = QByteArray(old);
    setenv(name, value.constData(), 1);
}

ScopedEnv::~ScopedEnv() { restore(); }

void ScopedEnv::restore()
{
    if (m_restored)
        return;
    m_restored = true;
    if (m_old)
        setenv(m_name.constData(), m_old->constData(), 1);
    else
        unsetenv(m_name.constData());
}

ScopedTimeZone::ScopedTimeZone(const QByteArray &tz) : m_env("TZ", tz) { tzset(); }
ScopedTimeZone::~ScopedTimeZone()
{
    m_env.restore();
    tzset();
}

namespace {

// Asks the source installed at the moment, so a test may install another
// after the clock was built.
class InstalledTime : public TimeSource {
public:
    QDateTime now() const override { return TimeSource::instance().now(); }
    int msInSecond() const override { return TimeSource::instance().msInSecond(); }
    qint64 monotonicMs() const override { return TimeSource::instance().monotonicMs(); }
};

} // namespace

const ClockServices &clockServices()
{
    static const InstalledTime time;
    static X11Desktop::Desktop desktop;
    static const ClockServices services{time, horalux::platform::systemSound(), horalux::platform::beeper(), desktop};
    return services;
}

} // namespace horalux::test
