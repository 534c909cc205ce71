// Fuzz target: arbitrary bytes as a replay file. Every input must be refused with a one-line
// reason or read, without a crash, a sanitizer report or a hang; what is read encodes back to
// a file that reads the same.
// Built and run like the other targets (README: Fuzzing). With -DBW_FUZZ_STANDALONE instead,
// ./replay_fuzz [seconds] [seed] feeds mutations of a valid replay (lines, header values, demo
// bytes with their checksum made to match).
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "core/demo.h"
#include "core/replay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Replay r;
    std::string err;
    if (!Replay_Decode(text, r, err)) {
        if (err.empty() || err.find('\n') != std::string::npos) std::abort();
        return 0;
    }
    Replay again;
    if (!Replay_Decode(Replay_Encode(r), again, err) || again.demo != r.demo || again.frames != r.frames ||
        again.entry != r.entry || Replay_Frames(again) != Replay_Frames(r) || again.actions != r.actions ||
        again.checks != r.checks || again.language != r.language)
        std::abort();
    return 0;
}

#ifdef BW_FUZZ_STANDALONE
namespace {

Replay valid(std::mt19937& rng) {
    Replay r;
    r.entry = int(rng() % 11);
    r.start_frame = 1 + rng() % 5000;
    const uint32_t frames = rng() % 40;
    bw::byte_buffer records;
    for (uint32_t f = 0; f < frames; ++f)
        for (size_t i = 0; i <= Replay_Inputs().size(); ++i) records.write_u8(uint8_t(rng() % 5));
    r.demo = Demo_Pack(rng(), Replay_Inputs(), frames, records);
    if (frames > 1 && rng() % 2) r.actions.push_back({1 + long(rng() % frames), "console echo \x01%"});
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60;
    std::mt19937 rng(argc > 2 ? unsigned(std::atoi(argv[2])) : 1u);
    const char* values[] = {"", " ", "-", "0", "-0", "1e308", "nan", "inf", "-inf", "99999999999999999999", "2", "11",
                            "fight", "practice", "v0.0.0", "v9", "\xFF\xFE", "0x10", "1.5", "====", "\r"};
    const auto t0 = std::chrono::steady_clock::now();
    long n = 0, read = 0;
    while (std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() < seconds) {
        Replay r = valid(rng);
        // Demo bytes changed behind a matching checksum reach the checks of the demo layout.
        for (int k = int(rng() % 3); k > 0 && !r.demo.empty(); --k) {
            const size_t at = rng() % r.demo.size();
            switch (rng() % 3) {
            case 0: r.demo[at] = uint8_t(rng()); break;
            case 1: r.demo.resize(at); break;
            default: r.demo.insert(r.demo.begin() + long(at), uint8_t(rng())); break;
            }
        }
        std::string text = Replay_Encode(r);
        for (int k = int(rng() % 4); k > 0; --k) {
            const size_t at = rng() % (text.size() + 1);
            switch (rng() % 5) {
            case 0: if (at < text.size()) text[at] = char(rng()); break;
            case 1: text.resize(at); break;
            case 2: text.insert(at, values[rng() % (sizeof values / sizeof *values)]); break;
            case 3: {
                // A header value replaced.
                const size_t sp = text.find(' ', at), nl = text.find('\n', sp == std::string::npos ? at : sp);
                if (sp != std::string::npos && nl != std::string::npos)
                    text.replace(sp + 1, nl - sp - 1, values[rng() % (sizeof values / sizeof *values)]);
                break;
            }
            default: text.insert(at, text.substr(at, rng() % 64)); break;
            }
        }
        // Half the time the checksum line is made to match, so the checks behind it are reached.
        if (rng() % 2) {
            const size_t at = text.rfind("\ncrc ");
            if (at != std::string::npos) text.resize(at + 1);
            char crc[16];
            std::snprintf(crc, sizeof crc, "crc %08x\n",
                          Replay_Crc32(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
            text += crc;
        }
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        Replay out;
        std::string err;
        read += Replay_Decode(text, out, err) ? 1 : 0;
        ++n;
    }
    std::printf("%ld inputs (%ld read, the rest refused), no failure\n", n, read);
    return 0;
}
#endif
