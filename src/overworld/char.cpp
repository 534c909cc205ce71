// Characters: four-way walking in sub-pixel steps that stop at enabled walls, per-direction
// sprites for standing, walking and talking, and drawing depth by y.
#include "overworld/char.h"

#include <cmath>
#include <string>

#include "core/world.h"
#include "overworld/char_player.h"
#include "runtime/api.h"
#include "runtime/collision.h"

// Rounds first, so a direction with a small floating-point error still matches. One that matches
// no entry gives 3, the direction walk() treats as down.
int Char_DirIndex(double dir) {
    const int d = int(std::lround(dir));
    for (int i = 0; i < 4; ++i)
        if (CHAR_DIRS[size_t(i)] == d) return i;
    return 3;
}

namespace {

// Registers one field per direction, with the angle as suffix: an entry of 90 in CHAR_DIRS turns
// "move" into "move_90".
void add_per_dir(bw::FieldList<character>& f, const std::string& name, character::PerDir character::*m) {
    for (size_t i = 0; i < 4; ++i) f.add((name + "_" + std::to_string(CHAR_DIRS[i])).c_str(), m, i);
}

void char_fields(bw::FieldList<character>& f) {
    f.add("char_id", &character::char_id).add("dir", &character::dir).add("dir_locked", &character::dir_locked);
    f.add("talking", &character::talking).add("collision", &character::collision);
    f.add("res_override", &character::res_override).add("_talking_previous", &character::_talking_previous);
    f.add("_dir_previous", &character::_dir_previous).add("_move_previous", &character::_move_previous);
    add_per_dir(f, "move", &character::move);
    add_per_dir(f, "move_speed", &character::move_speed);
    add_per_dir(f, "res_idle_sprite", &character::res_idle_sprite);
    add_per_dir(f, "res_move_sprite", &character::res_move_sprite);
    add_per_dir(f, "res_talk_sprite", &character::res_talk_sprite);
    add_per_dir(f, "res_idle_image", &character::res_idle_image);
    add_per_dir(f, "res_move_image", &character::res_move_image);
    add_per_dir(f, "res_talk_image", &character::res_talk_image);
    add_per_dir(f, "res_idle_speed", &character::res_idle_speed);
    add_per_dir(f, "res_move_speed", &character::res_move_speed);
    add_per_dir(f, "res_talk_speed", &character::res_talk_speed);
    add_per_dir(f, "res_idle_flip_x", &character::res_idle_flip_x);
    add_per_dir(f, "res_move_flip_x", &character::res_move_flip_x);
    add_per_dir(f, "res_talk_flip_x", &character::res_talk_flip_x);
}

// "char" is a C++ keyword, so the type registers under its name by hand.
[[maybe_unused]] const bool char_registered = bw::register_type<character, bw::Instance>("char", &char_fields);

}  // namespace

void character::on_create() {
    // Placed characters may have set their sprite; it becomes every state's picture.
    const double own = sprite_index;
    // A negative sprite means unset, so pictures already assigned to a state are kept.
    for (size_t i = 0; i < 4; ++i) {
        if (res_idle_sprite[i] < 0) res_idle_sprite[i] = own;
        if (res_move_sprite[i] < 0) res_move_sprite[i] = own;
        if (res_talk_sprite[i] < 0) res_talk_sprite[i] = own;
    }
    // Deliberately the opposite of `talking`, so the first refresh_sprite() sees a change and
    // applies a sprite, unless res_override is on.
    _talking_previous = talking > 0.5 ? 0 : 1;
}

// `state` picks from the tables in the order idle, move, talk, which refresh_sprite() shares.
// Neither index is checked: `state` must be 0 to 2 and `d` 0 to 3. The new values show once
// refresh_sprite() next sees a change.
void character::set_res(int state, int d, double sprite, double image, double speed, double flip) {
    const size_t i = size_t(d);
    PerDir* s[3] = {&res_idle_sprite, &res_move_sprite, &res_talk_sprite};
    PerDir* im[3] = {&res_idle_image, &res_move_image, &res_talk_image};
    PerDir* sp[3] = {&res_idle_speed, &res_move_speed, &res_talk_speed};
    PerDir* fl[3] = {&res_idle_flip_x, &res_move_flip_x, &res_talk_flip_x};
    (*s[state])[i] = sprite;
    (*im[state])[i] = image;
    (*sp[state])[i] = speed;
    (*fl[state])[i] = flip;
}

// Tests a step by really moving the character, since instances_meet() compares instances where
// they stand. The old position must be back before returning; walk() makes the actual move itself.
bool character::blocked_after(double dx, double dy) {
    _collision_list.clear();
    const double ox = x, oy = y;
    x += dx;
    y += dy;
    bw::rt().each(bw::type_id<block>(), [&](bw::Instance* b) {
        if (b != this && bw::instances_meet(*this, *b)) _collision_list.push_back(b->id);
    });
    x = ox;
    y = oy;
    // Blocks were collected whether enabled or not, so touching a disabled one doesn't stop the
    // step. An id that no longer finds an instance is skipped.
    for (int id : _collision_list) {
        auto* b = static_cast<block*>(bw::rt().find(id));
        if (b && b->block_enabled > 0.5) return true;
    }
    return false;
}

void character::walk() {
    constexpr double kUnit = 0.05;
    // Indices 0 to 3 move right, up, left and down. Each is handled on its own, so two can run in
    // one call; the later one then decides `dir`.
    for (size_t i = 0; i < 4; ++i) {
        if (move[i] <= 0) continue;
        if (dir_locked <= 0.5) dir = CHAR_DIRS[i];
        const double dx = i == 0 ? kUnit : i == 2 ? -kUnit : 0;
        const double dy = i == 1 ? -kUnit : i == 3 ? kUnit : 0;
        // Twenty steps of 0.05 make one pixel: a speed of 1.5 takes 30 steps. Speeds are in effect
        // rounded to multiples of 0.05.
        const long steps = std::lround(move_speed[i] * 20);
        for (long k = 0; k < steps; ++k) {
            // Checked before each small step, so the character stops within 0.05 pixels of a wall.
            // Only this direction ends, so a diagonal walk slides along the wall.
            if (collision > 0.5 && blocked_after(dx, dy)) break;
            x += dx;
            y += dy;
        }
        // `move` counts the calls left to walk, and goes down even when a wall stopped the
        // character.
        move[i] -= 1;
    }
}

// Changes the sprite only when the direction, talking or walking state differs from the last call.
// Otherwise image_index would be set back on every step and the animation would never advance.
void character::refresh_sprite() {
    const size_t d = size_t(Char_DirIndex(dir));
    const double walking_facing = move[d] > 0 ? 1 : 0;
    if (res_override <= 0.5 &&
        (dir != _dir_previous || talking != _talking_previous || walking_facing != _move_previous)) {
        // Movement in any of the four directions counts here, and it wins over talking.
        const bool any_move = move[0] > 0 || move[1] > 0 || move[2] > 0 || move[3] > 0;
        const int state = any_move ? CHAR_RES_MOVE : talking > 0.5 ? CHAR_RES_TALK : CHAR_RES_IDLE;
        const PerDir* s[3] = {&res_idle_sprite, &res_move_sprite, &res_talk_sprite};
        const PerDir* im[3] = {&res_idle_image, &res_move_image, &res_talk_image};
        const PerDir* sp[3] = {&res_idle_speed, &res_move_speed, &res_talk_speed};
        const PerDir* fl[3] = {&res_idle_flip_x, &res_move_flip_x, &res_talk_flip_x};
        sprite_index = int((*s[state])[d]);
        image_index = (*im[state])[d];
        image_speed = (*sp[state])[d];
        const bool flip = (*fl[state])[d] > 0.5;
        // Negates only when the sign is wrong, which keeps the size of the scale: 2 becomes -2 for
        // a flipped picture and stays so on later refreshes.
        if (flip != (image_xscale < 0)) image_xscale = -image_xscale;
    }
    _dir_previous = dir;
    _talking_previous = talking;
    _move_previous = walking_facing;
}

void character::on_step() {
    // Walking comes first because it changes `dir`, `move` and `y`, which the sprite choice and
    // the depth read.
    walk();
    refresh_sprite();
    // A lower depth is drawn further in front: at y 180 the depth is -2180, so that character
    // covers one at y 100 with -2100.
    depth = -2000 - y;
}

void character::on_user(int hook) {
    if (hook != 0 || dir_locked > 0.5) return;
    // Turns opposite to the player's own direction, so the two face each other when the player is
    // looking this way: 270 becomes 450, then 90. Without a player `dir` stays.
    if (char_player* p = Char_GetPlayer()) dir = std::fmod(p->dir + 180, 360);
}
