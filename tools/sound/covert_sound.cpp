// covert_sound.cpp -- the sound build tool: renders effects and music, checks speech
// clips, and measures finished files.
//
//   covert_sound effect SOURCE.sfx OUT.wav MAX_SECONDS
//   covert_sound music SOURCE.mus OUT.ogg [OUT.wav] [OUT.cva]
//   covert_sound check-wav FILE.wav MAX_SECONDS
//   covert_sound decode FILE.cva OUT.raw   (the handheld's music as signed 16-bit samples)
//   covert_sound measure FILE...
//   covert_sound check-stream [--resampled] STREAM.raw TRACE DATA_DIR [MAX_CLIPPED]
//   covert_sound speech-margins DATA_DIR MIN_DB
//
// Every command fails (status 1, reason on stderr) when a limit is broken, so a bad
// source stops the build instead of reaching the game.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio_io.h"
#include "device/music_codec.h"
#include "effects.h"
#include "music.h"
#include "stream_check.h"
#include "text_source.h"

using namespace covert_sound;

namespace {

constexpr float kPeakLimit = 0.97f;  // -0.26 dBFS: leaves room for the mixer's conversion
constexpr double kShortestLoop = 20.0, kLongestLoop = 60.0;  // seconds
constexpr double kLongestTail = 10.0;  // seconds a note or drum may ring on after its row

int Fail(const std::string& why)
{
    std::fprintf(stderr, "covert_sound: %s\n", why.c_str());
    return 1;
}

bool AllFinite(const std::vector<float>& samples)
{
    for (float v : samples)
        if (!std::isfinite(v))
            return false;
    return true;
}

// A limit in seconds on the command line: a positive number, nothing else.
bool ParseSeconds(const std::string& text, double& seconds)
{
    return ParseNumber(text, seconds) && seconds > 0;
}

bool IsOgg(const std::string& path)
{
    return path.size() > 4 && path.compare(path.size() - 4, 4, ".ogg") == 0;
}

bool Load(const std::string& path, std::vector<float>& samples, int& rate, std::string& error)
{
    if (IsOgg(path))
        return ReadOgg(path, samples, rate, error);
    WavFormat format;
    bool ok = ReadWav(path, samples, format, error);
    rate = format.rate;
    return ok;
}

int Effect(const std::string& source, const std::string& out, double maxSeconds)
{
    EffectSource effect;
    std::string error;
    if (!ParseEffect(source, effect, error))
        return Fail(error);
    // The limit is known from the source: nothing is rendered that it would refuse.
    double length = 0;
    for (const EffectLayer& l : effect.layers)
        length = std::max(length, l.Length());
    if (length > maxSeconds)
        return Fail(source + ": lasts " + std::to_string(length) + " s, longer than " +
                    std::to_string(maxSeconds) + " s");
    std::vector<float> samples = RenderEffect(effect, kSampleRate);
    if (!AllFinite(samples))
        return Fail(source + ": renders to samples that are not numbers");
    SoundStats s = MeasureSound(samples, kSampleRate);
    if (s.seconds > maxSeconds)
        return Fail(source + ": " + std::to_string(s.seconds) + " s is longer than " +
                    std::to_string(maxSeconds) + " s");
    if (s.peak >= kPeakLimit)
        return Fail(source + ": peak " + std::to_string(s.peak) + " would clip");
    if (s.edgeLevel > 0.01f)
        return Fail(source + ": starts or ends away from silence (click)");
    if (!WriteWav(out, samples, kSampleRate))
        return Fail(out + ": cannot write");
    return 0;
}

// The handheld's form of a loop (device/music_codec.h): written, decoded again and
// compared with the rendered loop, which it must follow closely enough to be the same tune.
constexpr double kHandheldMinSnr = 24.0;  // dB of the loop's level over the coding noise

int WriteHandheldMusic(const std::string& source, const std::string& out,
                       const std::vector<float>& samples)
{
    std::vector<int16_t> pcm(samples.size());
    for (size_t i = 0; i < samples.size(); ++i)
        pcm[i] =
            static_cast<int16_t>(std::clamp(std::lround(samples[i] * 32767.0f), -32768L, 32767L));
    const std::vector<uint8_t> bytes =
        music_codec::Encode(pcm.data(), static_cast<uint32_t>(pcm.size()), kSampleRate);
    FILE* f = std::fopen(out.c_str(), "wb");
    if (!f)
        return Fail(out + ": cannot write");
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (std::fclose(f) != 0 || !written)
        return Fail(out + ": cannot write");
    std::vector<int16_t> decoded;
    if (!music_codec::DecodeAll(bytes.data(), bytes.size(), decoded) ||
        decoded.size() != pcm.size())
        return Fail(out + ": the written file does not decode to the loop");
    double signal = 0, noise = 0;
    for (size_t i = 0; i < pcm.size(); ++i) {
        const double d = decoded[i] - pcm[i];
        signal += static_cast<double>(pcm[i]) * pcm[i];
        noise += d * d;
    }
    const double snr = noise > 0 ? 10.0 * std::log10(signal / noise) : 999.0;
    if (snr < kHandheldMinSnr)
        return Fail(out + ": coding noise only " + std::to_string(snr) + " dB under the music");
    std::printf("%s: handheld form %zu bytes, %.1f dB over its coding noise\n", source.c_str(),
                bytes.size(), snr);
    return 0;
}

int Music(const std::string& source, const std::string& out, const std::string& wavOut,
          const std::string& cvaOut)
{
    MusicSource music;
    std::string error;
    if (!ParseMusic(source, music, error))
        return Fail(error);
    const double seconds = MusicLoopSeconds(music);
    if (!(seconds >= kShortestLoop && seconds <= kLongestLoop))
        return Fail(source + ": the loop lasts " + std::to_string(seconds) + " s, outside 20-60 s");
    if (MusicLongestTail(music) > kLongestTail)
        return Fail(source + ": a note or drum rings on for " +
                    std::to_string(MusicLongestTail(music)) + " s, more than " +
                    std::to_string(kLongestTail) + " s");
    RenderedLoop loop = RenderMusic(music, kSampleRate);
    if (!AllFinite(loop.samples))
        return Fail(source + ": renders to samples that are not numbers");
    SoundStats s = MeasureSound(loop.samples, kSampleRate);
    if (s.seconds < kShortestLoop || s.seconds > kLongestLoop)
        return Fail(source + ": the loop lasts " + std::to_string(s.seconds) +
                    " s, outside 20-60 s");
    if (loop.continuationError > 1e-3)
        return Fail(source + ": the loop's start differs from what follows its end by " +
                    std::to_string(loop.continuationError) +
                    " of the peak (tails longer than the loop?)");
    if (!wavOut.empty() && !WriteWav(wavOut, loop.samples, kSampleRate))
        return Fail(wavOut + ": cannot write");
    if (!WriteOgg(out, loop.samples, kSampleRate, static_cast<float>(music.quality)))
        return Fail(out + ": cannot write");
    // Check what the game will decode, not only what went into the encoder.
    std::vector<float> decoded;
    int rate = 0;
    if (!ReadOgg(out, decoded, rate, error))
        return Fail(out + ": " + error);
    SoundStats d = MeasureSound(decoded, rate);
    if (rate != kSampleRate || decoded.size() != loop.samples.size())
        return Fail(out + ": decodes to " + std::to_string(decoded.size()) + " samples at " +
                    std::to_string(rate) + " Hz");
    if (d.peak >= kPeakLimit)
        return Fail(out + ": decoded peak " + std::to_string(d.peak) + " would clip");
    std::printf("%s: %.3f s loop, join error %.2g of peak, decoded peak %.3f\n", source.c_str(),
                s.seconds, loop.continuationError, d.peak);
    return cvaOut.empty() ? 0 : WriteHandheldMusic(source, cvaOut, loop.samples);
}

int CheckWav(const std::string& path, double maxSeconds)
{
    std::vector<float> samples;
    WavFormat format;
    std::string error;
    if (!ReadWav(path, samples, format, error))
        return Fail(path + ": " + error);
    if (format.rate != kSampleRate || format.channels != 1 || format.bits != 16)
        return Fail(path + ": must be 22050 Hz mono 16-bit");
    SoundStats s = MeasureSound(samples, format.rate);
    if (s.seconds <= 0.05 || s.seconds > maxSeconds)
        return Fail(path + ": " + std::to_string(s.seconds) + " s is outside 0.05-" +
                    std::to_string(maxSeconds) + " s");
    if (s.peak >= kPeakLimit)
        return Fail(path + ": peak " + std::to_string(s.peak) + " would clip");
    return 0;
}

// The handheld's form of a track decoded as its device decodes it, once round the loop,
// for tests that look for it in what the device played.
int Decode(const std::string& path, const std::string& out)
{
    FILE* in = std::fopen(path.c_str(), "rb");
    if (!in)
        return Fail(path + ": cannot read");
    std::vector<uint8_t> bytes;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, in)) > 0)
        bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(in);
    std::vector<int16_t> pcm;
    if (!music_codec::DecodeAll(bytes.data(), bytes.size(), pcm))
        return Fail(path + ": not a track in the handheld's form");
    std::vector<uint8_t> le(pcm.size() * 2);
    for (size_t i = 0; i < pcm.size(); ++i) {
        le[2 * i] = static_cast<uint8_t>(pcm[i] & 255);
        le[2 * i + 1] = static_cast<uint8_t>((pcm[i] >> 8) & 255);
    }
    FILE* o = std::fopen(out.c_str(), "wb");
    const bool ok = o && std::fwrite(le.data(), 1, le.size(), o) == le.size();
    if (!o || std::fclose(o) != 0 || !ok)
        return Fail(out + ": cannot write");
    return 0;
}

double ToDb(float level)
{
    return level > 0 ? 20.0 * std::log10(level) : -999.0;
}

int Measure(const std::vector<std::string>& paths)
{
    std::printf("%-10s %8s %9s %8s %8s %10s %10s %s\n", "file", "seconds", "peak_dB", "rms_dB",
                "first80%", "seam_step", "p99_step", "seam");
    int status = 0;
    for (const std::string& path : paths) {
        std::vector<float> samples;
        int rate = 0;
        std::string error;
        if (!Load(path, samples, rate, error)) {
            std::printf("%s: %s\n", path.c_str(), error.c_str());
            status = 1;
            continue;
        }
        SoundStats s = MeasureSound(samples, rate);
        std::string name = path.substr(path.find_last_of('/') + 1);
        // The join is clean when stepping from the last sample to the first is no bigger
        // than the steps the sound takes anyway.
        const char* seam = IsOgg(path) ? (s.seamStep <= s.typicalStep ? "smooth" : "CLICK") : "-";
        std::printf("%-10s %8.3f %9.2f %8.2f %8.1f %10.5f %10.5f %s\n", name.c_str(), s.seconds,
                    ToDb(s.peak), ToDb(s.rms), 100.0 * s.onsetShare, s.seamStep, s.typicalStep,
                    seam);
    }
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    double seconds = 0;
    if ((args.size() == 4 && args[0] == "effect") || (args.size() == 3 && args[0] == "check-wav")) {
        if (!ParseSeconds(args.back(), seconds)) {
            std::fprintf(stderr, "covert_sound: MAX_SECONDS must be a number above 0, not '%s'\n",
                         args.back().c_str());
            return 2;
        }
    }
    if (args.size() == 4 && args[0] == "effect")
        return Effect(args[1], args[2], seconds);
    if (args.size() >= 3 && args.size() <= 5 && args[0] == "music") {
        // Optional outputs, told apart by their endings: the rendered loop, the handheld's form.
        std::string wav, cva;
        bool known = true;
        for (size_t i = 3; i < args.size(); ++i) {
            const std::string& a = args[i];
            const std::string end = a.size() > 4 ? a.substr(a.size() - 4) : "";
            if (end == ".wav" && wav.empty())
                wav = a;
            else if (end == ".cva" && cva.empty())
                cva = a;
            else
                known = false;
        }
        if (known)
            return Music(args[1], args[2], wav, cva);
    }
    if (args.size() == 3 && args[0] == "check-wav")
        return CheckWav(args[1], seconds);
    if (args.size() == 3 && args[0] == "decode")
        return Decode(args[1], args[2]);
    if (args.size() >= 2 && args[0] == "measure")
        return Measure(std::vector<std::string>(args.begin() + 1, args.end()));
    if (args.size() >= 4 && args[0] == "check-stream") {
        StreamLimits limits;
        limits.resampled = args[1] == "--resampled";
        if (limits.resampled)
            args.erase(args.begin() + 1);
        if (args.size() == 4 || args.size() == 5) {
            if (args.size() == 5)
                limits.maxClipped = std::atol(args[4].c_str());
            return CheckStream(args[1], args[2], args[3], limits);
        }
    }
    if (args.size() == 3 && args[0] == "speech-margins")
        return SpeechMargins(args[1], std::atof(args[2].c_str()));
    const bool help = args.size() == 1 && args[0] == "--help";
    std::fputs(
        "usage: covert_sound effect SOURCE.sfx OUT.wav MAX_SECONDS\n"
        "       covert_sound music SOURCE.mus OUT.ogg [OUT.wav] [OUT.cva]\n"
        "       covert_sound check-wav FILE.wav MAX_SECONDS\n"
        "       covert_sound decode FILE.cva OUT.raw\n"
        "       covert_sound measure FILE...\n"
        "       covert_sound check-stream [--resampled] STREAM.raw TRACE DATA_DIR [MAX_CLIPPED]\n"
        "       covert_sound speech-margins DATA_DIR MIN_DB\n",
        help ? stdout : stderr);
    return help ? 0 : 2;
}
