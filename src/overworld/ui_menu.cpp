// The overworld menu. Texts are typers rebuilt per screen; boxes and the cursor are drawn here.
#include "overworld/ui_menu.h"

#include <cmath>

#include "core/flag.h"
#include "core/input_map.h"
#include "core/item.h"
#include "core/phone.h"
#include "core/player.h"
#include "gfx/canvas.h"
#include "gfx/font.h"
#include "overworld/char_player.h"
#include "overworld/ui_common.h"
#include "presentation/lang.h"
#include "presentation/pixel_font.h"
#include "presentation/typer.h"
#include "runtime/api.h"
#include "runtime/assets.h"
#include "runtime/files.h"

BW_REGISTER(ui_menu, bw::Instance) {
    f.add("_top", &ui_menu::_top).add("_menu", &ui_menu::_menu).add("_choice", &ui_menu::_choice);
    f.add("_choice_item", &ui_menu::_choice_item).add("_choice_item_operate", &ui_menu::_choice_item_operate);
    f.add("_choice_phone", &ui_menu::_choice_phone).add("_prefix", &ui_menu::_prefix);
    f.add("_inst_name", &ui_menu::_inst_name).add("_inst_menu", &ui_menu::_inst_menu);
    f.add("_inst_item", &ui_menu::_inst_item).add("_inst_item_use", &ui_menu::_inst_item_use);
    f.add("_inst_item_info", &ui_menu::_inst_item_info).add("_inst_item_drop", &ui_menu::_inst_item_drop);
    f.add("_inst_stat_0", &ui_menu::_inst_stat_0).add("_inst_stat_1", &ui_menu::_inst_stat_1);
    f.add("_inst_phone", &ui_menu::_inst_phone);
}

namespace {

// Numbers as the screens show them; a saved one can't spread across the screen.
std::string num(double v) { return TextTyper_Number(v); }
// Goes through TextTyper_Arg because `on_user` splices the result into a {define} command as its
// argument.
std::string flag_num(int slot) { return TextTyper_Arg(TextTyper_Value(Flag_Get(FLAG_TYPE_STATIC, slot))); }

// The small statistics font: the one shipped pixel face, shared with the other interface texts.
bw::gfx::Font* small_font() { return PixelFont("font_small", 16); }

}  // namespace

ui_menu::ui_menu() {
    depth = -100;
    _prefix = UI_TEXT_PREFIX;
}

void ui_menu::on_create() {
    depth = -100;
    char_player* p = Char_GetPlayer();
    _top = 0;
    if (p) {
        const bw::gfx::Sprite* s = bw::Assets::get().sprite(p->sprite_index);
        // A 1 selects the lower place for the name box, 0 the upper one. With a sprite 60 high the
        // switch comes once the player is more than 190 pixels below the top of the view. Without
        // a player the box stays in the upper place.
        _top = p->y - bw::rt().view.y > 130 + (s ? s->height : 0) ? 1 : 0;
        // Holds the player for as long as the menu exists; `on_cleanup` sets this back to 1.
        p->_moveable_menu = 0;
    }
    _inst_name = bw_ui::typer(46, _top > 0.5 ? 330 : 60, TextTyper_Value(Flag_Get(FLAG_TYPE_STATIC, FLAG_STATIC_NAME, "")));
    std::string list = "{space_y 2}";
    const bool no_items = Item_GetNumber() <= 0;
    // Greys only the ITEM row: white is restored right after it, or the rows below would be grey
    // too. `step_screen` refuses to open the row under the same condition.
    if (no_items) list += "{color_text `gray`}";
    list += Lang_GetString("ui.menu.item");
    if (no_items) list += "{color_text `white`}";
    list += "&" + Lang_GetString("ui.menu.stat");
    // PHONE comes last, so leaving it out does not shift the other rows, and `step_screen` then
    // stops the cursor at row 1.
    if (Phone_GetNumber() > 0) list += "&" + Lang_GetString("ui.menu.phone");
    _inst_menu = bw_ui::typer(84, 188, list);
    bw_ui::sound("snd_menu_switch");
}

// Screen changes go through here so that the texts follow `_menu`. With -1 the hook drops every
// text except the name and the main list, which stay until cleanup.
void ui_menu::set_screen(double s) {
    _menu = s;
    on_user(0);
}

void ui_menu::on_step() {
    // A dialog from any source takes over from the menu: the screen goes to closing, and while the
    // dialog is open no key reaches `step_screen`.
    if (bw_ui::dialog_open() && _menu != -1) set_screen(-1);
    if (_menu == -1) {
        // The menu outlives the dialog on purpose, since destroying it is what lets the player
        // move again. If no dialog is open, closing takes effect on the first step that finds
        // `_menu` at -1.
        if (!bw_ui::dialog_open()) bw::instance_destroy(this);
        return;
    }
    step_screen();
}

// Each screen tests its keys in one else-if chain, so a step carries out at most one action and an
// earlier key wins over a later one. The cursors stop at both ends instead of wrapping, and the
// switch sound plays only when one really moves.
void ui_menu::step_screen() {
    auto pressed = [](int in) { return Input_IsPressed(in); };
    auto move = [](double& v, double d) {
        v += d;
        bw_ui::sound("snd_menu_switch");
    };
    const double items = Item_GetNumber(), phones = Phone_GetNumber();
    switch (int(_menu)) {
        case 0:
            if (pressed(INPUT_UP)) {
                if (_choice > 0) move(_choice, -1);
            } else if (pressed(INPUT_DOWN)) {
                if (_choice < (phones > 0 ? 2 : 1)) move(_choice, 1);
            } else if (pressed(INPUT_CONFIRM)) {
                // With no items, Confirm on ITEM does nothing and makes no sound.
                if (_choice == 0 && items <= 0) break;
                // Main rows 0, 1 and 2 lead to screens 1 (items), 3 (statistics) and 4 (phones).
                set_screen(_choice == 0 ? 1 : _choice == 1 ? 3 : 4);
                bw_ui::sound("snd_menu_confirm");
            } else if (pressed(INPUT_MENU) || pressed(INPUT_CANCEL)) {
                bw::instance_destroy(this);
            }
            break;
        case 1:
            if (pressed(INPUT_UP)) {
                if (_choice_item > 0) move(_choice_item, -1);
            } else if (pressed(INPUT_DOWN)) {
                if (_choice_item < items - 1) move(_choice_item, 1);
            } else if (pressed(INPUT_CONFIRM)) {
                // `_choice_item_operate` is not reset here, so the action row opens on the column
                // last used while this menu has been up.
                set_screen(2);
                bw_ui::sound("snd_menu_confirm");
            } else if (pressed(INPUT_CANCEL)) {
                set_screen(0);
            }
            break;
        case 2:
            if (pressed(INPUT_LEFT)) {
                if (_choice_item_operate > 0) move(_choice_item_operate, -1);
            } else if (pressed(INPUT_RIGHT)) {
                if (_choice_item_operate < 2) move(_choice_item_operate, 1);
            } else if (pressed(INPUT_CONFIRM)) {
                // Closing is set before the event runs. If the item opens a dialog, `on_step`
                // keeps the menu, and with it the hold on the player, until that dialog has gone.
                set_screen(-1);
                // The column number is itself the event number, so the order use, info, drop in
                // `on_user` and the cursor positions in `on_draw_gui` must match the item events.
                Item_CallEvent(Item_Get(_choice_item), _choice_item_operate, _choice_item);
                bw_ui::sound("snd_menu_confirm");
            } else if (pressed(INPUT_CANCEL)) {
                set_screen(1);
            }
            break;
        case 3:
            if (pressed(INPUT_CANCEL)) set_screen(0);
            break;
        case 4:
            if (pressed(INPUT_UP)) {
                if (_choice_phone > 0) move(_choice_phone, -1);
            } else if (pressed(INPUT_DOWN)) {
                if (_choice_phone < phones - 1) move(_choice_phone, 1);
            } else if (pressed(INPUT_CONFIRM)) {
                Phone_CallEvent(Phone_Get(_choice_phone), PHONE_EVENT_CALL, _choice_phone);
                set_screen(-1);
                bw_ui::sound("snd_menu_confirm");
            } else if (pressed(INPUT_CANCEL)) {
                set_screen(0);
            }
            break;
        default: break;
    }
}

// Each block builds its texts when its screen is entered and drops them on any other screen. The
// `find` checks make a repeated call harmless: texts that still live are kept, not made twice.
void ui_menu::on_user(int hook) {
    if (hook != 0) return;
    const int m = int(_menu);
    // Screens 1 and 2 share the same texts, so moving between the list and its actions rebuilds
    // nothing. Screen 2 builds none itself, as `step_screen` reaches it only from screen 1.
    if (m == 1 || m == 2) {
        if (m == 1 && !bw::rt().find(int(_inst_item))) {
            std::string list;
            for (int i = 0; i < Item_GetNumber(); ++i) list += Item_GetName(Item_Get(i)) + "&";
            _inst_item = bw_ui::typer(232, 80, list);
            _inst_item_use = bw_ui::typer(232, 360, Lang_GetString("ui.menu.item.use"));
            _inst_item_info = bw_ui::typer(328, 360, Lang_GetString("ui.menu.item.info"));
            _inst_item_drop = bw_ui::typer(442, 360, Lang_GetString("ui.menu.item.drop"));
        }
    } else {
        for (double* t : {&_inst_item, &_inst_item_use, &_inst_item_info, &_inst_item_drop}) bw_ui::drop(*t);
    }
    if (m == 3) {
        if (!bw::rt().find(int(_inst_stat_0))) {
            // The defines are placed ahead of the language string, so the values are set before
            // the text that can use them.
            std::string a = "{define `NAME` " + TextTyper_Arg(TextTyper_Value(Flag_Get(FLAG_TYPE_STATIC, FLAG_STATIC_NAME, ""))) + "}";
            const std::pair<const char*, int> nums[] = {
                {"LV", FLAG_STATIC_LV},   {"HP", FLAG_STATIC_HP},   {"HP_MAX", FLAG_STATIC_HP_MAX},
                {"ATK", FLAG_STATIC_ATK}, {"ATK_ITEM", FLAG_STATIC_ATK_ITEM},
                {"DEF", FLAG_STATIC_DEF}, {"DEF_ITEM", FLAG_STATIC_DEF_ITEM}, {"GOLD", FLAG_STATIC_GOLD}};
            for (const auto& [name, slot] : nums) a += std::string("{define `") + name + "` " + flag_num(slot) + "}";
            a += "{define `WEAPON` " + TextTyper_Arg(Item_GetName(Item_GetWeapon())) + "}";
            a += "{define `ARMOR` " + TextTyper_Arg(Item_GetName(Item_GetArmor())) + "}";
            _inst_stat_0 = bw_ui::typer(216, 84, a + Lang_GetString("ui.menu.stat.0"));

            const double exp = Player_GetExp(), next = Player_GetLvExp(Player_GetLv() + 1);
            std::string b = "{define `EXP` " + num(exp) + "}";
            // A negative threshold means there is no next level to show, hence N/A. Otherwise the
            // remainder is shown: 25 points with a threshold of 30 gives 5.
            b += "{define `EXP_NEXT` " + (next < 0 ? std::string("`N/A`") : num(next - exp)) + "}";
            b += Lang_GetString("ui.menu.stat.1");
            // The kills line is left out entirely at zero.
            if (Player_GetKills() > 0)
                b += "{define `KILLS` " + num(Player_GetKills()) + "}" + Lang_GetString("ui.menu.stat.2");
            _inst_stat_1 = bw_ui::typer(384, 240, b);
        }
    } else {
        bw_ui::drop(_inst_stat_0);
        bw_ui::drop(_inst_stat_1);
    }
    if (m == 4) {
        if (!bw::rt().find(int(_inst_phone))) {
            std::string list;
            for (int i = 0; i < Phone_GetNumber(); ++i) list += Phone_GetName(Phone_Get(i)) + "&";
            _inst_phone = bw_ui::typer(232, 80, list);
        }
    } else {
        bw_ui::drop(_inst_phone);
    }
}

// The two left boxes and the figures are drawn in every state, also while closing behind a dialog;
// the switch adds the frame and cursor of the current screen.
void ui_menu::on_draw_gui() {
    const bool top = _top > 0.5;
    bw_ui::frame_box(32, top ? 322 : 52, 142, 110);
    bw_ui::frame_box(32, 168, 142, 148);

    bw::gfx::Canvas& c = bw::rt().canvas();
    // Without the font the figures are skipped and the rest of the menu still draws.
    if (bw::gfx::Font* f = small_font()) {
        // Line spacing 9 at scale 2; the face is drawn at its own 16-pixel size instead of doubled.
        const double y0 = top ? 370 : 100;
        const std::string lines[3] = {"LV  " + num(Player_GetLv()),
                                      "HP  " + num(Player_GetHp()) + "/" + num(Player_GetHpMax()),
                                      "G   " + num(Player_GetGold())};
        // Rows fall at 100, 118 and 136 in the upper place, or 370, 388 and 406 in the lower one,
        // starting 48 pixels below the frame's top edge in both.
        for (int i = 0; i < 3; ++i)
            c.draw_text_ext(*f, 46, y0 + 18 * i, lines[i], 1, 1, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1);
    }
    switch (int(_menu)) {
        // Main rows are 36 pixels apart: the cursor stands at 205, 241 or 277.
        case 0: bw_ui::cursor(65, 205 + 36 * _choice); break;
        case 1:
        case 2:
            bw_ui::frame_box(188, 52, 346, 362);
            // List rows are 32 pixels apart, so row 3 puts the cursor at 193. On screen 2 it moves
            // down to the action row instead.
            if (_menu == 1) bw_ui::cursor(217, 97 + 32 * _choice_item);
            else bw_ui::cursor(_choice_item_operate == 0 ? 217 : _choice_item_operate == 1 ? 313 : 427, 377);
            break;
        case 3: bw_ui::frame_box(188, 52, 346, 418); break;
        case 4:
            bw_ui::frame_box(188, 52, 346, 270);
            bw_ui::cursor(217, 97 + 32 * _choice_phone);
            break;
        default: break;
    }
}

// The name and main list are dropped only here; the other texts may already be gone, depending on
// the screen the menu closed from.
void ui_menu::on_cleanup() {
    for (double* t : {&_inst_name, &_inst_menu, &_inst_item, &_inst_item_use, &_inst_item_info, &_inst_item_drop,
                      &_inst_stat_0, &_inst_stat_1, &_inst_phone})
        bw_ui::drop(*t);
    if (char_player* p = Char_GetPlayer()) p->_moveable_menu = 1;
}
