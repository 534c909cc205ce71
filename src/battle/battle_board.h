#pragma once
// The bullet board: the framed arena of the battle screen. Its centre and edge distances are
// plain fields that tweens animate; walls follow the edges; bullets draw into its surface,
// which the board shows clipped to its inner area.
#include <memory>

#include "gfx/canvas.h"
#include "gfx/image.h"
#include "gfx/kept_image.h"
#include "runtime/object.h"
#include "runtime/runtime.h"

class battle_board : public bw::Instance {
public:
    // x, y (centre) are the built-in fields, 320, 320 at creation.
    double up = 65, down = 65, left = 283, right = 283;
    double angle = 0;
    double alpha = 1, alpha_bg = 1, alpha_frame = 1;
    int color = 0xFFFFFF, color_bg = 0, color_frame = 0xFFFFFF;
    double thickness_frame = 5, thickness_frame_collision = 5;
    double enable_frame = 1;

    bw::gfx::KeptImage _surface;
    double _angle = 0;
    double _point_x = 0, _point_y = 0;
    double _bg_x = 0, _bg_y = 0, _bg_width = 0, _bg_height = 0;
    double _surface_x = 0, _surface_y = 0, _surface_width = 0, _surface_height = 0;
    double _frame_up_x = 0, _frame_up_y = 0, _frame_up_width = 0, _frame_up_height = 0;
    double _frame_left_x = 0, _frame_left_y = 0, _frame_left_width = 0, _frame_left_height = 0;
    double _frame_down_x = 0, _frame_down_y = 0, _frame_down_width = 0, _frame_down_height = 0;
    double _frame_right_x = 0, _frame_right_y = 0, _frame_right_width = 0, _frame_right_height = 0;
    int _inst_frame_up = bw::kNoone, _inst_frame_left = bw::kNoone, _inst_frame_down = bw::kNoone,
        _inst_frame_right = bw::kNoone;
    int _inst_frame_up2 = bw::kNoone, _inst_frame_left2 = bw::kNoone, _inst_frame_down2 = bw::kNoone,
        _inst_frame_right2 = bw::kNoone;

    void on_create() override;
    void on_step() override;
    void on_draw_begin() override;
    void on_draw() override;
    void on_cleanup() override;

    // Rotates (px, py) about the centre by _angle into _point_x/_point_y.
    void rotate_point(double px, double py);
};

// Side-tagged walls: no behaviour; the blue souls test them to find their floor.
class block_up : public bw::Instance { public: void on_draw() override {} };
class block_down : public bw::Instance { public: void on_draw() override {} };
class block_left : public bw::Instance { public: void on_draw() override {} };
class block_right : public bw::Instance { public: void on_draw() override {} };

// The board, or nullptr when there is none.
battle_board* Battle_Board();

// The board surface (640 x 480, room coordinates), or nullptr before the first draw.
bw::gfx::Image* Battle_GetBoardSurface();
// Runs `draw(canvas)` with the board surface as the target; nothing while there is no board.
template <class F> void Battle_DrawIntoBoard(F&& draw) {
    bw::gfx::Image* surface = Battle_GetBoardSurface();
    bw::gfx::Canvas& c = bw::rt().canvas();
    if (!surface || !c.push_target(surface)) return;
    draw(c);
    c.pop_target();
    c.reset_state();
}
int Battle_IsBoardTransforming();
// An argument that is not a number leaves its edge alone; time 0 sets at once.
int Battle_SetBoardSize(const bw::value& up, const bw::value& down, const bw::value& left, const bw::value& right,
                        double time = 25);

// A sprite shown only inside the arena (or the circular board while one exists), drawn just above
// the board: under the board texts, the bubbles and the soul. Inside the mask its opaque pixels
// replace what lies below, mixed with it by `image_alpha` when that is below 1.
class battle_board_fk : public bw::Instance {
public:
    void on_create() override;
    // A panel given a depth that would put it under the board is drawn just above it instead.
    void on_end_step() override;
    void on_draw() override;
};
