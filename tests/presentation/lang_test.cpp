// Localization: string-table parsing, the language list, index confinement, sprites and fonts,
// fallbacks and ownership of loaded assets.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "gfx/font.h"
#include "gfx/image.h"
#include "presentation/lang.h"
#include "runtime/assets.h"
#include "runtime/console_window.h"
#include "runtime/files.h"
#include "support/support.h"

namespace fs = std::filesystem;
using StrMap = std::unordered_map<std::string, std::string>;

namespace {

using bwtest::LineSink;

// Each case parses into a fresh map and compares the whole map, so an extra or missing pair fails
// as surely as a wrong text. Strings pair up purely by order: first a key, then its text.
TEST(LangParse, StringTableRules) {
    struct Case {
        const char* name;
        std::string text;
        StrMap want;
    };
    // Mind which literals are raw. In R"(...)" a backslash and n reach the parser as two
    // characters and must become one line feed, while the wrapped case feeds it a real CR, LF and
    // tab inside the quotes and expects all three to vanish.
    const std::vector<Case> cases = {
        {"separators outside quotes are free", "\"a\" = \"1\"\n\"b\":\"2\",\"c\"  \"3\"", {{"a", "1"}, {"b", "2"}, {"c", "3"}}},
        {"backslash n is a line feed", R"("k" "one\ntwo")", {{"k", "one\ntwo"}}},
        {"wrapped text keeps no line break", "\"k\" \"one\r\n\ttwo\"", {{"k", "onetwo"}}},
        {"escaped quote in a key", R"("say\"hi" "x")", {{"say\"hi", "x"}}},
        {"escaped backslash", R"("k" "a\\b")", {{"k", "a\\b"}}},
        {"other escapes are literal", R"("k" "\{\&\q")", {{"k", "{&q"}}},
        {"third string is dropped", R"("a" "1" "b")", {{"a", "1"}}},
        {"later pair replaces earlier", R"("a" "1" "a" "2")", {{"a", "2"}}},
        {"empty key and text are pairs", R"("" "")", {{"", ""}}},
        {"utf-8 passes through", "\"k\" \"你好{insert NAME}\"", {{"k", "你好{insert NAME}"}}},
        {"unclosed text is dropped", "\"a\" \"1\" \"b\" \"never", {{"a", "1"}}},
    };
    for (const Case& c : cases) {
        StrMap got;
        bw_lang::parse_strings(c.text, got);
        EXPECT_EQ(got, c.want) << c.name;
    }
    // The two flags tell apart the ways a table can end badly: lone for a key with no text after
    // it, open for a quote that is still running at the end of the input.
    bool lone = false, open = false;
    StrMap m;
    EXPECT_EQ(bw_lang::parse_strings(R"("a" "1" "b")", m, &lone, &open), 1);
    EXPECT_TRUE(lone);
    EXPECT_FALSE(open);
    // Here the text of "a" starts but never ends. The flag was false after the previous call, so
    // this parse itself must have raised it.
    bw_lang::parse_strings("\"a\" \"1", m, &lone, &open);
    EXPECT_TRUE(open);
}

// The path is resolved by counting folders in the text alone; none of these folders is created for
// the test. Climbing is allowed as long as the path never rises above the base.
TEST(LangParse, Confine) {
    struct Case {
        const char* base;
        const char* rel;
        bool ok;
        const char* out;
    };
    // Worked through: "sub/../c.txt" goes one down and one up, so it stays in locale/en, while
    // "sub/../../a.txt" ends one above it and is refused. With an empty base the root is the
    // limit: locale/en/font is three down, three ".." return to the root, and fonts/u.otf is
    // accepted. A backslash separates folders just as a slash does.
    const Case cases[] = {
        {"locale/en", "a.txt", true, "locale/en/a.txt"},
        {"locale/en", "./sub//b.txt", true, "locale/en/sub/b.txt"},
        {"locale/en", "sub/../c.txt", true, "locale/en/c.txt"},
        {"locale/en", "../fr/a.txt", false, ""},
        {"locale/en", "sub/../../a.txt", false, ""},
        {"locale/en", "..\\fr\\a.txt", false, ""},
        {"locale/en", "/etc/passwd", false, ""},
        {"locale/en", "C:/x.txt", false, ""},
        {"", "locale/en/font/../../../fonts/u.otf", true, "fonts/u.otf"},
        {"", "locale/../../x", false, ""},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(bw_lang::confine(c.base, c.rel, out), c.ok) << c.rel;
        // The output is compared only on success, so what a refused path leaves in it is not a
        // promise callers can rely on.
        if (c.ok) {
            EXPECT_EQ(out, c.out) << c.rel;
        }
    }
}

// Gives each test an empty folder tree, a freshly started language module and a sink that collects
// the lines it reports. Tests write their files first and then call Lang_LoadList, since the other
// loads pick a language by its name or index in that list.
class LangTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running side by side out of each other's folder; the
        // removal that follows clears what an earlier run with the same id may have left.
        dir = fs::temp_directory_path() / ("bw_lang_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        // Both roots point here, so nothing from the shipped locale folder leaks in.
        bw::set_work_dir(dir.string());
        bw::set_game_dir(dir.string());
        // Attached before Lang_Init so that lines told during the start are collected too.
        bw::attach_console_window(&sink);
        Lang_Init();
    }
    // The module stops while its folder and sink still exist. The sink is a member of the fixture,
    // so it must be detached here, or the console would keep a pointer to a destroyed object. The
    // roots are process-wide and go back to "." for the tests that follow.
    void TearDown() override {
        Lang_Uninit();
        bw::attach_console_window(nullptr);
        bw::set_work_dir(".");
        bw::set_game_dir(".");
        fs::remove_all(dir);
    }
    // Creates the parent folders and replaces a file that is already there, which the tests use to
    // edit a table between loads. Binary mode keeps line endings and NUL bytes exactly as given.
    void write(const std::string& rel, const std::string& text) {
        const fs::path p = dir / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }
    // A two-frame strip, 4x3 each: frame 0 solid red, frame 1 solid green; the bottom-left
    // pixel of the whole image is blue, so background removal clears it.
    void write_strip(const std::string& rel) {
        // Pixels hold alpha in the top byte and red in the lowest, so 0xFF0000FF is opaque red and
        // 0xFFFF0000 opaque blue.
        bw::gfx::Image img(8, 3, 0xFF0000FFu);
        for (int y = 0; y < 3; ++y)
            for (int x = 4; x < 8; ++x) img.at(x, y) = 0xFF00FF00u;
        img.at(0, 2) = 0xFFFF0000u;
        fs::create_directories((dir / rel).parent_path());
        // A failed ASSERT leaves only this helper, not the calling test, which would carry on
        // without the image.
        ASSERT_TRUE(bw::gfx::save_png((dir / rel).string(), img));
    }
    // Matches any part of any collected line, so tests need not fix the full wording or the path
    // in front of it.
    bool said(const std::string& part) const {
        for (const std::string& l : sink.lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    fs::path dir;
    LineSink sink;
};

// Comments are cut line by line before quotes mean anything: "// cut" goes although it stands
// inside a quoted text, while the indented "//" line stays and its strings would be parsed.
TEST_F(LangTest, CommentLinesOnlyAtLineStart) {
    write("f.txt", "// gone \"a\" \"1\"\n  // \"b\" \"2\"\n\"c\" \"x\n// cut\ny\"\n");
    EXPECT_EQ(bw_lang::read_text("f.txt"), "  // \"b\" \"2\"\n\"c\" \"x\ny\"\n");
    EXPECT_EQ(bw_lang::read_text("missing.txt"), "");
}

TEST_F(LangTest, ListSkipsMissingAndRepeatedFolders) {
    fs::create_directories(dir / "locale/aa");
    fs::create_directories(dir / "locale/bb");
    // One line for each rule: a folder that does not exist, a CRLF ending, a blank line, a repeat,
    // and a path that would reach an existing folder by climbing out. Only aa and bb remain, as 0
    // and 1, because skipped lines use up no index.
    write("locale/list.txt", "// comment\nghost\naa\r\n\naa\nbb\n../locale/aa\n");
    EXPECT_EQ(Lang_LoadList(), 1);
    EXPECT_EQ(Lang_GetNumber(), 2);
    EXPECT_EQ(Lang_GetName(0), "aa");
    EXPECT_EQ(Lang_GetName(1), "bb");
    EXPECT_EQ(Lang_GetID("bb"), 1);
    EXPECT_EQ(Lang_GetID("ghost"), -1);
    EXPECT_EQ(Lang_GetName(2, "none"), "none");
    // A fractional index is not rounded to a neighbour; it counts as no language and gives the
    // default.
    EXPECT_EQ(Lang_GetName(0.5, "none"), "none");
    EXPECT_EQ(Lang_IsExists(bw::value("aa")), 1);
    EXPECT_EQ(Lang_IsExists(bw::value(1)), 1);
    EXPECT_EQ(Lang_IsExists(bw::value(-1)), 0);
    EXPECT_TRUE(said("../locale/aa"));

    // A list with no usable folder returns 0 and also empties the earlier one, so aa and bb are
    // gone rather than kept as a fallback.
    write("locale/list.txt", "ghost\n");
    EXPECT_EQ(Lang_LoadList(), 0);
    EXPECT_EQ(Lang_GetNumber(), 0);
    fs::remove(dir / "locale/list.txt");
    EXPECT_EQ(Lang_LoadList(), 0);
}

TEST_F(LangTest, StringsLoadInIndexOrderAndAccumulate) {
    write("locale/list.txt", "one\ntwo\n");
    // The index may hold comments, blanks and names of absent files without failing the load. Both
    // tables define "k", and the later line, sub/b.txt, wins.
    write("locale/one/string.txt", "// tables\na.txt\nmissing.txt\n\nsub/b.txt\n");
    write("locale/one/a.txt", "\"k\" \"from a\" \"only_a\" \"A\"");
    write("locale/one/sub/b.txt", "\"k\" \"from b\"");
    write("locale/two/string.txt", "t.txt\n");
    write("locale/two/t.txt", "\"k\" \"from two\"");
    ASSERT_EQ(Lang_LoadList(), 1);

    EXPECT_EQ(Lang_LoadString(0), 1);
    EXPECT_EQ(Lang_GetString("k"), "from b");
    EXPECT_EQ(Lang_LoadString(bw::value("two")), 1);
    EXPECT_EQ(Lang_GetString("k"), "from two");
    EXPECT_EQ(Lang_GetString("only_a"), "A");  // a key the later language lacks survives
    EXPECT_EQ(Lang_IsStringExists("only_a"), 1);
    EXPECT_EQ(Lang_GetString("nope", "fallback"), "fallback");
    EXPECT_EQ(Lang_IsStringExists("nope"), 0);
    EXPECT_EQ(Lang_ClearString(), 1);
    EXPECT_EQ(Lang_GetString("k"), "");

    // Two languages take indices 0 and 1, so 2 is just past the end.
    EXPECT_EQ(Lang_LoadString(2), 0);
    EXPECT_EQ(Lang_LoadString(bw::value("three")), 0);
    // The language is still in the list here; it is the absent index file that makes the load
    // return 0.
    fs::remove(dir / "locale/two/string.txt");
    EXPECT_EQ(Lang_LoadString(1), 0);
    // The streamed front() runs only if the check fails, when there is at least one line, so it is
    // never called on an empty vector.
    EXPECT_TRUE(sink.lines.empty()) << sink.lines.front();  // missing files are silent
}

TEST_F(LangTest, IndexPathsStayInTheLanguageFolder) {
    write("locale/list.txt", "one\ntwo\n");
    // The targets really exist and define "k", so a path that slipped through would show up as
    // "leaked" instead of passing as a missing file.
    write("locale/two/secret.txt", "\"k\" \"leaked\"");
    write("abs.txt", "\"k\" \"leaked\"");
    write("locale/one/string.txt",
          "../two/secret.txt\n" + (dir / "abs.txt").string() + "\nsub/../../two/secret.txt\nsub/../ok.txt\n");
    write("locale/one/ok.txt", "\"ok\" \"yes\"");
    ASSERT_EQ(Lang_LoadList(), 1);
    EXPECT_EQ(Lang_LoadString(0), 1);
    EXPECT_EQ(Lang_GetString("k", "none"), "none");
    EXPECT_EQ(Lang_GetString("ok"), "yes");
    // One line for each of the three refused paths. The fourth, sub/../ok.txt, loads although no
    // sub folder exists, because ".." is resolved in the text and not on the disk.
    EXPECT_EQ(sink.lines.size(), 3u);
    EXPECT_TRUE(said("../two/secret.txt"));
}

TEST_F(LangTest, BrokenTablesAreReportedAndKeepTheirGoodPairs) {
    write("locale/list.txt", "one\n");
    write("locale/one/string.txt", "a.txt\nb.txt\n");
    write("locale/one/a.txt", "\"good\" \"1\" \"orphan\"");
    // The explicit length of 15 is needed because the literal holds a NUL, where the plain
    // constructor would stop. The appended quote then closes that key and opens a text that never
    // ends, so only "g2" forms a pair.
    write("locale/one/b.txt", std::string("\"g2\" \"2\" \"bin\0\xff", 15) + "\" \"never closed");
    ASSERT_EQ(Lang_LoadList(), 1);
    EXPECT_EQ(Lang_LoadString(0), 1);
    EXPECT_EQ(Lang_GetString("good"), "1");
    EXPECT_EQ(Lang_GetString("g2"), "2");
    EXPECT_EQ(Lang_IsStringExists("orphan"), 0);
    EXPECT_TRUE(said("a.txt: the last key has no text"));
    EXPECT_TRUE(said("b.txt: a quote is never closed"));
}

// A restart loads the same tables again: the same strings and the same lines told, whether the
// table is parsed again or taken back; a table whose text changed, or one merged over another,
// is read as it stands.
TEST_F(LangTest, ARestartLoadsTheSameTablesAndReadsChangedOnesAnew) {
    write("locale/list.txt", "one\ntwo\n");
    write("locale/one/string.txt", "a.txt\n");
    write("locale/one/a.txt", "\"k\" \"first\" \"orphan\"");
    write("locale/two/string.txt", "t.txt\n");
    write("locale/two/t.txt", "\"k2\" \"two\"");
    // The sink is cleared after the stop, so the lines counted later belong to the new start
    // alone.
    auto restart_and_load = [&](const bw::value& lang) {
        Lang_Uninit();
        sink.lines.clear();
        Lang_Init();
        EXPECT_EQ(Lang_LoadList(), 1);
        EXPECT_EQ(Lang_LoadString(lang), 1);
    };
    for (int round = 0; round < 3; ++round) {
        restart_and_load(0);
        EXPECT_EQ(Lang_GetString("k"), "first") << round;
        // The warning must come once in every round; a table taken back without parsing still has
        // to repeat what its first parse reported.
        EXPECT_EQ(sink.lines.size(), 1u) << round;
        EXPECT_TRUE(said("a.txt: the last key has no text")) << round;
    }
    // The new text also drops the orphan key, so the silence checked below shows that the old
    // warning was not repeated along with old strings.
    write("locale/one/a.txt", "\"k\" \"second\"");  // edited between the runs
    restart_and_load(0);
    EXPECT_EQ(Lang_GetString("k"), "second");
    EXPECT_TRUE(sink.lines.empty());
    // Two languages merged: the next start of the first alone has none of the second's keys.
    EXPECT_EQ(Lang_LoadString(1), 1);
    EXPECT_EQ(Lang_GetString("k2"), "two");
    restart_and_load(0);
    EXPECT_EQ(Lang_IsStringExists("k2"), 0);
    EXPECT_EQ(Lang_GetString("k"), "second");
}

TEST_F(LangTest, InfoReadsSectionInfo) {
    write("locale/list.txt", "one\n");
    // The same key stands in an earlier section with another value, so a lookup that ignored
    // sections would return "wrong".
    write("locale/one/info.ini", "[other]\nname = wrong\n[info]\nname = First\n");
    ASSERT_EQ(Lang_LoadList(), 1);
    EXPECT_EQ(Lang_GetInfo(bw::value(0), "name"), "First");
    EXPECT_EQ(Lang_GetInfo(bw::value("one"), "missing", "d"), "d");
    EXPECT_EQ(Lang_GetInfo(bw::value("two"), "name", "d"), "d");
    // The name was read successfully a moment ago, yet the default comes back now: the file is
    // consulted at each call and not remembered.
    fs::remove(dir / "locale/one/info.ini");
    EXPECT_EQ(Lang_GetInfo(bw::value(0), "name", "d"), "d");
}

TEST_F(LangTest, SpritesAndSpriteFonts) {
    write("locale/list.txt", "one\n");
    write_strip("locale/one/img/strip.png");
    // Order matters: broken.ini reuses the key "strip" after the good description, which shows
    // that a failed load leaves the existing sprite in place.
    write("locale/one/sprite.txt", "spr/strip.ini\nspr/nokey.ini\nspr/broken.ini\nspr/escape.ini\n");
    // The source is relative to the description's own folder, so ../img leads from spr to img. Two
    // images across 8 pixels make frames 4 wide.
    write("locale/one/spr/strip.ini",
          "[sprite]\nkey = strip\nsource = ../img/strip.png\nimage_number = 2\nremove_background = 1\norigin_x = 2\n");
    write("locale/one/spr/nokey.ini", "[sprite]\nsource = ../img/strip.png\n");
    write("locale/one/spr/broken.ini", "[sprite]\nkey = strip\nsource = bad.png\n");
    write("locale/one/spr/bad.png", "not a png at all");
    // From locale/one/spr, three folders deep, four ".." end one above the root, so the source is
    // refused.
    write("locale/one/spr/escape.ini", "[sprite]\nkey = esc\nsource = ../../../../x.png\n");
    write("locale/one/font.txt", "f/map.ini\nf/ghost.ini\n");
    write("locale/one/f/map.ini", "[font]\nkey = digits\nis_sprite = 1\nsource = strip\nstring_map = 01\nseparation = 1\n");
    write("locale/one/f/ghost.ini", "[font]\nkey = digits\nis_sprite = 1\nsource = not_loaded\n");
    ASSERT_EQ(Lang_LoadList(), 1);

    EXPECT_EQ(Lang_LoadSprite(0), 1);
    ASSERT_EQ(Lang_IsSpriteExists("strip"), 1);
    const bw::gfx::Sprite* s = bw::Assets::get().sprite(Lang_GetSprite("strip"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->frame_count(), 2);
    EXPECT_EQ(s->width, 4);
    EXPECT_EQ(s->xorigin, 2);
    // The shift leaves only the alpha byte; zero means the pixel is fully transparent.
    EXPECT_EQ(s->frames[0].at(0, 2) >> 24, 0u);  // background colour removed
    EXPECT_EQ(s->frames[1].at(0, 0), 0xFF00FF00u);
    EXPECT_TRUE(said("sprite \"strip\""));  // the corrupt image was reported; the good one stayed
    EXPECT_TRUE(said("\"esc\""));
    EXPECT_EQ(Lang_IsSpriteExists("esc"), 0);

    // The ghost description names a sprite that was never loaded: the font stays as built.
    EXPECT_EQ(Lang_LoadFont(0), 1);
    ASSERT_EQ(Lang_IsFontExists("digits"), 1);
    bw::gfx::Font* f = bw::Assets::get().font(Lang_GetFont("digits"));
    ASSERT_NE(f, nullptr);
    // The map "01" gives the second frame to '1': 4 pixels of width plus 1 of separation make 5.
    EXPECT_EQ(f->advance(U'1'), 5);

    // Reloading replaces both entries and deletes what they held.
    const int old_sprite = Lang_GetSprite("strip"), old_font = Lang_GetFont("digits");
    // Sprites come before fonts, because the sprite font finds its source among the sprites loaded
    // by then.
    EXPECT_EQ(Lang_LoadSprite(0), 1);
    EXPECT_EQ(Lang_LoadFont(0), 1);
    EXPECT_NE(Lang_GetSprite("strip"), old_sprite);
    EXPECT_EQ(bw::Assets::get().sprite(old_sprite), nullptr);
    EXPECT_EQ(bw::Assets::get().font(old_font), nullptr);

    const int sprite = Lang_GetSprite("strip"), font = Lang_GetFont("digits");
    EXPECT_EQ(Lang_ClearSprite(), 1);
    EXPECT_EQ(bw::Assets::get().sprite(sprite), nullptr);
    EXPECT_EQ(Lang_IsSpriteExists("strip"), 0);
    EXPECT_EQ(Lang_IsFontExists("digits"), 1);  // a built font keeps its own glyphs
    Lang_Uninit();
    EXPECT_EQ(bw::Assets::get().font(font), nullptr);
    // Starts the module again so that the Lang_Uninit in TearDown has a running one to stop.
    Lang_Init();
}

TEST_F(LangTest, FontFileDescriptions) {
    const fs::path src = fs::path(BW_TEST_DATA) / "fonts/DejaVuSans.ttf";
    // Checked first because copy_file would throw on an absent source, with a less helpful
    // message.
    ASSERT_TRUE(fs::exists(src)) << "no font copied to " << src;
    fs::create_directories(dir / "fonts");
    fs::copy_file(src, dir / "fonts/DejaVuSans.ttf");
    write("locale/list.txt", "one\n");
    write("locale/one/font.txt", "font/a.ini\nfont/missing.ini\nfont/junk.ini\n");
    write("locale/one/font/a.ini", "[font]\nkey = body\nsource = ../../../fonts/DejaVuSans.ttf\nsize = 20\n");
    // Reuses the key "body" with a font file that does not exist; the font built from a.ini must
    // survive it, and not turn into a placeholder.
    write("locale/one/font/missing.ini", "[font]\nkey = body\nsource = nothing.ttf\n");
    write("locale/one/font/junk.ini", "[font]\nkey = junk\nsource = junk.ttf\nthis line is junk\n");
    write("locale/one/font/junk.ttf", "garbage bytes");
    ASSERT_EQ(Lang_LoadList(), 1);
    EXPECT_EQ(Lang_LoadFont(0), 1);
    ASSERT_EQ(Lang_IsFontExists("body"), 1);
    EXPECT_FALSE(bw::Assets::get().font(Lang_GetFont("body"))->is_placeholder());
    EXPECT_EQ(Lang_IsFontExists("junk"), 0);
    // Two separate reports: the stray text is the fourth line of the ini, and the font file itself
    // cannot be read.
    EXPECT_TRUE(said("junk.ini: line 4"));
    EXPECT_TRUE(said("font \"junk\""));
}

TEST_F(LangTest, LookupFallbacks) {
    // These assets are added directly and under no language key, so the lookups below can reach
    // them only through the default. The module does not own them, which is why the test deletes
    // them itself.
    bw::gfx::Sprite live;
    live.name = "lang_test_live";
    const int live_sprite = bw::Assets::get().add_sprite(live);
    const int live_font = bw::Assets::get().add_font(std::make_shared<bw::gfx::Font>(), "lang_test_font");
    struct Case {
        double def;
        int want;
    };
    // A default is returned only if it is the id of an existing asset; a fraction, a negative or
    // an unused number such as 5000 becomes -1, so callers never receive a dead id.
    const Case cases[] = {{-1, -1}, {double(live_sprite), live_sprite}, {5000, -1}, {0.5, -1}, {-7, -1}};
    for (const Case& c : cases) EXPECT_EQ(Lang_GetSprite("unloaded", c.def), c.want) << c.def;
    EXPECT_EQ(Lang_GetFont("unloaded", live_font), live_font);
    EXPECT_EQ(Lang_GetFont("unloaded", 5000), -1);
    EXPECT_EQ(Lang_GetFont("unloaded"), -1);
    EXPECT_EQ(Lang_GetString("unloaded"), "");
    EXPECT_EQ(Lang_GetName(0, "d"), "d");
    bw::Assets::get().delete_sprite(live_sprite);
    bw::Assets::get().delete_font(live_font);

    // Everything keeps answering before Init and after Uninit.
    Lang_Uninit();
    EXPECT_EQ(Lang_GetString("x", "d"), "d");
    EXPECT_EQ(Lang_LoadString(0), 0);
    EXPECT_EQ(Lang_GetNumber(), 0);
    Lang_Init();
}

}  // namespace
