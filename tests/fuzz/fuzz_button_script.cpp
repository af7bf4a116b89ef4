// Button scripts as --input reads them: any text parses or is refused with a line
// number; a parsed script answers every pass, in order and out of it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "services/automation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    if (!ParseScript(text, error)) {
        if (error.empty() || error.size() > 200)
            std::abort();  // an error names its line briefly
        return 0;
    }
    // Passes in rising order, then some taken from the input (out of order, far ones).
    for (uint32_t pass = 0; pass < 2000; ++pass)
        if (ScriptButtons(pass) >> 18)
            std::abort();
    for (size_t i = 0; i + 4 <= size && i < 256; i += 4) {
        const uint32_t pass = data[i] | data[i + 1] << 8 | data[i + 2] << 16 |
                              static_cast<uint32_t>(data[i + 3]) << 24;
        if (ScriptButtons(pass) >> 18)
            std::abort();
        ScriptChannelBusy(pass, (data[i] & 1) != 0);
    }
    return 0;
}
