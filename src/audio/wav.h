#pragma once
// 16-bit PCM WAV at the mixer's rate, written as it comes. Into a regular file it appears under its
// name only on close, written beside it and renamed, with the header's sizes filled in; a device or
// FIFO (or "-", standard output) is written in place, its header saying "length unknown" where it
// can't be gone back to.
#include <cstdint>
#include <string>

#include "base/output_file.h"

namespace bw::audio {

class WavStream {
public:
    WavStream() = default;
    WavStream(const WavStream&) = delete;
    WavStream& operator=(const WavStream&) = delete;

    bool open(const std::string& path, int channels, std::string* why = nullptr);
    bool is_open() const { return out_.is_open(); }
    // Interleaved samples, clamped to [-1, 1].
    void write(const float* samples, int64_t frames);
    // False, with the reason, when anything failed to write; no file is left then.
    bool close(std::string* why = nullptr);

private:
    bw::OutputFile out_;
    int channels_ = 0;
    uint64_t samples_ = 0;
};

} // namespace bw::audio
