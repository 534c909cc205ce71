// The save screen and the storage-box screen. Both hold the player still while they exist and
// show nothing until an open dialog box has gone.
#include "overworld/ui_save.h"

#include <algorithm>
#include <cmath>

#include "core/box.h"
#include "core/flag.h"
#include "core/input_map.h"
#include "core/item.h"
#include "core/player.h"
#include "overworld/char_player.h"
#include "overworld/ui_common.h"
#include "presentation/lang.h"
#include "presentation/typer.h"
#include "presentation/message_box.h"
#include "runtime/api.h"

BW_REGISTER(ui_save, bw::Instance) {
    f.add("_state", &ui_save::_state).add("_choice", &ui_save::_choice);
    f.add("_inst_name", &ui_save::_inst_name).add("_inst_lv", &ui_save::_inst_lv);
    f.add("_inst_time", &ui_save::_inst_time).add("_inst_room", &ui_save::_inst_room);
    f.add("_inst_save", &ui_save::_inst_save).add("_inst_return", &ui_save::_inst_return);
}
BW_REGISTER(ui_box, bw::Instance) {
    f.add("box_slot", &ui_box::box_slot).add("_state", &ui_box::_state);
    f.add("_choice_mode", &ui_box::_choice_mode).add("_choice_item", &ui_box::_choice_item);
    f.add("_inst_inventory", &ui_box::_inst_inventory).add("_inst_box", &ui_box::_inst_box);
    f.add("_inst_item_inventory", &ui_box::_inst_item_inventory).add("_inst_item_box", &ui_box::_inst_item_box);
    f.add("_inst_finish", &ui_box::_inst_finish);
}

namespace {
// These bound the lists, the cursor and the transfers alike, so all of them must follow if a
// capacity changes.
constexpr int kInventorySlots = 8, kBoxSlots = 10;

// Minutes and seconds; the frame has room for three digits of minutes.
std::string play_time(double seconds) {
    // Clamping comes before rounding, so the result stays between 0:00 and 999:59. For example
    // 3661.4 seconds rounds to 3661 and shows as 61:01.
    const long s = std::lround(std::clamp(seconds, 0.0, 999.0 * 60 + 59));
    const long m = s / 60, r = s % 60;
    return std::to_string(m) + ":" + (r < 10 ? "0" : "") + std::to_string(r);
}
}  // namespace

// ---- save screen ----

void ui_save::on_create() {
    depth = -100;
    if (char_player* p = Char_GetPlayer()) p->_moveable_save = 0;
}

// Overwrites the stored ids, so texts already up must be dropped first or nothing could remove
// them later. With `saved` set, everything turns yellow and one message replaces the Save and
// Return choices.
void ui_save::build(bool saved) {
    const std::string tint = saved ? "{color `yellow`}" : "";
    const bw::value name = Flag_Get(FLAG_TYPE_INFO, FLAG_INFO_NAME, "");
    // A name that is empty or not a string gets the placeholder text instead.
    const std::string name_text =
        name.is_string() && !name.str().empty() ? TextTyper_Value(name) : Lang_GetString("ui.save.name.empty");
    _inst_name = bw_ui::typer(140, 140, tint + name_text);
    _inst_lv = bw_ui::typer(294, 140, tint + "LV " + TextTyper_Value(Flag_Get(FLAG_TYPE_INFO, FLAG_INFO_LV, 0)));
    _inst_time = bw_ui::typer(420, 140, tint + play_time(Flag_Get(FLAG_TYPE_INFO, FLAG_INFO_TIME, 0).num()));
    _inst_room = bw_ui::typer(140, 180, tint + Player_GetRoomName(Flag_Get(FLAG_TYPE_INFO, FLAG_INFO_ROOM, -1).num()));
    if (saved) {
        _inst_save = bw_ui::typer(170, 240, tint + Lang_GetString("ui.save.saved"));
    } else {
        _inst_save = bw_ui::typer(170, 240, Lang_GetString("ui.save.save"));
        _inst_return = bw_ui::typer(350, 240, Lang_GetString("ui.save.return"));
    }
}

void ui_save::drop_all() {
    for (double* t : {&_inst_name, &_inst_lv, &_inst_time, &_inst_room, &_inst_save, &_inst_return}) bw_ui::drop(*t);
}

void ui_save::on_step() {
    if (_state == -1) {
        if (bw_ui::dialog_open()) return;
        _state = 0;
        // Cleared before loading so that values left in memory can't pass for saved ones; where a
        // value is absent, `build` uses its defaults.
        Flag_Clear(FLAG_TYPE_INFO);
        Flag_Load(FLAG_TYPE_INFO);
        build(false);
        // Keys are not read in the step that opens the screen, so the press that closed the dialog
        // does not also pick Save.
        return;
    }
    if (_state == 0) {
        if (Input_IsPressed(INPUT_LEFT)) {
            if (_choice == 1) {
                _choice = 0;
                bw_ui::sound("snd_menu_switch");
            }
        } else if (Input_IsPressed(INPUT_RIGHT)) {
            if (_choice == 0) {
                _choice = 1;
                bw_ui::sound("snd_menu_switch");
            }
        } else if (Input_IsPressed(INPUT_CONFIRM)) {
            if (_choice == 0) {
                if (!Player_Save(0)) {
                    MessageBox_ShowKey("msg.save.failed");
                    // After a failed save the state stays 0 and the texts stay up, so the player
                    // can try again or leave.
                    return;
                }
                _state = 1;
                bw_ui::sound("snd_save");
                // The old texts go before `build` replaces their ids.
                drop_all();
                build(true);
            } else {
                bw::instance_destroy(this);
            }
        } else if (Input_IsPressed(INPUT_CANCEL)) {
            bw::instance_destroy(this);
        }
        return;
    }
    // Once saved, either key closes the screen.
    if (Input_IsPressed(INPUT_CONFIRM) || Input_IsPressed(INPUT_CANCEL)) bw::instance_destroy(this);
}

void ui_save::on_draw_gui() {
    if (_state < 0) return;
    bw_ui::frame_box(108, 118, 424, 174);
    // The cursor stands 19 pixels left of the chosen word, which starts at 170 or 350, and
    // disappears after saving.
    if (_state == 0) bw_ui::cursor(_choice == 0 ? 151 : 331, 255);
}

void ui_save::on_cleanup() {
    drop_all();
    if (char_player* p = Char_GetPlayer()) p->_moveable_save = 1;
}

// ---- storage-box screen ----

void ui_box::on_create() {
    depth = -100;
    if (char_player* p = Char_GetPlayer()) p->_moveable_box = 0;
}

// Every slot adds one row, empty or not, so row n of the text is always slot n, as the cursor and
// the empty-slot lines expect.
void ui_box::build_lists() {
    bw_ui::drop(_inst_item_inventory);
    bw_ui::drop(_inst_item_box);
    std::string inv, box;
    for (int i = 0; i < kInventorySlots; ++i) inv += Item_GetName(Item_Get(i)) + "&";
    for (int i = 0; i < kBoxSlots; ++i) box += Item_GetName(Box_Get(box_slot, i)) + "&";
    _inst_item_inventory = bw_ui::typer(68, 72, inv);
    _inst_item_box = bw_ui::typer(370, 72, box);
}

void ui_box::on_step() {
    // `box_slot` is first read here, not in `on_create`, so whoever creates the screen can still
    // set it before its first step.
    if (_state == -1) {
        if (bw_ui::dialog_open()) return;
        _state = 0;
        _inst_inventory = bw_ui::typer(104, 30, Lang_GetString("ui.box.inventory"));
        _inst_box = bw_ui::typer(448, 30, Lang_GetString("ui.box.box"));
        _inst_finish = bw_ui::typer(200, 406, Lang_GetString("ui.box.finish"));
        build_lists();
        return;
    }
    // The column as it stood before this step's key; it sets the row limit and the direction of a
    // transfer.
    const bool in_box = _choice_mode > 0.5;
    if (Input_IsPressed(INPUT_UP)) {
        if (_choice_item > 0) _choice_item -= 1;
    } else if (Input_IsPressed(INPUT_DOWN)) {
        if (_choice_item < (in_box ? kBoxSlots - 1 : kInventorySlots - 1)) _choice_item += 1;
    } else if (Input_IsPressed(INPUT_RIGHT)) {
        // No row adjustment is needed this way, as the box column is the longer one.
        _choice_mode = 1;
    } else if (Input_IsPressed(INPUT_LEFT)) {
        _choice_mode = 0;
        // Box rows 8 and 9 have no counterpart in the inventory, so the cursor lands on row 7.
        if (_choice_item > kInventorySlots - 1) _choice_item = kInventorySlots - 1;
    } else if (Input_IsPressed(INPUT_CONFIRM)) {
        if (!in_box) {
            const double t = Item_Get(_choice_item);
            // Both checks come before the removal, so a full box or an empty slot changes nothing
            // and no item is lost. The item is read into `t` first because its slot no longer
            // holds it after the removal.
            if (Item_IsValid(t) && Box_GetNumber(box_slot) < kBoxSlots) {
                Item_Remove(_choice_item);
                Box_Add(box_slot, t);
                build_lists();
            }
        } else {
            const double t = Box_Get(box_slot, _choice_item);
            // The same exchange in reverse, limited by room in the inventory.
            if (Item_IsValid(t) && Item_GetNumber() < kInventorySlots) {
                Box_Remove(box_slot, _choice_item);
                Item_Add(t);
                // Both lists are rebuilt, since a transfer changes both columns.
                build_lists();
            }
        }
    } else if (Input_IsPressed(INPUT_CANCEL)) {
        bw::instance_destroy(this);
    }
}

void ui_box::on_draw_gui() {
    if (_state < 0) return;
    bw_ui::frame_box(16, 16, 610, 450);
    // Two lines one pixel wide, with a one-pixel gap at 322, divide the columns.
    bw_ui::fill(321, 94, 1, 300, 0xFFFFFF);
    bw_ui::fill(323, 94, 1, 300, 0xFFFFFF);
    // An empty slot gets a thin line in place of a name; slot 2 has it at y 157.
    for (int r = 0; r < kInventorySlots; ++r)
        if (!Item_IsValid(Item_Get(r))) bw_ui::fill(80, 93 + 32 * r, 180, 1, 0x0000FF);
    for (int r = 0; r < kBoxSlots; ++r)
        if (!Item_IsValid(Box_Get(box_slot, r))) bw_ui::fill(382, 93 + 32 * r, 180, 1, 0x0000FF);
    // The column moves the cursor from x 49 to 351, and row 7 puts it at y 315.
    bw_ui::cursor(49 + 302 * _choice_mode, 91 + 32 * _choice_item);
}

void ui_box::on_cleanup() {
    for (double* t : {&_inst_inventory, &_inst_box, &_inst_item_inventory, &_inst_item_box, &_inst_finish})
        bw_ui::drop(*t);
    // Releases the hold set in `on_create`.
    if (char_player* p = Char_GetPlayer()) p->_moveable_box = 1;
}
