// Desktop-entry links over hostile bytes: a link written for the target that
// was read names the same target again, as a program and as a folder; only
// what that kind of entry cannot hold is refused.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "shell/DesktopEntry.h"

namespace {

void require(bool ok)
{
    if (!ok)
        std::abort();
}

// What an entry can name: no U+0000 and no unpaired surrogate; a folder's
// file URL holds an absolute path; Exec= has escapes for tab, newline and
// carriage return only, and no other control character.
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
    bool ok = false;
    const QString target = DesktopEntry::linkTarget(bytes, &ok);
    if (!ok || target.isEmpty())
        return 0;
    for (const bool folder : {false, true}) {
        const QByteArray entry = DesktopEntry::make(target, QStringLiteral("n"), QString(), folder);
        require(entry.isEmpty() == !writable(target, folder));
        if (entry.isEmpty())
            continue;
        bool ok2 = false;
        require(DesktopEntry::linkTarget(entry, &ok2) == target);
        require(ok2);
    }
    return 0;
}
