// read_file.cpp -- reading an opened file whole, with a cap on its size.
#include "base/read_file.h"

#include <unistd.h>

#include <cerrno>

bool ReadUpTo(int fd, size_t limit, std::string& text, int& error)
{
    char buf[65536];
    while (text.size() <= limit) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = errno;
            return false;
        }
        if (n == 0)
            break;
        text.append(buf, static_cast<size_t>(n));
    }
    return true;
}
