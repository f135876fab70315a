// Builders for the byte layouts the tag reader reads. Each builder writes exactly the fields the
// format defines, in order, so a test shows the bytes it means.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace tagtest {

using Bytes = std::vector<std::uint8_t>;

Bytes cat(std::initializer_list<Bytes> parts);
Bytes ascii(std::string_view text);                 // the characters as they stand, no terminator
Bytes raw(std::initializer_list<int> bytes);
Bytes zeros(std::size_t count);
Bytes filled(std::size_t count, std::uint8_t value);
Bytes be16(std::uint32_t v);
Bytes be24(std::uint32_t v);
Bytes be32(std::uint32_t v);
Bytes synchsafe32(std::uint32_t v);
Bytes le16(std::uint32_t v);
Bytes le32(std::uint32_t v);
Bytes le64(std::uint64_t v);
Bytes utf16le(std::u16string_view text);            // no mark, no terminator
Bytes utf16be(std::u16string_view text);
Bytes utf8(std::u8string_view text);

// ID3v2 -------------------------------------------------------------------------------------
// Tag header: "ID3", major, revision 0, flags, synchsafe size of everything after the header.
Bytes id3Header(int major, std::uint8_t flags, std::uint32_t size);
// A whole tag: header + body, the size taken from the body.
Bytes id3Tag(int major, std::uint8_t flags, const Bytes &body);
// Frames: id, size (2.2: 24-bit; 2.3: 32-bit; 2.4: synchsafe), flags (not in 2.2), body.
Bytes frame22(std::string_view id, const Bytes &body);
Bytes frame23(std::string_view id, const Bytes &body, std::uint16_t flags = 0);
Bytes frame24(std::string_view id, const Bytes &body, std::uint16_t flags = 0);
// A text frame body: encoding byte + text.
Bytes text(std::uint8_t encoding, const Bytes &bytes);
// COMM/USLT body: encoding byte, language, description, text (description and text already
// encoded, terminator included in description).
Bytes comment(std::uint8_t encoding, std::string_view language, const Bytes &description, const Bytes &text);
// The unsynchronisation scheme: a zero byte after every 0xFF that precedes 0x00 or 0xE0-0xFF (and
// after a final 0xFF).
Bytes unsynchronise(const Bytes &bytes);

// ID3v1 -------------------------------------------------------------------------------------
struct Id3v1Fields {
    Bytes title, artist, album, year, comment; // padded with zeros to their width
    int track = -1;                            // ID3v1.1 track in byte 126 (byte 125 zero) when >= 0
    std::uint8_t genre = 255;
};
Bytes id3v1(const Id3v1Fields &fields);

// RIFF --------------------------------------------------------------------------------------
// A chunk: id, 32-bit little-endian size, data, pad byte when the size is odd.
Bytes chunk(std::string_view id, const Bytes &data);
// "RIFF", size of what follows, "WAVE", then the chunks.
Bytes riffWave(const Bytes &chunks);
// A 16-byte PCM fmt chunk and a data chunk with a few samples.
Bytes fmtChunk();
Bytes dataChunk(std::size_t sampleBytes);
// LIST INFO with the given sub-chunks.
Bytes listInfo(const Bytes &subChunks);

// ASF ---------------------------------------------------------------------------------------
// An ASF object: GUID, 64-bit size, body.
Bytes asfObject(const Bytes &guid, const Bytes &body);
Bytes asfHeaderGuid();
Bytes asfContentDescriptionGuid();
Bytes asfExtendedContentDescriptionGuid();
Bytes asfPaddingGuid();
// Header object with the given child objects (count and the two reserved bytes filled in).
Bytes asfHeader(std::initializer_list<Bytes> objects);
// Content Description: Title, Author, Copyright, Description, Rating (UTF-16LE, zero-terminated
// when not empty).
Bytes asfContentDescription(std::u16string_view title, std::u16string_view author, std::u16string_view copyright,
                            std::u16string_view description, std::u16string_view rating);
struct AsfDescriptor {
    std::u16string name;
    std::uint16_t type; // 0 string, 1 binary, 2 bool, 3 dword, 4 qword, 5 word, 6 guid
    Bytes value;
};
Bytes asfExtendedContentDescription(const std::vector<AsfDescriptor> &descriptors);
Bytes asfString(std::u16string_view text); // UTF-16LE with its terminator

// Files -------------------------------------------------------------------------------------
// A scratch folder removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &path() const { return path_; }
    std::string write(const std::string &name, const Bytes &bytes) const;

private:
    std::string path_;
};

// A few MPEG audio frame bytes, to stand for the music after a tag.
Bytes fakeAudio(std::size_t size = 417);

} // namespace tagtest
