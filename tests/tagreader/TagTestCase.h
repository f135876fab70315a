// Table-driven checks through the real library: each row is a file, a request and the answer.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TagFixtures.h"
#include "TagomatLoader.h"

namespace tagtest {

struct TagCase {
    std::string name;
    Bytes file;
    std::string identifier;
    std::string expected;
    std::string extension = ".mp3";
};

class TagReaderTest : public ::testing::Test {
protected:
    TempDir dir;
    TagomatLibrary library;

    std::string read(const Bytes &file, const std::string &identifier, const std::string &extension = ".mp3")
    {
        const std::string path = dir.write("track" + extension, file);
        return library.read(path, identifier, extension);
    }

    void expectAll(const std::vector<TagCase> &cases)
    {
        ASSERT_TRUE(library.loaded()) << libraryPath();
        for (const TagCase &c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(read(c.file, c.identifier, c.extension), c.expected);
        }
    }
};

// A text as UTF-8 bytes in a std::string, for u8 literals.
inline std::string u8s(std::u8string_view text) { return std::string(text.begin(), text.end()); }

} // namespace tagtest
