// The bullet board: geometry, walls that follow it, and the clipped surface.
#include "battle/battle_board.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "core/world.h"
#include "gfx/canvas.h"
#include "presentation/anim.h"
#include "presentation/screen_services.h"
#include "runtime/api.h"
#include "runtime/assets.h"
#include "runtime/named.h"
#include "runtime/scripts.h"

// Keeps the battle arena, a rectangle given by a centre and four edge distances, and draws it.
// Each step derives the wall, background, surface and frame geometry from those values, and the
// draw events use only what the step stored. The surface is cleared at the start of drawing,
// painted by whoever asks for it through Battle_GetBoardSurface, then laid between background and
// frame. A separate panel object draws its sprite in front of the board, cut to the arena's shape
// pixel by pixel. Edges are changed directly or by tweens that address them by name.
const bw::SpriteName kSprPixel("spr_pixel");

// Types known here by name (registered in other files or layers above), checked at start-up.
namespace {
const bw::TypeName kBattleBoardYuanType("battle_board_yuan");
}  // namespace

namespace {

// Surface positions are used as screen positions without conversion, so this has to be the size of
// the screen the panel draws to.
constexpr int kSurfaceW = 640, kSurfaceH = 480;

int pixel_sprite() { return kSprPixel.id(); }

// Whole turns such as 360 or -720 count as upright. The comparison is exact, so even half a degree
// takes the path for a turned board.
bool angle_is_zero(double a) { return std::fmod(a, 360.0) == 0; }

bw::Instance* make_wall(int type) {
    bw::Instance* w = bw::instance_create(0, 0, 0, type);
    if (!w) return nullptr;
    w->sprite_index = pixel_sprite();
    w->visible = false;  // the board draws the frame; walls only collide
    return w;
}

// Width and height go in as scales of the pixel sprite. A wall that no longer exists is skipped.
void place_wall(int id, double x, double y, double w, double h, double angle) {
    bw::Instance* i = bw::rt().find(id);
    if (!i) return;
    i->x = x;
    i->y = y;
    i->image_xscale = w;
    i->image_yscale = h;
    i->image_angle = angle;
}

// Pixel rectangle [x0, x1) x [y0, y1) in screen space.
struct PixRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
};

PixRect pix_rect(double l, double t, double r, double b) {
    // One pixel of margin each way: rasterisation samples pixel centres, this only has to cover them.
    PixRect p{int(std::floor(l)) - 1, int(std::floor(t)) - 1, int(std::ceil(r)) + 2, int(std::ceil(b)) + 2};
    // Clamping lets the pixel loops index the image without further checks. A rectangle wholly to
    // the right, say from 700 to 750, becomes 699 to 640 and so counts as empty.
    p.x0 = std::max(p.x0, 0);
    p.y0 = std::max(p.y0, 0);
    p.x1 = std::min(p.x1, kSurfaceW);
    p.y1 = std::min(p.y1, kSurfaceH);
    return p;
}

// Rectangles that do not meet give one whose ends are crossed, so callers must ask empty() before
// using it.
PixRect intersect(PixRect a, const PixRect& b) {
    a.x0 = std::max(a.x0, b.x0);
    a.y0 = std::max(a.y0, b.y0);
    a.x1 = std::min(a.x1, b.x1);
    a.y1 = std::min(a.y1, b.y1);
    return a;
}

PixRect unite(const PixRect& a, const PixRect& b) {
    // An empty rectangle may carry far-off coordinates, which would stretch the union if they took
    // part in it.
    if (a.empty()) return b;
    if (b.empty()) return a;
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

void clear_rect(bw::gfx::Image& img, const PixRect& r) {
    for (int y = r.y0; y < r.y1; ++y) std::fill_n(&img.at(r.x0, y), r.x1 - r.x0, 0u);
}


// The circular board, where one exists: its centre, half sizes and how far its square has grown.
struct RoundBoard {
    double xx = 0, yy = 0, xfw = 0, yfw = 0, bx = 0;
};

// Reads the fields by name because the class is not known here; a field that is missing reads as
// 0. Returns false and leaves r alone when the type is not registered or has no instance.
bool round_board(RoundBoard& r) {
    const bw::ObjectType* round = bw::TypeRegistry::get().find(kBattleBoardYuanType.id());
    bw::Instance* yuan = round ? bw::rt().nth(round->id, 0) : nullptr;
    if (!yuan) return false;
    auto num = [yuan](const char* n) {
        bw::value v;
        return yuan->get_field(n, v) ? v.num() : 0.0;
    };
    r = {num("xx"), num("yy"), num("xfw"), num("yfw"), num("bx")};
    return true;
}

// The room rectangle of its mask (the ellipse and the square), offset by (vx, vy).
PixRect round_area(const RoundBoard& r, double vx, double vy) {
    // The margins of 6 and 5 follow the shapes the panel draws into its mask and must change with
    // them. Half sizes may be negative, hence the absolute values. With xfw 100 and bx 0.5 the
    // ellipse reaches 106 and the square 55, so the area extends 106 to each side.
    const double ex = std::abs(r.xfw) + 6, ey = std::abs(r.yfw) + 6;
    const double rx = std::abs(r.xfw * r.bx) + 5, ry = std::abs(r.yfw * r.bx) + 5;
    return pix_rect(r.xx - std::max(ex, rx) - vx, r.yy - std::max(ey, ry) - vy, r.xx + std::max(ex, rx) - vx,
                    r.yy + std::max(ey, ry) - vy);
}

void draw_pixel_rect(const bw::gfx::Sprite* px, double x, double y, double w, double h, double angle, int colour,
                     double alpha) {
    if (!px || w <= 0 || h <= 0) return;
    bw::rt().canvas().draw_sprite(*px, 0, x, y, w, h, angle, uint32_t(colour) & 0xFFFFFFu, alpha);
}

}  // namespace

battle_board* Battle_Board() { return bw::instance_first<battle_board>(); }

// Turns a point about the board's centre and leaves the result in _point_x and _point_y, which the
// next call overwrites, so callers copy them at once. With the board at 320, 320 and an angle of
// 90, the point 420, 320 lands on 320, 220: counter-clockwise, as y grows downwards.
void battle_board::rotate_point(double px, double py) {
    // An upright board takes the point as it is, so its coordinates pick up no rounding from sine
    // and cosine.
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
    // Each side gets two walls in the same place: a plain block, and one whose type tells which
    // side it is. Ids are kept instead of pointers, so a wall destroyed elsewhere is simply not
    // found.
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
    // Taken over once per step, so walls, background and frame agree on one angle; a change made
    // after this shows from the next step on.
    _angle = angle;
    rotate_point(x - left, y - up);
    _bg_x = _point_x;
    _bg_y = _point_y;
    _bg_width = left + right;
    _bg_height = up + down;
    // The surface rectangle stays unrotated, unlike the background corner above, because the
    // upright path copies it as a plain rectangle.
    _surface_x = x - left;
    _surface_y = y - up;
    _surface_width = left + right;
    _surface_height = up + down;

    // One rectangle per side: corner (unrotated) and size, for a frame thickness t.
    struct Rect { double x, y, w, h; };
    // With the board at 320, 320, edges of 283 and 65 and t 5, the upper strip starts at 32, 250
    // and measures 576 by 5. Both the flat and the upright strips include the corners, so no gap
    // opens there.
    auto sides = [this](double t) {
        return std::array<Rect, 4>{{
            {x - left - t, y - up - t, left + right + 2 * t, t},  // up
            {x - left - t, y - up - t, t, up + down + 2 * t},     // left
            {x - left - t, y + down, left + right + 2 * t, t},    // down
            {x + right, y - up - t, t, up + down + 2 * t},        // right
        }};
    };

    // Both lists must keep the order of sides(): up, left, down, right.
    const std::array<int, 4> plain{_inst_frame_up, _inst_frame_left, _inst_frame_down, _inst_frame_right};
    const std::array<int, 4> tagged{_inst_frame_up2, _inst_frame_left2, _inst_frame_down2, _inst_frame_right2};
    if (enable_frame > 0) {
        // Collision has its own thickness, so the walls can be deeper than the frame that is
        // drawn.
        const auto r = sides(thickness_frame_collision);
        for (size_t i = 0; i < 4; ++i) {
            rotate_point(r[i].x, r[i].y);
            place_wall(plain[i], _point_x, _point_y, r[i].w, r[i].h, _angle);
            place_wall(tagged[i], _point_x, _point_y, r[i].w, r[i].h, _angle);
        }
    } else {
        // Switched off, the walls shrink to nothing but stay alive, so the next step with the
        // frame enabled only has to place them again.
        for (size_t i = 0; i < 4; ++i) {
            for (int id : {plain[i], tagged[i]})
                if (bw::Instance* w = bw::rt().find(id)) w->image_xscale = w->image_yscale = 0;
        }
    }

    const auto f = sides(thickness_frame);
    // Rows follow the order of sides() and columns are x, y, width, height; a swapped entry would
    // put one side's strip in another's place.
    double* out[4][4] = {
        {&_frame_up_x, &_frame_up_y, &_frame_up_width, &_frame_up_height},
        {&_frame_left_x, &_frame_left_y, &_frame_left_width, &_frame_left_height},
        {&_frame_down_x, &_frame_down_y, &_frame_down_width, &_frame_down_height},
        {&_frame_right_x, &_frame_right_y, &_frame_right_width, &_frame_right_height},
    };
    for (size_t i = 0; i < 4; ++i) {
        // Only the corner is turned here. The size stays as it is, and drawing applies _angle
        // about that corner.
        rotate_point(f[i].x, f[i].y);
        *out[i][0] = _point_x;
        *out[i][1] = _point_y;
        *out[i][2] = f[i].w;
        *out[i][3] = f[i].h;
    }
}

void battle_board::on_draw_begin() {
    if (!_surface) _surface = bw::gfx::KeptImage(kSurfaceW, kSurfaceH);
    // Only what is shown is cleared and drawn: the inner area while the board stands square, with
    // the circular board's mask where one exists; all of it while the board is turned.
    bw::gfx::Canvas& c = bw::rt().canvas();
    if (!angle_is_zero(_angle)) {
        // A turned board shows the whole surface, so the window left from an upright frame has to
        // go and everything is cleared.
        c.clear_window(_surface.get());
        _surface->clear(0u);
        return;
    }
    // Rounded the same way as in on_draw, so the part copied there lies within the part cleared
    // here. A left edge at 36.6 with width 566.2 becomes 36 and 567, and pix_rect widens that to
    // 35..605.
    const int sx = int(std::floor(_surface_x)), sy = int(std::floor(_surface_y));
    PixRect shown = pix_rect(sx, sy, sx + std::ceil(_surface_width), sy + std::ceil(_surface_height));
    // The circular board can reach past the square one, and its area must be cleared and open to
    // drawing too.
    if (RoundBoard rb; round_board(rb)) shown = unite(shown, round_area(rb, 0, 0));
    c.set_window(_surface.get(), shown.x0, shown.y0, shown.x1 - shown.x0, shown.y1 - shown.y0);
    // The window is set in any case, while the pixels are touched only in a frame that is really
    // rasterised.
    if (bw::gfx::rasterising()) clear_rect(*_surface, shown);
}

void battle_board::on_draw() {
    const bw::gfx::Sprite* px = bw::Assets::get().sprite(pixel_sprite());
    // Drawn from back to front: background, then the surface with what was painted into it, then
    // the frame over the edges of both.
    draw_pixel_rect(px, _bg_x, _bg_y, _bg_width, _bg_height, _angle, color_bg, alpha_bg);
    if (_surface) {
        bw::gfx::Canvas& c = bw::rt().canvas();
        // Copying only the inner rectangle is what cuts the surface's contents off at the edges of
        // an upright board.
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

void battle_board::on_cleanup() {
    // The window is tied to the image's address, so it has to be dropped while the board still
    // holds the image.
    if (_surface) bw::rt().canvas().clear_window(_surface.get());
    _surface.release();
}

// Null without a board. The image itself is first made in on_draw_begin, so callers need to check
// the result.
bw::gfx::Image* Battle_GetBoardSurface() {
    battle_board* b = Battle_Board();
    return b ? b->_surface.get() : nullptr;
}

int Battle_IsBoardTransforming() {
    battle_board* b = Battle_Board();
    if (!b) return 0;
    // These are the names the tweens are created under. An angle or colour tween is not counted
    // and does not hold the battle in its preparation or reset state.
    for (const char* f : {"up", "down", "left", "right", "x", "y"})
        if (Anim_IsExists(b->id, f)) return 1;
    return 0;
}

int Battle_SetBoardSize(const bw::value& up, const bw::value& down, const bw::value& left, const bw::value& right,
                        double time) {
    battle_board* b = Battle_Board();
    if (!b) return 0;
    // The name is for the tween, which finds the field by string; the member pointer reads or sets
    // the same field directly. The two must match.
    const std::pair<const char*, double battle_board::*> edges[4] = {
        {"up", &battle_board::up}, {"down", &battle_board::down}, {"left", &battle_board::left},
        {"right", &battle_board::right}};
    const bw::value* args[4] = {&up, &down, &left, &right};
    for (int i = 0; i < 4; ++i) {
        // A string in place of a number means that this edge stays as it is.
        if (args[i]->is_string()) continue;
        const double target = args[i]->num();
        double& field = b->*edges[i].second;
        // Time 0 sets the edge at once. Otherwise, with up at 65, a target of 100 and time 25, the
        // tween gets start 65, change 35 and 25 frames.
        if (time == 0)
            field = target;
        else
            Anim_New(b->id, edges[i].first, ANIM_TWEEN_LINEAR, 0, field, target - field, time);
    }
    return 1;
}

// ---- battle_board_fk ----

namespace {

constexpr double kPanelAboveBoard = 20;


// Where the sprite can land, in screen pixels (the panel draws with the camera's position only).
PixRect sprite_rect(const bw::gfx::Sprite& s, const bw::Instance& i, double vx, double vy) {
    const double c = bw::gfx::dcos(i.image_angle), sn = bw::gfx::dsin(i.image_angle);
    double l = 1e300, t = 1e300, r = -1e300, b = -1e300;
    for (double u : {double(-s.xorigin), double(s.width - s.xorigin)}) {
        for (double v : {double(-s.yorigin), double(s.height - s.yorigin)}) {
            const double dx = u * i.image_xscale, dy = v * i.image_yscale;
            const double px = i.x + dx * c + dy * sn - vx, py = i.y - dx * sn + dy * c - vy;
            l = std::min(l, px);
            t = std::min(t, py);
            r = std::max(r, px);
            b = std::max(b, py);
        }
    }
    return pix_rect(l, t, r, b);
}

uint32_t mix(uint32_t src, uint32_t dst, int a) {
    // Per channel src * a + dst * (1 - a) with a in 0..256; the screen stays opaque.
    uint32_t out = 0xFF000000u;
    for (int sh = 0; sh < 24; sh += 8) {
        const int s = int((src >> sh) & 0xFF), d = int((dst >> sh) & 0xFF);
        // Adding 128 rounds to nearest before the division by 256: 255 over 0 with a = 128 gives
        // 32768 >> 8 = 128.
        out |= uint32_t((s * a + d * (256 - a) + 128) >> 8) << sh;
    }
    return out;
}

}  // namespace

void battle_board_fk::on_create() {
    // A lower depth is nearer to the viewer: in front of a board at -600 the panel starts at -620.
    if (battle_board* b = Battle_Board()) depth = b->depth - kPanelAboveBoard;
    else depth = -600 - kPanelAboveBoard;
}

void battle_board_fk::on_end_step() {
    // Under the board its background would paint the panel over; the panel is never meant to vanish.
    const double lowest = (Battle_Board() ? Battle_Board()->depth : -600) - kPanelAboveBoard;
    // Checked at the end of every step because the depth can be set elsewhere. With the board at
    // -600 a panel moved to -500 returns to -620, while one at -700 stays there.
    if (depth > lowest) depth = lowest;
}

void battle_board_fk::on_draw() {
    if (!bw::gfx::rasterising()) return;  // pixels only, no state: nothing to do for an unseen frame
    const bw::gfx::Sprite* spr = bw::Assets::get().sprite(sprite_index);
    if (!spr || image_alpha <= 0) return;
    bw::gfx::Canvas& c = bw::rt().canvas();
    bw::gfx::Image& screen = c.target();
    // The last pass writes to the screen's pixels by surface coordinates, so a target of another
    // size gets no panel at all.
    if (screen.w != kSurfaceW || screen.h != kSurfaceH) return;
    const bw::View view = bw::rt().view.drawn();
    const double vx = view.x, vy = view.y;

    // The mask: the arena with its frame, or the circular board where one exists. Every pass below
    // keeps to the rectangle where the mask and the sprite can meet.
    RoundBoard rb;
    const bool yuan = round_board(rb);
    const auto [xx, yy, xfw, yfw, bx] = rb;
    battle_board* board = Battle_Board();
    PixRect area;
    if (yuan) {
        area = round_area(rb, vx, vy);
    } else if (board) {
        // The same edges with the same 5 and 4 are drawn into the mask below; if one place changes
        // without the other, the mask is cut short.
        area = pix_rect(board->x - board->left - 5 - vx, board->y - board->up - 5 - vy,
                        board->x + board->right + 4 - vx, board->y + board->down + 4 - vy);
    } else {
        return;
    }
    const PixRect w = intersect(area, sprite_rect(*spr, *this, vx, vy));
    // Covers a panel that is off screen or clear of the arena, before any work image is taken.
    if (w.empty()) return;

    // The mask and the sprite before the mask cuts it, in kept work images: each panel clears and
    // reads only the rectangle it uses, so what others left elsewhere does not matter.
    bw::gfx::KeptImage kept_mask(kSurfaceW, kSurfaceH, false), kept_layer(kSurfaceW, kSurfaceH, false);
    bw::gfx::Image &mask = *kept_mask, &layer = *kept_layer;
    clear_rect(mask, w);
    c.push_target(&mask);
    // Only this rectangle was cleared, so drawing is held to it and the last pass reads nothing
    // beyond it.
    c.set_clip(w.x0, w.y0, w.x1 - w.x0, w.y1 - w.y0);
    c.set_view(vx, vy, kSurfaceW, kSurfaceH);
    // The colour itself does not matter, as only the mask's alpha is read; what counts is drawing
    // at full opacity.
    c.set_colour(0xFFFFFF);
    c.set_alpha(1);
    if (yuan) {
        // The mask is the ellipse and the square together. The square grows with bx: at 0 it
        // reaches just 5 from the centre, at 1 it reaches 5 past the half sizes.
        c.draw_ellipse(xx - xfw - 6, yy - yfw - 6, xx + xfw + 4, yy + yfw + 4);
        c.draw_rectangle(xx - xfw * bx - 5, yy - yfw * bx - 5, xx + xfw * bx + 5, yy + yfw * bx + 5);
    } else {
        c.draw_rectangle(board->x - board->left - 5, board->y - board->up - 5, board->x + board->right + 4,
                         board->y + board->down + 4);
    }
    c.pop_target();

    clear_rect(layer, w);
    c.push_target(&layer);
    c.set_clip(w.x0, w.y0, w.x1 - w.x0, w.y1 - w.y0);
    c.set_view(vx, vy, kSurfaceW, kSurfaceH);
    // Drawn at full opacity because image_alpha is applied when the layer is mixed into the
    // screen; using it here as well would leave its trace in the colours twice.
    c.draw_sprite(*spr, int(image_index), x, y, image_xscale, image_yscale, image_angle,
                  uint32_t(image_blend) & 0xFFFFFFu, 1);
    c.pop_target();
    // The colour, alpha, clip and view set for the work images must not carry over into what is
    // drawn next.
    c.reset_state();

    // Opaque texels replace the screen inside the mask; below full opacity the panel lets what is
    // under it show through in proportion.
    const int a = int(std::lround(std::clamp(image_alpha, 0.0, 1.0) * 256));
    for (int py = w.y0; py < w.y1; ++py) {
        const uint32_t* m = &mask.at(0, py);
        const uint32_t* l = &layer.at(0, py);
        uint32_t* out = &screen.at(0, py);
        for (int px = w.x0; px < w.x1; ++px) {
            // Any alpha above 0 counts as covered, in the mask and in the sprite alike, so a
            // half-transparent edge texel is drawn as a full one.
            if (!(m[px] >> 24) || !(l[px] >> 24)) continue;
            out[px] = a >= 256 ? (l[px] | 0xFF000000u) : mix(l[px], out[px], a);
        }
    }
}

BW_REGISTER(block_up, bw::Instance) {}
BW_REGISTER(block_down, bw::Instance) {}
BW_REGISTER(block_left, bw::Instance) {}
BW_REGISTER(block_right, bw::Instance) {}
BW_REGISTER(battle_board_fk, bw::Instance) {}

BW_REGISTER(battle_board, bw::Instance) {
    // Tweens and other code find the fields by these strings, so "up", "down", "left" and "right"
    // must match the names used above. The position is not listed because x and y belong to
    // bw::Instance.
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
    // A missing argument becomes a string, which leaves that edge unchanged: a script passing only
    // 100 moves the upper edge alone, over the default 25 frames.
    auto arg = [&a](size_t i) { return i < a.size() ? a[i] : bw::value(std::string()); };
    return double(Battle_SetBoardSize(arg(0), arg(1), arg(2), arg(3), a.size() > 4 ? a[4].num() : 25));
});
