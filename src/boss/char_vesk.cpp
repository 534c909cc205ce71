// The overworld meeting with the boss: a frame counter, its fades, cuts and dialogs.
#include "boss/char_vesk.h"

#include <algorithm>
#include <cmath>

#include "core/fight_globals.h"
#include "boss/hei.h"
#include "core/flag.h"
#include "core/player.h"
#include "overworld/char_player.h"
#include "presentation/anim.h"
#include "presentation/dialog.h"
#include "runtime/api.h"
#include "runtime/assets.h"
#include "runtime/named.h"

const bw::SpriteName kSprVeskOw("spr_vesk_ow");

BW_REGISTER(char_vesk, character) { f.add("time", &char_vesk::time); }

namespace {

constexpr double kCoverDepth = -5000;
constexpr double kCoverFrames = 20;
constexpr double kCutPlayerX = 160, kCutBossX = 100;

void fade_in(bw::Instance* i, double frames, double delay = 0) {
    if (i) Anim_Create(i->id, "image_alpha", ANIM_TWEEN_SINE, ANIM_EASE_OUT, 0, 1, frames, delay);
}

void place_player() {
    if (char_player* p = Char_GetPlayer()) p->x = kCutPlayerX;
}

// The noise and the black frame that hide a jump of the figures.
void cut() {
    bw::play_sound("snd_noise");
    hei::cover_view(kCoverDepth, kCoverFrames);
}

// Trace keys for headless runs: the scene's counter and where the boss stands.
void add_trace_keys() {
    auto read = [](double bw::Instance::*m) {
        return [m]() -> bw::value {
            char_vesk* v = bw::instance_first<char_vesk>();
            return v ? bw::value(v->*m) : bw::value(-1.0);
        };
    };
    bw::rt().add_trace_key("vesk_time", [] {
        char_vesk* v = bw::instance_first<char_vesk>();
        return v ? bw::value(v->time) : bw::value(-1.0);
    });
    bw::rt().add_trace_key("vesk_x", read(&bw::Instance::x));
    bw::rt().add_trace_key("vesk_alpha", read(&bw::Instance::image_alpha));
}

}  // namespace

int VeskScene_Script(double deaths) {
    if (!(deaths > 0)) return 0;  // NaN and negatives play the first meeting
    return int(std::min(std::floor(deaths), double(VESK_SCENE_SCRIPTS - 1)));
}

char_vesk::char_vesk() {
    sprite_index = kSprVeskOw.id();
    image_alpha = 0;
    image_speed = 0;
    dir = 180;
    dir_locked = 1;
    res_override = 1;  // frame 0 facing the player from the right, frame 1 behind them; chosen here
}

void char_vesk::on_create() {
    character::on_create();
    add_trace_keys();
    // Stats and inventory start afresh; a warp into this room still needs its arrival point,
    // which the player reads after every create handler has run.
    const bw::value landmark = Flag_Get(FLAG_TYPE_TEMP, FLAG_TEMP_WARP_LANDMARK, -1);
    const bw::value facing = Flag_Get(FLAG_TYPE_TEMP, FLAG_TEMP_WARP_DIR, -1);
    Flag_Custom();
    if (landmark.num() >= 0) {
        Flag_Set(FLAG_TYPE_TEMP, FLAG_TEMP_WARP_LANDMARK, landmark);
        Flag_Set(FLAG_TYPE_TEMP, FLAG_TEMP_WARP_DIR, facing);
    }
    time = 0;
    freeze_player();
    image_alpha = 0;
}

void char_vesk::freeze_player() {
    if (char_player* p = Char_GetPlayer()) p->moveable = 0;
}

void char_vesk::on_step() {
    character::on_step();
    // Also here: the player may have been placed after the boss.
    freeze_player();
    if (bw::instance_number<ui_dialog>() == 0) time += 1;
    run_script(VeskScene_Script(die));
}

void char_vesk::run_script(int script) {
    switch (script) {
        case 0: script_first(); break;
        case 1: script_second(); break;
        case 2: script_third(); break;
        case 3: script_fourth(); break;
        default: script_last(); break;
    }
}

void char_vesk::say(int script, int dialog) {
    for (const std::string& page : VeskScene_Pages(script, dialog)) Dialog_Add(page);
    Dialog_Start();
    time += 1;
}

void char_vesk::script_first() {
    if (time == 5) fade_in(Char_GetPlayer(), 120);
    else if (time == 210) say(0, 0);
    else if (time == 215) fade_in(this, 120);
    else if (time == 400) say(0, 1);
    else if (time == 405) cut();
    else if (time == 415) {
        place_player();
        x = kCutBossX;
        image_index = 1;
    } else if (time == 425) bw::play_sound("snd_noise");
    else if (time == 450) say(0, 2);
}

void char_vesk::script_second() {
    if (time == 5) {
        fade_in(Char_GetPlayer(), 60);
        fade_in(this, 30, 30);
    } else if (time == 70) say(1, 0);
    else if (time == 75) cut();
    else if (time == 85) {
        place_player();
        x = kCutBossX;
        image_index = 1;
        image_alpha = 1;
    } else if (time == 90) say(1, 1);
}

void char_vesk::script_third() {
    if (time == 2) {
        place_player();
        x = kCutBossX;
    } else if (time == 5) {
        fade_in(Char_GetPlayer(), 60);
        fade_in(this, 30, 30);
    } else if (time == 90) say(2, 0);
}

// From here on the boss stays unseen; only its face speaks.
void char_vesk::script_fourth() {
    if (time == 2) place_player();
    else if (time == 5) fade_in(Char_GetPlayer(), 60);
    else if (time == 90) say(3, 0);
}

void char_vesk::script_last() {
    if (time == 2) place_player();
    else if (time == 5) fade_in(Char_GetPlayer(), 60);
    else if (time == 90) say(4, 0);
}
