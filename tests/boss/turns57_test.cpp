// Attack turns 5 to 7: their hooks, the held counter, and the timeline rows whose counts,
// positions and timers are easy to get wrong.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "support/battle_fixture.h"

#include "battle/battle.h"
#include "battle/battle_board.h"
#include "battle/battle_enemy.h"
#include "battle/battle_menu.h"
#include "battle/battle_soul.h"
#include "boss/cannon.h"
#include "boss/effects.h"
#include "boss/turn_5.h"
#include "boss/turn_6.h"
#include "boss/turn_7.h"
#include "boss/turn_8.h"
#include "presentation/typer.h"

namespace {

// Plays attack turns 5 to 7, and the opening of turn 8, frame by frame in an arena and checks what
// they create and when. Most tests get their turn from at(), which goes through begin_turn(),
// closes the speech and sets the counter one short of the wanted frame, so that the next frame()
// plays that row. The speech has to go first because an open bubble holds the counter. Instances
// are then gathered afresh after a frame and told apart by id, which shows which of them are new.
class Turns57Test : public bwtest::ArenaTest {
protected:
    Turns57Test() : ArenaTest("turns57") {}

    // The turn through the controller's own hooks: preparation, then the turn proper.
    template <class T> T* begin_turn() {
        // The instance is created before either state change, so that both the preparation and the
        // turn hooks find it.
        T* t = bw::instance_create<T>(0, 0, 0);
        Battle_SetState(BATTLE_STATE_TURN_PREPARATION);
        Battle_SetState(BATTLE_STATE_TURN);
        return t;
    }
    // Skips the speech and puts the counter just before `frame`.
    template <class T> T* at(double frame) {
        T* t = begin_turn<T>();
        close_bubbles();
        // The counter moves on by one in each frame, so at(510) sets 509 and the following frame()
        // plays row 510.
        t->time = frame - 1;
        return t;
    }
    static void close_bubbles() { bw::instance_destroy_all(bw::type_id<battle_dialog_enemy>()); }
    // Turn 6's system message: the free typer at (390, 120).
    static text_typer* system_typer() {
        // Stays null when no typer stands at exactly that position, so callers assert on the
        // result before they use it.
        text_typer* typer = nullptr;
        bw::with_each<text_typer>([&](text_typer* y) {
            if (y->x == 390 && y->y == 120) typer = y;
        });
        return typer;
    }
    // The pointers are a snapshot and last no longer than the instances; tests that span several
    // frames keep ids and call this again.
    static std::vector<vesk_cannon1*> cannons() {
        std::vector<vesk_cannon1*> out;
        bw::with_each<vesk_cannon1>([&](vesk_cannon1* c) { out.push_back(c); });
        return out;
    }
    static std::vector<vesk_bone*> bones() {
        std::vector<vesk_bone*> out;
        bw::with_each<vesk_bone>([&](vesk_bone* b) { out.push_back(b); });
        return out;
    }
};

// Turn 8's first object opens the same way; like every turn it counts nothing before the turn state.
TEST_F(Turns57Test, HooksSetSoulBoardAndHoldTheCounterWhileTheSpeechIsOpen) {
    struct Case { const char* type; double soul_y; const char* soul; double side; };
    for (const Case& c : {Case{"battle_turn_5", 53, "battle_soul_blue_down", 110},
                          Case{"battle_turn_6", 53, "battle_soul_blue_down", 110},
                          Case{"battle_turn_7", 0, "battle_soul_red", 65},
                          Case{"battle_turn_8", 0, "battle_soul_red", 65}}) {
        SCOPED_TRACE(c.type);
        // Types are looked up by name because the cases share no static type here, which is also
        // why the counter is read through get_field.
        bw::Instance* t = bw::rt().create(bw::TypeRegistry::get().find(c.type)->id, 0, 0, 0);
        Battle_SetBoardSize(10, 10, 10, 10, 0);  // so that preparing the board takes a while
        Battle_SetState(BATTLE_STATE_TURN_PREPARATION);
        EXPECT_EQ(Battle_GetTurnInfo(BATTLE_TURN_INFO_SOUL_Y), c.soul_y);
        frames(5);
        ASSERT_EQ(Battle_GetState(), BATTLE_STATE_TURN_PREPARATION);
        bw::value prepared;
        ASSERT_TRUE(t->get_field("time", prepared));
        EXPECT_EQ(prepared.num(), 0) << "the board is still being prepared";
        Battle_SetState(BATTLE_STATE_TURN);
        EXPECT_EQ(Battle_GetTurnTime(), -1);
        ASSERT_NE(Battle_Soul(), nullptr);
        EXPECT_EQ(Battle_Soul()->object_index, bw::TypeRegistry::get().find(c.soul)->id);
        ASSERT_EQ(bw::instance_number<battle_dialog_enemy>(), 1);
        // Thirty frames do two jobs: the board gets time to reach its size, and a counter that
        // ignored the open speech would have moved well past 0.
        frames(30);
        EXPECT_EQ(Battle_Board()->left, c.side);
        EXPECT_EQ(Battle_Board()->up, 65);
        bw::value time;
        ASSERT_TRUE(t->get_field("time", time));
        EXPECT_EQ(time.num(), 0) << "the speech holds the timeline";
        close_bubbles();
        // Exactly 3 after three frames: the timeline starts in the first frame after the bubble
        // closes, with none lost.
        frames(3);
        ASSERT_TRUE(t->get_field("time", time));
        EXPECT_EQ(time.num(), 3);
        bw::instance_destroy(t);
        frame();
    }
}

TEST_F(Turns57Test, Turn5SweepsFiveCannonsFromAboveAndFourFromBelowThenMirrors) {
    using V = std::vector<double>;
    // The target lists are in order of creation. The second sweep swaps the starting sides and
    // runs each list backwards, so 220 to 420 from above becomes 420 to 220.
    struct Case { double first, top_x0, bottom_x0; V top, bottom; };
    const Case cases[] = {{105, 0, 630, V{220, 270, 320, 370, 420}, V{395, 345, 295, 245}},
                          {960, 630, 0, V{420, 370, 320, 270, 220}, V{245, 295, 345, 395}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        battle_turn_5* t = at<battle_turn_5>(c.first);
        std::vector<double> top_targets, bottom_targets;
        std::set<int> seen;
        // Cannons already present are marked as seen, otherwise they would be counted as part of
        // the sweep.
        for (vesk_cannon1* cn : cannons()) seen.insert(cn->id);
        for (int k = 0; k < 5; ++k) {
            frame();
            for (vesk_cannon1* cn : cannons()) {
                if (!seen.insert(cn->id).second) continue;  // not made in this frame
                (cn->ystart < 0 ? top_targets : bottom_targets).push_back(cn->xx);
                EXPECT_EQ(cn->xstart, cn->ystart < 0 ? c.top_x0 : c.bottom_x0);
            }
            // With the frame() above this makes steps of ten: 105, 115, 125, 135, 145. A cannon
            // made in between is still unseen at the next sample, so the test fixes order and
            // count rather than the exact frame.
            frames(9);
        }
        EXPECT_EQ(top_targets, c.top);
        EXPECT_EQ(bottom_targets, c.bottom);
        bw::instance_destroy(t);
        // The cannons are cleared along with the turn, so the mirrored sweep starts without them.
        bw::instance_destroy_all(bw::type_id<vesk_cannon1>());
        frame();
    }
}

TEST_F(Turns57Test, Turn5DriftingBonesComeEvery45FramesFrom231To816) {
    battle_turn_5* t = at<battle_turn_5>(229);
    std::set<int> seen;
    std::vector<int> waves;
    // The loop runs on past 816, so a wave too many would show up as well as a missing one.
    while (t->time < 900) {
        frame();
        int fresh = 0;
        for (vesk_bone* b : bones()) fresh += seen.insert(b->id).second;
        if (fresh) {
            EXPECT_EQ(fresh, 5) << "at " << t->time;
            waves.push_back(int(t->time));
        }
    }
    std::vector<int> want;
    // Fourteen waves, as 231 + 13 x 45 = 816.
    for (int f = 231; f <= 816; f += 45) want.push_back(f);
    EXPECT_EQ(waves, want);
}

TEST_F(Turns57Test, Turn6SystemMessageIsAFreeTyperAndTheTimelineRunsOn) {
    battle_turn_6* t = at<battle_turn_6>(510);
    frame();
    text_typer* typer = system_typer();
    ASSERT_NE(typer, nullptr);
    const std::vector<std::string> lines = Turn6_SystemLines();
    ASSERT_EQ(lines.size(), 4u);
    size_t from = 0;
    for (int k = 0; k < 4; ++k) {
        const size_t at_line = typer->text.find(lines[k], from);
        ASSERT_NE(at_line, std::string::npos) << lines[k];
        from = at_line;
    }
    // rfind limited to position 0 tests that the text starts with these tags.
    EXPECT_EQ(typer->text.rfind("{font 6}{speed 3}{voice -1}", 0), 0u);
    // Twenty frames take the counter from 510 to 530: unlike a speech bubble, this typer does not
    // hold it.
    frames(20);
    EXPECT_EQ(t->time, 530);
}

// A message still typing when frame 940 fades the glyphs stops there: nothing typed after the fade
// stays on screen (a language's longer text once left its last letters up for minutes).
TEST_F(Turns57Test, Turn6FadeEndsTheSystemMessageStillTyping) {
    battle_turn_6* t = at<battle_turn_6>(510);
    frame();
    text_typer* typer = system_typer();
    ASSERT_NE(typer, nullptr);
    typer->text = "{font 6}{speed 3}{voice -1}" + std::string(200, 'A');  // far longer than 430 frames
    // The id is kept so that the instance can be looked up before the old pointer is used again.
    const int typer_id = typer->id;
    while (t->time < 1039) frame();
    ASSERT_NE(bw::rt().find(typer_id), nullptr) << "the typer itself stays";
    EXPECT_FALSE(typer->has_text());
    frame();  // 1040 removes the faded glyphs
    int left = 0;
    bw::with_each<text_single>([&](text_single*) { ++left; });
    EXPECT_EQ(left, 0) << "every glyph faded by 1000 and removed at 1040";
}

TEST_F(Turns57Test, Turn6EyeAndPanelsGoAtTheEndAndTheFloorRises) {
    battle_turn_6* t = at<battle_turn_6>(30);
    frame();
    ASSERT_EQ(bw::instance_number<battle_eye>(), 1);
    // Moving the counter by hand skips the rows in between; beyond row 30, this test plays just
    // 390, 940 to 949 and 1040.
    t->time = 389;
    frame();  // the panels of frame 390
    t->time = 939;
    frames(10);  // 940 .. 949
    EXPECT_EQ(t->awa, 5);
    // Without panels at this point, the zero count after row 1040 would prove nothing.
    ASSERT_GT(bw::instance_number<battle_board_fk>(), 0);
    t->time = 1039;
    frame();
    EXPECT_EQ(bw::instance_number<battle_eye>(), 0);
    EXPECT_EQ(bw::instance_number<battle_board_fk>(), 0);
    EXPECT_EQ(t->ok, 1);
}

TEST_F(Turns57Test, Turn7AimedBonesTakeTheSoulPositionWhenMade) {
    battle_turn_7* t = at<battle_turn_7>(60);
    frame();
    place_soul(300, 330);
    t->time = 118;
    // An alarm at -1 is not running, so alarm 2 alone is left to fire in the next frame.
    t->alarm[0] = t->alarm[1] = -1;
    t->alarm[2] = 1;  // due at 120
    bw::instance_destroy_all(bw::type_id<vesk_bone>());
    frame();
    struct Want { double x, y, mode2; };
    // With the soul at (300, 330), the white bones start 6 to either side of its x, at 306 and
    // 294, and the orange ones start level with its y at 330.
    std::vector<Want> want{{306, 220, VESK_BONE_WHITE}, {294, 420, VESK_BONE_WHITE},
                           {220, 330, VESK_BONE_ORANGE}, {420, 330, VESK_BONE_ORANGE}};
    std::vector<vesk_bone*> made = bones();
    ASSERT_EQ(made.size(), want.size());
    for (const Want& w : want) {
        bool found = false;
        // Order does not matter here. The four wanted bones differ from each other and the counts
        // are equal, so each must match a different bone.
        for (vesk_bone* b : made) found |= b->xstart == w.x && b->ystart == w.y && b->mode2 == w.mode2;
        EXPECT_TRUE(found) << w.x << "," << w.y;
    }
}

TEST_F(Turns57Test, Turn7RushIsFiveBonesBlueOrangeOrangeOrangeBlue) {
    battle_turn_7* t = at<battle_turn_7>(640);
    std::vector<double> colours;
    std::set<int> seen;
    while (t->time < 700) {
        frame();
        // xstart is tested before the id is stored, so bones from other places stay out of the
        // list.
        for (vesk_bone* b : bones())
            if (b->xstart == 520 && seen.insert(b->id).second) colours.push_back(b->mode2);
    }
    EXPECT_EQ(colours, (std::vector<double>{VESK_BONE_BLUE, VESK_BONE_ORANGE, VESK_BONE_ORANGE, VESK_BONE_ORANGE,
                                            VESK_BONE_BLUE}));
}

TEST_F(Turns57Test, Turn7EndsOneFrameAfterItsLastRowAndLeavesItsMenuText) {
    battle_turn_7* t = at<battle_turn_7>(1200);
    // Read before the turn ends, since ending it raises the number.
    const double turn = Battle_GetTurnNumber();
    frame();
    EXPECT_EQ(t->ok, 1);
    EXPECT_EQ(Battle_GetState(), BATTLE_STATE_TURN);
    // The turn is gone after this frame, so the checks below ask the battle and no longer touch t.
    frame();
    EXPECT_EQ(Battle_GetTurnNumber(), turn + 1);
    EXPECT_EQ(bw::instance_number<battle_turn_7>(), 0);
    EXPECT_EQ(Battle_GetMenuDialog(), "* 雾气散去了。");
}

}  // namespace
