/*
 * Gives the overworld screens their shared text and drawing helpers. A screen keeps the id that
 * `typer` returns and later hands it to `drop`, while `frame_box` builds on `fill` and, like
 * `cursor`, paints straight to the canvas, so a screen calls them again on every draw.
 */
#include "overworld/ui_common.h"

#include "core/player.h"
#include "gfx/canvas.h"
#include "presentation/dialog.h"
#include "presentation/typer.h"
#include "runtime/api.h"
#include "runtime/assets.h"
#include "runtime/named.h"

// Sprites known here by name, checked at start-up.
namespace {
const bw::SpriteName kSprBattleSoulRed("spr_battle_soul_red");
}  // namespace

namespace bw_ui {

double typer(double x, double y, const std::string& text) {
    text_typer* t = bw::instance_create<text_typer>(x, y, -200);
    t->text = UI_TEXT_PREFIX + text;
    return t->id;
}

void drop(double& inst) {
    if (bw::Instance* i = bw::rt().find(int(inst))) bw::instance_destroy(i);
    inst = bw::kNoone;
}

void fill(double x, double y, double w, double h, unsigned colour) {
    bw::gfx::Canvas& c = bw::rt().canvas();
    c.set_alpha(1);
    c.set_colour(colour);
    // The -1 treats the far corner as inclusive: x 321 with width 1 runs from 321 to 321.
    c.draw_rectangle(x, y, x + w - 1, y + h - 1);
    c.set_colour(0xFFFFFF);
}

void frame_box(double x, double y, double w, double h) {
    fill(x, y, w, h, 0xFFFFFF);
    fill(x + 6, y + 6, w - 12, h - 12, 0x000000);
}

void cursor(double x, double y) {
    if (const bw::gfx::Sprite* s = kSprBattleSoulRed.sprite())
        bw::rt().canvas().draw_sprite(*s, 0, x, y);
}

void sound(const char* name) { bw::play_sound(name); }

bool dialog_open() { return bw::instance_number<ui_dialog>() > 0; }

}  // namespace bw_ui
