// Damaged and hostile files: every size in them is held against the file, nothing is read outside
// a buffer, nothing is allocated beyond the file's size, and no walk runs for ever.
#include "TagTestCase.h"

#include <fstream>
#include <map>

#include <sys/resource.h>

using namespace tagtest;

namespace {

// Asked of every file in the loops below, so each test also tries identifiers the file has no
// frame or field for, such as TPUB or SEEK, and those must answer nothing.
const std::vector<std::string> kIdentifiers = {"TIT2", "TPE1", "TALB", "TRCK", "TYER", "COMM",
                                               "TCON", "APIC", "USLT", "SEEK", "TPUB"};
// Each file is read under all three extensions, so bytes of one kind also pass through the readers
// meant for the other kinds.
const std::vector<std::string> kExtensions = {".mp3", ".wav", ".wma"};

// ru_maxrss is a high-water mark for the whole process and never falls, so the difference of two
// calls shows only growth past the peak reached before the first one.
long peakRssKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Checks only the shape of each sequence. The lead byte fixes the length: 0xC3 gives 2, 0xE6 gives
// 3 and 0xF0 gives 4. Each following byte must be 10xxxxxx. A lone 0x80, or any byte from 0xF8 up,
// gives length 0 and fails. Overlong forms and encoded surrogates pass.
bool isValidUtf8(const std::string &s)
{
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        std::size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
        // Catches a sequence cut off by the end: for the bytes 41 E2, i is 1 and n is 3, and 1 + 3
        // > 2.
        if (n == 0 || i + n > s.size())
            return false;
        for (std::size_t k = 1; k < n; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        }
        i += n;
    }
    return true;
}

// Returns the bytes zero-filled up to size, or cut down to it. This lets a tiny tag sit at the
// front of a 1 KiB file whose header claims far more.
Bytes padTo(Bytes bytes, std::size_t size)
{
    bytes.resize(size, 0);
    return bytes;
}

// Every field differs from the ID3v2, RIFF and ASF values, so an answer such as "V1 title" shows
// that the reader fell back to the ID3v1 block.
Id3v1Fields v1Fields()
{
    Id3v1Fields f;
    f.title = ascii("V1 title");
    f.artist = ascii("V1 artist");
    f.album = ascii("V1 album");
    f.year = ascii("1999");
    f.comment = ascii("V1 comment");
    f.track = 2;
    f.genre = 17;
    return f;
}

// One file of each kind with every value the reader answers.
Bytes richMp3()
{
    // The frames mix encodings 1 (UTF-16 with a mark and an emoji), 0 (CP932 bytes) and 3 (UTF-8),
    // and add a comment and a 60-byte picture. They end in 20 zero bytes of padding. Audio and an
    // ID3v1 block follow, so cuts and corruptions land in every kind of structure.
    return cat({id3Tag(3, 0,
                       cat({frame23("TIT2", text(1, cat({raw({0xFF, 0xFE}), utf16le(u"Rich 🎵")}))),
                            frame23("TPE1", text(0, raw({0x93, 0xFA, 0x96, 0x7B}))),
                            frame23("TALB", text(3, utf8(u8"Älbum"))),
                            frame23("COMM", comment(0, "eng", zeros(1), ascii("Said"))),
                            frame23("APIC", cat({raw({0}), ascii("image/png"), zeros(2), filled(60, 0x89)})),
                            zeros(20)})),
                fakeAudio(200), id3v1(v1Fields())});
}

Bytes richWave()
{
    // The data chunk has an odd size of 33 bytes, and the INFO list after it holds title, artist
    // and comment sub-chunks.
    return riffWave(cat({fmtChunk(), dataChunk(33),
                         listInfo(cat({chunk("INAM", ascii("Wave title")), chunk("IART", ascii("Wave artist")),
                                       chunk("ICMT", ascii("Odd"))}))}));
}

Bytes richWma()
{
    return cat({asfHeader({asfContentDescription(u"WMA title", u"WMA author", u"", u"WMA comment", u""),
                           asfExtendedContentDescription({{u"WM/AlbumTitle", 0, asfString(u"WMA album")},
                                                          {u"WM/TrackNumber", 3, le32(9)}})}),
                fakeAudio(100)});
}

} // namespace

// Four sources cut to three sizes, plus two 127-byte files, give 14 files. Each is read under 3
// extensions and 11 identifiers: 462 reads, all of which must answer nothing.
TEST_F(TagReaderTest, TinyFilesGiveNoValue)
{
    // 0, 3 and 10 bytes of each kind of file, and an ID3v1 block one byte short.
    std::vector<std::pair<std::string, Bytes>> files;
    for (const auto &[kind, source] : std::vector<std::pair<std::string, Bytes>>{
             {"ID3v2", richMp3()}, {"RIFF", richWave()}, {"ASF", richWma()}, {"ID3v1", id3v1(v1Fields())}}) {
        // Every source is longer than 10 bytes, so the iterator range stays inside it. The 10-byte
        // cut of the ID3v2 file is a bare tag header with no frame.
        for (std::size_t size : {0u, 3u, 10u})
            files.emplace_back(kind + " cut to " + std::to_string(size), Bytes(source.begin(), source.begin() + size));
    }
    const Bytes block = id3v1(v1Fields());
    // One byte short of the 128-byte ID3v1 block, so a reader looking 128 bytes from the end must
    // not find the block.
    files.emplace_back("ID3v1 block of 127 bytes", Bytes(block.begin(), block.end() - 1));
    files.emplace_back("127 zero bytes", zeros(127));
    for (const auto &[name, file] : files) {
        for (const std::string &ext : kExtensions) {
            for (const std::string &id : kIdentifiers) {
                SCOPED_TRACE(name + ", " + ext + " " + id);
                EXPECT_EQ(read(file, id, ext), "");
            }
        }
    }
}

// Each case gives a size field more bytes than the file holds. The expected answer shows whether
// the reader bounds the size by the file and reads on, or gives up on that structure.
TEST_F(TagReaderTest, SizesPastTheEnd)
{
    const Bytes title = frame23("TIT2", text(0, ascii("Inside")));
    Bytes hugeFrame = frame23("TIT2", text(0, ascii("Cut")));
    hugeFrame[4] = 0x7F; // frame size 0x7F000004
    Bytes maskedFrame24 = frame24("TIT2", text(0, ascii("High bits")));
    maskedFrame24[4] = 0x80; // synchsafe byte with bit 7 set: the size grows past the tag
    const Bytes wave = richWave();
    // Overwrites bytes 4 to 7, the little-endian RIFF size right after the "RIFF" mark, in a copy
    // of the good wave.
    auto withRiffSize = [&](std::uint32_t size) {
        Bytes w = wave;
        const Bytes s = le32(size);
        std::copy(s.begin(), s.end(), w.begin() + 4);
        return w;
    };
    // The data chunk starts at 36 because the 12-byte RIFF header and the 24-byte fmt chunk come
    // first.
    auto withDataSize = [&](std::uint32_t size) {
        Bytes w = wave;
        const Bytes s = le32(size);
        std::copy(s.begin(), s.end(), w.begin() + 40); // "data" at 36, its size at 40
        return w;
    };
    // The LIST claims 0xFFFFFFF0 bytes, yet its title is still expected. A list size past the end
    // is cut back to the file, not rejected.
    const Bytes hugeList = riffWave(cat({fmtChunk(), dataChunk(10), ascii("LIST"), le32(0xFFFFFFF0u), ascii("INFO"),
                                         chunk("INAM", ascii("Listed"))}));
    // INAM claims 0x10000 bytes but only "Short" follows. The empty answer shows that an
    // overrunning sub-chunk yields nothing, not the five bytes that are present.
    const Bytes hugeSubChunk =
        riffWave(cat({fmtChunk(), dataChunk(10), listInfo(cat({ascii("INAM"), le32(0x10000), ascii("Short")}))}));
    Id3v1Fields v1 = v1Fields();
    // Tag sizes past the file are bounded and the frames inside are still read. A frame that
    // overruns its tag gives nothing, even when the file holds enough bytes. A RIFF size larger
    // than the file is tolerated, but one of 0 is not.
    expectAll({
        {"tag claiming 256 MiB in a 1 KiB file", padTo(cat({id3Header(3, 0, 0x0FFFFFFF), title}), 1024), "TIT2",
         "Inside"},
        {"tag claiming 256 MiB, absent frame", padTo(cat({id3Header(3, 0, 0x0FFFFFFF), title}), 1024), "TPE1", ""},
        {"unsynchronised tag claiming 256 MiB", padTo(cat({id3Header(3, 0x80, 0x0FFFFFFF), title}), 1024), "TIT2",
         "Inside"},
        {"size bytes with bit 7 set",
         padTo(cat({ascii("ID3"), raw({3, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}), title}), 1024), "TIT2", "Inside"},
        {"frame size past the end", cat({id3Tag(3, 0, hugeFrame), fakeAudio()}), "TIT2", ""},
        {"frame size past the end, ID3v1 answers", cat({id3Tag(3, 0, hugeFrame), fakeAudio(), id3v1(v1)}), "TIT2",
         "V1 title"},
        {"frame size past the tag, inside the file",
         cat({id3Tag(3, 0, cat({ascii("TIT2"), be32(500), be16(0), text(0, ascii("Spill"))})), fakeAudio(1000)}),
         "TIT2", ""},
        {"2.4 frame size with bit 7 set", cat({id3Tag(4, 0, cat({maskedFrame24, zeros(8)})), fakeAudio()}), "TIT2",
         ""},
        {"extended header claiming 4 GiB",
         cat({id3Tag(3, 0x40, cat({be32(0xFFFFFFFFu), be16(0), be32(0), title})), fakeAudio()}), "TIT2", ""},
        {"extended header cut off by the file", cat({id3Header(4, 0x40, 100), raw({0, 0})}), "TIT2", ""},
        {"RIFF size past the end", withRiffSize(static_cast<std::uint32_t>(wave.size() + (1 << 20))), "TIT2",
         "Wave title", ".wav"},
        {"RIFF header claiming 4 GiB", withRiffSize(0xFFFFFFFFu), "TIT2", "Wave title", ".wav"},
        {"RIFF size smaller than the header", withRiffSize(0), "TIT2", "", ".wav"},
        {"data chunk past the end", withDataSize(0x7FFFFFFF), "TIT2", "", ".wav"},
        {"data chunk claiming 4 GiB", withDataSize(0xFFFFFFFFu), "TIT2", "", ".wav"},
        {"LIST size past the end", hugeList, "TIT2", "Listed", ".wav"},
        {"sub-chunk past its list", hugeSubChunk, "TIT2", "", ".wav"},
        {"RIFF of 6 bytes", ascii("RIFF\x04\x00"), "TIT2", "", ".wav"},
    });
}

// The lambda lays out the 30-byte ASF header object: a 16-byte GUID, a 64-bit size, a 32-bit child
// count and two bytes, then the children. The sizes below are 30 plus what follows.
TEST_F(TagReaderTest, DamagedAsfHeaders)
{
    const Bytes description = asfContentDescription(u"Title", u"Author", u"", u"", u"");
    auto header = [](std::uint64_t size, std::uint32_t count, const Bytes &children) {
        return cat({asfHeaderGuid(), le64(size), le32(count), raw({1, 2}), children});
    };
    Bytes cutDescription = description;
    // Bytes 24 and 25 sit right after the 16-byte GUID and the 8-byte size. 0xFF then 0x7F make
    // the length 0x7FFF, 32 767 bytes.
    cutDescription[24] = 0xFF; // title length 0x??FF: past the object
    cutDescription[25] = 0x7F;
    // Claims 0xFFFF descriptors but holds one. TCON is still expected to give "Pop", so the walk
    // stops at the object's end instead of trusting the count.
    const Bytes hugeCount = asfObject(asfExtendedContentDescriptionGuid(),
                                      cat({le16(0xFFFF), le16(18), asfString(u"WM/Genre"), le16(0), le16(8),
                                           asfString(u"Pop")}));
    // A single descriptor whose name length of 0xFFFF runs past the object must give no value.
    const Bytes longName = asfObject(asfExtendedContentDescriptionGuid(),
                                     cat({le16(1), le16(0xFFFF), asfString(u"WM/Genre")}));
    // 30 + 24 + description covers the header, a padding object of GUID and size with no body, and
    // the description. That padding claiming 0 or 2^40 bytes must stop the walk before the title.
    expectAll({
        {"header size past the end", header(1u << 30, 1, description), "TIT2", "Title", ".wma"},
        {"header size 0", header(0, 1, description), "TIT2", "", ".wma"},
        {"child object of size 0",
         header(30 + 24 + description.size(), 2, cat({asfPaddingGuid(), le64(0), description})), "TIT2", "",
         ".wma"},
        {"child object larger than the header",
         header(30 + 24 + description.size(), 2, cat({asfPaddingGuid(), le64(1ull << 40), description})), "TIT2",
         "", ".wma"},
        {"title length past the object", header(30 + cutDescription.size(), 1, cutDescription), "TIT2", "", ".wma"},
        {"descriptor count past the object", header(30 + hugeCount.size(), 1, hugeCount), "TCON", "Pop", ".wma"},
        {"descriptor count past the object, absent name", header(30 + hugeCount.size(), 1, hugeCount), "TALB", "",
         ".wma"},
        {"name length past the object", header(30 + longName.size(), 1, longName), "TCON", "", ".wma"},
    });
}

TEST_F(TagReaderTest, LongWalksEnd)
{
    // 50 000 frames of size 0 before the title: each moves the walk on by its header.
    Bytes empties;
    const Bytes empty = frame23("TXXX", {});
    // 50 000 frames with a 10-byte header each put the title 500 000 bytes into the tag.
    for (int i = 0; i < 50000; ++i)
        empties.insert(empties.end(), empty.begin(), empty.end());
    expectAll({
        {"many empty frames", cat({id3Tag(3, 0, cat({empties, frame23("TIT2", text(0, ascii("Last")))})), fakeAudio()}),
         "TIT2", "Last"},
        {"unsynchronised tag of only FF 00", cat({id3Tag(3, 0x80, [] {
                                                      Bytes b;
                                                      // 4000 pairs make 8000 bytes. Once each FF 00 is
                                                      // read back as FF, 4000 bytes of 0xFF remain and
                                                      // hold no valid identifier, so TIT2 gives nothing.
                                                      for (int i = 0; i < 4000; ++i)
                                                          b.insert(b.end(), {0xFF, 0x00});
                                                      return b;
                                                  }()),
                                                  fakeAudio()}),
         "TIT2", ""},
    });
}

TEST_F(TagReaderTest, HugeClaimsAllocateNoMore)
{
    // A streamed WAVE: data size 0, 48 MiB of audio, then the INFO list. Written in pieces so that
    // the test itself never holds it.
    constexpr std::size_t kAudioBytes = 48u << 20;
    const std::string streamed = dir.path() + "/streamed.wav";
    {
        const Bytes list = listInfo(chunk("INAM", ascii("Streamed")));
        // The RIFF size counts "WAVE" (4), the fmt chunk, the data chunk's 8-byte header, the
        // audio and the list. It matches the file even though the data chunk itself claims 0
        // bytes.
        const Bytes head = cat({ascii("RIFF"), le32(static_cast<std::uint32_t>(4 + fmtChunk().size() + 8 + kAudioBytes + list.size())),
                                ascii("WAVE"), fmtChunk(), ascii("data"), le32(0)});
        std::ofstream out(streamed, std::ios::binary);
        out.write(reinterpret_cast<const char *>(head.data()), static_cast<std::streamsize>(head.size()));
        const std::vector<char> silence(1 << 20, 0);
        // 48 writes of 1 MiB; kAudioBytes is an exact multiple, so the loop ends at exactly 48
        // MiB.
        for (std::size_t written = 0; written < kAudioBytes; written += silence.size())
            out.write(silence.data(), static_cast<std::streamsize>(silence.size()));
        out.write(reinterpret_cast<const char *>(list.data()), static_cast<std::streamsize>(list.size()));
        // Stops the test if the file could not be fully written, rather than reading a short file.
        ASSERT_TRUE(out.good());
    }
    const std::string hugeTag =
        dir.write("huge.mp3", padTo(cat({id3Header(3, 0x80, 0x0FFFFFFF), frame23("TIT2", text(0, ascii("x")))}), 1024));
    const std::string hugeRiff = dir.write("huge.wav", [] {
        Bytes w = richWave();
        const Bytes s = le32(0xFFFFFFFFu);
        std::copy(s.begin(), s.end(), w.begin() + 4);
        return w;
    }());

    // Taken after all three files are written and the silence buffer is gone, so writing them is
    // not counted.
    const long before = peakRssKiB();
    // Three rounds over every identifier on both claiming files, so a buffer sized from a claim on
    // any read would raise the peak.
    for (int round = 0; round < 3; ++round) {
        for (const std::string &id : kIdentifiers) {
            library.read(hugeTag, id, ".mp3");
            library.read(hugeRiff, id, ".wav");
        }
    }
    EXPECT_EQ(library.read(streamed, "TIT2", ".wav"), "Streamed");
    // A buffer of a claimed size (256 MiB, 4 GiB) or of the whole audio would have shown up here.
    EXPECT_LT(peakRssKiB() - before, 24 * 1024);
}

// Every prefix of a good file answers either what the whole file answers or nothing: a cut frame,
// chunk or object never yields a partial or garbled value.
TEST_F(TagReaderTest, EveryTruncationAnswersWholeOrNothing)
{
    const std::vector<std::pair<std::string, Bytes>> sources = {{".mp3", richMp3()}, {".wav", richWave()},
                                                                {".wma", richWma()}};
    for (const auto &[ext, source] : sources) {
        std::map<std::string, std::string> whole;
        for (const std::string &id : kIdentifiers)
            whole[id] = read(source, id, ext);
        // Without a title in the whole file, every prefix would pass without testing anything.
        ASSERT_FALSE(whole["TIT2"].empty()) << ext;
        for (std::size_t size = 0; size < source.size(); ++size) {
            const Bytes cut(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(size));
            for (const std::string &id : kIdentifiers) {
                const std::string answer = read(cut, id, ext);
                // An empty answer always passes. Only a value that differs from the whole file's
                // answer fails, such as a title cut short by the end of the file.
                if (!answer.empty() && answer != whole[id])
                    ADD_FAILURE() << ext << " cut at " << size << ", " << id << ": \"" << answer << "\" vs \""
                                  << whole[id] << "\"";
            }
        }
    }
}

// Every byte of a good file set to 0x00, 0x7F, 0x80 and 0xFF in turn: the answers stay UTF-8.
TEST_F(TagReaderTest, CorruptedBytesStillGiveUtf8)
{
    const std::vector<std::pair<std::string, Bytes>> sources = {{".mp3", richMp3()}, {".wav", richWave()},
                                                                {".wma", richWma()}};
    for (const auto &[ext, source] : sources) {
        for (std::size_t at = 0; at < source.size(); ++at) {
            // 0x00 ends narrow strings, 0x7F is the last ASCII byte, and 0x80 and 0xFF can never
            // start a UTF-8 sequence. A reader that passed bytes through unconverted would fail
            // here.
            for (std::uint8_t value : {0x00, 0x7F, 0x80, 0xFF}) {
                Bytes bad = source;
                bad[at] = value;
                for (const char *id : {"TIT2", "TPE1", "COMM", "APIC"}) {
                    const std::string answer = read(bad, id, ext);
                    if (!isValidUtf8(answer))
                        ADD_FAILURE() << ext << " byte " << at << " = " << int(value) << ", " << id;
                }
            }
        }
    }
}
