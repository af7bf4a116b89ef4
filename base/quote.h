// quote.h -- a piece of a file's text made safe to show in a one-line message. Used by
// the settings file and the button-script parser.
#pragma once
#include <string>

// At most 40 bytes of `text` in single quotes, and "..." before the closing quote when
// there was more. Printable ASCII and whole, well-formed UTF-8 characters are shown as
// they are (the cut never splits one); every other byte is written as \xHH: control
// bytes (a NUL too, so it cannot cut the message), C1 controls such as U+009B (a
// terminal's escape introducer, raw or UTF-8 encoded), invisible format characters
// (U+FEFF, U+202E) and stray or malformed bytes.
std::string QuoteForMessage(const std::string& text);
