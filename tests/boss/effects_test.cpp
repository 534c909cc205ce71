// The boss's effect pieces: bone colours and orbit, the eye's drain, the round board, the hands,
// and the screen effects' lifetimes and wrapping.
#include <gtest/gtest.h>

#include <cmath>

#include "support/battle_fixture.h"

#include "battle/battle_board.h"
#include "boss/cannon.h"
#include "boss/effects.h"
#include "boss/hei.h"
#include "boss/mechanics.h"
#include "core/game_settings.h"
#include "gfx/canvas.h"
#include "gfx/luminance.h"
#include "presentation/screen_services.h"

namespace {

// Runs real battle frames against live effect instances and reads their public fields, HP or
// canvas pixels afterwards. Fields are set after an instance is created and before the next frame,
// which is when they take effect.
class EffectsTest : public bwtest::ArenaTest {
protected:
    EffectsTest() : ArenaTest("effects") {}
    void SetUp() override {
        bwtest::load_sprites({"spr_bone", "spr_battle_eye", "spr_battle_shou", "spr_battle_soul_blue", "spr_hei"});
        // The asset registry is a singleton that outlives one test, so the pixel is added only
        // when its lookup gives a negative id.
        if (bw::Assets::get().sprite_id("spr_pixel") < 0)  // the board's walls are scaled pixels
            bw::Assets::get().add_sprite(bw::gfx::pixel_sprite("spr_pixel"));
        ArenaTest::SetUp();
    }
    // Runs n + 1 frames: the press arrives in the first, n - 1 follow with the key down, and the
    // release takes one more. hold(key, 3) is 1 + 2 + 1 = 4 frames.
    void hold(int key, int n) {
        frame({{bw::InputKind::KeyDown, key}});
        frames(n - 1);
        frame({{bw::InputKind::KeyUp, key}});
    }
};

TEST_F(EffectsTest, BoneColourRuleDecidesWhetherAContactHurts) {
    // mode2 picks the colour: blue hurts only a moving soul, orange only a still one, white hurts
    // either way.
    struct Case { double mode2; bool moving, hurts; };
    const Case cases[] = {
        {VESK_BONE_WHITE, false, true}, {VESK_BONE_WHITE, true, true},  {VESK_BONE_BLUE, false, false},
        {VESK_BONE_BLUE, true, true},   {VESK_BONE_ORANGE, false, true}, {VESK_BONE_ORANGE, true, false},
        {VESK_BONE_GRAY, false, true},
    };
    enter_turn();
    for (const Case& c : cases) {
        place_soul(320, 320);
        frame();
        // Invincibility left by the previous case's hit would hide this one's damage.
        _inv = 0;
        vesk_bone* b = bw::instance_create<vesk_bone>(320, 320);
        b->mode2 = c.mode2;
        b->image_angle = 90;  // lying across the soul's path, wide enough to keep touching it
        b->image_yscale = 5;
        const double before = hp();
        if (c.moving) hold(bw::vk::right, 3);
        else frames(3);
        EXPECT_EQ(hp() < before, c.hurts) << "mode2 " << c.mode2 << (c.moving ? " moving" : " still");
        if (!c.hurts) {
            EXPECT_EQ(_inv, 0) << "a harmless touch gives no invincibility";
        }
        // The bone's colour is not kept in image_blend, which stays white for every mode2;
        // colour_of supplies it.
        EXPECT_EQ(b->image_blend, 0xFFFFFF);
        bw::instance_destroy(b);
    }
    // Colours are packed with red in the low byte: 20, 196, 255 gives 0xFFC414.
    EXPECT_EQ(vesk_bone::colour_of(VESK_BONE_BLUE), 20u | (196u << 8) | (255u << 16));
    EXPECT_EQ(vesk_bone::colour_of(VESK_BONE_ORANGE), 248u | (148u << 8) | (29u << 16));
    EXPECT_EQ(vesk_bone::colour_of(VESK_BONE_GRAY), 0x464646u);
}

TEST_F(EffectsTest, OrbitBoneCirclesItsCentreAndShrinksItsRadii) {
    vesk_bone* b = bw::instance_create<vesk_bone>(0, 0);
    b->mode = VESK_BONE_MODE_ORBIT;
    b->xfw = 100;
    b->yfw = 50;
    b->xx = 300;
    b->yy = 200;
    b->xzsd = 0.1;
    b->fwsudu = 2;
    b->jdsudu = 3;
    frame();
    // The position is taken from the old angle and radii, which change afterwards: sin(0) * 100 +
    // 300 = 300 and cos(0) * 50 + 200 = 250, then jd becomes 0.1 and both radii lose fwsudu.
    EXPECT_DOUBLE_EQ(b->x, 300);
    EXPECT_DOUBLE_EQ(b->y, 250);
    EXPECT_DOUBLE_EQ(b->jd, 0.1);
    EXPECT_EQ(b->xfw, 98);
    EXPECT_EQ(b->yfw, 48);
    EXPECT_EQ(b->image_angle, 3);
    frame();
    EXPECT_DOUBLE_EQ(b->x, std::sin(0.1) * 98 + 300);
    EXPECT_DOUBLE_EQ(b->y, std::cos(0.1) * 48 + 200);
    // By name, as the turns' tweens reach it.
    ASSERT_TRUE(b->set_field("xfw", 7.0));
    EXPECT_EQ(b->xfw, 7);
    // The registered name differs from the C++ class name, and lookups by string depend on it.
    EXPECT_EQ(bw::TypeRegistry::get().find("battle_bone")->id, bw::type_id<vesk_bone>());
}

TEST_F(EffectsTest, EyeDrainsTheGaugeOnlyDownToFortyAndNeverHurts) {
    enter_turn();
    place_soul(320, 320);
    battle_dravik* gauge = bw::instance_create<battle_dravik>(0, 0);
    battle_eye* eye = bw::instance_create<battle_eye>(320, 250);
    dravik = 41;
    const double before = hp();
    frames(6);
    // Each touch takes 0.5 while the gauge is above 40 (its recovery may add a little first).
    EXPECT_GT(dravik, 39.5);
    EXPECT_LE(dravik, 40);
    const double settled = dravik;
    frames(3);
    EXPECT_EQ(dravik, settled);
    // The hold does not depend on draining: it is still at 60 after three frames in which the
    // gauge lost nothing.
    EXPECT_EQ(gauge->lqsj, 60) << "touching lines hold the gauge's recovery";
    EXPECT_EQ(hp(), before);
    // Turned away, a narrow fan misses the soul.
    eye->fw = 10;
    eye->jd = 3.14159;
    // Well above 40, so a single touch would show as a loss of 0.5.
    dravik = 80;
    frames(2);
    EXPECT_EQ(dravik, 80);
}

TEST_F(EffectsTest, RoundBoardTakesOverTheSquareAndGivesItBack) {
    battle_board* board = Battle_Board();
    ASSERT_NE(board, nullptr);
    battle_board_yuan* r = bw::instance_create<battle_board_yuan>(300, 310);
    r->xx = 300;
    r->yy = 310;
    r->xfw = 60;
    r->yfw = 40;
    frame();
    EXPECT_EQ(board->x, 300);
    EXPECT_EQ(board->y, 310);
    EXPECT_EQ(board->left, 60);
    EXPECT_EQ(board->right, 60);
    EXPECT_EQ(board->up, 40);
    EXPECT_EQ(board->down, 40);
    // One sum checks three alphas: 0 while the round board stands in for the square, 3 once all
    // are back at full.
    EXPECT_EQ(board->alpha + board->alpha_bg + board->alpha_frame, 0);
    EXPECT_DOUBLE_EQ(r->image_xscale, 0.6);
    // The mask: the ellipse grown by 5, plus the square part once it grows back.
    EXPECT_TRUE(r->in_mask(300 + 64, 310));
    EXPECT_FALSE(r->in_mask(300 + 58, 310 + 38));
    r->bx = 1;
    EXPECT_TRUE(r->in_mask(300 + 58, 310 + 38));
    // Setting bx to 1 also ends the round board on the next frame, so its id is saved while the
    // pointer is still valid.
    const int round = r->id;
    frame();
    EXPECT_FALSE(bw::instance_exists(round));
    EXPECT_EQ(board->alpha + board->alpha_bg + board->alpha_frame, 3);
}

TEST_F(EffectsTest, HandCatchesTheBlueSoulKeepsItsLookAndKillsItOnTheFloor) {
    enter_turn();
    ASSERT_EQ(Battle_SetSoul(bw::type_id<battle_soul_blue_down>()), 1);
    place_soul(320, 300);
    frame();
    Player_SetSpd(4);
    Player_SetHp(1000);
    battle_shou* hand = bw::instance_create<battle_shou>(Battle_Soul()->x, Battle_Soul()->y);
    frame();
    // The catch replaces the soul with a red one wearing the blue sprite, so the instance has to
    // be fetched again.
    battle_soul* s = Battle_Soul();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->object_index, bw::type_id<battle_soul_red>());
    EXPECT_EQ(s->sprite_index, bw::Assets::get().sprite_id("spr_battle_soul_blue"));
    EXPECT_EQ(hand->image_index, 1);
    EXPECT_EQ(Player_GetSpd(), 0);
    double last_y = s->y;
    bool died = false;
    // The cap of 120 frames turns a hand that never kills into a failed check instead of an
    // endless loop.
    for (int f = 0; f < 120 && !died; ++f) {
        frame();
        died = Player_GetHp() <= 0;
        if (!died && (s = Battle_Soul())) {
            EXPECT_GE(s->y, last_y) << "the soul rides down with the hand";
            last_y = s->y;
        }
    }
    EXPECT_TRUE(died);
    EXPECT_LE(hand->vspeed(), 3);
}

TEST_F(EffectsTest, FadingEffectsLastTheirFrames) {
    // Ids, not pointers: an effect that ends is freed.
    const int wave = bw::instance_create<texiao_sbw>(0, 0)->id;
    const int spark = bw::instance_create<jxtexiao>(0, 0)->id;
    frames(20);
    EXPECT_FALSE(bw::instance_exists(spark));
    EXPECT_TRUE(bw::instance_exists(wave));
    // 20 + 19 = 39 frames keep the wave alive; the 40th ends it.
    frames(19);
    EXPECT_TRUE(bw::instance_exists(wave));
    frame();
    EXPECT_FALSE(bw::instance_exists(wave));
}

TEST_F(EffectsTest, ScreenSlideWrapsAround) {
    texiao_pm* pm = bw::instance_create<texiao_pm>(0, 0);
    bw::gfx::Image& screen = bw::rt().canvas().target();
    ASSERT_EQ(screen.w, 640);
    struct Case { double xx, yy; int from_x, to_x; };
    // On a 640 wide screen, 50 - 100 = -50 wraps to 590, and 600 + 100 = 700 wraps to 60.
    for (const Case c : {Case{100, 0, 10, 110}, Case{-100, 0, 50, 590}, Case{100, 0, 600, 60}}) {
        screen.clear(0xFF000000u);
        screen.at(c.from_x, 10) = 0xFF0000FFu;
        pm->xx = c.xx;
        pm->yy = c.yy;
        // Drawing directly, without a frame, keeps the planted pixel from being drawn over first.
        pm->on_draw();
        EXPECT_EQ(screen.at(c.to_x, 10), 0xFF0000FFu) << c.xx << " from " << c.from_x;
    }
}

TEST_F(EffectsTest, RisingLinesKeepThirtyAndDropThoseAboveTheTop) {
    walar* w = bw::instance_create<walar>(0, 0);
    frame();
    ASSERT_EQ(w->lines.size(), 30u);
    for (const walar::Line& l : w->lines) {
        EXPECT_GE(l.GetY(0), 480 - 5);
        EXPECT_EQ(l.GetX(0), -10);
        EXPECT_EQ(l.GetX(1), 650);
        EXPECT_DOUBLE_EQ(l.speed, 5 * l.alpha);
    }
    // At speed 2 a line at y 1 moves to -1, past the top. Both ends are set so the whole line
    // leaves.
    w->lines[0].speed = 2;
    w->lines[0].y1 = w->lines[0].y2 = 1;
    frame();
    // Refilling comes before dropping within a frame, so the gap shows for one frame.
    EXPECT_EQ(w->lines.size(), 29u) << "a line above the top is dropped";
    frame();
    EXPECT_EQ(w->lines.size(), 30u) << "and replaced on the next draw";
}

// Calm effects: a white cover and a beam at full strength change no pixel over black by the 0.1
// of relative luminance a flash needs, and the cover takes a quarter of a second to get there;
// as made both are white at once. Nor does the wave shake the picture.
TEST_F(EffectsTest, CalmCoversAndBeamsStayUnderAFlashsChange) {
    auto luminance = [](int x, int y) { return bw::gfx::relative_luminance(bw::rt().game_image().at(x, y) & 0xFFFFFF); };
    for (bool calm : {false, true}) {
        Settings().calm_effects = calm;
        hei* cover = hei::cover_view(-50000, -10);
        cover->image_index = 2;  // white
        cover->image_alpha = 1;
        std::vector<double> seen;
        for (int k = 0; k < 20; ++k) {
            frame();
            seen.push_back(luminance(5, 5));
        }
        bw::instance_destroy(cover);
        if (!calm) {
            EXPECT_EQ(seen.front(), 1.0);
        } else {
            EXPECT_LE(*std::max_element(seen.begin(), seen.end()), 0.081);
            EXPECT_GT(seen.back(), 0.07);
            // A quarter of a second is 15 frames, so the tenth sample must still be climbing while
            // the twentieth has settled.
            EXPECT_LT(seen[9], seen.back()) << "the cover snapped to its brightness";
        }

        vesk_cannon2* beam = bw::instance_create<vesk_cannon2>(320, 0, -999);
        beam->image_xscale = beam->x2 = 1;
        beam->cxtime = 1000;  // it stays at full width
        beam->set_speed(0);
        frame();
        // Speed and position are set again after the first frame so that the beam covers the
        // sampled point in the second.
        beam->set_speed(0);
        beam->y = 0;
        frame();
        if (calm) EXPECT_LE(luminance(320, 20), kCalmMostLuminance + 0.001);
        else EXPECT_EQ(luminance(320, 20), 1.0);
        bw::instance_destroy(beam);

        // The wave shakes the screen in strips as made; calm, a white column stays where it is.
        texiao_sbw* wave = bw::instance_create<texiao_sbw>(0, 0);
        bw::gfx::Image& screen = bw::rt().canvas().target();
        screen.clear(0xFF000000u);
        // The column is one pixel wide, so a row shifted sideways leaves a non-white pixel at x
        // 320.
        for (int y = 0; y < screen.h; ++y) screen.at(320, y) = 0xFFFFFFFFu;
        wave->fd = 10;
        wave->on_draw();
        int moved = 0;
        for (int y = 0; y < screen.h; ++y) moved += screen.at(320, y) != 0xFFFFFFFFu;
        EXPECT_EQ(moved > 0, !calm) << moved << " rows of the column moved";
        bw::instance_destroy(wave);
    }
    // The settings are shared between tests, and calm left on would change what later ones see.
    Settings().calm_effects = false;
}

}  // namespace
