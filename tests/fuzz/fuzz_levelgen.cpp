// A level source of any text, through the level tool as the build runs it (check only):
// it is refused with a message or accepted, never reads outside its grids, overflows a
// number or runs on. The tool's own main is linked in under another name.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_file.h"

int LevelgenMain(int argc, char** argv);

namespace {
std::string Source;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Source = FuzzScratchFile("level.txt");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WriteFuzzInput(Source, data, size);
    char tool[] = "covert-levelgen", check[] = "--check";
    char* argv[] = {tool, &Source[0], check, nullptr};
    const int status = LevelgenMain(3, argv);
    if (status != 0 && status != 1)
        std::abort();  // a source is accepted or refused, nothing else
    return 0;
}
