/*
 * Gives read-only access to one regular file, whose size is fixed by fstat when it is opened; open
 * must succeed before anything else works. view answers small reads from one cached block of at
 * least 4096 bytes and refills that block whenever a request falls outside it. read copies an
 * exact range into the caller's vector.
 */
#include "TagFile.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tagomat {
namespace {

constexpr std::size_t kBlockSize = 4096;

// Reads up to length bytes; fewer only at the end of the file or on an error.
std::size_t readFully(int fd, std::uint64_t offset, std::size_t length, std::uint8_t *out)
{
    std::size_t done = 0;
    while (done < length) {
        // pread leaves the file position alone, so view and read can interleave without seeking.
        const ssize_t got = ::pread(fd, out + done, length - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        // A result of 0 means end of file; any other error ends with a short count.
        if (got <= 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

} // namespace

TagFile::~TagFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool TagFile::open(const std::string &path)
{
    // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below anyway.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd_ < 0)
        return false;
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
        ::close(fd_);
        // Reset so the destructor does not close the descriptor a second time.
        fd_ = -1;
        return false;
    }
    size_ = static_cast<std::uint64_t>(st.st_size);
    return true;
}

std::span<const std::uint8_t> TagFile::view(std::uint64_t offset, std::size_t length)
{
    if (fd_ < 0 || offset >= size_)
        return {};
    length = static_cast<std::size_t>(std::min<std::uint64_t>(length, size_ - offset));
    if (offset >= blockOffset_ && offset + length <= blockOffset_ + block_.size())
        return {block_.data() + (offset - blockOffset_), length};
    // For example, offset 10000 of a 12000-byte file asking for 14 bytes gives max(14, 4096) =
    // 4096, cut to the 2000 bytes left.
    const std::size_t wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(std::max(length, kBlockSize), size_ - offset));
    block_.resize(wanted);
    // The block is shrunk to what was actually read, so bytes past a short read are never served
    // as file data.
    block_.resize(readFully(fd_, offset, wanted, block_.data()));
    blockOffset_ = offset;
    return {block_.data(), std::min(length, block_.size())};
}

bool TagFile::read(std::uint64_t offset, std::size_t length, std::vector<std::uint8_t> &out)
{
    out.clear();
    // The check is written as a difference, so offset + length cannot overflow.
    if (fd_ < 0 || offset > size_ || length > size_ - offset)
        return false;
    out.resize(length);
    if (readFully(fd_, offset, length, out.data()) != length) {
        out.clear();
        return false;
    }
    return true;
}

} // namespace tagomat
