// datafile.cpp -- data root and data file opening.
#include "services/datafile.h"

#include <cstring>

// Turns the game's relative data names into paths and opens them; both strings are read at each
// call, so changing one affects only later opens.
std::string DataRoot;
std::string DataFolder;

std::string DataPath(const char* relativePath)
{
    static const char kData[] = "data/";
    // With DataFolder "fix", data/level1.dat becomes fix/level1.dat; names without the prefix fall
    // through to DataRoot.
    if (!DataFolder.empty() && std::strncmp(relativePath, kData, sizeof kData - 1) == 0) {
        std::string path = DataFolder;
        if (path.back() != '/')
            path += '/';
        return path + (relativePath + sizeof kData - 1);
    }
    if (DataRoot.empty())
        return relativePath;
    std::string path = DataRoot;
    if (path.back() != '/')
        path += '/';
    return path + relativePath;
}

FILE* OpenDataFile(const char* relativePath, const char* mode)
{
    return std::fopen(DataPath(relativePath).c_str(), mode);
}
