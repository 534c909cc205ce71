// The input map: states from raw devices, binding order, overrides and refusals.
#include <gtest/gtest.h>

#include "support/support.h"

#include <filesystem>
#include <vector>

#include "core/input_map.h"
#include "runtime/api.h"
#include "runtime/files.h"
#include "runtime/input_script.h"
#include "runtime/scripts.h"

namespace {

using bw::InputKind;

// The controller binds the ten default keys in the first frame.
class InputMapTest : public bwtest::GameTest {
protected:
    InputMapTest() : GameTest("input") {}
    static bw::InputEvent down(int key) { return {InputKind::KeyDown, key}; }
    static bw::InputEvent up(int key) { return {InputKind::KeyUp, key}; }
    // State with the three predicates, which must agree with it.
    static int state(int input) {
        const int s = Input_GetState(input);
        EXPECT_EQ(Input_IsHeld(input), s == 1 || s == 2) << "input " << input;
        EXPECT_EQ(Input_IsPressed(input), s == 2) << "input " << input;
        EXPECT_EQ(Input_IsReleased(input), s == 3) << "input " << input;
        return s;
    }
};

}  // namespace

TEST_F(InputMapTest, KeyGoesThroughPressedHeldReleasedNone) {
    EXPECT_EQ(state(INPUT_MENU), 0);
    frame({down('C')});
    EXPECT_EQ(state(INPUT_MENU), 2);
    frame();
    EXPECT_EQ(state(INPUT_MENU), 1);
    frame({up('C')});
    EXPECT_EQ(state(INPUT_MENU), 3);
    frame();
    EXPECT_EQ(state(INPUT_MENU), 0);
    // Down and up inside one frame: released is checked last and wins.
    frame({down('C'), up('C')});
    EXPECT_EQ(state(INPUT_MENU), 3);
    // Held, then up and down again inside one frame: a fresh press, not a release.
    frame({down('C')});
    frame();
    frame({up('C'), down('C')});
    EXPECT_EQ(state(INPUT_MENU), 2);
}

TEST_F(InputMapTest, LastActiveBindingInOrderDecides) {
    // Default order: Enter before Z for confirm.
    struct Case { int held, pressed, want; };
    for (const Case& c : {Case{bw::vk::enter, 'Z', 2}, Case{'Z', bw::vk::enter, 1}}) {
        frame({down(c.held)});
        frame({down(c.pressed)});
        EXPECT_EQ(state(INPUT_CONFIRM), c.want) << "held " << c.held << ", pressed " << c.pressed;
        frame({up(c.held), up(c.pressed)});
        frame();
    }
    // An idle later binding leaves the earlier one's state alone.
    frame({down(bw::vk::shift)});
    EXPECT_EQ(state(INPUT_CANCEL), 2);
}

TEST_F(InputMapTest, GamepadAndMouseBindings) {
    Input_Init();
    ASSERT_EQ(Input_Bind(INPUT_CONFIRM, INPUT_TYPE_GAMEPAD, 1, bw::kPadA), 1);
    ASSERT_EQ(Input_Bind(INPUT_CANCEL, INPUT_TYPE_MOUSE, 3, 1), 1);  // device is ignored for the mouse
    frame({{InputKind::PadDown, bw::kPadA, 0}});                       // the wrong pad
    EXPECT_EQ(state(INPUT_CONFIRM), 0);
    frame({{InputKind::PadDown, bw::kPadA, 1}, {InputKind::MouseDown, 1}});
    EXPECT_EQ(state(INPUT_CONFIRM), 2);
    EXPECT_EQ(state(INPUT_CANCEL), 2);
    frame({{InputKind::PadUp, bw::kPadA, 1}});
    EXPECT_EQ(state(INPUT_CONFIRM), 3);
    EXPECT_EQ(state(INPUT_CANCEL), 1);
}

TEST_F(InputMapTest, BindUnbindAndRefusals) {
    Input_Init();
    EXPECT_EQ(state(9), 0);
    EXPECT_EQ(Input_Bind(INPUT_UP, 3, 0, 'A'), 0);
    EXPECT_EQ(Input_Bind(INPUT_UP, -1, 0, 'A'), 0);
    EXPECT_EQ(Input_Bind(INPUT_UP, 1.5, 0, 'A'), 0);  // kinds are whole numbers
    EXPECT_EQ(Input_Bind(INPUT_UP, 0.25, 0, 'A'), 0);
    EXPECT_EQ(Input_Unbind(INPUT_UP), 0);  // nothing was stored
    frame({down('A')});
    EXPECT_EQ(state(INPUT_UP), 0);

    // A doubled binding reads like a single one.
    Input_Bind(INPUT_UP, INPUT_TYPE_KEYBOARD, 0, 'A');
    Input_Bind(INPUT_UP, INPUT_TYPE_KEYBOARD, 0, 'A');
    frame({up('A')});
    EXPECT_EQ(state(INPUT_UP), 3);
    frame({down('A')});
    EXPECT_EQ(state(INPUT_UP), 2);
    frame();
    EXPECT_EQ(state(INPUT_UP), 1);

    EXPECT_EQ(Input_Unbind(INPUT_UP), 1);
    EXPECT_EQ(state(INPUT_UP), 0);
    EXPECT_EQ(Input_Unbind(INPUT_UP), 0);
}

TEST_F(InputMapTest, OverrideHoldsUntilRemoved) {
    EXPECT_EQ(Input_RemoveStateOverride(INPUT_DOWN), 0);
    EXPECT_EQ(Input_SetStateOverride(INPUT_DOWN, 2), 1);
    EXPECT_EQ(Input_SetStateOverride(12, 1), 1);  // no bindings needed
    for (int i = 0; i < 3; ++i) {
        frame();
        EXPECT_EQ(state(INPUT_DOWN), 2) << "frame " << i;
        EXPECT_EQ(state(12), 1);
    }
    // The hardware is ignored while the override stands, and a new one replaces it.
    frame({down(bw::vk::down)});
    Input_SetStateOverride(INPUT_DOWN, 0);
    EXPECT_EQ(state(INPUT_DOWN), 0);
    EXPECT_EQ(Input_RemoveStateOverride(INPUT_DOWN), 1);
    EXPECT_EQ(state(INPUT_DOWN), 2);  // back to the key, pressed this frame
    frame();
    EXPECT_EQ(state(INPUT_DOWN), 1);
    EXPECT_EQ(Input_RemoveStateOverride(INPUT_DOWN), 0);
}

TEST_F(InputMapTest, ScriptsAreRegistered) {
    bw::value r;
    const bw::value args[] = {bw::value(INPUT_LEFT), bw::value(3)};
    ASSERT_TRUE(bw::ScriptRegistry::get().call("Input_SetStateOverride", args, r));
    ASSERT_TRUE(bw::ScriptRegistry::get().call("Input_IsReleased", std::span(args, 1), r));
    EXPECT_EQ(r.num(), 1);
    for (const char* n : {"Input_Init", "Input_Uninit", "Input_Bind", "Input_Unbind", "Input_GetState",
                          "Input_IsHeld", "Input_IsPressed", "Input_RemoveStateOverride"})
        EXPECT_NE(bw::ScriptRegistry::get().find(n), nullptr) << n;
}
