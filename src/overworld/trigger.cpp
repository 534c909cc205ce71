// Triggers and warps. A warp hands the landmark and facing to the next room's player through
// two temporary flags, since the two never exist at the same time.
#include "overworld/trigger.h"

#include "core/flag.h"
#include "overworld/char_player.h"
#include "presentation/bgm.h"
#include "presentation/console.h"
#include "presentation/message_box.h"
#include "presentation/screen_services.h"
#include "runtime/api.h"
#include "runtime/assets.h"
#include "runtime/collision.h"

BW_REGISTER(trigger, bw::Instance) {
    f.add("user_char", &trigger::user_char).add("_triggered", &trigger::_triggered);
    f.add("_collided_previous", &trigger::_collided_previous);
}
BW_REGISTER(trigger_warp, trigger) {
    f.add("target_room", &trigger_warp::target_room).add("target_landmark", &trigger_warp::target_landmark);
    f.add("fade_in_time", &trigger_warp::fade_in_time).add("fade_in_color", &trigger_warp::fade_in_color);
    f.add("fade_out_time", &trigger_warp::fade_out_time).add("fade_out_color", &trigger_warp::fade_out_color);
    f.add("bgm_fade", &trigger_warp::bgm_fade).add("bgm_fade_time", &trigger_warp::bgm_fade_time);
    f.add("warp_wait", &trigger_warp::warp_wait).add("player_dir", &trigger_warp::player_dir);
}

namespace {
// The area of a trigger: a 20 x 20 square under the placed scale, made on first use.
int trigger_sprite() {
    // Looks the sprite up by name first, so triggers created later share the one already added.
    bw::Assets& a = bw::Assets::get();
    int id = a.sprite_id("spr_trigger");
    if (id >= 0) return id;
    bw::gfx::Sprite s;
    s.name = "spr_trigger";
    s.width = s.height = 20;
    s.frames.emplace_back(20, 20, 0xFFFFFFFFu);
    // The single frame is fully opaque, so the box taken from its alpha covers the whole 20 x 20
    // square.
    s.compute_bbox_from_alpha();
    return a.add_sprite(std::move(s));
}
}  // namespace

trigger::trigger() {
    sprite_index = trigger_sprite();
    // Hidden, yet the sprite is still needed, as it gives the trigger its area.
    visible = false;
}

// A user_char of -1 accepts any character; another value must equal char_id. The return inside the
// lambda skips the remaining instances after a hit but does not stop the loop.
bool trigger::overlapped() {
    bool hit = false;
    bw::rt().each(bw::type_id<character>(), [&](bw::Instance* i) {
        if (hit) return;
        const auto* c = static_cast<character*>(i);
        if ((user_char == -1 || c->char_id == user_char) && bw::instances_meet(*c, *this)) hit = true;
    });
    return hit;
}

// Raises hook 0 on the first overlap and hook 1 on the first step after the character has left.
// _triggered stays set, so entering again does nothing unless it is reset elsewhere.
void trigger::on_step() {
    const bool now = overlapped();
    if (_triggered <= 0.5 && now) {
        on_user(0);
        _collided_previous = 1;
    } else if (_triggered > 0.5 && _collided_previous > 0.5 && !now) {
        on_user(1);
        _collided_previous = 0;
    }
}

void trigger::on_user(int hook) {
    if (hook == 0) _triggered = 1;
}

namespace {
void fade_to(double color, double target, double time) {
    if (fader* f = bw::instance_first<fader>()) f->color = color;
    Fader_Fade(-1, target, time);
}
}  // namespace

void trigger_warp::on_user(int hook) {
    // The base call marks the trigger as fired before the room is checked, so a bad target is
    // reported once and not on every step.
    trigger::on_user(hook);
    if (hook != 0) return;
    if (!bw::rt().room_exists(int(target_room))) {
        Console_OutputLine("Attempt to warp to non-existing room " + bw::format_number(target_room) + "!");
        return;
    }
    fade_to(fade_in_color, 1, fade_in_time);
    // Holds the player still so that it cannot walk on during the fade.
    if (char_player* p = Char_GetPlayer()) p->_moveable_warp = 0;
    if (bgm_fade > 0.5) BGM_SetVolume(0, 0, bgm_fade_time);
    // Waits out the fade and the extra pause, plus one: a fade of 10 and a wait of 5 give 16.
    alarm[0] = int(fade_in_time + warp_wait + 1);
}

void trigger_warp::on_alarm(int timer) {
    if (timer != 0) return;
    Flag_Set(FLAG_TYPE_TEMP, FLAG_TEMP_WARP_LANDMARK, target_landmark);
    // A player_dir of -1 keeps the current facing. This is read before the room change, while the
    // old player still exists.
    if (char_player* p = Char_GetPlayer()) Flag_Set(FLAG_TYPE_TEMP, FLAG_TEMP_WARP_DIR, player_dir == -1 ? p->dir : player_dir);
    if (bgm_fade > 0.5) BGM_Stop(0);
    bw::rt().room_goto(int(target_room));
    fade_to(fade_out_color, 0, fade_out_time);
}
