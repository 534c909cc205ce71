// The desktop window follows the size the game asks for (the border's 960 x 540 times the window
// scale), and keeps it across a trip to fullscreen. Runs on SDL's dummy video driver.
#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>

#include "platform/window.h"

TEST(Window, FollowsTheAskedSizeAndKeepsItAcrossFullscreen) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    bw::platform::Window w;
    ASSERT_TRUE(w.open(640, 480, "test"));
    auto size = [&w] {
        int ww = 0, wh = 0;
        w.window_size(ww, wh);
        return std::make_pair(ww, wh);
    };
    EXPECT_EQ(size(), std::make_pair(640, 480));

    w.follow_size(960, 540, false);  // the border turned on
    EXPECT_EQ(size(), std::make_pair(960, 540));

    w.follow_size(960, 540, true);
    w.follow_size(1920, 1080, true);  // a scale chosen while fullscreen waits for the window
    w.follow_size(1920, 1080, false);
    EXPECT_EQ(size(), std::make_pair(1920, 1080));

    w.follow_size(640, 480, false);  // the border off again
    EXPECT_EQ(size(), std::make_pair(640, 480));
}
