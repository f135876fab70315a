/*
 * Builds byte images of tagged audio files for the tag reader tests: ID3v1 and ID3v2 tags and
 * frames, RIFF WAVE chunks and ASF header objects, and writes them into a temporary folder. Small
 * encoders for big- and little-endian integers, synchsafe integers and UTF-16 text are joined with
 * cat into larger structures. Each builder computes its own size field from the body it wraps, so
 * a caller only supplies contents. TempDir makes a fresh folder and deletes it, with everything
 * written into it, when it is destroyed.
 */
#include "TagFixtures.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace tagtest {

// Concatenates the parts in the order given; an empty list gives an empty result.
Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes ascii(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Each int keeps only its low 8 bits through the cast, so 0x1FF becomes 0xFF.
Bytes raw(std::initializer_list<int> bytes)
{
    Bytes out;
    for (int b : bytes)
        out.push_back(static_cast<std::uint8_t>(b));
    return out;
}

Bytes zeros(std::size_t count) { return Bytes(count, 0); }
Bytes filled(std::size_t count, std::uint8_t value) { return Bytes(count, value); }
// The be16, be24 and be32 encoders drop any bits above their width without warning; be24(0x012345)
// gives 01 23 45.
Bytes be16(std::uint32_t v) { return raw({int(v >> 8 & 0xFF), int(v & 0xFF)}); }
Bytes be24(std::uint32_t v) { return raw({int(v >> 16 & 0xFF), int(v >> 8 & 0xFF), int(v & 0xFF)}); }
Bytes be32(std::uint32_t v) { return raw({int(v >> 24), int(v >> 16 & 0xFF), int(v >> 8 & 0xFF), int(v & 0xFF)}); }
// Seven bits per byte with the top bit always clear, so values up to 2^28-1 fit; 200 gives 00 00
// 01 48, since 200 >> 7 is 1 and 200 & 0x7F is 0x48.
Bytes synchsafe32(std::uint32_t v)
{
    return raw({int(v >> 21 & 0x7F), int(v >> 14 & 0x7F), int(v >> 7 & 0x7F), int(v & 0x7F)});
}
Bytes le16(std::uint32_t v) { return raw({int(v & 0xFF), int(v >> 8 & 0xFF)}); }
Bytes le32(std::uint32_t v) { return raw({int(v & 0xFF), int(v >> 8 & 0xFF), int(v >> 16 & 0xFF), int(v >> 24)}); }
// The low 32 bits come first, each half little-endian.
Bytes le64(std::uint64_t v) { return cat({le32(std::uint32_t(v)), le32(std::uint32_t(v >> 32))}); }

// Code units are written as they are, with no byte-order mark and no terminator; surrogate pairs
// pass through unchanged.
Bytes utf16le(std::u16string_view text)
{
    Bytes out;
    for (char16_t u : text) {
        out.push_back(static_cast<std::uint8_t>(u & 0xFF));
        out.push_back(static_cast<std::uint8_t>(u >> 8));
    }
    return out;
}

Bytes utf16be(std::u16string_view text)
{
    Bytes out;
    for (char16_t u : text) {
        out.push_back(static_cast<std::uint8_t>(u >> 8));
        out.push_back(static_cast<std::uint8_t>(u & 0xFF));
    }
    return out;
}

Bytes utf8(std::u8string_view text) { return Bytes(text.begin(), text.end()); }

// The size is the synchsafe length of what follows the 10-byte header; the revision byte is always
// 0.
Bytes id3Header(int major, std::uint8_t flags, std::uint32_t size)
{
    return cat({ascii("ID3"), raw({major, 0, flags}), synchsafe32(size)});
}

// The size is taken from body as given, so body must already hold any extended header, padding or
// unsynchronised bytes.
Bytes id3Tag(int major, std::uint8_t flags, const Bytes &body)
{
    return cat({id3Header(major, flags, static_cast<std::uint32_t>(body.size())), body});
}

// Version 2.2 frames have a 3-byte id, a plain 24-bit size and no flags; the id length is not
// checked here.
Bytes frame22(std::string_view id, const Bytes &body)
{
    return cat({ascii(id), be24(static_cast<std::uint32_t>(body.size())), body});
}

Bytes frame23(std::string_view id, const Bytes &body, std::uint16_t flags)
{
    return cat({ascii(id), be32(static_cast<std::uint32_t>(body.size())), be16(flags), body});
}

// Same as frame23 except the size is synchsafe, as version 2.4 frames use.
Bytes frame24(std::string_view id, const Bytes &body, std::uint16_t flags)
{
    return cat({ascii(id), synchsafe32(static_cast<std::uint32_t>(body.size())), be16(flags), body});
}

// Only the encoding byte is added; any terminator must be part of bytes.
Bytes text(std::uint8_t encoding, const Bytes &bytes) { return cat({raw({encoding}), bytes}); }

// The description must carry its own terminator, since body follows it directly.
Bytes comment(std::uint8_t encoding, std::string_view language, const Bytes &description, const Bytes &body)
{
    return cat({raw({encoding}), ascii(language), description, body});
}

// Inserts 0x00 after each 0xFF that is followed by 0x00, by a byte of 0xE0 or above, or that ends
// the input: FF E0 becomes FF 00 E0, FF 00 becomes FF 00 00, while FF 41 is left alone.
Bytes unsynchronise(const Bytes &bytes)
{
    Bytes out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out.push_back(bytes[i]);
        if (bytes[i] == 0xFF && (i + 1 == bytes.size() || bytes[i + 1] == 0x00 || bytes[i + 1] >= 0xE0))
            out.push_back(0x00);
    }
    return out;
}

namespace {
// Pads with zeros to the width and throws when the value is longer; a value of exactly the width
// keeps no zero terminator.
Bytes field(const Bytes &value, std::size_t width)
{
    if (value.size() > width)
        throw std::invalid_argument("ID3v1 field too long");
    Bytes out = value;
    out.resize(width, 0);
    return out;
}
} // namespace

// The result is always 128 bytes: 3 + 30 + 30 + 30 + 4 + 30 + 1.
Bytes id3v1(const Id3v1Fields &f)
{
    Bytes commentField = field(f.comment, 30);
    // A track number makes a version 1.1 tag by overwriting comment bytes 28 and 29, so a comment
    // longer than 28 bytes loses its end; the cast keeps only the low 8 bits of the track.
    if (f.track >= 0) {
        commentField[28] = 0;
        commentField[29] = static_cast<std::uint8_t>(f.track);
    }
    return cat({ascii("TAG"), field(f.title, 30), field(f.artist, 30), field(f.album, 30), field(f.year, 4),
                commentField, raw({f.genre})});
}

// The size field counts the data only; odd-sized data gets a pad byte that the size does not
// include.
Bytes chunk(std::string_view id, const Bytes &data)
{
    Bytes out = cat({ascii(id), le32(static_cast<std::uint32_t>(data.size())), data});
    if (data.size() % 2)
        out.push_back(0);
    return out;
}

Bytes riffWave(const Bytes &chunks)
{
    // The 4 added to the size is for the WAVE tag, which the RIFF size covers along with the
    // chunks.
    return cat({ascii("RIFF"), le32(static_cast<std::uint32_t>(chunks.size() + 4)), ascii("WAVE"), chunks});
}

Bytes fmtChunk()
{
    // PCM, 1 channel, 8000 Hz, 16000 bytes/s, block align 2, 16 bits.
    return chunk("fmt ", cat({le16(1), le16(1), le32(8000), le32(16000), le16(2), le16(16)}));
}

Bytes dataChunk(std::size_t sampleBytes)
{
    // Byte i is i * 37 modulo 256, a repeating non-zero pattern.
    Bytes samples(sampleBytes);
    for (std::size_t i = 0; i < sampleBytes; ++i)
        samples[i] = static_cast<std::uint8_t>(i * 37);
    return chunk("data", samples);
}

Bytes listInfo(const Bytes &subChunks) { return chunk("LIST", cat({ascii("INFO"), subChunks})); }

// The 64-bit size counts the 16-byte GUID, the 8-byte size field and the body, so an empty body
// gives 24.
Bytes asfObject(const Bytes &guid, const Bytes &body)
{
    return cat({guid, le64(guid.size() + 8 + body.size()), body});
}

// GUIDs as stored: Data1 (32) little-endian, Data2 and Data3 (16) little-endian, Data4 as is.
Bytes asfHeaderGuid() // 75B22630-668E-11CF-A6D9-00AA0062CE6C
{
    return raw({0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C});
}
Bytes asfContentDescriptionGuid() // 75B22633-668E-11CF-A6D9-00AA0062CE6C
{
    return raw({0x33, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C});
}
Bytes asfExtendedContentDescriptionGuid() // D2D0A440-E307-11D2-97F0-00A0C95EA850
{
    return raw({0x40, 0xA4, 0xD0, 0xD2, 0x07, 0xE3, 0xD2, 0x11, 0x97, 0xF0, 0x00, 0xA0, 0xC9, 0x5E, 0xA8, 0x50});
}
Bytes asfPaddingGuid() // 1806D474-CADF-4509-A4BA-9AABCB96AAE8
{
    return raw({0x74, 0xD4, 0x06, 0x18, 0xDF, 0xCA, 0x09, 0x45, 0xA4, 0xBA, 0x9A, 0xAB, 0xCB, 0x96, 0xAA, 0xE8});
}

// The count written is the number of objects passed; their contents are not looked at.
Bytes asfHeader(std::initializer_list<Bytes> objects)
{
    Bytes children;
    for (const Bytes &o : objects)
        children.insert(children.end(), o.begin(), o.end());
    // Object count (32-bit), then the reserved bytes 0x01 0x02.
    return asfObject(asfHeaderGuid(), cat({le32(static_cast<std::uint32_t>(objects.size())), raw({1, 2}), children}));
}

// Adds a two-byte null terminator, so "ab" becomes 6 bytes.
Bytes asfString(std::u16string_view text) { return cat({utf16le(text), zeros(2)}); }

// Five 16-bit lengths come first, then the strings in the same order; an empty string gets length
// 0 and no terminator, while "Hi" gets length 6, which includes its terminator.
Bytes asfContentDescription(std::u16string_view title, std::u16string_view author, std::u16string_view copyright,
                            std::u16string_view description, std::u16string_view rating)
{
    Bytes lengths, strings;
    for (std::u16string_view s : {title, author, copyright, description, rating}) {
        const Bytes encoded = s.empty() ? Bytes{} : asfString(s);
        lengths = cat({lengths, le16(static_cast<std::uint32_t>(encoded.size()))});
        strings = cat({strings, encoded});
    }
    return asfObject(asfContentDescriptionGuid(), cat({lengths, strings}));
}

// Per descriptor: name length with its terminator, name, type, value length and value; the value
// bytes are taken as given, so the caller encodes them to suit the type.
Bytes asfExtendedContentDescription(const std::vector<AsfDescriptor> &descriptors)
{
    Bytes body = le16(static_cast<std::uint32_t>(descriptors.size()));
    for (const AsfDescriptor &d : descriptors) {
        const Bytes name = asfString(d.name);
        body = cat({body, le16(static_cast<std::uint32_t>(name.size())), name, le16(d.type),
                    le16(static_cast<std::uint32_t>(d.value.size())), d.value});
    }
    return asfObject(asfExtendedContentDescriptionGuid(), body);
}

// Uses TMPDIR when it is set and not empty, otherwise /tmp; mkdtemp fills in the X's and creates
// the folder, and a failure throws.
TempDir::TempDir()
{
    const char *base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/tagreader-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir()
{
    // The error_code overload keeps the destructor from throwing; a folder that cannot be removed
    // is left behind.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::write(const std::string &name, const Bytes &bytes) const
{
    const std::string file = path_ + "/" + name;
    // An existing file of the same name is truncated; a failed open or write leaves the stream
    // bad, and the check below throws.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + file);
    return file;
}

Bytes fakeAudio(std::size_t size)
{
    // MPEG-1 Layer III frame header (128 kbit/s, 44.1 kHz) followed by filler.
    Bytes out = raw({0xFF, 0xFB, 0x90, 0x64});
    // A size below 4 cuts into the frame header itself.
    out.resize(size, 0x55);
    return out;
}

} // namespace tagtest
