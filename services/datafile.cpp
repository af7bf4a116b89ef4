// datafile.cpp -- data root and data file opening.
#include "services/datafile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

std::string gDataRoot;
std::string gDataFolder;

void ResetDataRoot()
{
    gDataRoot.clear();
    gDataFolder.clear();
}

std::string DataPath(const char* relativePath)
{
    static const char kData[] = "data/";
    if (!gDataFolder.empty() && std::strncmp(relativePath, kData, sizeof kData - 1) == 0) {
        std::string path = gDataFolder;
        if (path.back() != '/')
            path += '/';
        return path + (relativePath + sizeof kData - 1);
    }
    if (gDataRoot.empty())
        return relativePath;
    std::string path = gDataRoot;
    if (path.back() != '/')
        path += '/';
    return path + relativePath;
}

FILE* OpenDataFile(const char* relativePath, std::string& why)
{
    // Non-blocking, so that a FIFO under the name cannot hold the game at the open; and
    // read only when regular, since a FIFO or a device would block or never end.
    const int fd = open(DataPath(relativePath).c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) {
        why = std::strerror(errno);
        return nullptr;
    }
    struct stat st = {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a regular file";
        close(fd);
        return nullptr;
    }
    FILE* f = fdopen(fd, "rb");
    if (!f) {
        why = std::strerror(errno);
        close(fd);
    }
    return f;
}
