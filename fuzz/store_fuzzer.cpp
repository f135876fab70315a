// The settings store file, path-list files, M3U lists and desktop-entry
// links over hostile bytes. Whatever parses must come back unchanged after
// one round of writing and reading again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "PathList.h"
#include "options/M3uFile.h"
#include "platform/RegFileStore.h"
#include "platform/TextDecode.h"
#include "shell/DesktopEntry.h"

namespace {

void require(bool ok)
{
    if (!ok)
        std::abort();
}

// What a desktop entry can name: no U+0000 and no unpaired surrogate; a
// folder's file URL holds an absolute path; Exec= has escapes for tab,
// newline and carriage return only, and no other control character.
bool writable(const QString &target, bool folder)
{
    if (!target.isValidUtf16() || target.contains(QChar(0)))
        return false;
    if (folder)
        return target.startsWith(QLatin1Char('/'));
    for (const QChar c : target) {
        const char16_t u = c.unicode();
        if ((u < 0x20 || u == 0x7f) && u != u'\t' && u != u'\n' && u != u'\r')
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString root = QStringLiteral("HKEY_CURRENT_USER");

    if (const auto tree = horalux::platform::RegTree::parse(bytes, root)) {
        const QByteArray once = tree->serialize(root);
        const auto again = horalux::platform::RegTree::parse(once, root);
        require(again.has_value());
        require(again->serialize(root) == once);
    }

    const QStringList paths = PathList::parse(bytes);
    require(PathList::parse(PathList::format(paths)) == paths);

    // An M3U's entries are all paths under the root, whatever the lines hold.
    for (const bool utf8Only : {false, true})
        for (const QString &entry : M3uFile::parse(bytes, QStringLiteral("/m"), utf8Only))
            require(entry.startsWith(QLatin1Char('/')));

    bool ok = false;
    const QString target = DesktopEntry::linkTarget(bytes, &ok);
    if (ok && !target.isEmpty()) {
        // A link written for what was read names the same target again, as a
        // program and as a folder; only what that kind of entry cannot hold
        // is refused.
        for (const bool folder : {false, true}) {
            const QByteArray entry = DesktopEntry::make(target, QStringLiteral("n"), QString(), folder);
            require(entry.isEmpty() == !writable(target, folder));
            if (entry.isEmpty())
                continue;
            bool ok2 = false;
            require(DesktopEntry::linkTarget(entry, &ok2) == target);
            require(ok2);
        }
    }

    (void)horalux::platform::decodeUtf8OrCp932(bytes);
    return 0;
}
