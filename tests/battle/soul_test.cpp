// The souls: red movement against walls, the blue jump and fall, the soul switch, invincibility
// and the death check.
#include "support/battle_probe.h"

#include <cmath>

#include "battle/battle_board.h"
#include "battle/battle_bullet.h"
#include "battle/battle_soul.h"
#include "core/input_map.h"
#include "core/player.h"
#include "runtime/scripts.h"

namespace {

// A bullet that only counts its hits.
class counting_bullet : public battle_bullet {
public:
    // Shared by all instances and kept from one test to the next, so a test sets it to 0 before
    // counting.
    static inline int hits = 0;
    // The empty overrides switch off what battle_bullet does in these events, leaving hook 0 as
    // the one thing that has an effect.
    void on_create() override {}
    void on_begin_step() override {}
    void on_step() override {}
    void on_draw() override {}
    void on_user(int hook) override {
        if (hook == 0) ++hits;
    }
};
// Runs during static initialisation, so the type is known by the time a test creates one.
const bool bullet_registered = bw::register_type<counting_bullet, battle_bullet>("counting_bullet", nullptr);

// Runs the soul inside a real turn, moved by simulated keys. A key given to hold() stays down over
// later frames until release().
class SoulTest : public battle_probe::ProbeBattleTest {
protected:
    SoulTest() : ProbeBattleTest("soul") {}
    // A turn that lasts until ended, with the soul at the board centre.
    void enter_turn() {
        // Has to be in place before the battle is entered, because the turn is set up on the way
        // to BATTLE_STATE_TURN. The time of -1 keeps the turn from running out during long frame
        // counts.
        battle_probe::turn_setup() = [] { Battle_SetTurnInfo(BATTLE_TURN_INFO_TIME, -1); };
        enter_battle(BATTLE_STATE_TURN_PREPARATION);
        ASSERT_GE(run_until_state(BATTLE_STATE_TURN), 0);
    }
    battle_soul* soul() { return Battle_Soul(); }
};

TEST_F(SoulTest, RedSoulMovesAtItsSpeedAndStopsAtTheWall) {
    enter_turn();
    battle_soul* s = soul();
    const double x0 = s->x, y0 = s->y;
    frame(hold(bw::vk::right));
    EXPECT_NEAR(s->x - x0, 2, 1e-6);
    frame(hold(bw::vk::shift));  // CANCEL halves the speed
    // 2 from the first frame plus 1 at half speed.
    EXPECT_NEAR(s->x - x0, 3, 1e-6);
    frame(release(bw::vk::shift));
    frame(hold(bw::vk::up));  // diagonal: both axes at full speed
    EXPECT_NEAR(s->y - y0, -2, 1e-6);
    frames(200);
    // Flush against the top and right walls, never inside.
    EXPECT_NEAR(s->y, 255 + 8, 0.11);
    // The soul's centre stops 8 pixels short of the wall: 603 - 8 = 595 here, and 255 + 8 = 263 at
    // the top.
    EXPECT_NEAR(s->x, 603 - 8, 0.11);
    EXPECT_FALSE(battle_soul::wall_at(s->x + 7.9, s->y));
}

TEST_F(SoulTest, BlueSoulJumpsRisesAndFalls) {
    enter_turn();
    ASSERT_EQ(Battle_SetSoul(bw::type_id<battle_soul_blue_down>()), 1);
    auto* s = static_cast<battle_soul_blue_down*>(soul());
    EXPECT_EQ(bw::Globals::get().get_value("heartmode").to_string(), "bluedown");
    frames(120);  // settle on the floor
    const double floor_y = s->y;
    // The floor is at 385, so the centre settles near 377.
    EXPECT_NEAR(floor_y + 8, 385, 1.0);

    frame(hold(bw::vk::up));
    EXPECT_NEAR(floor_y - s->y, 5.5, 0.02);
    double top = s->y;
    for (int i = 0; i < 40; ++i) {
        frame();
        // y grows downwards, so the smallest y is the top of the jump. Up is still held, which
        // gives the full height of about 78.
        top = std::min(top, s->y);
    }
    EXPECT_NEAR(floor_y - top, 78.4, 0.1);

    // Releasing mid-rise stops the rise at once; the fall then starts softly.
    frame(release(bw::vk::up));
    // Lets the soul land again, as the second jump has to start from the floor.
    frames(120);
    frame(hold(bw::vk::up));
    frame();
    frame(release(bw::vk::up));
    EXPECT_DOUBLE_EQ(s->_move, 0);
    // The first four frames add 0.0025 each; the fifth adds 0.15 and reaches 0.16.
    const double soft[] = {0.0025, 0.005, 0.0075, 0.01, 0.16};
    for (double want : soft) {
        frame();
        EXPECT_NEAR(s->_move, want, 1e-9);
    }
}

TEST_F(SoulTest, SwitchingKeepsThePlaceAndRefusesNonSouls) {
    enter_turn();
    soul()->x = 300;
    soul()->y = 310;
    // Set to a running value so that the 0 below shows that the switch clears it.
    _inv = 40;
    EXPECT_EQ(Battle_SetSoul(bw::type_id<battle_soul_blue_left>()), 1);
    EXPECT_EQ(bw::instance_number<battle_soul>(), 1);
    EXPECT_DOUBLE_EQ(soul()->x, 300);
    EXPECT_DOUBLE_EQ(soul()->y, 310);
    EXPECT_DOUBLE_EQ(soul()->image_angle, -90);
    EXPECT_EQ(_inv, 0);
    const int before = soul()->id;
    // A soul is chosen by type id: the id of the live soul instance is refused, and so are a type
    // that is not a soul and -1. A refusal leaves the same instance in place.
    EXPECT_EQ(Battle_SetSoul(soul()->id), 0);
    EXPECT_EQ(Battle_SetSoul(bw::type_id<battle_turn>()), 0);
    EXPECT_EQ(Battle_SetSoul(-1), 0);
    EXPECT_EQ(soul()->id, before);
}

TEST_F(SoulTest, HitsCountOnlyOutsideInvincibility) {
    enter_turn();
    counting_bullet::hits = 0;
    auto* b = bw::instance_create<counting_bullet>(0, 0);
    EXPECT_EQ(Battle_CallSoulEventBulletCollision(b), 1);
    EXPECT_EQ(counting_bullet::hits, 1);
    // The bullet's hook does nothing but count, so invincibility has to be started separately
    // through the hurt event.
    Battle_CallSoulEventHurt();
    const double inv = Player_GetInvTotal();
    EXPECT_EQ(_inv, inv);
    Battle_CallSoulEventBulletCollision(b);
    EXPECT_EQ(counting_bullet::hits, 1);
    // _inv drops by one a frame, so it reaches 0 after exactly its starting number of frames.
    frames(int(inv));
    EXPECT_EQ(_inv, 0);
    Battle_CallSoulEventBulletCollision(b);
    EXPECT_EQ(counting_bullet::hits, 2);
    // Only bullets may call.
    EXPECT_EQ(Battle_CallSoulEventBulletCollision(soul()), 0);
}

TEST_F(SoulTest, NoHpLeadsToTheGameOverRoomWithTheSoulsPlace) {
    enter_turn();
    soul()->x = 111;
    soul()->y = 222;
    Flag_Set(FLAG_TYPE_STATIC, FLAG_STATIC_HP, 0);
    frames(2);
    EXPECT_EQ(bw::rt().room(), bw::rt().room_find("room_gameover"));
    // These are the two flags the game-over screen reads its position from.
    EXPECT_EQ(Flag_Get(FLAG_TYPE_TEMP, FLAG_TEMP_GAMEOVER_SOUL_X).num(), 111);
    EXPECT_EQ(Flag_Get(FLAG_TYPE_TEMP, FLAG_TEMP_GAMEOVER_SOUL_Y).num(), 222);
}

}  // namespace
