// The boss's shared bullets and effects, on the real battle screen.
#include "support/boss_fixture.h"

#include "battle/battle_soul.h"
#include "boss/boss_bullets.h"
#include "boss/mechanics.h"
#include "core/player.h"

namespace {

using bwtest::BossTest;

// Places single bullets on or beside the soul's proxy and checks the damage, motion and removal
// that follow. Each test starts inside a battle with 150 HP and with kr and _inv at 0, so a hit
// shows as a plain difference. The proxy is a separate instance from the soul, so a test that
// moves the soul by hand has to bring the proxy along.
class BossBulletsTest : public BossTest {
protected:
    BossBulletsTest() : BossTest("boss_bullets") {}
    void SetUp() override {
        BossTest::SetUp();
        enter_battle();
        frame();
        // Set after the battle has been entered and stepped, so that nothing done on the way in
        // changes the starting values.
        Player_SetHpMax(150);
        Player_SetHp(150);
        kr = 0;
        _inv = 0;
    }
    static battle_pdd* proxy() { return bw::instance_first<battle_pdd>(); }
};

TEST_F(BossBulletsTest, TheStrikeMarkHitsOnlyWhereTheSoulIsAtItsBeat) {
    for (bool over_soul : {false, true}) {
        Player_SetHp(150);
        kr = 0;
        // 200 pixels to the side is a clear miss. That case runs first, so no earlier hit can
        // affect the second one.
        const double x = over_soul ? proxy()->x : proxy()->x + 200;
        auto* q = bw::instance_create<battle_qt>(x, proxy()->y);
        frames(50);
        EXPECT_EQ(Player_GetHp(), 150) << "before its beat";
        frame();
        EXPECT_EQ(q->image_index, 2);
        // The beat falls on frame 51 and takes 30: 150 - 30 = 120.
        EXPECT_EQ(Player_GetHp(), over_soul ? 120 : 150);
        EXPECT_EQ(kr, over_soul ? 30 : 0);
        bw::instance_destroy(q);
    }
}

TEST_F(BossBulletsTest, TheTridentWarnsThenDashes) {
    auto* t = bw::instance_create<battle_3cj>(100, 100);
    t->image_angle = 0;
    frames(59);
    EXPECT_EQ(t->x, 100);
    frames(21);
    // At angle 0 the dash goes right: 150 pixels from x 100, finished and at rest by frame 80.
    EXPECT_NEAR(t->x, 250, 1e-6);
    EXPECT_EQ(t->speed(), 0);
    EXPECT_EQ(t->dh, -1);
}

TEST_F(BossBulletsTest, TheTridentHurtsAlreadyDuringItsWarning) {
    bw::instance_create<battle_3cj>(proxy()->x, proxy()->y);
    frame();
    EXPECT_LT(Player_GetHp(), 150);
    EXPECT_GT(_inv, 0);
}

TEST_F(BossBulletsTest, OpaqueRainHoldsTheGaugeAndNeverHurts) {
    // Opaque drops end at y 280, above the menu's soul: bring the soul up into the rain.
    Battle_Soul()->x = 320;
    Battle_Soul()->y = 250;
    // No frame runs between moving the soul and placing the drop, so the proxy is brought up by
    // hand.
    proxy()->follow_soul();
    auto* d = bw::instance_create<battle_xy2>(proxy()->x, proxy()->y);
    d->image_alpha = 1;
    // Without fall speed the drop stays on the proxy for the frame being checked.
    d->set_vspeed(0);
    bw::instance_first<battle_dravik>()->lqsj = 0;
    frame();
    EXPECT_GE(bw::instance_first<battle_dravik>()->lqsj, 29);  // the gauge may count down once after the drop
    EXPECT_EQ(Player_GetHp(), 150);
    // One pixel past the limit of 280 is enough to remove it.
    d->y = 281;
    frame();
    EXPECT_EQ(bw::instance_number<battle_xy2>(), 0);
}

TEST_F(BossBulletsTest, RainFallsInBursts) {
    // Drops already on screen would spoil the counts.
    bw::instance_destroy_all(bw::type_id<battle_xy2>());
    auto* r = bw::instance_create<battle_xy>(0, 0);
    r->a = 3;
    r->b = 10;
    frame();
    EXPECT_EQ(bw::instance_number<battle_xy2>(), 3);
    frames(10);
    // The second burst comes ten frames after the first: 3 + 3 = 6, with none gone yet.
    EXPECT_EQ(bw::instance_number<battle_xy2>(), 6);
}

TEST_F(BossBulletsTest, APlatformLeavesWithTheTurn) {
    // The platform is created with no turn left, so its first frame has to remove it.
    bw::instance_destroy_all(bw::TypeRegistry::get().find("battle_turn")->id);
    bw::instance_create<battle_plate_green>(320, 300);
    frame();
    EXPECT_EQ(bw::instance_number<battle_plate_green>(), 0);
}

}  // namespace
