// stream_check.cpp -- rebuilds the mixer's output from a trace and the sound files and
// compares it with the device's stream; measures speech over the message music.
//
// The mixer mixes one buffer of kBuffer frames per callback: the music first (each
// sample times volume / 128, truncated), then channel 0 on top, clipped to 16 bits. A
// sound started in a pass begins at the next callback, so its place in the stream is
// found by correlation near where the pass maps to, and once every start is known the
// expected stream follows sample for sample: each buffer's two gains are fitted, rounded
// to the mixer's volume steps and compared with the trace's volume.
#include "stream_check.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace covert_sound {
namespace {

using Pcm = std::vector<int16_t>;

constexpr long kBuffer = 1024;  // frames per mixer callback: the chunk size the game asks for
constexpr long kPerPass =
    1024;  // stream frames per 40 ms pass, before fitting (the disk driver's pace)
constexpr long kRealTimePerPass =
    882;                              // the same on a device that keeps real time: 22050 Hz x 40 ms
constexpr long kSlack = 3 * kBuffer;  // how far a start may sit from where its pass maps to
constexpr int kFullVolume = 128;
constexpr double kFoundCorrelation = 0.9;  // below this a sound is not in the stream
// After a resampler's round trip the stream loses what lies near 11 kHz and gains its
// ripple: a sound counts as found from a lower correlation, the rest may hold more.
constexpr double kFoundResampled = 0.8;

bool HostIsBigEndian()
{
    const uint16_t one = 1;
    uint8_t first;
    std::memcpy(&first, &one, 1);
    return first == 0;
}

bool ReadFile(const std::string& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream all;
    all << in.rdbuf();
    bytes = all.str();
    return true;
}

uint32_t Le32(const std::string& b, size_t at)
{
    return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 |
           static_cast<uint8_t>(b[at + 2]) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}

// 16-bit mono PCM WAV as the mixer holds it after loading at 22050 Hz mono.
bool ReadWav16(const std::string& path, Pcm& out)
{
    std::string b;
    if (!ReadFile(path, b) || b.size() < 12 || b.compare(0, 4, "RIFF") != 0 ||
        b.compare(8, 4, "WAVE") != 0)
        return false;
    bool format = false;
    for (size_t at = 12; at + 8 <= b.size();) {
        const uint32_t size = Le32(b, at + 4);
        const std::string id = b.substr(at, 4);
        if (at + 8 + size > b.size())
            return false;
        if (id == "fmt " && size >= 16) {
            const int channels = static_cast<uint8_t>(b[at + 10]) | static_cast<uint8_t>(b[at + 11])
                                                                        << 8;
            const int bits = static_cast<uint8_t>(b[at + 22]) | static_cast<uint8_t>(b[at + 23])
                                                                    << 8;
            format = channels == 1 && bits == 16 && Le32(b, at + 12) == 22050;
        } else if (id == "data" && format) {
            out.resize(size / 2);
            for (size_t i = 0; i < out.size(); ++i)
                out[i] = static_cast<int16_t>(static_cast<uint8_t>(b[at + 8 + 2 * i]) |
                                              static_cast<uint8_t>(b[at + 9 + 2 * i]) << 8);
            return true;
        }
        at += 8 + size + (size & 1);
    }
    return false;
}

// Decoded by libvorbisfile to 16-bit samples, as SDL_mixer decodes music.
bool DecodeOgg16(const std::string& path, Pcm& out)
{
    OggVorbis_File vf;
    if (ov_fopen(path.c_str(), &vf) != 0)
        return false;
    const bool mono = ov_info(&vf, -1)->channels == 1;
    out.clear();
    char bytes[8192];
    int section = 0;
    for (;;) {
        const long n = ov_read(&vf, bytes, sizeof bytes, HostIsBigEndian() ? 1 : 0, 2, 1, &section);
        if (n <= 0)
            break;
        const size_t at = out.size();
        out.resize(at + n / 2);
        std::memcpy(&out[at], bytes, static_cast<size_t>(n / 2) * 2);
    }
    ov_clear(&vf);
    return mono && !out.empty();
}

bool ReadRaw(const std::string& path, Pcm& out)
{
    std::string b;
    if (!ReadFile(path, b))
        return false;
    out.resize(b.size() / 2);
    std::memcpy(out.data(), b.data(), out.size() * 2);
    return true;
}

struct AudioEvent {
    long pass;
    std::string kind;  // effect, speech, music, volume
    int n;
};

// The passes' Volume values (index = FrameCounter) and their audio events, in order.
bool ReadTrace(const std::string& path, std::vector<int>& volumes, std::vector<AudioEvent>& events)
{
    std::ifstream in(path);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] != '{')
            continue;
        const size_t fc = line.find("\"FrameCounter\":");
        const size_t vol = line.find("\"Volume\":");
        const size_t ev = line.find("\"events\":[");
        if (fc == std::string::npos || vol == std::string::npos || ev == std::string::npos)
            return false;
        const long pass = std::atol(line.c_str() + fc + 15);
        if (pass != static_cast<long>(volumes.size()))
            return false;
        volumes.push_back(std::atoi(line.c_str() + vol + 9));
        // ["kind",n] pairs up to the list's closing bracket.
        size_t at = ev + 10;
        while (at < line.size() && line[at] != ']') {
            const size_t open = line.find("[\"", at);
            const size_t close = line.find(']', open);
            if (open == std::string::npos || close == std::string::npos)
                return false;
            const size_t quote = line.find('"', open + 2);
            events.push_back({pass, line.substr(open + 2, quote - open - 2),
                              std::atoi(line.c_str() + quote + 2)});
            at = close + 1;
            while (at < line.size() && (line[at] == ',' || line[at] == ' '))
                ++at;
        }
    }
    return !volumes.empty();
}

struct Match {
    long start = -1;
    double correlation = 0;
};

std::string SoundName(const AudioEvent& e)
{
    return e.kind + " " + std::to_string(e.n) + " of pass " + std::to_string(e.pass);
}

struct Placed {
    AudioEvent event;
    const Pcm* pcm = nullptr;
    long start = -1;  // in the stream; -1: not heard
    long end = 0;     // where it stops: its length, the next start on its line, or the stream's end
    bool mayBeSilent = false;
    double correlation = 0;
};

// pass -> stream frame, fitted to the starts found so far.
struct Mapping {
    double offset = 0, perPass = kPerPass;
    double At(double pass) const { return offset + perPass * pass; }
    double PassAt(double frame) const { return (frame - offset) / perPass; }
};

Mapping Fit(const std::vector<Placed>& anchors, Mapping fallback, double nominal)
{
    std::vector<std::pair<double, double>> pts;
    for (const Placed& p : anchors)
        if (p.start >= 0)
            pts.push_back({double(p.event.pass), double(p.start)});
    if (pts.empty())
        return fallback;
    Mapping m = fallback;
    double mp = 0, ms = 0;
    for (auto& p : pts)
        mp += p.first, ms += p.second;
    mp /= pts.size();
    ms /= pts.size();
    double spp = 0, sps = 0;
    for (auto& p : pts)
        spp += (p.first - mp) * (p.first - mp), sps += (p.first - mp) * (p.second - ms);
    // The device's clock may drift from the game's by a few per cent at most.
    if (pts.size() >= 2 && spp > 100)
        m.perPass = std::clamp(sps / spp, nominal * 0.9, nominal * 1.1);
    m.offset = ms - m.perPass * mp;
    return m;
}

double Db(double power)
{
    return power > 0 ? 10.0 * std::log10(power) : -999.0;
}

// The voiced 20 ms frames of a clip: within 30 dB of its loudest frame.
std::vector<std::pair<long, long>> VoicedFrames(const Pcm& clip, long from, long to)
{
    constexpr long kFrame = 441;
    std::vector<std::pair<long, long>> frames;
    double loudest = 0;
    std::vector<double> power;
    for (long f = from; f + kFrame <= to; f += kFrame) {
        double p = 0;
        for (long i = f; i < f + kFrame; ++i)
            p += double(clip[i]) * clip[i];
        power.push_back(p);
        loudest = std::max(loudest, p);
    }
    for (size_t k = 0; k < power.size(); ++k)
        if (power[k] > 0 && power[k] >= loudest * 1e-3)
            frames.push_back({from + long(k) * kFrame, from + long(k + 1) * kFrame});
    return frames;
}

class Report {
public:
    void Fail(const std::string& what)
    {
        if (++failures_ <= 40)
            std::printf("FAIL: %s\n", what.c_str());
    }
    int failures() const { return failures_; }

private:
    int failures_ = 0;
};

}  // namespace

int CheckStream(const std::string& streamPath, const std::string& tracePath,
                const std::string& data, const StreamLimits& limits)
{
    Report report;
    Pcm stream;
    std::vector<int> volumes;
    std::vector<AudioEvent> events;
    if (!ReadRaw(streamPath, stream)) {
        std::printf("FAIL: cannot read the stream %s\n", streamPath.c_str());
        return 1;
    }
    if (!ReadTrace(tracePath, volumes, events)) {
        std::printf("FAIL: cannot read the trace %s\n", tracePath.c_str());
        return 1;
    }
    const bool resampled = limits.resampled;
    const long perPass = resampled ? kRealTimePerPass : kPerPass;
    const double found = resampled ? kFoundResampled : kFoundCorrelation;
    // Silence: exactly zero from the mixer itself; within a resampler's ripple after one.
    const double quiet = resampled ? 4.0 : 0.0;  // rms
    const long total = static_cast<long>(stream.size());
    const long buffers = total / kBuffer;
    auto rmsOf = [&](long from, long n) {
        double yy = 0;
        for (long t = from; t < from + n; ++t)
            yy += double(stream[t]) * stream[t];
        return std::sqrt(yy / n);
    };
    long live = 0;
    for (long k = 0; k < buffers; ++k)
        live += rmsOf(k * kBuffer, kBuffer) > quiet;
    std::printf(
        "stream: %ld frames, %ld buffers of %ld, %ld live (%.1f%%); trace: %zu passes, %zu audio "
        "events\n",
        total, buffers, kBuffer, live, buffers ? 100.0 * live / buffers : 0.0, volumes.size(),
        events.size());

    // The sound files, each loaded once.
    std::map<std::string, Pcm> files;
    auto load = [&](const AudioEvent& e) -> const Pcm* {
        const std::string name = e.kind == "music"    ? std::to_string(e.n) + ".ogg"
                                 : e.kind == "effect" ? "s" + std::to_string(e.n) + ".wav"
                                                      : "e" + std::to_string(e.n) + ".wav";
        auto it = files.find(name);
        if (it == files.end()) {
            Pcm pcm;
            const bool ok = e.kind == "music" ? DecodeOgg16(data + "/" + name, pcm)
                                              : ReadWav16(data + "/" + name, pcm);
            it = files.emplace(name, ok ? pcm : Pcm()).first;
        }
        return it->second.empty() ? nullptr : &it->second;
    };

    // Two lines of sound: the music stream and channel 0. A missing file plays nothing
    // and cuts nothing; a pause (music 128) ends the music line's sound.
    std::vector<Placed> music, channel;
    for (const AudioEvent& e : events) {
        if (e.kind == "music") {
            Placed p;
            p.event = e;
            p.pcm = e.n == 128 ? nullptr : load(e);
            music.push_back(p);
        } else if (e.kind == "effect" || e.kind == "speech") {
            Placed p;
            p.event = e;
            p.pcm = load(e);
            if (p.pcm)
                channel.push_back(p);
        }
    }
    // A sound replaced in the pass it started in, or the next, may never reach a callback.
    for (std::vector<Placed>* line : {&music, &channel})
        for (size_t i = 0; i + 1 < line->size(); ++i)
            (*line)[i].mayBeSilent = (*line)[i + 1].event.pass <= (*line)[i].event.pass + 1;

    auto volumeAt = [&](long pass) {
        return pass < 0 ? 100 : volumes[std::min<long>(pass, long(volumes.size()) - 1)];
    };
    auto volumesNear = [&](double pass, int* lo, int* hi) {
        *lo = 1000;
        *hi = -1;
        for (long p = long(std::floor(pass)) - 3; p <= long(std::floor(pass)) + 3; ++p) {
            *lo = std::min(*lo, volumeAt(p));
            *hi = std::max(*hi, volumeAt(p));
        }
    };

    // Where each sound stops: its own end (music loops on), the next start on its line, a
    // pause or a track that could not load (where its pass maps to), or the stream's end.
    Mapping map;
    map.offset = kBuffer;  // a sound started in a pass reaches the next callback
    map.perPass = perPass;
    // Where the callbacks begin: at multiples of kBuffer from the mixer; after a resampler
    // shifted by its delay, found with the first sound.
    long phase = 0;
    bool phaseKnown = !resampled;
    auto settleEnds = [&]() {
        for (std::vector<Placed>* line : {&music, &channel})
            for (size_t i = 0; i < line->size(); ++i) {
                Placed& p = (*line)[i];
                if (p.start < 0)
                    continue;
                long end =
                    line == &music ? total : std::min<long>(total, p.start + long(p.pcm->size()));
                for (size_t j = i + 1; j < line->size(); ++j) {
                    const Placed& q = (*line)[j];
                    if (q.start >= 0) {
                        end = std::min(end, q.start);
                        break;
                    }
                    if (!q.pcm) {
                        end = std::min(end, long(std::lround(map.At(q.event.pass))));
                        break;
                    }
                }
                p.end = std::max(end, p.start);
            }
    };
    auto passFor = [&](long frame) { return long(std::floor(map.PassAt(frame + 0.5))); };
    auto contribution = [&](const Placed& p, long t) {
        const long i = (t - p.start) % long(p.pcm->size());
        return double((*p.pcm)[i]) * volumeAt(passFor(t)) / kFullVolume;
    };

    // Each sound is looked for in the stream less every other sound as now placed, at the
    // callback starts near its pass: first in the order of the trace, then three more times with
    // everything placed, so sounds that overlap settle each other.
    std::vector<Placed*> order;
    for (Placed& m : music)
        if (m.pcm)
            order.push_back(&m);
    for (Placed& c : channel)
        order.push_back(&c);
    std::stable_sort(order.begin(), order.end(), [](const Placed* a, const Placed* b) {
        return a->event.pass < b->event.pass;
    });
    auto nextStartOnLine = [&](const Placed* p) {
        const std::vector<Placed>& line = p->event.kind == "music" ? music : channel;
        bool after = false;
        for (const Placed& q : line) {
            if (after && q.start >= 0)
                return q.start;
            if (after && !q.pcm)
                return long(std::lround(map.At(q.event.pass)));
            after |= &q == p;
        }
        return total;
    };
    auto locate = [&](Placed* p, bool first) {
        const long at = long(std::lround(map.At(p->event.pass))) / kBuffer;
        const long kLo = first ? 0 : std::max(0L, at - 4), kHi = first ? at + 16 : at + 4;
        const long r0 = kLo * kBuffer, r1 = std::min(total, (kHi + 2) * kBuffer + 8192);
        if (r1 <= r0)
            return Match();
        std::vector<double> r(stream.begin() + r0, stream.begin() + r1);
        for (std::vector<Placed>* line : {&music, &channel})
            for (const Placed& q : *line) {
                if (&q == p || q.start < 0)
                    continue;
                for (long t = std::max(r0, q.start); t < std::min(r1, q.end); ++t)
                    r[t - r0] -= contribution(q, t);
            }
        const long next = nextStartOnLine(p);
        Match best;
        double bestExplained = 0;
        // Every frame while the grid's phase is unknown (over a shorter stretch, for speed),
        // else the callback starts.
        const long step = phaseKnown ? kBuffer : 1;
        const double mapped = map.At(p->event.pass);
        for (long s0 = kLo * kBuffer + phase; s0 <= kHi * kBuffer + phase; s0 += step) {
            // No farther from its pass than a start may lie: a copy of the same clip a few passes
            // on must not be taken for it.
            if (!first && std::fabs(s0 - mapped) > kSlack)
                continue;
            long len = std::min<long>(
                {long(p->pcm->size()), phaseKnown ? 8192L : 2048L, next - s0, r1 - s0});
            if (p->start < 0) {
                // Not placed yet: the next event's pass bounds it instead of its start.
                const std::vector<Placed>& line = p->event.kind == "music" ? music : channel;
                for (size_t j = 0; j + 1 < line.size(); ++j)
                    if (&line[j] == p)
                        len = std::min<long>(
                            len,
                            std::max<long>(kBuffer / 2,
                                           (line[j + 1].event.pass - p->event.pass - 1) * perPass));
            }
            if (len < 64)
                continue;
            double rt = 0, rr = 0, tt = 0;
            for (long i = 0; i < len; ++i) {
                const double v = r[s0 - r0 + i], w = (*p->pcm)[i];
                rt += v * w, rr += v * v, tt += w * w;
            }
            // The start that explains the most of what is left (matching pursuit), not the best
            // correlation, which favours quiet stretches next to the sound.
            const double explained = tt > 0 && rt > 0 ? rt * rt / tt : 0;
            if (explained > bestExplained) {
                bestExplained = explained;
                best = {s0, rr > 0 ? rt / std::sqrt(rr * tt) : 0};
            }
        }
        return best;
    };
    std::vector<Placed> anchors;
    auto refit = [&]() {
        anchors.clear();
        for (const Placed* p : order)
            if (p->start >= 0)
                anchors.push_back(*p);
        map = Fit(anchors, map, perPass);
        settleEnds();
    };
    for (int round = 0; round < 4; ++round) {
        for (Placed* p : order) {
            const Match match = locate(p, round == 0 && anchors.empty());
            p->correlation = match.correlation;
            p->start = match.correlation > 0.3 ? match.start : -1;
            if (!phaseKnown && match.correlation >= found) {
                phase = match.start % kBuffer;
                phaseKnown = true;
                std::printf("callbacks start at frame %ld + %ld x n\n", phase, kBuffer);
            }
            refit();
        }
    }
    // Found: the stream less the rest is this sound, sample for sample but for rounding.
    for (Placed* p : order) {
        std::printf("%s: %s frame %ld, correlation %.3f\n", SoundName(p->event).c_str(),
                    p->correlation >= found ? "at" : "best near", p->start, p->correlation);
        if (p->correlation >= found)
            continue;
        int lo, hi;
        volumesNear(double(p->event.pass), &lo, &hi);
        // Volume 0 plays nothing: the buffers' silence is judged below instead.
        if (!p->mayBeSilent && hi > 0)
            report.Fail(SoundName(p->event) + " is not in the stream near frame " +
                        std::to_string(long(map.At(p->event.pass))) + " (best correlation " +
                        std::to_string(p->correlation) + ")");
        p->start = -1;
    }
    refit();

    // Every start at its pass: the fitted map holds them all within the mixer's buffering.
    long worst = 0;
    for (const Placed& a : anchors) {
        const long off = a.start - long(std::lround(map.At(a.event.pass)));
        worst = std::max(worst, std::labs(off));
        if (std::labs(off) > kSlack)
            report.Fail(SoundName(a.event) + " starts " + std::to_string(off) +
                        " frames from where its pass maps to");
    }
    int heard = 0, unheard = 0;
    for (const Placed& c : channel)
        (c.start >= 0 ? heard : unheard)++;
    std::printf(
        "starts: %zu found (%d on channel 0, %d cut in the buffer they began in), pass -> frame "
        "%.1f + %.2f x pass, "
        "farthest %ld frames off\n",
        anchors.size(), heard, unheard, map.offset, map.perPass, worst);

    // The expected stream, buffer by buffer.
    std::vector<int> mTemplate(total, 0), cTemplate(total, 0);
    std::vector<signed char> musicOn(total, 0), channelOn(total, 0);
    std::vector<int> musicTrack(total, -1);
    for (const Placed& m : music)
        if (m.start >= 0)
            for (long t = m.start; t < m.end && t < total; ++t) {
                mTemplate[t] = (*m.pcm)[(t - m.start) % long(m.pcm->size())];
                musicOn[t] = 1;
                musicTrack[t] = m.event.n;
            }
    for (const Placed& c : channel)
        if (c.start >= 0)
            for (long t = c.start; t < c.end; ++t) {
                cTemplate[t] = (*c.pcm)[t - c.start];
                channelOn[t] = 1;
            }
    // Buffers next to a change the map only places roughly (a pause, a missing track) are not
    // judged.
    std::vector<signed char> unsure(buffers + 1, 0);
    for (const Placed& m : music)
        if (!m.pcm) {
            const long k = long(map.At(m.event.pass)) / kBuffer;
            for (long j = k - 4; j <= k + 4; ++j)
                if (j >= 0 && j <= buffers)
                    unsure[j] = 1;
        }

    std::vector<int> expected(total, 0);
    std::vector<int> unclipped(total, 0);
    std::map<int, std::vector<double>> musicGainByVolume;
    long badResidual = 0, judged = 0, silentMusic = 0, noisySilence = 0, loudZero = 0,
         wrongMusicGain = 0, wrongChannelGain = 0;
    int maxResidual = 0;
    double residualPower = 0, judgedPower = 0;
    // How far a fitted gain may sit from the game's volume, in the mixer's /128 steps.
    const int gainSlack = resampled ? 3 : 1;
    for (long k = 0; k < buffers; ++k) {
        const long b0 = phase + k * kBuffer, b1 = b0 + kBuffer;
        if (unsure[k] || b1 > total)
            continue;
        double mm = 0, cc = 0, mc = 0, my = 0, cy = 0, yy = 0;
        bool anyMusic = false, anyChannel = false;
        for (long t = b0; t < b1; ++t) {
            const double m = mTemplate[t], c = cTemplate[t], y = stream[t];
            mm += m * m, cc += c * c, mc += m * c, my += m * y, cy += c * y, yy += y * y;
            anyMusic |= musicOn[t] != 0;
            anyChannel |= channelOn[t] != 0;
        }
        double a = 0, b = 0;
        const double det = mm * cc - mc * mc;
        if (mm > 0 && cc > 0 && det > 1e-6 * mm * cc) {
            a = (my * cc - cy * mc) / det;
            b = (cy * mm - my * mc) / det;
        } else if (mm > 0) {
            a = my / mm;
        } else if (cc > 0) {
            b = cy / cc;
        }
        const int vm = std::clamp(int(std::lround(a * kFullVolume)), 0, kFullVolume);
        const int vc = std::clamp(int(std::lround(b * kFullVolume)), 0, kFullVolume);
        int lo, hi;
        const double pass = map.PassAt(b0 + kBuffer / 2.0);
        volumesNear(pass, &lo, &hi);
        const double frames = double(kBuffer);
        const bool musicHeard = std::sqrt(mm / frames) > 300,
                   channelHeard = std::sqrt(cc / frames) > 300;
        if (musicHeard && (vm < lo - gainSlack || vm > hi + gainSlack)) {
            if (++wrongMusicGain <= 5)
                report.Fail("music " + std::to_string(musicTrack[b0]) + " at volume " +
                            std::to_string(vm) + "/128 in buffer " + std::to_string(k) +
                            " (pass ~" + std::to_string(long(pass)) + "), the game's volume was " +
                            std::to_string(lo) + (hi != lo ? "-" + std::to_string(hi) : ""));
        }
        if (channelHeard && (vc < lo - gainSlack || vc > hi + gainSlack)) {
            if (++wrongChannelGain <= 5)
                report.Fail("channel 0 at volume " + std::to_string(vc) + "/128 in buffer " +
                            std::to_string(k) + " (pass ~" + std::to_string(long(pass)) +
                            "), the game's volume was " + std::to_string(lo) +
                            (hi != lo ? "-" + std::to_string(hi) : ""));
        }
        // The step the buffer played at: of the game's volumes near its pass, the nearest.
        if (musicHeard && !channelHeard) {
            int step = lo, best = 1000;
            for (long p = long(std::floor(pass)) - 3; p <= long(std::floor(pass)) + 3; ++p)
                if (std::abs(volumeAt(p) - vm) < best)
                    best = std::abs(volumeAt(p) - vm), step = volumeAt(p);
            musicGainByVolume[step].push_back(a * kFullVolume);
        }
        // Silence where nothing plays and at volume 0; never silence where music plays.
        const double rms = std::sqrt(yy / frames);
        if (!anyMusic && !anyChannel && rms > quiet && ++noisySilence <= 5)
            report.Fail("sound in buffer " + std::to_string(k) + " (pass ~" +
                        std::to_string(long(pass)) + ") where nothing plays (rms " +
                        std::to_string(std::sqrt(yy / frames)) + ")");
        if (hi == 0 && rms > quiet && ++loudZero <= 5)
            report.Fail("sound in buffer " + std::to_string(k) + " (pass ~" +
                        std::to_string(long(pass)) + ") at volume 0 (rms " + std::to_string(rms) +
                        ")");
        if (musicHeard && lo > 0 && rms <= quiet && ++silentMusic <= 5)
            report.Fail("silence in buffer " + std::to_string(k) + " (pass ~" +
                        std::to_string(long(pass)) + ") where music " +
                        std::to_string(musicTrack[b0]) + " plays at volume " + std::to_string(lo));
        // Sample for sample, as the mixer adds them.
        for (long t = b0; t < b1; ++t) {
            const int sum = mTemplate[t] * vm / kFullVolume + cTemplate[t] * vc / kFullVolume;
            unclipped[t] = sum;
            expected[t] = std::clamp(sum, -32768, 32767);
            const int r = std::abs(stream[t] - expected[t]);
            maxResidual = std::max(maxResidual, r);
            badResidual += r > 2;
            residualPower += double(r) * r;
            judgedPower += double(stream[t]) * stream[t];
        }
        ++judged;
    }
    const long judgedFrames = judged * kBuffer;
    const double residualDb = Db(residualPower) - Db(judgedPower);
    std::printf(
        "expected stream: %ld buffers judged, largest difference %d, %ld samples off by more than "
        "2, "
        "difference %.1f dB re the stream\n",
        judged, maxResidual, badResidual, residualDb);
    // A resampler's round trip leaves its ripple and band edge in every sample: there the
    // difference as a whole must stay far under the stream.
    constexpr double kResampledResidualDb = -20;
    if (resampled && residualDb > kResampledResidualDb)
        report.Fail("the stream differs from the expected one at " + std::to_string(residualDb) +
                    " dB, more than " + std::to_string(kResampledResidualDb) + " dB");
    if (!resampled && badResidual > judgedFrames / 1000)
        report.Fail(std::to_string(badResidual) + " of " + std::to_string(judgedFrames) +
                    " samples differ from the expected stream by more than 2 (largest " +
                    std::to_string(maxResidual) + ")");
    if (silentMusic > 5)
        report.Fail(std::to_string(silentMusic) + " silent buffers in all where music plays");
    if (wrongMusicGain > 5)
        report.Fail(std::to_string(wrongMusicGain) +
                    " buffers in all with the music at a wrong volume");
    if (wrongChannelGain > 5)
        report.Fail(std::to_string(wrongChannelGain) +
                    " buffers in all with channel 0 at a wrong volume");

    // The level per volume step: the music's gain as measured, against the step.
    std::printf(
        "music level per volume step (buffers of music alone; gain fitted against the track):\n"
        "  volume  buffers  gain x 128  dB re volume 100  expected dB\n");
    for (auto& [v, gains] : musicGainByVolume) {
        std::sort(gains.begin(), gains.end());
        const double median = gains[gains.size() / 2];
        std::printf(
            "  %6d  %7zu  %10.2f  %16s  %11s\n", v, gains.size(), median,
            median > 0.5 ? std::to_string(20.0 * std::log10(median / 100.0)).substr(0, 6).c_str()
                         : "silent",
            v > 0 ? std::to_string(20.0 * std::log10(v / 100.0)).substr(0, 6).c_str() : "silent");
    }

    // Cut where the next sound starts: nothing of the old one after it.
    auto leftover = [&](const Pcm& pcm, long origin, long from, long to) {
        double rt = 0, tt = 0;
        to = std::min(to, total);
        for (long t = from; t < to; ++t) {
            const long i = (t - origin) % long(pcm.size());
            rt += double(stream[t] - expected[t]) * pcm[i];
            tt += double(pcm[i]) * pcm[i];
        }
        return tt > 0 ? rt / tt * kFullVolume : 0.0;
    };
    int cuts = 0;
    for (size_t i = 0; i < channel.size(); ++i) {
        const Placed& c = channel[i];
        if (c.start < 0 || c.end >= c.start + long(c.pcm->size()))
            continue;
        const long to = std::min(c.start + long(c.pcm->size()), c.end + 22050);
        const double g = leftover(*c.pcm, c.start, c.end, to);
        ++cuts;
        if (g > 8)
            report.Fail(SoundName(c.event) + " plays on (at volume " + std::to_string(int(g)) +
                        ") after the next sound on channel 0 started");
    }
    // A new track replaces the old one.
    int switches = 0;
    for (size_t i = 0; i + 1 < music.size(); ++i) {
        const Placed& m = music[i];
        if (m.start < 0 || m.end >= total)
            continue;
        const double g = leftover(
            *m.pcm, m.start, m.end + (music[i + 1].start >= 0 ? 0 : 4 * kBuffer), m.end + 22050);
        ++switches;
        if (g > 8)
            report.Fail("music " + std::to_string(m.event.n) + " plays on (at volume " +
                        std::to_string(int(g)) + ") after " +
                        (music[i + 1].event.n == 128
                             ? std::string("the pause")
                             : "music " + std::to_string(music[i + 1].event.n)) +
                        " of pass " + std::to_string(music[i + 1].event.pass));
    }
    // Loops: at each seam the stream goes on with the track's start, sample for sample.
    int seams = 0;
    for (const Placed& m : music) {
        if (m.start < 0)
            continue;
        const long len = long(m.pcm->size());
        for (long seam = m.start + len; seam + kBuffer < m.end; seam += len) {
            ++seams;
            double rr = 0, yy = 0;
            for (long t = seam; t < seam + kBuffer; ++t) {
                rr += double(stream[t] - expected[t]) * (stream[t] - expected[t]);
                yy += double(stream[t]) * stream[t];
            }
            const int step = std::abs(stream[seam] - stream[seam - 1]);
            const int v = volumeAt(passFor(seam));
            const int own =
                std::abs((*m.pcm)[0] * v / kFullVolume - (*m.pcm)[len - 1] * v / kFullVolume);
            std::printf(
                "music %d loops at frame %ld: step %d across the seam (the track's own join %d at "
                "volume %d), "
                "%.2f rms off the track's start\n",
                m.event.n, seam, step, own, v, std::sqrt(rr / kBuffer));
            if (std::sqrt(yy / kBuffer) <= quiet && volumeAt(long(map.PassAt(seam))) > 0)
                report.Fail("music " + std::to_string(m.event.n) + " stops at its end (frame " +
                            std::to_string(seam) + ") instead of looping");
            else if (rr / kBuffer > std::max(4.0, resampled ? 0.01 * yy / kBuffer : 0.0))
                report.Fail("music " + std::to_string(m.event.n) +
                            " does not go on with its start at the loop seam (frame " +
                            std::to_string(seam) + ", " + std::to_string(std::sqrt(rr / kBuffer)) +
                            " rms off)");
        }
    }
    std::printf("checked: %d cuts on channel 0, %d track changes, %d loop seams\n", cuts, switches,
                seams);

    // Clipping: full-scale samples, and how loud the mix came before the clip.
    long clipped = 0;
    int peak = 0, peakUnclipped = 0;
    for (long t = 0; t < total; ++t) {
        clipped += stream[t] >= 32767 || stream[t] <= -32768;
        peak = std::max(peak, std::abs(int(stream[t])));
        peakUnclipped = std::max(peakUnclipped, std::abs(unclipped[t]));
    }
    std::printf(
        "peak %d (%.2f dBFS), mix before clipping %d (%.2f dBFS), %ld samples at full scale (limit "
        "%ld)\n",
        peak, 20 * std::log10(std::max(peak, 1) / 32768.0), peakUnclipped,
        20 * std::log10(std::max(peakUnclipped, 1) / 32768.0), clipped, limits.maxClipped);
    if (clipped > limits.maxClipped)
        report.Fail(std::to_string(clipped) + " samples clipped, more than " +
                    std::to_string(limits.maxClipped));

    // Speech over the music under it, as heard: the two parts of the stream over the voiced frames.
    for (const Placed& c : channel) {
        if (c.start < 0 || c.event.kind != "speech" || c.event.n < 20)
            continue;
        double sp = 0, mp = 0;
        for (auto [f0, f1] : VoicedFrames(*c.pcm, 0, c.end - c.start))
            for (long i = f0; i < f1; ++i) {
                const double s = double((*c.pcm)[i]), m = mTemplate[c.start + i];
                sp += s * s, mp += m * m;
            }
        std::printf("speech %d over the music under it, in the stream: %.1f dB (%.2f s heard)\n",
                    c.event.n, Db(sp) - Db(mp), (c.end - c.start) / 22050.0);
    }

    std::printf("%d failure(s)\n", report.failures());
    return report.failures() == 0 ? 0 : 1;
}

int SpeechMargins(const std::string& data, double minDb)
{
    // The message music starts with the "incoming message" clip; the message's own clip
    // follows 12 passes (0.48 s) later, so that is where the music under it begins.
    constexpr long kClipOffset = 12 * 882;
    Pcm music;
    if (!DecodeOgg16(data + "/5.ogg", music)) {
        std::printf("FAIL: cannot decode %s/5.ogg\n", data.c_str());
        return 1;
    }
    int failures = 0, clips = 0;
    double least = 1e9;
    std::printf("clip   seconds  voiced  speech dB  music dB  margin dB\n");
    for (int n = 20; n < 256; ++n) {
        Pcm clip;
        if (!ReadWav16(data + "/e" + std::to_string(n) + ".wav", clip))
            continue;
        ++clips;
        double sp = 0, mp = 0;
        long voiced = 0;
        for (auto [f0, f1] : VoicedFrames(clip, 0, long(clip.size()))) {
            for (long i = f0; i < f1; ++i) {
                const double s = clip[i], m = music[(kClipOffset + i) % long(music.size())];
                sp += s * s, mp += m * m;
            }
            voiced += f1 - f0;
        }
        const double margin = Db(sp) - Db(mp);
        least = std::min(least, margin);
        const double full = double(voiced) * 32768.0 * 32768.0;
        std::printf("e%-4d %8.2f %6.0f%% %10.1f %9.1f %10.1f%s\n", n, clip.size() / 22050.0,
                    100.0 * voiced / clip.size(), Db(sp / full), Db(mp / full), margin,
                    margin < minDb ? "  FAIL" : "");
        failures += margin < minDb;
    }
    std::printf("%d message clips, least margin %.1f dB (at least %.1f wanted)\n", clips, least,
                minDb);
    return failures == 0 && clips > 0 ? 0 : 1;
}

}  // namespace covert_sound
