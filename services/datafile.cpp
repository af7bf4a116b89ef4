// datafile.cpp -- data root and data file opening.
#include "services/datafile.h"

std::string DataRoot;

std::string DataPath(const char* relativePath)
{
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
