#include "boss/plate_purple.h"

#include "battle/battle_board.h"
#include "battle/battle_turn.h"
#include "boss/turn_8.h"
#include "gfx/canvas.h"
#include "runtime/api.h"
#include "runtime/assets.h"
#include "runtime/named.h"

const bw::SpriteName kSprPlatePurple("spr_plate_purple");

BW_REGISTER(battle_plate_purple, bw::Instance) {}

void battle_plate_purple::on_create() {
    sprite_index = kSprPlatePurple.id();
    image_speed = 0;
}

void battle_plate_purple::on_step() {
    // The sea phase of the final turn is not a battle_turn but holds the battle in its turn.
    if (!bw::instance_exists(bw::type_id<battle_turn>()) && !bw::instance_exists(bw::type_id<battle_turn_8_1>()) &&
        !bw::instance_exists(bw::type_id<battle_turn_8_2>()))
        bw::instance_destroy(this);
}

// Only the part inside the board shows.
void battle_plate_purple::on_draw() {
    const bw::gfx::Sprite* s = bw::Assets::get().sprite(sprite_index);
    bw::gfx::Image* surface = Battle_GetBoardSurface();
    bw::gfx::Canvas& c = bw::rt().canvas();
    if (!s || s->frames.empty() || !surface || !c.push_target(surface)) return;
    c.draw_sprite(*s, 0, x, y, image_xscale, image_yscale, image_angle, uint32_t(image_blend), image_alpha);
    c.pop_target();
    c.reset_state();
}
