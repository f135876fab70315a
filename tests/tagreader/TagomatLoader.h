// Binds libTagomat.so the way the clock does: load by file name, take "_Tagomat", call, copy the
// text at once, unload.
#pragma once

#include <string>

namespace tagtest {

// The built library in the program folder.
std::string libraryPath();

// One value through a freshly loaded copy of the library (unloaded before returning).
std::string readTag(const std::string &path, const std::string &identifier, const std::string &extension);

// Keeps one copy loaded across many calls, for the larger tables.
class TagomatLibrary {
public:
    TagomatLibrary();
    ~TagomatLibrary();
    TagomatLibrary(const TagomatLibrary &) = delete;
    TagomatLibrary &operator=(const TagomatLibrary &) = delete;

    bool loaded() const { return function_ != nullptr; }
    std::string read(const std::string &path, const std::string &identifier, const std::string &extension) const;
    // The raw call, for tests of the export's own contract (null arguments, the result's lifetime).
    const char *call(const char16_t *path, const char *identifier, const char *extension) const;

private:
    void *handle_ = nullptr;
    using Function = const char *(*)(const char16_t *, const char *, const char *);
    Function function_ = nullptr;
};

std::u16string toUtf16(const std::string &utf8);

} // namespace tagtest
