/*
 * Checks that glyphs stored in an atlas come back exactly as Font rasterises them. One test bakes
 * two faces in memory, writes them to a byte string and reads them back. The other reads the baked
 * files on disk and compares them with glyphs drawn from the matching font files. Both end in the
 * same glyph comparison, and both skip when the files they need are not there.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "gfx/font.h"
#include "gfx/glyph_atlas.h"

using namespace bw::gfx;
namespace fs = std::filesystem;

namespace {

const char* kUnifont = "/usr/share/fonts/opentype/unifont/unifont.otf";
const char* kDejaVuMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// A file that cannot be opened gives an empty string, not an error.
std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The code point only labels the messages. Pixels are compared as one true or false value, so a
// mismatch does not print the whole bitmap.
void expect_same(const Glyph& want, const Glyph& got, char32_t cp) {
    EXPECT_EQ(want.left, got.left) << std::hex << uint32_t(cp);
    EXPECT_EQ(want.top, got.top) << std::hex << uint32_t(cp);
    EXPECT_EQ(want.advance, got.advance) << std::hex << uint32_t(cp);
    EXPECT_EQ(want.img.w, got.img.w) << std::hex << uint32_t(cp);
    EXPECT_EQ(want.img.h, got.img.h) << std::hex << uint32_t(cp);
    EXPECT_TRUE(want.img.px == got.img.px) << "pixels of U+" << std::hex << uint32_t(cp);
}

// The font must already be loaded at this size and mode: px and mono are only recorded here, not
// applied. The face index keeps its default, and callers set it afterwards.
BakedFace bake(Font& f, int px, bool mono, std::u32string_view cps) {
    BakedFace b;
    b.px = px;
    b.mono = mono;
    b.ascent = f.ascent();
    b.line_height = f.line_height();
    // U+10FFFE is a Unicode noncharacter, so asking for it yields the glyph shown for missing
    // characters.
    b.notdef = f.glyph(0x10FFFE);
    for (char32_t c : cps) b.glyphs.emplace(c, f.glyph(c));
    return b;
}

} // namespace

// Mono faces keep one bit a pixel and others a byte of coverage: both must come back exact.
TEST(GlyphAtlas, RoundTripsMonoAndAntialiasedFaces) {
    if (!fs::exists(kUnifont) || !fs::exists(kDejaVuMono)) GTEST_SKIP() << "font packages not installed";
    Font uni, dv;
    ASSERT_TRUE(uni.load_file(kUnifont, 16, true));
    ASSERT_TRUE(dv.load_file(kDejaVuMono, 14, false));
    const std::u32string cps = U"Ag 0字？é";
    std::vector<BakedFace> faces = {bake(uni, 16, true, cps), bake(dv, 14, false, cps)};
    faces[1].face = 3;  // a face of a collection keeps its index
    const std::string bytes = write_glyph_atlas(faces);

    std::vector<BakedFace> back;
    std::string err;
    ASSERT_TRUE(read_glyph_atlas(bytes, back, &err)) << err;
    ASSERT_EQ(back.size(), 2u);
    for (size_t k = 0; k < 2; ++k) {
        EXPECT_EQ(back[k].face, faces[k].face);
        EXPECT_EQ(back[k].px, faces[k].px);
        EXPECT_EQ(back[k].mono, faces[k].mono);
        EXPECT_EQ(back[k].ascent, faces[k].ascent);
        EXPECT_EQ(back[k].line_height, faces[k].line_height);
        expect_same(faces[k].notdef, back[k].notdef, 0);
        ASSERT_EQ(back[k].glyphs.size(), faces[k].glyphs.size());
        for (char32_t c : cps) expect_same(faces[k].glyphs.at(c), back[k].glyphs.at(c), c);
    }
    // The comparison above would also pass if both sides were purely black and white. This proves
    // that the sample really holds levels between 0 and 255.
    bool partial = false;
    for (uint32_t p : back[1].glyphs.at('g').img.px) partial |= (p >> 24) > 0 && (p >> 24) < 255;
    EXPECT_TRUE(partial) << "the anti-aliased face lost its coverage levels";

    // The cuts run from the first few bytes to one byte short of the end. Before the first cut the
    // vector still holds the two faces read above, so a failed read has to empty it.
    for (size_t cut : {size_t(4), size_t(20), bytes.size() / 2, bytes.size() - 1}) {
        EXPECT_FALSE(read_glyph_atlas(std::string_view(bytes).substr(0, cut), back, &err)) << cut;
        EXPECT_TRUE(back.empty());
    }
    EXPECT_FALSE(read_glyph_atlas(read_all(kUnifont), back, &err));
    EXPECT_EQ(err, "not a baked glyph file");
}

// What the browser build draws for every character of the shipped texts, in every baked face,
// is what FreeType draws here (characters a face lacks included: both show its .notdef).
TEST(GlyphAtlas, BakedFontsDrawTheShippedTextsAsTheDesktopDoes) {
    const fs::path baked = fs::path(BW_TEST_DATA) / "fonts-baked";
    if (!fs::exists(baked / "unifont.otf")) GTEST_SKIP() << "bw_baked_glyphs has not run";
    std::u32string text;
    for (const auto& e : fs::recursive_directory_iterator(fs::path(BW_SOURCE_DIR) / "locale")) {
        if (e.path().extension() != ".txt") continue;
        const std::string s = read_all(e.path());
        // utf8_next moves i past the bytes it consumed, which is why the loop has no step of its
        // own.
        for (size_t i = 0; i < s.size();) text += utf8_next(s, i);
    }
    // unique drops only adjacent repeats, so the sort has to come first.
    std::sort(text.begin(), text.end());
    text.erase(std::unique(text.begin(), text.end()), text.end());
    // Without this, a locale folder with no text would let the loops below pass without comparing
    // anything.
    ASSERT_GT(text.size(), 100u);

    for (const auto& e : fs::directory_iterator(baked)) {
        std::vector<BakedFace> faces;
        std::string err;
        ASSERT_TRUE(read_glyph_atlas(read_all(e.path()), faces, &err)) << e.path() << ": " << err;
        for (const BakedFace& b : faces) {
            Font f;
            // A baked file has the same name as its source font, and its own fields say which
            // size, mode and face to load.
            ASSERT_TRUE(f.load_file((fs::path(BW_TEST_DATA) / "fonts" / e.path().filename()).string(), b.px, b.mono, b.face));
            EXPECT_EQ(b.ascent, f.ascent());
            EXPECT_EQ(b.line_height, f.line_height());
            for (char32_t c : text) {
                auto it = b.glyphs.find(c);
                expect_same(f.glyph(c), it != b.glyphs.end() ? it->second : b.notdef, c);
                // One mismatch is enough: a wrong face would otherwise report nearly every
                // character.
                if (HasFailure()) return;
            }
        }
    }
}
