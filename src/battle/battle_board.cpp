// The bullet board: geometry, walls that follow it, and the clipped surface.
#include "battle/battle_board.h"

#include <cmath>
#include <span>

#include "core/world.h"
#include "gfx/canvas.h"
#include "presentation/anim.h"
#include "presentation/screen_services.h"
#include "runtime/api.h"
#include "runtime/assets.h"
#include "runtime/scripts.h"

namespace {

constexpr int kSurfaceW = 640, kSurfaceH = 480;

int pixel_sprite() { return bw::Assets::get().sprite_id("spr_pixel"); }

bool angle_is_zero(double a) { return std::fmod(a, 360.0) == 0; }

bw::Instance* make_wall(int type) {
    bw::Instance* w = bw::instance_create(0, 0, 0, type);
    if (!w) return nullptr;
    w->sprite_index = pixel_sprite();
    w->visible = false;  // the board draws the frame; walls only collide
    return w;
}

void place_wall(int id, double x, double y, double w, double h, double angle) {
    bw::Instance* i = bw::rt().find(id);
    if (!i) return;
    i->x = x;
    i->y = y;
    i->image_xscale = w;
    i->image_yscale = h;
    i->image_angle = angle;
}

void draw_pixel_rect(const bw::gfx::Sprite* px, double x, double y, double w, double h, double angle, int colour,
                     double alpha) {
    if (!px || w <= 0 || h <= 0) return;
    bw::rt().canvas().draw_sprite(*px, 0, x, y, w, h, angle, uint32_t(colour) & 0xFFFFFFu, alpha);
}

}  // namespace

battle_board* Battle_Board() { return bw::instance_first<battle_board>(); }

void battle_board::rotate_point(double px, double py) {
    if (angle_is_zero(_angle)) {
        _point_x = px;
        _point_y = py;
        return;
    }
    const double dx = px - x, dy = py - y;
    const double c = bw::gfx::dcos(_angle), s = bw::gfx::dsin(_angle);
    _point_x = x + dx * c + dy * s;
    _point_y = y - dx * s + dy * c;
}

void battle_board::on_create() {
    depth = -600;
    const int b = bw::type_id<block>();
    auto id_of = [](bw::Instance* i) { return i ? i->id : bw::kNoone; };
    _inst_frame_up = id_of(make_wall(b));
    _inst_frame_left = id_of(make_wall(b));
    _inst_frame_down = id_of(make_wall(b));
    _inst_frame_right = id_of(make_wall(b));
    _inst_frame_up2 = id_of(make_wall(bw::type_id<block_up>()));
    _inst_frame_left2 = id_of(make_wall(bw::type_id<block_left>()));
    _inst_frame_down2 = id_of(make_wall(bw::type_id<block_down>()));
    _inst_frame_right2 = id_of(make_wall(bw::type_id<block_right>()));
    on_step();  // walls stand in place before anything moves against them
}

void battle_board::on_step() {
    _angle = angle;
    rotate_point(x - left, y - up);
    _bg_x = _point_x;
    _bg_y = _point_y;
    _bg_width = left + right;
    _bg_height = up + down;
    _surface_x = x - left;
    _surface_y = y - up;
    _surface_width = left + right;
    _surface_height = up + down;

    // One rectangle per side: corner (unrotated) and size, for a frame thickness t.
    struct Rect { double x, y, w, h; };
    auto sides = [this](double t) {
        return std::array<Rect, 4>{{
            {x - left - t, y - up - t, left + right + 2 * t, t},  // up
            {x - left - t, y - up - t, t, up + down + 2 * t},     // left
            {x - left - t, y + down, left + right + 2 * t, t},    // down
            {x + right, y - up - t, t, up + down + 2 * t},        // right
        }};
    };

    const std::array<int, 4> plain{_inst_frame_up, _inst_frame_left, _inst_frame_down, _inst_frame_right};
    const std::array<int, 4> tagged{_inst_frame_up2, _inst_frame_left2, _inst_frame_down2, _inst_frame_right2};
    if (enable_frame > 0) {
        const auto r = sides(thickness_frame_collision);
        for (size_t i = 0; i < 4; ++i) {
            rotate_point(r[i].x, r[i].y);
            place_wall(plain[i], _point_x, _point_y, r[i].w, r[i].h, _angle);
            place_wall(tagged[i], _point_x, _point_y, r[i].w, r[i].h, _angle);
        }
    } else {
        for (size_t i = 0; i < 4; ++i) {
            for (int id : {plain[i], tagged[i]})
                if (bw::Instance* w = bw::rt().find(id)) w->image_xscale = w->image_yscale = 0;
        }
    }

    const auto f = sides(thickness_frame);
    double* out[4][4] = {
        {&_frame_up_x, &_frame_up_y, &_frame_up_width, &_frame_up_height},
        {&_frame_left_x, &_frame_left_y, &_frame_left_width, &_frame_left_height},
        {&_frame_down_x, &_frame_down_y, &_frame_down_width, &_frame_down_height},
        {&_frame_right_x, &_frame_right_y, &_frame_right_width, &_frame_right_height},
    };
    for (size_t i = 0; i < 4; ++i) {
        rotate_point(f[i].x, f[i].y);
        *out[i][0] = _point_x;
        *out[i][1] = _point_y;
        *out[i][2] = f[i].w;
        *out[i][3] = f[i].h;
    }
}

void battle_board::on_draw_begin() {
    if (!_surface) _surface = std::make_unique<bw::gfx::Image>(kSurfaceW, kSurfaceH, 0u);
    _surface->clear(0u);
}

void battle_board::on_draw() {
    const bw::gfx::Sprite* px = bw::Assets::get().sprite(pixel_sprite());
    draw_pixel_rect(px, _bg_x, _bg_y, _bg_width, _bg_height, _angle, color_bg, alpha_bg);
    if (_surface) {
        bw::gfx::Canvas& c = bw::rt().canvas();
        if (angle_is_zero(_angle)) {
            const int sx = int(std::floor(_surface_x)), sy = int(std::floor(_surface_y));
            const int sw = int(std::ceil(_surface_width)), sh = int(std::ceil(_surface_height));
            c.draw_image_part(*_surface, sx, sy, sw, sh, sx, sy, 1, 1, uint32_t(color) & 0xFFFFFFu, alpha);
        } else {
            c.draw_image(*_surface, 0, 0);
        }
    }
    draw_pixel_rect(px, _frame_up_x, _frame_up_y, _frame_up_width, _frame_up_height, _angle, color_frame,
                    alpha_frame);
    draw_pixel_rect(px, _frame_left_x, _frame_left_y, _frame_left_width, _frame_left_height, _angle, color_frame,
                    alpha_frame);
    draw_pixel_rect(px, _frame_down_x, _frame_down_y, _frame_down_width, _frame_down_height, _angle, color_frame,
                    alpha_frame);
    draw_pixel_rect(px, _frame_right_x, _frame_right_y, _frame_right_width, _frame_right_height, _angle,
                    color_frame, alpha_frame);
}

void battle_board::on_cleanup() { _surface.reset(); }

bw::gfx::Image* Battle_GetBoardSurface() {
    battle_board* b = Battle_Board();
    return b ? b->_surface.get() : nullptr;
}

int Battle_IsBoardTransforming() {
    battle_board* b = Battle_Board();
    if (!b) return 0;
    for (const char* f : {"up", "down", "left", "right", "x", "y"})
        if (Anim_IsExists(b->id, f)) return 1;
    return 0;
}

int Battle_SetBoardSize(const bw::value& up, const bw::value& down, const bw::value& left, const bw::value& right,
                        double time) {
    battle_board* b = Battle_Board();
    if (!b) return 0;
    const std::pair<const char*, double battle_board::*> edges[4] = {
        {"up", &battle_board::up}, {"down", &battle_board::down}, {"left", &battle_board::left},
        {"right", &battle_board::right}};
    const bw::value* args[4] = {&up, &down, &left, &right};
    for (int i = 0; i < 4; ++i) {
        if (args[i]->is_string()) continue;
        const double target = args[i]->num();
        double& field = b->*edges[i].second;
        if (time == 0)
            field = target;
        else
            Anim_New(b->id, edges[i].first, ANIM_TWEEN_LINEAR, 0, field, target - field, time);
    }
    return 1;
}

// ---- battle_board_fk ----

void battle_board_fk::on_create() {
    if (battle_board* b = Battle_Board()) depth = b->depth - 20;
    else depth = -620;
    bm = std::make_unique<bw::gfx::Image>(kSurfaceW, kSurfaceH, 0u);
}

void battle_board_fk::on_draw_end() {
    if (!bw::gfx::rasterising()) return;  // pixels only, no state: nothing to do for an unseen frame
    const bw::gfx::Sprite* spr = bw::Assets::get().sprite(sprite_index);
    if (!spr || !bm) return;
    // The mask: the arena with its frame, or the circular board where one exists.
    bm->clear(0u);
    bw::gfx::Canvas& c = bw::rt().canvas();
    c.push_target(bm.get());
    c.set_view(bw::rt().view.x, bw::rt().view.y, kSurfaceW, kSurfaceH);
    c.set_colour(0xFFFFFF);
    c.set_alpha(1);
    const bw::ObjectType* round = bw::TypeRegistry::get().find("battle_board_yuan");
    bw::Instance* yuan = round ? bw::rt().nth(round->id, 0) : nullptr;
    if (yuan) {
        auto num = [yuan](const char* n) {
            bw::value v;
            return yuan->get_field(n, v) ? v.num() : 0.0;
        };
        const double xx = num("xx"), yy = num("yy"), xfw = num("xfw"), yfw = num("yfw"), bx = num("bx");
        c.draw_ellipse(xx - xfw - 6, yy - yfw - 6, xx + xfw + 4, yy + yfw + 4);
        c.draw_rectangle(xx - xfw * bx - 5, yy - yfw * bx - 5, xx + xfw * bx + 5, yy + yfw * bx + 5);
    } else if (battle_board* b = Battle_Board()) {
        c.draw_rectangle(b->x - b->left - 5, b->y - b->up - 5, b->x + b->right + 4, b->y + b->down + 4);
    }
    c.pop_target();
    // The sprite, cut by the mask; its opaque pixels replace the screen's (no blending), as
    // the panel must hide whatever lies below it inside the arena.
    bw::gfx::Image layer(kSurfaceW, kSurfaceH, 0u);
    c.push_target(&layer);
    c.set_view(bw::rt().view.x, bw::rt().view.y, kSurfaceW, kSurfaceH);
    c.draw_sprite(*spr, int(image_index), x, y, image_xscale, image_yscale, image_angle,
                  uint32_t(image_blend) & 0xFFFFFFu, image_alpha);
    c.pop_target();
    bw::gfx::Image& screen = c.target();
    if (screen.w != kSurfaceW || screen.h != kSurfaceH) return;
    for (size_t i = 0; i < layer.px.size(); ++i)
        if ((bm->px[i] >> 24) && (layer.px[i] >> 24)) screen.px[i] = layer.px[i] | 0xFF000000u;
}

void battle_board_fk::on_cleanup() { bm.reset(); }

BW_REGISTER(block_up, bw::Instance) {}
BW_REGISTER(block_down, bw::Instance) {}
BW_REGISTER(block_left, bw::Instance) {}
BW_REGISTER(block_right, bw::Instance) {}
BW_REGISTER(battle_board_fk, bw::Instance) {}

BW_REGISTER(battle_board, bw::Instance) {
    f.add("up", &battle_board::up)
        .add("down", &battle_board::down)
        .add("left", &battle_board::left)
        .add("right", &battle_board::right)
        .add("angle", &battle_board::angle)
        .add("alpha", &battle_board::alpha)
        .add("alpha_bg", &battle_board::alpha_bg)
        .add("alpha_frame", &battle_board::alpha_frame)
        .add("color", &battle_board::color)
        .add("color_bg", &battle_board::color_bg)
        .add("color_frame", &battle_board::color_frame)
        .add("thickness_frame", &battle_board::thickness_frame)
        .add("thickness_frame_collision", &battle_board::thickness_frame_collision)
        .add("enable_frame", &battle_board::enable_frame)
        .add("_angle", &battle_board::_angle);
}

BW_SCRIPT_FN(Battle_IsBoardTransforming, [](std::span<const bw::value>) -> bw::value {
    return double(Battle_IsBoardTransforming());
});
BW_SCRIPT_FN(Battle_SetBoardSize, [](std::span<const bw::value> a) -> bw::value {
    auto arg = [&a](size_t i) { return i < a.size() ? a[i] : bw::value(std::string()); };
    return double(Battle_SetBoardSize(arg(0), arg(1), arg(2), arg(3), a.size() > 4 ? a[4].num() : 25));
});
