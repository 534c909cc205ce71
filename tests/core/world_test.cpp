// The controller: start-up, play time, frame skip, hot keys, room bookkeeping and helpers.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/fight_globals.h"
#include "core/flag.h"
#include "core/input_map.h"
#include "core/mobilekey.h"
#include "core/world.h"
#include "core/save_file.h"
#include "presentation/colour_names.h"
#include "runtime/api.h"
#include "runtime/files.h"
#include "runtime/input_script.h"
#include "support/support.h"

namespace {

// GoogleTest builds a new fixture object for each TEST_F, so no test can rely on members set by
// another.
class WorldTest : public bwtest::GameTest {
protected:
    WorldTest() : GameTest("world") {}
};

}  // namespace

TEST_F(WorldTest, StartUpLeavesForTheTitleWithServicesUp) {
    // The start-up room, index 0, has already been left by the time the test body runs.
    EXPECT_EQ(bw::rt().room_def(bw::rt().room())->name, "room_logo");
    EXPECT_EQ(bw::instance_number<world>(), 1);
    for (const char* t : {"camera", "fader", "border", "closed_captions"})
        EXPECT_EQ(bw::rt().count(bw::TypeRegistry::get().find(t)->id), 1) << t;
    EXPECT_EQ(Flag_Get(FLAG_TYPE_STATIC, FLAG_STATIC_ROOM).num(), 1);
}

TEST_F(WorldTest, PlayTimeGrowsOncePerSixtyOneFrames) {
    double t0 = Flag_Get(FLAG_TYPE_STATIC, FLAG_STATIC_TIME).num();
    // One tick takes 61 frames, so 600 steps hold nine whole ticks (549 frames) with 51 left over.
    for (int i = 0; i < 600 - 1; ++i) frame();  // 600 steps counting the first
    EXPECT_EQ(Flag_Get(FLAG_TYPE_STATIC, FLAG_STATIC_TIME).num() - t0, 9);
    // These ten bring the total to 610, exactly 10 * 61, so the tenth tick lands on the last of
    // them.
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(Flag_Get(FLAG_TYPE_STATIC, FLAG_STATIC_TIME).num() - t0, 10);
}

TEST_F(WorldTest, FrameSkipDrawsOneFrameInNPlusOne) {
    // A negative skip is refused with 0 and leaves the current setting alone, which the next line
    // checks.
    EXPECT_EQ(Game_SetFrameSkip(-1), 0);
    EXPECT_EQ(Game_GetFrameSkip(), 0);
    ASSERT_EQ(Game_SetFrameSkip(2), 1);
    std::string drawn;
    for (int i = 1; i <= 9; ++i) {
        frame();
        drawn += bw::rt().draw_enabled() ? 'D' : '.';
    }
    // With a skip of 2, two frames go undrawn before each drawn one, so frames 3, 6 and 9 draw.
    EXPECT_EQ(drawn, "..D..D..D");
    Game_SetFrameSkip(0);
    frame();
    EXPECT_TRUE(bw::rt().draw_enabled());
}

TEST_F(WorldTest, F2WritesCountersAndRestartsWithDefaultFlags) {
    die = 3;
    // A value other than the default 25, so the check after the restart can tell that the flags
    // were really reset.
    Flag_Set(FLAG_TYPE_STATIC, FLAG_STATIC_LV, 1);
    frame({{bw::InputKind::KeyDown, bw::vk::f2}});
    std::string text;
    ASSERT_TRUE(bw::read_file("dravik.sav", text));
    EXPECT_EQ(text, "3\n1\n");
    EXPECT_EQ(bw::rt().room(), 0);  // back in the start-up room
    // The restart is visible in the room index at once, but the flags are read only after the
    // start-up room has run a frame.
    frame();
    EXPECT_EQ(Flag_Get(FLAG_TYPE_STATIC, FLAG_STATIC_LV).num(), 25);
    EXPECT_EQ(bw::instance_number<world>(), 1);
}

TEST_F(WorldTest, F4TogglesFullscreenOnlyWithoutModifiers) {
    press(bw::vk::f4);
    EXPECT_TRUE(bw::rt().fullscreen);
    // Alt goes down in its own frame and stays held until its KeyUp, so the F4 press that follows
    // counts as modified and must change nothing.
    frame({{bw::InputKind::KeyDown, bw::vk::alt}});
    press(bw::vk::f4);
    EXPECT_TRUE(bw::rt().fullscreen);
    frame({{bw::InputKind::KeyUp, bw::vk::alt}});
    press(bw::vk::f4);
    EXPECT_FALSE(bw::rt().fullscreen);
    // F11 (and Alt+Enter, which the window hands in as F11) toggles it the same way.
    press(bw::vk::f11);
    EXPECT_TRUE(bw::rt().fullscreen);
    press(bw::vk::f11);
    EXPECT_FALSE(bw::rt().fullscreen);
}

TEST_F(WorldTest, BackspaceAlternatesTheTouchOverlay) {
    std::string seen;
    for (int i = 0; i < 4; ++i) {
        press(bw::vk::backspace);
        // Counts instances after each press: the first press creates the overlay, the second
        // removes it, and so on.
        seen += std::to_string(bw::instance_number<Mobilekey>());
    }
    EXPECT_EQ(seen, "1010");
    // Four presses are an even number, so the controller's own field must be back at 0 along with
    // the overlay.
    EXPECT_EQ(bw::instance_first<world>()->mbk, 0);
}

TEST(WorldHelpers, ColorNamesAndBaseParents) {
    struct Case { const char* name; double color; };
    // Red sits in the low byte: red is 255 and yellow is 255 + 255 * 256 = 65535. Matching is
    // case-sensitive, and a name outside the table, even an empty one, gives white.
    const Case cases[] = {{"white", 16777215}, {"black", 0}, {"red", 255}, {"yellow", 65535},
                          {"gray", 8421504}, {"gray_dark", 4210752}, {"gray_light", 12632256},
                          {"Red", 16777215}, {"", 16777215}, {"blue", 16777215}};
    for (const Case& c : cases) EXPECT_EQ(GetColorFromString(c.name), c.color) << c.name;
    EXPECT_EQ(Object_GetBaseParent(bw::type_id<world>()), -1);  // a root type
    // An id that names no type gives the same -1 as a root type, so callers can't tell the two
    // apart by the result.
    EXPECT_EQ(Object_GetBaseParent(-123), -1);
    EXPECT_EQ(Object_GetBaseParent(asset_get_index("item_stick")), asset_get_index("item"));
    EXPECT_EQ(asset_get_index("world"), bw::type_id<world>());
    // Rooms resolve through the same lookup as object types.
    EXPECT_EQ(asset_get_index("room_battle"), 4);
    EXPECT_EQ(asset_get_index("no_such_thing"), -1);
}

TEST_F(WorldTest, FirstGamepadDrivesTheLogicalInputsByDefault) {
    frame({{bw::InputKind::PadConnected, 0, 0}});
    frame({{bw::InputKind::PadDown, bw::kPadA, 0}});
    EXPECT_EQ(Input_IsPressed(INPUT_CONFIRM), 1);
    // Release and press arrive in one frame, and both must take effect within it.
    frame({{bw::InputKind::PadUp, bw::kPadA, 0}, {bw::InputKind::PadDown, bw::kPadDpadLeft, 0}});
    EXPECT_EQ(Input_IsHeld(INPUT_LEFT), 1);
    EXPECT_EQ(Input_IsHeld(INPUT_CONFIRM), 0);
    // The keyboard still works while the pad is idle.
    frame({{bw::InputKind::PadUp, bw::kPadDpadLeft, 0}, {bw::InputKind::KeyDown, 'Z'}});
    EXPECT_EQ(Input_IsPressed(INPUT_CONFIRM), 1);
}
