/*
 * Answers the machine facts declared in the header from Linux sources: the effective uid, the
 * password database, the primary QScreen, and the proc files for uptime and this process's start.
 * The functions keep no state and fall back to fixed answers instead of reporting errors.
 */
#include "MachineFacts.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>

#include <pwd.h>
#include <unistd.h>

namespace MachineFacts {

int osLevel() { return 2; }

int colorDepth()
{
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        return screen->depth();
    return 24;
}

bool hasImageNameApi() { return false; }

bool isAdmin() { return geteuid() == 0; }

QString userName()
{
    // An entry with an empty name counts as missing, so $USER comes next and the literal "user"
    // last.
    if (const passwd *pw = getpwuid(geteuid()); pw && pw->pw_name && *pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    const QString user = qEnvironmentVariable("USER");
    return user.isEmpty() ? QStringLiteral("user") : user;
}

qint64 uptimeMs()
{
    QFile f(QStringLiteral("/proc/uptime"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray first = f.readLine(64).split(' ').value(0);
    bool ok = false;
    const double seconds = first.toDouble(&ok);
    return ok && seconds >= 0 ? qint64(seconds * 1000.0) : 0;
}

qint64 processAgeMs()
{
    QFile f(QStringLiteral("/proc/self/stat"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray stat = f.readAll();
    // Fields after the command name, which may hold blanks and parentheses.
    const int close = stat.lastIndexOf(')');
    if (close < 0)
        return -1;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    // starttime is field 22 of the line, the 20th after the name.
    if (fields.size() < 20)
        return -1;
    const qint64 startTicks = fields.at(19).toLongLong();
    const long hz = sysconf(_SC_CLK_TCK);
    if (hz <= 0)
        return -1;
    // The start time is in clock ticks after boot: 500 ticks at 100 Hz is 5000 ms, so at an uptime
    // of 65000 ms the age is 60000 ms.
    return uptimeMs() - startTicks * 1000 / hz;
}

} // namespace MachineFacts
