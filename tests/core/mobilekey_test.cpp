// The touch overlay: zones, the pad's sectors, fresh presses for new fingers, releases.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/input_map.h"
#include "core/mobilekey.h"
#include "runtime/api.h"
#include "support/support.h"

namespace {

using bw::InputEvent;
using bw::InputKind;

// The second field is the key code, which a touch leaves at 0; the slot names the finger, so a
// lift must carry the same slot as its touch.
InputEvent touch(int slot, double x, double y) { return {InputKind::TouchDown, 0, slot, x, y}; }
InputEvent untouch(int slot) { return {InputKind::TouchUp, 0, slot, 0, 0}; }

class MobilekeyTest : public bwtest::GameTest {
protected:
    MobilekeyTest() : GameTest("mobilekey") {}
    void SetUp() override {
        GameTest::SetUp();
        overlay = bw::instance_create<Mobilekey>(0, 0);
    }
    bool held(int k) { return bw::keyboard_check(k); }
    bool pressed(int k) { return bw::keyboard_check_pressed(k); }
    Mobilekey* overlay = nullptr;
};

}  // namespace

// Angles run counter-clockwise from the right, with 90 as up. A diagonal still holds at its far
// edge, so 67.5 and 337.5 give two keys, while 22.4 and 157.6 fall just outside and give one key
// and 0.
TEST(MobilekeyPad, SectorsOverlapOnTheDiagonals) {
    const std::vector<std::pair<double, std::pair<int, int>>> cases = {
        {0, {39, 0}},   {45, {39, 38}},  {67.5, {39, 38}}, {90, {38, 0}},   {135, {38, 37}},
        {180, {37, 0}}, {225, {37, 40}}, {270, {40, 0}},   {315, {39, 40}}, {337.5, {39, 40}},
        {22.4, {39, 0}}, {157.6, {37, 0}},
    };
    for (const auto& [deg, want] : cases) {
        // -1 is no valid answer, so a key the call leaves unwritten fails the comparison instead
        // of passing as the unused 0.
        int a = -1, b = -1;
        Mobilekey_PadKeys(deg, a, b);
        EXPECT_EQ(std::make_pair(a, b), want) << deg << " degrees";
    }
}

TEST_F(MobilekeyTest, ConfirmZonePressesEnterAndLiftingReleasesIt) {
    frame({touch(0, 600, 100)});
    EXPECT_EQ(overlay->cz, 0.5);
    EXPECT_EQ(overlay->cx, 1);
    // cz and cx change in the frame of the touch, but a virtual key press waits for the game's
    // next frame, hence a second frame before the key is checked.
    frame();
    EXPECT_TRUE(pressed(bw::vk::enter));
    EXPECT_TRUE(Input_IsPressed(INPUT_CONFIRM));
    frame();
    EXPECT_TRUE(held(bw::vk::enter));
    frame({untouch(0)});
    EXPECT_EQ(overlay->cz, 1);
    frame();
    EXPECT_FALSE(held(bw::vk::enter));
}

TEST_F(MobilekeyTest, ZonesGoByXOnly) {
    // The x values sit on both sides of each border: 560 belongs to the right zone and 559 to the
    // middle one, 480 to the middle and 479 to the left.
    const std::vector<std::pair<double, int>> cases = {{560, 13}, {559, 16}, {480, 16}, {479, 67}, {400, 67}};
    for (const auto& [x, key] : cases) {
        frame({touch(0, x, 5)});
        frame();
        EXPECT_TRUE(held(key)) << "x " << x;
        // Lifted before the next x, so that a key still held from one zone can't pass for the
        // next.
        frame({untouch(0)});
        frame();
        EXPECT_FALSE(held(key)) << "x " << x;
    }
}

TEST_F(MobilekeyTest, DiagonalHoldsTwoArrowsAndOnlyTheFirstPadTouchSteers) {
    // The pad's centre follows from the two angles: (140, 360). Slot 1 is 50 right of it and 50
    // above, as y grows downwards.
    frame({touch(1, 190, 310), touch(2, 40, 360)});  // slot 1 at 45 degrees, slot 2 straight left
    frame();
    EXPECT_TRUE(held(bw::vk::right));
    EXPECT_TRUE(held(bw::vk::up));
    EXPECT_FALSE(held(bw::vk::left));
    EXPECT_EQ(overlay->cl, 1);
    frame({untouch(1)});  // now slot 2 is the first in the pad
    frame();
    EXPECT_TRUE(held(bw::vk::left));
    EXPECT_FALSE(held(bw::vk::right));
    EXPECT_FALSE(held(bw::vk::up));
}

TEST_F(MobilekeyTest, NewFingerOnAHeldButtonGivesAFreshPress) {
    frame({touch(0, 600, 440)});
    frame();
    frame();
    // The first press must have worn off by now, or the check after the second finger would prove
    // nothing.
    ASSERT_FALSE(pressed(bw::vk::enter));
    frame({touch(1, 620, 430)});
    frame();
    EXPECT_TRUE(pressed(bw::vk::enter));
    EXPECT_TRUE(held(bw::vk::enter));
    // The release and the press land in one input frame; the press wins, so the game sees it.
    EXPECT_EQ(Input_GetState(INPUT_CONFIRM), INPUT_STATE_PRESSED);
}

TEST_F(MobilekeyTest, MenuZoneGivesOnePressPerTouch) {
    int presses = 0;
    for (int round = 0; round < 2; ++round) {
        frame({touch(0, 440, 470)});
        // The finger rests for four more frames and presses are summed over all of them, so a
        // repeat while held would push the total past 2.
        for (int i = 0; i < 4; ++i) {
            frame();
            presses += Input_IsPressed(INPUT_MENU) ? 1 : 0;
        }
        frame({untouch(0)});
        frame();
    }
    EXPECT_EQ(presses, 2);
}

TEST_F(MobilekeyTest, PhysicalOverlayKeysAreReleasedButOtherBindingsAreNot) {
    // No finger is down here. Enter is a key the overlay drives, so it lets go of it; Z belongs to
    // no zone and stays held.
    frame({{InputKind::KeyDown, bw::vk::enter}, {InputKind::KeyDown, 'Z'}});
    frame();
    EXPECT_FALSE(held(bw::vk::enter));
    EXPECT_TRUE(held('Z'));
}
