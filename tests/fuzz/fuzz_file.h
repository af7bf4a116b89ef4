// fuzz_file.h -- for harnesses whose code under test reads a file by name: a scratch
// file in a folder of its own (removed at exit) that each input is written into.
#pragma once
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// The path of a file `name` in a new folder under /tmp, made once.
inline std::string FuzzScratchFile(const char* name)
{
    char pattern[] = "/tmp/covert-fuzz.XXXXXX";
    if (!mkdtemp(pattern))
        std::abort();
    static std::string folder;
    folder = pattern;
    std::atexit([] { std::system(("rm -rf '" + folder + "'").c_str()); });
    return folder + "/" + name;
}

// Replaces the file's contents with the input.
inline void WriteFuzzInput(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0)
        std::abort();
}
