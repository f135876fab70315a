// ID3v1 blocks, RIFF INFO lists and ASF headers through the library.
#include "TagTestCase.h"

using namespace tagtest;

namespace {

// An ID3v1.1 block whose title keeps three trailing spaces that must come back unchanged, with
// track 7 and genre 255.
Id3v1Fields sampleV1()
{
    Id3v1Fields f;
    f.title = ascii("Title with spaces   ");
    f.artist = ascii("Artist");
    f.album = ascii("Album");
    f.year = ascii("1987");
    f.comment = ascii("Comment");
    f.track = 7;
    f.genre = 255;
    return f;
}

// The block goes after the audio because the last 128 bytes of the file are where the reader
// looks, as the row with the block in front shows.
Bytes mp3WithV1(const Id3v1Fields &f) { return cat({fakeAudio(), id3v1(f)}); }

} // namespace

TEST_F(TagReaderTest, Id3v1Fields)
{
    const Bytes file = mp3WithV1(sampleV1());
    Id3v1Fields full = sampleV1();
    // 30 letters fill the title field, leaving no zero byte to end it.
    full.title = ascii(std::string(30, 'T'));
    Id3v1Fields v10 = sampleV1();
    v10.track = -1;
    // Track -1 writes no track byte, so a 30-letter comment runs through bytes 125 and 126 and
    // must come back whole.
    v10.comment = ascii(std::string(30, 'e')); // ID3v1.0: byte 126 is the comment's last letter
    Id3v1Fields noTrack = sampleV1();
    // Track 0 is still written, with byte 125 zero, and must read as no track.
    noTrack.track = 0;
    Id3v1Fields japanese = sampleV1();
    japanese.title = raw({0x93, 0xFA, 0x96, 0x7B, 0x8C, 0xEA}); // 日本語
    Id3v1Fields blues = sampleV1();
    // Genre 0 shows that the number is returned as digits rather than a genre name.
    blues.genre = 0;
    // The last two rows share one file whose ID3v2 tag holds only TPE1: TPE1 comes from ID3v2,
    // TALB falls through to the ID3v1 block.
    expectAll({
        {"title keeps trailing spaces", file, "TIT2", "Title with spaces   "},
        {"artist", file, "TPE1", "Artist"},
        {"album", file, "TALB", "Album"},
        {"year", file, "TYER", "1987"},
        {"comment", file, "COMM", "Comment"},
        {"track byte 126 in decimal", file, "TRCK", "7"},
        {"genre 255 in decimal", file, "TCON", "255"},
        {"genre 0 in decimal", mp3WithV1(blues), "TCON", "0"},
        {"picture has no ID3v1 value", file, "APIC", ""},
        {"other identifiers have none", file, "TCOM", ""},
        {"30-character title without a zero", mp3WithV1(full), "TIT2", std::string(30, 'T')},
        {"ID3v1.0 comment fills byte 126: no track", mp3WithV1(v10), "TRCK", ""},
        {"ID3v1.0 comment keeps all 30 characters", mp3WithV1(v10), "COMM", std::string(30, 'e')},
        {"track 0 is no track", mp3WithV1(noTrack), "TRCK", ""},
        {"CP932 title", mp3WithV1(japanese), "TIT2", u8s(u8"日本語")},
        {"block must start with TAG", cat({fakeAudio(), ascii("TAX"), zeros(125)}), "TIT2", ""},
        {"the block is only the last 128 bytes", cat({id3v1(sampleV1()), fakeAudio()}), "TIT2", ""},
        {"file of exactly 128 bytes", id3v1(sampleV1()), "TPE1", "Artist"},
        {"ID3v1 behind an ID3v2 tag without that frame",
         cat({id3Tag(3, 0, cat({frame23("TPE1", text(0, ascii("V2 artist"))), zeros(10)})), fakeAudio(),
              id3v1(sampleV1())}),
         "TALB", "Album"},
        {"ID3v2 wins over ID3v1",
         cat({id3Tag(3, 0, cat({frame23("TPE1", text(0, ascii("V2 artist"))), zeros(10)})), fakeAudio(),
              id3v1(sampleV1())}),
         "TPE1", "V2 artist"},
    });
}

TEST_F(TagReaderTest, RiffInfoAfterTheDataChunk)
{
    // Each value carries its zero terminator inside the chunk, so INAM is 11 bytes and gets a pad
    // byte; the expected answers leave the zero out.
    const Bytes info = listInfo(cat({
        chunk("INAM", ascii(std::string_view("Wave title\0", 11))),
        chunk("IART", ascii(std::string_view("Wave artist\0", 12))),
        chunk("IPRD", ascii(std::string_view("Wave album\0", 11))),
        chunk("ICRD", ascii(std::string_view("2001\0", 5))),
        chunk("ICMT", ascii(std::string_view("Wave comment\0", 13))),
        chunk("IGNR", ascii(std::string_view("Ambient\0", 8))),
        chunk("ISRC", ascii(std::string_view("Source\0", 7))),
        chunk("ILYC", ascii(std::string_view("Words\0", 6))),
    }));
    // dataChunk(101) has an odd size, so a pad byte comes before the LIST chunk and the reader
    // must step over it.
    const Bytes wave = riffWave(cat({fmtChunk(), dataChunk(101), info}));
    // WAVE_FORMAT_EXTENSIBLE: a 40-byte fmt chunk puts "data" at offset 60, its size at 64.
    const Bytes extensible =
        riffWave(cat({chunk("fmt ", zeros(40)), dataChunk(64), listInfo(chunk("INAM", ascii("Extensible")))}));
    const Bytes japanese =
        riffWave(cat({fmtChunk(), dataChunk(10), listInfo(chunk("INAM", raw({0x93, 0xFA, 0x96, 0x7B, 0x8C, 0xEA})))}));
    // An odd-sized sub-chunk is followed by a pad byte.
    const Bytes padded =
        riffWave(cat({fmtChunk(), dataChunk(10), listInfo(cat({chunk("ISFT", ascii("odd")), chunk("INAM", ascii("After pad"))}))}));
    // INAM holds one byte plus its pad, the shortest sub-chunk that can end the list.
    const Bytes shortLast =
        riffWave(cat({fmtChunk(), dataChunk(10), listInfo(cat({chunk("ISFT", ascii("tool")), chunk("INAM", ascii("A"))}))}));
    // A cue chunk sits between data and the INFO list and must be skipped by its size.
    const Bytes afterCue = riffWave(
        cat({fmtChunk(), dataChunk(10), chunk("cue ", cat({le32(0)})), listInfo(chunk("INAM", ascii("After cue")))}));
    // An adtl LIST before the INFO list ends the search, so the INAM behind it is not found.
    const Bytes otherListFirst = riffWave(
        cat({fmtChunk(), dataChunk(10), chunk("LIST", cat({ascii("adtl"), chunk("labl", zeros(8))})),
             listInfo(chunk("INAM", ascii("Hidden")))}));
    // INFO placed before the data chunk gives no answer.
    const Bytes infoBeforeData = riffWave(cat({fmtChunk(), listInfo(chunk("INAM", ascii("Before"))), dataChunk(10)}));
    Id3v1Fields v1;
    v1.title = ascii("V1 of a wave");
    v1.track = 3;
    // The ID3v1 block is appended after the whole RIFF form, which has no INFO list.
    const Bytes waveWithV1 = cat({riffWave(cat({fmtChunk(), dataChunk(10)})), id3v1(v1)});
    // RIFF is read under .mp3 as well as .wav; TRCK has no INFO name, so with an INFO list present
    // it is empty, while without one it comes from ID3v1.
    expectAll({
        {"TIT2 from INAM", wave, "TIT2", "Wave title", ".wav"},
        {"TPE1 from IART", wave, "TPE1", "Wave artist", ".wav"},
        {"TALB from IPRD", wave, "TALB", "Wave album", ".wav"},
        {"TYER from ICRD", wave, "TYER", "2001", ".wav"},
        {"COMM from ICMT", wave, "COMM", "Wave comment", ".wav"},
        {"TCON from IGNR", wave, "TCON", "Ambient", ".wav"},
        {"TPUB from ISRC", wave, "TPUB", "Source", ".wav"},
        {"USLT from ILYC", wave, "USLT", "Words", ".wav"},
        {"TRCK has no RIFF name", wave, "TRCK", "", ".wav"},
        {"the .mp3 extension reads RIFF too", wave, "TIT2", "Wave title", ".mp3"},
        {"data chunk at offset 60", extensible, "TIT2", "Extensible", ".wav"},
        {"CP932 text", japanese, "TIT2", u8s(u8"日本語"), ".wav"},
        {"sub-chunk after a pad byte", padded, "TIT2", "After pad", ".wav"},
        {"last sub-chunk of one byte", shortLast, "TIT2", "A", ".wav"},
        {"INFO list after another chunk", afterCue, "TIT2", "After cue", ".wav"},
        {"a list of another type ends the search", otherListFirst, "TIT2", "", ".wav"},
        {"INFO before the data chunk is not read", infoBeforeData, "TIT2", "", ".wav"},
        {"no INFO list: ID3v1", waveWithV1, "TIT2", "V1 of a wave", ".wav"},
        {"no RIFF name: ID3v1", waveWithV1, "TRCK", "3", ".wav"},
    });
}

TEST_F(TagReaderTest, AsfAttributes)
{
    // Both WM/Track 4 and WM/TrackNumber 5 are present; the TRCK row expects 4, so WM/Track is
    // taken first.
    const Bytes extended = asfExtendedContentDescription({
        {u"WM/AlbumTitle", 0, asfString(u"WMA album")},
        {u"WM/Track", 3, le32(4)},
        {u"WM/TrackNumber", 3, le32(5)},
        {u"WM/Year", 0, asfString(u"2005")},
        {u"WM/Genre", 0, asfString(u"Jazz")},
        {u"WM/Picture", 1, filled(300, 0xAB)},
    });
    // A padding object comes first, so unused child objects must be skipped by their 64-bit size.
    const Bytes wma = cat({asfHeader({asfObject(asfPaddingGuid(), zeros(40)),
                                      asfContentDescription(u"WMA title 🎵", u"WMA author", u"(c)", u"WMA description", u""),
                                      extended}),
                           fakeAudio()});
    // Only WM/TrackNumber, stored as a string, to show it answers TRCK when WM/Track is absent.
    const Bytes onlyTrackNumber = cat({asfHeader({asfExtendedContentDescription({{u"WM/TrackNumber", 0, asfString(u"12")}})}),
                                       fakeAudio()});
    // Builds a header holding a single WM/Year descriptor of the given type, so each type's
    // conversion to text shows through TYER.
    auto typed = [](std::uint16_t type, const Bytes &value) {
        return cat({asfHeader({asfExtendedContentDescription({{u"WM/Year", type, value}})}), fakeAudio()});
    };
    Id3v1Fields v1;
    v1.title = ascii("V1 inside WMA");
    // A header with only padding and no description objects; the ID3v1 block at the end supplies
    // the title.
    const Bytes noDescription = cat({asfHeader({asfObject(asfPaddingGuid(), zeros(8))}), fakeAudio(), id3v1(v1)});
    // DWORD 0x00012345 keeps its low 16 bits 0x2345, read as 9029; the QWORD keeps its low 32 bits
    // 0xFFFFFFFE, read signed as -2; WORD 65535 stays unsigned; a 2-byte value under the DWORD
    // type gives nothing.
    expectAll({
        {"title", wma, "TIT2", u8s(u8"WMA title 🎵"), ".wma"},
        {"author", wma, "TPE1", "WMA author", ".wma"},
        {"album", wma, "TALB", "WMA album", ".wma"},
        {"track (WM/Track, DWORD)", wma, "TRCK", "4", ".wma"},
        {"year", wma, "TYER", "2005", ".wma"},
        {"genre", wma, "TCON", "Jazz", ".wma"},
        {"description", wma, "COMM", "WMA description", ".wma"},
        {"picture is binary: no value", wma, "APIC", "", ".wma"},
        {"no WMA name for TCOM", wma, "TCOM", "", ".wma"},
        {"WM/TrackNumber when WM/Track is absent", onlyTrackNumber, "TRCK", "12", ".wma"},
        {"the .mp3 extension does not read ASF", wma, "TIT2", "", ".mp3"},
        {"DWORD by its low 16 bits", typed(3, le32(0x00012345)), "TYER", "9029", ".wma"},
        {"QWORD by its low 32 bits, signed", typed(4, le64(0x00000001FFFFFFFEull)), "TYER", "-2", ".wma"},
        {"WORD", typed(5, le16(65535)), "TYER", "65535", ".wma"},
        {"BOOL true", typed(2, le32(1)), "TYER", "1", ".wma"},
        {"BOOL false", typed(2, le32(0)), "TYER", "0", ".wma"},
        {"GUID: no value", typed(6, zeros(16)), "TYER", "", ".wma"},
        {"DWORD too short", typed(3, le16(7)), "TYER", "", ".wma"},
        {"no description objects: ID3v1", noDescription, "TIT2", "V1 inside WMA", ".wma"},
        {"an MP3 named .wma", cat({id3Tag(3, 0, frame23("TIT2", text(0, ascii("Really MP3")))), fakeAudio()}),
         "TIT2", "Really MP3", ".wma"},
    });
}
