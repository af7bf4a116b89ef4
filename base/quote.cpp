// quote.cpp -- quoting file text for messages.
#include "base/quote.h"

#include <cstdint>
#include <cstdio>

namespace {

// The length of the well-formed UTF-8 character at text[i] (2 to 4 bytes) that is
// neither a C1 control (U+0080-U+009F, which some terminals obey as escapes), an
// invisible format character (a byte-order mark, the line and paragraph separators, the
// controls that reorder text) nor overlong, a surrogate or beyond U+10FFFF; 0 when
// there is none.
size_t PrintableSequence(const std::string& text, size_t i)
{
    const unsigned char c = static_cast<unsigned char>(text[i]);
    size_t length;
    uint32_t code;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
        code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        code = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        code = c & 0x07;
    } else {
        return 0;
    }
    if (text.size() - i < length)
        return 0;
    for (size_t k = 1; k < length; ++k) {
        const unsigned char next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80)
            return 0;
        code = code << 6 | (next & 0x3F);
    }
    static const uint32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) ||
        code <= 0x9F)
        return 0;
    if (code == 0x061C || (code >= 0x200B && code <= 0x200F) ||
        (code >= 0x2028 && code <= 0x202E) || (code >= 0x2060 && code <= 0x206F) || code == 0xFEFF)
        return 0;
    return length;
}

}  // namespace

std::string QuoteForMessage(const std::string& text)
{
    constexpr size_t kShown = 40;
    std::string out = "'";
    size_t i = 0;
    while (i < text.size() && i < kShown) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 32 && c < 127) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        const size_t length = c >= 0x80 ? PrintableSequence(text, i) : 0;
        if (length > 0) {
            // A character is shown whole or not at all.
            if (i + length > kShown)
                break;
            out.append(text, i, length);
            i += length;
            continue;
        }
        char hex[5];
        std::snprintf(hex, sizeof hex, "\\x%02x", c);
        out += hex;
        ++i;
    }
    if (i < text.size())
        out += "...";
    return out + '\'';
}
