/*
 * Turns text into glyph images and measures it, for a font that is a sprite strip, a rasterised
 * face or the built-in placeholder. Loading first resets the font to the placeholder and changes
 * kind_ only once the new source is accepted, so a failed load still leaves something drawable.
 * After that, measuring decodes UTF-8 and asks glyph() for each character, which answers from the
 * cache, renders on a miss, or falls back to missing_.
 */
#include "gfx/font.h"

#include <algorithm>

namespace bw::gfx {

// i must be below s.size(). A malformed sequence skips just its first byte, so a newline or letter
// after a cut-off sequence is still read.
char32_t utf8_next(std::string_view s, size_t& i) {
    auto byte = [&](size_t k) { return uint8_t(s[k]); };
    uint8_t b0 = byte(i);
    int extra = b0 < 0x80 ? 0 : (b0 >> 5) == 6 ? 1 : (b0 >> 4) == 14 ? 2 : (b0 >> 3) == 30 ? 3 : -1;
    if (extra < 0) { ++i; return 0xFFFD; }
    if (extra == 0) { ++i; return b0; }
    if (i + size_t(extra) >= s.size()) { ++i; return 0xFFFD; }
    // The mask keeps the lead byte's payload: 5, 4 or 3 bits for 1, 2 or 3 extra bytes. 0xC3 0xA9
    // gives 3, then (3 << 6) | 0x29 = 0xE9.
    char32_t cp = b0 & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        uint8_t b = byte(i + size_t(k));
        if ((b & 0xC0) != 0x80) { ++i; return 0xFFFD; }
        cp = (cp << 6) | (b & 0x3F);
    }
    i += size_t(extra) + 1;
    return cp;
}

namespace {

// The placeholder's 3x5 glyphs, rows top to bottom, '#' lit.
const char* tiny_glyph(char32_t cp) {
    if (cp >= 'a' && cp <= 'z') cp -= 32;
    switch (cp) {
    case '0': return "####.##.##.####";
    case '1': return ".#.##..#..#.###";
    case '2': return "###..#####..###";
    case '3': return "###..####..####";
    case '4': return "#.##.####..#..#";
    case '5': return "####..###..####";
    case '6': return "####..####.####";
    case '7': return "###..#..#..#..#";
    case '8': return "####.#####.####";
    case '9': return "####.####..####";
    case 'A': return ".#.#.####.##.##";
    case 'B': return "##.#.###.#.###.";
    case 'C': return "####..#..#..###";
    case 'D': return "##.#.##.##.###.";
    case 'E': return "####..###..####";
    case 'F': return "####..###..#...";
    case 'G': return "####..#.##.####";
    case 'H': return "#.##.####.##.##";
    case 'I': return "###.#..#..#.###";
    case 'J': return "..#..#..##.####";
    case 'K': return "#.##.###.#.##.#";
    case 'L': return "#..#..#..#..###";
    case 'M': return "#.########.##.#";
    case 'N': return "###.##.##.##.##";
    case 'O': return "####.##.##.####";
    case 'P': return "####.####..#...";
    case 'Q': return "####.##.####..#";
    case 'R': return "####.###.#.##.#";
    case 'S': return "####..###..####";
    case 'T': return "###.#..#..#..#.";
    case 'U': return "#.##.##.##.####";
    case 'V': return "#.##.##.##.#.#.";
    case 'W': return "#.##.########.#";
    case 'X': return "#.##.#.#.#.##.#";
    case 'Y': return "#.##.#.#..#..#.";
    case 'Z': return "###..#.#.#..###";
    case '.': return "............#..";
    case ',': return ".........#.##..";
    case ':': return "....#.....#....";
    case '!': return ".#..#..#.....#.";
    case '?': return "###..#.#.....#.";
    case '-': return "......###......";
    case '+': return "....#.###.#....";
    case '/': return "..#..#.#.#..#..";
    case '\'': return ".#..#..........";
    case '"': return "#.##.#.........";
    case '(': return "..#.#.#..#...#.";
    case ')': return "#...#..#..#.#..";
    case '[': return "##.#..#..#..##.";
    case ']': return ".##..#..#..#.##";
    case '*': return "#.#.#.#.#.#.#.#";
    default: return nullptr;
    }
}

} // namespace

// error_ is left alone here, so the loaders clear it themselves after calling this. The cache must
// go too, or glyphs of the previous font would still be found.
void Font::make_placeholder() {
    kind_ = Kind::placeholder;
    release_face();
    cache_.clear();
    line_h_ = 6;
    ascent_ = 5;
    missing_ = placeholder_glyph(0xFFFD);
}

Glyph Font::placeholder_glyph(char32_t cp) const {
    Glyph g;
    g.advance = 4;
    if (cp == ' ') return g;
    const char* bits = tiny_glyph(cp);
    g.img = Image(3, 5, 0);
    // i runs row by row, column i % 3 and row i / 3: i = 7 is the middle cell, dark in the hollow
    // box.
    for (int i = 0; i < 15; ++i) {
        // Unknown characters are a hollow box, so missing text still shows where it is.
        bool on = bits ? bits[i] == '#' : (i % 3 != 1 || i / 3 == 0 || i / 3 == 4);
        if (on) g.img.px[size_t(i)] = 0xFFFFFFFFu;
    }
    return g;
}

bool Font::load_sprite(const Sprite& s, std::string_view string_map, int first, bool proportional,
                       int separation) {
    make_placeholder();
    error_.clear();
    name_ = s.name;
    if (s.frames.empty() || s.width <= 0 || s.height <= 0) {
        error_ = "font: sprite '" + s.name + "' has no frames; using the placeholder";
        return false;
    }
    kind_ = Kind::strip;
    line_h_ = s.height;
    ascent_ = s.height;
    missing_ = Glyph{};
    missing_.advance = s.width + separation;
    auto add = [&](char32_t cp, const Image& f) {
        Glyph g;
        g.img = f;
        int l = 0, r = f.w - 1;
        if (proportional) {
            int lo = f.w, hi = -1;
            for (int y = 0; y < f.h; ++y)
                for (int x = 0; x < f.w; ++x)
                    if (f.at(x, y) >> 24) { lo = std::min(lo, x); hi = std::max(hi, x); }
            if (hi >= 0) { l = lo; r = hi; }
        }
        // The image is kept whole and shifted, not cropped: opaque columns 2 to 5 with separation
        // 1 give left = -2 and advance = 4 + 1 = 5.
        g.left = -l;
        g.advance = (r - l + 1) + separation;
        cache_[cp] = std::move(g);
    };
    size_t frame = 0;
    if (!string_map.empty()) {
        // Stops at whichever runs out first, map or frames. A character listed twice keeps its
        // last frame.
        for (size_t i = 0; i < string_map.size() && frame < s.frames.size(); ++frame)
            add(utf8_next(string_map, i), s.frames[frame]);
    } else {
        for (; frame < s.frames.size(); ++frame) add(char32_t(first + int(frame)), s.frames[frame]);
    }
    return true;
}

// The reference stays good while other glyphs are added, since unordered_map does not move its
// elements, but not after a reload or keep_ink_after_pen() clears the cache.
const Glyph& Font::glyph(char32_t cp) {
    auto it = cache_.find(cp);
    if (it != cache_.end()) return it->second;
    switch (kind_) {
    case Kind::face: return cache_.emplace(cp, render_face(cp)).first->second;
    case Kind::placeholder: return cache_.emplace(cp, placeholder_glyph(cp)).first->second;
    // Strips fill the cache at load time, so a miss here means no frame stands for the character.
    case Kind::strip: break;
    }
    return missing_;
}

int Font::line_width(std::string_view line) {
    int w = 0;
    for (size_t i = 0; i < line.size();) {
        char32_t cp = utf8_next(line, i);
        if (cp == '\n') break;
        w += glyph(cp).advance;
    }
    return w;
}

int Font::string_width(std::string_view s) {
    int best = 0;
    size_t start = 0;
    while (true) {
        size_t end = s.find('\n', start);
        // A trailing newline leaves start at s.size(), where substr gives an empty line of width
        // 0.
        best = std::max(best, line_width(s.substr(start, end == std::string_view::npos ? end : end - start)));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return best;
}

int Font::string_height(std::string_view s) {
    // An empty string counts as one line, 6 pixels in the placeholder; a letter followed by a
    // newline counts as two, 12 pixels.
    return line_h_ * (1 + int(std::count(s.begin(), s.end(), '\n')));
}

} // namespace bw::gfx
