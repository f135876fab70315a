// The settings store file, path-list files and desktop-entry links over
// hostile bytes. Whatever parses must come back unchanged after one round of
// writing and reading again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "PathList.h"
#include "platform/RegFileStore.h"
#include "platform/TextDecode.h"
#include "shell/DesktopEntry.h"

namespace {

void require(bool ok)
{
    if (!ok)
        std::abort();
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

    bool ok = false;
    const QString target = DesktopEntry::linkTarget(bytes, &ok);
    if (ok && !target.isEmpty() && !target.contains(QLatin1Char('\0'))) {
        // A link written for what was read names the same program again.
        bool ok2 = false;
        require(DesktopEntry::linkTarget(DesktopEntry::make(target, QStringLiteral("n"), QString(), false), &ok2) == target);
        require(ok2);
    }

    (void)horalux::platform::decodeUtf8OrCp932(bytes);
    return 0;
}
