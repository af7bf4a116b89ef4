// audio_io.cpp -- WAV and Ogg Vorbis files, and sound measurements.
#include "audio_io.h"

#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>

namespace covert_sound {
namespace {

// Turns mono float samples into WAV or Ogg Vorbis files and back, and computes level and loop
// figures from them. Both writers build the complete file in memory, WAV through the little-endian
// helpers and Ogg page by page, and then hand it to WriteAll, so the disk is untouched until
// encoding is done. Both readers average the channels down to one and report failure as false plus
// a short reason without the path, which callers put in front. No state is kept between calls.
void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutU16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
uint32_t GetU32(const uint8_t* p)
{
    // The top byte is made unsigned before its shift: as a promoted int, 128 or more shifted by 24
    // would run into the sign bit.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t GetU16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Scaling by 32767 maps 1.0 to 32767 and -1.0 to -32767, so -32768 is reached only by input below
// -1. The clamp has to come before the narrowing cast: 1.1 gives 36044, which would otherwise wrap
// to -29492, a loud click.
int16_t ToPcm(float s)
{
    long v = std::lround(s * 32767.0f);
    return static_cast<int16_t>(std::clamp(v, -32768L, 32767L));
}

bool WriteAll(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // Write beside the target and rename, so an interrupted build never leaves half a file.
    std::string tmp = path + ".part";
    std::ofstream f(tmp, std::ios::binary);
    if (!f)
        return false;
    f.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what is still buffered, so the check after it also catches a late write
    // error such as a full disk, before the rename replaces the target.
    f.close();
    if (!f)
        return false;
    return std::rename(tmp.c_str(), path.c_str()) == 0;
}

}  // namespace

bool WriteWav(const std::string& path, const std::vector<float>& samples, int rate)
{
    std::vector<uint8_t> out;
    uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    out.reserve(44 + dataBytes);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own 8-byte chunk header: 4 for WAVE, 24 for the fmt chunk and 8
    // for the data header make 36. One second at 22050 Hz has 44100 data bytes, so 44136 is stored
    // here.
    PutU32(out, 36 + dataBytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutU32(out, 16);
    PutU16(out, 1);  // PCM
    PutU16(out, 1);  // mono
    PutU32(out, static_cast<uint32_t>(rate));
    // Bytes per second, then bytes per frame and bits per sample; all three follow from one 16-bit
    // channel and must change together.
    PutU32(out, static_cast<uint32_t>(rate * 2));
    PutU16(out, 2);
    PutU16(out, 16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    PutU32(out, dataBytes);
    for (float s : samples)
        PutU16(out, static_cast<uint16_t>(ToPcm(s)));
    return WriteAll(path, out);
}

bool ReadWav(const std::string& path, std::vector<float>& samples, WavFormat& wav,
             std::string& error)
{
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        error = "cannot open";
        return false;
    }
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) || std::memcmp(b.data() + 8, "WAVE", 4)) {
        error = "not a RIFF WAVE file";
        return false;
    }
    int channels = 0, bits = 0, format = 0, rate = 0;
    size_t pos = 12;
    // Walks the chunks in file order and stops at the first data chunk. A fmt chunk has to come
    // before it: otherwise format is still 0 and the file is refused as not PCM. Other chunks are
    // skipped.
    while (pos + 8 <= b.size()) {
        uint32_t size = GetU32(b.data() + pos + 4);
        const uint8_t* body = b.data() + pos + 8;
        // A chunk that claims more than the file holds is cut to what is there, so a truncated
        // recording still yields its samples and the reads below stay inside the buffer.
        if (pos + 8 + size > b.size())
            size = static_cast<uint32_t>(b.size() - pos - 8);
        if (!std::memcmp(b.data() + pos, "fmt ", 4) && size >= 16) {
            format = GetU16(body);
            channels = GetU16(body + 2);
            rate = static_cast<int>(GetU32(body + 4));
            bits = GetU16(body + 14);
        } else if (!std::memcmp(b.data() + pos, "data", 4)) {
            if (format != 1 || channels < 1 || (bits != 8 && bits != 16)) {
                error = "not 8/16-bit PCM";
                return false;
            }
            wav.rate = rate;
            wav.channels = channels;
            wav.bits = bits;
            size_t frameBytes = static_cast<size_t>(channels) * (bits / 8);
            // The division drops an incomplete frame at the end.
            size_t frames = size / frameBytes;
            samples.assign(frames, 0.0f);
            for (size_t i = 0; i < frames; ++i) {
                float sum = 0;
                for (int c = 0; c < channels; ++c) {
                    const uint8_t* p = body + i * frameBytes + c * (bits / 8);
                    // 16-bit samples are signed, while 8-bit ones are unsigned around 128: byte 0
                    // becomes -1 and 255 about 0.992. Dividing by 32768 keeps -32768 at exactly
                    // -1.
                    sum += bits == 16 ? static_cast<int16_t>(GetU16(p)) / 32768.0f
                                      : (p[0] - 128) / 128.0f;
                }
                samples[i] = sum / channels;
            }
            return true;
        }
        // Chunks are padded to an even length and the pad byte is not counted in size: a 5-byte
        // chunk advances pos by 14.
        pos += 8 + size + (size & 1);
    }
    error = "no data chunk";
    return false;
}

bool WriteOgg(const std::string& path, const std::vector<float>& samples, int rate, float quality)
{
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, 1, rate, quality) != 0) {
        vorbis_info_clear(&vi);
        return false;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "ENCODER", "covert_sound");
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 0x636f7674);  // fixed serial: identical sources give identical files
    std::vector<uint8_t> out;
    auto putPage = [&out](const ogg_page& og) {
        out.insert(out.end(), og.header, og.header + og.header_len);
        out.insert(out.end(), og.body, og.body + og.body_len);
    };
    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&vd, &vc, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &headerComment);
    ogg_stream_packetin(&os, &headerCode);
    ogg_page og;
    // Flushing forces the three header packets out now, so that the audio starts on a fresh page
    // as Vorbis requires.
    while (ogg_stream_flush(&os, &og))
        putPage(og);

    const size_t chunk = 1024;
    size_t pos = 0;
    bool eos = false;
    // Feeds the encoder 1024 samples at a time and drains every finished block after each feed.
    // 2500 samples go in as 1024, 1024 and 452, then a pass with n at 0 tells the encoder that the
    // input is over. Empty input goes straight to that last pass.
    while (!eos) {
        size_t n = std::min(chunk, samples.size() - pos);
        if (n == 0) {
            vorbis_analysis_wrote(&vd, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            std::memcpy(buffer[0], samples.data() + pos, n * sizeof(float));
            vorbis_analysis_wrote(&vd, static_cast<int>(n));
            pos += n;
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                // Gives a page only once enough packets have gathered; what remains at the end is
                // flushed below.
                while (ogg_stream_pageout(&os, &og)) {
                    putPage(og);
                    if (ogg_page_eos(&og))
                        eos = true;
                }
            }
        }
        if (n == 0) {
            while (ogg_stream_flush(&os, &og)) {
                putPage(og);
                if (ogg_page_eos(&og))
                    eos = true;
            }
            eos = true;
        }
    }
    // The info struct is cleared last because the encoder state refers to it.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return WriteAll(path, out);
}

bool ReadOgg(const std::string& path, std::vector<float>& samples, int& rate, std::string& error)
{
    OggVorbis_File vf;
    if (ov_fopen(path.c_str(), &vf) != 0) {
        error = "not an Ogg Vorbis file";
        return false;
    }
    vorbis_info* vi = ov_info(&vf, -1);
    rate = static_cast<int>(vi->rate);
    int channels = vi->channels;
    samples.clear();
    int section = 0;
    for (;;) {
        float** pcm = nullptr;
        // The library owns the buffers behind pcm and reuses them on the next call, so each batch
        // is mixed down at once. Zero means the end of the stream, a negative value an error or a
        // gap in the data.
        long n = ov_read_float(&vf, &pcm, 4096, &section);
        if (n == 0)
            break;
        if (n < 0) {
            error = "decode error";
            ov_clear(&vf);
            return false;
        }
        for (long i = 0; i < n; ++i) {
            float sum = 0;
            for (int c = 0; c < channels; ++c)
                sum += pcm[c][i];
            samples.push_back(sum / channels);
        }
    }
    ov_clear(&vf);
    return true;
}

// Empty input or a rate of zero or less returns all-zero figures, which keeps the divisions and
// the front and back accesses below valid.
SoundStats MeasureSound(const std::vector<float>& samples, int rate)
{
    SoundStats s;
    if (samples.empty() || rate <= 0)
        return s;
    s.seconds = static_cast<double>(samples.size()) / rate;
    double sumSquares = 0, onsetSquares = 0;
    // Adding 0.5 rounds to the nearest sample; at 22050 Hz the onset is 1764 samples.
    const size_t onsetSamples = static_cast<size_t>(kOnsetSeconds * rate + 0.5);
    std::vector<float> steps;
    steps.reserve(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        s.peak = std::max(s.peak, std::fabs(samples[i]));
        sumSquares += static_cast<double>(samples[i]) * samples[i];
        if (i < onsetSamples)
            onsetSquares += static_cast<double>(samples[i]) * samples[i];
        if (i > 0)
            steps.push_back(std::fabs(samples[i] - samples[i - 1]));
    }
    s.rms = static_cast<float>(std::sqrt(sumSquares / samples.size()));
    // Pure silence has no energy to share out, so it reports 0 instead of dividing by zero.
    s.onsetShare = sumSquares > 0 ? onsetSquares / sumSquares : 0;
    s.seamStep = std::fabs(samples.front() - samples.back());
    s.edgeLevel = std::max(std::fabs(samples.front()), std::fabs(samples.back()));
    if (!steps.empty()) {
        // With 200 steps k is 198; it stays below the size for any non-empty list. nth_element
        // puts just that entry in its sorted place, which is cheaper than a full sort. A single
        // sample has no steps and leaves typicalStep at 0.
        size_t k = steps.size() * 99 / 100;
        std::nth_element(steps.begin(), steps.begin() + static_cast<long>(k), steps.end());
        s.typicalStep = steps[k];
    }
    return s;
}

}  // namespace covert_sound
