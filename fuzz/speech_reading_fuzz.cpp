// Fuzz target: the speech library's reading of outside text (any bytes the
// clock or another caller hands to AquesTalkDa_Play).

#include "SpeechText.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const std::string reading = horalux::speech::readingOf(text);
    // The reading is what espeak-ng gets: it must be clean UTF-8 without tag
    // characters, whatever came in.
    const std::string spoken = horalux::speech::synthesisForm(reading);
    for (char c : spoken) {
        if (c == '<' || c == '>' || c == '\0')
            __builtin_trap();
    }
    // Value and counter of a tag come from the text as well.
    const std::size_t cut = size / 2;
    horalux::speech::numberReading(text.substr(0, cut), text.substr(cut));
    return 0;
}
