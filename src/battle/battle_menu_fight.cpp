/*
 * Runs the FIGHT part of a battle turn: a line sweeps across the board, the player stops it, and
 * the distance from the middle becomes the damage. The aim object writes its result and the
 * display times into the battle controller, which all pieces here share, and moves the menu from
 * AIM to ANIM. The End functions then carry it on to DAMAGE and out of the menu, each working only
 * from its own stage. The slash, the damage number and the target-list HP bar are separate
 * instances that remove themselves.
 */
#include "battle/battle_menu_fight.h"

#include <cmath>
#include <string>

#include "battle/battle.h"
#include "battle/battle_board.h"
#include "battle/battle_enemy.h"
#include "battle/battle_menu.h"
#include "core/fight_globals.h"
#include "core/input_map.h"
#include "core/player.h"
#include "gfx/canvas.h"
#include "presentation/anim.h"
#include "presentation/typer.h"
#include "runtime/api.h"
#include "runtime/assets.h"
#include "runtime/named.h"
#include "runtime/random.h"
#include "runtime/scripts.h"

// Sprites known here by name, checked at start-up.
namespace {
const bw::SpriteName kSprBattleMenuFightAnimKnife("spr_battle_menu_fight_anim_knife");
const bw::SpriteName kSprBattleDamage("spr_battle_damage");
const bw::SpriteName kSprBattleDamageMiss("spr_battle_damage_miss");
const bw::SpriteName kSprBattleMenuFightAim("spr_battle_menu_fight_aim");
const bw::SpriteName kSprBattleMenuFightBg("spr_battle_menu_fight_bg");
}  // namespace

BW_REGISTER(battle_menu_fight, bw::Instance) {}
// The tween made in on_create finds _aim_x by its string, so the name registered here and the one
// passed to Anim_Create must stay the same.
BW_REGISTER(battle_menu_fight_knife, battle_menu_fight) {
    f.add("_dir", &battle_menu_fight_knife::_dir)
        .add("_input_acceptable", &battle_menu_fight_knife::_input_acceptable)
        .add("_aim_x", &battle_menu_fight_knife::_aim_x)
        .add("_aim_image", &battle_menu_fight_knife::_aim_image);
}
BW_REGISTER(battle_menu_fight_anim_knife, bw::Instance) {}
BW_REGISTER(battle_damage, bw::Instance) {
    f.add("damage", &battle_damage::damage)
        .add("color", &battle_damage::color)
        .add("display_time", &battle_damage::display_time)
        .add("bar_visible", &battle_damage::bar_visible)
        .add("bar_width", &battle_damage::bar_width)
        .add("bar_hp_max", &battle_damage::bar_hp_max)
        .add("bar_hp_original", &battle_damage::bar_hp_original)
        .add("bar_hp_target", &battle_damage::bar_hp_target)
        .add("bar_duration", &battle_damage::bar_duration)
        .add("_bar_hp", &battle_damage::_bar_hp);
}
BW_REGISTER(battle_menu_fight_hp_bar, bw::Instance) {
    f.add("enemy_slot", &battle_menu_fight_hp_bar::enemy_slot)
        .add("width", &battle_menu_fight_hp_bar::width)
        .add("hp_max", &battle_menu_fight_hp_bar::hp_max)
        .add("hp", &battle_menu_fight_hp_bar::hp);
}

namespace {

// -1 stands for having no controller, so callers can compare menus without a null test of their
// own.
int open_menu() { battle* b = Battle_Instance(); return b ? b->_menu : -1; }

// A missing sprite counts as width 0, which keeps the geometry below computable without its art.
double sprite_width(const bw::SpriteName& name) {
    const bw::gfx::Sprite* s = name.sprite();
    return s ? s->width : 0;
}

// The menu stores a row of the list of enemies, while the controller's enemy arrays are indexed by
// slot, hence the conversion. The result may be -1 and must pass slot_ok before it is used as an
// index.
int chosen_slot() {
    battle* b = Battle_Instance();
    if (!b) return -1;
    return int(Battle_ConvertMenuChoiceEnemyToEnemySlot(b->_menu_choice_enemy));
}

// Needed before each cast to size_t, where a negative slot would turn into a huge index.
bool slot_ok(int slot) { return slot >= 0 && slot < BATTLE_ENEMY_SLOTS; }

// The far corner is part of the rectangle, so 1 is taken off: x 10 and w 100 fill 10 to 109. Empty
// or negative sizes return early, since their corners would come out reversed.
void draw_bar_rect(bw::gfx::Canvas& c, double x, double y, double w, double h, uint32_t colour) {
    if (w <= 0 || h <= 0) return;
    c.set_colour(colour);
    c.set_alpha(1);
    c.draw_rectangle(x, y, x + w - 1, y + h - 1);
}

}  // namespace

// ---- base aim object -----------------------------------------------------------------------

void battle_menu_fight::on_create() {
    depth = -300;
    // The bar sits on the board's own position; without a board it stays where it was created.
    if (battle_board* b = Battle_Board()) {
        x = b->x;
        y = b->y;
    }
    sprite_index = kSprBattleMenuFightBg.id();
    // The frame is picked once from QTEindex and held, since the animation speed is 0.
    image_speed = 0;
    image_index = QTEindex;
}

// Draws into the board's surface instead of the screen. A successful push_target must be matched
// by pop_target, or later drawing would still go to the board; after a failed push there is
// nothing to pop.
void battle_menu_fight::draw_bar() {
    const bw::gfx::Sprite* s = bw::Assets::get().sprite(sprite_index);
    bw::gfx::Image* surface = Battle_GetBoardSurface();
    if (!s || !surface) return;
    bw::gfx::Canvas& c = bw::rt().canvas();
    if (!c.push_target(surface)) return;
    c.draw_sprite(*s, int(image_index), x, y, image_xscale, image_yscale, image_angle, uint32_t(image_blend),
                  image_alpha);
    c.pop_target();
}

void battle_menu_fight::on_draw() { draw_bar(); }

// ---- knife aim -----------------------------------------------------------------------------

double battle_menu_fight_knife::damage_for(double atk, double def, double distance, double half_width,
                                           double random02) {
    // Within 12 pixels of the middle the base is multiplied by a flat 2.2; farther out the factor
    // falls in a straight line from 2 towards 0 at half_width. With atk 20, def 5, random 1 and
    // half_width 200, distance 10 gives 16 * 2.2 = 35.2, so 35, and distance 100 gives 16 * 1 =
    // 16.
    double d = atk - def + random02;
    if (distance <= 12) d *= 2.2;
    else d *= half_width > 0 ? (1 - distance / half_width) * 2 : 0;
    // Rounding comes before the floor of 1, so a strike that lands never yields 0 or less, values
    // that the damage number shows as a miss.
    d = std::round(d);
    return d <= 0 ? 1 : d;
}

void battle_menu_fight_knife::on_create() {
    // The base must run first: it moves x onto the board, and the line's start is computed from x.
    battle_menu_fight::on_create();
    const double aim_w = sprite_width(kSprBattleMenuFightAim);
    // Half-widths used when no board exists; on_step repeats the same numbers, and the two must
    // agree for the miss test to fit the sweep.
    double l = 283, r = 283;
    if (battle_board* b = Battle_Board()) {
        l = b->left;
        r = b->right;
    }
    _dir = bw::rng().choose({180.0, 0.0});
    const double span = l + r + aim_w;
    if (_dir == 180) {
        _aim_x = x + r + aim_w / 2;
        Anim_Create(id, "_aim_x", ANIM_TWEEN_LINEAR, ANIM_EASE_IN, _aim_x, -span, 90);
    } else {
        _aim_x = x - l - aim_w / 2;
        Anim_Create(id, "_aim_x", ANIM_TWEEN_LINEAR, ANIM_EASE_IN, _aim_x, span, 90);
    }
}

void battle_menu_fight_knife::on_step() {
    // Cleared by a miss or by a strike, so one aim object reports one result.
    if (_input_acceptable != 1) return;
    const double aim_w = sprite_width(kSprBattleMenuFightAim);
    battle_board* b = Battle_Board();
    const double bx = b ? b->x : x, l = b ? b->left : 283, r = b ? b->right : 283;
    // The tween ends exactly on this limit, so the comparison has to include equality; a strict
    // one would never see the line arrive.
    const bool missed = _dir == 180 ? _aim_x <= bx - l - aim_w / 2 : _aim_x >= bx + r + aim_w / 2;
    if (missed) {
        // -1 marks a miss, and on_user reads it to leave out the slash. It is stored before the
        // menu changes, so that the value is there once ANIM begins.
        Battle_SetMenuFightDamage(-1);
        Battle_EndMenuFightAim();
        _input_acceptable = 0;
        return;
    }
    if (!Input_IsPressed(INPUT_CONFIRM)) return;
    // Freezes the line where it was struck; the distance below and the later drawing both use this
    // _aim_x.
    Anim_Destroy(id, "_aim_x");
    // Starts the blinking of the line on the next alarm tick.
    alarm[0] = 1;
    const int slot = chosen_slot();
    battle* ctl = Battle_Instance();
    // Without a controller or a valid slot the defence counts as 0 and the strike still gets a
    // result.
    const double def = ctl && slot_ok(slot) ? ctl->_enemy_def[size_t(slot)] : 0;
    const double half_w = sprite_width(kSprBattleMenuFightBg) / 2;
    const double dmg = damage_for(Player_GetAtkTotal(), def, std::abs(x - _aim_x), half_w, bw::rng().random(2));
    Battle_SetMenuFightDamage(dmg);
    // The time setters refuse to work outside the FIGHT stages, so they are called while the menu
    // is still AIM, and only then is the aim ended.
    Battle_SetMenuFightAnimTime(50);
    Battle_SetMenuFightDamageTime(45);
    Battle_EndMenuFightAim();
    _input_acceptable = 0;
}

void battle_menu_fight_knife::on_alarm(int timer) {
    if (timer == 0) {
        // Timer 0 flips between frames 0 and 1 and arms itself again, so the struck line blinks
        // every 5 frames until the object is destroyed.
        _aim_image = _aim_image == 0 ? 1 : 0;
        alarm[0] = 5;
    } else if (timer == 1) {
        bw::instance_destroy(this);
    }
}

void battle_menu_fight_knife::on_user(int hook) {
    if (hook == BATTLE_MENU_FIGHT_EVENT_ANIM_START) {
        // A negative damage is a miss and gets no slash.
        if (Battle_GetMenuFightDamage() < 0) return;
        battle* ctl = Battle_Instance();
        const int slot = chosen_slot();
        if (!ctl || !slot_ok(slot)) return;
        bw::instance_create<battle_menu_fight_anim_knife>(ctl->_enemy_center_pos_x[size_t(slot)],
                                                          ctl->_enemy_center_pos_y[size_t(slot)] - 20);
    } else if (hook == BATTLE_MENU_FIGHT_EVENT_END) {
        // The bar shrinks and fades from 1 to 0 over 30 frames, and alarm 1 removes the object
        // after the same 30; change the three numbers together.
        Anim_Create(id, "image_xscale", ANIM_TWEEN_LINEAR, ANIM_EASE_IN, 1, -1, 30);
        Anim_Create(id, "image_alpha", ANIM_TWEEN_LINEAR, ANIM_EASE_IN, 1, -1, 30);
        alarm[1] = 30;
    }
}

void battle_menu_fight_knife::on_draw() {
    draw_bar();
    // The first change of alpha hides the line, so only the bar is seen fading out.
    if (image_alpha != 1) return;
    const bw::gfx::Sprite* aim = kSprBattleMenuFightAim.sprite();
    bw::gfx::Image* surface = Battle_GetBoardSurface();
    if (!aim || !surface) return;
    bw::gfx::Canvas& c = bw::rt().canvas();
    if (!c.push_target(surface)) return;
    // Drawn after draw_bar so that the line lies on top of the bar.
    c.draw_sprite(*aim, int(_aim_image), _aim_x, y);
    c.pop_target();
}

// ---- slash ---------------------------------------------------------------------------------

void battle_menu_fight_anim_knife::on_create() {
    depth = -300;
    sprite_index = kSprBattleMenuFightAnimKnife.id();
    image_speed = 1;
    bw::play_sound("snd_slice");
}

// Without its art there is no animation to end; the slash then goes at once.
void battle_menu_fight_anim_knife::on_step() {
    if (image_number() <= 0) bw::instance_destroy(this);
}

void battle_menu_fight_anim_knife::on_animation_end() { bw::instance_destroy(this); }

// ---- damage number -------------------------------------------------------------------------

void battle_damage::on_create() {
    // Hidden for one alarm tick, because the bar and time fields are read only when timer 0 fires;
    // whoever creates the number can fill them after this method has run.
    depth = -300;
    visible = false;
    alarm[0] = 1;
}

void battle_damage::on_alarm(int timer) {
    if (timer == 0) {
        visible = true;
        // The tween takes a start and a change, not an end: from 60 to 45 HP it gets 60 and -15.
        Anim_Create(id, "_bar_hp", ANIM_TWEEN_LINEAR, ANIM_EASE_IN, bar_hp_original, bar_hp_target - bar_hp_original,
                    bar_duration);
        // An upward start against a downward pull of 0.25 per frame: the number rises about 14
        // pixels and is back on its line after some 21 frames.
        set_vspeed(-8.0 / 3.0);
        gravity = 0.25;
        gravity_direction = 270;
        alarm[1] = int(display_time) + 1;
    } else if (timer == 1) {
        bw::instance_destroy(this);
    }
}

void battle_damage::on_end_step() {
    // One hop: back on its starting line it stays there.
    if (y > ystart) {
        // Gravity must go as well as the speed, or the number would begin to sink again on the
        // next frame.
        gravity = 0;
        set_vspeed(0);
        y = ystart;
    }
}

// Digits stand w + 1 apart and are placed evenly about x. For x 100 and w 30, three digits start
// at 69 and stand at 69, 100 and 131; two start at 85 and stand at 85 and 116. With no digits x is
// returned unchanged.
double battle_damage::first_digit_x(double x, int n, double w) {
    if (n <= 0) return x;
    if (n % 2 == 1) return x - (n - 1) * (w + 1) / 2;
    return x - w / 2 - (n / 2 - 1) * (w + 1);
}

void battle_damage::on_draw() {
    bw::gfx::Canvas& c = bw::rt().canvas();
    // The HP bar uses the starting point, so it stays still while the number hops.
    const double xs = xstart, ys = ystart;
    if (bar_visible != 0 && damage > 0) {
        draw_bar_rect(c, xs - bar_width / 2, ys + 18, bar_width, 13, 0x404040);
        // The filled part follows the tweened _bar_hp: width 100, maximum 50 and HP 20 give 40
        // pixels. The test keeps a maximum of 0 out of the division.
        if (bar_hp_max > 0) draw_bar_rect(c, xs - bar_width / 2, ys + 18, bar_width / bar_hp_max * _bar_hp, 13, 0x00FF00);
    }
    // Zero and the miss mark -1 both show the miss sprite, and neither draws the HP bar.
    if (damage <= 0) {
        if (const bw::gfx::Sprite* miss = kSprBattleDamageMiss.sprite())
            c.draw_sprite(*miss, 0, xs, y, 1, 1, 0, 0x808080, 1);
    } else if (const bw::gfx::Sprite* digits = kSprBattleDamage.sprite()) {
        // Damage is positive here and rounded to a whole number, so the text holds digits alone
        // and ch - '0' is a frame from 0 to 9.
        const std::string text = std::to_string(static_cast<long long>(std::round(damage)));
        const double w = digits->width;
        double dx = first_digit_x(x, int(text.size()), w);
        for (char ch : text) {
            c.draw_sprite(*digits, ch - '0', dx, y, 1, 1, 0, uint32_t(color), 1);
            dx += w + 1;
        }
    }
    c.reset_state();
}

// ---- target-list HP bar --------------------------------------------------------------------

void battle_menu_fight_hp_bar::on_create() { depth = -700; }

void battle_menu_fight_hp_bar::on_step() {
    // The bar lives only while the target list is open; it notices the change itself, so nobody
    // has to remove it.
    if (open_menu() != BATTLE_MENU_FIGHT_ENEMY) bw::instance_destroy(this);
}

void battle_menu_fight_hp_bar::on_draw() {
    battle* ctl = Battle_Instance();
    battle_board* b = Battle_Board();
    if (!ctl || !b || hp_max <= 0) return;
    // The bar is placed to the right of the first dialog line, so it needs that line's typer; the
    // cast also gives null for an instance of another type.
    auto* line = dynamic_cast<text_typer*>(bw::rt().find(ctl->_dialog[0]));
    if (!line) return;
    const double row = Battle_ConvertEnemySlotToMenuChoiceEnemy(enemy_slot);
    const double bx = line->x + line->width + 32;
    // Rows are 32 pixels high, counted from the board's upper edge: row 2 lies 25 + 64 = 89 below
    // it.
    const double by = b->y - b->up + 25 + 32 * row;
    bw::gfx::Canvas& c = bw::rt().canvas();
    draw_bar_rect(c, bx, by, width, 17, 0x0000FF);
    // Drawn over the full-width bar, so what remains visible of the first colour is the lost HP.
    draw_bar_rect(c, bx, by, width / hp_max * hp, 17, 0x00FF00);
    c.reset_state();
}

// ---- controller values ---------------------------------------------------------------------

int Battle_SetMenuFightDamage(double damage) {
    battle* b = Battle_Instance();
    // Nothing under -1 is accepted, as -1 is the miss mark. Like the other setters here, it
    // returns 1 when the value was stored and 0 when it was refused.
    if (!b || damage < -1) return 0;
    b->_menu_fight_damage = damage;
    return 1;
}
double Battle_GetMenuFightDamage() { battle* b = Battle_Instance(); return b ? b->_menu_fight_damage : 0; }

int Battle_SetMenuFightAnimTime(double frames) {
    battle* b = Battle_Instance();
    // The time can be set during the aim or the animation itself; afterwards it would no longer
    // have any use and is refused.
    if (!b || frames < -1 || (b->_menu != BATTLE_MENU_FIGHT_AIM && b->_menu != BATTLE_MENU_FIGHT_ANIM)) return 0;
    b->_menu_fight_anim_time = frames;
    return 1;
}
double Battle_GetMenuFightAnimTime() { battle* b = Battle_Instance(); return b ? b->_menu_fight_anim_time : 0; }

int Battle_SetMenuFightDamageTime(double frames) {
    battle* b = Battle_Instance();
    if (!b || frames < -1) return 0;
    // Accepted one stage longer than the animation time, so it can still be changed while the
    // damage is on show.
    if (b->_menu != BATTLE_MENU_FIGHT_AIM && b->_menu != BATTLE_MENU_FIGHT_ANIM && b->_menu != BATTLE_MENU_FIGHT_DAMAGE) return 0;
    b->_menu_fight_damage_time = frames;
    return 1;
}
double Battle_GetMenuFightDamageTime() { battle* b = Battle_Instance(); return b ? b->_menu_fight_damage_time : 0; }

int Battle_EndMenuFightAim() {
    // A call from another stage returns 0 and changes nothing, so ending the aim twice cannot skip
    // a stage.
    if (open_menu() != BATTLE_MENU_FIGHT_AIM) return 0;
    Battle_SetMenu(BATTLE_MENU_FIGHT_ANIM);
    return 1;
}

int Battle_EndMenuFightAnim() {
    battle* b = Battle_Instance();
    if (!b || b->_menu != BATTLE_MENU_FIGHT_ANIM) return 0;
    // Clears what is left of the animation time before DAMAGE begins, so an early end leaves no
    // remainder behind.
    b->_menu_fight_anim_time = 0;
    Battle_SetMenu(BATTLE_MENU_FIGHT_DAMAGE);
    return 1;
}

int Battle_EndMenuFightDamage() {
    if (open_menu() != BATTLE_MENU_FIGHT_DAMAGE) return 0;
    // DAMAGE is the last FIGHT stage, so this ends the whole menu instead of choosing another one.
    Battle_EndMenu();
    return 1;
}

namespace {
// The four temporary bonuses share this setter through a pointer to member. Any value is stored,
// negative ones too; 0 is returned only when there is no controller.
int set_temp(double battle::*field, double v) {
    battle* b = Battle_Instance();
    if (!b) return 0;
    b->*field = v;
    return 1;
}
double get_temp(double battle::*field) {
    battle* b = Battle_Instance();
    return b ? b->*field : 0;
}
}  // namespace

int Battle_SetPlayerTempAtk(double v) { return set_temp(&battle::_player_temp_atk, v); }
int Battle_SetPlayerTempDef(double v) { return set_temp(&battle::_player_temp_def, v); }
int Battle_SetPlayerTempSpd(double v) { return set_temp(&battle::_player_temp_spd, v); }
int Battle_SetPlayerTempInv(double v) { return set_temp(&battle::_player_temp_inv, v); }
double Battle_GetPlayerTempAtk() { return get_temp(&battle::_player_temp_atk); }
double Battle_GetPlayerTempDef() { return get_temp(&battle::_player_temp_def); }
double Battle_GetPlayerTempSpd() { return get_temp(&battle::_player_temp_spd); }
double Battle_GetPlayerTempInv() { return get_temp(&battle::_player_temp_inv); }

BW_SCRIPT(Battle_SetMenuFightDamage);
BW_SCRIPT(Battle_GetMenuFightDamage);
BW_SCRIPT(Battle_SetMenuFightAnimTime);
BW_SCRIPT(Battle_GetMenuFightAnimTime);
BW_SCRIPT(Battle_SetMenuFightDamageTime);
BW_SCRIPT(Battle_GetMenuFightDamageTime);
BW_SCRIPT(Battle_EndMenuFightAim);
BW_SCRIPT(Battle_EndMenuFightAnim);
BW_SCRIPT(Battle_EndMenuFightDamage);
BW_SCRIPT(Battle_SetPlayerTempAtk);
BW_SCRIPT(Battle_SetPlayerTempDef);
BW_SCRIPT(Battle_SetPlayerTempSpd);
BW_SCRIPT(Battle_SetPlayerTempInv);
BW_SCRIPT(Battle_GetPlayerTempAtk);
BW_SCRIPT(Battle_GetPlayerTempDef);
BW_SCRIPT(Battle_GetPlayerTempSpd);
BW_SCRIPT(Battle_GetPlayerTempInv);
