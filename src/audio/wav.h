#pragma once
// 16-bit PCM WAV at the mixer's rate, written as it comes: the header's sizes are filled in
// on close, and the file appears under its name only then (written beside it and renamed).
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace bw::audio {

class WavStream {
public:
    WavStream() = default;
    ~WavStream();
    WavStream(const WavStream&) = delete;
    WavStream& operator=(const WavStream&) = delete;

    bool open(const std::filesystem::path& path, int channels);
    bool is_open() const { return f_ != nullptr; }
    // Interleaved samples, clamped to [-1, 1].
    void write(const float* samples, int64_t frames);
    bool close();  // false when anything failed to write; no file is left then

private:
    std::FILE* f_ = nullptr;
    std::filesystem::path path_, tmp_;
    int channels_ = 0;
    uint64_t samples_ = 0;
    bool ok_ = true;
};

} // namespace bw::audio
