// Cross-check against mutagen: 200 MP3 files tagged by it in ID3v2.3 and 2.4 with Latin-1, UTF-16,
// UTF-16BE and UTF-8 texts; the library must answer exactly what mutagen reads back.
#include "TagTestCase.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

using namespace tagtest;

namespace {

// Turns each pair of hex digits into one byte; because the expected values are stored in hex, any
// byte, tab and newline included, fits in one tab-separated field.
std::string fromHex(const std::string &hex)
{
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

} // namespace

TEST_F(TagReaderTest, AnswersWhatMutagenReadsBack)
{
    ASSERT_TRUE(library.loaded());
    // Debian's own Python, where python3-mutagen is installed.
    const std::string command = "/usr/bin/python3 '" TAGREADER_TEST_SOURCE_DIR "/make_mutagen_corpus.py' '" +
                                dir.path() + "' 200 20240607";
    // std::system returns 0 only when the script succeeds; it leaves the tagged files and
    // expected.tsv in the scratch folder.
    ASSERT_EQ(std::system(command.c_str()), 0) << command << " (needs python3-mutagen)";

    std::ifstream expected(dir.path() + "/expected.tsv");
    ASSERT_TRUE(expected) << "no expected.tsv";
    std::string line;
    int checked = 0;
    int mismatches = 0;
    std::map<std::string, int> checkedById;
    // Each line holds the file name, the identifier and the hex-encoded expected value, separated
    // by tabs.
    while (std::getline(expected, line)) {
        std::istringstream fields(line);
        std::string file, identifier, hex;
        std::getline(fields, file, '\t');
        std::getline(fields, identifier, '\t');
        std::getline(fields, hex, '\t');
        const std::string want = fromHex(hex);
        const std::string got = library.read(dir.path() + "/" + file, identifier, ".mp3");
        ++checked;
        ++checkedById[identifier];
        // Every mismatch is counted, but only the first 20 are reported, so one systematic
        // difference does not flood the output.
        if (got != want && ++mismatches <= 20)
            ADD_FAILURE() << file << " " << identifier << ": got \"" << got << "\", mutagen reads \"" << want << "\"";
    }
    EXPECT_EQ(mismatches, 0);
    // 200 files times seven identifiers gives 1400 rows, and each identifier must appear exactly
    // 200 times.
    EXPECT_EQ(checked, 200 * 7);
    for (const char *id : {"TIT2", "TPE1", "TALB", "TRCK", "TYER", "COMM", "TCON"})
        EXPECT_EQ(checkedById[id], 200) << id;
}
