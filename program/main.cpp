// main.cpp -- entry point: the program on the machine's own device.
#include "device/device.h"
#include "program/startup.h"

int main(int argc, char** argv)
{
    return RunProgram(argc, argv, NativeDevice());
}
