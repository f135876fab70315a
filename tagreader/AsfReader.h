// Attributes of ASF (WMA) files, read from the header object: the Content Description object
// (Title, Author, Description) and the Extended Content Description object (WM/... names).
#pragma once

#include <string>
#include <string_view>

namespace tagomat {

class TagFile;

// The attribute for the ID3v2.3 identifier, formatted as text; empty when the file is no ASF
// file, has no such attribute, or the attribute is binary.
std::string readAsfAttribute(TagFile &file, std::string_view requested);

} // namespace tagomat
