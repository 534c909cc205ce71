// Fuzz target: arbitrary bytes as game_settings.txt. A text that parses holds only values in
// their ranges and writes back to a text that parses to the same settings; one that does not
// parse leaves the defaults and says why.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/game_settings.h"

namespace {

bool in_range(const GameSettings& s) {
    auto step = [](int v) { return v >= 0 && v <= 100 && v % 10 == 0; };
    if (!step(s.music) || !step(s.sound) || s.scale < 1 || s.scale > 16) return false;
    if (s.speed != 100 && s.speed != 80 && s.speed != 60) return false;
    if (s.language.find_first_of("/\\") != std::string::npos || s.language == "." || s.language == "..") return false;
    for (char c : s.language)
        if ((unsigned char)c < 0x20 || c == 0x7F) return false;
    for (int i = 0; i < SETTINGS_INPUTS; ++i) {
        const auto& keys = s.keys[size_t(i)];
        if (keys.empty()) return false;
        for (int k : keys)
            if (Settings_KeyReserved(k) || Settings_KeyOwner(s, i, k) >= 0) return false;
        if (Settings_PadOwner(s, i, s.pad[size_t(i)]) >= 0) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    GameSettings s;
    std::string why;
    if (!Settings_Parse(text, s, why)) {
        if (!(s == GameSettings{}) || why.empty()) std::abort();
        return 0;
    }
    if (!in_range(s)) std::abort();
    GameSettings back;
    if (!Settings_Parse(Settings_Format(s), back, why) || !(back == s)) std::abort();
    return 0;
}
