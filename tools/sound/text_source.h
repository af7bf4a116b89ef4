// text_source.h -- line and word reading shared by the effect and music source parsers.
#pragma once

#include <string>
#include <vector>

namespace covert_sound {

// One source line cut into words, with comments (from a word-initial '#') removed.
struct SourceLine {
    int number = 0;  // 1-based line in the file
    std::vector<std::string> words;
};

// Reads the file (a regular file, 4 MiB at most) into non-empty lines; false with the
// reason in `why` when it cannot be read.
bool ReadSourceLines(const std::string& path, std::vector<SourceLine>& lines, std::string& why);

// Strict number parsing: the whole word must be a number.
bool ParseNumber(const std::string& word, double& value);

}  // namespace covert_sound
