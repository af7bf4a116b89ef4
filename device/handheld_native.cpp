// handheld_native.cpp -- the device of the handheld's own build (no SDL): the handheld
// device on the handheld's files.
#include "device/handheld_device.h"

Device* NativeDevice()
{
    static Device* const device = NewHandheldDevice(HandheldFiles());
    return device;
}
