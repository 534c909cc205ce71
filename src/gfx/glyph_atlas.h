#pragma once
// Baked glyphs: faces rasterised once by the desktop build (FreeType) and stored, so a build
// without a rasteriser (the browser one) draws exactly the same pixels. One file holds every
// baked size of one font file; glyph images are white with coverage in alpha, as Font keeps them.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "gfx/font.h"

namespace bw::gfx {

struct BakedFace {
    int face = 0;  // which face of a collection file
    int px = 0;
    bool mono = false;
    int ascent = 0, line_height = 1;
    Glyph notdef;  // what the face shows for a character it lacks
    std::unordered_map<char32_t, Glyph> glyphs;
};

// Serialises faces (mono faces store one bit a pixel, others one byte of coverage).
std::string write_glyph_atlas(const std::vector<BakedFace>& faces);
// False with a message for a file that is not an atlas or is cut short.
bool read_glyph_atlas(std::string_view bytes, std::vector<BakedFace>& faces, std::string* error = nullptr);
// True when `bytes` starts like an atlas (so a real font file can be told apart).
bool is_glyph_atlas(std::string_view bytes);

} // namespace bw::gfx
