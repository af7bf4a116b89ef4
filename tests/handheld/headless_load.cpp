// headless_load.cpp -- loads each file named on the command line into the headless
// device as a sound sample and prints "FILE HANDLE" (-1: taken as missing), and the
// width of a long. Built by the handheld build, run by sound_file_32bit.sh.
#include <cstdio>

#include "device/device.h"
#include "device/headless_device.h"

int main(int argc, char** argv)
{
    std::printf("long %u bits\n", static_cast<unsigned>(8 * sizeof(long)));
    for (int i = 1; i < argc; ++i)
        std::printf("%s %d\n", argv[i], HeadlessDevice()->LoadSound(argv[i]));
    return 0;
}
