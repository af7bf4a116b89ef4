// quote.h -- a piece of a file's text made safe to show in a one-line message. Used by
// the settings file and the button-script parser.
#pragma once
#include <string>

// At most 40 bytes of `text` in single quotes, control bytes written as \xHH (a NUL too,
// so it cannot cut the message), and "..." before the closing quote when there was more.
std::string QuoteForMessage(const std::string& text);
