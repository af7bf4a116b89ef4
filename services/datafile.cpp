// datafile.cpp -- data root and data file opening.
#include "services/datafile.h"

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

FILE* OpenDataFile(const char* relativePath, const char* mode)
{
    return std::fopen(DataPath(relativePath).c_str(), mode);
}
