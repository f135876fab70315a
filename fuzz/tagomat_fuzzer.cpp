// The tag reader's whole export over hostile bytes: the input becomes a file that is read with
// each extension and every identifier the reader treats in its own way.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

#include "Tagomat.h"

namespace {

const char *const kExtensions[] = {".mp3", ".wav", ".wma"};
const char *const kIdentifiers[] = {"TIT2", "TPE1", "TALB", "TRCK", "TYER", "COMM",
                                    "TCON", "APIC", "USLT", "SEEK", "TPUB", "TXXX"};

// An in-memory file (no disk traffic per input), reached through its /proc path.
int inputFile()
{
    static const int fd = [] {
        const int f = memfd_create("tagomat-fuzz", MFD_CLOEXEC);
        if (f < 0) {
            std::perror("memfd_create");
            std::abort();
        }
        return f;
    }();
    return fd;
}

void check(const char *result)
{
    // Never null; touch every byte so the sanitizers see a read past its end.
    if (!result)
        std::abort();
    volatile std::size_t length = std::char_traits<char>::length(result);
    (void)length;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const int fd = inputFile();
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
        std::abort();
    const std::string narrow = "/proc/self/fd/" + std::to_string(fd);
    const std::u16string path(narrow.begin(), narrow.end());
    for (const char *extension : kExtensions) {
        for (const char *identifier : kIdentifiers)
            check(_Tagomat(path.c_str(), identifier, extension));
    }
    return 0;
}
