// Renders sound sources to WAV files for listening and measuring (e.g. `sox out.wav -n stat`),
// and measures loudness.
//   bw_wav_dump SOURCE_DIR OUT_DIR     every recipe and score in the folder -> OUT_DIR/NAME.wav,
//                                      each with its loudness as the game sets it
//   bw_wav_dump FILE.sfx OUT.wav       one source
//   bw_wav_dump --heard SOURCE_DIR NAME OUT.wav    one sound of the folder's bank played once
//                                      through the game's mixer (its level, bus and limiter),
//                                      rendered a frame (800 samples) at a time
//   bw_wav_dump --measure FILE.wav [FROM_S TO_S]   a 16-bit WAV (e.g. an --audio capture):
//                                      integrated and loudest 400 ms loudness (LUFS), peak, and
//                                      how many samples sit at full scale
//   bw_wav_dump --compare MIX.wav MUSIC.wav   two captures of one run, the second with effects
//                                      off: how far the mix's 400 ms loudness rises above the
//                                      music's alone (where the music is within 10 LU of its mean
//                                      level), at most and at the 99th and 95th percentile
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "audio/loudness.h"
#include "audio/synth.h"
#include "audio/wav.h"

namespace fs = std::filesystem;
using namespace bw::audio;

namespace {

// Reads a canonical 16-bit PCM WAV into floats; false when it is not one.
bool read_wav(const fs::path& path, std::vector<float>& out, int& channels) {
    std::ifstream f(path, std::ios::binary);
    char hdr[12];
    if (!f.read(hdr, 12) || std::memcmp(hdr, "RIFF", 4) != 0 || std::memcmp(hdr + 8, "WAVE", 4) != 0) return false;
    channels = 0;
    for (;;) {
        char id[4];
        uint32_t size = 0;
        if (!f.read(id, 4) || !f.read(reinterpret_cast<char*>(&size), 4)) return false;
        if (std::memcmp(id, "fmt ", 4) == 0) {
            std::vector<char> fmt(size);
            if (!f.read(fmt.data(), size) || size < 16) return false;
            uint16_t ch = 0, bits = 0;
            std::memcpy(&ch, fmt.data() + 2, 2);
            std::memcpy(&bits, fmt.data() + 14, 2);
            if (bits != 16 || ch < 1 || ch > 2) return false;
            channels = ch;
        } else if (std::memcmp(id, "data", 4) == 0) {
            if (!channels) return false;
            std::vector<int16_t> pcm(size / 2);
            f.read(reinterpret_cast<char*>(pcm.data()), std::streamsize(pcm.size() * 2));
            pcm.resize(size_t(f.gcount()) / 2);
            out.resize(pcm.size());
            for (size_t i = 0; i < pcm.size(); ++i) out[i] = float(pcm[i] / 32768.0);
            return true;
        } else {
            f.seekg(size + (size & 1), std::ios::cur);
        }
    }
}

int measure(int argc, char** argv) {
    std::vector<float> s;
    int ch = 0;
    if (!read_wav(argv[2], s, ch)) {
        std::fprintf(stderr, "%s: not a 16-bit PCM WAV\n", argv[2]);
        return 1;
    }
    int64_t frames = int64_t(s.size()) / ch, from = 0, to = frames;
    if (argc == 5) {
        from = std::clamp<int64_t>(int64_t(std::atof(argv[3]) * kSampleRate), 0, frames);
        to = std::clamp<int64_t>(int64_t(std::atof(argv[4]) * kSampleRate), from, frames);
    }
    LoudnessMeter m;
    m.add(s.data() + from * ch, to - from, ch);
    float peak = 0;
    int64_t full = 0;
    for (int64_t i = from * ch; i < to * ch; ++i) {
        peak = std::max(peak, std::fabs(s[size_t(i)]));
        if (std::fabs(s[size_t(i)]) >= 32767.0f / 32768.0f) ++full;
    }
    std::printf("integrated %.2f LUFS  loudest-400ms %.2f LUFS  peak %.2f dBFS  full-scale %lld of %lld\n",
                m.integrated(), m.max_momentary(), gain_to_db(peak), (long long)full, (long long)((to - from) * ch));
    return 0;
}

int heard(char** argv) {
    Mixer mixer;
    for (const auto& w : load_bank(argv[2], mixer)) std::fprintf(stderr, "warning: %s\n", w.c_str());
    const Sound* s = mixer.sound(argv[3]);
    if (!s) {
        std::fprintf(stderr, "%s: no sound '%s'\n", argv[2], argv[3]);
        return 1;
    }
    WavStream out;
    if (!out.open(argv[4], 2)) return 1;
    mixer.play(s->id, 1, false);
    std::vector<float> buf(800 * 2);
    for (int64_t at = 0; at < s->frames(); at += 800) {
        mixer.render(buf.data(), 800);
        out.write(buf.data(), 800);
    }
    return out.close() ? 0 : 1;
}

int compare(char** argv) {
    std::vector<double> lm[2];
    for (int k = 0; k < 2; ++k) {
        std::vector<float> s;
        int ch = 0;
        if (!read_wav(argv[2 + k], s, ch)) {
            std::fprintf(stderr, "%s: not a 16-bit PCM WAV\n", argv[2 + k]);
            return 1;
        }
        LoudnessMeter m;
        m.add(s.data(), int64_t(s.size()) / ch, ch);
        lm[k] = m.momentary();
    }
    // Blocks where the music plays near its own level: a fade to silence has no music to be
    // set against.
    double sum = 0;
    int n = 0;
    for (double l : lm[1])
        if (l > -70) sum += l, ++n;
    const double floor = n ? sum / n - 10 : 0;
    std::vector<double> rise;
    double worst = -99;
    size_t at = 0;
    for (size_t i = 0; i < std::min(lm[0].size(), lm[1].size()); ++i) {
        if (lm[1][i] < floor) continue;
        rise.push_back(lm[0][i] - lm[1][i]);
        if (rise.back() > worst) worst = rise.back(), at = i;
    }
    if (rise.empty()) return std::printf("no music in %s\n", argv[3]), 1;
    std::sort(rise.begin(), rise.end());
    auto pct = [&](double p) { return rise[std::min(rise.size() - 1, size_t(p * double(rise.size())))]; };
    std::printf("above the music: max %.2f LU (at %.1f s)  p99 %.2f LU  p95 %.2f LU  over %zu blocks\n", worst,
                double(at) / 10.0, pct(0.99), pct(0.95), rise.size());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--heard") == 0) return heard(argv);
    if (argc == 4 && std::strcmp(argv[1], "--compare") == 0) return compare(argv);
    if (argc >= 3 && std::strcmp(argv[1], "--measure") == 0 && (argc == 3 || argc == 5)) return measure(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SOURCE_DIR OUT_DIR | FILE OUT.wav | --heard SOURCE_DIR NAME OUT.wav | --measure FILE.wav [FROM_S TO_S]\n", argv[0]);
        return 2;
    }
    fs::path in = argv[1], out = argv[2];
    Mixer mixer;
    std::vector<std::string> warnings;
    auto t0 = std::chrono::steady_clock::now();
    if (fs::is_directory(in)) {
        warnings = load_bank(in, mixer);
    } else {
        std::ifstream f(in, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        if (!f) {
            std::fprintf(stderr, "%s: cannot read\n", in.c_str());
            return 1;
        }
        mixer.add_sound(synthesize(ss.str(), in.stem().string(), in.filename().string(), warnings));
    }
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    for (const auto& w : warnings) std::fprintf(stderr, "warning: %s\n", w.c_str());

    bool ok = true;
    double total = 0;
    for (int id = 0; id < mixer.sound_count(); ++id) {
        const Sound* s = mixer.sound(id);
        if (!s) continue;
        total += s->seconds();
        fs::path dst = fs::is_directory(in) ? out / (s->name + ".wav") : out;
        if (fs::is_directory(in)) fs::create_directories(out);
        if (!write_wav(dst, *s)) {
            std::fprintf(stderr, "%s: cannot write\n", dst.c_str());
            ok = false;
            continue;
        }
        std::printf("%-24s %7.3f s  level %+6.2f dB  %s\n", s->name.c_str(), s->seconds(), gain_to_db(s->level), dst.c_str());
    }
    std::printf("rendered %d sound(s), %.2f s of audio, in %.1f ms\n", mixer.sound_count(), total, ms);
    return ok ? 0 : 1;
}
