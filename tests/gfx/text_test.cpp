/*
 * Checks UTF-8 decoding and fonts made in three ways: from a font file, from a file that cannot be
 * loaded, and from a strip of sprite frames. The drawing cases put text on an Image of one flat
 * colour through a Canvas, and most then take the bounds of the changed pixels with lit_box to
 * compare position and size. The cases built on unifont() first assert that the font is installed,
 * while the one about loading a face again is skipped when its fonts are missing.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "gfx/canvas.h"
#include "gfx/font.h"

using namespace bw::gfx;

namespace {

const char* kUnifont = "/usr/share/fonts/opentype/unifont/unifont.otf";

// Starts inside out, so the first lit pixel sets all four edges. A picture with nothing lit keeps
// x1 at -1, which is how the fallback case tells that something was drawn. The edges are
// inclusive: a width is x1 - x0 + 1.
struct Box { int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1; };
Box lit_box(const Image& im, uint32_t bg) {
    Box b;
    for (int y = 0; y < im.h; ++y)
        for (int x = 0; x < im.w; ++x)
            if (im.at(x, y) != bg) {
                b.x0 = std::min(b.x0, x); b.y0 = std::min(b.y0, y);
                b.x1 = std::max(b.x1, x); b.y1 = std::max(b.y1, y);
            }
    return b;
}

// Returns a font with nothing loaded when the file is missing, so callers assert that it exists
// first; otherwise they would fail on metrics instead of on the real cause.
Font unifont() {
    Font f;
    if (!std::filesystem::exists(kUnifont)) return f;
    EXPECT_TRUE(f.load_file(kUnifont, 16, true)) << f.error();
    return f;
}

} // namespace

TEST(Utf8, DecodesAndReplacesMalformedBytes) {
    // Sequences of one to four bytes, then a byte that can never occur in UTF-8, then a three-byte
    // sequence cut off after two. The last three bytes give three U+FFFD: the cut-off sequence is
    // replaced byte by byte, not as a whole.
    std::string s = "A\xC3\xA9\xE5\xAD\x97\xF0\x9F\x98\x80\xFF\xE5\xAD";
    std::vector<char32_t> got;
    // utf8_next moves i itself, so it must step forward on malformed bytes too or this loop would
    // not end.
    for (size_t i = 0; i < s.size();) got.push_back(utf8_next(s, i));
    EXPECT_EQ(got, (std::vector<char32_t>{'A', 0xE9, 0x5B57, 0x1F600, 0xFFFD, 0xFFFD, 0xFFFD}));
}

TEST(FontFace, UnifontMetricsAndMeasurement) {
    ASSERT_TRUE(std::filesystem::exists(kUnifont)) << "fonts-unifont is missing (tools/bootstrap.sh installs it)";
    Font f = unifont();
    EXPECT_EQ(f.line_height(), 16);
    EXPECT_EQ(f.advance('A'), 8);
    EXPECT_EQ(f.advance(U'字'), 16);
    // The width is that of the widest line, 3 * 16 = 48 against 2 * 8 = 16, and the height is two
    // lines of 16.
    EXPECT_EQ(f.string_width("AB\n字字字"), 48);
    EXPECT_EQ(f.string_height("AB\n字字字"), 32);
    // Monochrome: every glyph pixel is fully on or off.
    for (uint32_t p : f.glyph(U'字').img.px) EXPECT_TRUE((p >> 24) == 0 || (p >> 24) == 255);
}

TEST(FontFace, CornerColoursFollowTopLeftTopRightBottomRightBottomLeft) {
    ASSERT_TRUE(std::filesystem::exists(kUnifont)) << "fonts-unifont is missing (tools/bootstrap.sh installs it)";
    Font f = unifont();
    Image img(20, 20, 0xFF000000u);
    Canvas cv(&img);
    // U+2588 fills its whole 8x16 cell, so the corners of the cell show the corner colours.
    cv.draw_text_ext(f, 2, 2, "\u2588", 1, 1, 0, 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF, 1);
    Box b = lit_box(img, 0xFF000000u);
    // The size is asserted before any corner is sampled, because the samples below are taken at
    // the corners of this box.
    ASSERT_EQ(b.x1 - b.x0 + 1, 8);
    ASSERT_EQ(b.y1 - b.y0 + 1, 16);
    // Compares the three colour channels and ignores alpha. The tolerance leaves room for
    // blending: half a pixel in from the corner of an 8x16 cell, a gradient from 0 to 255 has
    // already moved by about 23.
    auto near = [](uint32_t got, uint32_t want) {
        for (int sh = 0; sh < 24; sh += 8)
            if (std::abs(int((got >> sh) & 255) - int((want >> sh) & 255)) > 40) return false;
        return true;
    };
    EXPECT_TRUE(near(img.at(b.x0, b.y0), 0x0000FF)) << std::hex << img.at(b.x0, b.y0);
    EXPECT_TRUE(near(img.at(b.x1, b.y0), 0x00FF00)) << std::hex << img.at(b.x1, b.y0);
    EXPECT_TRUE(near(img.at(b.x1, b.y1), 0xFF0000)) << std::hex << img.at(b.x1, b.y1);
    EXPECT_TRUE(near(img.at(b.x0, b.y1), 0xFFFFFF)) << std::hex << img.at(b.x0, b.y1);
}

TEST(FontFace, AlignmentScaleAndAngle) {
    ASSERT_TRUE(std::filesystem::exists(kUnifont)) << "fonts-unifont is missing (tools/bootstrap.sh installs it)";
    Font f = unifont();
    Image img(80, 80, 0xFF000000u);
    Canvas cv(&img);
    cv.set_font(&f);
    cv.set_halign(HAlign::right);
    cv.set_valign(VAlign::bottom);
    cv.draw_text(60, 50, "\u2588\u2588");  // 16x16 block ending at (60, 50)
    Box b = lit_box(img, 0xFF000000u);
    // The anchor is the edge just past the text: 60 - 16 = 44 is the first lit column and 59 the
    // last. The rows work the same way from 50.
    EXPECT_EQ(b.x0, 44); EXPECT_EQ(b.x1, 59);
    EXPECT_EQ(b.y0, 34); EXPECT_EQ(b.y1, 49);

    img.clear(0xFF000000u);
    cv.set_halign(HAlign::centre);
    cv.set_valign(VAlign::middle);
    // Doubling the width makes the 8x16 cell square, so a quarter turn about its middle must cover
    // the same pixels, 40 - 8 = 32 to 47. A turn about another point would shift the box.
    cv.draw_text_ext(40, 40, "\u2588", 2, 1, 90, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1);
    // 16x16 after scaling, turned a quarter: still centred on (40, 40).
    b = lit_box(img, 0xFF000000u);
    EXPECT_EQ(b.x0, 32); EXPECT_EQ(b.x1, 47);
    EXPECT_EQ(b.y0, 32); EXPECT_EQ(b.y1, 47);
}

// A restart loads every font again and gets the face the last run gave up: it must measure and
// draw as a fresh one, and a file that changed in between is read anew.
TEST(FontFace, AFaceLoadedAgainIsTheSameAndAChangedFileIsReadAnew) {
    const std::filesystem::path mono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
    if (!std::filesystem::exists(kUnifont) || !std::filesystem::exists(mono)) GTEST_SKIP() << "fonts missing";
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "bw_face_again.otf";
    std::filesystem::copy_file(kUnifont, file, std::filesystem::copy_options::overwrite_existing);
    // The font dies at the end of each call, so the next call loads after the last one has let go
    // of its face. The height and glyph are returned by value and outlive it.
    auto glyph_of = [&](int px) {
        Font f;
        EXPECT_TRUE(f.load_file(file.string(), px, true)) << f.error();
        return std::make_pair(f.line_height(), f.glyph('g'));
    };
    const auto first = glyph_of(16);
    // The 32 pixel load at the end of the first round comes between two loads at 16, so the second
    // round also shows that another size in between does not disturb the face.
    for (int round = 0; round < 2; ++round) {
        const auto again = glyph_of(16);
        EXPECT_EQ(again.first, first.first);
        EXPECT_EQ(again.second.advance, first.second.advance);
        EXPECT_EQ(again.second.img.px, first.second.img.px);
        EXPECT_NE(glyph_of(32).second.img.px, first.second.img.px);  // another size, another face
    }
    // Same path and same size but other contents: a face looked up by those two alone would still
    // draw the old glyph.
    std::filesystem::copy_file(mono, file, std::filesystem::copy_options::overwrite_existing);
    EXPECT_NE(glyph_of(16).second.img.px, first.second.img.px);
    std::filesystem::remove(file);
}

TEST(FontFallback, MissingFileGivesErrorAndPlaceholder) {
    Font f;
    EXPECT_FALSE(f.load_file("/nonexistent/font.ttf", 16));
    EXPECT_NE(f.error().find("/nonexistent/font.ttf"), std::string::npos);
    EXPECT_TRUE(f.is_placeholder());
    EXPECT_EQ(f.string_width("AB"), 8);
    Image img(16, 8, 0);
    Canvas cv(&img);
    // A malformed byte and a character outside ASCII go through the placeholder as well; it is
    // enough that something gets drawn.
    cv.draw_text_ext(f, 0, 0, "A\xFF字", 1, 1, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1);
    EXPECT_NE(lit_box(img, 0).x1, -1);
}

TEST(FontStrip, ProportionalAndFixedWidthsFromFrames) {
    // Three 4x2 frames whose opaque columns are 1, 2 and 4 wide (the first starts at column 1).
    Sprite s;
    s.name = "strip";
    s.width = 4; s.height = 2;
    // First and last opaque column of each frame, both inclusive.
    int spans[3][2] = {{1, 1}, {0, 1}, {0, 3}};
    for (auto& sp : spans) {
        Image f(4, 2, 0);
        for (int x = sp[0]; x <= sp[1]; ++x) f.at(x, 0) = f.at(x, 1) = 0xFFFFFFFFu;
        s.frames.push_back(f);
    }
    Font prop;
    // The literal is split because a hex escape takes every hex digit after it, and the b would be
    // read as part of \xAC. Each advance is the trimmed width plus the gap of 1: 2, 3 and 5,
    // together 10.
    ASSERT_TRUE(prop.load_sprite(s, "a\xE2\x82\xAC" "b", 0, true, 1));  // "a€b"
    EXPECT_EQ(prop.advance('a'), 2);
    EXPECT_EQ(prop.advance(U'€'), 3);
    EXPECT_EQ(prop.advance('b'), 5);
    EXPECT_EQ(prop.line_height(), 2);
    EXPECT_EQ(prop.string_width("a\xE2\x82\xAC" "b"), 10);

    Image img(12, 2, 0);
    Canvas cv(&img);
    cv.draw_text_ext(prop, 0, 0, "ab", 1, 1, 0, 0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF, 1);
    // 'a' trimmed to its one column at x 0, gap, then 'b' from x 2 to 5; tinted red.
    std::string row;
    for (int x = 0; x < 8; ++x) row += img.at(x, 0) == 0xFF0000FFu ? '#' : img.at(x, 0) == 0 ? '.' : '?';
    EXPECT_EQ(row, "#.####..");

    Font fixed;
    // With no character list the frames are numbered from 'x', so x, y and z are the three frames.
    // Nothing is trimmed and the gap is 0, so each advances the full 4 pixels and "xyz" is 12
    // wide.
    ASSERT_TRUE(fixed.load_sprite(s, "", 'x', false, 0));
    EXPECT_EQ(fixed.advance('x'), 4);
    EXPECT_EQ(fixed.advance('z'), 4);
    EXPECT_EQ(fixed.string_width("xyz\nx"), 12);

    Sprite empty;
    Font bad;
    // A sprite without frames is refused and leaves the font on its placeholder, as a missing file
    // does.
    EXPECT_FALSE(bad.load_sprite(empty, "", 32, true, 0));
    EXPECT_TRUE(bad.is_placeholder());
}
