// Attack turns 1 to 4: their hooks, the counter that waits for speech, and the timeline rows
// whose rules are easy to get wrong (timer periods, launches, rotations, aimed cannons, walls).
#include <cmath>
#include <map>
#include <set>
#include <span>
#include <vector>

#include "support/boss_fixture.h"

#include "battle/battle_board.h"
#include "battle/battle_bullet.h"
#include "battle/battle_enemy.h"
#include "battle/battle_soul.h"
#include "boss/cannon.h"
#include "boss/effects.h"
#include "boss/plate_purple.h"
#include "boss/turn_1.h"
#include "boss/turn_2.h"
#include "boss/turn_3.h"
#include "boss/turn_4.h"
#include "runtime/scripts.h"

namespace {

using bwtest::BossTest;

// These tests play turns inside a running battle, so the battle's own hooks set up and end them.
// Each jumps to a turn, closes its speech and then moves by the turn's counter, not by a count of
// frames, because the counter stands still while a bubble is open.
class Turns14Test : public BossTest {
protected:
    Turns14Test() : BossTest("turns14") {}
    void SetUp() override {
        bwtest::load_boss_sprites({"spr_fk", "spr_plate_purple", "spr_bone", "spr_battle_soul_blue",
                                   "spr_battle_bonepart", "spr_battle_boneconepart", "spr_battle_bonewall_up",
                                   "spr_battle_bonewall_down", "spr_battle_bonewall_left",
                                   "spr_battle_bonewall_right"});
        BossTest::SetUp();
        enter_battle();
    }
    // Jumps to turn n and runs until its speech bubble is up.
    void start_turn(int n) {
        bw::value r;
        const bw::value arg{double(n)};
        ASSERT_TRUE(bw::ScriptRegistry::get().call("Vesk_DebugStartTurn", std::span<const bw::value>(&arg, 1), r));
        // On return the bubble is still open and the counter has not started, so a test can look
        // at the speech or close it.
        for (int i = 0; i < 200 && !bubble(); ++i) frame();
        ASSERT_NE(bubble(), nullptr) << "turn " << n;
        ASSERT_EQ(Battle_GetState(), BATTLE_STATE_TURN);
        _inv = 1e7;  // nothing in these tests may end the battle (a new soul resets it)
    }
    static battle_dialog_enemy* bubble() { return bw::instance_first<battle_dialog_enemy>(); }
    static void close_speech() { bw::instance_destroy_all(bw::type_id<battle_dialog_enemy>()); }
    // Null when no turn is running, which run_to and the end-of-turn test rely on. The cast holds
    // as long as the running turn is a vesk_turn.
    static vesk_turn* turn() {
        return static_cast<vesk_turn*>(bw::rt().nth(bw::type_id<battle_turn>(), 0));
    }
    // Runs until the turn's counter reaches `t` (the frame's timeline has run).
    void run_to(int t) {
        // The counter can only be run forward: a target already passed skips the loop and fails
        // the equality below. The guard ends the wait if a bubble keeps the counter still.
        for (int guard = 0; turn() && turn()->time < t && guard < 5000; ++guard) frame();
        ASSERT_NE(turn(), nullptr);
        ASSERT_EQ(turn()->time, t);
    }
    void start_and_run_to(int n, int t) {
        start_turn(n);
        // The speech must go first, or the counter would never leave 0.
        close_speech();
        run_to(t);
    }
    // The pointers are good for the current frame; after running on, collect them again or look a
    // bone up by id.
    static std::vector<vesk_bone*> boss_bones() {
        std::vector<vesk_bone*> out;
        bw::with_each<vesk_bone>([&out](vesk_bone* b) { out.push_back(b); });
        return out;
    }
    static int walls() {
        return bw::instance_number<battle_bonewall_up>() + bw::instance_number<battle_bonewall_down>() +
               bw::instance_number<battle_bonewall_left>() + bw::instance_number<battle_bonewall_right>();
    }
    static void put_soul(double x, double y) {
        battle_soul* s = Battle_Soul();
        // The previous position moves along, so the jump does not look like a step the soul made.
        s->x = s->xprevious = x;
        s->y = s->yprevious = y;
    }
};

TEST_F(Turns14Test, HooksSetSoulBoardAndSpeech) {
    const struct {
        int turn;
        const char* soul;
        double soul_y, up, down, left, right;
        std::vector<const char*> faces;  // "{vesk N}" of each page, "" for none
    } cases[] = {
        {1, "battle_soul_blue_down", 53, 65, 65, 65, 65, {"{vesk 3}", "", "{vesk 5}"}},
        {2, "battle_soul_blue_down", 53, 65, 65, 80, 80, {"", "", "", ""}},
        {3, "battle_soul_red", 0, 65, 65, 65, 65,
         {"", "", "", "", "", "", "", "", "{vesk 2}", "{vesk 3}", "{vesk 3}"}},
        {4, "battle_soul_red", 0, 65, 65, 65, 65, {"", "{vesk 5}", "", "{vesk 3}"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.turn);
        start_turn(c.turn);
        EXPECT_EQ(bw::TypeRegistry::get().find(turn()->object_index)->name, "battle_turn_" + std::to_string(c.turn));
        EXPECT_EQ(Battle_Soul()->object_index, bw::TypeRegistry::get().find(c.soul)->id);
        EXPECT_EQ(Battle_GetTurnInfo(BATTLE_TURN_INFO_SOUL_Y), c.soul_y);
        EXPECT_EQ(Battle_GetTurnTime(), -1);
        EXPECT_EQ(bubble()->x, 420);
        EXPECT_EQ(bubble()->y, 100);

        std::string text = bubble()->text;
        ASSERT_EQ(text.rfind("{voice 2}{font 3}", 0), 0u);
        std::vector<std::string> pages;
        // Splits the speech at its page breaks. The mark "{pause}{clear}" is 14 characters long,
        // and the last page has none after it, so three marks give four pages. Page 1 still
        // carries the voice and font prefix, which is why faces are searched for and not compared
        // whole.
        for (size_t from = 0;;) {
            const size_t at = text.find("{pause}{clear}", from);
            pages.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
            if (at == std::string::npos) break;
            from = at + 14;
        }
        ASSERT_EQ(pages.size(), c.faces.size());
        for (size_t p = 0; p < pages.size(); ++p) {
            const bool has = pages[p].find("{vesk") != std::string::npos;
            // An empty entry means the page must hold no face tag at all, so a face added to a
            // plain page fails too.
            if (*c.faces[p]) EXPECT_NE(pages[p].find(c.faces[p]), std::string::npos) << "page " << p + 1;
            else EXPECT_FALSE(has) << "page " << p + 1;
        }

        frames(30);  // the resize takes 25 frames
        battle_board* b = Battle_Board();
        EXPECT_DOUBLE_EQ(b->up, c.up);
        EXPECT_DOUBLE_EQ(b->down, c.down);
        EXPECT_DOUBLE_EQ(b->left, c.left);
        EXPECT_DOUBLE_EQ(b->right, c.right);
    }
}

TEST_F(Turns14Test, CounterWaitsForEveryBubble) {
    start_turn(1);
    frames(60);
    EXPECT_EQ(turn()->time, 0);
    EXPECT_EQ(bw::instance_number<battle_bone_v>(), 0);
    close_speech();
    // Stopping at 29 shows that the first bones come exactly at 30 and that the 60 frames spent on
    // the speech did not count.
    run_to(29);
    EXPECT_EQ(bw::instance_number<battle_bone_v>(), 0);
    frame();
    EXPECT_EQ(bw::instance_number<battle_bone_v>(), 5);  // frame 30: three plus two

    // Any other bubble holds the timeline too.
    bw::instance_create<battle_dialog_enemy>(420, 100, -700)->text = "...";
    frames(20);
    EXPECT_EQ(turn()->time, 30);
    close_speech();
    frame();
    EXPECT_EQ(turn()->time, 31);
}

TEST_F(Turns14Test, Turn1StormFiresEveryTwentyFramesFrom290To570) {
    start_and_run_to(1, 281);
    std::set<int> seen;
    std::vector<int> storm_frames;
    while (turn()->time < 640) {
        frame();
        bool fresh = false;
        bw::with_each<battle_bone_v>([&](battle_bone_v* b) {
            // Size 115 and orange pick out the storm's bones, and the set of seen ids makes each
            // count just in the frame it first appears.
            if (b->size == 115 && b->mode == BATTLE_BONE_MODE_ORANGE && seen.insert(b->id).second) fresh = true;
        });
        if (fresh) storm_frames.push_back(int(turn()->time));
    }
    std::vector<int> expected;
    // Fifteen volleys: 290, 310 and so on to 570. Watching on to 640 would also catch a volley too
    // many.
    for (int f = 290; f <= 570; f += 20) expected.push_back(f);
    EXPECT_EQ(storm_frames, expected);
}

TEST_F(Turns14Test, Turn1WallsSwallowTheBonesBetweenThem) {
    start_and_run_to(1, 680);
    int runners = 0;
    bw::with_each<battle_bone_v>([&](battle_bone_v* b) { runners += b->cone == 2; });
    EXPECT_EQ(runners, 2);
    EXPECT_EQ(bw::instance_number<battle_board_fk>(), 4);
    // Started at 680, the 20 frames end at 700; the check leaves two more.
    run_to(702);  // 60 pixels at 3 per frame take 20 frames
    runners = 0;
    bw::with_each<battle_bone_v>([&](battle_bone_v* b) { runners += b->cone == 2; });
    EXPECT_EQ(runners, 0);
}

TEST_F(Turns14Test, Turn2LaunchesOnlyRisenFloorBonesAndReplantsThem) {
    start_and_run_to(2, 75);  // odd groups have risen, even groups are still rising
    auto* t = static_cast<battle_turn_2*>(turn());
    EXPECT_EQ(boss_bones().size(), 13u);
    EXPECT_EQ(bw::instance_number<battle_plate_purple>(), 1);
    // Group 2 is still rising at 75, so its launch is refused, while group 1 has risen and may go.
    EXPECT_FALSE(t->launch(2));
    ASSERT_TRUE(t->launch(1));

    vesk_bone* launched = nullptr;
    vesk_bone* fresh = nullptr;
    for (vesk_bone* b : boss_bones()) {
        // A launched bone is told by its id2 of -20, and its replacement by the old group number
        // with a scale of 1, planted at x 332.
        if (b->id2 == -20) launched = b;
        if (b->id2 == 1 && b->image_yscale == 1) fresh = b;
    }
    ASSERT_NE(launched, nullptr);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->x, 320 + 12);
    EXPECT_EQ(fresh->y, 405);
    EXPECT_FALSE(t->launch(1)) << "the replacement has not risen yet";

    const int id = fresh->id;
    // The replacement waits before it rises: its scale is still 1 at counter 174 and has reached
    // the full 2.3 by 210. It is found by id, and the assertions confirm that it was not removed
    // meanwhile.
    run_to(75 + 99);
    ASSERT_NE(bw::rt().find(id), nullptr);
    EXPECT_EQ(static_cast<vesk_bone*>(bw::rt().find(id))->image_yscale, 1);
    run_to(75 + 135);
    ASSERT_NE(bw::rt().find(id), nullptr);
    EXPECT_NEAR(static_cast<vesk_bone*>(bw::rt().find(id))->image_yscale, 2.3, 1e-9);
}

TEST_F(Turns14Test, Turn3ThreeRotationsComeBackToTheStartTurnedOnce) {
    start_and_run_to(3, 189);
    struct Pose { double x, y, angle; };
    std::map<int, Pose> before;
    // Poses are stored by bone id, so each bone is later compared with itself and not with
    // whichever bone took its place.
    for (vesk_bone* b : boss_bones()) before[b->id] = {b->x, b->y, b->image_angle};
    ASSERT_EQ(before.size(), 22u);
    run_to(190);
    // The first turn is a quarter: the left column now lies along the bottom, in the same order.
    for (vesk_bone* b : boss_bones()) {
        const Pose& p = before[b->id];
        if (p.x != 260) continue;
        // The left column at x 260 moves to y 380, and its id2 now sets x: the bone with id2 3
        // belongs at 296.
        EXPECT_NEAR(b->y, 380, 1) << b->id2;
        EXPECT_NEAR(b->x, 260 + 12 * b->id2, 1) << b->id2;
    }
    run_to(540);
    for (vesk_bone* b : boss_bones()) {
        const Pose& p = before[b->id];
        EXPECT_NEAR(b->x, p.x, 3) << b->id2;
        EXPECT_NEAR(b->y, p.y, 3) << b->id2;
        // The angle is not wrapped, so a full turn reads as 360 more, while a bone that never
        // turned would give 0.
        EXPECT_NEAR(b->image_angle - p.angle, 360, 1e-9);
    }
}

TEST_F(Turns14Test, Turn4AimsAtTheSoulAndRebuildsTheWalls) {
    start_and_run_to(4, 259);
    // The soul is placed one frame before the cannon appears, so the aim must come from this
    // position.
    put_soul(300, 340);
    auto cannons_at = [](double tx) {
        std::vector<vesk_cannon1*> out;
        bw::with_each<vesk_cannon1>([&](vesk_cannon1* c) {
            // The age limit leaves out cannons made earlier at the same x, which may have aimed at
            // another soul position.
            if (c->xx == tx && c->time <= 1) out.push_back(c);
        });
        return out;
    };
    run_to(260);
    auto aimed = cannons_at(490);
    ASSERT_EQ(aimed.size(), 1u);
    // The cannon's yy is held only to the range 100 to 150, so the expected direction is worked
    // out from the value it got.
    const double dir260 = turnkit::point_direction(490, aimed[0]->yy, 300, 340);
    EXPECT_NEAR(aimed[0]->jd, dir260 + 90, 1e-9);
    EXPECT_GE(aimed[0]->yy, 100);
    EXPECT_LE(aimed[0]->yy, 150);

    EXPECT_EQ(walls(), 4);
    put_soul(330, 300);
    run_to(310);
    EXPECT_EQ(walls(), 0);
    EXPECT_TRUE(boss_bones().empty());
    for (double tx : {150.0, 490.0}) {
        auto side = cannons_at(tx);
        ASSERT_EQ(side.size(), 1u) << tx;
        // This pair is turned 100 degrees from the line to the soul, where the cannon at 260 was
        // turned 90.
        EXPECT_NEAR(side[0]->jd, turnkit::point_direction(tx, side[0]->yy, 330, 300) + 100, 1e-9) << tx;
    }

    run_to(400);
    Battle_BoneWallDownAct(30, 40);  // no wall to act on
    // The call must neither fail nor bring a wall back while there are none.
    EXPECT_EQ(walls(), 0);
    EXPECT_NEAR(Battle_Board()->angle, 45, 1e-9);
    run_to(870);
    // By 870 the board is level again, all four walls are back and the lower one is locked.
    EXPECT_EQ(walls(), 4);
    bw::with_each<battle_bonewall_down>([](battle_bonewall_down* w) { EXPECT_EQ(w->lock, 1); });
    EXPECT_EQ(bw::instance_number<battle_board_fk>(), 0);
    EXPECT_NEAR(Battle_Board()->angle, 0, 1e-9);
}

TEST_F(Turns14Test, EveryTurnEndsItselfClearsItsBulletsAndSetsTheMenuText) {
    const struct {
        int turn, last;
        const char* menu;  // a word the menu text must hold, or "" when it keeps the previous one
    } cases[] = {{1, 800, ""}, {2, 1100, ""}, {3, 860, "雾"}, {4, 870, "骨"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.turn);
        start_and_run_to(c.turn, c.last);
        // In its last frame the turn has set ok but still exists under its old number; the battle
        // removes it and counts on in the next frame.
        EXPECT_EQ(turn()->ok, 1);
        EXPECT_EQ(Battle_GetTurnNumber(), c.turn);
        frame();
        EXPECT_EQ(turn(), nullptr);
        EXPECT_EQ(Battle_GetTurnNumber(), c.turn + 1);
        EXPECT_NE(Battle_GetState(), BATTLE_STATE_TURN);
        EXPECT_TRUE(boss_bones().empty());
        EXPECT_EQ(bw::instance_number<battle_bone_v>(), 0);
        // Bones and bullets go with the turn, but the four walls must be there for the next one,
        // including after turn 4, which took them down.
        EXPECT_EQ(walls(), 4);
        // Turns 1 and 2 leave the menu text as it was, so nothing is checked for them.
        if (*c.menu) {
            EXPECT_NE(Battle_Instance()->_menu_dialog.find(c.menu), std::string::npos);
        }
    }
}

}  // namespace
