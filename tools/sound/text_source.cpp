// text_source.cpp -- line and word reading for the sound sources.
#include "text_source.h"

#include "../tool_input.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace covert_sound {

bool ReadSourceLines(const std::string& path, std::vector<SourceLine>& lines, std::string& why)
{
    std::string whole;
    if (!tool_input::ReadSourceFile(path, whole, why))
        return false;
    std::istringstream f(whole);
    std::string text;
    int number = 0;
    while (std::getline(f, text)) {
        ++number;
        // A comment starts at a '#' that begins a word, so sharps such as C#4 survive.
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '#' && (i == 0 || text[i - 1] == ' ' || text[i - 1] == '\t')) {
                text.erase(i);
                break;
            }
        }
        std::istringstream words(text);
        SourceLine line;
        line.number = number;
        std::string w;
        while (words >> w)
            line.words.push_back(w);
        if (!line.words.empty())
            lines.push_back(line);
    }
    return true;
}

bool ParseNumber(const std::string& word, double& value)
{
    if (word.empty())
        return false;
    char* end = nullptr;
    value = std::strtod(word.c_str(), &end);
    // "nan" and "inf" read as numbers, but no limit check can hold them.
    return end && *end == '\0' && std::isfinite(value);
}

}  // namespace covert_sound
