// The pause panel: no frame of the game runs under it, it opens only where a pause makes sense,
// and its texts stay inside its frame in every shipped language, on both of its pages.
#include <gtest/gtest.h>

#include "core/game_settings.h"
#include "core/pause.h"
#include "core/world.h"
#include "presentation/message_box.h"
#include "runtime/api.h"
#include "support/support.h"

namespace {

class PauseTest : public bwtest::GameTest {
protected:
    PauseTest() : GameTest("pause") {}
    void TearDown() override {
        Game_Resume();
        Settings() = GameSettings{};
        GameTest::TearDown();
    }
    void go(const char* room) {
        bw::rt().room_goto(bw::rt().room_find(room));
        frames(3);
    }
};

}  // namespace

TEST_F(PauseTest, NoFrameRunsUnderThePanel) {
    go("room_area_0");
    ASSERT_TRUE(Game_RequestPause());
    EXPECT_TRUE(Game_RequestPause());  // already paused
    const long long f = bw::rt().frame();
    const double t = bw::instance_first<world>()->_time;
    bw::rt().key_press('Z');  // a virtual key waits for the game's next frame
    frames(30);
    EXPECT_TRUE(Game_IsPaused());
    EXPECT_EQ(bw::rt().frame(), f);
    EXPECT_EQ(bw::instance_first<world>()->_time, t);
    // P closes it; the next frame is the game's.
    frame({{bw::InputKind::KeyDown, 'P'}});
    EXPECT_FALSE(Game_IsPaused());
    frame();
    EXPECT_EQ(bw::rt().frame(), f + 1);
    EXPECT_TRUE(bw::rt().input().key['Z'].down);
}

TEST_F(PauseTest, OnlyWhereAPauseMakesSense) {
    go("room_settings");  // its Controls page takes every key
    EXPECT_FALSE(Game_RequestPause());
    go("room_area_0");
    MessageBox_Show("a box");
    frame();
    EXPECT_FALSE(Game_RequestPause());  // the box is answered first
    press(bw::vk::enter);
    EXPECT_TRUE(Game_RequestPause());
    // P bound to an input is that input's, not the pause's.
    Game_Resume();
    frame();
    ASSERT_TRUE(Settings_BindKey(Settings(), 4, 'P'));
    press('P');
    EXPECT_FALSE(Game_IsPaused());
    Settings() = GameSettings{};
    press('P');
    EXPECT_TRUE(Game_IsPaused());
}

TEST_F(PauseTest, PanelTextsFitTheFrame) {
    for (const std::string& lang : bwtest::shipped_languages()) {
        Settings().language = lang;
        Settings_ApplyLanguage();
        go("room_battle");
        for (int page = 0; page < 2; ++page) {
            const bw::gfx::Image frozen = bw::rt().game_image();
            ASSERT_TRUE(Game_RequestPause());
            frame();
            if (page == 1) {  // Settings, the second row
                press(bw::vk::down);
                press(bw::vk::enter);
            }
            frame();
            const bw::gfx::Image& shown = bw::rt().game_image();
            const PauseBox b = Pause_PanelBox();
            long outside = 0, frame_off = 0;
            for (int y = 0; y < 480; ++y)
                for (int x = 0; x < 640; ++x) {
                    const uint32_t p = shown.px[size_t(y) * 640 + size_t(x)] & 0xFFFFFF;
                    const bool in = x >= b.x1 && x <= b.x2 && y >= b.y1 && y <= b.y2;
                    const bool edge = in && (x < b.x1 + 5 || x > b.x2 - 5 || y < b.y1 + 5 || y > b.y2 - 5);
                    if (edge && p != 0xFFFFFF) ++frame_off;
                    if (in) continue;
                    const uint32_t f = frozen.px[size_t(y) * 640 + size_t(x)];
                    for (int ch = 0; ch < 24; ch += 8) {
                        const int want = int((f >> ch) & 0xFF) / 2, got = int((p >> ch) & 0xFF);
                        if (std::abs(want - got) > 1) { ++outside; break; }
                    }
                }
            EXPECT_EQ(outside, 0) << lang << " page " << page << ": pixels outside the panel are not the dimmed game";
            EXPECT_EQ(frame_off, 0) << lang << " page " << page << ": text crosses the frame";
            Game_Resume();
            frame();
        }
    }
    Settings() = GameSettings{};  // the settings outlive the case
    Settings_ApplyLanguage();
}
