/*
 * Turns a line-based text description into a Sprite: keyword lines set the size, origin, box and
 * palette, and each frame line is followed by its rows, one character a pixel. The loader reads a
 * file whole and hands it to the parser, which gathers everything in a local sprite and moves it
 * out only at the end. Small mistakes are noted and parsing goes on; a fatal one yields a
 * placeholder sprite and false.
 */
#include "gfx/sprite_text.h"

#include <array>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <sstream>

namespace bw::gfx {

namespace {

bool parse_colour(const std::string& v, uint32_t& out) {
    if (v == "none") { out = 0; return true; }
    if (v.size() != 7 && v.size() != 9) return false;
    if (v[0] != '#') return false;
    // Checked beforehand because strtoul would quietly stop at a bad digit or accept a sign.
    for (size_t i = 1; i < v.size(); ++i)
        if (!std::isxdigit(static_cast<unsigned char>(v[i]))) return false;
    unsigned long n = std::strtoul(v.c_str() + 1, nullptr, 16);
    uint32_t r, g, b, a = 255;
    if (v.size() == 7) { r = (n >> 16) & 255; g = (n >> 8) & 255; b = n & 255; }
    else { r = (n >> 24) & 255; g = (n >> 16) & 255; b = (n >> 8) & 255; a = n & 255; }
    // Red goes in the lowest byte: "#FF8000" becomes 0xFF0080FF.
    out = r | (g << 8) | (b << 16) | (a << 24);
    return true;
}

// Leaves one transparent pixel, so a caller that carries on after a failure still has a frame and
// a valid box.
void fail_safe(Sprite& s, const std::string& name) {
    s = Sprite{};
    s.name = name;
    s.width = s.height = 1;
    s.frames.push_back(Image(1, 1, 0));
    s.bbox_left = s.bbox_top = s.bbox_right = s.bbox_bottom = 0;
}

} // namespace

bool parse_sprite_text(std::string_view text, const std::string& name, Sprite& out, std::string* error) {
    Sprite s;
    s.name = name;
    // Indexed by the character itself: a lookup for every pixel of every sprite at start-up.
    std::array<uint32_t, 256> pal{};
    std::array<bool, 256> known{};
    // The dot is transparent from the start, its palette entry being zero; a colour line may
    // redefine it.
    known[size_t('.')] = true;
    bool has_bbox = false;
    std::string problems;
    auto note = [&](int line, const std::string& msg) {
        problems += name + ":" + std::to_string(line) + ": " + msg + "\n";
    };
    std::istringstream in{std::string(text)};
    std::string line;
    int ln = 0;
    bool fatal = false;
    while (!fatal && std::getline(in, line)) {
        ++ln;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream ls(line);
        std::string key;
        if (!(ls >> key) || key.rfind("//", 0) == 0) continue;
        if (key == "size" && !s.frames.empty()) {
            note(ln, "size after a frame is ignored");  // every frame has the one size
        } else if (key == "size") {
            if (!(ls >> s.width >> s.height) || s.width <= 0 || s.height <= 0 || s.width > 4096 || s.height > 4096) {
                note(ln, "bad size");
                fatal = true;
            }
        } else if (key == "origin") {
            if (!(ls >> s.xorigin >> s.yorigin)) { note(ln, "bad origin, using 0 0"); s.xorigin = s.yorigin = 0; }
        } else if (key == "bbox") {
            if (ls >> s.bbox_left >> s.bbox_top >> s.bbox_right >> s.bbox_bottom) has_bbox = true;
            else note(ln, "bad bbox, using the opaque pixels");
        } else if (key == "precise") {
            s.precise = true;
        } else if (key == "colour") {
            std::string ch, val;
            uint32_t c;
            if (!(ls >> ch >> val) || ch.size() != 1 || !parse_colour(val, c)) note(ln, "bad colour line");
            else {
                pal[static_cast<unsigned char>(ch[0])] = c;
                known[static_cast<unsigned char>(ch[0])] = true;
            }
        } else if (key == "frame") {
            // The width stays 0 until a size line has been read, so size must come first.
            if (s.width <= 0) { note(ln, "frame before size"); fatal = true; break; }
            Image f(s.width, s.height, 0);
            // Rows are taken raw from the stream, so one that starts with a space or "//" is still
            // pixels. Pixels that a short row, a missing row or an unknown character leaves unset
            // stay transparent.
            for (int y = 0; y < s.height; ++y) {
                if (!std::getline(in, line)) { note(ln, "frame ends early"); break; }
                ++ln;
                if (!line.empty() && line.back() == '\r') line.pop_back();
                if (int(line.size()) != s.width) note(ln, "row is " + std::to_string(line.size()) + " wide, not " +
                                                          std::to_string(s.width));
                for (int x = 0; x < s.width && x < int(line.size()); ++x) {
                    const unsigned char c = static_cast<unsigned char>(line[size_t(x)]);
                    if (!known[c]) note(ln, std::string("unknown colour '") + line[size_t(x)] + "'");
                    else f.at(x, y) = pal[c];
                }
            }
            s.frames.push_back(std::move(f));
        } else {
            note(ln, "unknown keyword '" + key + "'");
        }
    }
    if (!fatal && s.frames.empty()) { note(ln, "no frames"); fatal = true; }
    // Written on success too, when it holds the notes or is empty; only the return value tells
    // failure.
    if (error) *error = problems;
    if (fatal) { fail_safe(out, name); return false; }
    // Box and masks wait until here because they need every frame, and the keywords may come
    // before the frames.
    if (!has_bbox) s.compute_bbox_from_alpha();
    if (s.precise) s.build_masks();
    out = std::move(s);
    return true;
}

bool load_sprite_text(const std::string& path, Sprite& out, std::string* error) {
    std::string name = std::filesystem::path(path).stem().string();
    // Binary mode leaves the bytes as they are; the parser itself drops a carriage return at a
    // line's end.
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        if (error) *error = path + ": cannot open\n";
        fail_safe(out, name);
        return false;
    }
    std::ostringstream ss;
    ss << f.rdbuf();
    return parse_sprite_text(ss.str(), name, out, error);
}

} // namespace bw::gfx
