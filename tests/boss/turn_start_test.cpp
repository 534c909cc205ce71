// The opening: it waits for the boss's speech, pulls the soul into the circle, closes the ring
// group by group, colours the bones at random and ends the turn itself.
#include <gtest/gtest.h>

#include <set>

#include "support/battle_fixture.h"
#include "support/boss_fixture.h"

#include "battle/battle_enemy.h"
#include "boss/effects.h"
#include "boss/turn_start.h"

namespace {

// Tests here make the turn directly and set its counter one frame before the row they check, so a
// late row needs no run through the whole opening.
class OpeningTest : public bwtest::ArenaTest {
protected:
    OpeningTest() : ArenaTest("opening") {}
    void SetUp() override {
        bwtest::load_sprites({"spr_bone", "spr_hei", "spr_fk"});
        ArenaTest::SetUp();
    }
    battle_turn_start* turn_at(double time) {
        battle_turn_start* t = bw::instance_create<battle_turn_start>(0, 0);
        t->time = time;
        return t;
    }
    static bool bubble() { return bw::instance_exists(bw::type_id<battle_dialog_enemy>()); }
    static void close_bubbles() { bw::instance_destroy_all(bw::type_id<battle_dialog_enemy>()); }
};

// The expected points fit a circle of radius 65 around (320, 320): 450 is pulled in to 320 + 65 =
// 385, and the diagonal case lands at 320 + 65 * cos 45°, about 365.96, which must come out as the
// whole number 366.
TEST_F(OpeningTest, SoulOutsideTheCircleIsPutOnItsEdge) {
    struct Case { double x, y, want_x, want_y; };
    const Case cases[] = {
        {450, 320, 385, 320},  // right of the circle
        {320, 100, 320, 255},  // above it
        {420, 420, 366, 366},  // diagonally out
        {330, 340, 330, 340},  // inside: stays
    };
    for (const Case& c : cases) {
        place_soul(c.x, c.y);
        battle_turn_start* t = turn_at(0);
        // Calling the row directly, with no frame run, leaves nothing else a chance to move the
        // soul between its placement and the check.
        t->at_frame(1);
        EXPECT_EQ(Battle_Soul()->x, c.want_x) << c.x << "," << c.y;
        EXPECT_EQ(Battle_Soul()->y, c.want_y) << c.x << "," << c.y;
        bw::instance_destroy(t);
        bw::instance_destroy_all(bw::type_id<battle_board_yuan>());
        bw::instance_destroy_all(bw::type_id<hei>());
    }
}

TEST_F(OpeningTest, SpeechesHoldTheCounterWithoutRepeatingTheirFrame) {
    for (const double opens : {19.0, 999.0}) {
        battle_turn_start* t = turn_at(opens);
        frame();
        ASSERT_TRUE(bubble()) << opens;
        // One frame takes the counter from 19 to 21: it reaches the speech's row at 20 and already
        // stands past it while the bubble is open. Closing the bubble then leads to 22, not back
        // to 20, so no second bubble appears.
        EXPECT_EQ(t->time, opens + 2);
        frames(10);
        EXPECT_EQ(t->time, opens + 2);
        EXPECT_EQ(bw::instance_number<battle_dialog_enemy>(), 1);
        close_bubbles();
        frame();
        EXPECT_EQ(t->time, opens + 3);
        EXPECT_FALSE(bubble());
        bw::instance_destroy(t);
    }
}

TEST_F(OpeningTest, RingClosesGroupByGroupFiveFramesApart) {
    battle_turn_start* t = turn_at(29);
    frame();
    ASSERT_EQ(bw::instance_number<vesk_bone>(), 24);
    // Gives the radius of the last bone visited in the group, or -1 for a group without bones,
    // which fails both checks below.
    auto radius_of = [](double group) {
        double r = -1;
        bw::with_each<vesk_bone>([&](vesk_bone* b) {
            if (b->id2 == group) r = b->xfw;
        });
        return r;
    };
    for (int g = 0; g <= 5; ++g) {
        while (t->time < 30 + 5 * g + 41) frame();
        // Group g is checked at 71 + 5 * g, so group 0 at 71 and group 5 at 96. Group 0 closes to
        // 70, the others stop at 95, and the next group must still be further out at that moment.
        EXPECT_DOUBLE_EQ(radius_of(g), g == 0 ? 70 : 95) << "group " << g;
        if (g < 5) {
            EXPECT_GT(radius_of(g + 1), 95) << "group " << g + 1 << " closes later";
        }
    }
}

TEST_F(OpeningTest, BonesTurnBlueOrOrangeAtRandomAtFrame860) {
    // Sixteen bones make it very unlikely that all get one colour: with even odds, about one run
    // in 32768. Odd k gets id2 10 and direction 45, even k gets -10 and 215.
    for (int k = 0; k < 16; ++k) bw::instance_create<vesk_bone>(100 + 10 * k, 100)->id2 = k % 2 ? 10 : -10;
    turn_at(859);
    frame();
    std::set<double> rules;
    bw::with_each<vesk_bone>([&](vesk_bone* b) {
        rules.insert(b->mode2);
        EXPECT_DOUBLE_EQ(b->direction(), b->id2 == 10 ? 45 : 360 - 145);
        EXPECT_TRUE(Anim_IsExists(b->id, "speed"));
    });
    EXPECT_EQ(rules, (std::set<double>{VESK_BONE_BLUE, VESK_BONE_ORANGE}));
}

TEST_F(OpeningTest, EndsTheTurnTheFrameAfter1020) {
    enter_turn();
    bw::instance_create<battle_board_yuan>(320, 320);
    battle_turn_start* t = turn_at(1019);
    // The id is kept because the turn is gone after the second frame, when its pointer may no
    // longer be used.
    const int id = t->id;
    frame();
    EXPECT_EQ(t->ok, 1);
    EXPECT_FALSE(bw::instance_exists(bw::type_id<battle_board_yuan>()));
    EXPECT_EQ(Battle_GetState(), BATTLE_STATE_TURN);
    frame();
    EXPECT_NE(Battle_GetState(), BATTLE_STATE_TURN);
    EXPECT_FALSE(bw::instance_exists(id)) << "the turn-end hook removes the turn";
}

class OpeningBattleTest : public bwtest::BossTest {
protected:
    OpeningBattleTest() : BossTest("opening_battle") {}
};

TEST_F(OpeningBattleTest, TimelineWaitsForTheOpeningSpeech) {
    enter_battle();
    battle_turn_start* t = nullptr;
    // The turn is looked up again after each frame, and the wait stops once both it and a bubble
    // exist, or after 200 frames.
    for (int f = 0; f < 200 && !(t && bw::instance_exists(bw::type_id<battle_dialog_enemy>())); ++f) {
        frame();
        t = bw::instance_first<battle_turn_start>();
    }
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(bw::instance_exists(bw::type_id<battle_dialog_enemy>()));
    frames(120);
    EXPECT_EQ(t->time, 0);
    EXPECT_FALSE(bw::instance_exists(bw::type_id<battle_board_yuan>()));
    bw::instance_destroy_all(bw::type_id<battle_dialog_enemy>());
    frame();
    EXPECT_EQ(t->time, 1);
    EXPECT_TRUE(bw::instance_exists(bw::type_id<battle_board_yuan>()));
    EXPECT_TRUE(bw::instance_exists(bw::type_id<hei>()));
}

}  // namespace
