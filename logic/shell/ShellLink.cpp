/*
 * Implements TShellLink on Linux, where a shortcut is a .desktop file placed in a folder that
 * GetPath resolves from a shell folder code using the XDG variables. The create operations store
 * OverwriteLink and LinkName, then call ShellLinkCreate(W), which reaches createWorker. The worker
 * cleans the name with FileMogChk, picks a free "name(n).desktop" path unless overwriting, and
 * writes the DesktopEntry text atomically. Reading goes GetLinkToPath, then linkToPath, then
 * readLinkTarget, then DesktopEntry::linkTarget. Item-list and icon operations answer nullptr or
 * empty. OverwriteLink, LinkName and MatchPath persist between calls, so each create or check sets
 * them before use.
 */
#include "ShellLink.h"

#include "DesktopEntry.h"

#include "platform/AtomicFile.h"
#include "platform/Registry.h"
#include "platform/TextDecode.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

namespace {

// The file-name table: characters a file name cannot hold, and their
// full-width stand-ins, applied in this order.
const std::pair<const char16_t *, const char16_t *> kNameTable[] = {
    {u"/", u"／"}, {u"\"", u"”"}, {u":", u"："}, {u"*", u"＊"}, {u"<", u"＜"},
    {u">", u"＞"}, {u"?", u"？"}, {u"\\", u"￥"}, {u"|", u"｜"},
};

// An unset, empty or relative value gives the fallback, so a relative XDG_CONFIG_HOME never places
// links relative to the working directory.
QString envPath(const char *name, const QString &fallback)
{
    const QString v = QFile::decodeName(qgetenv(name));
    return (v.isEmpty() || !QDir::isAbsolutePath(v)) ? fallback : v;
}

// First absolute entry of a colon-separated XDG list.
QString firstOfList(const char *name, const QString &fallback)
{
    // Empty parts are skipped, so "::rel:/opt/x" gives "/opt/x", skipping the relative "rel"; with
    // no absolute entry the fallback is used.
    const QStringList parts = QFile::decodeName(qgetenv(name)).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString &p : parts)
        if (QDir::isAbsolutePath(p))
            return p;
    return fallback;
}

QString stripTrailingSlash(QString p)
{
    // The size check keeps "/" itself; "/a//" becomes "/a".
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p;
}

// Delphi's ChangeFileExt on the file-name part.
QString changeExt(const QString &path, const QString &ext)
{
    // Only a dot after the last slash counts as an extension: "/a.b/c" gives "/a.b/c" + ext, while
    // "x.exe" gives "x" + ext, and ".bashrc" gives ext alone.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot > slash)
        return path.left(dot) + ext;
    return path + ext;
}

QString removeExt(const QString &name) { return changeExt(name, QString()); }

} // namespace

TShellLink::TShellLink(QObject *parent) : QObject(parent) {}

// ---- create and check ----

QString TShellLink::CreateLink(const QString &target, PItemIdList list, int code, const QString &name, bool overwrite)
{
    // LinkName is left set after the call, so a later create with an empty name argument also
    // clears it only by passing one.
    OverwriteLink = overwrite;
    LinkName = name;
    return ShellLinkCreate(target, list, GetPath(code), QString(), false);
}

QString TShellLink::CreateLink2(const QString &target, PItemIdList list, const QString &folder, const QString &name, bool overwrite)
{
    OverwriteLink = overwrite;
    LinkName = name;
    return ShellLinkCreate(target, list, folder, QString(), false);
}

QString TShellLink::CreateLink2W(const QString &target, PItemIdList list, const QString &folder, const QString &name, bool overwrite)
{
    OverwriteLink = overwrite;
    LinkName = name;
    return ShellLinkCreateW(target, list, folder, QString(), false);
}

void TShellLink::CreateDirToLink(const QString &target, PItemIdList list, const QString &folder, const QString &name, bool overwrite)
{
    CreateLink2(target, list, folder, name, overwrite);
}

QString TShellLink::ShellLinkCreate(const QString &target, PItemIdList list, const QString &folder, const QString &description, bool checkMode)
{
    return createWorker(target, list, folder, description, checkMode, false);
}

QString TShellLink::ShellLinkCreateW(const QString &target, PItemIdList list, const QString &folder, const QString &description, bool checkMode)
{
    return createWorker(target, list, folder, description, checkMode, true);
}

QString TShellLink::createWorker(const QString &target, PItemIdList list, const QString &folder, const QString &description, bool checkMode, bool wide)
{
    // Characters a file name cannot hold are swapped for full-width ones before the name is used;
    // an empty LinkName stays empty and is filled from the target below.
    QString name = FileMogChk(LinkName);
    // An unknown folder would put the link at the root of the file system.
    if (folder.isEmpty())
        return {};
    bool stripExt;
    if (!target.isEmpty()) {
        // A target that does not exist gives an empty answer in both check and create mode, so
        // ChkLink then reports false.
        const bool exists = wide ? (FileExistsWid(target) || DirectoryExistsWid(target)) : QFileInfo::exists(target);
        if (!exists)
            return {};
        if (name.isEmpty())
            name = wide ? ChangeFileExtW(ExtractFileNameW(target), QString()) : removeExt(QFileInfo(target).fileName());
        stripExt = true;
    } else {
        // No item list ever exists here, and without one there is nothing to link.
        (void)list;
        return {};
    }
    // A name for a non-folder target loses its last extension even when it came from LinkName:
    // "My.App" becomes "My", while a folder target keeps "My.App".
    if (!QFileInfo(target).isDir() && stripExt)
        name = removeExt(name);

    // The base ends in "/" unless the folder is an existing file, which PathToSetKugiriMog returns
    // unchanged.
    const QString base = wide ? IncludeTrailingBackslashWid(folder) : PathToSetKugiriMog(folder);
    QString linkPath = base + name + linkExt();
    bool moved = false;
    if (!OverwriteLink || checkMode) {
        // With "/x/app.desktop" taken the loop tries "/x/app(1).desktop", then "(2)", and so on. A
        // dangling symlink also counts as taken. Check mode always searches, even with
        // OverwriteLink set.
        for (int n = 1; QFileInfo::exists(linkPath) || QFileInfo(linkPath).isSymLink(); ++n) {
            linkPath = base + name + QLatin1Char('(') + QString::number(n) + QLatin1Char(')') + linkExt();
            moved = true;
        }
    }
    if (checkMode)
        return moved ? QStringLiteral("1") : QStringLiteral("0");

    // A target that no desktop entry can name is refused before anything is made.
    const QByteArray entry = desktopEntry(target, name, description);
    if (entry.isEmpty())
        return {};
    // The autostart folder is made on demand (XDG); a link is never a folder.
    if (!QDir().mkpath(QFileInfo(linkPath).absolutePath()) || QFileInfo(linkPath).isDir())
        return {};
    // The file gets mode 0644 and replaces any existing link of that path only in overwrite mode,
    // since otherwise the path was made free above.
    if (!horalux::platform::writeFileAtomically(linkPath, entry, 0644))
        return {};
    return linkPath;
}

bool TShellLink::ChkLink(const QString &target, PItemIdList list, const QString &name, int code)
{
    // The first check uses the name made from the target; only if that is free is the given name
    // tried, and LinkName is left holding it.
    LinkName.clear();
    const QString folder = GetPath(code);
    if (ShellLinkCreate(target, list, folder, QString(), true) == QLatin1String("1"))
        return true;
    if (name.isEmpty())
        return false;
    LinkName = name;
    return ShellLinkCreate(target, list, folder, QString(), true) == QLatin1String("1");
}

void TShellLink::DeleteLink(int code, const QString &program, const QString &name)
{
    const QString folder = GetPath(code);
    if (folder.isEmpty())
        return;
    const QString base = folder + QLatin1Char('/');
    QStringList candidates;
    // Candidates are tried in order (program file name with ".desktop", program as given, then
    // name), and the first successful removal ends the search, so at most one link is deleted per
    // call.
    candidates << base + changeExt(QFileInfo(program).fileName(), linkExt());
    // The plain texts name a link directly in the folder only when they hold
    // no separator; anything else would reach outside the folder.
    if (!program.contains(QLatin1Char('/')))
        candidates << base + program + linkExt();
    if (!name.isEmpty() && !name.contains(QLatin1Char('/')))
        candidates << base + name + linkExt();
    for (const QString &c : candidates) {
        if (QFileInfo(c).isDir())
            continue;
        if (QFile::remove(c))
            return;
    }
}

bool TShellLink::ChkLinkOrDel(const QString &match, const QString &namePart, int code, bool del)
{
    MatchPath = match;
    return ChkLinkFileOrDel(GetPath(code), namePart, del);
}

bool TShellLink::ChkLinkFileOrDel(const QString &folder, const QString &namePart, bool del)
{
    if (folder.isEmpty())
        return false;
    QString base = folder;
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    const QDir dir(base);
    // Hidden entries are included and the order is by name, so deletions happen in that order.
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    if (entries.isEmpty())
        return false;
    bool found = false;
    for (const QString &entry : entries) {
        const QString path = base + entry;
        if (!QFileInfo(path).isDir()) {
            QString out;
            // For a file that is not a desktop entry, or whose target is missing, out stays the
            // file's own path, so a MatchPath equal to that path matches too.
            GetLinkToPath(path, out, nullptr, true);
            // namePart matches any file whose name contains it, whatever its target.
            const bool match = out == MatchPath || (!namePart.isEmpty() && entry.contains(namePart));
            if (match) {
                if (del)
                    QFile::remove(path);
                found = true;
            }
        }
        // A scan of a large folder must not freeze the window.
        QCoreApplication::processEvents();
    }
    return found;
}

// ---- folders and item lists ----

int TShellLink::StartupFolderFor(bool userFolder) const
{
    // The all-users folder is chosen only when not asked for the user's and that folder is
    // writable; both other cases give CSIDL_STARTUP.
    if (userFolder || FolderWritable(GetPath(CSIDL_COMMON_STARTUP)))
        return userFolder ? CSIDL_STARTUP : CSIDL_COMMON_STARTUP;
    return CSIDL_STARTUP;
}

bool TShellLink::FolderWritable(const QString &folder)
{
    if (folder.isEmpty())
        return false;
    // A file on the way (or a read-only mount) stops mkpath even for root, so the
    // first existing entry decides.
    QFileInfo info(QDir::cleanPath(QDir(folder).absolutePath()));
    // Walks up to the nearest existing entry: a missing "/etc/xdg/autostart" is judged by
    // "/etc/xdg". Reaching the root, whose parent is itself, without finding one gives false.
    while (!info.exists() && !info.isSymLink()) {
        const QString parent = info.absolutePath();
        if (parent == info.absoluteFilePath())
            return false;
        info = QFileInfo(parent);
    }
    return info.isDir() && info.isWritable();
}

QString TShellLink::GetPath(int code) const
{
    const QString home = QDir::homePath();
    const QString configHome = envPath("XDG_CONFIG_HOME", home + QStringLiteral("/.config"));
    const QString dataHome = envPath("XDG_DATA_HOME", home + QStringLiteral("/.local/share"));
    QString path;
    switch (code) {
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY:
        path = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        break;
    case CSIDL_PERSONAL:
        path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        break;
    case CSIDL_PROGRAMS:
        path = dataHome + QStringLiteral("/applications");
        break;
    case CSIDL_STARTUP:
        path = configHome + QStringLiteral("/autostart");
        break;
    case CSIDL_COMMON_PROGRAMS:
        path = firstOfList("XDG_DATA_DIRS", QStringLiteral("/usr/share")) + QStringLiteral("/applications");
        break;
    case CSIDL_COMMON_STARTUP:
        path = firstOfList("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg")) + QStringLiteral("/autostart");
        break;
    default:
        break;
    }
    // The fallbacks for the two system folders the shell may not name.
    if (path.isEmpty() && code == CSIDL_WINDOWS)
        path = QStringLiteral("/usr/share");
    if (path.isEmpty() && code == CSIDL_SYSTEM)
        path = QStringLiteral("/usr/lib");
    // Unknown codes stay empty, which makes the create, delete and scan operations stop early.
    return path.isEmpty() ? path : stripTrailingSlash(QDir::cleanPath(path));
}

PItemIdList TShellLink::GetCodeToItemIdList(int) const { return nullptr; }

bool TShellLink::ItemIdListFree(PItemIdList) const { return true; }

QString TShellLink::GetNameOrHandIcon(int, void **icon, void *, bool) const
{
    if (icon)
        *icon = nullptr;
    return {};
}

// ---- reading links ----

int TShellLink::linkToPath(const QString &link, QString &out, bool byName)
{
    // out starts as the link path, so a failed read or a missing target leaves the link's own path
    // there.
    out = link;
    bool ok = false;
    const QString target = readLinkTarget(link, &ok);
    // E_FAIL_ covers a missing, oversized or unreadable file and one without a [Desktop Entry]
    // group; an empty target still gives S_OK_.
    if (!ok)
        return E_FAIL_;
    if (!target.isEmpty() && QFileInfo::exists(target))
        out = byName ? GetLinkNameToPath(target, link) : target;
    return S_OK_;
}

int TShellLink::GetLinkToPath(const QString &link, QString &out, QWidget *, bool byName)
{
    return linkToPath(link, out, byName);
}

int TShellLink::GetLinkToPathWid(const QString &link, QString &out, QWidget *, bool byName)
{
    return linkToPath(link, out, byName);
}

PItemIdList TShellLink::GetLinkToItemId(const QString &, QWidget *) const { return nullptr; }
PItemIdList TShellLink::GetWideLinkToItemId(const QString &, QWidget *) const { return nullptr; }

QString TShellLink::GetLinkNameToPath(const QString &resolved, const QString &link) const
{
    // Only a resolved path containing "{" is looked up in App Paths by the link's file name
    // without its extension.
    if (!resolved.contains(QLatin1Char('{')))
        return resolved;
    const QString program = GetReg_AppNameToPath(removeExt(QFileInfo(link).fileName()));
    return program.isEmpty() ? resolved : program;
}

QString TShellLink::GetReg_AppNameToPath(const QString &name) const
{
    if (!m_localMachine)
        return {};
    const QString keyPath = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths");
    horalux::platform::RegistryKey key(*m_localMachine);
    if (!key.openKeyReadOnly(keyPath))
        return {};
    const QStringList subkeys = key.getKeyNames();
    key.closeKey();
    for (const QString &sub : subkeys) {
        if (!key.openKeyReadOnly(keyPath + QLatin1Char('\\') + sub))
            continue;
        const QString value = key.readString(QString()).value_or(QString());
        key.closeKey();
        // The name of the folder that holds the program.
        const QString dir = QFileInfo(value).path();
        if (!value.isEmpty() && QFileInfo(dir).fileName() == name)
            return value;
    }
    return {};
}

// ---- desktop entries ----

QString TShellLink::quoteExecArgument(const QString &arg) { return DesktopEntry::quoteExecArgument(arg); }

QByteArray TShellLink::desktopEntry(const QString &target, const QString &name, const QString &description)
{
    return DesktopEntry::make(target, name, description, QFileInfo(target).isDir());
}

QString TShellLink::readLinkTarget(const QString &linkFile, bool *ok)
{
    if (ok)
        *ok = false;
    const QFileInfo info(linkFile);
    // Anything but a regular file of at most MaxFileBytes is not read.
    if (!info.isFile() || info.size() > DesktopEntry::MaxFileBytes)
        return {};
    QFile f(linkFile);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // The read is capped as well, in case the file grew after its size was checked.
    return DesktopEntry::linkTarget(f.read(DesktopEntry::MaxFileBytes), ok);
}

// ---- names and paths ----

QString TShellLink::PathToSetKugiriMog(const QString &path)
{
    // An existing file path is returned as is; anything else gets one trailing "/".
    if (QFileInfo(path).isFile())
        return path;
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

QString TShellLink::FileMogChk(const QString &text)
{
    QString out = text;
    for (const auto &[from, to] : kNameTable)
        MogChange(out, QString::fromUtf16(from), QString::fromUtf16(to));
    return out;
}

void TShellLink::MogChange(QString &text, const QString &from, const QString &to)
{
    // Stops when a replacement would be found again at the same place (a
    // "to" that contains "from" must not loop for ever).
    qsizetype previous = -1;
    for (;;) {
        // Each pass replaces the first occurrence, so "a/b/c" takes two passes for "/".
        const qsizetype pos = text.indexOf(from);
        if (pos < 0 || pos == previous)
            return;
        text.replace(pos, from.size(), to);
        previous = pos;
    }
}

bool TShellLink::FileExistsWid(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

bool TShellLink::DirectoryExistsWid(const QString &path) { return QFileInfo(path).isDir(); }

bool TShellLink::FileFolderExistsWid(const QString &path) { return QFileInfo::exists(path); }

QString TShellLink::ExtractFileNameW(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // A path without any slash gives an empty name, not the path itself.
    return slash < 0 ? QString() : path.mid(slash + 1);
}

QString TShellLink::ChangeFileExtW(const QString &path, const QString &ext)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? path : path.left(dot) + ext;
}

QString TShellLink::IncludeTrailingBackslashWid(const QString &path)
{
    // An empty path stays empty rather than becoming "/".
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')))
        return path;
    return path + QLatin1Char('/');
}
