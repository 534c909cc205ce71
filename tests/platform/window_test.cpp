// The desktop window follows the size the game asks for (the border's 960 x 540 times the window
// scale), and keeps it across a trip to fullscreen. Runs on SDL's dummy video driver.
#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include <SDL.h>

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

// Events as SDL delivers them: losing the focus is told once (the game pauses on it, and the keys
// held go up), and Alt+Enter arrives as F11 so that no menu sees an Enter.
TEST(Window, TellsFocusLossOnceAndTurnsAltEnterIntoF11) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    bw::platform::Window w;
    ASSERT_TRUE(w.open(640, 480, "test"));
    std::vector<bw::InputEvent> ev;
    bool quit = false;
    auto key = [](Uint32 type, SDL_Keycode sym, SDL_Scancode sc, Uint16 mod) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = sym;
        e.key.keysym.scancode = sc;
        e.key.keysym.mod = mod;
        SDL_PushEvent(&e);
    };
    key(SDL_KEYDOWN, SDLK_RIGHT, SDL_SCANCODE_RIGHT, 0);
    SDL_Event f{};
    f.type = SDL_WINDOWEVENT;
    f.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&f);
    w.poll(ev, quit);
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[1].kind, bw::InputKind::KeyUp);  // the held arrow is let go
    EXPECT_EQ(ev[1].code, 39);
    EXPECT_TRUE(w.take_focus_lost());
    EXPECT_FALSE(w.take_focus_lost());

    ev.clear();
    key(SDL_KEYDOWN, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT);
    key(SDL_KEYUP, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT);
    key(SDL_KEYDOWN, SDLK_RETURN, SDL_SCANCODE_RETURN, 0);
    w.poll(ev, quit);
    ASSERT_EQ(ev.size(), 3u);
    EXPECT_EQ(ev[0].kind, bw::InputKind::KeyDown);
    EXPECT_EQ(ev[0].code, 122);
    EXPECT_EQ(ev[1].kind, bw::InputKind::KeyUp);
    EXPECT_EQ(ev[1].code, 122);
    EXPECT_EQ(ev[2].code, 13);  // Enter alone stays Enter
    EXPECT_FALSE(w.take_focus_lost());
}

// Sharp scaling keeps whole multiples: in a 1000 x 800 window the 640 x 480 frame stays at 1x,
// centred, and the pointer maps through that; Fill stretches it to the largest fit.
TEST(Window, SharpScalingLetterboxesAtWholeMultiples) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    bw::platform::Window w;
    ASSERT_TRUE(w.open(1000, 800, "test"));
    bw::gfx::Image frame(640, 480, 0xFF000000u);
    w.set_scaling(0);
    w.present(frame);
    double ix = 0, iy = 0;
    w.to_interface(180, 160, ix, iy);
    EXPECT_NEAR(ix, 0, 0.01);
    EXPECT_NEAR(iy, 0, 0.01);
    w.set_scaling(1);
    w.present(frame);
    w.to_interface(500, 400, ix, iy);  // the middle stays the middle
    EXPECT_NEAR(ix, 320, 0.01);
    w.to_interface(0, 25, ix, iy);     // 1000 / 640 fills the width; bars above and below
    EXPECT_NEAR(ix, 0, 0.01);
    EXPECT_NEAR(iy, 0, 0.01);
}
