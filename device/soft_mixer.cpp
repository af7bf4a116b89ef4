// soft_mixer.cpp -- channel 0 and the music mixed into 16-bit mono, integers only.
#include "device/soft_mixer.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "device/read_file.h"

namespace {

// The longest sound file read whole: a minute of 16-bit stereo at 48 kHz.
constexpr size_t kMaxClipFileBytes = 12u << 20;

int32_t Le16s(const uint8_t* p)
{
    return static_cast<int16_t>(p[0] | p[1] << 8);
}

// Sample `frame` of the file's data, mono and signed 16-bit.
int32_t Frame(const uint8_t* data, const WavFacts& f, uint64_t frame)
{
    if (f.bits == 8) {
        const uint8_t* p = data + frame * f.channels;
        return f.channels == 2 ? ((p[0] - 128) + (p[1] - 128)) * 128 : (p[0] - 128) * 256;
    }
    const uint8_t* p = data + frame * f.channels * 2;
    return f.channels == 2 ? (Le16s(p) + Le16s(p + 2)) / 2 : Le16s(p);
}

// volume / 128 of a sample, truncated toward zero.
inline int32_t Scale(int32_t sample, int32_t volume)
{
    return sample * volume / 128;
}

int ClampVolume(int volume, int current)
{
    if (volume < 0)
        return current;
    return volume > 128 ? 128 : volume;
}

}  // namespace

bool LoadClip(const std::string& path, std::vector<int16_t>& out)
{
    out.clear();
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return false;
    std::string bytes;
    int error = 0;
    const bool read = ReadUpTo(fd, kMaxClipFileBytes, bytes, error);
    close(fd);
    WavFacts f;
    if (!read || bytes.size() > kMaxClipFileBytes ||
        !CheckWav(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), f))
        return false;
    const uint8_t* data = reinterpret_cast<const uint8_t*>(bytes.data()) + f.dataOffset;
    const uint64_t frames = f.dataBytes / (f.channels * (f.bits / 8));
    if (frames == 0)
        return true;
    if (f.rate == kOutputRate) {
        out.resize(static_cast<size_t>(frames));
        for (uint64_t i = 0; i < frames; ++i)
            out[static_cast<size_t>(i)] = static_cast<int16_t>(Frame(data, f, i));
        return true;
    }
    // Output sample k sits at input position k * rate / kOutputRate, in 16.16 fixed point.
    const uint64_t count = (frames * kOutputRate + f.rate - 1) / f.rate;
    out.resize(static_cast<size_t>(count));
    for (uint64_t k = 0; k < count; ++k) {
        const uint64_t at = k * f.rate * 65536 / kOutputRate;
        const uint64_t i = at >> 16;
        const int32_t frac = static_cast<int32_t>(at & 0xFFFF);
        const int32_t a = Frame(data, f, i);
        const int32_t b = i + 1 < frames ? Frame(data, f, i + 1) : a;
        out[static_cast<size_t>(k)] = static_cast<int16_t>(a + static_cast<int32_t>((static_cast<int64_t>(b - a) * frac) >> 16));
    }
    return true;
}

MusicTrack::~MusicTrack()
{
    Close();
}

bool MusicTrack::Open(const std::string& path)
{
    Close();
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return false;
    uint8_t head[music_codec::kHeaderBytes];
    music_codec::Header h;
    const off_t size = lseek(fd, 0, SEEK_END);
    if (size < 0 || lseek(fd, 0, SEEK_SET) != 0 || ::read(fd, head, sizeof head) != static_cast<ssize_t>(sizeof head) ||
        !music_codec::ParseHeader(head, sizeof head, h) || h.rate != kOutputRate ||
        static_cast<uint64_t>(size) != music_codec::FileBytes(h)) {
        close(fd);
        return false;
    }
    fd_ = fd;
    header_ = h;
    blockCount_ = (h.samples + h.blockSamples - 1) / h.blockSamples;
    raw_.assign(music_codec::BlockBytes(h.blockSamples), 0);
    decoded_.assign(h.blockSamples, 0);
    Rewind();
    return true;
}

void MusicTrack::Close()
{
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
    decodedCount_ = used_ = 0;
}

void MusicTrack::Rewind()
{
    // The next read decodes block 0.
    block_ = blockCount_ - 1;
    decodedCount_ = used_ = 0;
}

bool MusicTrack::NextBlock()
{
    block_ = block_ + 1 >= blockCount_ ? 0 : block_ + 1;
    const uint32_t first = block_ * header_.blockSamples;
    const uint32_t n = header_.samples - first < header_.blockSamples ? header_.samples - first : header_.blockSamples;
    const uint32_t bytes = music_codec::BlockBytes(n);
    const off_t at = static_cast<off_t>(music_codec::kHeaderBytes) +
                     static_cast<off_t>(block_) * static_cast<off_t>(music_codec::BlockBytes(header_.blockSamples));
    uint32_t got = 0;
    if (lseek(fd_, at, SEEK_SET) == at) {
        while (got < bytes) {
            const ssize_t r = ::read(fd_, raw_.data() + got, bytes - got);
            if (r <= 0)
                break;
            got += static_cast<uint32_t>(r);
        }
    }
    used_ = 0;
    decodedCount_ = n;
    if (got < bytes) {
        // The file went away under us: silence for this block rather than noise.
        for (uint32_t i = 0; i < n; ++i)
            decoded_[i] = 0;
        return false;
    }
    music_codec::DecodeBlock(raw_.data(), n, decoded_.data());
    return true;
}

void MusicTrack::Read(int16_t* out, uint32_t n)
{
    while (n > 0) {
        if (used_ == decodedCount_)
            NextBlock();
        uint32_t take = decodedCount_ - used_;
        if (take > n)
            take = n;
        for (uint32_t i = 0; i < take; ++i)
            out[i] = decoded_[used_ + i];
        used_ += take;
        out += take;
        n -= take;
    }
}

void SoftMixer::Play(const int16_t* samples, uint32_t count)
{
    // A new start always cuts off what channel 0 played, even when it brings nothing.
    clip_ = count ? samples : nullptr;
    clipCount_ = count;
    clipAt_ = 0;
}

void SoftMixer::SetVolume(int volume)
{
    volume_ = ClampVolume(volume, volume_);
}

void SoftMixer::PlayMusic(MusicTrack* track)
{
    music_ = track && track->IsOpen() ? track : nullptr;
    musicPaused_ = false;
    if (music_)
        music_->Rewind();
}

void SoftMixer::SetMusicVolume(int volume)
{
    musicVolume_ = ClampVolume(volume, musicVolume_);
}

void SoftMixer::Mix(int16_t* out, uint32_t n)
{
    while (n > 0) {
        int16_t music[256];
        const uint32_t chunk = n < 256 ? n : 256;
        const bool withMusic = MusicPlaying();
        if (withMusic)
            music_->Read(music, chunk);
        uint32_t clipped = 0;
        if (clip_) {
            clipped = clipCount_ - clipAt_ < chunk ? clipCount_ - clipAt_ : chunk;
        }
        const int16_t* clip = clip_ ? clip_ + clipAt_ : nullptr;
        const int32_t mv = musicVolume_, cv = volume_;
        for (uint32_t i = 0; i < chunk; ++i) {
            int32_t v = withMusic ? Scale(music[i], mv) : 0;
            if (i < clipped)
                v += Scale(clip[i], cv);
            out[i] = static_cast<int16_t>(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
        }
        if (clip_) {
            clipAt_ += clipped;
            if (clipAt_ >= clipCount_)
                clip_ = nullptr;
        }
        out += chunk;
        n -= chunk;
    }
}
