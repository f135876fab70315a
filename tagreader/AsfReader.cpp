#include "AsfReader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

#include "Identifiers.h"
#include "TagFile.h"
#include "TextDecoding.h"

namespace tagomat {
namespace {

using Guid = std::array<std::uint8_t, 16>;

// GUIDs as stored: the first three fields little-endian.
constexpr Guid kHeaderObject{0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                             0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C}; // 75B22630-668E-11CF-A6D9-00AA0062CE6C
constexpr Guid kContentDescription{0x33, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                   0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C}; // 75B22633-...
constexpr Guid kExtendedContentDescription{0x40, 0xA4, 0xD0, 0xD2, 0x07, 0xE3, 0xD2, 0x11,
                                           0x97, 0xF0, 0x00, 0xA0, 0xC9, 0x5E, 0xA8, 0x50}; // D2D0A440-E307-11D2-97F0-00A0C95EA850

constexpr std::size_t kObjectHeaderSize = 24; // GUID + 64-bit size
constexpr std::size_t kHeaderObjectSize = 30; // + object count (32) + two reserved bytes

std::uint64_t littleEndian(Bytes b)
{
    std::uint64_t v = 0;
    for (std::size_t i = b.size(); i-- > 0;)
        v = (v << 8) | b[i];
    return v;
}

bool isGuid(Bytes b, const Guid &guid)
{
    return b.size() >= guid.size() && std::memcmp(b.data(), guid.data(), guid.size()) == 0;
}

enum DataType : std::uint16_t { kString = 0, kBinary = 1, kBool = 2, kDword = 3, kQword = 4, kWord = 5, kGuid = 6 };

// Formats a value as the Windows Media runtime's callers did: DWORD by its low 16 bits, QWORD by
// its low 32 bits as a signed number, binary data and GUIDs not at all.
std::string formatValue(std::uint16_t type, Bytes value)
{
    switch (type) {
    case kString:
        return decodeUtf16(value, false);
    case kBool:
        if (value.size() < 2) // 4 bytes here, 2 in the metadata objects
            return {};
        return littleEndian(value.first(std::min<std::size_t>(value.size(), 4))) != 0 ? "1" : "0";
    case kDword:
        if (value.size() < 4)
            return {};
        return std::to_string(littleEndian(value.first(4)) & 0xFFFF);
    case kQword:
        if (value.size() < 8)
            return {};
        return std::to_string(static_cast<std::int32_t>(static_cast<std::uint32_t>(littleEndian(value.first(8)))));
    case kWord:
        if (value.size() < 2)
            return {};
        return std::to_string(littleEndian(value.first(2)));
    default:
        return {};
    }
}

// Content Description: five 16-bit lengths, then Title, Author, Copyright, Description, Rating.
std::optional<std::string> contentDescriptionValue(Bytes body, std::string_view name)
{
    static constexpr std::array<std::string_view, 5> kNames{"Title", "Author", "Copyright", "Description", "Rating"};
    if (body.size() < 10)
        return std::nullopt;
    std::size_t at = 10;
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        const std::size_t length = static_cast<std::size_t>(littleEndian(body.subspan(i * 2, 2)));
        if (at + length > body.size())
            return std::nullopt;
        if (kNames[i] == name)
            return length ? std::optional<std::string>(decodeUtf16(body.subspan(at, length), false)) : std::nullopt;
        at += length;
    }
    return std::nullopt;
}

// Extended Content Description: a 16-bit count of descriptors, each a 16-bit name length, the
// UTF-16 name, a 16-bit type, a 16-bit value length and the value.
std::optional<std::string> extendedValue(Bytes body, std::string_view name)
{
    if (body.size() < 2)
        return std::nullopt;
    const std::size_t count = static_cast<std::size_t>(littleEndian(body.first(2)));
    std::size_t at = 2;
    for (std::size_t i = 0; i < count; ++i) {
        if (at + 2 > body.size())
            return std::nullopt;
        const std::size_t nameLength = static_cast<std::size_t>(littleEndian(body.subspan(at, 2)));
        at += 2;
        if (at + nameLength + 4 > body.size())
            return std::nullopt;
        const std::string descriptorName = decodeUtf16(body.subspan(at, nameLength), false);
        at += nameLength;
        const auto type = static_cast<std::uint16_t>(littleEndian(body.subspan(at, 2)));
        const std::size_t valueLength = static_cast<std::size_t>(littleEndian(body.subspan(at + 2, 2)));
        at += 4;
        if (at + valueLength > body.size())
            return std::nullopt;
        if (descriptorName == name)
            return formatValue(type, body.subspan(at, valueLength));
        at += valueLength;
    }
    return std::nullopt;
}

} // namespace

std::string readAsfAttribute(TagFile &file, std::string_view requested)
{
    const std::string_view attribute = asfAttribute(requested);
    if (attribute.empty())
        return {};

    const Bytes header = file.view(0, kHeaderObjectSize);
    if (header.size() < kHeaderObjectSize || !isGuid(header, kHeaderObject))
        return {};
    const std::uint64_t headerEnd = std::min(littleEndian(header.subspan(16, 8)), file.size());

    // Only the two description objects are read; every other header object is stepped over.
    std::vector<std::uint8_t> description;
    std::vector<std::uint8_t> extended;
    std::uint64_t at = kHeaderObjectSize;
    while (at + kObjectHeaderSize <= headerEnd) {
        const Bytes object = file.view(at, kObjectHeaderSize);
        if (object.size() < kObjectHeaderSize)
            break;
        const std::uint64_t size = littleEndian(object.subspan(16, 8));
        // An object smaller than its own header or past the header's end is damage: stop there.
        if (size < kObjectHeaderSize || size > headerEnd - at)
            break;
        std::vector<std::uint8_t> *target = nullptr;
        if (isGuid(object, kContentDescription))
            target = &description;
        else if (isGuid(object, kExtendedContentDescription))
            target = &extended;
        if (target && target->empty() &&
            !file.read(at + kObjectHeaderSize, static_cast<std::size_t>(size - kObjectHeaderSize), *target))
            break;
        at += size;
    }

    auto lookup = [&](std::string_view name) -> std::optional<std::string> {
        if (auto value = contentDescriptionValue(description, name))
            return value;
        return extendedValue(extended, name);
    };
    std::optional<std::string> value = lookup(attribute);
    // Older files keep the track only as WM/TrackNumber.
    if (!value && attribute == "WM/Track")
        value = lookup("WM/TrackNumber");
    return value.value_or(std::string());
}

} // namespace tagomat
