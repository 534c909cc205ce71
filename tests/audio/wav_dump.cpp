// Renders sound sources to WAV files for listening and measuring (e.g. `sox out.wav -n stat`).
//   bw_wav_dump SOURCE_DIR OUT_DIR     every recipe and score in the folder -> OUT_DIR/NAME.wav
//   bw_wav_dump FILE.sfx OUT.wav       one source
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "audio/synth.h"

namespace fs = std::filesystem;
using namespace bw::audio;

// Exit status is 2 for a wrong argument count, 1 when the source cannot be read or a WAV cannot be
// written, else 0. Warnings go to stderr and leave the status alone.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SOURCE_DIR OUT_DIR | FILE OUT.wav\n", argv[0]);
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
        // Tested after the copy, so a failed open is caught here. An empty file sets the fail bit
        // on ss and not on f, so it goes on as empty text.
        if (!f) {
            std::fprintf(stderr, "%s: cannot read\n", in.c_str());
            return 1;
        }
        mixer.add_sound(synthesize(ss.str(), in.stem().string(), in.filename().string(), warnings));
    }
    // Taken before the loop below, so the time covers loading and synthesis but no WAV writing.
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    for (const auto& w : warnings) std::fprintf(stderr, "warning: %s\n", w.c_str());

    bool ok = true;
    double total = 0;
    for (int id = 0; id < mixer.sound_count(); ++id) {
        const Sound* s = mixer.sound(id);
        if (!s) continue;
        total += s->seconds();
        fs::path dst = fs::is_directory(in) ? out / (s->name + ".wav") : out;
        // Only folder mode creates its output folder; with a single source the parent of OUT.wav
        // must already exist.
        if (fs::is_directory(in)) fs::create_directories(out);
        if (!write_wav(dst, *s)) {
            std::fprintf(stderr, "%s: cannot write\n", dst.c_str());
            // One failed file does not stop the rest, but it is remembered for the exit status.
            ok = false;
            continue;
        }
        std::printf("%-14s %6.3f s  %s\n", s->name.c_str(), s->seconds(), dst.c_str());
    }
    std::printf("rendered %d sound(s), %.2f s of audio, in %.1f ms\n", mixer.sound_count(), total, ms);
    return ok ? 0 : 1;
}
