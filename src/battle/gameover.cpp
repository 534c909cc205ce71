/*
 * Plays the death scene as a chain of alarms on one instance, where each alarm starts a stage and
 * sets the timer of the next. The soul cracks, bursts into shards, and then the title, the closing
 * text and the restart hint follow. The alarms start tweens on fields such as tmd and hint, and
 * the draw hooks only read the current values. Shards move on their own and feed smoke into a
 * single trail instance, which steps and draws the particles for all of them.
 */
#include "battle/gameover.h"

#include <cmath>
#include <string>

#include "core/fight_globals.h"
#include "core/flag.h"
#include "core/macros.h"
#include "gfx/canvas.h"
#include "presentation/anim.h"
#include "presentation/console.h"
#include "presentation/lang.h"
#include "presentation/message_box.h"
#include "presentation/pixel_font.h"
#include "presentation/typer.h"
#include "runtime/angles.h"
#include "runtime/api.h"
#include "runtime/assets.h"
#include "runtime/named.h"
#include "runtime/random.h"

// Sprites known here by name, checked at start-up.
namespace {
const bw::SpriteName kSprBattleSoulBreak("spr_battle_soul_break");
const bw::SpriteName kSprBattleSoulRed("spr_battle_soul_red");
const bw::SpriteName kSprGameover("spr_gameover");
const bw::SpriteName kSprGameoverShard("spr_gameover_shard");
}  // namespace

BW_REGISTER(gameover, bw::Instance) { f.add("tmd", &gameover::tmd).add("hint", &gameover::hint); }
BW_REGISTER(gameover_shard, bw::Instance) {}
BW_REGISTER(gameover_trail, bw::Instance) {}

namespace {

void draw_sprite_at(int sprite, int frame, double x, double y, double xs, double ys, double angle, int blend,
                    double alpha) {
    // An id without a sprite draws nothing, so callers need no check of their own.
    if (const bw::gfx::Sprite* s = bw::Assets::get().sprite(sprite))
        bw::rt().canvas().draw_sprite(*s, frame, x, y, xs, ys, angle, uint32_t(blend), alpha);
}

}  // namespace

std::string Gameover_Text() { return Lang_GetString("battle.gameover"); }

void gameover::on_create() {
    // The battle's soul position reaches this room through temporary flags, which must be filled
    // before the instance is created.
    x = Flag_Get(FLAG_TYPE_TEMP, FLAG_TEMP_GAMEOVER_SOUL_X).num();
    y = Flag_Get(FLAG_TYPE_TEMP, FLAG_TEMP_GAMEOVER_SOUL_Y).num();
    // Until it cracks the soul shows whole, where it was on the battle screen.
    sprite_index = kSprBattleSoulRed.id();
    image_speed = 0;
    bw::rt().mixer().stop_all();
    bw::rt().set_game_speed(60);
    tmd = 0;
    // Raised before the counters are written, so the stored number includes this death.
    die += 1;
    // Written before the break starts, so a quit during the animation still counts the death.
    if (!Dravik_WriteCounters()) MessageBox_ShowKey("msg.counters.failed");
    // Counted from creation, the crack comes at frame 40, the burst at 40 + 80 = 120 and the title
    // at 120 + 100 = 220.
    alarm[0] = 40;
}

void gameover::on_alarm(int timer) {
    switch (timer) {
    case 0:
        sprite_index = kSprBattleSoulBreak.id();
        bw::play_sound("snd_break_0");
        alarm[1] = 80;
        break;
    case 1:
        // One trail serves all shards; they look it up by type and give off no smoke while there
        // is none.
        if (!bw::instance_exists(bw::type_id<gameover_trail>())) bw::instance_create<gameover_trail>(0, 0, 10);
        for (int k = 0; k < 8; ++k) bw::instance_create<gameover_shard>(x, y, -10);
        bw::play_sound("snd_break_1");
        // Start, change and duration: the scale runs from 1 to 3 and the alpha from 1 to 0, so the
        // soul swells and vanishes within 30 frames.
        Anim_Create(id, "image_xscale", ANIM_TWEEN_SINE, ANIM_EASE_OUT, 1, 2, 30);
        Anim_Create(id, "image_yscale", ANIM_TWEEN_SINE, ANIM_EASE_OUT, 1, 2, 30);
        Anim_Create(id, "image_alpha", ANIM_TWEEN_SINE, ANIM_EASE_OUT, 1, -1, 30);
        alarm[2] = 100;
        break;
    case 2: {
        Anim_Create(id, "tmd", ANIM_TWEEN_SINE, ANIM_EASE_OUT, 0, 1, 60);
        bw::play_sound("bgm_gameover", true);
        text_typer* t = bw::instance_create<text_typer>(85, 300);
        t->text = std::string("{scale 2}{voice 1}{speed 2}{shadow true}{gui false}") + Gameover_Text();
        alarm[3] = kGameoverHintDelay;
        break;
    }
    case 3: Anim_Create(id, "hint", ANIM_TWEEN_LINEAR, ANIM_EASE_IN, 0, 1, 60); break;
    default: break;
    }
}

void gameover::on_draw() {
    const int title = kSprGameover.id();
    // A single value drives position, size and opacity: at tmd 0.5 the title stands at y 200 with
    // scale 2.5 and alpha 0.5, and it ends at y 160 with scale 3.
    if (tmd > 0) draw_sprite_at(title, 0, 320, 240 - 80 * tmd, 2 + tmd, 2 + tmd, 0, 0xFFFFFF, tmd);
    const int broken = kSprBattleSoulBreak.id();
    // The tests against 0 keep two negative ids from counting as a match.
    const bool whole = sprite_index == kSprBattleSoulRed.id() && sprite_index >= 0;
    if ((sprite_index == broken && broken >= 0) || whole)
        draw_sprite_at(sprite_index, int(image_index), x, y, image_xscale, image_yscale, image_angle, image_blend,
                       image_alpha);
}

// The only way on is the restart key; it is told quietly, once the closing text has had its time.
void gameover::on_draw_gui() {
    if (hint <= 0) return;
    bw::gfx::Font* f = PixelFont("font_small", 16);
    bw::gfx::Canvas& c = bw::rt().canvas();
    const uint32_t grey = 0x808080;
    c.set_halign(bw::gfx::HAlign::centre);
    c.draw_text_ext(*f, 320, 452, Lang_GetString("battle.gameover.hint"), 1, 1, 0, grey, grey, grey, grey, hint);
    // The canvas is shared, so the alignment is put back for whatever draws text next.
    c.set_halign(bw::gfx::HAlign::left);
}

void gameover_shard::on_create() {
    sprite_index = kSprGameoverShard.id();
    image_speed = 0.25;
    // Directions are random but the speed is fixed; a shard thrown straight up loses 0.1 a step
    // and turns after 35 steps.
    motion_set(bw::rng().random(360), 3.5);
    gravity = 0.1;
    gravity_direction = 270;
}

void gameover_shard::on_end_step() {
    gameover_trail* trail = bw::instance_first<gameover_trail>();
    if (!trail) return;
    // The smoke streams back along the shard's path: aim at where it was before this frame's move.
    const double back = bw::rad_to_deg(std::atan2(-(yprevious - y), xprevious - x));
    // A new type is built on each call because its direction depends on this shard's last move.
    // The y difference is negated above because y grows downward while angles turn
    // counter-clockwise: a shard falling from y 100 to 103 gives 90, so its smoke drifts up.
    auto type = std::make_shared<bw::gfx::ParticleType>();
    type->shape = bw::gfx::ParticleType::Shape::cloud;
    type->size_min = 0.03;
    type->size_max = 0.24;
    type->size_incr = 0.021;
    type->size_wiggle = 0.03;
    type->dir_min = back - 5;
    type->dir_max = back + 5;
    type->dir_incr = 0.4;
    type->dir_wiggle = 0.6;
    // Smoke starts at rest and gains speed along that direction, so it first lingers where it was
    // born.
    type->speed_min = type->speed_max = 0;
    type->speed_incr = 0.1;
    type->speed_wiggle = 0.12;
    type->set_colours(0x0000FF, 0x0000FF, 0x000000);
    type->alpha_start = 1;
    type->alpha_end = 0;
    type->life_min = type->life_max = 20;
    const double px = x - 1 + trail->system.random01() * 2;
    const double py = y + 3 + trail->system.random01();
    trail->system.create(type, px, py, 1);
}

// Also ends the shard's smoke, which would otherwise go on being created out of view.
void gameover_shard::on_outside_room() { bw::instance_destroy(this); }

void gameover_shard::on_draw() { draw_self(); }

// Behind the shards, which are created at depth -10.
void gameover_trail::on_create() { depth = 10; }

void gameover_trail::on_step() { system.step(); }

void gameover_trail::on_draw() { system.draw(bw::rt().canvas()); }
