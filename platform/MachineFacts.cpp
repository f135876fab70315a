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

} // namespace MachineFacts
