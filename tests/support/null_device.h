// null_device.h -- test devices over NullDevice (device/device.h): derive and override only
// what the test watches or controls.
#pragma once
#include <cstdlib>
#include <vector>

#include "device/device.h"

// Plays nothing; remembers the effect number of every channel-0 start. Effect n's
// sample handle is n; any other sample gets a handle that is not recorded.
class EffectRecorder : public NullDevice {
public:
    std::vector<int> effects;

    int LoadSound(const std::string& path) override
    {
        const std::size_t slash = path.find_last_of('/');
        const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
        if (name.size() > 1 && name[0] == 's')
            return std::atoi(name.c_str() + 1);
        return 1000;
    }
    bool PlaySound(int sample) override
    {
        if (sample < 1000)
            effects.push_back(sample);
        return true;
    }
};
