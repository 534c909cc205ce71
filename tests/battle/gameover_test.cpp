// The game-over screen: the death is counted on arrival, then crack, shatter and closing text.
#include <gtest/gtest.h>

#include "support/battle_fixture.h"
#include "support/support.h"

#include <fstream>
#include <sstream>

#include "battle/gameover.h"
#include "core/fight_globals.h"
#include "core/flag.h"
#include "core/macros.h"
#include "presentation/glyph.h"
#include "presentation/typer.h"
#include "runtime/api.h"

namespace {

// Drives the game-over screen through a real room change and counted frames. enter() stores a soul
// position in two temp flags, switches room and runs one frame, so a test receives the screen
// after its arrival work, and later frame counts start from there. counters() reads the save file
// back from disk, which lets a test compare it with the globals. The two text tests need no room:
// they call Gameover_Text() and look at its tags, or at the glyphs a typer makes from it.
class GameoverTest : public bwtest::GameTest {
protected:
    GameoverTest() : GameTest("gameover") {}
    void SetUp() override {
        bwtest::load_sprites({"spr_battle_soul_red", "spr_battle_soul_break", "spr_gameover", "spr_gameover_shard"});
        GameTest::SetUp();
    }
    // The flags come before the room change because the screen takes its place from them. The
    // result is null when no gameover instance exists, so callers assert on it before using it.
    gameover* enter(double sx, double sy) {
        Flag_Set(FLAG_TYPE_TEMP, FLAG_TEMP_GAMEOVER_SOUL_X, sx);
        Flag_Set(FLAG_TYPE_TEMP, FLAG_TEMP_GAMEOVER_SOUL_Y, sy);
        bw::rt().room_goto(bw::rt().room_find("room_gameover"));
        frame();
        return bw::instance_first<gameover>();
    }
    // The file is opened anew on each call, so it shows what is on disk at that moment. A file
    // that cannot be opened gives an empty string.
    std::string counters() {
        std::ifstream in(dir() / "dravik.sav");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(GameoverTest, CountsTheDeathAndRewritesTheCountersOnArrival) {
    die = 4;
    f2 = 2;
    // Starts from 30 so that the 60 expected below has to come from entering the screen.
    bw::rt().set_game_speed(30);
    gameover* g = enter(123, 345);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(die, 5);
    EXPECT_DOUBLE_EQ(bw::rt().game_speed(), 60);
    EXPECT_EQ(g->x, 123);
    EXPECT_EQ(g->y, 345);
    // The file holds the new count before the break animation begins.
    std::istringstream in(counters());
    // Reading from an empty string leaves both at -1, which matches neither expected count, so a
    // file that was not written cannot pass.
    double d = -1, r = -1;
    in >> d >> r;
    EXPECT_EQ(d, 5);
    EXPECT_EQ(r, 2);
    // The whole soul is still showing, which places the file write ahead of the break.
    EXPECT_NE(g->sprite_index, bw::Assets::get().sprite_id("spr_battle_soul_break"));
}

TEST_F(GameoverTest, CracksShattersThenTypesTheClosingText) {
    gameover* g = enter(300, 200);
    ASSERT_NE(g, nullptr);
    const int broken = bw::Assets::get().sprite_id("spr_battle_soul_break");
    frames(40);  // creation + 40
    EXPECT_EQ(g->sprite_index, broken);
    EXPECT_EQ(bw::instance_number<gameover_shard>(), 0);

    frames(80);  // + 120
    EXPECT_EQ(bw::instance_number<gameover_shard>(), 8);
    // Frames add up from the return of enter(): 40 + 80 + 31 = 151 here, and the 69 further down
    // make 220.
    frames(31);
    EXPECT_NEAR(g->image_xscale, 3, 1e-9);
    EXPECT_NEAR(g->image_yscale, 3, 1e-9);
    EXPECT_NEAR(g->image_alpha, 0, 1e-9);
    // The shards scatter and trail smoke behind them.
    gameover_trail* trail = bw::instance_first<gameover_trail>();
    ASSERT_NE(trail, nullptr);
    EXPECT_GT(trail->system.count(), 0u);
    EXPECT_EQ(bw::instance_number<text_typer>(), 0);

    frames(69);  // + 220
    text_typer* t = bw::instance_first<text_typer>();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->xstart, 85);
    EXPECT_EQ(t->ystart, 300);
    // rfind with position 0 can match only at the start, so this is a prefix test: the style tags
    // must come before any text.
    EXPECT_EQ(t->text.rfind("{scale 2}{voice 1}{speed 2}{shadow true}{gui false}", 0), 0u);
    EXPECT_EQ(t->text.find("{end}"), std::string::npos);  // it stays on screen
    // tmd is still short of 1 when the text appears, and rests at 1 by frame 281.
    EXPECT_LT(g->tmd, 1);
    frames(61);
    EXPECT_NEAR(g->tmd, 1, 1e-9);
}

TEST_F(GameoverTest, ClosingTextHasFourLinesWithPausesAndARedLastWord) {
    const std::string text = Gameover_Text();
    size_t breaks = 0;
    for (size_t p = text.find("&{sleep 20}"); p != std::string::npos; p = text.find("&{sleep 20}", p + 1)) ++breaks;
    // Three breaks separate four lines.
    EXPECT_EQ(breaks, 3u);
    const size_t red = text.find("{effect 0}{color_text `red`}");
    ASSERT_NE(red, std::string::npos);
    // Lying after the last line break puts the red tag on the fourth line.
    EXPECT_GT(red, text.rfind('&'));
}

// Only the last word is red and shakes; the full stop after it is plain, in every language.
TEST_F(GameoverTest, OnlyTheLastWordIsRed) {
    for (const std::string& lang : bwtest::shipped_languages()) {
        ASSERT_TRUE(bwtest::load_language(lang));
        text_typer* t = bw::instance_create<text_typer>(85, 300);
        // The instant tag lets the single event call below lay out the whole text, so the glyphs
        // can be read without running a frame.
        t->text = "{instant true}" + Gameover_Text();
        t->on_user(TEXT_TYPER_EVENT_TYPE_NOW);
        std::vector<text_single*> g;
        for (int id : t->_list_inst) g.push_back(bw::as<text_single>(bw::rt().find(id)));
        // Stops here on a text that is too short, before back() and the index arithmetic rely on
        // it.
        ASSERT_GT(g.size(), 3u) << lang;
        const text_single* stop = g.back();
        EXPECT_TRUE(stop->text == "。" || stop->text == ".") << lang << ": ends on \"" << stop->text << "\"";
        EXPECT_EQ(stop->color_text[0], 0xFFFFFF) << lang;
        EXPECT_EQ(stop->effect, -1) << lang;
        // The red run is the word right before the stop, and nothing else.
        size_t first = g.size();
        for (size_t i = 0; i < g.size(); ++i)
            if (g[i]->color_text[0] != 0xFFFFFF && first == g.size()) first = i;
        // Asks for at least two red glyphs before the stop. With 10 glyphs the stop is index 9 and
        // first may be 7 at most; if no red was found, first is 10 and the check fails.
        ASSERT_LT(first + 2, g.size()) << lang;
        // Glyphs before first are white by the way first was found, so checking from there up to
        // the stop covers the whole text.
        for (size_t i = first; i + 1 < g.size(); ++i)
            EXPECT_TRUE(g[i]->color_text[0] != 0xFFFFFF && g[i]->effect == 0) << lang << ": \"" << g[i]->text << "\"";
        bw::instance_destroy(t);
    }
}

TEST_F(GameoverTest, ShardsLeaveTheRoomAndAreGone) {
    gameover* g = enter(320, 240);
    ASSERT_NE(g, nullptr);
    frames(120);
    ASSERT_EQ(bw::instance_number<gameover_shard>(), 8);
    frames(240);  // with gravity every shard has fallen out by now
    EXPECT_EQ(bw::instance_number<gameover_shard>(), 0);
}

}  // namespace
