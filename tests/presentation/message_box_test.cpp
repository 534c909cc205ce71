// The in-game message box: shown over the last picture, it holds the whole game until confirmed.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/support.h"

#include "core/mobilekey.h"
#include "presentation/message_box.h"
#include "runtime/api.h"

namespace {

class step_counter : public bw::Instance {
public:
    int steps = 0;
    void on_step() override { ++steps; }
};
const bool counter_registered = bw::register_type<step_counter, bw::Instance>("test_step_counter", nullptr);

class MessageBoxTest : public bwtest::ConsoleGameTest {
protected:
    MessageBoxTest() : ConsoleGameTest("message_box") {}
    // White pixels along the screen's middle row: the box's frame crosses it twice.
    static int white_on_middle_row() {
        const bw::gfx::Image& img = bw::rt().game_image();
        int n = 0;
        for (int x = 0; x < img.w; ++x) n += (img.at(x, 240) & 0xFFFFFFu) == 0xFFFFFFu;
        return n;
    }
    bool said(const std::string& line) const {
        return std::find(sink.lines.begin(), sink.lines.end(), line) != sink.lines.end();
    }
};

TEST_F(MessageBoxTest, HoldsTheGameUntilEachBoxIsConfirmed) {
    step_counter* c = bw::instance_create<step_counter>(0, 0);
    c->persistent = true;
    frame();
    const int before = c->steps;
    MessageBox_Show("ERROR:\nAttempt to goto an unexisting room 7");
    MessageBox_Show("Second");
    EXPECT_TRUE(said("ERROR:"));
    EXPECT_TRUE(said("Attempt to goto an unexisting room 7"));
    EXPECT_TRUE(said("Second"));

    frames(10);
    EXPECT_EQ(c->steps, before) << "the game stepped under the box";
    EXPECT_EQ(MessageBox_IsShown(), 1);
    EXPECT_GE(white_on_middle_row(), 6) << "no box frame on screen";

    press('Z');  // closes the first; the second follows at once
    EXPECT_EQ(MessageBox_IsShown(), 1);
    EXPECT_EQ(c->steps, before);
    press(bw::vk::enter);
    EXPECT_EQ(MessageBox_IsShown(), 0);
    EXPECT_EQ(c->steps, before + 1) << "the key's release frame runs the game again";
    frame();
    EXPECT_EQ(c->steps, before + 2);
}

// On a touch screen the overlay's confirm button is the only way out of the box.
TEST_F(MessageBoxTest, TheTouchOverlaysConfirmButtonClosesTheBox) {
    Mobilekey* overlay = bw::instance_create<Mobilekey>(0, 0);
    overlay->persistent = true;
    frame();
    MessageBox_Show("ERROR:\nAttempt to goto an unexisting room 7");
    frames(2);
    ASSERT_EQ(MessageBox_IsShown(), 1);
    frame({{bw::InputKind::TouchDown, 0, 0, 600, 440}});
    frame();  // the overlay's press reaches the box a frame later, as it reaches the game
    EXPECT_EQ(MessageBox_IsShown(), 0);
    frame({{bw::InputKind::TouchUp, 0, 0, 0, 0}});
    frame();
    EXPECT_FALSE(bw::keyboard_check(bw::vk::enter)) << "the lifted finger still holds confirm";
}

}  // namespace
