// wave_fixture.h -- small sound files for tests, chunk by chunk: a RIFF/WAVE file is a
// list of chunks after "RIFF", its size and "WAVE".
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// One chunk: tag, little-endian length, body. `length` other than -1 is written in
// place of the body's real length (a chunk that claims more than the file holds).
std::string WaveChunk(const std::string& tag, const std::string& body, int64_t length = -1);
// The 16-byte body of a "fmt " chunk.
std::string WaveFormat(uint32_t rate, uint16_t channels = 1, uint16_t bits = 16,
                       uint16_t format = 1);
// "RIFF", the size of what follows, "WAVE", then the chunks.
std::string WaveFile(const std::vector<std::string>& chunks);
// A silent PCM WAVE file of `samples` sample frames.
std::string SilentWave(uint32_t samples, uint32_t rate = 22050, uint16_t channels = 1,
                       uint16_t bits = 16);
// An AIFF file (big-endian "FORM" ... "AIFF") of silent mono 16-bit samples.
std::string AiffFile(uint32_t rate, uint32_t samples);
// Signed 16-bit samples as a WAV data chunk's (or a sound card's) little-endian bytes.
std::string Pcm16(const std::vector<int16_t>& samples);
void WriteBytes(const std::string& path, const std::string& bytes);
