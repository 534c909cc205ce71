// Command buttons and the status line.
#include "battle/battle_button.h"

#include <cmath>
#include <memory>

#include "battle/battle.h"
#include "battle/battle_menu.h"
#include "battle/battle_soul.h"
#include "core/fight_globals.h"
#include "core/flag.h"
#include "core/item.h"
#include "core/player.h"
#include "gfx/canvas.h"
#include "gfx/font.h"
#include "presentation/pixel_font.h"
#include "presentation/typer.h"
#include "runtime/api.h"
#include "runtime/assets.h"
#include "runtime/named.h"

// Sprites known here by name, checked at start-up.
namespace {
// Lights the chosen command button and draws the name, LV and HP line beside the buttons. Every
// button type shares one step, which compares the button's slot with the choice stored on the
// battle instance, so the buttons hold no selection of their own. The status line likewise keeps
// no copy of the numbers: each draw reads the player and the global `kr` afresh.
const bw::SpriteName kSprBattleUiHp("spr_battle_ui_hp");
const bw::SpriteName kSprBattleUiKr("spr_battle_ui_kr");
}  // namespace

// Types known here by name (registered in other files or layers above), checked at start-up.
namespace {
const bw::TypeName kBattleKrType("battle_kr");
}  // namespace

BW_REGISTER(battle_button, bw::Instance) { f.add("_button_slot", &battle_button::_button_slot); }
BW_REGISTER(battle_button_fight, battle_button) {}
BW_REGISTER(battle_button_act, battle_button) {}
BW_REGISTER(battle_button_item, battle_button) {}
BW_REGISTER(battle_button_mercy, battle_button) {}
BW_REGISTER(battle_ui, bw::Instance) {}

namespace {

int sprite(const char* name) { return bw::Assets::get().sprite_id(name); }

// The base create handler is called by its qualified name. A plain virtual call would land in the
// derived on_create that called this helper and recurse without end.
void setup(battle_button& b, int slot, const char* spr) {
    b.battle_button::on_create();
    b._button_slot = slot;
    b.sprite_index = sprite(spr);
}

}  // namespace

void battle_button::on_create() {
    depth = -300;
    image_speed = 0;
}

void battle_button::on_step() {
    battle* b = Battle_Instance();
    const int menu = b ? b->_menu : BATTLE_MENU_NONE;
    // While the aim, its animation or the damage is showing, the battle is still in the menu
    // state, so these menus are excluded by hand to keep FIGHT dark.
    const bool aiming = menu == BATTLE_MENU_FIGHT_AIM || menu == BATTLE_MENU_FIGHT_ANIM || menu == BATTLE_MENU_FIGHT_DAMAGE;
    if (b && b->_state == BATTLE_STATE_MENU && !aiming && b->_menu_choice_button == _button_slot) {
        image_index = 1;
        // Only the button menu holds the soul here. In the list menus put_soul in the menu code
        // places it, and this would pull it back to the icon.
        if (menu == BATTLE_MENU_BUTTON)
            if (battle_soul* s = Battle_Soul()) {
                s->x = x + 16;
                s->y = y + 22;
            }
    } else {
        image_index = 0;
    }
}

void battle_button_fight::on_create() { setup(*this, BATTLE_MENU_BUTTON_FIGHT, "spr_button_fight"); }
void battle_button_act::on_create() { setup(*this, BATTLE_MENU_BUTTON_ACT, "spr_button_act"); }
void battle_button_mercy::on_create() { setup(*this, BATTLE_MENU_BUTTON_MERCY, "spr_button_mercy"); }
void battle_button_item::on_create() { setup(*this, BATTLE_MENU_BUTTON_ITEM, "spr_button_item"); }

void battle_button_item::on_step() {
    // Chosen again each step, so the picture follows the inventory when the last item goes. The
    // base step then picks the lit or unlit image.
    sprite_index = sprite(Item_GetNumber() > 0 ? "spr_button_item" : "spr_button_item_empty");
    battle_button::on_step();
}

// ---- status line ---------------------------------------------------------------------------------

namespace {

constexpr uint32_t kWhite = 0xFFFFFF, kDarkRed = 0x0000C0, kYellow = 0x00E6E6, kPurple = 0x800080;

bw::gfx::Font* status_font() { return PixelFont("font_status", 16); }

bool kr_running() {
    const int t = kBattleKrType.id();
    return t != bw::kNone && bw::instance_exists(t);
}

// The right and bottom edges are inclusive, hence the - 1: a width of 14 at x 275 covers 275 to
// 288. An empty bar is skipped because its right edge would lie left of its start.
void bar(bw::gfx::Canvas& c, double x, double y, double w, uint32_t col) {
    if (w <= 0) return;
    c.set_colour(col);
    c.draw_rectangle(x, y, x + w - 1, y + 21 - 1);
}

void text(bw::gfx::Canvas& c, double x, double y, const std::string& s, uint32_t col) {
    bw::gfx::Font* f = status_font();
    if (!f) return;
    c.set_halign(bw::gfx::HAlign::left);
    c.set_valign(bw::gfx::VAlign::top);
    c.draw_text_ext(*f, x, y, s, 1, 1, 0, col, col, col, col, 1);
}

}  // namespace

void battle_ui::on_create() {
    // The status line has one place on the battle screen, wherever it is created.
    x = 30;
    y = 401;
    depth = -300;
    Flag_Custom();
}

void battle_ui::on_draw() {
    bw::gfx::Canvas& c = bw::rt().canvas();
    const double hp = Player_GetHp(), hp_max = Player_GetHpMax();
    const value name = Flag_Get(FLAG_TYPE_STATIC, FLAG_STATIC_NAME, "");
    text(c, x, y, (name.is_string() ? name.str() : TextTyper_Number(name.num())) + "   LV " + TextTyper_Number(Player_GetLv()), kWhite);
    if (const bw::gfx::Sprite* s = kSprBattleUiHp.sprite()) c.draw_sprite(*s, 0, x + 214, y + 4);
    c.set_alpha(1);
    // The scale is 0.7 pixels per HP, so 20 max HP gives 14 pixels. The dark bar spans the maximum
    // and must come first, as the yellow one covers its left part.
    bar(c, x + 245, y - 1, hp_max * 0.7, kDarkRed);
    bar(c, x + 245, y - 1, hp * 0.7, kYellow);
    const bool with_kr = kr_running();
    // Starts where the yellow part ends: with hp 50 and kr 10 it begins 35 pixels in and is 7
    // wide.
    if (with_kr) bar(c, x + 245 + hp * 0.7, y - 1, kr * 0.7, kPurple);
    c.set_colour(kWhite);
    // Rounded up, so a remainder below one still reads as 1 and not as 0.
    const std::string now = bw::format_number(std::ceil(hp + kr));
    const double tx = x + 245 + hp_max * 0.7 + 14 + (with_kr ? 28 : 0);
    text(c, tx, y, now + " / " + bw::format_number(hp_max), kWhite);
    if (with_kr)
        if (const bw::gfx::Sprite* s = kSprBattleUiKr.sprite()) c.draw_sprite(*s, 0, x + 359, y + 4);
    // Draws the current value again in purple exactly over the white one, leaving the maximum
    // white.
    if (kr > 0) text(c, tx, y, now, kPurple);
}
