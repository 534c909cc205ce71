#pragma once
// Fonts: FreeType faces at a pixel size (optionally rendered monochrome for crisp pixel fonts),
// fonts built from sprite strips, and a built-in tiny placeholder used whenever loading fails.
// Glyphs are cached as RGBA images: face glyphs are white with coverage in alpha, strip glyphs
// keep the sprite's own colours; text colours multiply them.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "gfx/image.h"
#include "gfx/sprite.h"

namespace bw::gfx {

struct Glyph {
    Image img;
    int left = 0;     // from the pen to the image's left edge
    int top = 0;      // from the line's top to the image's top edge
    int advance = 0;  // pen movement, separation included
};

// Decodes the next UTF-8 code point at `i` and moves `i` past it; malformed bytes give U+FFFD.
char32_t utf8_next(std::string_view s, size_t& i);

class Font {
public:
    Font();  // the placeholder
    ~Font();
    Font(Font&&) noexcept;
    Font& operator=(Font&&) noexcept;
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // A FreeType face at `px` pixels (`face_index` picks one face of a collection). On failure: false,
    // `error()` says why, the font is the placeholder.
    bool load_file(const std::string& path, int px, bool mono = false, int face_index = 0);
    // Frames of `s` are glyphs: for the code points of `string_map` in order (UTF-8), or, when the
    // map is empty, `first`, `first`+1, ... Proportional glyphs are as wide as their opaque columns
    // (a frame with none keeps the full width); `separation` pixels are added after every glyph.
    bool load_sprite(const Sprite& s, std::string_view string_map, int first, bool proportional, int separation);
    void make_placeholder();

    bool is_placeholder() const { return kind_ == Kind::placeholder; }
    const std::string& error() const { return error_; }
    const std::string& name() const { return name_; }

    int line_height() const { return line_h_; }
    // Extra rows between lines, for faces whose glyphs fill their whole height.
    void add_leading(int px) { line_h_ = std::max(1, line_h_ + px); }
    int ascent() const { return ascent_; }
    // Glyphs whose ink would start left of the pen start at it (faces with negative bearings,
    // so a line's first letter stays inside the box it is typed at).
    void keep_ink_after_pen() { ink_after_pen_ = true; cache_.clear(); }
    // The cached glyph (rendered on first use). Never null: unknown characters get a stand-in.
    const Glyph& glyph(char32_t cp);
    int advance(char32_t cp) { return glyph(cp).advance; }
    // Widest line and number of lines x line height; lines end at '\n'.
    int string_width(std::string_view utf8);
    int string_height(std::string_view utf8);
    int line_width(std::string_view utf8_line);

private:
    enum class Kind { placeholder, face, strip };
    struct FaceHolder;
    Glyph render_face(char32_t cp);
    Glyph placeholder_glyph(char32_t cp) const;
    void release_face();

    Kind kind_ = Kind::placeholder;
    std::string error_, name_;
    int line_h_ = 6, ascent_ = 5;
    bool mono_ = false;
    bool ink_after_pen_ = false;
    std::unique_ptr<FaceHolder> face_;
    std::unordered_map<char32_t, Glyph> cache_;
    Glyph missing_;
};

} // namespace bw::gfx
