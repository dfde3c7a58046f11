/*
 * Lays out a complete WAV file in memory, a 44-byte header followed by the samples, and writes it
 * in one go, so every size field is worked out before the first byte is stored.
 */
#include "engine/audio/Wav.h"

#include <cstdint>
#include <fstream>
#include <vector>

#include "engine/core/Log.h"

namespace engine {

namespace {
// Low byte first, as WAV requires, whatever the host's byte order: 0x1234 is stored as 34 then 12.
void Put16(std::vector<char>& b, std::uint16_t v) {
    b.push_back(static_cast<char>(v & 0xff));
    b.push_back(static_cast<char>(v >> 8));
}
void Put32(std::vector<char>& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
void PutTag(std::vector<char>& b, const char* t) { b.insert(b.end(), t, t + 4); }
}  // namespace

bool SaveWav(const AudioClip& clip, const std::string& path) {
    const auto channels = static_cast<std::uint16_t>(clip.channels());
    const auto rate = static_cast<std::uint32_t>(clip.frequency());
    const auto dataBytes = static_cast<std::uint32_t>(clip.bytes());
    std::vector<char> b;
    b.reserve(44 + dataBytes);
    PutTag(b, "RIFF");
    // Counts what follows this field: 4 for WAVE, 24 for the fmt chunk and 8 for the data header
    // make 36, plus the samples.
    Put32(b, 36 + dataBytes);
    PutTag(b, "WAVE");
    PutTag(b, "fmt ");
    Put32(b, 16);
    Put16(b, 1);  // PCM
    Put16(b, channels);
    Put32(b, rate);
    Put32(b, rate * channels * 2);
    Put16(b, static_cast<std::uint16_t>(channels * 2));
    Put16(b, 16);
    PutTag(b, "data");
    Put32(b, dataBytes);
    for (std::int16_t v : clip.pcm()) Put16(b, static_cast<std::uint16_t>(v));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out || !out.write(b.data(), static_cast<std::streamsize>(b.size()))) {
        Log::Error("SaveWav: cannot write '" + path + "' — check that the folder exists and is writable");
        return false;
    }
    return true;
}

}  // namespace engine
