// Fight-wide rules: the KR meter, the composure gauge with its HP drain, developer mode.
#include <cmath>
#include <utility>

#include "support/boss_fixture.h"

#include "boss/mechanics.h"
#include "core/player.h"
#include "gfx/image.h"
#include "runtime/runtime.h"

namespace {

using bwtest::BossTest;

// The meter and gauge need no battle: they run wherever they are created.
class MechanicsTest : public BossTest {
protected:
    MechanicsTest() : BossTest("mechanics") {}
    void SetUp() override {
        BossTest::SetUp();
        Player_SetHpMax(150);
        Player_SetHp(150);
        kr = 0;
    }
    static double shown_hp() { return std::ceil(Player_GetHp() + kr - 1e-9); }
    static battle_dravik* gauge() { return bw::instance_first<battle_dravik>(); }
    static battle_dravik* make_gauge() { return bw::instance_create<battle_dravik>(60, 215); }
};

TEST_F(MechanicsTest, HitsGoThroughTheMeter) {
    bw::instance_create<battle_kr>(0, 0);
    const struct {
        double hp, kr, damage, hp_after, kr_after;
    } cases[] = {
        {150, 0, 1, 149, 1},  // comfortably high: HP falls at once, the meter holds the difference
        {11, 5, 1, 11, 4},    // low: the meter pays
        {11, 1, 1, 10, 1},    // the meter cannot cover it: HP pays
        {40, 0, 30, 40, 0},   // a strike that would bring HP within 10 is paid from HP
    };
    for (const auto& c : cases) {
        Player_SetHp(c.hp);
        kr = c.kr;
        Player_Hurt(c.damage);
        EXPECT_EQ(Player_GetHp(), c.hp_after == 40 ? 10 : c.hp_after) << c.hp << "/" << c.kr;
        EXPECT_NEAR(kr, c.kr_after, 1e-9) << c.hp << "/" << c.kr;
    }
    bw::instance_destroy_all(bw::type_id<battle_kr>());
    Player_SetHp(150);
    kr = 0;
    Player_Hurt(1);
    EXPECT_EQ(Player_GetHp(), 149);
    EXPECT_EQ(kr, 0);
}

TEST_F(MechanicsTest, TheShownHpRunsDownAtThreePerSecond) {
    bw::instance_create<battle_kr>(0, 0);
    Player_Hurt(1);
    EXPECT_EQ(shown_hp(), 150);
    int frames = 0;
    while (shown_hp() == 150 && frames < 100) {
        frame();
        ++frames;
    }
    EXPECT_GE(frames, 19);
    EXPECT_LE(frames, 21);
    EXPECT_EQ(shown_hp(), 149);
    EXPECT_EQ(kr, 0);
}

TEST_F(MechanicsTest, TheMeterNeverShowsMoreThanFullOrLingersAtFull) {
    bw::instance_create<battle_kr>(0, 0);
    Player_SetHp(140);
    kr = 30;
    frame();
    EXPECT_NEAR(kr, 10, 1e-9);
    Player_SetHp(150);
    kr = 5;
    frame();
    EXPECT_EQ(kr, 0);
}

TEST_F(MechanicsTest, FiftyQuickHitsRaiseTheLevelAndStartTheDrain) {
    make_gauge();
    frame();
    for (int i = 0; i < 50; ++i) {
        Player_Hurt(1);
        frame();
    }
    EXPECT_EQ(dravikLV, 1);
    EXPECT_EQ(dravik, 100);
    const double hp = Player_GetHp();
    frame();
    EXPECT_EQ(Player_GetHp(), hp - 1);  // the drain's first beat comes one frame after the rise
    // Without further hits the level falls when the cooldown ends, before the next beat.
    frames(200);
    EXPECT_EQ(dravikLV, 0);
    EXPECT_EQ(Player_GetHp(), hp - 1);
}

TEST_F(MechanicsTest, CalmReturnsOnceTheCooldownRunsOut) {
    make_gauge();
    frame();
    dravikLV = 1;
    dravik = 100;
    gauge()->lqsj = 60;
    frames(59);
    EXPECT_EQ(dravikLV, 1);
    frame();
    EXPECT_EQ(dravikLV, 0);
    EXPECT_EQ(dravik, 10);
}

TEST_F(MechanicsTest, AtTheWorstLevelEmptyingRaisesNothing) {
    make_gauge();
    frame();
    dravikLV = 3;
    dravik = 1;
    gauge()->lqsj = 60;
    Player_Hurt(1);
    frame();
    EXPECT_EQ(dravikLV, 3);
    EXPECT_EQ(dravik, 0);
}

TEST_F(MechanicsTest, DrainBeatsFollowTheLevel) {
    const struct {
        double level;
        int period;
    } cases[] = {{1, 120}, {2, 120}, {3, 60}};
    for (const auto& c : cases) {
        bw::instance_destroy_all(bw::type_id<battle_dravik>());
        battle_dravik* g = make_gauge();
        frame();  // the creation beat at level 0 does nothing
        dravikLV = c.level;
        dravik = 50;
        g->lqsj = 100000;  // keep the level from falling
        g->alarm[0] = 1;
        Player_SetHp(150);
        frames(1 + 3 * c.period);
        EXPECT_EQ(Player_GetHp(), 146) << c.level;
        EXPECT_EQ(kr, 0) << c.level;
    }
}

TEST_F(MechanicsTest, RecoveryByDifficultyStopsFromTurnSeven) {
    const struct {
        double nd, turn, rate;
    } cases[] = {{0, 0, 0.2}, {1, 3, 0.1}, {2, 6, 0.05}, {0, 7, 0}, {1, 8, 0}, {2, 7, 0}};
    for (const auto& c : cases) EXPECT_EQ(Dravik_RecoveryRate(c.nd, c.turn), c.rate) << c.nd << " " << c.turn;

    // From 10, a calm gauge at difficulty 0 is full again after 450 frames.
    nd = 0;
    make_gauge();
    frame();
    dravik = 10;
    frames(449);
    EXPECT_LT(dravik, 100);
    frames(2);
    EXPECT_EQ(dravik, 100);
}

TEST_F(MechanicsTest, TheShownGaugeAndLevelEaseTowardTheRealOnes) {
    make_gauge();
    frames(200);
    EXPECT_NEAR(gauge()->dravik2, 100, 0.01);
    dravikLV = 2;
    gauge()->lqsj = 1000;
    frames(100);
    EXPECT_NEAR(gauge()->tmd, 2, 0.01);
}

// The overlays are made ahead (a worker, or the browser a few rows a frame) and are whole on the
// first frame that shows them: a dark edge and red veins at the worst level, a clear middle.
TEST_F(MechanicsTest, TheWorstLevelShowsBothOverlaysFromItsFirstFrame) {
    make_gauge();
    frame();
    dravikLV = 3;
    gauge()->lqsj = 1000;
    gauge()->tmd = 3;
    gauge()->jd = -0.05;  // no pulse: the overlays at their own size
    frame();
    const bw::gfx::Image& img = bw::rt().game_image();
    auto ch = [](uint32_t p, int sh) { return int((p >> sh) & 255); };
    for (auto [x, y] : {std::pair{2, 2}, std::pair{637, 477}, std::pair{2, 477}}) {
        const uint32_t p = img.at(x, y);
        EXPECT_GT(ch(p, 0), 0x40) << x << "," << y;   // red veins over the darkened corner
        EXPECT_LT(ch(p, 8), 0x20) << x << "," << y;
    }
    const uint32_t mid = img.at(320, 240);
    EXPECT_EQ(ch(mid, 0), ch(mid, 8));  // no red in the clear middle
}

TEST_F(MechanicsTest, DeveloperModeKeepsThePlayerAlive) {
    bw::instance_create<object134>(0, 0);
    EXPECT_EQ(debug, 0);
    Player_SetHp(20);
    dravikLV = 2;
    dravik = 5;
    press('B');
    EXPECT_EQ(debug, 1);
    EXPECT_EQ(Player_GetHp(), 150);
    EXPECT_EQ(dravikLV, 0);
    EXPECT_EQ(dravik, 100);
    const double speed = bw::rt().game_speed();
    press('J');
    EXPECT_EQ(bw::rt().game_speed(), speed + 10);
    press('K');
    press('K');
    EXPECT_EQ(bw::rt().game_speed(), speed - 10);
    press('B');
    EXPECT_EQ(debug, 0);
    Player_SetHp(20);
    press('J');
    frame();
    EXPECT_EQ(Player_GetHp(), 20);
    EXPECT_EQ(bw::rt().game_speed(), speed - 10);
}

}  // namespace
