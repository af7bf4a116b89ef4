// Quoting file text in a message: short, whole characters, nothing a terminal obeys.
#include <gtest/gtest.h>

#include <string>

#include "base/quote.h"

namespace {

TEST(QuoteForMessage, ShowsTextSafelyAndCutsBetweenCharacters)
{
    const std::string forty(40, 'Q');
    struct Case {
        std::string text;
        std::string quoted;
    } cases[] = {
        {"RIGHT", "'RIGHT'"},
        {"", "''"},
        {std::string("A\x1b[31m\0z", 8), "'A\\x1b[31m\\x00z'"},
        {"\x7f", "'\\x7f'"},
        // Raw C1 bytes, 0x9B (CSI) among them, and a stray continuation byte.
        {"a\x9b"
         "2J\x85\x80\xbf",
         "'a\\x9b2J\\x85\\x80\\xbf'"},
        // U+009B written in UTF-8 is still a C1 control; U+00A0 and beyond are shown.
        {"\xc2\x9b"
         "2J",
         "'\\xc2\\x9b2J'"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
         "'caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80'"},
        // Invisible format characters: a byte-order mark, a right-to-left override.
        {"\xef\xbb\xbf"
         "A\xe2\x80\xae"
         "B",
         "'\\xef\\xbb\\xbfA\\xe2\\x80\\xaeB'"},
        // Overlong, surrogate, beyond U+10FFFF and cut-short sequences are bytes.
        {"\xc0\xaf\xed\xa0\x80\xf4\x90\x80\x80\xe2\x82",
         "'\\xc0\\xaf\\xed\\xa0\\x80\\xf4\\x90\\x80\\x80\\xe2\\x82'"},
        {forty, "'" + forty + "'"},
        {forty + "R", "'" + forty + "...'"},
        // 39 bytes, then a two-byte character that would end at byte 41: cut before it.
        {std::string(39, 'Q') + "\xc3\xa9", "'" + std::string(39, 'Q') + "...'"},
        {std::string(38, 'Q') + "\xc3\xa9", "'" + std::string(38, 'Q') + "\xc3\xa9'"},
        {std::string(37, 'Q') + "\xf0\x9f\x98\x80", "'" + std::string(37, 'Q') + "...'"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QuoteForMessage(c.text), c.quoted) << c.quoted;
}

}  // namespace
