// Beam cannons: when they fire, which way they turn, how they recoil, and the beam's hurt window.
#include <gtest/gtest.h>

#include <cmath>

#include "support/battle_fixture.h"

#include "boss/cannon.h"

namespace {

// Follows a beam cannon from its approach to its shot, and the beam from opening to fading.
// vesk_cannon_make starts a vesk_cannon1 that flies and turns to its target, then creates a
// vesk_cannon2 as the beam and recoils out of the room. The timing tests count from the first
// approach frame. The last test creates a beam without a cannon, to measure its hurt window alone.
class CannonTest : public bwtest::ArenaTest {
protected:
    CannonTest() : ArenaTest("cannon") {}
    void SetUp() override {
        bwtest::load_sprites({"spr_vesk_cannon"});
        ArenaTest::SetUp();
    }
    // Null until a cannon has fired, which the timing test uses as proof that no shot came early.
    static vesk_cannon2* beam() { return bw::instance_first<vesk_cannon2>(); }
};

TEST_F(CannonTest, FiresFiftyFramesPlusItsDelayAfterTheFirstApproach) {
    for (const double delay : {0.0, 120.0}) {
        vesk_cannon1* c = vesk_cannon_make(100, 100, 0, 320, 200, 0, delay, 2, 2, 25);
        frame();  // the first approach step
        EXPECT_NE(c->x, 100) << "delay " << delay;
        // With the frame above this makes 50 + delay in all, the last one without a shot. A delay
        // of 120 gives 170 quiet frames and a shot on frame 171.
        frames(int(50 + delay) - 1);
        EXPECT_EQ(c->rc, 0) << "delay " << delay;
        EXPECT_EQ(beam(), nullptr);
        frame();
        EXPECT_EQ(c->rc, 1) << "delay " << delay;
        ASSERT_NE(beam(), nullptr);
        // Clears the cannon and its beam so that beam() finds nothing left over in the next round.
        bw::instance_destroy_all(bw::type_id<vesk_cannon1>());
        bw::instance_destroy_all(bw::type_id<vesk_cannon2>());
    }
}

TEST_F(CannonTest, TurnsByPlainDifferenceWithoutWrapping) {
    struct Case { double start, target; };
    // 180 and -180 are the same heading, but each must reach 0 through its own side, by 90 or by
    // -90.
    for (const Case k : {Case{180, 0}, Case{-180, 0}}) {
        vesk_cannon1* c = vesk_cannon_make(320, 100, k.start, 320, 100, k.target, 0, 1, 1, 25);
        bool passed_quarter = false;
        double last = k.start;
        for (int f = 0; f < 40; ++f) {
            frame();
            EXPECT_LE(std::abs(c->image_angle), std::abs(last));
            // The product stays at or above 0 while the angle keeps the sign of its start; 0
            // itself is allowed as the target.
            EXPECT_GE(c->image_angle * k.start, 0) << "turned past the target from " << k.start;
            if (std::abs(c->image_angle) < 90) passed_quarter = true;
            last = c->image_angle;
        }
        EXPECT_TRUE(passed_quarter);
        bw::instance_destroy(c);
    }
}

TEST_F(CannonTest, ShotSnapsOpensAndRecoilsAgainstItsFacing) {
    vesk_cannon1* c = vesk_cannon_make(0, 0, 90, 320, 150, 0, 0, 2, 3, 25);
    frames(51);
    ASSERT_EQ(c->rc, 1);
    // Compared exactly: the shot puts the cannon right on its target, with no remainder from the
    // gradual approach.
    EXPECT_EQ(c->x, 320);
    EXPECT_EQ(c->image_angle, 0);
    EXPECT_EQ(c->image_index, 1);
    vesk_cannon2* b = beam();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->depth, c->depth + 1);
    EXPECT_EQ(b->x2, 2);
    EXPECT_EQ(b->cxtime, 25);
    EXPECT_EQ(b->image_angle, 0);
    // Image angle 0 faces down the screen, which is direction 270.
    EXPECT_DOUBLE_EQ(b->direction(), 270);
    frames(5);
    EXPECT_EQ(c->image_index, 2);
    frames(5);
    EXPECT_EQ(c->image_index, 3);
    EXPECT_LT(c->y, 150) << "facing down, the recoil carries it up";
    // Speed is measured along the facing, so a negative value while facing down moves the cannon
    // up.
    EXPECT_LT(c->speed(), -3);
}

// Once fired and flown out of the room a cannon is removed; before its shot it may wait outside.
TEST_F(CannonTest, AFiredCannonIsRemovedOnceItHasLeftTheRoom) {
    vesk_cannon1* c = vesk_cannon_make(0, -50, 180, 320, 100, 0, 0, 2, 2, 25);
    const int id = c->id;
    frames(30);
    EXPECT_TRUE(bw::instance_exists(id)) << "removed before its shot";
    // 30 + 21 = 51 frames, the frame of the shot with no delay.
    frames(21);
    ASSERT_EQ(c->rc, 1);
    int frames_to_leave = 0;
    // Existence is checked by id before c is read, because the cannon is freed when it leaves. The
    // cap of 120 ends the loop if it never does.
    while (bw::instance_exists(id) && frames_to_leave < 120) {
        EXPECT_GT(c->y, -60) << "still there well outside the room";
        frame();
        ++frames_to_leave;
    }
    EXPECT_FALSE(bw::instance_exists(id));
    EXPECT_GT(frames_to_leave, 10) << "removed while still on screen";
}

TEST_F(CannonTest, BeamHurtsWhileWideAndUntilItsAlphaDropsToPointEight) {
    enter_turn();
    place_soul(320, 320);
    vesk_cannon2* b = bw::instance_create<vesk_cannon2>(320, 200, -999);
    b->cxtime = 25;
    b->x2 = 1;
    b->image_xscale = 0;
    b->set_direction(270);
    const int beam = b->id;  // the beam is freed once it ends: keep its id, not the pointer
    int hurt = 0, last_hurt = -1, age = 0;
    for (; age < 60 && bw::instance_exists(beam); ++age) {
        // Cleared before each frame so that every frame of contact costs HP, not just the first.
        _inv = 0;
        const double before = hp();
        // Read before the frame, since the beam may be gone after it.
        const double alpha = b->image_alpha;
        frame();
        if (hp() < before) {
            ++hurt;
            last_hurt = age;
            EXPECT_GT(alpha, 0.8);
        }
    }
    EXPECT_EQ(hurt, 28) << "25 wide frames after the first and 3 fading ones";
    // Age 0 does not hurt, so 28 hits in a row cover ages 1 to 28.
    EXPECT_EQ(last_hurt, 28);
    EXPECT_EQ(age, 45) << "it fades for 20 frames after its 25";
}

}  // namespace
