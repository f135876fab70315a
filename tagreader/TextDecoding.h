// Text decoding of the tag reader: every value leaves the library as UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace tagomat {

using Bytes = std::span<const std::uint8_t>;

// A narrow text of a tag (ID3 encoding 0, ID3v1, RIFF INFO): CP932 when the bytes read as
// Japanese CP932, else Latin-1. Ends at the first zero byte.
std::string decodeAnsi(Bytes bytes);

// UTF-16 ending at its first zero unit. A leading byte-order mark decides the byte order and is
// dropped; without one, bigEndian decides. Surrogate pairs are kept, lone ones become U+FFFD.
std::string decodeUtf16(Bytes bytes, bool bigEndian);

// UTF-8 up to the first zero byte, checked: malformed bytes become U+FFFD.
std::string decodeUtf8(Bytes bytes);

// An ID3v2 text by its encoding byte: 0 (and unknown values) narrow, 1 UTF-16 (little-endian when
// unmarked), 2 UTF-16 big-endian, 3 UTF-8.
std::string decodeId3Text(std::uint8_t encoding, Bytes bytes);

// The caller's path (UTF-16) as the UTF-8 bytes the file system takes; nothing for a broken one.
std::optional<std::string> utf16PathToUtf8(const char16_t *path);

} // namespace tagomat
