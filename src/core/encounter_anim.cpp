// The encounter transition and the exclamation mark.
#include "core/encounter.h"
#include "core/player.h"
#include "presentation/bgm.h"
#include "gfx/canvas.h"
#include "presentation/anim.h"
#include "presentation/screen_services.h"
#include "runtime/api.h"
#include "runtime/assets.h"
#include "runtime/named.h"
#include "runtime/random.h"
#include "runtime/scripts.h"

const bw::SpriteName kSprBattleSoulRed("spr_battle_soul_red");
const bw::SpriteName kSprExclamation("spr_exclamation");

// Types known here by name (registered in other files or layers above), checked at start-up.
namespace {
const bw::TypeName kCharPlayerType("char_player");
}  // namespace

// Anim_Create is given "_draw_soul_x" and "_draw_soul_y" as strings, so these names must stay the
// same here and there.
BW_REGISTER(encounter_anim, bw::Instance) {
    f.add("_encounter", &encounter_anim::_encounter)
        .add("_exclam", &encounter_anim::_exclam)
        .add("_quick", &encounter_anim::_quick)
        .add("_soul_x", &encounter_anim::_soul_x)
        .add("_soul_y", &encounter_anim::_soul_y)
        .add("_draw_soul", &encounter_anim::_draw_soul)
        .add("_draw_soul_x", &encounter_anim::_draw_soul_x)
        .add("_draw_soul_y", &encounter_anim::_draw_soul_y)
        .add("_draw_player", &encounter_anim::_draw_player)
        .add("_draw_black", &encounter_anim::_draw_black)
        .add("_flash", &encounter_anim::_flash);
}
BW_REGISTER(exclamation, bw::Instance) { f.add("time", &exclamation::time).add("_time", &exclamation::_time); }

namespace {

// Null when the type has no id; callers test the result before using it.
bw::Instance* player() {
    const int t = kCharPlayerType.id();
    return t >= 0 ? bw::rt().nth(t, 0) : nullptr;
}

double sprite_height(const bw::Instance& i) {
    const bw::gfx::Sprite* s = bw::Assets::get().sprite(i.sprite_index);
    return s ? s->height : 0;
}

}  // namespace

void encounter_anim::on_create() {
    depth = -300;
    // Holds the player still for the whole transition; on_destroy gives the movement back.
    if (bw::Instance* p = player()) p->set_field("_moveable_encounter", 0);
    // The settings are first read when this alarm fires, which leaves the creator time to fill in
    // _encounter, _quick and the soul's target.
    alarm[0] = 1;
}

// The alarms form a chain: 0 checks and shows the mark, 1 blackens the screen, 2 repeats for the
// flashes and then starts the glide, 3 enters the battle.
void encounter_anim::on_alarm(int timer) {
    const int f = _quick != 0 ? 1 : 2;  // a quick encounter runs every phase at double speed
    switch (timer) {
    case 0: {
        bw::Instance* p = player();
        if (!Encounter_IsExists(_encounter) || !p) {
            bw::instance_destroy(this);
            return;
        }
        if (_exclam != 0) {
            const int t = 30 + int(bw::rng().irandom(10));
            auto* e = bw::instance_create<exclamation>(p->x, p->y - sprite_height(*p));
            // Must follow the creation, since exclamation::on_create sets time to 60. The same
            // count drives alarm 1, so the mark's end and the black screen fall together.
            e->time = t;
            bw::play_sound("snd_exclamation");
            alarm[1] = t;
        } else {
            alarm[1] = 1;
        }
        break;
    }
    case 1: {
        _draw_black = 1;
        _draw_player = 1;
        if (bw::Instance* p = player()) {
            // The player's chest, on the interface layer.
            _draw_soul_x = (p->x - bw::rt().view.x) * 2;
            // World positions lose the view offset and are doubled. With the player at y 120, a
            // sprite height of 30 and the view at 0, this gives (120 - 30 + 17) * 2 = 214.
            _draw_soul_y = (p->y - sprite_height(*p) + 17 - bw::rt().view.y) * 2;
        }
        if (Encounter_IsPauseBGM(_encounter)) BGM_Pause(0);
        alarm[2] = 1;
        break;
    }
    case 2:
        // Each alarm toggles the soul and only switching it on counts, so the sequence is on, off,
        // on, off, on. The third flash passes directly into the glide. That is five waits of 2 *
        // f: 20 frames, or 10 when quick.
        if (_flash < 3) {
            _draw_soul = _draw_soul != 0 ? 0 : 1;
            if (_draw_soul != 0) {
                _flash += 1;
                bw::play_sound("snd_noise");
            }
            alarm[2] = 2 * f;
        } else {
            _draw_player = 0;
            _draw_soul = 1;
            // The animation takes a start and a change, not an end: from 100 to 48 the change is
            // -52. The glide lasts 30 frames and alarm 3 comes after 40, so the soul rests for 10;
            // a quick encounter has 15 and 20.
            Anim_Create(id, "_draw_soul_x", ANIM_TWEEN_LINEAR, ANIM_EASE_IN, _draw_soul_x, _soul_x - _draw_soul_x, 15 * f);
            Anim_Create(id, "_draw_soul_y", ANIM_TWEEN_LINEAR, ANIM_EASE_IN, _draw_soul_y, _soul_y - _draw_soul_y, 15 * f);
            bw::play_sound("snd_encounter_soul_move");
            alarm[3] = 20 * f;
        }
        break;
    case 3: {
        bw::with_each<fader>([](fader* fd) { fd->alpha = 1; });
        Fader_Fade(-1, 0, 20);  // runs on across the room change
        // Passing false for the animation enters the battle directly; true would ask for this
        // transition again.
        Encounter_Start(_encounter, false);
        bw::instance_destroy(this);
        break;
    }
    default:
        break;
    }
}

// Also reached when alarm 0 gives up, so a refused encounter does not leave the player stuck.
void encounter_anim::on_destroy() {
    if (bw::Instance* p = player()) p->set_field("_moveable_encounter", 1);
}

// Later layers cover earlier ones: black hides the room, then the player is drawn again on top of
// it, then the soul.
void encounter_anim::on_draw_gui() {
    bw::gfx::Canvas& cv = bw::rt().canvas();
    if (_draw_black != 0) {
        cv.set_colour(0x000000);
        cv.set_alpha(1);
        cv.draw_rectangle(0, 0, 639, 479);
        cv.set_colour(0xFFFFFF);
    }
    if (_draw_player != 0) {
        if (bw::Instance* p = player()) {
            if (const bw::gfx::Sprite* s = bw::Assets::get().sprite(p->sprite_index))
                cv.draw_sprite(*s, int(p->image_index), (p->x - bw::rt().view.x) * 2, (p->y - bw::rt().view.y) * 2,
                               p->image_xscale * 2, p->image_yscale * 2, p->image_angle, uint32_t(p->image_blend),
                               p->image_alpha);
        }
    }
    if (_draw_soul != 0) {
        if (const bw::gfx::Sprite* s = kSprBattleSoulRed.sprite())
            cv.draw_sprite(*s, 0, _draw_soul_x, _draw_soul_y);
    }
}

void exclamation::on_create() {
    depth = -1600;
    image_speed = 0;
    sprite_index = kSprExclamation.id();
    time = 60;
    _time = 0;
}

// With time 30 the mark goes in its thirtieth step.
void exclamation::on_step() {
    _time += 1;
    if (_time >= time) bw::instance_destroy(this);
}
