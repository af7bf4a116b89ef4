// sound_file.cpp -- WAV and Ogg checks before a file reaches a mixer, clip lengths in
// passes. Positions are 64-bit unsigned throughout, so a chunk length near 4 GiB can
// neither wrap nor step backwards, on 32-bit builds too.
#include "device/sound_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <limits>

namespace {

uint32_t Le32(const uint8_t* p)
{
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint16_t Le16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

bool Tag(const uint8_t* p, const char* tag)
{
    return std::memcmp(p, tag, 4) == 0;
}

// Reads n bytes at an offset of a file or of memory; false when they are not all there.
class Source {
public:
    virtual ~Source() = default;
    virtual uint64_t Size() const = 0;
    virtual bool Read(uint64_t offset, uint8_t* out, size_t n) = 0;
};

class MemorySource final : public Source {
public:
    MemorySource(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}
    uint64_t Size() const override { return size_; }
    bool Read(uint64_t offset, uint8_t* out, size_t n) override
    {
        if (offset > size_ || n > size_ - offset)
            return false;
        std::memcpy(out, bytes_ + offset, n);
        return true;
    }

private:
    const uint8_t* bytes_;
    size_t size_;
};

class FileSource final : public Source {
public:
    explicit FileSource(const std::string& path)
    {
        fd_ = open(path.c_str(), O_RDONLY | O_NONBLOCK);
        struct stat st;
        // A regular file only: a FIFO or a device would block or never end.
        if (fd_ >= 0 && fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0)
            size_ = static_cast<uint64_t>(st.st_size);
        else
            Close();
    }
    ~FileSource() override { Close(); }
    bool Open() const { return fd_ >= 0; }
    uint64_t Size() const override { return size_; }
    bool Read(uint64_t offset, uint8_t* out, size_t n) override
    {
        if (fd_ < 0 || offset > size_ || n > size_ - offset ||
            offset > static_cast<uint64_t>(std::numeric_limits<off_t>::max()))
            return false;
        size_t done = 0;
        while (done < n) {
            const ssize_t got = pread(fd_, out + done, n - done, static_cast<off_t>(offset + done));
            if (got <= 0)
                return false;
            done += static_cast<size_t>(got);
        }
        return true;
    }

private:
    void Close()
    {
        if (fd_ >= 0)
            close(fd_);
        fd_ = -1;
        size_ = 0;
    }
    int fd_ = -1;
    uint64_t size_ = 0;
};

bool CheckFormat(const uint8_t* fmt, WavFacts& facts)
{
    const uint16_t format = Le16(fmt);
    facts.channels = Le16(fmt + 2);
    facts.rate = Le32(fmt + 4);
    facts.bits = Le16(fmt + 14);
    return format == 1 && (facts.channels == 1 || facts.channels == 2) &&
           (facts.bits == 8 || facts.bits == 16) && facts.rate >= kWavMinRate &&
           facts.rate <= kWavMaxRate;
}

bool CheckWavSource(Source& src, WavFacts& facts)
{
    facts = WavFacts();
    const uint64_t size = src.Size();
    uint8_t head[12];
    if (!src.Read(0, head, sizeof head) || !Tag(head, "RIFF") || !Tag(head + 8, "WAVE"))
        return false;
    bool haveFormat = false;
    uint64_t pos = sizeof head;
    // Every chunk moves pos forward by at least its 8-byte header, and never past the end.
    for (;;) {
        uint8_t chunk[8];
        if (!src.Read(pos, chunk, sizeof chunk))
            return false;
        const uint64_t body = pos + sizeof chunk;
        const uint64_t length = Le32(chunk + 4);
        if (length > size - body)
            return false;  // the chunk leaves the file
        if (!haveFormat) {
            if (Tag(chunk, "fmt ")) {
                uint8_t fmt[16];
                if (length < sizeof fmt || !src.Read(body, fmt, sizeof fmt) ||
                    !CheckFormat(fmt, facts))
                    return false;
                haveFormat = true;
            } else if (!Tag(chunk, "LIST") && !Tag(chunk, "fact")) {
                return false;
            }
        } else if (Tag(chunk, "data")) {
            if (length == 0)
                return false;
            facts.dataOffset = body;
            facts.dataBytes = length;
            return true;
        }
        pos = body + length;
    }
}

}  // namespace

bool CheckWav(const uint8_t* bytes, size_t size, WavFacts& facts)
{
    MemorySource src(bytes, size);
    return CheckWavSource(src, facts);
}

bool CheckWavFile(const std::string& path, WavFacts& facts)
{
    FileSource src(path);
    return src.Open() && CheckWavSource(src, facts);
}

uint64_t WavPasses(const WavFacts& facts)
{
    const uint64_t frameBytes = static_cast<uint64_t>(facts.channels) * (facts.bits / 8);
    if (frameBytes == 0 || facts.rate == 0)
        return 0;
    const uint64_t frames = facts.dataBytes / frameBytes;
    return (frames * 25 + facts.rate - 1) / facts.rate;
}

bool CheckOgg(const uint8_t* bytes, size_t size)
{
    // Page header: "OggS", version 0, flags with "first page of the stream", 27 bytes
    // with the segment count last, then the segment table and the first packet.
    if (size < 27 || std::memcmp(bytes, "OggS", 4) != 0 || bytes[4] != 0 || !(bytes[5] & 0x02))
        return false;
    const size_t packet = 27 + static_cast<size_t>(bytes[26]);
    return bytes[26] > 0 && size >= packet + 7 && std::memcmp(bytes + packet, "\x01vorbis", 7) == 0;
}

bool CheckOggFile(const std::string& path)
{
    FileSource src(path);
    // The first page with the largest segment table and the packet's opening bytes.
    uint8_t head[27 + 255 + 7];
    const uint64_t n = src.Size() < sizeof head ? src.Size() : sizeof head;
    return src.Open() && src.Read(0, head, static_cast<size_t>(n)) &&
           CheckOgg(head, static_cast<size_t>(n));
}
