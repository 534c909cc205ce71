// Characters: walking, walls, facing, talking, locks and arrival at a landmark.
#include <gtest/gtest.h>

#include "core/flag.h"
#include "support/overworld_fixture.h"
#include "overworld/area.h"
#include "overworld/char_sign.h"
#include "overworld/ui_menu.h"
#include "presentation/dialog.h"
#include "presentation/screen_services.h"

namespace {

using bwtest::OverworldTest;
constexpr int kUp = bw::vk::up, kDown = bw::vk::down, kLeft = bw::vk::left, kRight = bw::vk::right;

area_wall* wall(double x, double y, double w, double h) {
    area_wall* b = bw::instance_create<area_wall>(x, y);
    b->image_xscale = w;
    b->image_yscale = h;
    return b;
}

// A character of `type` wearing the side sprite in every state.
template <class T = character> T* figure(double x, double y, const char* type = "char") {
    // The cast is unchecked: `type` has to name a registered type that really is a T, as in
    // figure<char_sign>(x, y, "char_sign").
    auto* c = static_cast<T*>(bw::rt().create(bw::TypeRegistry::get().find(type)->id, x, y));
    for (int d = 0; d < 4; ++d)
        for (int st : {CHAR_RES_IDLE, CHAR_RES_MOVE, CHAR_RES_TALK}) c->set_res(st, d, 31, 0, 0, 0);
    // Set by hand as well, so the figure has its sprite before any frame has run.
    c->sprite_index = 31;
    return c;
}

TEST_F(OverworldTest, HoldingRightTenFramesWalksElevenFrames) {
    char_player* p = spawn_player(100, 100);
    // Eleven steps of 2 pixels make 22. The five idle frames after it would show any movement that
    // went on once the key was up.
    hold({kRight}, 10);
    frames(5);
    EXPECT_NEAR(p->x, 122, 1e-6);
    EXPECT_EQ(p->y, 100);
    EXPECT_EQ(p->dir, 0);
}

TEST_F(OverworldTest, OpposedKeysFavourUpAndLeft) {
    // dx and dy are the movement of one frame and dir the facing it ends with: 0 right, 90 up, 180
    // left, 270 down.
    struct Case { int a, b; double dx, dy, dir; };
    // The last two pairs are not opposed: both axes move, and the vertical key decides the facing.
    for (const Case& c : {Case{kUp, kDown, 0, -2, 90}, Case{kLeft, kRight, -2, 0, 180},
                          Case{kUp, kRight, 2, -2, 90}, Case{kLeft, kDown, -2, 2, 270}}) {
        char_player* p = spawn_player(200, 200);
        hold({c.a, c.b}, 1);
        // Twice the step, because a key held for one frame moves the player for two, just as ten
        // frames gave eleven steps above.
        EXPECT_NEAR(p->x - 200, c.dx * 2, 1e-6) << c.a << "+" << c.b;
        EXPECT_NEAR(p->y - 200, c.dy * 2, 1e-6) << c.a << "+" << c.b;
        EXPECT_EQ(p->dir, c.dir) << c.a << "+" << c.b;
        // Each case needs a player of its own, and the frame lets the old one go before the next
        // is spawned.
        bw::instance_destroy(p);
        frame();
    }
}

TEST_F(OverworldTest, WallsStopWithinASubStepAndLetTheOtherAxisSlide) {
    wall(130, 0, 10, 400);
    char_player* p = spawn_player(100, 100);
    // Unhindered, 21 steps of 2 would take x to 142, but the wall stops the mask's right edge at
    // 130. The y axis still gets its full 42.
    hold({kRight, kDown}, 20);
    const double right_edge = p->x + 6;  // mask spans x - 6 .. x + 6
    EXPECT_LE(right_edge, 130);
    // The player closes the gap to less than one sub-step of 0.05 instead of stopping a whole 2
    // pixel step away; 1e-9 allows for rounding.
    EXPECT_LT(130 - right_edge, 0.05 + 1e-9);
    EXPECT_NEAR(p->y, 100 + 42, 1e-6);

    // A disabled wall blocks nothing.
    static_cast<block*>(bw::instance_first<area_wall>())->block_enabled = 0;
    hold({kRight}, 5);
    // 135 lies inside the wall, which spans 130 to 140, so passing it proves the player went in
    // and did not merely touch.
    EXPECT_GT(p->x + 6, 135);
}

TEST_F(OverworldTest, SpritesFollowFacingAndStateAndDepthFollowsY) {
    char_player* p = spawn_player(100, 100);
    hold({kLeft}, 3);
    EXPECT_EQ(p->sprite_index, 31);
    // Left uses the side sprite mirrored by a negative scale, and turning up has to make the scale
    // positive again.
    EXPECT_LT(p->image_xscale, 0);
    hold({kUp}, 3);
    EXPECT_EQ(p->sprite_index, 29);
    EXPECT_GT(p->image_xscale, 0);
    // The key goes down without coming up, so that the walking sprite can be seen; hold() would
    // have released it.
    frame({{bw::InputKind::KeyDown, kDown}});
    frames(2);
    EXPECT_EQ(p->sprite_index, 30);  // walking down
    frame({{bw::InputKind::KeyUp, kDown}});
    frames(2);
    EXPECT_EQ(p->sprite_index, 31);  // standing down
    EXPECT_EQ(p->image_speed, 0);
    // Depth falls as y grows: y 100 gives -2100 and y 120 gives -2120.
    EXPECT_EQ(p->depth, -2000 - p->y);
}

TEST_F(OverworldTest, EveryLockAndMoveableHoldThePlayer) {
    for (const char* lock : {"moveable", "_moveable_dialog", "_moveable_menu", "_moveable_save", "_moveable_warp",
                             "_moveable_encounter", "_moveable_box"}) {
        char_player* p = spawn_player(100, 100);
        // Only this one lock is cleared on a fresh player, so each has to stop both walking and
        // the menu key by itself.
        p->set_field(lock, 0);
        hold({kRight}, 3);
        press(bw::vk::control);
        EXPECT_EQ(p->x, 100) << lock;
        EXPECT_EQ(bw::instance_number<ui_menu>(), 0) << lock;
        bw::instance_destroy(p);
        frame();
    }
}

TEST_F(OverworldTest, TalkingTurnsCharactersButNotSigns) {
    char_player* p = spawn_player(100, 100);
    p->dir = 0;
    // Stands 18 pixels to the right, in the direction the player faces, and so must turn to 180 to
    // look back.
    character* npc = figure(118, 100);
    press('Z');
    EXPECT_EQ(npc->dir, 180);

    bw::instance_destroy(npc);
    char_sign* s = figure<char_sign>(100, 80, "char_sign");
    s->text = "A note pinned to the door.";
    p->dir = 90;
    frame();
    press('Z');
    EXPECT_EQ(s->dir, 270);
    EXPECT_EQ(bw::instance_number<ui_dialog>(), 1);
    EXPECT_EQ(p->_moveable_dialog, 0);
}

TEST_F(OverworldTest, NobodyInFrontMeansNoTalk) {
    char_player* p = spawn_player(100, 100);
    p->dir = 180;
    // The character is on the right while the player looks left. It keeps 270, the direction it
    // was created with.
    character* npc = figure(130, 100);
    press('Z');
    EXPECT_EQ(npc->dir, 270);
    EXPECT_EQ(bw::instance_number<ui_dialog>(), 0);
    EXPECT_EQ(p->_moveable_dialog, 1);
}

TEST_F(OverworldTest, ArrivalTakesTheLastMatchingLandmarkAndClearsTheFlags) {
    // Two landmarks share id 5 and the later one, at 320, wins. The one with id 6 comes last of
    // all, so the id must be compared and not just the order.
    for (auto [id, x] : {std::pair{5.0, 300.0}, std::pair{5.0, 320.0}, std::pair{6.0, 340.0}}) {
        hint_landmark* m = bw::instance_create<hint_landmark>(x, 50);
        m->landmark_id = id;
    }
    Flag_Set(FLAG_TYPE_TEMP, FLAG_TEMP_WARP_LANDMARK, 5);
    Flag_Set(FLAG_TYPE_TEMP, FLAG_TEMP_WARP_DIR, 90);
    char_player* p = spawn_player(10, 10);
    p->on_room_start();
    EXPECT_EQ(p->x, 320);
    EXPECT_EQ(p->y, 50);
    EXPECT_EQ(p->dir, 90);
    EXPECT_EQ(Flag_Get(FLAG_TYPE_TEMP, FLAG_TEMP_WARP_LANDMARK).num(), -1);
    EXPECT_EQ(Flag_Get(FLAG_TYPE_TEMP, FLAG_TEMP_WARP_DIR).num(), -1);

    // The flag's start value -4 names no landmark: the player stays put.
    Flag_Set(FLAG_TYPE_TEMP, FLAG_TEMP_WARP_LANDMARK, -4);
    char_player* q = spawn_player(10, 10);
    q->on_room_start();
    EXPECT_EQ(q->x, 10);
    EXPECT_EQ(q->dir, 270);
    // The flag goes back to -1 even though no landmark matched. The direction flag was already -1
    // from the first arrival, so the player above kept its own facing of 270.
    EXPECT_EQ(Flag_Get(FLAG_TYPE_TEMP, FLAG_TEMP_WARP_LANDMARK).num(), -1);
}

TEST_F(OverworldTest, TyperCommandFieldsReachCharacters) {
    character* npc = figure(50, 50);
    npc->char_id = 3;
    // Asks for four frames of walking up. One frame uses up one of them, leaving 3 in move[1], the
    // slot for 90 degrees, and moves y by the speed of 2.
    ASSERT_TRUE(npc->set_field("move_90", 4));
    frame();
    EXPECT_NEAR(npc->y, 48, 1e-6);
    EXPECT_EQ(npc->move[1], 3);
    EXPECT_TRUE(npc->set_field("talking", 1));
    bw::value v;
    EXPECT_TRUE(npc->get_field("move_speed_270", v));
    EXPECT_EQ(v.num(), 2);
}

}  // namespace
