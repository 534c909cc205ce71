/*
 * Runs the battle's bullets: sprite bullets, bones drawn from parts, and bone walls that slide in
 * from the board's edges. A contact found by a bullet is reported to the soul, and the answer
 * comes back through Battle_CallBulletEventSoulCollision to the bullet's on_user, where its type
 * decides whether it hurts. Bullets draw into the board's surface, which has to exist by then,
 * except for bones whose out field is not 0. The maker functions read the board's edges once to
 * place a bone, while walls read them again each step. Walls are driven by alarms that act() and
 * back() set.
 */
#include "battle/battle_bullet.h"

#include <algorithm>
#include <cmath>

#include "battle/battle.h"
#include "battle/battle_board.h"
#include "battle/battle_soul.h"
#include "core/fight_globals.h"
#include "core/game_settings.h"
#include "core/player.h"
#include "core/world.h"
#include "gfx/canvas.h"
#include "presentation/anim.h"
#include "runtime/api.h"
#include "runtime/assets.h"
#include "runtime/collision.h"
#include "runtime/named.h"
#include "runtime/scripts.h"

// Sprites and types known here by name (types of other files or layers above), checked at start-up.
namespace {
const bw::SpriteName kSprBattleBoneconepart("spr_battle_boneconepart");
const bw::SpriteName kSprBattleBonepart("spr_battle_bonepart");
const bw::TypeName kBattlePddType("battle_pdd");
}  // namespace

namespace {

// The members belong to battle_bone, but the list is typed for the registered class, hence the
// casts. The bones register with battle_bullet as their parent, so each has to list these fields
// itself.
template <class T> void bone_fields(bw::FieldList<T>& f) {
    f.add("size", static_cast<double T::*>(&battle_bone::size))
        .add("destroy", static_cast<double T::*>(&battle_bone::destroy))
        .add("obj", static_cast<double T::*>(&battle_bone::obj))
        .add("cone", static_cast<double T::*>(&battle_bone::cone))
        .add("mode", static_cast<double T::*>(&battle_bone::mode))
        .add("out", static_cast<double T::*>(&battle_bone::out));
}
template <class T> void wall_fields(bw::FieldList<T>& f) {
    f.add("lock", static_cast<double T::*>(&battle_bonewall::lock))
        .add("size", static_cast<double T::*>(&battle_bonewall::size))
        .add("time", static_cast<double T::*>(&battle_bonewall::time))
        .add("box", static_cast<double T::*>(&battle_bonewall::box))
        .add("box_color", static_cast<double T::*>(&battle_bonewall::box_color));
}

}  // namespace

BW_REGISTER(battle_bullet, bw::Instance) {}
// Naming battle_bullet as the parent is what lets Battle_IsBulletValid accept bones and walls by
// family.
BW_REGISTER(battle_bone_h, battle_bullet) { bone_fields(f); }
BW_REGISTER(battle_bone_v, battle_bullet) { bone_fields(f); }
BW_REGISTER(battle_bonewall_up, battle_bullet) { wall_fields(f); }
BW_REGISTER(battle_bonewall_down, battle_bullet) { wall_fields(f); }
BW_REGISTER(battle_bonewall_left, battle_bullet) { wall_fields(f); }
BW_REGISTER(battle_bonewall_right, battle_bullet) { wall_fields(f); }

namespace {

// Colours here hold red in the lowest byte, so 0x0000FF is red and 0x00FFFF is red plus green.
constexpr unsigned kRed = 0x0000FF, kYellow = 0x00FFFF;

// Runs `draw` with the board surface as the target; directly on the current target when asked,
// or when there is no surface yet (no board), so nothing is lost.
template <class F> void draw_on(bool into_board, F&& draw) {
    bw::gfx::Canvas& c = bw::rt().canvas();
    bw::gfx::Image* surface = into_board ? Battle_GetBoardSurface() : nullptr;
    // With into_board set and no surface the callback does not run at all, so callers must not
    // rely on side effects inside it.
    if (into_board && !surface) return;
    if (surface && !c.push_target(surface)) return;
    draw(c);
    // The pop matches the push above, and only a board draw has one. A return inside the callback
    // leaves just the callback, so the target is still restored.
    if (surface) c.pop_target();
    c.reset_state();
}


}  // namespace

int battle_hit_proxy_type() { return kBattlePddType.id(); }

// ---- base bullet ------------------------------------------------------------------------

void battle_bullet::on_create() { depth = -500; }

// Reports a contact but deals no damage itself; that is up to on_user. A bullet without a
// collision mask is passed over, and an unregistered proxy type, with an id below 0, ends the test
// as well.
void battle_bullet::test_contact() {
    const int proxy = battle_hit_proxy_type();
    if (proxy < 0 || !bw::instance_has_mask(*this)) return;
    if (bw::place_meeting(*this, x, y, proxy)) Battle_CallSoulEventBulletCollision(this);
}

void battle_bullet::on_step() { test_contact(); }

void battle_bullet::draw_into_board() {
    const bw::gfx::Sprite* s = bw::Assets::get().sprite(sprite_index);
    if (!s) return;
    draw_on(true, [&](bw::gfx::Canvas& c) {
        c.draw_sprite(*s, int(image_index), x, y, image_xscale, image_yscale, image_angle, uint32_t(image_blend),
                      image_alpha);
    });
}

void battle_bullet::on_draw() { draw_into_board(); }

// The base answer to a contact raises the soul's hurt event without touching the player's health;
// Battle_StandardHurt does both. At the end of a turn the bullet removes itself. Other hooks are
// ignored.
void battle_bullet::on_user(int hook) {
    if (hook == BATTLE_BULLET_EVENT_SOUL_COLLISION) Battle_CallSoulEventHurt();
    else if (hook == BATTLE_BULLET_EVENT_TURN_END) bw::instance_destroy(this);
}

// The damage is the global shanghai and not a value of the bullet, so it must be set before the
// hit. Health is taken first, then the soul's event runs.
void Battle_StandardHurt(bool sound) {
    Player_Hurt(shanghai);
    if (sound) bw::play_sound("snd_hurt");
    Battle_CallSoulEventHurt();
}

int Battle_IsBulletValid(double type_or_instance) {
    return Object_IsFamily(type_or_instance, bw::type_id<battle_bullet>());
}

int Battle_CallBulletEventSoulCollision(bw::Instance* soul, bw::Instance* bullet) {
    if (!soul || !bullet || !soul->alive() || !bullet->alive()) return 0;
    // This family check is what makes the static_cast below valid; it must stay ahead of it.
    if (!Battle_IsSoulValid(soul->id) || !Battle_IsBulletValid(bullet->id)) return 0;
    auto* b = static_cast<battle_bullet*>(bullet);
    // The soul is the bullet's other party only while the hook runs. The old value is put back
    // afterwards so that nested calls keep their own, unless the hook destroyed the bullet.
    const int before = b->_other;
    b->_other = soul->id;
    b->on_user(BATTLE_BULLET_EVENT_SOUL_COLLISION);
    if (b->alive()) b->_other = before;
    return 1;
}

// The script form runs inside the soul's contact hook: the bullet is argument 0, or else the
// soul's other party.
BW_SCRIPT_FN(Battle_CallBulletEventSoulCollision, [](std::span<const bw::value> a) -> bw::value {
    battle_soul* s = Battle_Soul();
    if (!s) return 0.0;
    const int bullet = a.empty() ? s->_other : int(a[0].num());
    return double(Battle_CallBulletEventSoulCollision(s, bw::rt().find(bullet)));
});
BW_SCRIPT(Battle_IsBulletValid);

// ---- bones -------------------------------------------------------------------------------

unsigned battle_bone::colour_of(double mode) {
    // The bytes are red, green, blue from low to high, so this is 0xFFC414, a light blue. Modes
    // other than blue and orange fall through to white.
    if (mode == BATTLE_BONE_MODE_BLUE) return 20u | (196u << 8) | (255u << 16);
    if (mode == BATTLE_BONE_MODE_ORANGE) return 248u | (148u << 8) | (29u << 16);
    return 0xFFFFFF;
}

void battle_bone::on_create() {
    battle_bullet::on_create();
    // The target type is held in a field that is also registered by name, so one bone can be made
    // to test against another type.
    obj = battle_hit_proxy_type();
}

void battle_bone_v::on_create() {
    battle_bone::on_create();
    depth = -502;
}

// A bone is a shaft with two caps, and size sets only the shaft. At x = 100 and size = 50 a
// horizontal bone draws its shaft from 110 to 150 and its caps at 100 and 160. A vertical one at y
// = 100 has its shaft from 110 to 153 and its second cap at 164.
void battle_bone::draw_parts() {
    const unsigned col = colour_of(mode);
    const bw::gfx::Sprite* round = kSprBattleBonepart.sprite();
    const bw::gfx::Sprite* pointed = kSprBattleBoneconepart.sprite();
    // A cone of 1 points the first end (left or top) and 2 the second (right or bottom). If the
    // pointed sprite is missing, the round one takes its place.
    const bw::gfx::Sprite* first = cone == 1 && pointed ? pointed : round;
    const bw::gfx::Sprite* second = cone == 2 && pointed ? pointed : round;
    draw_on(out == 0, [&](bw::gfx::Canvas& c) {
        c.set_colour(col);
        c.set_alpha(image_alpha);
        if (horizontal()) {
            c.draw_rectangle(x + 10, y - 3, x + size, y + 2);
            if (first) c.draw_sprite(*first, 0, x, y, 1, 1, 90, col, image_alpha);
            if (second) c.draw_sprite(*second, 0, x + 10 + size, y, 1, 1, -90, col, image_alpha);
        } else {
            c.draw_rectangle(x - 3, y + 10, x + 2, y + size + 3);
            if (first) c.draw_sprite(*first, 0, x, y, 1, 1, 0, col, image_alpha);
            // The vertical scale of -1 flips the cap, so one picture serves both ends.
            if (second) c.draw_sprite(*second, 0, x, y + 14 + size, 1, -1, 0, col, image_alpha);
        }
        if (mode == BATTLE_BONE_MODE_WHITE || !Battle_BoneMarksOn()) return;
        // The groove down the middle of the shaft: dots for blue, a line for orange.
        const bool blue = mode == BATTLE_BONE_MODE_BLUE;
        c.set_colour(0);
        // Blue steps by 6 and draws two pixels each time, which leaves gaps; orange steps by 1 and
        // leaves none. With size = 50 blue gives seven dots, at 12, 18 and on to 48. A size below
        // 14 gets no mark.
        for (double t = 12; t <= size - 2; t += blue ? 6 : 1) {
            if (horizontal()) c.draw_rectangle(x + t, y - 1, x + t + (blue ? 1 : 0), y);
            else c.draw_rectangle(x - 1, y + t, x, y + t + (blue ? 1 : 0));
        }
        c.set_colour(col);
    });
}

bool Battle_BoneMarksOn() { return Settings().bone_marks; }

// The two pictures are built on the first call and kept for the whole run, so callers may hold the
// pointer but must not free it.
const bw::gfx::Sprite* Battle_BoneMarkSprite(bool blue) {
    // The groove runs down the shaft's two middle columns (rows 4..15 of the picture).
    static const auto make = [](bool dots) {
        // The dots fall where y % 3 is 1, on rows 4, 7, 10 and 13; the line fills all twelve rows.
        // The bounding box is computed last because it is taken from the finished frame's alpha.
        bw::gfx::Sprite s;
        s.name = dots ? "bone_mark_dots" : "bone_mark_line";
        s.width = 8;
        s.height = 20;
        s.xorigin = 4;
        s.yorigin = 10;
        bw::gfx::Image f(8, 20, 0);
        for (int y = 4; y <= 15; ++y)
            if (!dots || y % 3 == 1)
                for (int x = 3; x <= 4; ++x) f.at(x, y) = 0xFF000000u;
        s.frames.push_back(std::move(f));
        s.compute_bbox_from_alpha();
        return s;
    };
    static const bw::gfx::Sprite dots = make(true), line = make(false);
    return blue ? &dots : &line;
}

bool battle_bone::touches_proxy() const {
    // Scripts can write obj, so the value is checked against the registered types before it
    // reaches the collision calls.
    const int t = int(obj);
    if (t < 0 || !bw::TypeRegistry::get().find(t)) return false;
    // Two crossing diagonals stand in for the bone's thin box, as there is no sprite mask to test
    // with. At x = 100 and size = 50 they run from 102 to 158, two pixels short of each end.
    if (horizontal())
        return bw::collision_line(x + 2, y - 3, x + size + 8, y + 2, t) != bw::kNoone ||
               bw::collision_line(x + 2, y + 3, x + size + 8, y - 2, t) != bw::kNoone;
    return bw::collision_line(x - 3, y + 2, x + 2, y + 11 + size, t) != bw::kNoone ||
           bw::collision_line(x + 2, y + 2, x - 3, y + 11 + size, t) != bw::kNoone;
}

void battle_bone::on_draw() {
    // At -500 the bone draws before the board at -600 and so is in the surface when the board
    // shows it. At -1000 it draws after the board, directly on the screen and free of its
    // clipping.
    depth = out == 0 ? -500 : -1000;
    draw_parts();
    // The hit test sits in the draw handler, after every step has moved the soul and the proxy.
    if (touches_proxy()) Battle_CallSoulEventBulletCollision(this);
}

// Blue hurts only a soul that moved this frame, orange only one that kept still, and other modes
// hurt in both cases. Hooks other than the contact go to the base class, so bones also vanish at
// the end of a turn.
void battle_bone::on_user(int hook) {
    if (hook != BATTLE_BULLET_EVENT_SOUL_COLLISION) {
        battle_bullet::on_user(hook);
        return;
    }
    const bool moved = Battle_SoulMovedThisFrame();
    const bool hurts = mode == BATTLE_BONE_MODE_BLUE ? moved : mode == BATTLE_BONE_MODE_ORANGE ? !moved : true;
    if (hurts) Battle_StandardHurt(true);
}

void battle_bone::body(double& l, double& t, double& r, double& b) const {
    // The shaft with both caps (10 x 10 each, centred on the bone's line).
    const double a = horizontal() ? x : y, e = a + size + (horizontal() ? 10 : 14);
    // A size below -10 on a horizontal bone puts e before a, so the ends are sorted. With x = 100,
    // size 50 gives 100 to 160 and size -30 gives 80 to 100.
    const double lo = std::min(a, e), hi = std::max(a, e);
    if (horizontal()) {
        l = lo, r = hi, t = y - 5, b = y + 5;
    } else {
        l = x - 5, r = x + 5, t = lo, b = hi;
    }
}

void battle_bone::on_end_step() {
    // The bone has no sprite, so the runtime would judge it by its origin; its body decides.
    const bw::RoomDef* room = bw::rt().room_def(bw::rt().room());
    if (!room) return;
    double l, t, r, b;
    body(l, t, r, b);
    // A body that just touches the room's edge still counts as inside; it has to be past it
    // completely.
    const bool out = r < 0 || b < 0 || l > room->width || t > room->height;
    // The flag makes this fire once per exit and is cleared when the body returns. Setting destroy
    // to 1 while the bone is already outside has no effect until it comes back and leaves again.
    if (out && !_body_outside) {
        _body_outside = true;
        if (destroy == 1) bw::instance_destroy(this);
    } else if (!out) {
        _body_outside = false;
    }
}

namespace {

template <class T>
void make_bone(double x, double y, double size, double direction, double speed, double cone, double mode, double out,
               double destroy) {
    // The fields are filled in after creation, so on_create cannot depend on size, mode or any
    // other value passed here.
    T* b = bw::instance_create<T>(x, y);
    b->size = size;
    b->cone = cone;
    b->mode = mode;
    b->out = out;
    b->destroy = destroy;
    b->motion_set(direction, speed);
}

struct Edges {
    // These match the starting values of battle_board, so bones and walls made without a board are
    // placed as if a default one were there.
    double x = 320, y = 320, up = 65, down = 65, left = 283, right = 283;
};
// Returns a copy. A bone placed from it does not follow the board if that is resized later.
Edges edges() {
    Edges e;
    if (battle_board* b = Battle_Board()) e = {b->x, b->y, b->up, b->down, b->left, b->right};
    return e;
}

}  // namespace

void Battle_MakeBoneH(double x, double y, double size, double direction, double speed, double cone, double mode,
                      double out, double destroy) {
    make_bone<battle_bone_h>(x, y, size, direction, speed, cone, mode, out, destroy);
}
void Battle_MakeBoneV(double x, double y, double size, double direction, double speed, double cone, double mode,
                      double out, double destroy) {
    make_bone<battle_bone_v>(x, y, size, direction, speed, cone, mode, out, destroy);
}
// The bone hangs from the top edge: its first cap sits at e.y - e.up, which is 255 with the
// default edges.
void Battle_MakeBoneTop(double x, double size, double direction, double speed, double cone, double mode,
                        double destroy) {
    const Edges e = edges();
    Battle_MakeBoneV(x, e.y - e.up, size, direction, speed, cone, mode, 0, destroy);
}
void Battle_MakeBoneBottom(double x, double size, double direction, double speed, double cone, double mode,
                           double destroy) {
    const Edges e = edges();
    // The 14 is the length a vertical bone has beyond its size. With the bottom edge at 385 and
    // size = 50, y becomes 321 and the bone ends at 321 + 50 + 14 = 385.
    Battle_MakeBoneV(x, e.y + e.down - 14 - size, size, direction, speed, cone, mode, 0, destroy);
}
void Battle_MakeBoneLeft(double y, double size, double direction, double speed, double cone, double mode,
                         double destroy) {
    const Edges e = edges();
    Battle_MakeBoneH(e.x - e.left, y, size, direction, speed, cone, mode, 0, destroy);
}
void Battle_MakeBoneRight(double y, double size, double direction, double speed, double cone, double mode,
                          double destroy) {
    const Edges e = edges();
    // Horizontal bones are only 10 longer than their size: with the right edge at 603 and size =
    // 50, x is 543 and the end is 603.
    Battle_MakeBoneH(e.x + e.right - size - 10, y, size, direction, speed, cone, mode, 0, destroy);
}
void Battle_MakeBoneTwo(double x, double y, double speed, double cone, double gap, double destroy) {
    const Edges e = edges();
    // With cones, both points face into the opening.
    Battle_MakeBoneTop(x, y - (e.y - e.up) - 16 - gap, 0, speed, cone != 0 ? 2 : 0, 0, destroy);
    // The opening is twice the gap. For y = 320, gap = 20 and the default edges, the top bone has
    // size 29 and ends at 298, and this one has size 33 and starts at 338.
    Battle_MakeBoneBottom(x, (e.y + e.down) - 12 - gap - y, 0, speed, cone != 0 ? 1 : 0, 0, destroy);
}
void Battle_MakeBoneTwoH(double x, double y, double speed, double cone, double gap, double destroy) {
    const Edges e = edges();
    // Here the opening is 24 less than twice the gap. For x = 320, gap = 20 and the default edges,
    // both bones have size 265; the left one ends at 312 and the right one starts at 328.
    Battle_MakeBoneLeft(y, x - (e.x - e.left) - gap + 2, -90, speed, cone != 0 ? 2 : 0, 0, destroy);
    Battle_MakeBoneRight(y, (e.x + e.right) - gap - x + 2, -90, speed, cone != 0 ? 1 : 0, 0, destroy);
}

BW_SCRIPT(Battle_MakeBoneH);
BW_SCRIPT(Battle_MakeBoneV);
BW_SCRIPT(Battle_MakeBoneTop);
BW_SCRIPT(Battle_MakeBoneBottom);
BW_SCRIPT(Battle_MakeBoneLeft);
BW_SCRIPT(Battle_MakeBoneRight);
BW_SCRIPT(Battle_MakeBoneTwo);
BW_SCRIPT(Battle_MakeBoneTwoH);

// ---- bone walls --------------------------------------------------------------------------

namespace {

const char* wall_sprite(battle_bonewall::Side s) {
    switch (s) {
    case battle_bonewall::Side::up: return "spr_battle_bonewall_up";
    case battle_bonewall::Side::down: return "spr_battle_bonewall_down";
    case battle_bonewall::Side::left: return "spr_battle_bonewall_left";
    case battle_bonewall::Side::right: return "spr_battle_bonewall_right";
    }
    return "";
}

}  // namespace

void battle_bonewall::on_create() {
    battle_bullet::on_create();
    // The sprite has to be set before park() below, which uses its width and height to place the
    // wall.
    sprite_index = bw::Assets::get().sprite_id(wall_sprite(side()));
    image_speed = 0;
    // Starts the colour change of the warning box, which then keeps itself going in on_alarm.
    alarm[3] = 5;
    park();
}

// Puts the wall outside the board by its own sprite size plus 5 pixels. A wall facing down with a
// sprite 100 high parks at 385 + 100 + 5 = 490 with the default board. Without a sprite only the 5
// remain.
void battle_bonewall::park() {
    const Edges e = edges();
    const bw::gfx::Sprite* s = bw::Assets::get().sprite(sprite_index);
    const double w = s ? s->width : 0, h = s ? s->height : 0;
    switch (side()) {
    case Side::down: x = e.x; y = e.y + e.down + h + 5; break;
    case Side::up: x = e.x; y = e.y - e.up - h - 5; break;
    case Side::left: x = e.x - e.left - w - 5; y = e.y; break;
    case Side::right: x = e.x + e.right + w + 5; y = e.y; break;
    }
}

void battle_bonewall::on_step() {
    test_contact();
    // The contact can lead to the wall's own removal, so nothing more is done with a dead one.
    if (!alive()) return;
    // A locked wall is parked again each step, so it keeps its distance while the board moves or
    // changes size.
    if (lock == 1) {
        park();
        return;
    }
    // Out of its parking place the wall still keeps to the board along its own edge.
    const Edges e = edges();
    if (side() == Side::up || side() == Side::down) x = e.x;
    else y = e.y;
}

void battle_bonewall::on_alarm(int timer) {
    const bool vertical = side() == Side::up || side() == Side::down;
    // Walls on the down and right sides move towards smaller coordinates to enter the board, the
    // other two towards larger ones.
    const double inward = (side() == Side::down || side() == Side::right) ? -1 : 1;
    const char* axis = vertical ? "y" : "x";
    const double start = vertical ? y : x;
    switch (timer) {
    case 0:
        // The extra 5 makes up for the gap left by park(), so size is the depth by which the wall
        // enters the board.
        Anim_New(id, axis, ANIM_TWEEN_LINEAR, ANIM_EASE_IN, start, inward * (size + 5), time);
        // The lock must be released here, or the next on_step would park the wall again in the
        // middle of its tween.
        lock = 0;
        box = 0;
        bw::play_sound("snd_bonewall");
        break;
    case 1:
        // Retreats from the current position by the same distance. The size must still be the one
        // it came in with; any difference disappears when the lock parks the wall again.
        Anim_New(id, axis, ANIM_TWEEN_LINEAR, ANIM_EASE_IN, start, -inward * (size + 5), time);
        // One tick later than the tween lasts, so that locking does not cut off its end: a time of
        // 10 gives 11.
        alarm[2] = int(time) + 1;
        break;
    case 2: lock = 1; break;
    case 3:
        // Changes colour every 5 ticks and sets its own alarm again, whether or not the box is
        // showing.
        box_color = box_color == kRed ? kYellow : kRed;
        alarm[3] = 5;
        break;
    default: break;
    }
}

void battle_bonewall::on_user(int hook) {
    // Walls stay from turn to turn: the turn-end hook does not remove them.
    if (hook != BATTLE_BULLET_EVENT_SOUL_COLLISION) return;
    // Contact outside the turn state does no harm. The sound is left out by passing false.
    if (Battle_GetState() == BATTLE_STATE_TURN) Battle_StandardHurt(false);
}

void battle_bonewall::on_draw() {
    draw_into_board();
    // The box shows where the wall will strike. act() turns it on and alarm 0 turns it off when
    // the wall starts to move.
    if (box != 1) return;
    const Edges e = edges();
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // The box spans the board along the wall's side and reaches in by size - 5. For the down side
    // with size = 70 and the default edges it goes from (37, 320) to (602, 383).
    switch (side()) {
    case Side::down: x1 = e.x - e.left; y1 = e.y + e.down - size + 5; x2 = e.x + e.right - 1; y2 = e.y + e.down - 2; break;
    case Side::up: x1 = e.x - e.left; y1 = e.y - e.up + size - 5; x2 = e.x + e.right - 1; y2 = e.y - e.up; break;
    case Side::left: x1 = e.x - e.left + size - 5; y1 = e.y + e.down - 1; x2 = e.x - e.left; y2 = e.y - e.up; break;
    case Side::right: x1 = e.x + e.right - size + 5; y1 = e.y + e.down - 1; x2 = e.x + e.right - 1; y2 = e.y - e.up; break;
    }
    draw_on(true, [&](bw::gfx::Canvas& c) {
        c.set_colour(uint32_t(box_color));
        c.draw_rectangle(x1, y1, x2, y2, true);
    });
}

// Sets up the attack that alarm 0 carries out after the delay. Size and time are read only when
// the alarm fires, so a second call before that replaces the first. The delay loses its fraction.
void battle_bonewall::act(double delay, double new_size) {
    size = new_size;
    time = 10;
    box = 1;
    alarm[0] = int(delay);
}

// The retreat starts after 10 ticks and uses the size and time of the last act(). With a time of
// 10 the wall is locked again after 10 + 11 = 21 ticks.
void battle_bonewall::back() { alarm[1] = 10; }

namespace {
// T is one concrete side, so a call reaches the walls of that side and does nothing where there
// are none.
template <class T> void each_wall(auto&& f) { bw::with_each<T>([&](T* w) { f(*w); }); }
}  // namespace

void Battle_BoneWallUpAct(double delay, double size) { each_wall<battle_bonewall_up>([&](auto& w) { w.act(delay, size); }); }
void Battle_BoneWallDownAct(double delay, double size) { each_wall<battle_bonewall_down>([&](auto& w) { w.act(delay, size); }); }
void Battle_BoneWallLeftAct(double delay, double size) { each_wall<battle_bonewall_left>([&](auto& w) { w.act(delay, size); }); }
void Battle_BoneWallRightAct(double delay, double size) { each_wall<battle_bonewall_right>([&](auto& w) { w.act(delay, size); }); }
void Battle_BoneWallUpBack() { each_wall<battle_bonewall_up>([](auto& w) { w.back(); }); }
void Battle_BoneWallDownBack() { each_wall<battle_bonewall_down>([](auto& w) { w.back(); }); }
void Battle_BoneWallLeftBack() { each_wall<battle_bonewall_left>([](auto& w) { w.back(); }); }
void Battle_BoneWallRightBack() { each_wall<battle_bonewall_right>([](auto& w) { w.back(); }); }

namespace {
// Supplies defaults for scripts that leave arguments out: a delay of 0 and a size of 70. The
// result is a plain 0 because the wall functions return nothing.
bw::value wall_act(void (*f)(double, double), std::span<const bw::value> a) {
    f(a.size() > 0 ? a[0].num() : 0, a.size() > 1 ? a[1].num() : 70);
    return 0.0;
}
}  // namespace

BW_SCRIPT_FN(Battle_BoneWallUpAct, [](std::span<const bw::value> a) { return wall_act(&Battle_BoneWallUpAct, a); });
BW_SCRIPT_FN(Battle_BoneWallDownAct, [](std::span<const bw::value> a) { return wall_act(&Battle_BoneWallDownAct, a); });
BW_SCRIPT_FN(Battle_BoneWallLeftAct, [](std::span<const bw::value> a) { return wall_act(&Battle_BoneWallLeftAct, a); });
BW_SCRIPT_FN(Battle_BoneWallRightAct, [](std::span<const bw::value> a) { return wall_act(&Battle_BoneWallRightAct, a); });
BW_SCRIPT(Battle_BoneWallUpBack);
BW_SCRIPT(Battle_BoneWallDownBack);
BW_SCRIPT(Battle_BoneWallLeftBack);
BW_SCRIPT(Battle_BoneWallRightBack);
