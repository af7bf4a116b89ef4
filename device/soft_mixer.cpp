// soft_mixer.cpp -- channel 0 and the music mixed into 16-bit mono, integers only.
#include "device/soft_mixer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <utility>

#include "base/read_file.h"

namespace {

// The longest sound file read whole: a minute of 16-bit stereo at 48 kHz.
constexpr size_t kMaxClipFileBytes = 12u << 20;
// Files in the mixer's format longer than this (0.37 s: every speech clip) are read as
// they play; shorter ones are read whole at once.
constexpr uint64_t kStreamFromBytes = 16u << 10;
// Samples mixed at a time: a pass is under two of them.
constexpr uint32_t kMixChunk = 512;

// Built byte by byte, so p needs no alignment and the host's byte order does not matter. The cast
// restores the sign: FF FF is 65535, then -1.
int32_t Le16s(const uint8_t* p)
{
    return static_cast<int16_t>(p[0] | p[1] << 8);
}

// Sample `frame` of the file's data, mono and signed 16-bit.
int32_t Frame(const uint8_t* data, const WavFacts& f, uint64_t frame)
{
    if (f.bits == 8) {
        const uint8_t* p = data + frame * f.channels;
        // 8-bit samples centre on 128. Summing a pair and scaling by 128 equals averaging and
        // scaling by 256 without losing the half step; the extremes, 0,0 and 255,255, give -32768
        // and 32512.
        return f.channels == 2 ? ((p[0] - 128) + (p[1] - 128)) * 128 : (p[0] - 128) * 256;
    }
    const uint8_t* p = data + frame * f.channels * 2;
    return f.channels == 2 ? (Le16s(p) + Le16s(p + 2)) / 2 : Le16s(p);
}

// volume / 128 of a sample, truncated toward zero.
inline int32_t Scale(int32_t sample, int32_t volume)
{
    // Division, not a shift, gives the truncation toward zero: -1 at volume 64 becomes 0, where a
    // shift would give -1.
    return sample * volume / 128;
}

int ClampVolume(int volume, int current)
{
    if (volume < 0)
        return current;
    return volume > 128 ? 128 : volume;
}

// Reads n bytes at `offset` of fd into `out`; false when they are not all there.
bool ReadAt(int fd, uint64_t offset, uint8_t* out, size_t n)
{
    // Seeking before each read means callers need not track the descriptor's position.
    if (lseek(fd, static_cast<off_t>(offset), SEEK_SET) != static_cast<off_t>(offset))
        return false;
    size_t got = 0;
    while (got < n) {
        const ssize_t r = ::read(fd, out + got, n - got);
        // A short read continues the loop; end of file or an error fails, perhaps with part of
        // `out` already written.
        if (r <= 0)
            return false;
        got += static_cast<size_t>(r);
    }
    return true;
}

bool LittleEndian()
{
    const uint16_t one = 1;
    return *reinterpret_cast<const uint8_t*>(&one) == 1;
}

}  // namespace

bool LoadClip(const std::string& path, std::vector<int16_t>& out, WavFacts& f)
{
    out.clear();
    if (!CheckWavFile(path, f))
        return false;
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return false;
    if (f.rate == kOutputRate && f.channels == 1 && f.bits == 16 &&
        f.dataBytes <= kMaxClipFileBytes && LittleEndian()) {
        // Already the mixer's format: the samples as they are, read straight in.
        out.resize(static_cast<size_t>(f.dataBytes / 2));
        const bool read =
            out.empty() ||
            ReadAt(fd, f.dataOffset, reinterpret_cast<uint8_t*>(out.data()), out.size() * 2);
        close(fd);
        // A failed read may have filled some samples, so none are kept.
        if (!read)
            out.clear();
        return read;
    }
    std::string bytes;
    int error = 0;
    const bool read = ReadUpTo(fd, kMaxClipFileBytes, bytes, error);
    close(fd);
    // The facts are taken again from the bytes in memory, so the offset and length used below fit
    // this buffer even if the file changed since the first check.
    if (!read || bytes.size() > kMaxClipFileBytes ||
        !CheckWav(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), f))
        return false;
    const uint8_t* data = reinterpret_cast<const uint8_t*>(bytes.data()) + f.dataOffset;
    // Bytes of an incomplete last frame are dropped: 1001 bytes of 16-bit stereo make 250 frames.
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
    // The count is rounded up, yet the last k still falls before `frames`, so Frame stays inside
    // the data. 100 frames at 11025 Hz give 200 samples.
    out.resize(static_cast<size_t>(count));
    for (uint64_t k = 0; k < count; ++k) {
        // Computed afresh from k, so rounding errors do not add up. At 11025 Hz, k = 3 gives
        // 98304: frame 1 and a fraction of 32768, halfway to frame 2.
        const uint64_t at = k * f.rate * 65536 / kOutputRate;
        const uint64_t i = at >> 16;
        const int32_t frac = static_cast<int32_t>(at & 0xFFFF);
        const int32_t a = Frame(data, f, i);
        // The last frame has no successor and is held.
        const int32_t b = i + 1 < frames ? Frame(data, f, i + 1) : a;
        // b - a can reach 65535, and its product with the fraction overflows 32 bits, hence the
        // 64-bit step.
        out[static_cast<size_t>(k)] = static_cast<int16_t>(
            a + static_cast<int32_t>((static_cast<int64_t>(b - a) * frac) >> 16));
    }
    return true;
}

Clip::~Clip()
{
    Close();
}

// Leaves an empty clip, which SoftMixer::Play treats as nothing to play. It must not run on a clip
// that is playing, since Mix relies on Count() not shrinking.
void Clip::Close()
{
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
    memory_.clear();
    count_ = 0;
}

bool Clip::Load(const std::string& path, uint64_t& passes)
{
    Close();
    WavFacts f;
    if (!CheckWavFile(path, f))
        return false;
    // Rounded up at 25 passes a second: 22050 frames at 22050 Hz are 25 passes, 22051 are 26.
    passes = WavPasses(f);
    if (f.rate == kOutputRate && f.channels == 1 && f.bits == 16 &&
        f.dataBytes >= kStreamFromBytes && f.dataBytes / 2 <= UINT32_MAX) {
        // If this open fails, control falls through to LoadClip.
        fd_ = open(path.c_str(), O_RDONLY);
        if (fd_ >= 0) {
            dataOffset_ = f.dataOffset;
            count_ = static_cast<uint32_t>(f.dataBytes / 2);
            return true;
        }
    }
    std::vector<int16_t> samples;
    if (!LoadClip(path, samples, f))
        return false;
    Assign(std::move(samples));
    return true;
}

// The samples arrive by value, so closing first cannot disturb them.
void Clip::Assign(std::vector<int16_t> samples)
{
    Close();
    memory_ = std::move(samples);
    count_ = static_cast<uint32_t>(memory_.size());
}

// The caller keeps at + n within Count(); the memory path does not check it.
void Clip::Read(uint32_t at, int16_t* out, uint32_t n)
{
    if (fd_ < 0) {
        for (uint32_t i = 0; i < n; ++i)
            out[i] = memory_[at + i];
        return;
    }
    // The file's bytes land directly in `out`. The swap below can work in place because both bytes
    // of a sample are read before that sample is written.
    uint8_t* bytes = reinterpret_cast<uint8_t*>(out);
    if (!ReadAt(fd_, dataOffset_ + static_cast<uint64_t>(at) * 2, bytes, n * 2u)) {
        for (uint32_t i = 0; i < n; ++i)
            out[i] = 0;
        return;
    }
    // The file's samples are little-endian.
    if (!LittleEndian())
        for (uint32_t i = 0; i < n; ++i)
            out[i] = static_cast<int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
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
    // The size must match the header exactly, so the block offsets NextBlock computes lie inside
    // the file.
    if (size < 0 || lseek(fd, 0, SEEK_SET) != 0 ||
        ::read(fd, head, sizeof head) != static_cast<ssize_t>(sizeof head) ||
        !music_codec::ParseHeader(head, sizeof head, h) || h.rate != kOutputRate ||
        static_cast<uint64_t>(size) != music_codec::FileBytes(h)) {
        close(fd);
        return false;
    }
    // Stored only after every check, so a failed Open leaves IsOpen() false.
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
    // Equal counts make the next Read call NextBlock, which steps from the last block round to 0.
    decodedCount_ = used_ = 0;
}

bool MusicTrack::NextBlock()
{
    block_ = block_ + 1 >= blockCount_ ? 0 : block_ + 1;
    const uint32_t first = block_ * header_.blockSamples;
    // Only the last block may be short: 1000 samples in blocks of 256 end with one of 232.
    const uint32_t n = header_.samples - first < header_.blockSamples ? header_.samples - first
                                                                      : header_.blockSamples;
    const uint32_t bytes = music_codec::BlockBytes(n);
    // Every block before this one is full, so a full block's size is the stride even when this one
    // is short.
    const off_t at = static_cast<off_t>(music_codec::kHeaderBytes) +
                     static_cast<off_t>(block_) *
                         static_cast<off_t>(music_codec::BlockBytes(header_.blockSamples));
    // Set before the read, so a block that fails still takes up its normal playing time.
    used_ = 0;
    decodedCount_ = n;
    if (!ReadAt(fd_, static_cast<uint64_t>(at), raw_.data(), bytes)) {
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
        // The result can be ignored, as a failed block already holds silence.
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

void SoftMixer::Play(Clip* clip)
{
    // A new start always cuts off what channel 0 played, even when it brings nothing.
    clip_ = clip && clip->Count() ? clip : nullptr;
    clipAt_ = 0;
}

void SoftMixer::SetVolume(int volume)
{
    volume_ = ClampVolume(volume, volume_);
}

void SoftMixer::PlayMusic(MusicTrack* track)
{
    // A closed track counts as none, because MusicTrack::Read expects an open one.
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
        int16_t music[kMixChunk], clip[kMixChunk];
        const uint32_t chunk = n < kMixChunk ? n : kMixChunk;
        // Paused music is not read, which is what keeps its place.
        const bool withMusic = MusicPlaying();
        if (withMusic)
            music_->Read(music, chunk);
        uint32_t clipped = 0;
        if (clip_) {
            // Never zero here: Play refuses empty clips and the end of this loop drops finished
            // ones.
            const uint32_t left = clip_->Count() - clipAt_;
            clipped = left < chunk ? left : chunk;
            clip_->Read(clipAt_, clip, clipped);
        }
        const int32_t mv = musicVolume_, cv = volume_;
        for (uint32_t i = 0; i < chunk; ++i) {
            // The sum is held in 32 bits and clipped only at the end: 30000 + 10000 becomes 32767
            // instead of wrapping negative.
            int32_t v = withMusic ? Scale(music[i], mv) : 0;
            if (i < clipped)
                v += Scale(clip[i], cv);
            out[i] = static_cast<int16_t>(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
        }
        if (clip_) {
            // A clip of 700 samples supplies 512, then 188; the rest of that chunk is music or
            // silence, and Playing() turns false at once.
            clipAt_ += clipped;
            if (clipAt_ >= clip_->Count())
                clip_ = nullptr;
        }
        out += chunk;
        n -= chunk;
    }
}
