#include "platform/AtomicFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace horalux::platform {

namespace {

// mkostemp's six characters: letters and digits.
constexpr qsizetype kTempSuffixLength = 6;

bool writeAll(int fd, const char *data, qsizetype size)
{
    qsizetype done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size_t(size - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += n;
    }
    return true;
}

void syncFolder(const QByteArray &folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd); // makes the rename itself durable; failure only weakens that
        ::close(fd);
    }
}

bool isTempName(const char *name, const QByteArray &prefix)
{
    const QByteArray n(name);
    if (n.size() != prefix.size() + kTempSuffixLength || !n.startsWith(prefix))
        return false;
    for (qsizetype i = prefix.size(); i < n.size(); ++i) {
        const char c = n[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

// A save killed between creating its temporary file and the rename leaves
// that file behind, and nothing else ever removes it: each save clears the
// ones of its target. A save in progress holds a lock on its temporary file
// (released by the kernel when its process dies), so only orphans go.
void removeOrphanedTemps(const QByteArray &folder, const QByteArray &prefix)
{
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return;
    const int dirFd = ::dirfd(dir);
    while (const dirent *entry = ::readdir(dir)) {
        if (!isTempName(entry->d_name, prefix))
            continue;
        // Another user's file in a shared folder is not ours to remove.
        struct stat named {};
        if (::fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode) ||
            named.st_uid != ::geteuid())
            continue;
        // Opened for writing: NFS grants an exclusive lock only then.
        const int fd = ::openat(dirFd, entry->d_name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        // Locked: a live save. And the name must still be the file we hold,
        // its save may have renamed it in between.
        struct stat opened {};
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 &&
            ::fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == opened.st_dev &&
            named.st_ino == opened.st_ino)
            ::unlinkat(dirFd, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

enum class Outcome { Written, Failed, TempLost };

Outcome writeOnce(const QByteArray &target, const QByteArray &folder, const QByteArray &prefix, const QByteArray &data,
                  mode_t mode, const std::function<bool()> &beforeRename)
{
    QByteArray temp = folder + '/' + prefix + QByteArray(kTempSuffixLength, 'X');
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC); // created 0600
    if (fd < 0)
        return Outcome::Failed;
    // Held until after the rename: tells other saves this file is not an orphan.
    // Where the file system has no locks, orphans simply stay.
    ::flock(fd, LOCK_EX);
    bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, data.constData(), data.size()) && ::fsync(fd) == 0;
    if (ok && beforeRename)
        ok = beforeRename();
    int renameError = 0;
    if (ok && ::rename(temp.constData(), target.constData()) != 0) {
        renameError = errno;
        ok = false;
    }
    if (!ok)
        ::unlink(temp.constData());
    ::close(fd); // the data is on disk (fsync); close has nothing left to report
    if (!ok)
        return renameError == ENOENT ? Outcome::TempLost : Outcome::Failed;
    return Outcome::Written;
}

} // namespace

bool writeFileAtomically(const QString &path, const QByteArray &data, mode_t mode, const std::function<bool()> &beforeRename)
{
    const QFileInfo info(path);
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    const QByteArray prefix = '.' + QFile::encodeName(info.fileName()) + '.';

    removeOrphanedTemps(folder, prefix);
    // Another save may take our file for an orphan in the moment between its
    // creation and its lock; the save then starts over.
    for (int attempt = 0; attempt < 3; ++attempt) {
        switch (writeOnce(target, folder, prefix, data, mode, beforeRename)) {
        case Outcome::Written:
            syncFolder(folder);
            return true;
        case Outcome::Failed:
            return false;
        case Outcome::TempLost:
            continue;
        }
    }
    return false;
}

} // namespace horalux::platform
