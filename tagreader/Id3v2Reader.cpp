#include "Id3v2Reader.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "Identifiers.h"
#include "TagFile.h"
#include "TextDecoding.h"

namespace tagomat {
namespace {

// 7 bits per byte, most significant first. Bit 7 is not masked: a damaged size only grows, and
// every size is held against the file anyway.
std::uint64_t synchsafe(Bytes b)
{
    return (std::uint64_t{b[0]} << 21) + (std::uint64_t{b[1]} << 14) + (std::uint64_t{b[2]} << 7) + b[3];
}

std::uint64_t bigEndian(Bytes b)
{
    std::uint64_t v = 0;
    for (std::uint8_t x : b)
        v = (v << 8) | x;
    return v;
}

// Undoes the unsynchronisation scheme: every 0xFF 0x00 was a lone 0xFF.
std::vector<std::uint8_t> resynchronise(Bytes in)
{
    std::vector<std::uint8_t> out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        out.push_back(in[i]);
        if (in[i] == 0xFF && i + 1 < in.size() && in[i + 1] == 0x00)
            ++i;
    }
    return out;
}

// The frames of a tag, either straight from the file (walked by offset, so a big picture is
// stepped over without being read) or from memory after resynchronising the whole tag.
class TagBody {
public:
    TagBody(TagFile &file, std::uint64_t base, std::uint64_t length) : file_(&file), base_(base), length_(length) {}
    explicit TagBody(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)), length_(bytes_.size()) {}

    std::uint64_t length() const { return length_; }

    Bytes view(std::uint64_t pos, std::size_t count)
    {
        if (pos >= length_)
            return {};
        count = static_cast<std::size_t>(std::min<std::uint64_t>(count, length_ - pos));
        if (file_)
            return file_->view(base_ + pos, count);
        return Bytes(bytes_).subspan(static_cast<std::size_t>(pos), count);
    }

private:
    TagFile *file_ = nullptr;
    std::uint64_t base_ = 0;
    std::vector<std::uint8_t> bytes_;
    std::uint64_t length_ = 0;
};

struct Layout {
    int major;
    std::size_t idLength;     // 3 in version 2.2, else 4
    std::size_t headerLength; // 6 in version 2.2, else 10
};

struct Frame {
    std::uint64_t pos = 0;
    std::uint64_t size = 0; // body size, without the header
    std::uint8_t formatFlags = 0;
};

std::optional<Frame> findFrame(TagBody &body, const Layout &layout, std::string_view id)
{
    if (id.size() != layout.idLength)
        return std::nullopt;
    const std::uint64_t n = body.length();
    std::uint64_t p = 0;
    while (p + layout.idLength <= n) {
        const Bytes header = body.view(p, layout.headerLength);
        // The zero bytes of the padding after the last frame are no identifier: the search ends there.
        if (header.size() < layout.idLength || !isValidIdentifier(header.first(layout.idLength)))
            return std::nullopt;
        if (header.size() < layout.headerLength)
            return std::nullopt;
        Frame frame;
        frame.pos = p;
        switch (layout.major) {
        case 2: frame.size = bigEndian(header.subspan(3, 3)); break;
        case 3: frame.size = bigEndian(header.subspan(4, 4)); break;
        default: frame.size = synchsafe(header.subspan(4, 4)); break;
        }
        if (layout.major >= 3)
            frame.formatFlags = header[9];
        if (std::equal(id.begin(), id.end(), header.begin()))
            return frame;
        // Never stuck: even a frame of size 0 moves the walk on by its header.
        p += layout.headerLength + frame.size;
    }
    return std::nullopt;
}

// COMM and USLT: encoding byte, 3-byte language, a description ended by a zero character of the
// frame's encoding, then the text. The description is skipped in every encoding: the old rule
// kept a UTF-16 description as the text, so a comment answered its own caption (a fault we fix;
// the README's tag reader notes say so).
std::optional<Bytes> skipLanguageAndDescription(std::uint8_t encoding, Bytes body)
{
    if (body.size() < 3)
        return std::nullopt;
    const Bytes rest = body.subspan(3);
    if (encoding == 1 || encoding == 2) {
        for (std::size_t i = 0; i + 1 < rest.size(); i += 2) {
            if (rest[i] == 0 && rest[i + 1] == 0)
                return rest.subspan(i + 2);
        }
        return std::nullopt;
    }
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == 0)
            return rest.subspan(i + 1);
    }
    return std::nullopt;
}

} // namespace

std::string readId3v2(TagFile &file, std::string_view requested)
{
    const Bytes head = file.view(0, 14);
    if (head.size() < 10)
        return {};
    const int major = head[3];
    const std::uint8_t flags = head[5];
    // Versions 2.0, 2.1 and anything after 2.4 are laid out differently or not at all.
    if (major < 2 || major > 4)
        return {};
    const std::uint64_t tagSize = synchsafe(head.subspan(6, 4));
    std::uint64_t extendedSize = 0;
    if (major >= 3 && (flags & 0x40)) {
        if (head.size() < 14)
            return {};
        // Version 2.3 counts the extended header without its own size field, 2.4 with it.
        extendedSize = synchsafe(head.subspan(10, 4)) + (major == 3 ? 4 : 0);
    }
    // The extended header is part of the tag size; one claiming more than the tag is damage.
    if (extendedSize > tagSize)
        return {};
    const std::uint64_t start = 10 + extendedSize;
    if (start >= file.size())
        return {};
    const std::uint64_t length = std::min(tagSize - extendedSize, file.size() - start);

    const Layout layout{major, major == 2 ? 3u : 4u, major == 2 ? 6u : 10u};
    std::string_view target = requested;
    if (major == 2)
        target = id3v22Identifier(requested);
    else if (major == 4 && requested == "TYER")
        target = "TDRC";

    // Versions 2.2 and 2.3 unsynchronise the whole tag, frame headers included; 2.4 only the frame
    // bodies, whose sizes count the unsynchronised bytes.
    const bool tagUnsynchronised = (flags & 0x80) != 0;
    std::optional<TagBody> body;
    if (tagUnsynchronised && major < 4) {
        std::vector<std::uint8_t> raw;
        if (!file.read(start, static_cast<std::size_t>(length), raw))
            return {};
        body.emplace(resynchronise(raw));
    } else {
        body.emplace(file, start, length);
    }

    const std::optional<Frame> frame = findFrame(*body, layout, target);
    if (!frame)
        return {};
    if (major == 4 && (requested == "SEEK" || requested == "3DI"))
        return "1";
    // A frame holding no more than its encoding byte has no text.
    if (frame->size <= 1)
        return {};
    const std::uint64_t textLength = frame->size - 1;
    if (textLength >= body->length())
        return {};
    // A frame running past the end of the tag (or of the file) is damaged.
    if (frame->pos + layout.headerLength + frame->size > body->length())
        return {};
    if (requested == "APIC")
        return std::to_string(textLength);

    std::size_t prefix = 0;
    bool frameUnsynchronised = false;
    if (major == 3) {
        // Compressed or encrypted bodies are not text; a group id byte precedes the data.
        if (frame->formatFlags & 0xC0)
            return {};
        prefix = (frame->formatFlags & 0x20) ? 1 : 0;
    } else if (major == 4) {
        if (frame->formatFlags & 0x0C)
            return {};
        prefix = ((frame->formatFlags & 0x40) ? 1 : 0) + ((frame->formatFlags & 0x01) ? 4 : 0);
        frameUnsynchronised = tagUnsynchronised || (frame->formatFlags & 0x02);
    }
    const Bytes view = body->view(frame->pos + layout.headerLength, static_cast<std::size_t>(frame->size));
    if (view.size() != frame->size || prefix >= view.size())
        return {};
    std::vector<std::uint8_t> data(view.begin() + static_cast<std::ptrdiff_t>(prefix), view.end());
    if (frameUnsynchronised)
        data = resynchronise(data);
    if (data.empty())
        return {};

    const std::uint8_t encoding = data[0];
    Bytes text = Bytes(data).subspan(1);
    if (requested == "COMM" || requested == "USLT") {
        const std::optional<Bytes> skipped = skipLanguageAndDescription(encoding, text);
        if (!skipped)
            return {};
        text = *skipped;
    }
    return decodeId3Text(encoding, text);
}

} // namespace tagomat
