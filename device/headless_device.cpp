// headless_device.cpp -- the device without window, sound card or waiting. Time is a
// virtual millisecond clock moved only by Delay; a sample counts as playing for as many
// presentations as its length covers at 40 ms each, so runs replay identically.
#include <cstdio>
#include <cstring>
#include <vector>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "device/device.h"

namespace {

// Length of a RIFF/WAVE file's sample data in passes of 40 ms, rounded up; -1 if the
// file is missing or not a PCM WAVE file.
long WavePasses(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return -1;
    unsigned char head[12];
    long passes = -1;
    uint32_t rate = 0, blockAlign = 0;
    if (std::fread(head, 1, 12, f) == 12 && !std::memcmp(head, "RIFF", 4) &&
        !std::memcmp(head + 8, "WAVE", 4)) {
        unsigned char chunk[8];
        while (std::fread(chunk, 1, 8, f) == 8) {
            const uint32_t size = chunk[4] | chunk[5] << 8 | chunk[6] << 16 |
                                  static_cast<uint32_t>(chunk[7]) << 24;
            if (!std::memcmp(chunk, "fmt ", 4) && size >= 16) {
                unsigned char fmt[16];
                if (std::fread(fmt, 1, 16, f) != 16)
                    break;
                rate = fmt[4] | fmt[5] << 8 | fmt[6] << 16 | static_cast<uint32_t>(fmt[7]) << 24;
                blockAlign = fmt[12] | fmt[13] << 8;
                if (std::fseek(f, static_cast<long>(size - 16 + (size & 1)), SEEK_CUR))
                    break;
            } else if (!std::memcmp(chunk, "data", 4)) {
                if (rate == 0 || blockAlign == 0)
                    break;
                const uint64_t frames = size / blockAlign;
                passes = static_cast<long>((frames * 25 + rate - 1) / rate);
                break;
            } else if (std::fseek(f, static_cast<long>(size + (size & 1)), SEEK_CUR)) {
                break;
            }
        }
    }
    std::fclose(f);
    return passes;
}

bool IsOggFile(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    char magic[4] = {};
    const bool ok = std::fread(magic, 1, 4, f) == 4 && !std::memcmp(magic, "OggS", 4);
    std::fclose(f);
    return ok;
}

class Headless final : public NullDevice {
public:
    void Present(const uint16_t*) override
    {
        ++presents_;
#ifdef __EMSCRIPTEN__
        // In a web page nothing else happens until the program yields: let the page draw
        // and take events every tenth of a second. The virtual clock does not see it.
        if (emscripten_get_now() - lastYield_ >= 100.0) {
            emscripten_sleep(0);
            lastYield_ = emscripten_get_now();
        }
#endif
    }
    uint32_t Ticks() override { return clock_; }
    void Delay(uint32_t ms) override { clock_ += ms; }

    int LoadSample(const std::string& path) override
    {
        const long passes = WavePasses(path);
        if (passes < 0)
            return -1;
        samples_.push_back(passes);
        return static_cast<int>(samples_.size() - 1);
    }
    bool PlayChannel(int channel, int sample) override
    {
        if (channel != 0 || sample < 0 || sample >= static_cast<int>(samples_.size()))
            return false;
        startedAt_ = presents_;
        length_ = samples_[sample];
        return true;
    }
    bool Playing(int channel) override
    {
        // Called after the presentation of the pass: presents_ - startedAt_ passes so far.
        return channel == 0 && length_ > 0 && presents_ - startedAt_ <= length_;
    }
    int LoadMusic(const std::string& path) override { return IsOggFile(path) ? 0 : -1; }

private:
    uint32_t clock_ = 0;
#ifdef __EMSCRIPTEN__
    double lastYield_ = 0;   // ms, the page's clock
#endif
    long presents_ = 0;
    long startedAt_ = 0;
    long length_ = 0;
    std::vector<long> samples_;
};

Device* current = nullptr;

}  // namespace

Device* HeadlessDevice()
{
    static Headless device;
    return &device;
}

Device* Dev()
{
    return current ? current : HeadlessDevice();
}

void SetDevice(Device* device)
{
    current = device;
}
