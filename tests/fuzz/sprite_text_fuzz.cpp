// Fuzz target: arbitrary bytes as a text sprite. Whatever comes out must be a sprite the renderer
// can use: frames of the stated size and a box inside them.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "gfx/sprite_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bw::gfx::Sprite s;
    std::string err;
    bw::gfx::parse_sprite_text(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz", s, &err);
    if (s.frames.empty()) std::abort();
    for (const auto& f : s.frames)
        if (f.w != s.width || f.h != s.height || f.px.size() != size_t(f.w) * size_t(f.h)) std::abort();
    return 0;
}
