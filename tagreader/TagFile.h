// Read-only access to one media file, by offset, never past its end.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tagomat {

class TagFile {
public:
    TagFile() = default;
    ~TagFile();
    TagFile(const TagFile &) = delete;
    TagFile &operator=(const TagFile &) = delete;

    // Opens a regular file; anything else (directory, device, pipe) is refused, since a pipe
    // would block the caller and a device may never end.
    bool open(const std::string &path);
    std::uint64_t size() const { return size_; }

    // The bytes [offset, offset + length), cut at the end of the file (so possibly fewer).
    // The view stays valid until the next call.
    std::span<const std::uint8_t> view(std::uint64_t offset, std::size_t length);

    // Copies exactly length bytes at offset; false when the file holds fewer.
    bool read(std::uint64_t offset, std::size_t length, std::vector<std::uint8_t> &out);

private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
    // Frame headers are small and close together: one read fetches a block that serves several.
    std::vector<std::uint8_t> block_;
    std::uint64_t blockOffset_ = 0;
};

} // namespace tagomat
