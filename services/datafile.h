// datafile.h -- opening the game's data files relative to the data root.
// Every data read of the game goes through here, so tests can point the game at fixtures.
#pragma once
#include <cstdio>
#include <string>

// Directory that holds data/ (empty: the working directory). Set once by the program.
extern std::string gDataRoot;
// The data folder itself, when it is given by another name than gDataRoot's data/
// (`--data` naming the folder of the files); empty: gDataRoot/data.
extern std::string gDataFolder;

// Both empty again.
void ResetDataRoot();

// Opens `relativePath` (e.g. "data/level1.dat") below DataRoot for reading, only when it
// is a regular file and without ever blocking; nullptr if it cannot, with the reason
// ("No such file or directory", "Is a directory", "not a regular file") in `why`.
FILE* OpenDataFile(const char* relativePath, std::string& why);
// The full path of `relativePath` below DataRoot (or in DataFolder).
std::string DataPath(const char* relativePath);
