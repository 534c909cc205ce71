// The text typer: stream timing, tokenizer, commands, layout, choice, glyphs and portraits.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/flag.h"
#include "core/macros.h"
#include "gfx/canvas.h"
#include "gfx/font.h"
#include "presentation/face.h"
#include "presentation/glyph.h"
#include "presentation/typer.h"
#include "presentation/typer_fonts.h"
#include "runtime/api.h"
#include "runtime/assets.h"
#include "runtime/console_window.h"
#include "runtime/files.h"
#include "runtime/scripts.h"

namespace {

// Drives the text typer through the real runtime, one frame at a time, and checks what its markup
// produces: glyph instances, positions, colours, sounds, script calls and warnings. A test gives a
// typer its markup, runs frames, and reads the typer and its glyphs back through an id that is
// looked up afresh at every access. Timing is therefore counted in frames, and a key press lasts
// until the next one. The script function registered here stands outside the fixture, so it leaves
// its arguments in a global list that has to be emptied before each test.
std::vector<std::vector<bw::value>> g_calls;
// The span is only a view of the caller's arguments, so they are copied to outlive the call. One
// entry per call lets a test count calls as well as compare arguments.
BW_SCRIPT_FN(Test_TyperCapture, [](std::span<const bw::value> a) -> bw::value {
    g_calls.emplace_back(a.begin(), a.end());
    return 0;
});

// A console that offers no input and keeps whole lines only: text sent through output is dropped,
// so a test that counts warnings counts output_line calls.
class Lines : public bw::ConsoleWindow {
public:
    std::vector<std::string> lines;
    int input_count() override { return 0; }
    std::string get_input() override { return ""; }
    void pop_input() override {}
    void output(const std::string&) override {}
    void output_line(const std::string& l) override { lines.push_back(l); }
    bool is_visible() override { return false; }
    void set_visible(bool) override {}
};

class TyperTest : public ::testing::Test {
protected:
    // The work dir is set before the runtime starts, so relative paths resolve in a folder named
    // after this process. The console is attached and the calls cleared after the first frame, so
    // start-up output and calls don't count in a test.
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("bw_typer_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        bw::set_work_dir(dir.string());
        bw::reset_runtime();
        bw::rt().start();
        frame();
        g_calls.clear();
        bw::attach_console_window(&console);
    }
    // The console is a member of the fixture, so it is detached before it is destroyed. The
    // runtime is reset while its work dir still exists, and the folder goes last.
    void TearDown() override {
        bw::attach_console_window(nullptr);
        bw::reset_runtime();
        bw::set_work_dir(".");
        std::filesystem::remove_all(dir);
    }
    // Releases owed from earlier taps are added after the caller's events, then forgotten, so each
    // is sent once.
    void frame(std::vector<bw::InputEvent> ev = {}) {
        for (int k : up_) ev.push_back({bw::InputKind::KeyUp, k});
        up_.clear();
        bw::rt().run_frame(ev);
    }
    // Runs one frame with the key down. The release waits in up_ for the next frame, so what a
    // test checks right after a tap is the state with the key still held.
    void tap(int key) {
        frame({{bw::InputKind::KeyDown, key}});
        up_.push_back(key);
    }
    // The markup is set after creation, so typing starts with the next frame. The id is
    // overwritten each time: typer(), glyphs() and shown() refer to the typer made last.
    text_typer* make(const std::string& markup, double x = 0, double y = 0) {
        text_typer* t = bw::instance_create<text_typer>(x, y, 0);
        t->text = markup;
        id = t->id;
        return t;
    }
    // Looked up by id, not kept as a pointer, because {end} destroys the typer in the middle of a
    // test; the result is then null.
    text_typer* typer() { return bw::as<text_typer>(bw::rt().find(id)); }
    // In the order of the typer's own list, so index 0 is the first glyph typed. Inline sprites
    // are in it too; ids that no longer lead to a glyph are left out.
    std::vector<text_single*> glyphs() {
        std::vector<text_single*> out;
        if (text_typer* t = typer())
            for (int g : t->_list_inst)
                if (auto* p = bw::as<text_single>(bw::rt().find(g))) out.push_back(p);
        return out;
    }
    // Spaces and line breaks make no glyph, so "Yes No" reads back as "YesNo".
    std::string shown() {
        std::string s;
        for (auto* g : glyphs()) s += g->text;
        return s;
    }
    // Glyph counts after each of `n` frames.
    std::vector<size_t> counts(int n) {
        std::vector<size_t> out;
        for (int i = 0; i < n; ++i) {
            // The frame runs before the count, so the first entry is the state after one frame,
            // not the state at the call.
            frame();
            out.push_back(glyphs().size());
        }
        return out;
    }
    double space_h() { return TyperFonts_SpaceHeight(TyperFonts_Group(0).slot[0].font); }

    std::filesystem::path dir;
    Lines console;
    int id = -1;
    std::vector<int> up_;
};

}  // namespace

// With speed N a character comes every N + 1 frames: under {speed 2} "a" shows on frame 1 and "b"
// on frame 4. A sleep adds its frames plus one: after {sleep 3} "b" moves from frame 2 to frame 6.
// Instant text ignores sleeps. When instant is switched off, the next character still comes in the
// same frame, which gives 3 and then 4.
TEST_F(TyperTest, TimingOfSpeedSleepSpacesAndInstant) {
    struct Case { const char* markup; std::vector<size_t> counts; };
    const Case cases[] = {
        {"{speed 2}ab", {1, 1, 1, 2, 2, 2}},
        {"abc", {1, 2, 3, 3}},
        {"a b", {1, 2, 2}},                       // the space rides with the next letter
        {"{skip_space false}a b", {1, 1, 2, 2}},  // its own turn, no glyph
        {"{skip_space false}{speed 1}a b", {1, 1, 1, 1, 2}},
        {"a\xE3\x80\x80" "b", {1, 2, 2}},         // an ideographic space skips too
        {"a{sleep 3}b", {1, 1, 1, 1, 1, 2}},
        {"a&&{speed 9}b", {1, 2, 2}},             // breaks and commands cost no time
        {"{instant true}ab&c{sleep 40}d", {4, 4}},
        {"{instant true}ab{instant false}cd", {3, 4, 4}},
    };
    for (const Case& c : cases) {
        make(c.markup);
        // The length of the expected list decides how many frames run, so a case must list enough
        // frames to show its last change.
        EXPECT_EQ(counts(int(c.counts.size())), c.counts) << c.markup;
        bw::instance_destroy(typer());
    }
}

TEST_F(TyperTest, ExhaustsAfterTheLastCharacterAndRevivesOnAppend) {
    text_typer* t = make("{speed 2}ab");
    // Frames 1 to 3 show only "a". Frame 4 types "b" and uses up the text, and the appended "c"
    // comes on frame 7, three frames after "b", as if it had been there all along.
    counts(3);
    EXPECT_TRUE(t->has_text());
    frame();
    EXPECT_FALSE(t->has_text());
    t->text += "c";
    counts(3);  // the wait after "b" still runs
    EXPECT_EQ(shown(), "abc");
}

TEST_F(TyperTest, CancelSkipsToThePauseSilentlyAndConfirmResumes) {
    bw::audio::Sound s;
    s.name = "snd_txt1";
    // Ten seconds at 48 kHz, far longer than the test's few frames, so the sound can't run out by
    // itself and pass for silence.
    s.samples.assign(48000 * 10, 0.1f);
    bw::audio::Mixer& mx = bw::rt().mixer();
    const int snd = mx.add_sound(s);
    text_typer* t = make("{speed 5}abc{sleep 50}d{pause}ef");
    frame();
    EXPECT_TRUE(mx.is_playing(snd));  // the first letter speaks
    // Silences the first letter's blip; anything playing after the skip would have to be a new
    // one.
    mx.stop_all();
    // One frame passes over both speed 5 and the sleep of 50, then stops at the pause instead of
    // running on to the end.
    tap('X');
    EXPECT_EQ(shown(), "abcd");
    EXPECT_EQ(t->_paused, 1);
    EXPECT_EQ(t->_skipping, 0);
    EXPECT_FALSE(mx.is_playing(snd));  // no blips while skipping
    tap('X');                          // cancel during a pause does nothing
    EXPECT_EQ(shown(), "abcd");
    // Confirm types "e" in its own frame. At speed 5 "f" follows six frames later, the last of the
    // six counted below.
    tap(bw::vk::enter);
    EXPECT_EQ(shown(), "abcde");
    EXPECT_EQ(counts(6).back(), 6u);
}

TEST_F(TyperTest, NotSkippableIgnoresCancel) {
    // At speed 5 the second letter is due on frame 7, so after two frames anything beyond "a"
    // could only come from a skip.
    make("{skippable false}{speed 5}abc");
    frame();
    tap('X');
    EXPECT_EQ(shown(), "a");
}

TEST_F(TyperTest, EscapesShowTheirCharacterLiterally) {
    struct Case { const char* markup; const char* shown; };
    // The C++ literals double each backslash: the first markup is \{a. A backslash before an
    // ordinary letter just vanishes, as does one at the very end, and a bare & is a line break,
    // which has no glyph.
    const Case cases[] = {
        {"\\{a", "{a"}, {"\\&b", "&b"}, {"\\\\", "\\"}, {"a\\", "a"}, {"\\ab", "ab"}, {"a&b", "ab"},
    };
    for (const Case& c : cases) {
        make(std::string("{instant true}") + c.markup);
        frame();
        EXPECT_EQ(shown(), c.shown) << c.markup;
        bw::instance_destroy(typer());
    }
}

TEST_F(TyperTest, TokenizerKindsMacrosAndStrings) {
    make("{define `KILLS` 3}{define `WHO` `Vesk`}"
         "{script `Test_TyperCapture` 12 -1.5 `a b}c` true KILLS WHO `WHO` nothing `x`junk a\\ b \\x}"
         "{script   `Test_TyperCapture`  1  }");
    frame();
    ASSERT_EQ(g_calls.size(), 2u);
    // Backquotes keep spaces and braces and stop macro lookup: WHO gives "Vesk" but `WHO` stays
    // "WHO". A bare word that is no macro becomes a string, true becomes 1, text stuck to a
    // closing backquote is dropped, and an escaped space doesn't split a bare word.
    const std::vector<bw::value> want = {12.0, -1.5, "a b}c", 1.0, 3.0, "Vesk", "WHO", "nothing", "x", "a b", "x"};
    EXPECT_EQ(g_calls[0], want);
    EXPECT_EQ(g_calls[1], std::vector<bw::value>{1.0});
}

// Outside backquotes a backslash doesn't protect the closing brace: the command ends there and "z"
// is typed as text. Compare `a b}c` above, where the quotes do protect it.
TEST_F(TyperTest, EscapedBraceStillEndsTheCommand) {
    make("{script `Test_TyperCapture` 1\\}z");
    frame();
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(shown(), "z");
}

TEST_F(TyperTest, MissingBraceWarnsOnceAndEndsTheText) {
    text_typer* t = make("a{speed 1 b");
    // Several frames run after the bad command, so a warning repeated every frame would show up as
    // extra lines.
    counts(4);
    ASSERT_EQ(console.lines.size(), 1u);
    EXPECT_EQ(console.lines[0], "WARNING! Text typer command is not valid in \"a{speed 1 b\"!");
    EXPECT_EQ(shown(), "a");
    EXPECT_FALSE(t->has_text());
}

TEST_F(TyperTest, InsertAndIfRunTheirMarkupNext) {
    struct Case { const char* markup; const char* shown; };
    // Inserted markup goes in front of the remaining text and is parsed like the rest. In the
    // nested case "b" therefore comes before "a", and in the last case the inner define has
    // already set A to 5 when the second {if} reads it.
    const Case cases[] = {
        {"{define `K` 3}{insert K}", "3"},
        {"{insert 2.5}", "2.50"},  // the runtime's text form of a real
        {"{insert `{insert \\`b\\`}a`}", "ba"},
        {"{if 1 `==` 1 `Y`}", "Y"},
        {"{if 1 `<` 0 `Y` `else` `N`}", "N"},
        {"{if 2 `>=` 2 7}", "7"},
        {"{if `b` `>` `a` `Y`}", "Y"},
        {"{if 1 `!=` 1 `Y` `other` `N`}", ""},
        {"{if 1 `=~` 1 `Y` `else` `N`}", ""},  // unknown operator: not even the else part
        {"{if 1 `==` `1` `Y` `else` `N`}", ""},  // mixed kinds
        {"{if 1 `==` 1 `Y` `else`}", ""},        // else without its insert
        {"{define `A` 0}{if A `<=` 0 `{define \\`A\\` 5}`}{if A `==` 5 `ok`}", "ok"},
    };
    for (const Case& c : cases) {
        make(std::string("{instant true}") + c.markup);
        frame();
        EXPECT_EQ(shown(), c.shown) << c.markup;
        bw::instance_destroy(typer());
    }
    // Inserted commands take effect at once: the inserted speed paces what follows.
    make("{insert `{speed 3}ab`}c");
    // "a" comes on frame 1, and the inserted speed of 3 then puts "b" on frame 5 and "c" on frame
    // 9, though "c" lies outside the inserted part.
    EXPECT_EQ(counts(9), (std::vector<size_t>{1, 1, 1, 1, 2, 2, 2, 2, 3}));
    bw::instance_destroy(typer());
    // In front of a pause.
    make("{insert `x`}{pause}y");
    frame();
    EXPECT_EQ(shown(), "x");
}

TEST_F(TyperTest, SelfInsertingMarkupStops) {
    // The macro's value inserts the macro again, so the markup feeds itself without end. The frame
    // cap on the loop below lets the test fail if the text is never used up.
    text_typer* t = make("{define `L` `{insert L}`}{instant true}{insert L}");
    for (int i = 0; i < 50 && t->has_text(); ++i) frame();
    EXPECT_LE(t->text.size(), kTyperMaxText);
    EXPECT_FALSE(t->has_text());
}

TEST_F(TyperTest, ArgumentChecksLeaveSettingsAlone) {
    struct Case { const char* markup; double text_typer::*field; double want; };
    // A refused value leaves the default: 0 for the voice, font and speed, -1 for the effect and
    // the single voice. {voice_single 0} is taken with voice 0 but not after {voice -1}. One
    // argument to scale or shadow_pos reaches the y axis too, and names such as FONT.BATTLE stand
    // for numbers.
    const Case cases[] = {
        {"{voice 3}", &text_typer::_voice, 0},       {"{voice -2}", &text_typer::_voice, 0},
        {"{voice 2}", &text_typer::_voice, 2},       {"{voice VOICE.NULL}", &text_typer::_voice, -1},
        {"{font 7}", &text_typer::_font, 0},         {"{font FONT.BATTLE}", &text_typer::_font, 2},
        {"{speed `2`}", &text_typer::_speed, 0},     {"{speed -1}", &text_typer::_speed, 0},
        {"{effect -2}", &text_typer::_effect, -1},   {"{effect 0}", &text_typer::_effect, 0},
        {"{voice_single 0}", &text_typer::_voice_single, 0},
        {"{voice_single 1}", &text_typer::_voice_single, -1},
        {"{voice -1}{voice_single 0}", &text_typer::_voice_single, -1},
        {"{scale 2}", &text_typer::_scale_y, 2},     {"{gui true}", &text_typer::_gui, 1},
        {"{shadow_pos 3}", &text_typer::_shadow_y, 3}, {"{nonsense 1}", &text_typer::_speed, 0},
    };
    for (const Case& c : cases) {
        text_typer* t = make(c.markup);
        frame();
        EXPECT_EQ(t->*c.field, c.want) << c.markup;
        bw::instance_destroy(t);
    }
}

TEST_F(TyperTest, ColourCommandsAndPresets) {
    const double W = 0xFFFFFF;
    struct Case { const char* markup; Colour4 text; };
    // One argument fills all four corners, four set them one by one, and two or three are refused.
    // Red is the low byte, so `red` equals 255. After 255, {color `black`} changes nothing while
    // {color `teal`} turns the text white; {color} with a number is ignored.
    const Case cases[] = {
        {"{color_text `red`}", {255, 255, 255, 255}},
        {"{color_text 1 2 3 4}", {1, 2, 3, 4}},
        {"{color_text 1 2}", {W, W, W, W}},
        {"{color_text 1 2 3}", {W, W, W, W}},
        {"{color_text 255}{color `black`}", {255, 255, 255, 255}},
        {"{color_text 255}{color `teal`}", {W, W, W, W}},
        {"{color 255}", {W, W, W, W}},
        {"{color `yellow`}", {RGB(255, 255, 195), RGB(255, 255, 195), RGB(255, 255, 60), RGB(255, 255, 60)}},
    };
    for (const Case& c : cases) {
        text_typer* t = make(c.markup);
        frame();
        EXPECT_EQ(t->_color_text, c.text) << c.markup;
        bw::instance_destroy(t);
    }
    // A {color} preset sets the shadow along with the text, here to a dark red in all four
    // corners.
    text_typer* t = make("{color `red`}");
    frame();
    EXPECT_EQ(t->_color_shadow, (Colour4{RGB(76, 0, 0), RGB(76, 0, 0), RGB(76, 0, 0), RGB(76, 0, 0)}));
}

TEST_F(TyperTest, LayoutAdvancesBreaksAndHeight) {
    ASSERT_GT(space_h(), 0) << "fonts/unifont.otf beside the tests";
    text_typer* t = make("{instant true}{scale 2}ab&c&", 100, 50);
    frame();
    auto g = glyphs();
    ASSERT_EQ(g.size(), 3u);
    bw::gfx::Font* a = bw::Assets::get().font(int(g[0]->font));
    const double adv = a->advance(U'a') * 2;
    EXPECT_EQ(g[0]->x, 100);
    EXPECT_EQ(g[1]->x, 100 + adv);
    EXPECT_EQ(g[2]->x, 100);
    EXPECT_EQ(g[2]->y, 50 + space_h() * 2);
    EXPECT_EQ(g[0]->scale_x, 2);
    // The width is that of the widest line, "ab", with each advance scaled by 2.
    EXPECT_EQ(t->width, adv + a->advance(U'b') * 2);
    // Two breaks at scale 2 make four space heights.
    EXPECT_EQ(t->height, space_h() * 4);  // the trailing break counts
    // The wide slot adds its extra spacing in the dialog group.
    text_typer* w = make("{instant true}\xE4\xB8\xAD" "a");
    frame();
    bw::gfx::Font* b = bw::Assets::get().font(TyperFonts_Group(0).slot[1].font);
    EXPECT_EQ(glyphs()[1]->x, b->advance(U'\u4E2D') + 2);
    // Height grows by line breaks, not by lines: a single line without a break has none.
    EXPECT_EQ(w->height, 0);
    // An ideographic space: as an ordinary space while spaces are skipped, its own full width
    // (a wide glyph's, not a space's) when typed as itself.
    bw::gfx::Font* a0 = bw::Assets::get().font(TyperFonts_Group(0).slot[0].font);
    for (bool skip : {true, false}) {
        bw::instance_destroy(w);
        // The literal is split before "a" because a hex escape takes in every hex digit that
        // follows it, and "a" is one.
        w = make(std::string("{instant true}") + (skip ? "" : "{skip_space false}") + "\xE3\x80\x80" "a");
        frame();
        ASSERT_EQ(glyphs().size(), 1u) << skip;
        const double want = skip ? a0->advance(U' ') : b->advance(U'\u3000') + 2;
        EXPECT_EQ(glyphs()[0]->x, want) << (skip ? "skipping" : "not skipping");
        // If the two widths were equal, the checks above couldn't tell skipping from not skipping.
        EXPECT_GT(b->advance(U'\u3000'), a0->advance(U' '));
    }
}

// Narration, the closing title line, the overworld scene and the system message have faces of
// their own (a wide glyph drawn differently from the dialog's and from each other's), yet keep
// the dialog face's advances and line pitch, so texts laid out for one fit every box.
TEST_F(TyperTest, NarrationTitleSceneAndSystemGroupsHaveFacesOfTheirOwn) {
    bw::Assets& a = bw::Assets::get();
    bw::gfx::Font* dialog = a.font(TyperFonts_Group(0).slot[1].font);
    ASSERT_NE(dialog, nullptr);
    // Holds pointers, not copies, so the fonts must keep their glyph images in place while the
    // loop loads the other faces.
    std::vector<const bw::gfx::Image*> seen = {&dialog->glyph(U'\u9AA8').img};
    for (int group : {3, 4, 5, 6}) {
        SCOPED_TRACE(group);
        const TyperFontGroup g = TyperFonts_Group(group);
        // Both slots share one font, so Latin and wide letters come from the same face.
        EXPECT_EQ(g.slot[0].font, g.slot[1].font);
        bw::gfx::Font* f = a.font(g.slot[1].font);
        ASSERT_NE(f, nullptr);
        ASSERT_FALSE(f->is_placeholder()) << "its font file beside the tests";
        const int scale = group == 4 ? 2 : 1;  // the title line is twice the size
        EXPECT_EQ(f->advance(U'\u9AA8'), dialog->advance(U'\u9AA8') * scale);
        const char* latin = "The quick brown fox jumps over the lazy dog. [GAMEOVER] 0123456789";
        EXPECT_LE(f->string_width(latin), dialog->string_width(latin) * scale * 1.02);  // a brush face's few wider letters
        EXPECT_EQ(TyperFonts_SpaceHeight(g.slot[1].font), group == 4 ? 32 : TyperFonts_SpaceHeight(TyperFonts_Group(0).slot[1].font));
        const bw::gfx::Image& img = f->glyph(U'\u9AA8').img;
        // Each face is compared with the dialog's and with those of the groups before it, so every
        // pair is covered. Only equal size and equal pixels count as the same drawing.
        for (const bw::gfx::Image* other : seen)
            EXPECT_FALSE(img.w == other->w && img.h == other->h && img.px == other->px) << "drawn like another face";
        seen.push_back(&img);
    }
}

TEST_F(TyperTest, ClearEndAndFollow) {
    // {clear} destroys the glyphs typed so far and returns the pen to the start, so "c" stands at
    // the typer's own x.
    text_typer* t = make("{instant true}ab{clear}c", 10, 10);
    frame();
    EXPECT_EQ(shown(), "c");
    EXPECT_EQ(bw::instance_number<text_single>(), 1);
    EXPECT_EQ(glyphs()[0]->x, 10);
    // A glyph already typed moves along with its typer, from 10 to 15.
    t->x += 5;
    t->text += "{pause}";
    frame();
    EXPECT_EQ(glyphs()[0]->x, 15);
    // Appended while the typer waits at the pause. Confirm lets it run on to {end}, which takes
    // the typer and all its glyphs away, "d" included.
    t->text += "d{end}e";
    tap(bw::vk::enter);
    EXPECT_EQ(typer(), nullptr);
    EXPECT_EQ(bw::instance_number<text_single>(), 0);
}

TEST_F(TyperTest, ChoiceConfirmedWhilePausedRecordsAndResumes) {
    // Starts from a value no option has, so the 1 read at the end must come from the confirm.
    Flag_Set(FLAG_TYPE_TEMP, FLAG_TEMP_TEXT_TYPER_CHOICE, -1);
    // {choice `ANS`} names the macro that receives the chosen index, and the {if} behind the pause
    // reads it.
    text_typer* t = make("{instant true}{choice 0}Yes {choice 1}No{choice `ANS`}{pause}"
                         "{if ANS `==` 1 `B` `else` `A`}");
    frame();
    EXPECT_EQ(t->_choice, 0);
    EXPECT_EQ(t->_paused, 1);
    EXPECT_GT(t->_choice_x[1], t->_choice_x[0]);
    tap(bw::vk::left);  // already at the left option
    EXPECT_EQ(t->_choice, 0);
    tap(bw::vk::right);
    EXPECT_EQ(t->_choice, 1);
    // One confirm records the option, ends the choice and lifts the pause, and the rest is typed
    // in the same frame: ANS is 1, so "B" follows.
    tap(bw::vk::enter);
    EXPECT_EQ(t->_choice, -1);
    EXPECT_EQ(t->_paused, 0);
    EXPECT_EQ(Flag_Get(FLAG_TYPE_TEMP, FLAG_TEMP_TEXT_TYPER_CHOICE).num(), 1);
    EXPECT_EQ(shown(), "YesNoB");
}

TEST_F(TyperTest, ScriptCommandCallsByNameOrNumber) {
    const bw::Script* s = bw::ScriptRegistry::get().find("Test_TyperCapture");
    ASSERT_NE(s, nullptr);
    std::string many;
    for (int i = 0; i < 16; ++i) many += " 1";
    // Four script commands but two calls: an unknown name and a call with sixteen arguments run
    // nothing, and the text goes on after them.
    make("{instant true}{script `Test_TyperCapture` `a` 2}{script " + std::to_string(s->id) +
         "}{script `No_Such_Script` 1}{script `Test_TyperCapture`" + many + "}");
    frame();
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[0], (std::vector<bw::value>{"a", 2.0}));
    EXPECT_TRUE(g_calls[1].empty());
}

TEST_F(TyperTest, InlineSpriteSitsAtThePenAndAdvances) {
    bw::gfx::Sprite sp;
    sp.name = "spr_test_inline";
    sp.width = 12;
    sp.height = 6;
    sp.xorigin = 6;
    sp.yorigin = 3;
    sp.frames.emplace_back(12, 6, 0xFFFFFFFFu);
    const int sid = bw::Assets::get().add_sprite(std::move(sp));
    text_typer* t = make("{instant true}{scale 2}{sprite `spr_test_inline` 0}{sprite `spr_none`}a");
    frame();
    auto g = glyphs();
    ASSERT_EQ(g.size(), 2u);
    EXPECT_EQ(g[0]->sprite, sid);
    // The sprite's top left corner sits at the pen, so its position is the origin times the scale:
    // 6 * 2 across and 3 * 2 down. The pen then moves the full width, 12 * 2 = 24, where "a"
    // stands; the unknown sprite takes no room.
    EXPECT_EQ(g[0]->x, 12);
    EXPECT_EQ(g[0]->y, 6);
    EXPECT_EQ(g[1]->x, 24);
    EXPECT_EQ(t->_char_sprite, -1);
}

TEST_F(TyperTest, FaceCommandsMoveTheTextOnceAndTalk) {
    text_typer* t = make("{scale 2}{face 0}{face 0}{face_emotion 1}{speed 3}ab", 100, 0);
    frame();
    // The second {face 0} doesn't move the text again: 100 + 116 = 216, with the portrait 70 to
    // the left of that, at 146.
    EXPECT_EQ(t->x, 100 + 58 * 2);
    face* f = bw::as<face>(bw::rt().find(int(t->_face)));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(bw::instance_number<face>(), 1);
    EXPECT_EQ(f->x, t->x - 35 * 2);
    EXPECT_EQ(f->y, 25 * 2);
    EXPECT_EQ(f->emotion, 1);
    EXPECT_EQ(f->talking, 1);
    // At speed 3 "b" comes on frame 5, the last of these four, and the portrait stops talking as
    // the text runs out.
    counts(4);
    EXPECT_EQ(f->talking, 0);
    t->text += "{face -1}{face -1}";
    counts(4);  // after the wait that follows "b"
    // Removing the portrait gives the 116 back once, however often it is asked for.
    EXPECT_EQ(t->x, 100);
    EXPECT_EQ(bw::instance_number<face>(), 0);
    bw::instance_destroy(t);
    // Linked portraits talk with the typer and stay when it goes.
    face* other = bw::instance_create<face>(0, 0);
    other->face_id = 7;
    t = make("{face_link 7}{speed 2}ab");
    frame();
    EXPECT_EQ(other->talking, 1);
    bw::instance_destroy(t);
    EXPECT_TRUE(other->alive());
}

TEST_F(TyperTest, OverridesForceAlphaAndColour) {
    text_typer* t = make("{instant true}ab");
    t->override_alpha_enabled = 1;
    t->override_alpha = 0.25;
    t->override_color_text_enabled = 1;
    // Set by field name, a single number fills all four corners.
    t->set_field("override_color_text", 255);
    frame();
    for (auto* g : glyphs()) {
        EXPECT_EQ(g->alpha, 0.25);
        EXPECT_EQ(g->color_text, (Colour4{255, 255, 255, 255}));
    }
}

TEST_F(TyperTest, ShakeJittersUnderAPixelEverySecondFrame) {
    text_single* g = bw::instance_create<text_single>(0, 0);
    std::vector<std::pair<double, double>> seen;
    for (int i = 0; i < 8; ++i) {
        g->apply_effect();
        EXPECT_LT(std::fabs(g->_offset_x), 1);
        EXPECT_LT(std::fabs(g->_offset_y), 1);
        seen.emplace_back(g->_offset_x, g->_offset_y);
    }
    // A new offset is drawn on every second call: calls 1 and 2 share one, then 3 and 4, then 5
    // and 6. The first call stands alone.
    for (size_t i = 1; i + 1 < seen.size(); i += 2) EXPECT_EQ(seen[i], seen[i + 1]);
    EXPECT_NE(seen[1], seen[3]);
    g->effect = -1;
    // With the effect off the old offset is cleared, not left standing.
    g->apply_effect();
    EXPECT_EQ(g->_offset_x, 0);
}

TEST_F(TyperTest, PortraitTakesTalkOrIdleEntriesByEmotion) {
    face* f = bw::instance_create<face>(0, 0);
    // The lists are indexed by emotion, so emotion 1 idles with sprite 5.
    f->idle_sprite = {4, 5};
    f->talk_sprite = {6};
    f->talk_image = {1};
    f->talk_speed = {0.5};
    f->emotion = 1;
    f->animate();
    EXPECT_EQ(f->sprite_index, 5);
    f->talking = 1;
    f->animate();  // emotion 1 has no talk entry
    // A missing talk entry gives sprite 0 and image 0; there is no fall back to the idle sprite.
    EXPECT_EQ(f->sprite_index, 0);
    EXPECT_EQ(f->image_index, 0);
    f->emotion = 0;
    f->animate();
    EXPECT_EQ(f->sprite_index, 6);
    EXPECT_EQ(f->image_speed, 0.5);
}

namespace {
// Draws one glyph of "H" at scale 2 onto a clear image and returns the image.
bw::gfx::Image draw_one(double shadow, double outline) {
    text_single* g = bw::instance_create<text_single>(20, 20);
    g->text = "H";
    g->font = TyperFonts_Group(0).slot[0].font;
    g->scale_x = g->scale_y = 2;
    g->effect = -1;
    g->shadow = shadow;
    // Offsets are multiplied by the scale: 0.5 at scale 2 is one pixel.
    g->shadow_x = g->shadow_y = 0.5;
    g->outline = outline;
    g->color_shadow.fill(255);
    g->color_outline.fill(RGB(0, 0, 255));
    bw::gfx::Image img(64, 64, 0);
    bw::gfx::Canvas& cv = bw::rt().canvas();
    // Drawing goes to this image until the pop, which must come before the return so that later
    // drawing doesn't land in a local image.
    cv.push_target(&img);
    g->draw_glyph();
    cv.pop_target();
    bw::instance_destroy(g);
    return img;
}
}  // namespace

TEST_F(TyperTest, ShadowAndOutlineCopiesLieWhereTheyShould) {
    const bw::gfx::Image plain = draw_one(0, 0), shadowed = draw_one(1, 0), outlined = draw_one(0, 1);
    // Any alpha counts as ink. Positions off the image count as empty, so the neighbour lookups
    // below need no bounds checks at the edges.
    auto ink = [&](const bw::gfx::Image& im, int x, int y) {
        return x >= 0 && y >= 0 && x < 64 && y < 64 && (im.at(x, y) >> 24) != 0;
    };
    int checked = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool text = ink(plain, x, y);
            // The shadow is the text moved one pixel right and down, under the text.
            const bool shadow = !text && ink(plain, x - 1, y - 1);
            EXPECT_EQ(ink(shadowed, x, y), text || shadow) << x << "," << y;
            // The outline: copies 1 and 2 pixels along each axis, none diagonal.
            bool out = false;
            for (int d = 1; d <= 2; ++d)
                out = out || ink(plain, x - d, y) || ink(plain, x + d, y) || ink(plain, x, y - d) || ink(plain, x, y + d);
            EXPECT_EQ(ink(outlined, x, y), text || out) << x << "," << y;
            // The text is drawn over its outline: where the two overlap the pixel keeps the text's
            // white, not the outline's blue.
            if (text) {
                EXPECT_EQ(outlined.at(x, y) & 0xFFFFFFu, 0xFFFFFFu);
            }
            checked += text;
        }
    // A blank glyph would pass every comparison above, so enough text pixels must have been seen.
    EXPECT_GT(checked, 20);
}
