#include "PlayListFiles.h"

#include "PathList.h"
#include "PlayListRows.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>

namespace PlayListFiles {

QString pathOf(const QString &playDir, const QString &title) { return playDir + title + Extension; }

QString titleOf(const QString &playlistFile)
{
    const QString name = QFileInfo(playlistFile).fileName();
    return name.endsWith(Extension, Qt::CaseInsensitive) ? name.left(name.size() - Extension.size()) : name;
}

QStringList titles(const QString &playDir)
{
    QStringList out;
    const QDir dir(playDir);
    for (const QFileInfo &f : dir.entryInfoList({QStringLiteral("*") + Extension}, QDir::Files | QDir::Hidden))
        out << titleOf(f.fileName());
    // The chooser is a sorted list: the locale's order, letter case not counting.
    QCollator collator{PlayListRows::collationLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(out.begin(), out.end(), [&](const QString &a, const QString &b) {
        const int c = collator.compare(a, b);
        return c != 0 ? c < 0 : a < b;
    });
    return out;
}

QString freeTitle(const QString &playDir)
{
    QString title = UntitledBase;
    for (int n = 1; QFileInfo::exists(pathOf(playDir, title)); ++n)
        title = UntitledBase + QString::number(n);
    return title;
}

RenameResult rename(const QString &playDir, const QString &oldTitle, const QString &newTitle)
{
    const QString from = pathOf(playDir, oldTitle);
    if (!QFileInfo(from).isFile())
        return RenameResult::NoFile;
    if (newTitle == oldTitle)
        return RenameResult::Renamed;
    // A title names a file inside PlayDir, nothing else: a separator would
    // move the playlist out of the chooser's sight.
    if (newTitle.isEmpty() || newTitle.contains(QLatin1Char('/')) || newTitle.contains(QChar(0)))
        return RenameResult::Refused;
    const QString to = pathOf(playDir, newTitle);
    // Two names for one file (a change of letter case only) is no clash.
    if (QFileInfo::exists(to) && !(QFileInfo(to).canonicalFilePath() == QFileInfo(from).canonicalFilePath()))
        return RenameResult::Refused;
    return QFile::rename(from, to) ? RenameResult::Renamed : RenameResult::Refused;
}

bool apply(const QString &file, const QStringList &rows)
{
    if (rows.isEmpty())
        return !QFileInfo::exists(file) || QFile::remove(file);
    QDir().mkpath(QFileInfo(file).absolutePath());
    return PathList::write(file, rows);
}

bool exportM3u(const QString &file, const QStringList &rows) { return PathList::write(file, rows); }

} // namespace PlayListFiles
