// The library as the clock sees it: its file, its one export, how it is bound and called, and
// what it does with paths that are no media files.
#include "TagTestCase.h"

#include <chrono>
#include <cstdio>
#include <set>
#include <thread>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tagtest;

namespace {

// Collects everything the command writes to standard output; a failed popen gives an empty text
// and the exit status is not examined, so a missing tool shows as an empty or unexpected listing.
std::string runCommand(const std::string &command)
{
    std::string out;
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[512];
    while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, n);
    pclose(pipe);
    return out;
}

// Splits at newlines and drops empty pieces, so a trailing newline adds no empty entry.
std::vector<std::string> lines(const std::string &text)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// An ID3v2.3 tag with Latin-1 title, artist and album frames and 32 zero bytes of padding,
// followed by audio frames.
Bytes taggedMp3(const std::string &title)
{
    return cat({id3Tag(3, 0,
                       cat({frame23("TIT2", text(0, ascii(title))), frame23("TPE1", text(0, ascii("Artist"))),
                            frame23("TALB", text(0, ascii("Album"))), zeros(32)})),
                fakeAudio()});
}

} // namespace

TEST(TagomatExport, LivesInTheProgramFolderUnderItsName)
{
    const std::string path = libraryPath();
    const std::string suffix = "/Horalux/libTagomat.so";
    ASSERT_GE(path.size(), suffix.size());
    // Only the end of the path is compared, so the program folder itself may lie anywhere.
    EXPECT_EQ(path.substr(path.size() - suffix.size()), suffix);
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0);
}

TEST(TagomatExport, ExportsOnlyTagomat)
{
    // --defined-only leaves out the symbols the library imports, and cut keeps the first field of
    // the POSIX format, the symbol name; the list must be exactly that one name.
    const std::vector<std::string> symbols =
        lines(runCommand("nm -D --defined-only --format=posix '" + libraryPath() + "' | cut -d' ' -f1"));
    EXPECT_EQ(symbols, std::vector<std::string>{"_Tagomat"});
}

TEST(TagomatExport, LinksNothingOfTheClock)
{
    // Only the C/C++ runtimes, ICU and (in sanitizer builds) the sanitizer runtimes.
    const std::vector<std::string> needed = lines(
        runCommand("readelf -d '" + libraryPath() + "' | sed -n 's/.*Shared library: \\[\\(.*\\)\\]/\\1/p'"));
    // sed prints only the bracketed names of the Shared library entries; an empty list means
    // readelf or the file failed.
    ASSERT_FALSE(needed.empty());
    const std::vector<std::string> allowed = {"libicuuc.", "libicudata.", "libstdc++.", "libm.",  "libgcc_s.",
                                              "libc.",     "libasan.",    "libubsan.",  "ld-linux"};
    for (const std::string &lib : needed) {
        bool ok = false;
        for (const std::string &prefix : allowed)
            ok = ok || lib.rfind(prefix, 0) == 0;
        EXPECT_TRUE(ok) << lib;
    }
}

TEST_F(TagReaderTest, NullArgumentsGiveAnEmptyTextNotNull)
{
    const std::string path = dir.write("a.mp3", taggedMp3("T"));
    const std::u16string widePath = toUtf16(path);
    // Each call leaves out exactly one argument; all three must still return a readable empty
    // string.
    for (const char *result : {library.call(nullptr, "TIT2", ".mp3"), library.call(widePath.c_str(), nullptr, ".mp3"),
                               library.call(widePath.c_str(), "TIT2", nullptr)}) {
        ASSERT_NE(result, nullptr);
        EXPECT_STREQ(result, "");
    }
}

TEST_F(TagReaderTest, ResultStaysUntilTheNextCall)
{
    const std::string path = dir.write("a.mp3", taggedMp3("First title"));
    const std::u16string widePath = toUtf16(path);
    const char *first = library.call(widePath.c_str(), "TIT2", ".mp3");
    // Unrelated work in between (the caller's own allocations) leaves it intact.
    std::vector<std::string> noise(1000, std::string(100, 'x'));
    // Around 100,000 bytes are allocated between the call and this check; the first result must
    // survive them.
    EXPECT_STREQ(first, "First title");
    // TCOM is not in the tag, so this second call returns the empty text.
    const char *empty = library.call(widePath.c_str(), "TCOM", ".mp3");
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ(empty, "");
}

TEST_F(TagReaderTest, ExtensionsAreComparedExactly)
{
    const Bytes file = taggedMp3("Title");
    // The same MP3 bytes under every extension: .wav and .wma still reach the ID3v2 title, while
    // any other spelling, case or length gives the empty text.
    expectAll({
        {".mp3", file, "TIT2", "Title", ".mp3"},
        {".wav", file, "TIT2", "Title", ".wav"},
        {".wma", file, "TIT2", "Title", ".wma"},
        {"capitals", file, "TIT2", "", ".MP3"},
        {"other extension", file, "TIT2", "", ".mp4"},
        {"no dot", file, "TIT2", "", "mp3"},
        {"empty", file, "TIT2", "", ""},
        {"longer", file, "TIT2", "", ".mp3x"},
    });
}

// The clock loads the library for each track, asks for three values and unloads it again.
TEST_F(TagReaderTest, LoadCallUnloadPerTrack)
{
    std::vector<std::string> paths;
    for (int i = 0; i < 40; ++i)
        paths.push_back(dir.write("track" + std::to_string(i) + ".mp3", taggedMp3("Track " + std::to_string(i))));
    // 40 files over 3 rounds give 120 load and unload cycles and 360 reads.
    for (int round = 0; round < 3; ++round) {
        for (std::size_t i = 0; i < paths.size(); ++i) {
            TagomatLibrary perTrack;
            ASSERT_TRUE(perTrack.loaded());
            EXPECT_EQ(perTrack.read(paths[i], "TIT2", ".mp3"), "Track " + std::to_string(i));
            EXPECT_EQ(perTrack.read(paths[i], "TPE1", ".mp3"), "Artist");
            EXPECT_EQ(perTrack.read(paths[i], "TALB", ".mp3"), "Album");
        }
    }
    // readTag loads a second copy while the fixture's copy is still loaded.
    EXPECT_EQ(readTag(paths[0], "TIT2", ".mp3"), "Track 0");
}

TEST_F(TagReaderTest, PathsAreUtf16)
{
    const std::string japanese = dir.write(u8s(u8"曲 🎵 ソ.mp3"), taggedMp3("Named"));
    EXPECT_EQ(library.read(japanese, "TIT2", ".mp3"), "Named");
    // A lone surrogate names no file.
    const std::u16string broken = toUtf16(dir.path() + "/") + u'\xD800' + u".mp3";
    EXPECT_STREQ(library.call(broken.c_str(), "TIT2", ".mp3"), "");
}

TEST_F(TagReaderTest, PathsThatAreNoMediaFiles)
{
    const std::string fifo = dir.path() + "/pipe.mp3";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string unreadable = dir.write("locked.mp3", taggedMp3("Locked"));
    // Root ignores permission bits, so the unreadable file is only checked for other users.
    chmod(unreadable.c_str(), 0);
    const bool isRoot = geteuid() == 0;
    for (const auto &[name, path] : std::vector<std::pair<std::string, std::string>>{
             {"missing", dir.path() + "/missing.mp3"},
             {"directory", dir.path()},
             {"character device", "/dev/zero"},
             {"empty path", ""},
         }) {
        SCOPED_TRACE(name);
        EXPECT_EQ(library.read(path, "TIT2", ".mp3"), "");
    }
    if (!isRoot) {
        EXPECT_EQ(library.read(unreadable, "TIT2", ".mp3"), "");
    }

    // A pipe without a writer must not block the caller: run the call in a child and time it.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child exits 0 only for an empty answer; any other answer exits 1.
        const std::string answer = library.read(fifo, "TIT2", ".mp3");
        _exit(answer.empty() ? 0 : 1);
    }
    int status = 0;
    bool finished = false;
    // Polls up to 100 times with 50 ms pauses, about five seconds in all, before the child is
    // killed and reaped.
    for (int i = 0; i < 100 && !finished; ++i) {
        finished = waitpid(child, &status, WNOHANG) == child;
        if (!finished)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!finished) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    EXPECT_TRUE(finished) << "reading a FIFO blocked";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
