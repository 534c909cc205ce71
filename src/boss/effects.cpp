/*
 * Runs the bullets and screen pieces that boss turns are built from, and registers each class with
 * its fields so they can be reached by name. The bone, the eye and the hands draw into the board
 * surface and test for hits against the `battle_pdd` proxy rather than the soul itself. The round
 * board then lays that surface over the screen through an elliptical mask, so it depends on the
 * surface being filled before it draws. The slide and the wave rewrite the finished screen pixels
 * in place, and do so only when the current target is the full-size screen. Several pieces advance
 * their state in on_draw, so their timing follows draws rather than steps.
 */
#include "boss/effects.h"

#include <algorithm>
#include <cmath>

#include "battle/battle.h"
#include "battle/battle_board.h"
#include "battle/battle_soul.h"
#include "core/fight_globals.h"
#include "boss/mechanics.h"
#include "core/player.h"
#include "gfx/canvas.h"
#include "presentation/screen_services.h"
#include "runtime/api.h"
#include "runtime/assets.h"
#include "runtime/named.h"
#include "runtime/random.h"

// Sprites known here by name, checked at start-up.
namespace {
const bw::SpriteName kSprBattleEye("spr_battle_eye");
const bw::SpriteName kSprBattleShou("spr_battle_shou");
const bw::SpriteName kSprBattleSoulBlue("spr_battle_soul_blue");
const bw::SpriteName kSprBone("spr_bone");
}  // namespace

namespace {

// `awa` can be reached by name too, but on_end_step recomputes it each frame, so a value written
// from outside lasts only until then.
void bone_fields(bw::FieldList<vesk_bone>& f) {
    f.add("mode", &vesk_bone::mode).add("mode2", &vesk_bone::mode2).add("jdsudu", &vesk_bone::jdsudu);
    f.add("jd", &vesk_bone::jd).add("xzsd", &vesk_bone::xzsd).add("xfw", &vesk_bone::xfw);
    f.add("yfw", &vesk_bone::yfw).add("fwsudu", &vesk_bone::fwsudu).add("xx", &vesk_bone::xx);
    f.add("yy", &vesk_bone::yy).add("id2", &vesk_bone::id2).add("awa", &vesk_bone::awa);
}

}  // namespace

// The C++ name battle_bone belongs to the framework's abstract bone base; the registry name is free.
[[maybe_unused]] static const bool g_bone_registered =
    bw::register_type<vesk_bone, battle_bullet>("battle_bone", &bone_fields);
BW_REGISTER(battle_eye, bw::Instance) {
    f.add("fw", &battle_eye::fw).add("jd", &battle_eye::jd).add("jdsd", &battle_eye::jdsd);
    f.add("id2", &battle_eye::id2);
}
BW_REGISTER(battle_board_yuan, bw::Instance) {
    f.add("xx", &battle_board_yuan::xx).add("yy", &battle_board_yuan::yy).add("xfw", &battle_board_yuan::xfw);
    f.add("yfw", &battle_board_yuan::yfw).add("bx", &battle_board_yuan::bx).add("time", &battle_board_yuan::time);
}
BW_REGISTER(battle_shou, battle_bullet) { f.add("obj", &battle_shou::obj); }
BW_REGISTER(battle_shou2, battle_shou) {}
BW_REGISTER(texiao_pm, bw::Instance) { f.add("xx", &texiao_pm::xx).add("yy", &texiao_pm::yy); }
BW_REGISTER(texiao_sbw, bw::Instance) {
    f.add("fd", &texiao_sbw::fd).add("time", &texiao_sbw::time).add("al", &texiao_sbw::al);
}
BW_REGISTER(walar, bw::Instance) {}
BW_REGISTER(jxtexiao, bw::Instance) {}

namespace {

constexpr double kDegToRad = 0.017444444444444446;  // the fight's own rounded degree step
// Alphas fall in steps of 0.05; a tiny margin lets "reaches 0" happen on the 20th step.
constexpr double kAlphaGone = 1e-9;
// White at this alpha over black is kCalmMostLuminance in relative luminance.
constexpr double kCalmLineAlpha = 0.3;
constexpr int kScreenW = bw::Runtime::kWidth, kScreenH = bw::Runtime::kHeight;

int proxy_type() { return bw::type_id<battle_pdd>(); }

// The mask test comes first, so an instance without a mask counts as not touching and
// place_meeting is not asked about it.
bool on_proxy(bw::Instance& i) { return bw::instance_has_mask(i) && bw::place_meeting(i, i.x, i.y, proxy_type()); }



// Source-over blend of two pixels with alpha in the top byte. The destination is taken as opaque
// and a blended result is written opaque. Adding 127 before dividing by 255 rounds to nearest:
// white at alpha 128 over black gives (255 * 128 + 127) / 255 = 128.
uint32_t over(uint32_t dst, uint32_t src) {
    const uint32_t a = src >> 24;
    if (a == 255) return src;
    if (a == 0) return dst;
    auto mix = [a](uint32_t d, uint32_t s) { return (s * a + d * (255 - a) + 127) / 255; };
    const uint32_t r = mix(dst & 0xFF, src & 0xFF), g = mix((dst >> 8) & 0xFF, (src >> 8) & 0xFF);
    const uint32_t b = mix((dst >> 16) & 0xFF, (src >> 16) & 0xFF);
    return r | (g << 8) | (b << 16) | 0xFF000000u;
}

// The screen image under the view (only a full-size target counts as the screen).
bw::gfx::Image* screen_target() {
    bw::gfx::Image& t = bw::rt().canvas().target();
    return t.w == kScreenW && t.h == kScreenH ? &t : nullptr;
}

}  // namespace

// ---- boss bone -----------------------------------------------------------------------------

vesk_bone::vesk_bone() { image_speed = 0; }

void vesk_bone::on_create() {
    battle_bullet::on_create();
    sprite_index = kSprBone.id();
}

void vesk_bone::on_step() {
    // The hit is tested at the position left by the previous step, before this step's move. A
    // fully transparent bone cannot hit.
    if (image_alpha > 0 && on_proxy(*this)) Battle_CallSoulEventBulletCollision(this);
    // The collision event may have destroyed this bone, so nothing below may run on a dead
    // instance.
    if (!alive()) return;
    image_angle += jdsudu;
    // Phase 0 puts the bone straight below the centre: with centre (320, 320), xfw 100 and yfw 50
    // it stands at (320, 370), and a quarter turn later at (420, 320).
    if (mode == VESK_BONE_MODE_ORBIT) {
        x = std::sin(jd) * xfw + xx;
        y = std::cos(jd) * yfw + yy;
        jd += xzsd;
    }
    // The shrink runs in any mode but moves the bone only in orbit, from the next step on. Nothing
    // stops the radii at 0: xfw 2 with fwsudu 1 is -1 after three steps, which puts the bone on
    // the opposite side of the centre. A negative fwsudu widens the orbit.
    if (fwsudu != 0) {
        xfw -= fwsudu;
        yfw -= fwsudu;
    }
}

// Runs after on_step, so the collision test there sees the soul's movement from the frame before.
// Gray bones get a 1 or 2 as well, but hurts() ignores it for them.
void vesk_bone::on_end_step() {
    if (mode2 == VESK_BONE_WHITE) {
        awa = 0;
        return;
    }
    awa = Battle_SoulMovedThisFrame() ? 1 : 2;
}

// Blue hurts a soul that moved, orange one that stood still. A new blue or orange bone has awa 0
// until its first end step and so is harmless until then. A mode2 outside the four known values
// never hurts.
bool vesk_bone::hurts() const {
    if (mode2 == VESK_BONE_WHITE || mode2 == VESK_BONE_GRAY) return true;
    if (mode2 == VESK_BONE_BLUE) return awa == 1;
    if (mode2 == VESK_BONE_ORANGE) return awa == 2;
    return false;
}

// Packed with red in the low byte and blue in the high one. White, and any unknown mode, returns
// full white, which leaves the sprite untinted.
unsigned vesk_bone::colour_of(double mode2) {
    if (mode2 == VESK_BONE_BLUE) return 20u | (196u << 8) | (255u << 16);
    if (mode2 == VESK_BONE_ORANGE) return 248u | (148u << 8) | (29u << 16);
    if (mode2 == VESK_BONE_GRAY) return 70u | (70u << 8) | (70u << 16);
    return 0xFFFFFF;
}

void vesk_bone::on_draw() {
    const bw::gfx::Sprite* s = bw::Assets::get().sprite(sprite_index);
    if (!s) return;
    Battle_DrawIntoBoard([&](bw::gfx::Canvas& c) {
        c.draw_sprite(*s, int(image_index), x, y, image_xscale, image_yscale, image_angle, colour_of(mode2),
                      image_alpha);
        // The mark is drawn with the bone's own position, scales and angle so that it stays on the
        // bone, but in white so the tint does not colour it.
        if ((mode2 == VESK_BONE_BLUE || mode2 == VESK_BONE_ORANGE) && Battle_BoneMarksOn())
            c.draw_sprite(*Battle_BoneMarkSprite(mode2 == VESK_BONE_BLUE), 0, x, y, image_xscale, image_yscale,
                          image_angle, 0xFFFFFF, image_alpha);
    });
}

void vesk_bone::on_user(int hook) {
    // The collision hook is settled here without reaching the base class; the other hooks are
    // passed on to battle_bullet.
    if (hook == BATTLE_BULLET_EVENT_SOUL_COLLISION) {
        if (hurts()) Battle_StandardHurt();
        return;
    }
    battle_bullet::on_user(hook);
}

// ---- eye -----------------------------------------------------------------------------------

battle_eye::battle_eye() {
    sprite_index = kSprBattleEye.id();
    image_speed = 0;
}

void battle_eye::on_step() { jd += jdsd; }

// Uses the same angles and the same 320-pixel length as on_draw, so the lines that hit are the
// lines that show; change both together. The fraction of `fw` is dropped, and 0 or less gives no
// lines.
bool battle_eye::lines_touch_proxy() const {
    const int proxy = proxy_type();
    for (int k = 0; k < int(fw); ++k) {
        const double c = jd + k * kDegToRad;
        if (bw::collision_line(x, y, x + 320 * std::sin(c), y + 320 * std::cos(c), proxy) != bw::kNoone) return true;
    }
    return false;
}

// Takes 0.5 per call however many lines touch. Above 40 the gauge falls, at 40 or below it is left
// alone: 40.5 becomes 40 and then stays. `lqsj` is set back to 60 on each call, even when the
// gauge no longer falls.
void battle_eye::drain() {
    if (dravik > 40) dravik -= 0.5;
    if (battle_dravik* g = bw::instance_first<battle_dravik>()) g->lqsj = 60;
}

void battle_eye::on_draw() {
    Battle_DrawIntoBoard([&](bw::gfx::Canvas& c) {
        c.set_colour(0x008000);
        c.set_alpha(0.7);
        for (int k = 0; k < int(fw); ++k) {
            const double a = jd + k * kDegToRad;
            c.draw_line(x, y, x + 320 * std::sin(a), y + 320 * std::cos(a));
        }
        c.set_alpha(1);
        if (const bw::gfx::Sprite* s = bw::Assets::get().sprite(sprite_index))
            c.draw_sprite(*s, int(image_index), x, y, image_xscale, image_yscale, image_angle,
                          uint32_t(image_blend), image_alpha);
    });
    // The drain hangs on the draw handler, so it happens once per draw, and a frame in which the
    // eye is not drawn costs nothing.
    if (lines_touch_proxy()) drain();
}

// ---- circular board ------------------------------------------------------------------------

battle_board_yuan::battle_board_yuan() = default;

void battle_board_yuan::on_create() {
    if (battle_board* b = Battle_Board()) depth = b->depth - 1;
    bm = bw::gfx::KeptImage(kScreenW, kScreenH);
    // The square board is changed by the alarm and not here, so radii assigned just after creation
    // are the ones it takes over.
    alarm[0] = 1;
}

void battle_board_yuan::on_alarm(int timer) {
    if (timer != 0) return;
    // Moves the square board under the round one, with the radii as its half extents, then hides
    // it by alpha only. It goes on existing with those extents. The position comes from x and y,
    // which on_step copies from xx and yy.
    if (battle_board* b = Battle_Board()) {
        b->x = x;
        b->y = y;
        b->left = b->right = xfw;
        b->up = b->down = yfw;
        b->alpha = b->alpha_bg = b->alpha_frame = 0;
    }
}

void battle_board_yuan::on_step() {
    x = xx;
    y = yy;
    image_xscale = xfw / 100;
    image_yscale = yfw / 100;
    // An exact comparison: a tween of `bx` has to land on 1 itself, as 0.99 or 1.01 would leave
    // the round board in place.
    if (bx == 1) bw::instance_destroy(this);
}

// Restores only the alphas. Position and extents stay as on_alarm set them, which matches the
// fully grown square as long as the centre and radii have not changed since.
void battle_board_yuan::on_destroy() {
    if (battle_board* b = Battle_Board()) b->alpha = b->alpha_bg = b->alpha_frame = 1;
}

void battle_board_yuan::on_cleanup() { bm.release(); }

// Scales the offset by the radii, so the ellipse's edge lies at distance 1. With radii 50 the test
// uses 55: a point 50 right and 50 down gives 0.83 + 0.83, outside the ellipse, but is inside once
// `bx` is 1. The guard keeps zero or negative radii out of the division. The shape must match the
// mask painted in on_draw.
bool battle_board_yuan::in_mask(double px, double py) const {
    const double rx = xfw + 5, ry = yfw + 5;
    if (rx > 0 && ry > 0) {
        const double dx = (px - xx) / rx, dy = (py - yy) / ry;
        if (dx * dx + dy * dy <= 1) return true;
    }
    return bx > 0 && std::abs(px - xx) <= xfw * bx && std::abs(py - yy) <= yfw * bx;
}

void battle_board_yuan::on_draw() {
    bw::gfx::Canvas& c = bw::rt().canvas();
    auto square = [&](double grow) {
        c.draw_rectangle(xx - xfw * bx - grow, yy - yfw * bx - grow, xx + xfw * bx + grow, yy + yfw * bx + grow);
    };
    c.set_alpha(1);
    if (bx > 0) {
        c.set_colour(0x000000);
        square(1);
        c.set_colour(0xFFFFFF);
        for (int k = 1; k <= 5; ++k) c.draw_rectangle(xx - xfw * bx - 1 - k, yy - yfw * bx - 1 - k,
                                                      xx + xfw * bx + 1 + k, yy + yfw * bx + 1 + k, true);
    }
    c.set_colour(0x000000);
    c.draw_ellipse(xx - xfw, yy - yfw, xx + xfw, yy + yfw);
    c.set_colour(0xFFFFFF);
    // Ten outlines half a pixel apart, reaching 4.5 pixels outwards, make one solid rim.
    for (int k = 0; k < 10; ++k) {
        const double g = 0.5 * k;
        c.draw_ellipse(xx - xfw - g, yy - yfw - g, xx + xfw + g, yy + yfw + g, true);
    }
    // Blackens the square's inside a second time, which wipes out the part of the round rim lying
    // within it, so the two shapes read as one outline.
    if (bx > 0) {
        c.set_colour(0x000000);
        square(1);
    }
    c.reset_state();

    // The board surface, shown through the round mask. The screen follows the view, shake included.
    if (!bw::gfx::rasterising()) return;
    bw::gfx::Image* surface = Battle_GetBoardSurface();
    bw::gfx::Image* screen = screen_target();
    if (!surface || !screen || !bm) return;
    const bw::View v = bw::rt().view.drawn();
    const int vx = int(std::lround(v.x)), vy = int(std::lround(v.y));
    // Cleared to alpha 0, so afterwards any pixel with alpha marks the visible shape. The white
    // colour itself is never shown.
    bm->clear(0u);
    c.push_target(bm.get());
    c.set_view(v.x, v.y, kScreenW, kScreenH);
    c.set_colour(0xFFFFFF);
    c.draw_ellipse(xx - xfw - 5, yy - yfw - 5, xx + xfw + 5, yy + yfw + 5);
    if (bx > 0) c.draw_rectangle(xx - xfw * bx, yy - yfw * bx, xx + xfw * bx, yy + yfw * bx);
    c.pop_target();
    c.reset_state();
    for (int sy = 0; sy < kScreenH; ++sy) {
        // The surface is indexed in room coordinates and the screen from its own corner, hence the
        // view offset: with vx 10, screen column 0 reads surface column 10. Pixels that fall
        // outside the surface are skipped.
        const int ry = sy + vy;
        if (ry < 0 || ry >= surface->h) continue;
        for (int sx = 0; sx < kScreenW; ++sx) {
            const int rx = sx + vx;
            if (rx < 0 || rx >= surface->w || !(bm->at(sx, sy) >> 24)) continue;
            const uint32_t src = surface->at(rx, ry);
            if (src >> 24) screen->at(sx, sy) = over(screen->at(sx, sy), src);
        }
    }
}

// ---- hands ---------------------------------------------------------------------------------

battle_shou::battle_shou() {
    sprite_index = kSprBattleShou.id();
    image_speed = 0;
}

void battle_shou::on_create() {
    battle_bullet::on_create();
    // Replaces any `obj` set before creation. Starting the last position at the current one keeps
    // the first end step from seeing a jump from (0, 0).
    obj = proxy_type();
    _last_x = x;
    _last_y = y;
}

void battle_shou::on_step() {
    const int proxy = int(obj);
    // The arm is a line from the hand's position to a point 90 pixels higher, the same one on_draw
    // paints. Touching it hurts, while touching the hand's own mask, tested below, closes the
    // hand.
    if (bw::collision_line(x - 4, y, x + 4, y - 90, proxy) != bw::kNoone) Battle_CallSoulEventBulletCollision(this);
    if (!alive()) return;
    if (!bw::instance_has_mask(*this) || !bw::place_meeting(*this, x, y, proxy)) return;
    _closed = 1;
    image_index = 1;
    // Swaps the blue soul for a red one that keeps the blue look. The soul must be fetched after
    // Battle_SetSoul, since that call changes which soul is current.
    if (frees_blue_soul() && bw::place_meeting(*this, x, y, bw::type_id<battle_soul_blue_down>())) {
        Battle_SetSoul(bw::type_id<battle_soul_red>());
        if (battle_soul* s = Battle_Soul()) {
            s->depth = -900;
            s->sprite_index = kSprBattleSoulBlue.id();
        }
    }
    Player_SetSpd(0);
}

void battle_shou::on_end_step() {
    // The movement is recorded before the early return, so when the hand closes the soul is
    // dragged by that frame's movement alone and not by the whole path so far.
    const double dx = x - _last_x, dy = y - _last_y;
    _last_x = x;
    _last_y = y;
    if (_closed == 0) return;
    battle_soul* s = Battle_Soul();
    // For battle_shou2 a soul of another type than red is left where it is, though the hand still
    // falls.
    if (s && !drags_any_soul() && s->object_index != bw::type_id<battle_soul_red>()) s = nullptr;
    if (s) {
        s->x += dx;
        s->y += dy;
        const bw::gfx::Sprite* spr = bw::Assets::get().sprite(s->sprite_index);
        // Half the drawn height, so the point tested against the floor is the soul's lower edge: a
        // sprite 16 pixels high at scale 1 is tested 8 pixels below its position.
        const double half = spr ? spr->height * std::abs(s->image_yscale) / 2 : 0;
        if (bw::collision_point(s->x, s->y + half, bw::type_id<block_down>()) != bw::kNoone) Player_SetHp(0);
    }
    // Once closed, the hand gains 0.1 downward speed per frame up to 3, with or without a soul.
    // One still rising slows first: from -3 it takes 30 frames to stop and 30 more to reach full
    // speed.
    set_vspeed(std::min(3.0, vspeed() + 0.1));
}

// Hand and arm reach up out of the bottom of the board: like every bullet they show only inside it.
void battle_shou::on_draw() {
    Battle_DrawIntoBoard([this](bw::gfx::Canvas& c) {
        c.set_colour(0xE8E8E8);
        c.set_alpha(image_alpha);
        c.draw_line(x - 4, y, x + 4, y - 90, 4);
        // Drops the arm's colour and alpha before the hand's sprite is drawn.
        c.reset_state();
        draw_self();
    });
}

void battle_shou::on_user(int hook) {
    if (hook == BATTLE_BULLET_EVENT_SOUL_COLLISION) {
        Battle_StandardHurt();
        return;
    }
    battle_bullet::on_user(hook);
}

// ---- screen slide --------------------------------------------------------------------------

texiao_pm::texiao_pm() = default;

void texiao_pm::on_create() { depth = -1000; }

void texiao_pm::on_cleanup() { bm.release(); }

void texiao_pm::on_draw() {
    bw::gfx::Image* screen = screen_target();
    if (!screen || !bw::gfx::rasterising()) return;
    // Allocated at the first draw and then reused. The shifted picture is built here because the
    // screen is still being read while the copies are made.
    if (!bm) bm = bw::gfx::KeptImage(kScreenW, kScreenH);
    bm->clear(0u);
    const int ox = int(std::lround(xx)), oy = int(std::lround(yy));
    auto put = [&](int dx, int dy) { bw::gfx::copy_region(*screen, 0, 0, kScreenW, kScreenH, *bm, dx, dy); };
    put(ox, oy);
    // Fills the strip the shift uncovered: with xx 100 the second copy starts at 100 - kScreenW,
    // so its last 100 columns land on 0 to 99. Where no copy lands, alpha stays 0 and over() keeps
    // the old screen pixel.
    if (xx > 0) put(ox - kScreenW, oy);
    if (xx < 0) put(ox + kScreenW, oy);
    if (yy > 0) put(ox, oy - kScreenH);
    if (yy < 0) put(ox, oy + kScreenH);
    for (size_t i = 0; i < bm->px.size(); ++i) screen->px[i] = over(screen->px[i], bm->px[i]);
}

// ---- wave ----------------------------------------------------------------------------------

void texiao_sbw::on_draw() {
    // Calm effects: the picture does not shake; the wave still runs its course unseen.
    if (bw::gfx::Image* screen = screen_target(); screen && bw::gfx::rasterising() && !Screen_Calm()) {
        bw::gfx::KeptImage kept(screen->w, screen->h, false);
        const bw::gfx::Image& copy = *kept;
        // Rows are written back to the screen they come from, so the source has to be a copy.
        kept->px = screen->px;
        for (int i = 0; i <= kScreenH; i += 4) {
            // Strips of four rows share one shift of at most `fd` pixels: at time 0 with fd 10,
            // the strip at row 4 moves by sin(4) * 10, rounded to -8. Columns a strip moves away
            // from keep their old pixels.
            const int shift = int(std::lround(std::sin(10 * time + i) * fd));
            for (int row = i; row < std::min(i + 4, kScreenH); ++row)
                bw::gfx::copy_region(copy, 0, row, kScreenW, 1, *screen, shift, row);
        }
    }
    // Kept outside the test above, so the effect lasts equally long when nothing is shown: from fd
    // 10 it ends on the 40th draw.
    fd -= 0.25;
    time += 1;
    if (fd <= 0) bw::instance_destroy(this);
}

// ---- rising lines --------------------------------------------------------------------------

void walar::on_draw() {
    bw::random_generator& r = bw::rng();
    // Tops the set up to 30 on each draw, replacing lines removed at the end of the last one. New
    // lines start at or below y 480, and their ends get separate heights, which gives the slant.
    while (lines.size() < 30) {
        Line l{};
        l.x1 = -10;
        l.y1 = 480 + r.irandom(480);
        l.x2 = 650;
        l.y2 = 480 + r.irandom(480);
        l.width = 5 * r.random(1);
        l.alpha = r.random(1);
        // Ties speed to brightness: a line of alpha 0.5 rises 2.5 pixels per draw, a faint one
        // hardly moves. Calm effects dim the drawing only, not the speed.
        l.speed = 5 * l.alpha;
        lines.push_back(l);
    }
    bw::gfx::Canvas& c = bw::rt().canvas();
    c.set_colour(0xFFFFFF);
    // Calm effects: lines across the whole screen that never pass a flash's change over black.
    const double most = Screen_Calm() ? kCalmLineAlpha : 1;
    for (Line& l : lines) {
        l.y1 -= l.speed;
        l.y2 -= l.speed;
        c.set_alpha(l.alpha * most);
        c.draw_line(l.x1, l.y1, l.x2, l.y2, std::max(1.0, l.width));
    }
    c.set_alpha(1);
    // A slanted line goes only when its lower end has also passed the top edge.
    std::erase_if(lines, [](const Line& l) { return std::max(l.y1, l.y2) < 0; });
}

// ---- spark ---------------------------------------------------------------------------------

void jxtexiao::on_step() {
    image_alpha -= 0.05;
    image_xscale += 0.05;
    image_yscale += 0.05;
    if (image_alpha <= kAlphaGone) bw::instance_destroy(this);
}
