/*
 * Turns float samples into a 16-bit PCM WAV as they arrive, keeping only a running sample count.
 * open puts down a provisional header, write appends converted samples, and close goes back to put
 * the real sizes in that header before committing the output.
 */
#include "audio/wav.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "audio/mixer.h"

namespace bw::audio {

namespace {
// Shifting out the low byte first gives WAV's little-endian order on any host.
void put32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = (unsigned char)((v >> (8 * i)) & 0xff);
}
void put16(unsigned char* p, uint16_t v) {
    p[0] = (unsigned char)(v & 0xff);
    p[1] = (unsigned char)(v >> 8);
}

// The RIFF size leaves out its own first 8 bytes, so the 44-byte header adds 36 to the data.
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

bool WavStream::open(const std::string& path, int channels, std::string* why) {
    if (out_.is_open() || (channels != 1 && channels != 2)) return false;
    if (!out_.open(path, why)) return false;
    channels_ = channels;
    samples_ = 0;
    // Until close knows the sizes they read as the largest there are: "as long as the stream".
    unsigned char h[44];
    // Taking 36 off here makes the RIFF size exactly 0xFFFFFFFF instead of wrapping.
    header(h, channels, 0xFFFFFFFFu - 36);
    out_.write(h, 44);
    return true;
}

void WavStream::write(const float* samples, int64_t frames) {
    if (!out_.is_open()) return;
    const size_t n = size_t(frames) * size_t(channels_);
    std::vector<unsigned char> out(n * 2);
    for (size_t i = 0; i < n; ++i) {
        float x = std::clamp(samples[i], -1.0f, 1.0f);
        // Full scale maps to 32767 and -32767; negatives keep their two's complement bits, so -1
        // is stored as FF FF.
        put16(&out[i * 2], uint16_t(int16_t(std::lrint(x * 32767.0f))));
    }
    out_.write(out.data(), out.size());
    // Counts samples of both channels, so close only doubles it to get bytes.
    samples_ += n;
}

bool WavStream::close(std::string* why) {
    if (!out_.is_open()) return false;
    const uint64_t bytes = samples_ * 2;
    if (bytes > 0xFFFFFFFFull - 36) {  // the format's own limit
        out_.abandon();
        if (why) *why = "longer than a WAV file can hold";
        return false;
    }
    // A FIFO or a pipe can't go back: its header keeps "as long as the stream".
    if (out_.rewind()) {
        // Same 44 bytes as in open, so the samples after them stay untouched.
        unsigned char h[44];
        header(h, channels_, uint32_t(bytes));
        out_.write(h, 44);
    }
    return out_.commit(why);
}

} // namespace bw::audio
