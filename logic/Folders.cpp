#include "Folders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString withSlash(QString dir)
{
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

// The folder beside the program is used when it exists or can be made, and
// can be written.
bool usableFolder(const QString &dir)
{
    return QDir().mkpath(dir) && QFileInfo(dir).isWritable();
}

} // namespace

Folders Folders::build(const QString &programDir, const QString &userName)
{
    Folders f;
    f.programDir = withSlash(programDir);
    f.sharedDataDir = f.programDir + QStringLiteral("data/");
    f.soundDir = f.programDir + QStringLiteral("Sound/");
    f.mediaDir = f.soundDir;
    const QString beside = f.sharedDataDir + userName + QLatin1Char('/');
    // An installed copy (marked by its install) never keeps user data beside itself.
    const bool installed = QFileInfo::exists(f.programDir + QStringLiteral("installed"));
    if (!installed && usableFolder(beside)) {
        f.userDataDir = beside;
    } else {
        // An installed copy: keep the user's lists under the user's data folder.
        QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
        if (dataHome.isEmpty())
            dataHome = QDir::homePath() + QStringLiteral("/.local/share");
        f.userDataDir = withSlash(dataHome) + QStringLiteral("Horalux/") + userName + QLatin1Char('/');
    }
    f.playDir = f.userDataDir + QStringLiteral("play/");
    QDir().mkpath(f.userDataDir);
    QDir().mkpath(f.playDir);
    return f;
}
