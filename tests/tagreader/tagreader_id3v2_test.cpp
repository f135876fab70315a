// ID3v2 tags through the library: versions, text encodings, the frame search, pictures,
// comments, unsynchronisation and extended headers.
#include "TagTestCase.h"

using namespace tagtest;

namespace {

// Six CP932 bytes with no marker of their own, so the reader must tell them from Latin-1 by the
// bytes alone.
const Bytes kCp932Nihongo = raw({0x93, 0xFA, 0x96, 0x7B, 0x8C, 0xEA}); // 日本語
// Two-byte UTF-8 letters next to three-byte CJK, all inside the basic plane. Each character is one
// UTF-16 unit, so both byte orders can be checked on the same text.
const std::u16string kGruesse = u"Grüße 日本";

// A version-2.3 file with the given frames, padding and some audio.
Bytes mp3v23(const Bytes &frames) { return cat({id3Tag(3, 0, cat({frames, zeros(64)})), fakeAudio()}); }
// The 2.4 and 2.2 counterparts; the same 64 zero bytes end the frame walk before the audio.
Bytes mp3v24(const Bytes &frames) { return cat({id3Tag(4, 0, cat({frames, zeros(64)})), fakeAudio()}); }
Bytes mp3v22(const Bytes &frames) { return cat({id3Tag(2, 0, cat({frames, zeros(64)})), fakeAudio()}); }

// Only the title is set and the other ID3v1 fields keep their defaults. The block goes after the
// audio, so a fallback answer can be told apart from the ID3v2 one.
Bytes withV1(const Bytes &file, const std::string &title)
{
    Id3v1Fields v1;
    v1.title = ascii(title);
    return cat({file, id3v1(v1)});
}

} // namespace

TEST_F(TagReaderTest, TextEncodingsDecodeToUtf8)
{
    // Each case is a lone 2.3 title frame. In the malformed UTF-8 case, C3 is followed by '('
    // rather than a continuation byte and becomes one U+FFFD, then C0 and AF each become one,
    // giving A, U+FFFD, (, U+FFFD, U+FFFD.
    auto title = [](const Bytes &body) { return mp3v23(frame23("TIT2", body)); };
    // Encoding 0 is split between CP932 and Latin-1 by the bytes alone. Well-formed double-byte
    // runs, such as 83 5C whose trail byte is the ASCII backslash, and half-width katakana read as
    // Japanese. E9 at the end, E9 6C inside a word, F6 from the user-defined lead range and a lone
    // A9 read as Latin-1.
    expectAll({
        {"encoding 0, ASCII", title(text(0, ascii("Hello"))), "TIT2", "Hello"},
        {"encoding 0, CP932 kanji", title(text(0, kCp932Nihongo)), "TIT2", u8s(u8"日本語")},
        {"encoding 0, CP932 katakana and long mark", title(text(0, raw({0x83, 0x6E, 0x83, 0x8D, 0x81, 0x5B}))),
         "TIT2", u8s(u8"ハロー")},
        {"encoding 0, CP932 trail byte 0x5C", title(text(0, raw({0x83, 0x5C, 0x83, 0x74, 0x83, 0x67}))), "TIT2",
         u8s(u8"ソフト")},
        {"encoding 0, half-width katakana", title(text(0, raw({0xB6, 0xC0, 0xB6, 0xC5}))), "TIT2",
         u8s(u8"ｶﾀｶﾅ")},
        {"encoding 0, Latin-1 accent at the end", title(text(0, ascii("Caf\xE9"))), "TIT2", u8s(u8"Café")},
        // E9 6C is also a level-2 kanji: well-formed CP932, but nothing marks it as Japanese.
        {"encoding 0, Latin-1 accent before a letter", title(text(0, ascii("Am\xE9lie"))), "TIT2",
         u8s(u8"Amélie")},
        {"encoding 0, Latin-1 that is CP932 user-defined", title(text(0, ascii("Bj\xF6rk"))), "TIT2",
         u8s(u8"Björk")},
        {"encoding 0, Latin-1 lone sign", title(text(0, ascii("\xA9 2001"))), "TIT2", u8s(u8"© 2001")},
        {"encoding 0 ends at the first zero", title(text(0, ascii(std::string_view("One\0Two", 7)))), "TIT2",
         "One"},
        {"encoding 1, little-endian mark", title(text(1, cat({raw({0xFF, 0xFE}), utf16le(kGruesse)}))), "TIT2",
         u8s(u8"Grüße 日本")},
        {"encoding 1, big-endian mark", title(text(1, cat({raw({0xFE, 0xFF}), utf16be(kGruesse)}))), "TIT2",
         u8s(u8"Grüße 日本")},
        {"encoding 1 without mark reads little-endian", title(text(1, utf16le(kGruesse))), "TIT2",
         u8s(u8"Grüße 日本")},
        {"encoding 2, big-endian without mark", title(text(2, utf16be(kGruesse))), "TIT2", u8s(u8"Grüße 日本")},
        {"encoding 2 with a mark follows the mark", title(text(2, cat({raw({0xFF, 0xFE}), utf16le(kGruesse)}))),
         "TIT2", u8s(u8"Grüße 日本")},
        {"encoding 1 ends at the first zero unit",
         title(text(1, cat({raw({0xFF, 0xFE}), utf16le(u"One"), zeros(2), raw({0xFF, 0xFE}), utf16le(u"Two")}))),
         "TIT2", "One"},
        {"encoding 1, odd last byte dropped", title(text(1, cat({raw({0xFF, 0xFE}), utf16le(u"AB"), raw({'C'})}))),
         "TIT2", "AB"},
        {"encoding 3, UTF-8", title(text(3, utf8(u8"Grüße 日本"))), "TIT2", u8s(u8"Grüße 日本")},
        {"emoji in UTF-8 (4-byte sequence)", title(text(3, utf8(u8"🎵 Song"))), "TIT2", u8s(u8"🎵 Song")},
        {"emoji in UTF-16 (surrogate pair)", title(text(1, cat({raw({0xFF, 0xFE}), utf16le(u"🎵 Song")}))),
         "TIT2", u8s(u8"🎵 Song")},
        {"emoji in UTF-16BE", title(text(2, utf16be(u"Ж🎵"))), "TIT2", u8s(u8"Ж🎵")},
        {"lone surrogate becomes U+FFFD", title(text(1, cat({raw({0xFF, 0xFE}), le16(0xD800), utf16le(u"A")}))),
         "TIT2", u8s(u8"\uFFFDA")},
        {"malformed UTF-8 becomes U+FFFD", title(text(3, ascii("A\xC3(\xC0\xAF"))), "TIT2",
         u8s(u8"A\uFFFD(\uFFFD\uFFFD")},
        {"unknown encoding byte reads as narrow text", title(text(7, ascii("abc"))), "TIT2", "abc"},
    });
}

TEST_F(TagReaderTest, VersionsAndTheirIdentifiers)
{
    // Version 2.2 frames have three-letter identifiers. TT1 has no four-letter partner here and is
    // asked for unchanged.
    const Bytes v22 = mp3v22(cat({
        frame22("TT2", text(0, ascii("Title 2.2"))),
        frame22("TP1", text(0, ascii("Artist 2.2"))),
        frame22("TYE", text(0, ascii("1999"))),
        frame22("TT1", text(0, ascii("Group 2.2"))),
        frame22("ULT", comment(0, "eng", zeros(1), ascii("Lyrics 2.2"))),
        frame22("COM", comment(0, "eng", zeros(1), ascii("Comment 2.2"))),
    }));
    // TDRC holds a different year, so the answer shows which frame 2.3 uses for TYER.
    const Bytes v23 = mp3v23(cat({
        frame23("TIT2", text(0, ascii("Title 2.3"))),
        frame23("TYER", text(0, ascii("2003"))),
        frame23("TDRC", text(0, ascii("2033"))),
    }));
    // Holds both TYER and TDRC. TYER is expected from TDRC, date included, not from the TYER
    // frame.
    const Bytes v24 = mp3v24(cat({
        frame24("TIT2", text(3, ascii("Title 2.4"))),
        frame24("TYER", text(0, ascii("2004"))),
        frame24("TDRC", text(3, ascii("2024-05-06"))),
    }));
    // Without TDRC, the 2.4 TYER frame alone gives nothing.
    const Bytes v24NoDate = mp3v24(frame24("TYER", text(0, ascii("2004"))));
    // SEEK answers "1" in 2.4, while in 2.3 its four binary bytes are read as an ordinary frame
    // and give no text. Version bytes 5 and 1 leave the whole ID3v2 tag unread, so only an ID3v1
    // block can answer. The .wav or .wma extension does not stop an ID3 file from being read.
    expectAll({
        {"2.2 answers TIT2 from TT2", v22, "TIT2", "Title 2.2"},
        {"2.2 answers TPE1 from TP1", v22, "TPE1", "Artist 2.2"},
        {"2.2 answers TYER from TYE", v22, "TYER", "1999"},
        {"2.2 answers COMM from COM", v22, "COMM", "Comment 2.2"},
        {"2.2 answers USLT from ULT", v22, "USLT", "Lyrics 2.2"},
        {"2.2 takes an identifier outside the table unchanged", v22, "TT1", "Group 2.2"},
        {"2.2 never matches a four-letter identifier", v22, "TDRC", ""},
        {"2.3 answers TYER from TYER", v23, "TYER", "2003"},
        {"2.3 answers TIT2", v23, "TIT2", "Title 2.3"},
        {"2.4 answers TYER from TDRC", v24, "TYER", "2024-05-06"},
        {"2.4 answers TIT2", v24, "TIT2", "Title 2.4"},
        {"2.4 does not read a TYER frame", v24NoDate, "TYER", ""},
        {"2.4 answers SEEK with 1", mp3v24(frame24("SEEK", be32(0x100))), "SEEK", "1"},
        {"2.3 SEEK is read as a frame", mp3v23(frame23("SEEK", be32(0x100))), "SEEK", ""},
        {"version 2.5 is not read; ID3v1 is",
         withV1(cat({id3Tag(5, 0, frame24("TIT2", text(0, ascii("v2.5")))), fakeAudio()}), "From v1"), "TIT2",
         "From v1"},
        {"version 2.1 is not read", cat({id3Tag(1, 0, frame23("TIT2", text(0, ascii("v2.1")))), fakeAudio()}),
         "TIT2", ""},
        {".wav extension reads an ID3 file too", v23, "TIT2", "Title 2.3", ".wav"},
        {".wma extension falls back to the ID3 tag", v23, "TIT2", "Title 2.3", ".wma"},
    });
}

TEST_F(TagReaderTest, FrameSearch)
{
    // The only frame is TPE1, so a TIT2 search runs into the padding.
    const Bytes artistOnly = frame23("TPE1", text(0, ascii("Artist")));
    // Frames of size 0, with only an encoding byte, or with only zero text count as absent and let
    // ID3v1 answer. A lowercase identifier, or one with a digit second, ends the walk and hides a
    // valid TIT2 behind it. Of two TIT2 frames the first wins.
    expectAll({
        {"absent frame stops at the padding and asks ID3v1", withV1(mp3v23(artistOnly), "V1 Title"), "TIT2",
         "V1 Title"},
        {"absent frame and no ID3v1", mp3v23(artistOnly), "TIT2", ""},
        {"file without any tag", fakeAudio(2000), "TIT2", ""},
        {"frame of only its encoding byte asks ID3v1",
         withV1(mp3v23(frame23("TIT2", text(0, {}))), "V1 Title"), "TIT2", "V1 Title"},
        {"frame of size 0 asks ID3v1", withV1(mp3v23(frame23("TIT2", {})), "V1 Title"), "TIT2", "V1 Title"},
        {"empty text asks ID3v1", withV1(mp3v23(frame23("TIT2", text(0, zeros(4)))), "V1 Title"), "TIT2",
         "V1 Title"},
        {"a zero-size frame is stepped over",
         mp3v23(cat({frame23("TXXX", {}), frame23("TIT2", text(0, ascii("After")))})), "TIT2", "After"},
        {"an invalid identifier ends the search",
         mp3v23(cat({frame23("tit2", text(0, ascii("x"))), frame23("TIT2", text(0, ascii("Hidden")))})), "TIT2",
         ""},
        {"identifier with a digit inside ends the search",
         mp3v23(cat({frame23("T1T2", text(0, ascii("x"))), frame23("TIT2", text(0, ascii("Hidden")))})), "TIT2",
         ""},
        {"the first of two frames counts",
         mp3v23(cat({frame23("TIT2", text(0, ascii("First"))), frame23("TIT2", text(0, ascii("Second")))})),
         "TIT2", "First"},
        {"frames after the padding are not read",
         cat({id3Tag(3, 0, cat({artistOnly, zeros(10), frame23("TIT2", text(0, ascii("Hidden")))})), fakeAudio()}),
         "TIT2", ""},
        {"a tag without padding ends at its size",
         cat({id3Tag(3, 0, artistOnly), frame23("TIT2", text(0, ascii("Audio"))), fakeAudio()}), "TIT2", ""},
    });
}

TEST_F(TagReaderTest, PictureAnswersItsSize)
{
    // The body is 1 + 9 + 2 + 88 = 100 bytes, so the expected size is 99.
    const Bytes smallPicture = frame23("APIC", cat({raw({0}), ascii("image/png"), zeros(2), filled(88, 0x89)}));
    // 1 + 10 + 2 + 2000 = 2013 bytes, so 2012 is expected. This frame alone takes the tag past 512
    // bytes, and the title after it must still be found.
    const Bytes bigPicture = frame23("APIC", cat({raw({0}), ascii("image/jpeg"), zeros(2), filled(2000, 0xD8)}));
    const Bytes secondPicture = frame23("APIC", cat({raw({0}), ascii("image/png"), zeros(2), filled(37, 0x89)}));
    const Bytes title = frame23("TIT2", text(0, ascii("Pictured")));
    // 1 + 3 + 2 + 50 = 56 bytes gives 55 for the 2.2 PIC frame, which is asked for as APIC.
    const Bytes picture22 = frame22("PIC", cat({raw({0}), ascii("PNG"), zeros(2), filled(50, 0x89)}));
    // A one-byte picture has size 0 and answers nothing, and an ID3v1 block never gives a picture.
    expectAll({
        // The size is the frame's body minus its first byte.
        {"small tag", mp3v23(cat({smallPicture, title})), "APIC", "99"},
        {"tag over 512 bytes", mp3v23(cat({bigPicture, title})), "APIC", "2012"},
        {"first of two pictures", mp3v23(cat({bigPicture, secondPicture, title})), "APIC", "2012"},
        {"text after a big picture", mp3v23(cat({bigPicture, title})), "TIT2", "Pictured"},
        {"text after two pictures", mp3v23(cat({bigPicture, secondPicture, title})), "TIT2", "Pictured"},
        {"version 2.2 PIC", mp3v22(picture22), "APIC", "55"},
        {"no picture", mp3v23(title), "APIC", ""},
        {"picture of only one byte", mp3v23(frame23("APIC", raw({0}))), "APIC", ""},
        {"ID3v1 has no picture", withV1(fakeAudio(), "x"), "APIC", ""},
    });
}

TEST_F(TagReaderTest, CommentsSkipLanguageAndDescription)
{
    auto comm = [](const Bytes &body) { return mp3v23(frame23("COMM", body)); };
    // Each UTF-16 description and text carries its own mark. A UTF-16 description ends at a
    // two-byte zero, a narrow one at a single zero.
    const Bytes bomLe = raw({0xFF, 0xFE});
    const Bytes bomBe = raw({0xFE, 0xFF});
    // The answer skips the encoding byte, three language bytes and the description up to its
    // terminator. An empty text, a description with no terminator, or a frame ending inside the
    // language gives no value, never the language itself.
    expectAll({
        {"encoding 0, empty description", comm(comment(0, "eng", zeros(1), ascii("abc"))), "COMM", "abc"},
        {"encoding 0, language of zeros", comm(comment(0, std::string_view("\0\0\0", 3), zeros(1), ascii("abc"))),
         "COMM", "abc"},
        {"encoding 0, description skipped", comm(comment(0, "eng", ascii(std::string_view("Notes\0", 6)),
                                                         ascii("abc"))),
         "COMM", "abc"},
        {"encoding 0, CP932 text", comm(comment(0, "jpn", zeros(1), kCp932Nihongo)), "COMM", u8s(u8"日本語")},
        {"encoding 1, empty marked description",
         comm(comment(1, "eng", cat({bomLe, zeros(2)}), cat({bomLe, utf16le(u"Kommentar ü")}))), "COMM",
         u8s(u8"Kommentar ü")},
        {"encoding 1, big-endian",
         comm(comment(1, "eng", cat({bomBe, zeros(2)}), cat({bomBe, utf16be(u"Kommentar ü")}))), "COMM",
         u8s(u8"Kommentar ü")},
        {"encoding 1, description in UTF-16 is skipped, not taken as the text",
         comm(comment(1, "eng", cat({bomLe, utf16le(u"説明"), zeros(2)}), cat({bomLe, utf16le(u"本文")}))), "COMM",
         u8s(u8"本文")},
        {"encoding 1, unmarked empty description",
         comm(comment(1, "eng", zeros(2), cat({bomLe, utf16le(u"Text")}))), "COMM", "Text"},
        {"encoding 2", comm(comment(2, "eng", cat({utf16be(u"d"), zeros(2)}), utf16be(u"Big text"))), "COMM",
         "Big text"},
        {"encoding 3 with description",
         comm(comment(3, "eng", cat({utf8(u8"Beschreibung"), zeros(1)}), utf8(u8"Grüße 🎵"))), "COMM",
         u8s(u8"Grüße 🎵")},
        {"long description", comm(comment(0, "eng", cat({ascii(std::string(80, 'd')), zeros(1)}), ascii("abc"))),
         "COMM", "abc"},
        {"empty text gives no value, not the language",
         withV1(comm(comment(0, "eng", zeros(1), {})), "v1"), "COMM", ""},
        {"unterminated description gives no value", comm(comment(0, "eng", ascii("no end"), {})), "COMM", ""},
        {"frame shorter than the language", comm(raw({0, 'e', 'n'})), "COMM", ""},
        {"USLT in the same layout", mp3v23(frame23("USLT", comment(0, "eng", zeros(1), ascii("la la")))), "USLT",
         "la la"},
        {"2.4 COMM", mp3v24(frame24("COMM", comment(3, "eng", zeros(1), utf8(u8"四")))), "COMM", u8s(u8"四")},
    });
}

TEST_F(TagReaderTest, Unsynchronisation)
{
    // Its FF FE mark is a pair that unsynchronisation changes, so the title decodes only if the
    // reader undoes it.
    const Bytes utf16Title = text(1, cat({raw({0xFF, 0xFE}), utf16le(u"Grüße")}));
    // A 2.3 tag is unsynchronised as a whole; frame sizes count the resynchronised bytes.
    auto v23Unsync = [](const Bytes &frames) {
        // The frames and 16 padding bytes are unsynchronised together, after the frame sizes were
        // set from the plain bytes.
        return cat({id3Tag(3, 0x80, unsynchronise(cat({frames, zeros(16)}))), fakeAudio()});
    };
    // 0xFF 0xFF 0xE0 becomes FF 00 FF 00 E0: the second FF is itself followed by an inserted zero.
    const Bytes chain = text(0, raw({'A', 0xFF, 0xFF, 0xE0, 'B'}));
    // A plain frame after the unsynchronised one checks that the walk steps by the stored size.
    const Bytes artist = frame24("TPE1", text(0, ascii("Next")));
    // For 2.3 and 2.2 the tag flag covers the whole tag. For 2.4, both the tag flag and the frame
    // flag 0x0002 make the reader undo each frame body.
    expectAll({
        {"2.3 whole tag, UTF-16 mark", v23Unsync(frame23("TIT2", utf16Title)), "TIT2", u8s(u8"Grüße")},
        {"2.3 whole tag, FF FF E0 chain", v23Unsync(frame23("TIT2", chain)), "TIT2", u8s(u8"AÿÿàB")},
        {"2.3 whole tag, frame after the resynchronised one",
         v23Unsync(cat({frame23("TIT2", utf16Title), frame23("TPE1", text(0, ascii("Next")))})), "TPE1", "Next"},
        {"2.2 whole tag",
         cat({id3Tag(2, 0x80, unsynchronise(cat({frame22("TT2", utf16Title), zeros(8)}))), fakeAudio()}), "TIT2",
         u8s(u8"Grüße")},
        // 2.4 unsynchronises frame bodies only, and the sizes count the unsynchronised bytes.
        {"2.4 tag flag, frame bodies",
         cat({id3Tag(4, 0x80, cat({frame24("TIT2", unsynchronise(utf16Title)), artist, zeros(8)})), fakeAudio()}),
         "TIT2", u8s(u8"Grüße")},
        {"2.4 tag flag, frame after an unsynchronised one",
         cat({id3Tag(4, 0x80, cat({frame24("TIT2", unsynchronise(utf16Title)), artist, zeros(8)})), fakeAudio()}),
         "TPE1", "Next"},
        {"2.4 frame flag", mp3v24(cat({frame24("TIT2", unsynchronise(utf16Title), 0x0002), artist})), "TIT2",
         u8s(u8"Grüße")},
    });
}

TEST_F(TagReaderTest, FrameFormatFlags)
{
    // An encoding byte plus seven letters: 8 bytes, the value the data length indicator below
    // carries.
    const Bytes body = text(0, ascii("Flagged"));
    // A 32-bit size followed by bytes that are not text. With compression flagged, the frame must
    // not be read as text, and ID3v1 answers.
    const Bytes compressed = cat({be32(100), raw({0x78, 0x9C, 1, 2, 3})});
    const std::string v1Title = "V1 Title";
    // In 2.4, 0x0001 puts a four-byte synchsafe length before the body, 0x0040 a one-byte group id
    // and 0x0004 a one-byte method, while 0x0009 is compression plus that length. In 2.3, 0x0020
    // adds a group id, 0x0080 marks compression, and 0xE000 sets only status bits.
    expectAll({
        {"2.4 data length indicator", mp3v24(frame24("TIT2", cat({synchsafe32(8), body}), 0x0001)), "TIT2",
         "Flagged"},
        {"2.4 group id", mp3v24(frame24("TIT2", cat({raw({0x42}), body}), 0x0040)), "TIT2", "Flagged"},
        {"2.4 compressed frame is no text", withV1(mp3v24(frame24("TIT2", compressed, 0x0009)), v1Title), "TIT2",
         v1Title},
        {"2.4 encrypted frame is no text", withV1(mp3v24(frame24("TIT2", cat({raw({1}), body}), 0x0004)), v1Title),
         "TIT2", v1Title},
        {"2.3 group id", mp3v23(frame23("TIT2", cat({raw({0x42}), body}), 0x0020)), "TIT2", "Flagged"},
        {"2.3 compressed frame is no text", withV1(mp3v23(frame23("TIT2", compressed, 0x0080)), v1Title), "TIT2",
         v1Title},
        {"2.3 status flags are ignored", mp3v23(frame23("TIT2", body, 0xE000)), "TIT2", "Flagged"},
    });
}

TEST_F(TagReaderTest, ExtendedHeader)
{
    const Bytes title = frame23("TIT2", text(0, ascii("Behind the extended header")));
    // 2.3: size 6 (not counting itself), flags, padding size.
    const Bytes extended23 = cat({be32(6), be16(0), be32(0)});
    // 2.4: synchsafe size 6 (counting itself), one flag byte, flags.
    const Bytes extended24 = cat({synchsafe32(6), raw({1, 0})});
    const Bytes title24 = frame24("TIT2", text(0, ascii("Behind the extended header")));
    // A 5000-byte extended header runs past the tag and hides the title rather than being cut
    // back. In 2.2, the same flag bit leaves the frames to be read as usual.
    expectAll({
        {"2.3", cat({id3Tag(3, 0x40, cat({extended23, title, zeros(16)})), fakeAudio()}), "TIT2",
         "Behind the extended header"},
        {"2.4", cat({id3Tag(4, 0x40, cat({extended24, title24, zeros(16)})), fakeAudio()}), "TIT2",
         "Behind the extended header"},
        {"2.2 has none: the flag is ignored",
         cat({id3Tag(2, 0x40, cat({frame22("TT2", text(0, ascii("No ext"))), zeros(8)})), fakeAudio()}), "TIT2",
         "No ext"},
        {"larger than the tag", cat({id3Tag(3, 0x40, cat({be32(5000), be16(0), be32(0), title})), fakeAudio()}),
         "TIT2", ""},
    });
}
