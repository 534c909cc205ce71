/*
 * Packs rasterised faces into one byte string and reads them back. Writer and reader mirror each
 * other field by field: a magic, a face count, then for each face a short header, its notdef glyph
 * and its other glyphs. Numbers are little-endian at fixed widths, so a change of order or width
 * must be made on both sides. Reading goes through Reader, whose ok flag stays false after the
 * first short read.
 */
#include "gfx/glyph_atlas.h"

#include <algorithm>
#include <cstring>

namespace bw::gfx {

namespace {

constexpr char kMagic[8] = {'B', 'W', 'G', 'L', 'Y', 'P', 'H', '2'};

// Lowest byte first: 0x1234 in 2 bytes is 34 12. Negative values keep their low bits, so -1 is
// stored as FF FF and get_signed16() restores it.
void put(std::string& o, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) o.push_back(char((v >> (8 * i)) & 0xFF));
}

void put_glyph(std::string& o, char32_t cp, const Glyph& g, bool mono) {
    put(o, uint32_t(cp), 4);
    put(o, uint32_t(g.left), 2);
    put(o, uint32_t(g.top), 2);
    put(o, uint32_t(g.advance), 2);
    put(o, uint32_t(g.img.w), 2);
    put(o, uint32_t(g.img.h), 2);
    const size_t n = g.img.px.size();
    if (mono) {
        // Bits run on across rows without padding, so a 3x5 glyph takes 2 bytes; pixel 9 is bit
        // 0x40 of byte 1.
        std::string bits((n + 7) / 8, '\0');
        for (size_t i = 0; i < n; ++i)
            if (g.img.px[i] >> 24) bits[i / 8] = char(uint8_t(bits[i / 8]) | (0x80 >> (i % 8)));
        o += bits;
    } else {
        for (size_t i = 0; i < n; ++i) o.push_back(char(g.img.px[i] >> 24));
    }
}

struct Reader {
    std::string_view s;
    size_t pos = 0;
    bool ok = true;
    uint32_t get(int bytes) {
        // Moving pos to the end makes every later read fail as well, so callers can read several
        // fields and test ok once.
        if (pos + size_t(bytes) > s.size()) { ok = false; pos = s.size(); return 0; }
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i) v |= uint32_t(uint8_t(s[pos + size_t(i)])) << (8 * i);
        pos += size_t(bytes);
        return v;
    }
    int get_signed16() { return int(int16_t(uint16_t(get(2)))); }
};

bool get_glyph(Reader& r, bool mono, char32_t& cp, Glyph& g) {
    cp = char32_t(r.get(4));
    g.left = r.get_signed16();
    g.top = r.get_signed16();
    g.advance = r.get_signed16();
    const int w = int(r.get(2)), h = int(r.get(2));
    if (!r.ok) return false;
    // Multiplied as size_t, since the product of two 16-bit sizes can exceed an int.
    const size_t n = size_t(w) * size_t(h);
    const size_t bytes = mono ? (n + 7) / 8 : n;
    // ok stays true here, so the caller has to look at the return value.
    if (r.pos + bytes > r.s.size()) return false;
    g.img = n ? Image(w, h, 0) : Image();
    const unsigned char* d = reinterpret_cast<const unsigned char*>(r.s.data() + r.pos);
    for (size_t i = 0; i < n; ++i) {
        const uint32_t cov = mono ? ((d[i / 8] & (0x80 >> (i % 8))) ? 255u : 0u) : d[i];
        if (cov) g.img.px[i] = 0xFFFFFFu | (cov << 24);
    }
    r.pos += bytes;
    return true;
}

} // namespace

bool is_glyph_atlas(std::string_view bytes) {
    return bytes.size() >= sizeof kMagic && std::memcmp(bytes.data(), kMagic, sizeof kMagic) == 0;
}

std::string write_glyph_atlas(const std::vector<BakedFace>& faces) {
    std::string o(kMagic, sizeof kMagic);
    put(o, uint32_t(faces.size()), 4);
    for (const BakedFace& f : faces) {
        put(o, uint32_t(f.face), 1);
        put(o, uint32_t(f.px), 2);
        put(o, f.mono ? 1u : 0u, 1);
        put(o, uint32_t(f.ascent), 2);
        put(o, uint32_t(f.line_height), 2);
        put(o, uint32_t(f.glyphs.size()), 4);
        // notdef is stored under code 0; the reader takes it by position and drops the code.
        put_glyph(o, 0, f.notdef, f.mono);
        // Sorted, so the same faces always make the same file.
        std::vector<char32_t> cps;
        cps.reserve(f.glyphs.size());
        for (const auto& [cp, g] : f.glyphs) cps.push_back(cp);
        std::sort(cps.begin(), cps.end());
        for (char32_t cp : cps) put_glyph(o, cp, f.glyphs.at(cp), f.mono);
    }
    return o;
}

bool read_glyph_atlas(std::string_view bytes, std::vector<BakedFace>& faces, std::string* error) {
    faces.clear();
    auto fail = [&](const char* why) {
        if (error) *error = why;
        faces.clear();
        return false;
    };
    if (!is_glyph_atlas(bytes)) return fail("not a baked glyph file");
    Reader r{bytes, sizeof kMagic};
    const uint32_t n = r.get(4);
    for (uint32_t k = 0; k < n && r.ok; ++k) {
        BakedFace f;
        f.face = int(r.get(1));
        f.px = int(r.get(2));
        f.mono = r.get(1) != 0;
        f.ascent = r.get_signed16();
        f.line_height = r.get_signed16();
        const uint32_t count = r.get(4);
        char32_t cp;
        if (!r.ok || !get_glyph(r, f.mono, cp, f.notdef)) return fail("baked glyph file cut short");
        f.glyphs.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            Glyph g;
            if (!get_glyph(r, f.mono, cp, g)) return fail("baked glyph file cut short");
            f.glyphs.emplace(cp, std::move(g));
        }
        faces.push_back(std::move(f));
    }
    // Catches a file that ends inside the face count, where n reads as 0 and the loop never runs.
    if (!r.ok) return fail("baked glyph file cut short");
    return true;
}

} // namespace bw::gfx
