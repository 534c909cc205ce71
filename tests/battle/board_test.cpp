// The bullet board: its walls follow the geometry (and the rotation), the size procedure, and
// the surface that shows only inside the arena.
#include "support/battle_probe.h"
#include "support/alloc_probe.h"

#include <cmath>

#include "battle/battle_board.h"
#include "battle/battle.h"
#include "battle/battle_soul.h"
#include "core/world.h"
#include "gfx/canvas.h"
#include "runtime/assets.h"
#include "runtime/collision.h"

namespace {

bool wall_at(double x, double y) { return bw::collision_point(x, y, bw::type_id<block>()) != bw::kNoone; }
bool tagged_at(int type, double x, double y) { return bw::collision_point(x, y, type) != bw::kNoone; }

// Paints a red square into the board surface, partly outside the arena.
class surface_painter : public bw::Instance {
public:
    void on_draw() override {
        bw::gfx::Image* s = Battle_GetBoardSurface();
        if (!s) return;
        for (int y = 300; y < 340; ++y)
            for (int x = 10; x < 60; ++x) s->at(x, y) = 0xFF0000FFu;
    }
};
const bool painter_registered = bw::register_type<surface_painter, bw::Instance>("surface_painter", nullptr);

class BoardTest : public battle_probe::ProbeBattleTest {
protected:
    BoardTest() : ProbeBattleTest("board") {}
    void SetUp() override {
        ProbeBattleTest::SetUp();
        enter_battle();
        board = Battle_Board();
        ASSERT_NE(board, nullptr);
    }
    battle_board* board = nullptr;
};

TEST_F(BoardTest, DefaultArenaAndItsWalls) {
    EXPECT_EQ(board->x - board->left, 37);
    EXPECT_EQ(board->x + board->right, 603);
    EXPECT_EQ(board->y - board->up, 255);
    EXPECT_EQ(board->y + board->down, 385);
    // Each wall is 5 px thick just outside the inner area; the tagged wall of that side matches.
    struct Probe { double x, y; int tag; } walls[] = {
        {320, 252, bw::type_id<block_up>()}, {320, 388, bw::type_id<block_down>()},
        {34, 320, bw::type_id<block_left>()}, {606, 320, bw::type_id<block_right>()}};
    for (const Probe& p : walls) {
        EXPECT_TRUE(wall_at(p.x, p.y)) << p.x << "," << p.y;
        EXPECT_TRUE(tagged_at(p.tag, p.x, p.y)) << p.x << "," << p.y;
    }
    for (auto [x, y] : {std::pair{320.0, 258.0}, {320.0, 382.0}, {40.0, 320.0}, {600.0, 320.0}, {320.0, 248.0}})
        EXPECT_FALSE(wall_at(x, y)) << x << "," << y;
    EXPECT_FALSE(tagged_at(bw::type_id<block_down>(), 320, 252));
    EXPECT_DOUBLE_EQ(board->_frame_up_x, 32);
    EXPECT_DOUBLE_EQ(board->_frame_up_y, 250);
    EXPECT_DOUBLE_EQ(board->_frame_up_width, 576);
    EXPECT_DOUBLE_EQ(board->_frame_right_x, 603);
}

TEST_F(BoardTest, RotationTurnsTheWallsAboutTheCentre) {
    board->up = board->down = board->left = board->right = 50;
    board->angle = 90;
    frame();
    // A quarter turn counterclockwise: the top wall now stands on the left.
    EXPECT_TRUE(tagged_at(bw::type_id<block_up>(), 267, 320));
    EXPECT_TRUE(tagged_at(bw::type_id<block_left>(), 320, 373));
    EXPECT_FALSE(wall_at(320, 320));
    // The top frame's corner (265, 265) turned about (320, 320).
    EXPECT_NEAR(board->_frame_up_x, 265, 1e-9);
    EXPECT_NEAR(board->_frame_up_y, 375, 1e-9);
}

TEST_F(BoardTest, SetBoardSizeTweensWithoutCountingAsTransforming) {
    EXPECT_EQ(Battle_SetBoardSize(65, 65, 65, 65), 1);
    for (int i = 0; i < 24; ++i) {
        frame();
        EXPECT_EQ(Battle_IsBoardTransforming(), 0);
    }
    frames(2);
    EXPECT_DOUBLE_EQ(board->left + board->right, 130);
    EXPECT_DOUBLE_EQ(board->up + board->down, 130);

    Battle_SetBoardSize(10, bw::value(std::string()), 20, bw::value(std::string()), 0);
    EXPECT_EQ(board->up, 10);
    EXPECT_EQ(board->down, 65);
    EXPECT_EQ(board->left, 20);
    EXPECT_EQ(board->right, 65);
}

TEST_F(BoardTest, DisabledFrameLetsThingsThroughButIsStillDrawn) {
    board->enable_frame = 0;
    frame();
    EXPECT_FALSE(wall_at(34, 320));
    const bw::gfx::Image& img = bw::rt().game_image();
    EXPECT_EQ(img.at(34, 320) & 0xFFFFFFu, 0xFFFFFFu);  // the white frame
}

TEST_F(BoardTest, SurfaceShowsOnlyInsideTheArena) {
    bw::instance_create<surface_painter>(0, 0, -500);
    frame();
    const bw::gfx::Image& img = bw::rt().game_image();
    EXPECT_EQ(img.at(45, 320) & 0xFFFFFFu, 0x0000FFu);   // inside: red
    EXPECT_NE(img.at(20, 320) & 0xFFFFFFu, 0x0000FFu);   // outside the frame: clipped
    // Turned, the surface is shown whole.
    board->angle = 45;
    frame();
    EXPECT_EQ(bw::rt().game_image().at(20, 320) & 0xFFFFFFu, 0x0000FFu);
}

// The masked panel: drawn just above the board, so the soul (and anything drawn later) stays on
// top; inside the arena its opaque pixels replace the screen, mixed by its opacity below 1.
TEST_F(BoardTest, MaskedPanelLiesUnderTheSoulAndShowsTheArenaThroughByItsOpacity) {
    battle_probe::load_art({"spr_battle_soul_red", "spr_fk"});
    Battle_SetState(BATTLE_STATE_TURN);
    Battle_SetTurnTime(-1);
    battle_soul* soul = Battle_Soul();
    ASSERT_NE(soul, nullptr);
    soul->sprite_index = bw::Assets::get().sprite_id("spr_battle_soul_red");
    soul->x = 320;
    soul->y = 320;
    auto soul_pixels = [] {
        const bw::gfx::Image& img = bw::rt().game_image();
        int n = 0;
        for (int y = 310; y < 330; ++y)
            for (int x = 310; x < 330; ++x) n += (img.at(x, y) & 0xFFFFFFu) == 0x0000FFu;
        return n;
    };
    frame();
    const int alone = soul_pixels();
    ASSERT_GT(alone, 100);

    battle_board_fk* p = bw::instance_create<battle_board_fk>(320, 320);
    p->sprite_index = bw::Assets::get().sprite_id("spr_fk");
    p->image_xscale = p->image_yscale = 6;  // a 60 x 60 white slab over the soul
    struct Case { double depth; const char* why; };
    for (const Case& c : {Case{-620, "its own depth"}, Case{-100, "a depth under the board"}}) {
        SCOPED_TRACE(c.why);
        p->depth = c.depth;
        frame();
        EXPECT_EQ(soul_pixels(), alone);
        EXPECT_EQ(bw::rt().game_image().at(296, 320) & 0xFFFFFFu, 0xFFFFFFu);  // the slab beside the soul
    }

    // Half transparent over red drawn into the board: the red shows through by half.
    bw::instance_create<surface_painter>(0, 0, -500);
    p->x = 35;
    p->image_alpha = 0.5;
    frame();
    const bw::gfx::Image& img = bw::rt().game_image();
    EXPECT_EQ(img.at(45, 320) & 0xFFFFFFu, 0x8080FFu);  // white over red at 0.5
    EXPECT_EQ(img.at(20, 320) & 0xFFFFFFu, 0u);         // outside the arena's frame: no panel, no red
    EXPECT_EQ(img.at(34, 320) & 0xFFFFFFu, 0xFFFFFFu);  // on the frame: white over white

    // Its mask and layer are kept work images: once the first frames have filled the pool,
    // panels come and go without a screen-sized allocation.
    for (int k = 0; k < 60; ++k) frame();
    const long before = alloc_probe::screen_allocations();
    for (int k = 0; k < 3; ++k) {
        bw::instance_destroy(p);
        p = bw::instance_create<battle_board_fk>(320, 320);
        p->sprite_index = bw::Assets::get().sprite_id("spr_fk");
        frame();
    }
    EXPECT_EQ(alloc_probe::screen_allocations(), before);
}

}  // namespace
