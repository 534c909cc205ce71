/*
 * Turns float samples into a 16-bit PCM WAV on disk. Call open once, write any number of times,
 * then close; the samples go to a temp file, and a running sample count lets close go back and
 * fill in the header sizes. One failed write makes close delete the temp file and return false.
 */
#include "audio/wav.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "audio/mixer.h"

namespace bw::audio {

namespace {
void put32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = (unsigned char)((v >> (8 * i)) & 0xff);
}
void put16(unsigned char* p, uint16_t v) {
    p[0] = (unsigned char)(v & 0xff);
    p[1] = (unsigned char)(v >> 8);
}

// The RIFF size leaves out its own first 8 bytes: 36 header bytes plus the data, so 1000 stereo
// frames give 4000 and 4036.
void header(unsigned char* h, int channels, uint32_t data_bytes) {
    std::copy_n("RIFF", 4, h);
    put32(h + 4, 36 + data_bytes);
    std::copy_n("WAVEfmt ", 8, h + 8);
    put32(h + 16, 16);
    put16(h + 20, 1);
    put16(h + 22, uint16_t(channels));
    put32(h + 24, kSampleRate);
    put32(h + 28, uint32_t(kSampleRate * channels * 2));
    put16(h + 32, uint16_t(channels * 2));
    put16(h + 34, 16);
    std::copy_n("data", 4, h + 36);
    put32(h + 40, data_bytes);
}
} // namespace

// A stream dropped without close leaves no temp file behind.
WavStream::~WavStream() {
    if (f_) {
        std::fclose(f_);
        std::error_code ec;
        std::filesystem::remove(tmp_, ec);
    }
}

bool WavStream::open(const std::filesystem::path& path, int channels) {
    if (f_ || (channels != 1 && channels != 2)) return false;
    path_ = path;
    tmp_ = path;
    tmp_ += ".tmp";
    f_ = std::fopen(tmp_.c_str(), "wb");
    if (!f_) return false;
    channels_ = channels;
    samples_ = 0;
    unsigned char h[44];
    // Zero sizes hold the 44 bytes, so close can rewrite them without moving samples.
    header(h, channels, 0);
    ok_ = std::fwrite(h, 1, 44, f_) == 44;
    return true;
}

void WavStream::write(const float* samples, int64_t frames) {
    if (!f_) return;
    const size_t n = size_t(frames) * size_t(channels_);
    std::vector<unsigned char> out(n * 2);
    for (size_t i = 0; i < n; ++i) {
        float x = std::clamp(samples[i], -1.0f, 1.0f);
        // Scaling by 32767 keeps both ends in range: 1 becomes 32767 and -1 becomes -32767.
        put16(&out[i * 2], uint16_t(int16_t(std::lrint(x * 32767.0f))));
    }
    ok_ = ok_ && std::fwrite(out.data(), 1, out.size(), f_) == out.size();
    samples_ += n;
}

bool WavStream::close() {
    if (!f_) return false;
    const uint64_t bytes = samples_ * 2;
    ok_ = ok_ && bytes <= 0xFFFFFFFFull - 36;  // the format's own limit
    unsigned char h[44];
    header(h, channels_, uint32_t(std::min<uint64_t>(bytes, 0xFFFFFFFFull - 36)));
    ok_ = ok_ && std::fseek(f_, 0, SEEK_SET) == 0 && std::fwrite(h, 1, 44, f_) == 44;
    // Closed even after an earlier failure, as buffered data can still fail here.
    ok_ = (std::fclose(f_) == 0) && ok_;
    f_ = nullptr;
    std::error_code ec;
    if (ok_) std::filesystem::rename(tmp_, path_, ec);
    if (!ok_ || ec) {
        std::filesystem::remove(tmp_, ec);
        return false;
    }
    return true;
}

} // namespace bw::audio
