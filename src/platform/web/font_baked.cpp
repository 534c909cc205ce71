// Glyphs in the browser build: no rasteriser here, so a font file shipped with this build is
// the desktop build's baked glyphs of that font (gfx/glyph_atlas.h), read once per file.
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

#include "gfx/font.h"
#include "gfx/glyph_atlas.h"

namespace bw::gfx {

namespace {

using Atlas = std::shared_ptr<const std::vector<BakedFace>>;

// Returns the shared glyph set for a path, or null with the reason in error. Only successful loads
// are kept, so a path that failed is tried again on the next call.
Atlas load_atlas(const std::string& path, std::string& error) {
    static std::map<std::string, Atlas> loaded;
    if (auto it = loaded.find(path); it != loaded.end()) return it->second;
    std::string bytes;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
        std::fclose(f);
    } else {
        error = "font: cannot open or read " + path + "; using the placeholder";
        return nullptr;
    }
    auto faces = std::make_shared<std::vector<BakedFace>>();
    std::string why;
    if (!read_glyph_atlas(bytes, *faces, &why)) {
        error = "font: " + path + ": " + why + "; using the placeholder";
        return nullptr;
    }
    return loaded[path] = faces;
}

} // namespace

// The face pointer points into the atlas vector, so the holder keeps a share of the atlas for as
// long as it uses the face.
struct Font::FaceHolder {
    Atlas atlas;
    const BakedFace* face = nullptr;
};

Font::Font() { make_placeholder(); }
Font::~Font() = default;
Font::Font(Font&&) noexcept = default;
Font& Font::operator=(Font&&) noexcept = default;

void Font::release_face() { face_.reset(); }

// Falls back to the placeholder first, so every failing return leaves a usable font. The face's
// own metrics are set only once a match is found.
bool Font::load_file(const std::string& path, int px, bool mono, int face_index) {
    make_placeholder();
    error_.clear();
    name_ = path;
    if (px <= 0) { error_ = "font: bad pixel size for " + path; return false; }
    auto holder = std::make_unique<FaceHolder>();
    holder->atlas = load_atlas(path, error_);
    if (!holder->atlas) return false;
    // Face index, pixel size and mono must all match exactly, as nothing is scaled here. A
    // negative index counts as 0.
    for (const BakedFace& f : *holder->atlas)
        if (f.face == std::max(0, face_index) && f.px == px && f.mono == mono) holder->face = &f;
    if (!holder->face) {
        error_ = "font: size " + std::to_string(px) + (mono ? " mono" : "") + " was not baked into " + path +
                 "; using the placeholder";
        return false;
    }
    ascent_ = holder->face->ascent;
    line_h_ = std::max(1, holder->face->line_height);
    face_ = std::move(holder);
    kind_ = Kind::face;
    mono_ = mono;
    missing_ = Glyph{};
    missing_.advance = px / 2;
    return true;
}

// Needs a loaded face. A character that was not baked gets the face's notdef glyph. The glyph is
// copied, so adjusting its left edge leaves the shared atlas unchanged.
Glyph Font::render_face(char32_t cp) {
    const BakedFace& f = *face_->face;
    auto it = f.glyphs.find(cp);
    Glyph g = it != f.glyphs.end() ? it->second : f.notdef;
    // Baked as FreeType gives them; the pen rule applies here, as the FreeType path applies it.
    if (ink_after_pen_) g.left = std::max(0, g.left);
    return g;
}

} // namespace bw::gfx
