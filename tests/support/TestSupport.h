#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

struct ClockServices;

namespace horalux::test {

// The clock's services for a test: its time is whatever source is installed
// at the moment it is asked (ScopedManualTime), its sounds are the process's
// shared system sound and beeper.
const ClockServices &clockServices();

// Points XDG_CONFIG_HOME, XDG_CONFIG_DIRS, XDG_DATA_HOME and XDG_RUNTIME_DIR of this process at a
// fresh temporary folder, so no test reads or writes the user's real files, and
// DBUS_SESSION_BUS_ADDRESS at a socket that is not there: no session bus.
void isolateEnvironment();
QString isolatedRoot();

// Folder of the built program (Clock, data/, Sound/, libraries).
QString programDir();
// Source tree root (fixtures under tests/fixtures).
QString sourceDir();

// Serves events until pred holds or timeoutMs passed; whether it held.
bool waitFor(const std::function<bool()> &pred, int timeoutMs);
// Serves events for ms milliseconds.
void pumpFor(int ms);

// Sets an environment variable for the life of the object, then restores it.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const QByteArray &value);
    ~ScopedEnv();
    void restore();
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    QByteArray m_name;
    std::optional<QByteArray> m_old;
    bool m_restored = false;
};

// Sets TZ for the life of the object (tzset on both ends).
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const QByteArray &tz);
    ~ScopedTimeZone();

private:
    ScopedEnv m_env;
};

} // namespace horalux::test
