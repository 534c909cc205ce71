// The souls: the red free mover, the four blue gravity souls, invincibility and the death check.
#include "battle/battle_soul.h"

#include <cmath>
#include <span>

#include "battle/battle.h"
#include "battle/battle_board.h"
#include "battle/battle_bullet.h"
#include "core/flag.h"
#include "core/replay.h"
#include "core/input_map.h"
#include "core/macros.h"
#include "core/player.h"
#include "core/world.h"
#include "presentation/screen_services.h"
#include "runtime/api.h"
#include "runtime/assets.h"
#include "runtime/named.h"
#include "runtime/scripts.h"

// Sprites and types known here by name (types of other files or layers above), checked at start-up.
namespace {
const bw::SpriteName kSprBattleSoulBlue("spr_battle_soul_blue");
const bw::SpriteName kSprBattleSoulRed("spr_battle_soul_red");
// The plates are looked up by name; a missing type gives kNone, which the blue soul tests for
// before using it.
const bw::TypeName kBattlePlateGreenType("battle_plate_green");
const bw::TypeName kBattlePlatePurpleType("battle_plate_purple");
}  // namespace

// Remaining frames of invincibility, one value shared by all souls: a hit fills it,
// battle_soul::on_step counts it down, and creating a soul sets it back to 0.
double _inv = 0;
BW_GLOBAL(_inv, 0);

namespace {

// Compared with battle::_menu in on_draw, so these numbers must stay equal to the controller's
// values for the three FIGHT stages.
constexpr int kMenuFightAim = 2, kMenuFightAnim = 3, kMenuFightDamage = 4;
constexpr double kLateralFast = 3, kLateralSlow = 1.5;

}  // namespace

battle_soul* Battle_Soul() { return bw::instance_first<battle_soul>(); }

namespace {
// Where the soul stood when this frame began; a soul made in the middle of a frame keeps the
// record of the one it replaced.
struct SoulStart {
    long long frame = -1;
    double x = 0, y = 0;
} g_soul_start;
}  // namespace

bool Battle_SoulMovedThisFrame() {
    const battle_soul* s = Battle_Soul();
    // A record from an earlier frame says nothing about this one, so it counts as not moved.
    if (!s || g_soul_start.frame != bw::rt().frame()) return false;
    return s->x != g_soul_start.x || s->y != g_soul_start.y;
}

// Taken before the step events, so it holds the position ahead of this frame's movement.
void battle_soul::on_begin_step() { g_soul_start = {bw::rt().frame(), x, y}; }

bool battle_soul::wall_at(double px, double py) {
    return bw::collision_point(px, py, bw::type_id<block>()) != bw::kNoone;
}

void battle_soul::on_create() {
    depth = -900;
    image_speed = 0;
    image_index = 0;
    // The derived souls choose their sprite before calling this; red only fills in when none is
    // set.
    if (sprite_index < 0) sprite_index = kSprBattleSoulRed.id();
    _inv = 0;
}

void battle_soul::on_step() {
    const int state = Battle_GetState();
    if (state == BATTLE_STATE_TURN_PREPARATION || state == BATTLE_STATE_TURN) {
        if (follow_board > 0) {
            if (battle_board* b = Battle_Board()) {
                // Carries the soul along by the distance the board moved since the last frame.
                // This comes before the wall test, which then corrects the new position.
                x += b->x - b->xprevious;
                y += b->y - b->yprevious;
            }
        }
        // Tests the middle of each of the four sides and pushes the soul out of a wall in steps of
        // 0.01, which also moves it along when a closing wall reaches it.
        const bw::gfx::Sprite* spr = bw::Assets::get().sprite(sprite_index);
        const double w = spr ? spr->width : 0, h = spr ? spr->height : 0;
        // Each loop moves its point away from the wall it is in, so it ends.
        while (wall_at(x + w / 2, y)) x -= 0.01;
        while (wall_at(x - w / 2, y)) x += 0.01;
        while (wall_at(x, y + h / 2)) y -= 0.01;
        while (wall_at(x, y - h / 2)) y += 0.01;
    }

    if (_inv > 0) {
        _inv -= 1;
        // Blinking is started once, when the image still stands; setting the frame on each step
        // would pin it at 1. When the time is up, the other branch returns to the steady frame 0.
        if (image_speed == 0) {
            image_index = 1;
            image_speed = 0.5;
        }
    } else if (image_speed != 0) {
        image_speed = 0;
        image_index = 0;
    }

    // Stands outside the state test above, so HP at 0 or below ends the battle in any state.
    if (Flag_Get(FLAG_TYPE_STATIC, FLAG_STATIC_HP).num() <= 0) {
        // Practice deals with the broken soul itself and skips the game-over flags and room.
        if (Practice_IsActive()) {
            Practice_SoulBroken();
            return;
        }
        // Stored relative to the view and before the room changes, so the position on the screen
        // is known after this room is gone.
        Flag_Set(FLAG_TYPE_TEMP, FLAG_TEMP_GAMEOVER_SOUL_X, x - bw::rt().view.x);
        Flag_Set(FLAG_TYPE_TEMP, FLAG_TEMP_GAMEOVER_SOUL_Y, y - bw::rt().view.y);
        const int room = bw::rt().room_find("room_gameover");
        if (room >= 0) bw::rt().room_goto(room);
    }
}

void battle_soul::on_draw() {
    const int state = Battle_GetState();
    bool shown = state == BATTLE_STATE_TURN_PREPARATION || state == BATTLE_STATE_TURN;
    if (state == BATTLE_STATE_MENU) {
        battle* b = Battle_Instance();
        const int menu = b ? b->_menu : -1;
        // During aim, slash and damage the board belongs to FIGHT, so the soul is hidden; in the
        // other menus it is drawn.
        shown = menu != kMenuFightAim && menu != kMenuFightAnim && menu != kMenuFightDamage;
    }
    if (shown) draw_self();
}

void battle_soul::on_user(int hook) {
    if (hook == BATTLE_SOUL_EVENT_BULLET_COLLISION) {
        // While invincible, the hit is dropped before the bullet hears of it.
        if (_inv > 0) return;
        // _other is filled in by Battle_CallSoulEventBulletCollision just before this hook runs; a
        // bullet that no longer exists is ignored.
        bw::Instance* bullet = bw::rt().find(_other);
        if (!bullet) return;
        Battle_CallBulletEventSoulCollision(this, bullet);
    } else if (hook == BATTLE_SOUL_EVENT_HURT) {
        // Sets the full time anew instead of adding to what is left.
        _inv = Player_GetInvTotal();
        bw::play_sound("snd_hurt");
    }
}

// ---- red ----

void battle_soul_red::on_create() {
    // Must come before the base call, which keeps a sprite that is already set.
    sprite_index = kSprBattleSoulRed.id();
    battle_soul::on_create();
}

void battle_soul_red::on_step() {
    battle_soul::on_step();
    // The base step contains the death check and may end the soul, so alive() is tested again
    // before moving.
    if (!alive() || Battle_GetState() != BATTLE_STATE_TURN || moveable <= 0) return;
    double spd = Player_GetSpdTotal();
    if (Input_IsHeld(INPUT_CANCEL)) spd /= 2;
    const bw::gfx::Sprite* spr = bw::Assets::get().sprite(sprite_index);
    const double w = spr ? spr->width : 0, h = spr ? spr->height : 0;
    const bool up = Input_IsHeld(INPUT_UP), down = Input_IsHeld(INPUT_DOWN);
    const bool left = Input_IsHeld(INPUT_LEFT), right = Input_IsHeld(INPUT_RIGHT);
    // A speed of 2 makes 20 steps of 0.1, or 10 with cancel held. Rounding keeps a product such as
    // 22.999 from losing a step.
    const int steps = int(std::lround(spd * 10));
    // Tenth-pixel steps so the soul stops flush against a wall.
    for (int i = 0; i < steps; ++i) {
        // Each direction is tested afresh on every small step, so a diagonal move into a wall
        // still slides along it. Opposite keys cancel out in open space.
        if (up && !wall_at(x, y - h / 2)) y -= 0.1;
        if (down && !wall_at(x, y + h / 2)) y += 0.1;
        if (left && !wall_at(x - w / 2, y)) x -= 0.1;
        if (right && !wall_at(x + w / 2, y)) x += 0.1;
    }
}

// ---- blue ----

bool battle_soul_blue::mask_hits(int type, double dx, double dy) const {
    if (type == bw::kNone) return false;
    // Tests the soul's mask at a shifted place without moving it; the cast is needed only because
    // this method is const.
    return bw::place_meeting(const_cast<battle_soul_blue&>(*this), x + dx, y + dy, type);
}

bool battle_soul_blue::mask_hits_wall(double dx, double dy) const {
    return mask_hits(bw::type_id<block>(), dx, dy);
}

// Looks one pixel ahead in the direction of the pull: sign() gives its direction, and vertical()
// whether it acts on y or x.
bool battle_soul_blue::on_floor() {
    const double d = sign();
    return vertical() ? mask_hits(floor_type(), 0, d) : mask_hits(floor_type(), d, 0);
}

void battle_soul_blue::land_effect() {
    // shake works as a one-time order: it is cleared after the effect, so later landings stay
    // quiet until it is set to 1 again.
    if (shake != 1) return;
    bw::instance_create<camera_shaker>(0, 0, 0);
    bw::play_sound("snd_dong");
    shake = 0;
}

void battle_soul_blue::on_create() {
    sprite_index = kSprBattleSoulBlue.id();
    // Falls back to the red sprite if the blue one is missing.
    if (sprite_index < 0) sprite_index = kSprBattleSoulRed.id();
    battle_soul::on_create();
    image_angle = sprite_angle();
    bw::Globals::get().set_value("heartmode", std::string(mode()));
}

void battle_soul_blue::on_step() {
    battle_soul::on_step();
    if (!alive()) return;
    if (Battle_GetState() != BATTLE_STATE_TURN || moveable <= 0) {
        // Clears leftover speed outside the turn or while movement is blocked, so the soul does
        // not shoot off on resuming; a soul type can choose to keep it.
        if (!keeps_move_when_idle()) _move = 0;
        return;
    }
    const double lateral = Input_IsHeld(INPUT_CANCEL) ? kLateralSlow : kLateralFast;
    // The free keys lie across the pull: left and right for a vertical soul, up and down for a
    // sideways one.
    const int key_neg = vertical() ? INPUT_LEFT : INPUT_UP;
    const int key_pos = vertical() ? INPUT_RIGHT : INPUT_DOWN;
    for (const auto& [key, dir] : {std::pair{key_neg, -1.0}, std::pair{key_pos, 1.0}}) {
        if (!Input_IsHeld(key)) continue;
        // Looks 2 pixels ahead and skips the whole move if a wall is there; each key is tested by
        // itself.
        const bool blocked = vertical() ? mask_hits_wall(2 * dir, 0) : mask_hits_wall(0, 2 * dir);
        if (blocked) continue;
        if (vertical()) x += lateral * dir;
        else y += lateral * dir;
    }

    // Must come before the floor test, because it may rewrite _move, and standing on a floor then
    // still overrules it.
    before_floor_test();

    const bool jump = Input_IsHeld(jump_key());
    // _move is the speed along the pull, negative while rising and positive while falling,
    // whatever way the soul faces. On the floor it is reset each frame, and a held jump key starts
    // the next jump at once.
    if (on_floor()) {
        _move = 0;
        if (jump) _move = -_speed_jump;
        land_effect();
    } else if (_move < 0) {
        _move += _gravity_jump;
        if (!jump) _move = 0;  // letting go ends the rise at once
    } else if (_move < 0.01) {
        // Close to 0 the speed grows by only 0.0025 a frame, so from rest it takes about four
        // frames to reach 0.01; this makes a short hang before the real fall.
        _move += 0.0025;
    } else if (_move < _gravity_fall_max) {
        _move += _gravity_fall;
    } else {
        // Brings a speed that has reached or passed the maximum back to it.
        _move = _gravity_fall_max;
    }

    // Hundredth-pixel steps let the soul stop right at a wall: a _move of 1.5 becomes 150 steps.
    // sign() turns falling or rising into a direction on the screen.
    const int steps = int(std::lround(std::fabs(_move) * 100));
    const double step = (_move < 0 ? -0.01 : 0.01) * sign();
    for (int i = 0; i < steps; ++i) {
        const bool blocked = vertical() ? mask_hits_wall(0, step) : mask_hits_wall(step, 0);
        if (blocked) {
            // Meeting a wall on the way counts as a landing only for the souls that ask for it;
            // the movement ends either way.
            if (lands_while_moving()) land_effect();
            break;
        }
        if (vertical()) y += step;
        else x += step;
    }
}

// Each soul pairs the floor it is pulled towards with the key pointing away from it: pulled down
// it stands on block_down and jumps with up.
int battle_soul_blue_down::floor_type() const { return bw::type_id<block_down>(); }
int battle_soul_blue_down::jump_key() const { return INPUT_UP; }
int battle_soul_blue_up::floor_type() const { return bw::type_id<block_up>(); }
int battle_soul_blue_up::jump_key() const { return INPUT_DOWN; }
int battle_soul_blue_left::floor_type() const { return bw::type_id<block_left>(); }
int battle_soul_blue_left::jump_key() const { return INPUT_RIGHT; }
int battle_soul_blue_right::floor_type() const { return bw::type_id<block_right>(); }
int battle_soul_blue_right::jump_key() const { return INPUT_LEFT; }

// With blockk 0 a rise is turned into a fall of half the speed, so -3 becomes 1.5; otherwise the
// speed is set to 15.
void battle_soul_blue_down::before_floor_test() {
    // A ceiling: both upper corners blocked.
    if (mask_hits_wall(-2, -1) && mask_hits_wall(2, -1)) _move = blockk == 0 ? -_move / 2 : 15;
}

bool battle_soul_blue_down::on_floor() {
    if (battle_soul_blue::on_floor()) return true;
    // Plates count as floor from 0.1 pixel away, not the full pixel used for blocks.
    return mask_hits(kBattlePlatePurpleType.id(), 0, 0.1) || mask_hits(kBattlePlateGreenType.id(), 0, 0.1);
}

// Only the green plate carries the soul. Working after the step events, it sets the speed again
// for a soul on the plate, a jump if up is held and rest if not, then adds the plate's sideways
// move of this frame.
void battle_soul_blue_down::on_end_step() {
    const int green = kBattlePlateGreenType.id();
    if (green == bw::kNone) return;
    const int id = bw::instance_place(*this, x, y + 0.1, green);
    bw::Instance* plate = bw::rt().find(id);
    if (!plate) return;
    _move = Input_IsHeld(INPUT_UP) ? -_speed_jump : 0;
    x += plate->x - plate->xprevious;  // ride the platform
}

// ---- procedures ----

int Battle_IsSoulValid(int type_or_instance) { return Object_IsFamily(type_or_instance, bw::type_id<battle_soul>()); }

int Battle_SetSoul(int type) {
    // Takes soul types only; an instance id or another type is refused before the old soul is
    // touched.
    if (type >= bw::kFirstInstanceId || !Battle_IsSoulValid(type)) return 0;
    double sx = 0, sy = 0;
    // The position must be copied before the old soul is destroyed; without an old soul the new
    // one starts at 0, 0. Its on_create also ends any invincibility still running.
    if (battle_soul* old = Battle_Soul()) {
        sx = old->x;
        sy = old->y;
        bw::instance_destroy(old);
    }
    bw::instance_create(sx, sy, -900, type);
    return 1;
}

int Battle_CallSoulEventBulletCollision(bw::Instance* caller) {
    if (!caller) return 0;
    const int bullet = bw::type_id<battle_bullet>();
    const int base = int(Object_GetBaseParent(caller->object_index));
    // Accepts the bullet type itself or a type whose topmost parent it is; other callers get 0.
    if (caller->object_index != bullet && base != bullet) return 0;
    battle_soul* soul = Battle_Soul();
    if (!soul) return 0;
    soul->_other = caller->id;
    soul->on_user(BATTLE_SOUL_EVENT_BULLET_COLLISION);
    // _other is valid only during the hook. The hook can lead to the soul being destroyed, so it
    // is reset only while the soul is alive.
    if (soul->alive()) soul->_other = bw::kNoone;
    return 1;
}

int Battle_CallSoulEventHurt() {
    if (battle_soul* soul = Battle_Soul()) soul->on_user(BATTLE_SOUL_EVENT_HURT);
    // Returns 1 even when there is no soul to hurt.
    return 1;
}

BW_REGISTER(battle_soul, bw::Instance) {
    f.add("follow_board", &battle_soul::follow_board).add("_other", &battle_soul::_other);
}
BW_REGISTER(battle_soul_red, battle_soul) { f.add("moveable", &battle_soul_red::moveable); }
namespace {
// The shared blue fields, listed on each blue soul: the type tree has no middle blue type.
template <class T> void blue_fields(bw::FieldList<T>& f) {
    // A pointer to a member of the shared base has to be cast to the concrete type, since each
    // field list is typed for its own soul.
    auto m = [](double battle_soul_blue::*p) { return static_cast<double T::*>(p); };
    f.add("moveable", m(&battle_soul_blue::moveable))
        .add("_gravity_jump", m(&battle_soul_blue::_gravity_jump))
        .add("_gravity_fall", m(&battle_soul_blue::_gravity_fall))
        .add("_gravity_fall_max", m(&battle_soul_blue::_gravity_fall_max))
        .add("_speed_jump", m(&battle_soul_blue::_speed_jump))
        .add("_move", m(&battle_soul_blue::_move))
        .add("shake", m(&battle_soul_blue::shake));
}
}  // namespace

BW_REGISTER(battle_soul_blue_down, battle_soul) {
    blue_fields(f);
    f.add("blockk", &battle_soul_blue_down::blockk);
}
BW_REGISTER(battle_soul_blue_up, battle_soul) { blue_fields(f); }
BW_REGISTER(battle_soul_blue_left, battle_soul) { blue_fields(f); }
BW_REGISTER(battle_soul_blue_right, battle_soul) { blue_fields(f); }

BW_SCRIPT(Battle_IsSoulValid);
BW_SCRIPT(Battle_SetSoul);
// Needs a wrapper because the function takes an instance: without an argument it passes null and
// the result is 0.
BW_SCRIPT_FN(Battle_CallSoulEventBulletCollision, [](std::span<const bw::value> a) -> bw::value {
    // Markup has no calling instance; the bullet's id may be passed instead.
    return double(Battle_CallSoulEventBulletCollision(a.empty() ? nullptr : bw::rt().find(int(a[0].num()))));
});
BW_SCRIPT(Battle_CallSoulEventHurt);
