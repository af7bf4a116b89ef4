// tool_input.h -- what the content tools take from outside, checked as the game checks
// its own: source files read only when they are regular files of a sane size (a FIFO or
// /dev/zero in a source's place would hang a build), and number options that are whole
// decimal numbers within the option's range. Header-only, for tools that link nothing
// of the game's.
#pragma once
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace tool_input {

// Reads the regular file at `path` whole into `text`, if it is at most `limit` bytes;
// else false with the reason in `why` ("No such file or directory", "not a regular
// file", "larger than 4 MiB").
inline bool ReadSourceFile(const std::string& path, std::string& text, std::string& why,
                           size_t limit = size_t(4) << 20)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    struct stat st = {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a regular file";
        close(fd);
        return false;
    }
    if (static_cast<unsigned long long>(st.st_size) > limit) {
        why = "larger than " + std::to_string(limit >> 20) + " MiB";
        close(fd);
        return false;
    }
    text.clear();
    char buf[65536];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            why = std::strerror(errno);
            close(fd);
            return false;
        }
        if (n == 0)
            break;
        text.append(buf, static_cast<size_t>(n));
        if (text.size() > limit) {
            why = "larger than " + std::to_string(limit >> 20) + " MiB";
            close(fd);
            return false;
        }
    }
    close(fd);
    return true;
}

// `text` as a whole decimal number (an optional '-', then at most 18 digits) within
// lo..hi; false on anything else.
inline bool ParseWhole(const std::string& text, long long lo, long long hi, long long& value)
{
    size_t i = text.size() > 0 && text[0] == '-' ? 1 : 0;
    if (i == text.size() || text.size() - i > 18)
        return false;
    long long v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        v = v * 10 + (text[i] - '0');
    }
    if (text[0] == '-')
        v = -v;
    if (v < lo || v > hi)
        return false;
    value = v;
    return true;
}

// The value of a number option, or (on a bad one) a message naming the tool, the option,
// the range and the value, and exit status 2, as the game does for its own options.
inline int NumberOption(const char* tool, const std::string& option, const std::string& text,
                        long long lo, long long hi)
{
    long long v = 0;
    if (!ParseWhole(text, lo, hi, v)) {
        std::fprintf(stderr, "%s: option '%s' takes a whole number from %lld to %lld, not '%s'\n",
                     tool, option.c_str(), lo, hi, text.c_str());
        std::fprintf(stderr, "Try '%s --help' for more information.\n", tool);
        std::exit(2);
    }
    return static_cast<int>(v);
}

}  // namespace tool_input
