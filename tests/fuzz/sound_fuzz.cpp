// Fuzz target: arbitrary bytes as a sound recipe or a music score. Every text renders to a sound
// of bounded length whose samples are finite and inside full scale.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "audio/synth.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> warnings;
    const bw::audio::Sound s =
        bw::audio::synthesize(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz", "fuzz", warnings);
    for (float v : s.samples)
        if (!std::isfinite(v) || std::fabs(v) > 1.0f) std::abort();
    return 0;
}
