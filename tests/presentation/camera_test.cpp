// Camera shake and reset, field shakers, the border's picture switching, the jolt's blur.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

#include <vector>

#include "support/alloc_probe.h"
#include "core/game_settings.h"
#include "gfx/blur.h"
#include "gfx/kept_image.h"
#include "gfx/canvas.h"
#include "presentation/screen_services.h"
#include "presentation/shake_step.h"
#include "runtime/api.h"
#include "runtime/assets.h"
#include "runtime/random.h"
#include "runtime/scripts.h"

// Something on the interface layer, drawn before the blur (a dialog box, say).
class gui_patch : public bw::Instance {
public:
    void on_draw() override {}
    void on_draw_gui() override {
        bw::rt().canvas().set_colour(0xFFFFFF);
        bw::rt().canvas().draw_rectangle(100, 100, 300, 200);
    }
};
// Keeps the world layer's picture as the last world handler leaves it.
class world_probe : public bw::Instance {
public:
    bw::gfx::Image seen;
    void on_draw() override {}
    void on_draw_end() override { seen = bw::rt().game_image(); }
};
// Something white on the world layer.
class world_patch : public bw::Instance {
public:
    void on_draw() override {
        bw::rt().canvas().set_colour(0xFFFFFF);
        bw::rt().canvas().draw_rectangle(100, 100, 300, 200);
    }
};
BW_REGISTER(world_patch, bw::Instance) {}
BW_REGISTER(gui_patch, bw::Instance) {}
BW_REGISTER(world_probe, bw::Instance) {}


namespace {

struct Axis {
    double amp, speed = 0, random = 0, decrease = 1, pos = 0, time = 0, positive = 1;
    bool step() { return shake_step({amp, speed, random, decrease, pos, time, positive}); }
};

std::vector<double> offsets(Axis a, int frames) {
    std::vector<double> out;
    for (int i = 0; i < frames; ++i) {
        a.step();
        out.push_back(a.pos);
    }
    return out;
}

TEST(ShakeStep, AlternatingDecaysToRest) {
    EXPECT_EQ(offsets({4}, 10), (std::vector<double>{4, -3, 3, -2, 2, -1, 1, 0, 0, 0}));
}

TEST(ShakeStep, SpeedHoldsEachOffset) {
    Axis a{2};
    a.speed = 2;
    EXPECT_EQ(offsets(a, 7), (std::vector<double>{2, 2, 2, -1, -1, -1, 1}));
}

TEST(ShakeStep, RandomRangeShrinksThenRests) {
    Axis a{3};
    a.random = 1;
    const double limits[] = {3, 2, 1};
    for (double lim : limits) {
        ASSERT_TRUE(a.step());
        EXPECT_GE(a.pos, -lim);
        EXPECT_LT(a.pos, lim);
    }
    EXPECT_FALSE(a.step());
    EXPECT_EQ(a.pos, 0);
}

TEST(ShakeStep, ZeroAmplitudeRestoresRestParameters) {
    Axis a{0};
    a.speed = 5;
    a.decrease = 3;
    a.random = 1;
    a.positive = 0;
    EXPECT_FALSE(a.step());
    EXPECT_EQ(a.speed, 0);
    EXPECT_EQ(a.decrease, 1);
    EXPECT_EQ(a.random, 0);
    EXPECT_EQ(a.positive, 1);
}

class ScreenServices : public ::testing::Test {
protected:
    void SetUp() override {
        bw::reset_runtime();
        bw::rt().start();
        bw::rt().run_frame({});  // the controller brings the services up and leaves for the title
        bw::rt().run_frame({});
        cam = bw::instance_first<camera>();
        ASSERT_NE(cam, nullptr);
    }
    void TearDown() override { bw::rt().shutdown(); }
    camera* cam = nullptr;
};

TEST_F(ScreenServices, ShakeMovesTheViewAndEnteringARoomResets) {
    Camera_Shake(4, 0);
    cam->scale_x = cam->scale_y = 2;
    bw::rt().run_frame({});
    EXPECT_EQ(bw::rt().view.x, 4);
    EXPECT_EQ(bw::rt().view.w, 320);
    bw::rt().room_goto(bw::rt().room_find("room_settings"));
    bw::rt().run_frame({});
    bw::rt().run_frame({});
    EXPECT_EQ(cam->shake_x, 0);
    EXPECT_EQ(cam->scale_x, 1);
    EXPECT_EQ(cam->target, bw::kNoone);
    EXPECT_EQ(bw::rt().view.w, 640);
}

TEST_F(ScreenServices, FollowKeepsTargetCentredAndFallsBackWhenItGoes) {
    bw::Instance* t = bw::instance_create<hint_landmark>(300, 200, 0);
    cam->scale_x = cam->scale_y = 2;
    cam->target = t->id;
    cam->update_view();
    EXPECT_EQ(bw::rt().view.x, 140);
    EXPECT_EQ(bw::rt().view.y, 80);
    bw::instance_destroy(t);
    cam->update_view();
    EXPECT_EQ(bw::rt().view.x, 140);  // the last followed position
}

TEST_F(ScreenServices, ShakerOnATypeSplitsPerInstanceAndRestoresNothing) {
    for (int i = 0; i < 3; ++i) bw::instance_create<hint_landmark>(10.0 * i, 0, 0);
    const int before = bw::instance_number<hint_landmark>();
    shaker* s = bw::instance_create<shaker>(0, 0, 0);
    s->target = bw::type_id<hint_landmark>();
    s->var_name = "y";
    s->shake_distance = 2;
    bw::rt().run_frame({});
    EXPECT_EQ(bw::instance_number<shaker>(), before);
    bw::rt().run_frame({});  // the copies start shaking the frame after they were made
    std::vector<double> ys;
    bw::with_each<hint_landmark>([&ys](hint_landmark* h) { ys.push_back(h->y); });
    EXPECT_EQ(ys, (std::vector<double>{-1, 2, 2}));
}

TEST_F(ScreenServices, BorderSameSpriteTwiceKeepsIt) {
    Border_SetSprite(64, 0);
    Border_SetSprite(64, 0);
    Border_SetSprite(64, 0);
    EXPECT_EQ(Border_GetSprite(), 64);
    const auto* b = bw::instance_first<border>();
    EXPECT_EQ(b->_sprite_previous, 64);
    Border_SetEnabled(1);
    EXPECT_EQ(bw::rt().window_w, 960);
    bw::rt().run_frame({});
    EXPECT_EQ(bw::rt().present_image().w, 960);
    Border_SetEnabled(0);
    EXPECT_EQ(Border_GetSprite(), -1);
    EXPECT_EQ(bw::rt().present_image().w, 640);
}

// A numbered sprite's number (the border is 64, the figure 29 to 31) is never handed out automatically,
// file or no file, boot loader or none.
TEST(BorderArt, NumberedSpritesKeepTheirNumbersFreeWithoutTheBootLoader) {
    bw::Assets& a = bw::Assets::get();
    a.delete_sprite(64);
    std::vector<int> got;
    for (int k = 0; k < 100; ++k) {
        bw::gfx::Sprite s;
        s.name = "spr_auto_" + std::to_string(k);
        s.width = s.height = 1;
        s.frames.emplace_back(1, 1);
        got.push_back(a.add_sprite(std::move(s)));
    }
    for (int numbered : {29, 30, 31, 64, 109}) EXPECT_EQ(std::count(got.begin(), got.end(), numbered), 0) << numbered;
    Border_MakeArt();
    EXPECT_EQ(a.sprite(64)->name, "spr_border");
    for (int id : got) a.delete_sprite(id);
}

TEST_F(ScreenServices, FadeFromCurrentContinues) {
    Fader_Fade(0, 1, 10);
    for (int i = 0; i < 5; ++i) bw::rt().run_frame({});
    const double mid = bw::instance_first<fader>()->alpha;
    EXPECT_GT(mid, 0);
    Fader_Fade(-1, 0, 10);
    bw::rt().run_frame({});
    EXPECT_LT(bw::instance_first<fader>()->alpha, mid);
    EXPECT_GT(bw::instance_first<fader>()->alpha, 0);
}

// A cannon volley jolts the camera every frame; the player sees one blur of the world image, not
// a blur of the blur before it with the interface layer smeared in.
TEST_F(ScreenServices, AVolleyShowsOneBlurOfTheWorldImage) {
    if (!bw::ScriptRegistry::get().find("Anim_Create")) GTEST_SKIP() << "tween engine not built";
    bw::instance_create<gui_patch>(0, 0, 0);
    auto* probe = bw::instance_create<world_probe>(0, 0, -200000);
    for (int k = 0; k < 3; ++k) {
        bw::instance_create<camera_shaker>(0, 0, 0);
        bw::rt().run_frame({});
    }
    EXPECT_EQ(bw::instance_number<BLUR_SHADER>(), 1);
    const BLUR_SHADER* blur = bw::instance_first<BLUR_SHADER>();
    ASSERT_NE(blur, nullptr);
    ASSERT_FALSE(probe->seen.empty());
    bw::gfx::Image pass(probe->seen.w, probe->seen.h), want(probe->seen.w, probe->seen.h);
    bw::gfx::blur_horizontal(probe->seen, pass, blur->var_blur_amount);
    bw::gfx::blur_vertical(pass, want, blur->var_blur_amount);
    EXPECT_TRUE(want.px == bw::rt().game_image().px);
    // The patch is under the blur, as is everything of the interface layer drawn before it.
    EXPECT_NE(bw::rt().game_image().at(200, 150), 0xFFFFFFFFu);
    for (int k = 0; k < 30; ++k) bw::rt().run_frame({});
    EXPECT_EQ(bw::instance_number<BLUR_SHADER>(), 0);
    EXPECT_EQ(bw::rt().game_image().at(200, 150), 0xFFFFFFFFu);
}

// Jolts come every few frames in the final turn; each blur takes the kept images the last one gave
// back (a fresh pair would be some 600 page faults in one frame).
TEST_F(ScreenServices, JoltsAfterTheFirstFramesAllocateNoScreenImage) {
    if (!bw::ScriptRegistry::get().find("Anim_Create")) GTEST_SKIP() << "tween engine not built";
    for (int k = 0; k < 60; ++k) bw::rt().run_frame({});  // the pool is filled a slice a frame
    const long before = alloc_probe::screen_allocations();
    for (int jolt = 0; jolt < 4; ++jolt) {
        bw::instance_create<camera_shaker>(0, 0, 0);
        for (int k = 0; k < (jolt < 3 ? 8 : 40); ++k) bw::rt().run_frame({});
    }
    EXPECT_EQ(bw::instance_number<BLUR_SHADER>(), 0);
    EXPECT_EQ(alloc_probe::screen_allocations(), before);
}

// Calm effects change only the picture: the camera's numbers, the shake's offsets, the jolt's blur
// object and the random draws stay as they are, while the world is drawn from a view that does
// not move and the jolt dims it a little instead of blurring it.
TEST_F(ScreenServices, CalmEffectsKeepTheGameAndSteadyThePicture) {
    if (!bw::ScriptRegistry::get().find("Anim_Create")) GTEST_SKIP() << "tween engine not built";
    struct Run {
        std::vector<double> numbers;  // camera x, y, shake offsets, blur objects, the next random
        std::vector<double> drawn;    // where the picture was drawn from
        uint32_t inside = 0, beside = 0;  // the white patch's inside and a pixel just off its edge
    };
    auto run = [&](bool calm) {
        Settings().calm_effects = calm;
        bw::rng().seed(7);
        bw::instance_create<world_patch>(0, 0, 0);
        Camera_Shake(4, 4, 0, 0, 1, 1);
        bw::instance_create<camera_shaker>(0, 0, 0);
        Run r;
        for (int k = 0; k < 12; ++k) {
            bw::rt().run_frame({});
            const bw::View d = bw::rt().view.drawn();
            r.numbers.insert(r.numbers.end(), {cam->x, cam->y, cam->_shake_pos_x, cam->_shake_pos_y,
                                               double(bw::instance_number<BLUR_SHADER>()), bw::rt().view.x});
            r.drawn.insert(r.drawn.end(), {d.x, d.y});
            if (k == 1) {
                r.inside = bw::rt().game_image().at(200, 150);
                r.beside = bw::rt().game_image().at(200, 202 - int(d.y));
            }
        }
        r.numbers.push_back(bw::rng().random_range(0, 1));
        bw::with_each<world_patch>([](world_patch* p) { bw::instance_destroy(p); });
        for (int k = 0; k < 40; ++k) bw::rt().run_frame({});
        return r;
    };
    const Run as_made = run(false), calm = run(true);
    Settings().calm_effects = false;
    EXPECT_EQ(as_made.numbers, calm.numbers);
    EXPECT_NE(std::count(as_made.drawn.begin(), as_made.drawn.end(), 0.0), std::ptrdiff_t(as_made.drawn.size()));
    EXPECT_EQ(std::count(calm.drawn.begin(), calm.drawn.end(), 0.0), std::ptrdiff_t(calm.drawn.size()));
    // Blurred, the patch's edge spreads onto the black beside it; dimmed, it stays sharp and a
    // little darker, never brighter.
    EXPECT_NE(as_made.beside & 0xFFFFFF, 0u);
    EXPECT_EQ(calm.beside & 0xFFFFFF, 0u);
    const int grey = int(calm.inside & 0xFF);
    EXPECT_LT(grey, 255);
    EXPECT_GE(grey, int(255 * (1 - kCalmDimAlpha)) - 1);
}

}  // namespace
