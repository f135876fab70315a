// Reads title, artist and album of 1 000 MP3 files (ID3v2.3; a third of them carry a 1 MB
// picture) through libTagomat.so and through TagLib, in the same run, and prints both rates and
// their ratio. Usage: tagomat_bench [scratch folder] [rounds]
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <dlfcn.h>

#include <taglib/mpegfile.h>
#include <taglib/tag.h>
#include <taglib/taglib.h>

#include <unicode/uversion.h>

namespace {

using Bytes = std::vector<std::uint8_t>;
using TagomatFunction = const char *(*)(const char16_t *, const char *, const char *);

constexpr int kFiles = 1000;
constexpr std::size_t kPictureBytes = 1 << 20;

// Byte by byte: the files are written once, so clarity beats speed here.
void append(Bytes &out, const Bytes &more)
{
    for (std::uint8_t b : more)
        out.push_back(b);
}

void appendText(Bytes &out, const std::string &text)
{
    for (char c : text)
        out.push_back(static_cast<std::uint8_t>(c));
}

// ID3v2.3 frame header: the four-letter id, the body size as a plain 32-bit big-endian number,
// then two zero flag bytes; a 30-byte body gives 00 00 00 1E.
Bytes frame(const char *id, const Bytes &body)
{
    Bytes out;
    appendText(out, id);
    const auto size = static_cast<std::uint32_t>(body.size());
    append(out, {std::uint8_t(size >> 24), std::uint8_t(size >> 16), std::uint8_t(size >> 8), std::uint8_t(size), 0, 0});
    append(out, body);
    return out;
}

// Encoding 0 (Latin-1) or 1 (UTF-16 with mark) and the text.
Bytes textBody(const std::string &ascii, bool wide)
{
    Bytes out;
    if (!wide) {
        out.push_back(0);
        appendText(out, ascii);
        return out;
    }
    // UTF-16 little-endian after a byte-order mark, one zero high byte per ASCII character: "Ab"
    // becomes 01 FF FE 41 00 62 00, with no terminator.
    append(out, {1, 0xFF, 0xFE});
    for (char c : ascii) {
        out.push_back(static_cast<std::uint8_t>(c));
        out.push_back(0);
    }
    return out;
}

// An ID3v2.3 tag as taggers write it, then 32 KiB of MPEG frames.
Bytes makeFile(int index)
{
    // Odd indices get UTF-16 text frames, even ones Latin-1.
    const bool wide = index % 2 == 1;
    auto textFrame = [&](const char *id, const std::string &value) { return frame(id, textBody(value, wide)); };
    Bytes picture;
    // Indices 0, 3, …, 999 carry a picture: 334 files, the (kFiles + 2) / 3 printed in main.
    if (index % 3 == 0) {
        Bytes body;
        // Picture body: Latin-1 encoding, the MIME type and its zero terminator, picture type 3,
        // an empty description, then 1 MiB filled with the index's low byte.
        body.push_back(0);
        appendText(body, "image/jpeg");
        append(body, {0, 3, 0});
        body.resize(body.size() + kPictureBytes, static_cast<std::uint8_t>(index));
        picture = frame("APIC", body);
    }
    Bytes frames;
    // Half of the pictures come before the texts, half after.
    if (index % 6 == 0)
        append(frames, picture);
    append(frames, textFrame("TIT2", "Title of track " + std::to_string(index)));
    append(frames, textFrame("TPE1", "Artist " + std::to_string(index % 37)));
    append(frames, textFrame("TALB", "Album " + std::to_string(index % 91)));
    append(frames, textFrame("TRCK", std::to_string(index % 12 + 1)));
    append(frames, textFrame("TYER", "2001"));
    append(frames, textFrame("TCON", "(17)"));
    // Multiples of 6 put the picture first and odd multiples of 3 put it last: index 6 before the
    // texts, index 3 after.
    if (index % 6 == 3)
        append(frames, picture);
    // The padding is counted in the tag size written below.
    frames.resize(frames.size() + 2048, 0); // padding
    Bytes file;
    appendText(file, "ID3");
    append(file, {3, 0, 0});
    // The tag size is synchsafe, seven bits per byte: 300 becomes 00 00 02 2C.
    const auto size = static_cast<std::uint32_t>(frames.size());
    append(file, {std::uint8_t(size >> 21 & 0x7F), std::uint8_t(size >> 14 & 0x7F), std::uint8_t(size >> 7 & 0x7F),
                  std::uint8_t(size & 0x7F)});
    append(file, frames);
    // 32768 / 418 gives 78 frames of a 4-byte header plus 414 fill bytes, 32 604 bytes in all.
    for (int i = 0; i < 32768 / 418; ++i) {
        append(file, {0xFF, 0xFB, 0x90, 0x64});
        file.resize(file.size() + 414, 0x55);
    }
    return file;
}

// Byte by byte: each char becomes one UTF-16 unit of the same value.
std::u16string widen(const std::string &path) { return std::u16string(path.begin(), path.end()); }

struct Answers {
    std::string title, artist, album;
    // The defaulted comparison checks title, artist and album.
    bool operator==(const Answers &) const = default;
};

double secondsOf(const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    // Without an argument the files go to a fixed folder under the system temporary directory and
    // stay there between runs.
    const std::filesystem::path scratch =
        argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::temp_directory_path() / "tagomat-bench";
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    std::filesystem::create_directories(scratch);

    std::vector<std::string> paths;
    for (int i = 0; i < kFiles; ++i) {
        const std::filesystem::path path = scratch / ("track" + std::to_string(i) + ".mp3");
        // Existing files are reused as they are, so a change to makeFile takes effect only after
        // the scratch folder is emptied.
        if (!std::filesystem::exists(path)) {
            const Bytes bytes = makeFile(i);
            std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()),
                                                        static_cast<std::streamsize>(bytes.size()));
        }
        paths.push_back(path.string());
    }
    std::vector<std::u16string> widePaths;
    for (const std::string &p : paths)
        widePaths.push_back(widen(p));

    // The clock links ICU itself, so loading the library per track maps only libTagomat.so.
    UVersionInfo icuVersion;
    u_getVersion(icuVersion);

    // RTLD_NOW resolves every symbol at load, so a library that cannot resolve fails here and not
    // during timing.
    void *library = dlopen(TAGOMAT_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    auto tagomat = library ? reinterpret_cast<TagomatFunction>(dlsym(library, "_Tagomat")) : nullptr;
    if (!tagomat) {
        std::fprintf(stderr, "cannot load %s\n", TAGOMAT_LIBRARY_PATH);
        return 1;
    }

    std::vector<Answers> fromTagomat(kFiles), fromTagLib(kFiles);
    auto readTagomat = [&](TagomatFunction read, std::size_t i) {
        // Each call passes the path, the frame id and the suffix, and gets back a C string that is
        // copied into a std::string.
        fromTagomat[i].title = read(widePaths[i].c_str(), "TIT2", ".mp3");
        fromTagomat[i].artist = read(widePaths[i].c_str(), "TPE1", ".mp3");
        fromTagomat[i].album = read(widePaths[i].c_str(), "TALB", ".mp3");
    };
    auto tagomatRound = [&] {
        for (std::size_t i = 0; i < paths.size(); ++i)
            readTagomat(tagomat, i);
    };
    // The clock's way: load the library for each track, three calls, unload.
    auto tagomatPerTrackRound = [&] {
        for (std::size_t i = 0; i < paths.size(); ++i) {
            void *handle = dlopen(TAGOMAT_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
            readTagomat(reinterpret_cast<TagomatFunction>(dlsym(handle, "_Tagomat")), i);
            dlclose(handle);
        }
    };
    auto tagLibRound = [&] {
        for (std::size_t i = 0; i < paths.size(); ++i) {
            // false asks TagLib to read no audio properties, as the printed label says.
            TagLib::MPEG::File file(paths[i].c_str(), false);
            const TagLib::Tag *tag = file.tag();
            // to8Bit(true) returns UTF-8, so the texts compare byte for byte with libTagomat's
            // answers.
            fromTagLib[i].title = tag ? tag->title().to8Bit(true) : std::string();
            fromTagLib[i].artist = tag ? tag->artist().to8Bit(true) : std::string();
            fromTagLib[i].album = tag ? tag->album().to8Bit(true) : std::string();
        }
    };

    // Warm the page cache and check that both read the same texts.
    tagomatRound();
    tagLibRound();
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // An empty title also fails, so two readers that both find nothing do not pass as
        // agreeing.
        if (!(fromTagomat[i] == fromTagLib[i]) || fromTagomat[i].title.empty()) {
            std::fprintf(stderr, "answers differ for %s: \"%s\" vs \"%s\"\n", paths[i].c_str(),
                         fromTagomat[i].title.c_str(), fromTagLib[i].title.c_str());
            return 1;
        }
    }

    std::vector<double> tagomatTimes, perTrackTimes, tagLibTimes;
    // The two readers alternate round by round, so any drift in cache or load affects both.
    for (int r = 0; r < rounds; ++r) {
        tagomatTimes.push_back(secondsOf(tagomatRound));
        tagLibTimes.push_back(secondsOf(tagLibRound));
    }
    // Unloaded for real from here on: each track maps and unmaps the library.
    dlclose(library);
    // These rounds run only after the handle above is closed, so each dlopen maps the library
    // anew.
    for (int r = 0; r < rounds; ++r)
        perTrackTimes.push_back(secondsOf(tagomatPerTrackRound));
    // Files per second from the median round: 0.5 s for 1 000 files gives 2 000 files/s.
    const double tagomatRate = kFiles / median(tagomatTimes);
    const double perTrackRate = kFiles / median(perTrackTimes);
    const double tagLibRate = kFiles / median(tagLibTimes);
    std::printf("ICU %d.%d; ", icuVersion[0], icuVersion[1]);
    std::printf("%d MP3 files (ID3v2.3, %d with a 1 MiB picture), title + artist + album, median of %d rounds, warm cache\n",
                kFiles, (kFiles + 2) / 3, rounds);
    std::printf("Tagomat  _Tagomat, library loaded once       : %9.0f files/s\n", tagomatRate);
    std::printf("Tagomat  load + 3 calls + unload per track    : %9.0f files/s\n", perTrackRate);
    std::printf("TagLib %d.%d.%d  MPEG::File, no audio properties : %9.0f files/s\n", TAGLIB_MAJOR_VERSION,
                TAGLIB_MINOR_VERSION, TAGLIB_PATCH_VERSION, tagLibRate);
    std::printf("ratio Tagomat / TagLib: %.2f (target >= 2.00); per track loading: %.2f\n", tagomatRate / tagLibRate,
                perTrackRate / tagLibRate);
    return 0;
}
