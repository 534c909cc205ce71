/*
 * Ends a battle by showing a result text and then going back to the room stored in a temporary
 * flag. Both victory and flight enter RESULT first, then read the two reward counters kept on the
 * battle instance, pay them to the player and build the text from them. A flight also creates a
 * runner sprite: once it has left the room it starts the screen fade, and its alarm later empties
 * the dialog. Battle_End makes the room change itself and needs the return flag to have been set
 * before.
 */
#include "battle/battle_result.h"

#include <string>

#include "battle/battle.h"
#include "battle/battle_soul.h"
#include "core/flag.h"
#include "core/macros.h"
#include "core/player.h"
#include "gfx/canvas.h"
#include "presentation/anim.h"
#include "presentation/bgm.h"
#include "presentation/lang.h"
#include "presentation/screen_services.h"
#include "runtime/api.h"
#include "runtime/assets.h"
#include "runtime/random.h"
#include "runtime/scripts.h"
#include "runtime/named.h"

const bw::SpriteName kSprBattleResultFlee("spr_battle_result_flee");

BW_REGISTER(battle_fader, bw::Instance) { f.add("color", &battle_fader::color).add("alpha", &battle_fader::alpha); }
BW_REGISTER(battle_result_flee, bw::Instance) { f.add("_ended", &battle_result_flee::_ended); }

namespace {

constexpr int kBattleMusicSlot = 5;
constexpr int kReturnMusicSlot = 0;

std::string num(double v) { return bw::value(v).to_string(); }

std::string reward_defines(double exp, double gold) {
    return "{define `EXP` " + num(exp) + "}{define `GOLD` " + num(gold) + "}";
}

// Gives the rewards to the player; true when the LV rose.
bool pay_out(double exp, double gold) {
    // EXP goes in before Player_UpdateLv, and the old LV is read between the two, so a rise shows
    // as a difference. Read after the update, both values would be equal and no rise would be
    // reported.
    Player_SetExp(Player_GetExp() + exp);
    Player_SetGold(Player_GetGold() + gold);
    const double before = Player_GetLv();
    Player_UpdateLv();
    return Player_GetLv() > before;
}

void enter_result() {
    // The next state is set as well, so one chosen earlier in the turn does not stay behind.
    Battle_SetState(BATTLE_STATE_RESULT);
    Battle_SetNextState(BATTLE_STATE_RESULT);
}

}  // namespace

// ---- dimming layer -------------------------------------------------------------------------

void battle_fader::on_create() { depth = -400; }

void battle_fader::on_draw() {
    if (alpha <= 0) return;
    bw::gfx::Canvas& c = bw::rt().canvas();
    // Anchored to the drawn view, so the layer stays on screen when the view is not at 0,0.
    const bw::View v = bw::rt().view.drawn();
    const double vx = v.x, vy = v.y;
    c.set_colour(uint32_t(color));
    c.set_alpha(alpha);
    c.draw_rectangle(vx, vy, vx + 639, vy + 479);
    c.reset_state();
}

int Battle_FadeFader(double alpha, double time) {
    battle_fader* f = bw::instance_first<battle_fader>();
    if (!f) return 0;
    // The tween takes a start and a change, not an end value: going from 0.2 to 0.5 passes 0.2 and
    // 0.3.
    Anim_Create(f->id, "alpha", ANIM_TWEEN_LINEAR, ANIM_EASE_IN, f->alpha, alpha - f->alpha, time);
    return 1;
}

// ---- rewards -------------------------------------------------------------------------------

int Battle_RewardExp(double amount) {
    battle* b = Battle_Instance();
    if (!b) return 0;
    b->_reward_exp += amount;
    return 1;
}
int Battle_RewardGold(double amount) {
    battle* b = Battle_Instance();
    if (!b) return 0;
    b->_reward_gold += amount;
    return 1;
}
double Battle_GetRewardExp() { battle* b = Battle_Instance(); return b ? b->_reward_exp : 0; }
double Battle_GetRewardGold() { battle* b = Battle_Instance(); return b ? b->_reward_gold : 0; }

// ---- leaving -------------------------------------------------------------------------------

void Battle_End() {
    const int room = int(Flag_Get(FLAG_TYPE_TEMP, FLAG_TEMP_BATTLE_ROOM_RETURN, -1).num());
    // Without a room to go back to the battle simply stays in RESULT and asks again next frame.
    if (!bw::rt().room_exists(room)) return;
    // Covers the screen at once, since a victory arrives here without the fade that the fleeing
    // sprite starts.
    if (fader* f = bw::instance_first<fader>()) f->alpha = 1;
    bw::rt().room_goto(room);
    Fader_Fade(1, 0, 20);
    BGM_Resume(kReturnMusicSlot);
    // Volume 0 comes first so the resumed music swells from silence to 1 over 50 instead of
    // starting loud.
    BGM_SetVolume(kReturnMusicSlot, 0);
    BGM_SetVolume(kReturnMusicSlot, 1, 50);
}

void Battle_ResultVictory() {
    battle* b = Battle_Instance();
    if (!b) return;
    enter_result();
    BGM_Stop(kBattleMusicSlot);
    const double exp = b->_reward_exp, gold = b->_reward_gold;
    std::string text = reward_defines(exp, gold) + Lang_GetString("battle.result.won");
    if (pay_out(exp, gold)) {
        text += "&" + Lang_GetString("battle.result.lv_up");
        bw::play_sound("snd_level_up");
    }
    Battle_SetDialog(text + "{pause}{end}");
}

// For a roll of 0 to 20, 0 and 1 give the first text, 2 and 3 one text each, and the other 17
// values the default.
const char* Battle_FleeTextKey(int r) {
    if (r < 2) return "battle.result.fled.1";
    if (r == 2) return "battle.result.fled.2";
    if (r == 3) return "battle.result.fled.3";
    return "battle.result.fled.0";
}

void Battle_ResultFlee() {
    battle* b = Battle_Instance();
    if (!b) return;
    enter_result();
    bw::instance_create<battle_result_flee>(0, 0);
    const double exp = b->_reward_exp, gold = b->_reward_gold;
    std::string text;
    if (exp == 0 && gold == 0) {
        text = Lang_GetString(Battle_FleeTextKey(int(bw::rng().irandom(20))));
    } else {
        text = reward_defines(exp, gold) + Lang_GetString("battle.result.fled.reward");
        if (pay_out(exp, gold)) bw::play_sound("snd_level_up");
    }
    // No pause and no end: the fleeing soul takes the text away when it is gone.
    Battle_SetDialog(text, true);
}

// ---- fleeing soul --------------------------------------------------------------------------

void battle_result_flee::on_create() {
    depth = -900;
    sprite_index = kSprBattleResultFlee.id();
    image_speed = 0.5;
    // Without a soul the sprite keeps the 0,0 it was created at.
    if (battle_soul* s = Battle_Soul()) {
        x = s->x;
        y = s->y;
    }
    bw::play_sound("snd_flee");
}

void battle_result_flee::on_step() { x -= 1.5; }

void battle_result_flee::on_outside_room() {
    // Only the first exit counts; a repeated call would set the alarm back to 20 and postpone the
    // end.
    if (_ended != 0) return;
    _ended = 1;
    alarm[0] = 20;
    const fader* f = bw::instance_first<fader>();
    Fader_Fade(f ? f->alpha : 0, 1, 18);
    BGM_SetVolume(kBattleMusicSlot, 0, 18);
}

void battle_result_flee::on_alarm(int timer) {
    if (timer != 0) return;
    Battle_SetDialog("", false, 0);
    // Stopped only here because the alarm's 20 frames outlast the 18 of the volume fade.
    BGM_Stop(kBattleMusicSlot);
}

BW_SCRIPT(Battle_RewardExp);
BW_SCRIPT(Battle_RewardGold);
BW_SCRIPT(Battle_GetRewardExp);
BW_SCRIPT(Battle_GetRewardGold);
BW_SCRIPT(Battle_End);
BW_SCRIPT(Battle_FadeFader);
