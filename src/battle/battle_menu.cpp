// The command menu: opening menus, the cursor setters, the per-frame input and the confirmed
// command. Lists go into the board's two text lines; the soul marks the chosen row.
#include "battle/battle_menu.h"

#include <cmath>

#include "battle/battle.h"
#include "battle/battle_board.h"
#include "battle/battle_enemy.h"
#include "battle/battle_menu_fight.h"
#include "battle/battle_result.h"
#include "battle/battle_soul.h"
#include "core/flag.h"
#include "core/input_map.h"
#include "core/item.h"
#include "core/macros.h"
#include "gfx/canvas.h"
#include "presentation/anim.h"
#include "presentation/lang.h"
#include "runtime/api.h"
#include "runtime/assets.h"
#include "runtime/named.h"
#include "runtime/random.h"
#include "runtime/scripts.h"

// Sprites known here by name, checked at start-up.
namespace {
// Runs the command menu as a state machine whose state lives on the battle instance.
// Battle_SetMenu stores the new menu, clears both text lines, fills in the lists and then tells
// the enemies. Battle_MenuStep hands each frame's input to the step of the current menu, which
// moves the cursor through the setters and either opens another menu or calls Battle_EndMenu. That
// closes the menu, carries out the command and moves the battle on. Without a battle the getters
// return a fallback and the setters return 0. The item scrollbar is a separate instance that
// removes itself once another menu is current.
const bw::SpriteName kSprBattleMenuItemScrollbarDot("spr_battle_menu_item_scrollbar_dot");
const bw::SpriteName kSprBattleMenuItemScrollbarArrow("spr_battle_menu_item_scrollbar_arrow");
}  // namespace

BW_REGISTER(battle_menu_item_scrollbar, bw::Instance) {
    // The tween started in on_alarm addresses this field by the same string, so the two must
    // match.
    f.add("_arrow_offset", &battle_menu_item_scrollbar::_arrow_offset);
}

namespace {

// Also false for NaN, which slips through the setters' range tests because every comparison with
// it is false.
bool whole(double v) { return std::floor(v) == v; }

// User hook `hook` of every FIGHT aim instance (built elsewhere, so reached by name).
void fight_hook(int hook) {
    const int t = bw::type_id<battle_menu_fight>();
    // Hook 0 is sent when the animation menu opens, 1 when the damage menu opens and 2 when a
    // FIGHT command ends the menu.
    if (t != bw::kNone) bw::rt().each(t, [hook](bw::Instance* i) { i->on_user(hook); });
}

// One spareable enemy is enough to turn the Spare entry yellow.
bool any_spareable() {
    for (int s = 0; s < BATTLE_ENEMY_SLOTS; ++s)
        if (Battle_GetEnemy(s) != bw::kNoone && Battle_IsEnemySpareable(s) != 0) return true;
    return false;
}

void put_soul(double column, double row) {
    if (battle_soul* s = Battle_Soul()) Battle_MenuCursorPos(column, row, s->x, s->y);
}

// Up to three rows of the inventory from the first shown slot, up to the first empty one.
void write_item_list(const battle& b) {
    std::string text;
    for (int r = 0; r < BATTLE_MENU_ITEM_ROWS; ++r) {
        // Rows are counted from the scroll position: with first = 2 they show slots 2, 3 and 4.
        const double slot = b._menu_choice_item_first + r;
        const double type = Item_Get(slot);
        if (!Item_IsValid(type)) break;
        text += "* " + Item_GetName(type) + "&";
    }
    Battle_SetDialog(text, true, 0);
}

// Prepares a menu that has just been made current. Remembered choices survive between visits, so
// each list first resets a choice that no longer fits, for example after an enemy has gone.
void open_lists(battle& b, int menu) {
    switch (menu) {
    case BATTLE_MENU_BUTTON:
        Battle_SetDialog(b._menu_dialog, false, 0);
        break;
    case BATTLE_MENU_FIGHT_ENEMY:
    case BATTLE_MENU_ACT_ENEMY: {
        // Written as a negated "less than" so that NaN is reset too.
        if (!(b._menu_choice_enemy < Battle_GetEnemyNumber())) b._menu_choice_enemy = 0;
        std::string text;
        for (int s = 0; s < BATTLE_ENEMY_SLOTS; ++s) {
            // Empty slots are skipped, so a row number is not a slot number. With enemies in slots
            // 0 and 2, row 1 means slot 2, which is why the choice goes through
            // Battle_ConvertMenuChoiceEnemyToEnemySlot before use.
            if (Battle_GetEnemy(s) == bw::kNoone) continue;
            if (Battle_IsEnemySpareable(s) != 0) text += "{color `yellow`}";
            // Switching back to white keeps the yellow of a spareable enemy from running into the
            // next name.
            text += Battle_GetEnemyName(s) + "{color `white`}&";
        }
        Battle_SetDialog(text, true, 0);
        break;
    }
    case BATTLE_MENU_FIGHT_AIM: {
        // Clears the times left by the previous attack. A time still at zero ends its stage on the
        // first step, see step_timer.
        b._menu_fight_anim_time = 0;
        b._menu_fight_damage_time = 0;
        const int base = bw::type_id<battle_menu_fight>();
        const value v = Flag_Get(FLAG_TYPE_STATIC, FLAG_STATIC_FIGHT_OBJECT, -1);
        const int t = v.is_number() && whole(v.num()) ? int(v.num()) : bw::kNone;
        // The type comes from a stored flag, so it is created only if it is registered and belongs
        // to the battle_menu_fight family, which is also the family fight_hook reaches.
        if (base != bw::kNone && t != bw::kNone && bw::TypeRegistry::get().find(t) &&
            bw::TypeRegistry::get().is_family(t, base))
            bw::instance_create(0, 0, 0, t);
        break;
    }
    case BATTLE_MENU_ACT_ACTION: {
        const double slot = Battle_ConvertMenuChoiceEnemyToEnemySlot(b._menu_choice_enemy);
        const double n = Battle_GetEnemyActionNumber(slot);
        if (!(b._menu_choice_action < n)) b._menu_choice_action = 0;
        std::string col[2];
        // Actions fill two columns in turn: with five of them, 0, 2 and 4 go left and 1 and 3 go
        // right. step_action relies on this layout for its cursor moves.
        for (int a = 0; a < int(n); ++a) col[a % 2] += Battle_GetEnemyActionName(slot, a) + "&";
        Battle_SetDialog(col[0], true, 0);
        Battle_SetDialog(col[1], true, 1);
        break;
    }
    case BATTLE_MENU_ITEM:
        // The setter refuses with an empty inventory; the list is then simply empty.
        if (!Battle_SetMenuChoiceItem(0, false)) {
            // Needed only on refusal; on success the setter has already scrolled to the top and
            // written the list. It is told not to call the enemies, since Battle_SetMenu sends its
            // own hook.
            b._menu_choice_item = 0;
            b._menu_choice_item_first = 0;
            write_item_list(b);
        }
        bw::instance_create<battle_menu_item_scrollbar>(0, 0, -700);
        break;
    case BATTLE_MENU_MERCY: {
        std::string text;
        if (b._menu_choice_mercy_override == 0) {
            // The flag doubles as the highest entry: 0 leaves only Spare, 1 also allows entry 1,
            // Flee.
            if (b._menu_choice_mercy > b._menu_mercy_flee_enabled) b._menu_choice_mercy = 0;
            if (any_spareable()) text += "{color `yellow`}";
            text += Lang_GetString("battle.menu.mercy.spare");
            if (b._menu_mercy_flee_enabled != 0) text += "&{color `white`}" + Lang_GetString("battle.menu.mercy.flee");
        } else {
            // The count is held between 1 and the size of the name array by its setter, which
            // keeps the loop below inside the array.
            if (!(b._menu_choice_mercy < b._menu_choice_mercy_override_number)) b._menu_choice_mercy = 0;
            for (int i = 0; i < int(b._menu_choice_mercy_override_number); ++i)
                text += b._menu_choice_mercy_override_name[size_t(i)] + "&";
        }
        Battle_SetDialog(text, true, 0);
        break;
    }
    default:
        break;
    }
}

void choice_hook(bool call) {
    if (call) Battle_CallEnemyEvent(BATTLE_ENEMY_EVENT_MENU_CHOICE_SWITCH);
}

}  // namespace

// Turns a list cell into room coordinates, measured from the board's upper left corner so that the
// soul follows a moved or resized board. With the board at 320, 320 and its initial size the
// corner is 37, 255, so column 1, row 2 gives x = 37 - 5 + 40 + 256 = 328 and y = 255 - 5 + 36 +
// 64 = 350. Without a board the same initial corner is used.
void Battle_MenuCursorPos(double column, double row, double& x, double& y) {
    double l = 320 - 283, t = 320 - 65;
    if (battle_board* b = Battle_Board()) l = b->x - b->left, t = b->y - b->up;
    x = l - 5 + 40 + 256 * column;
    y = t - 5 + 36 + 32 * row;
}

// Rounds to the nearest whole number with exact halves going down; any result but zero lets the
// player flee. On turn number 2 a roll of 30 gives 0.5 and so 0, while 31 gives 0.51 and so 1.
// From turn number 6 on even a roll of 0 succeeds, as 0.6 rounds to 1.
double Battle_FleeRoll(double random_0_100, double turn_number) {
    const double q = (random_0_100 + 10 * turn_number) / 100;
    return q - std::floor(q) == 0.5 ? std::floor(q) : std::round(q);
}

double Battle_GetMenu() {
    battle* b = Battle_Instance();
    return b ? b->_menu : BATTLE_MENU_NONE;
}

// Makes `menu` current and returns 1, or returns 0 and changes nothing if there is no battle or
// the number is not a known menu. The order matters: the menu is stored and its lists are written
// before the enemies hear of the switch, so their hook sees the new state and can replace the
// text.
int Battle_SetMenu(double menu, bool call) {
    battle* b = Battle_Instance();
    if (!b || menu < BATTLE_MENU_NONE || menu > BATTLE_MENU_MERCY || !whole(menu)) return 0;
    const int m = int(menu);
    b->_menu = m;
    // Both lines are cleared for every menu, because some write only the first line and the aim
    // and damage menus write none; old text would stay behind.
    Battle_SetDialog("", false, 0);
    Battle_SetDialog("", false, 1);
    open_lists(*b, m);
    if (call) Battle_CallEnemyEvent(BATTLE_ENEMY_EVENT_MENU_SWITCH);
    // After the enemies, so an enemy can still change the damage the aim object will use.
    if (m == BATTLE_MENU_FIGHT_ANIM) fight_hook(0);
    else if (m == BATTLE_MENU_FIGHT_DAMAGE) fight_hook(1);
    return 1;
}

// Carries out the chosen command and leaves the menu state. The order is: close the menu, use the
// item or notify the aim object, roll for flight, tell the enemies, and only then advance the
// battle. Returns 0 outside the menu state.
int Battle_EndMenu() {
    battle* b = Battle_Instance();
    if (!b || b->_state != BATTLE_STATE_MENU) return 0;
    // The enemies get no switch hook for this; they are told through MENU_END below. The scrollbar
    // sees the changed menu and removes itself.
    Battle_SetMenu(BATTLE_MENU_NONE, false);
    // Copied before the item event and the hooks run, so a choice changed by one of them does not
    // alter which command is carried out.
    const int button = int(b->_menu_choice_button);
    const int mercy = int(b->_menu_choice_mercy);
    // With the MERCY override the entries belong to the enemies: no flight is tried.
    const bool flee_try = button == BATTLE_MENU_BUTTON_MERCY && mercy == 1 && b->_menu_choice_mercy_override == 0;
    if (button == BATTLE_MENU_BUTTON_ITEM) {
        const double slot = b->_menu_choice_item;
        const double type = Item_Get(slot);
        // Recorded before the use event, so code run by that event already sees this item as the
        // last one used.
        b->_menu_item_used_last = int(type);
        Item_CallEvent(type, ITEM_EVENT_USE, slot);
    }
    if (button == BATTLE_MENU_BUTTON_FIGHT) fight_hook(2);
    if (flee_try) {
        // Rolled before the MENU_END hook, so an enemy can still overrule the result with
        // Battle_SetFleeable; it is read again further down.
        b->_menu_fleeable =
            b->_menu_mercy_flee_enabled != 0 ? Battle_FleeRoll(bw::rng().irandom(100), b->_turn_number) : 0;
    }
    Battle_CallEnemyEvent(BATTLE_ENEMY_EVENT_MENU_END);
    // Fetched again because the hooks may have ended the battle, which would leave the old pointer
    // dangling.
    b = Battle_Instance();
    if (!b || Battle_GetEnemyNumber() <= 0) return 1;  // the controller's victory check follows
    if (flee_try && b->_menu_fleeable != 0) Battle_ResultFlee();
    else Battle_GotoNextState();
    return 1;
}

std::string Battle_GetMenuDialog() {
    battle* b = Battle_Instance();
    return b ? b->_menu_dialog : "";
}

int Battle_SetMenuDialog(const std::string& text) {
    battle* b = Battle_Instance();
    if (!b) return 0;
    // Only stored: the text appears the next time the button menu opens, not in one that is
    // already open.
    b->_menu_dialog = text;
    return 1;
}

double Battle_GetMenuChoiceButton() {
    battle* b = Battle_Instance();
    return b ? b->_menu_choice_button : 0;
}

int Battle_SetMenuChoiceButton(double button, bool call) {
    battle* b = Battle_Instance();
    if (!b || button < 0 || button > 3 || !whole(button)) return 0;
    b->_menu_choice_button = button;
    choice_hook(call);
    return 1;
}

double Battle_GetMenuChoiceEnemy() {
    battle* b = Battle_Instance();
    return b ? b->_menu_choice_enemy : 0;
}

// `index` counts the enemies present, not the slots, so the limit is their number.
int Battle_SetMenuChoiceEnemy(double index, bool call) {
    battle* b = Battle_Instance();
    if (!b || index < 0 || index >= Battle_GetEnemyNumber() || !whole(index)) return 0;
    b->_menu_choice_enemy = index;
    choice_hook(call);
    return 1;
}

double Battle_GetMenuChoiceAction() {
    battle* b = Battle_Instance();
    return b ? b->_menu_choice_action : 0;
}

int Battle_SetMenuChoiceAction(double action, bool call) {
    battle* b = Battle_Instance();
    // Checked against the fixed capacity, not against the chosen enemy's own actions. step_action
    // and open_lists do the check against the real number.
    if (!b || action < 0 || action >= BATTLE_ENEMY_ACTIONS || !whole(action)) return 0;
    b->_menu_choice_action = action;
    choice_hook(call);
    return 1;
}

double Battle_GetMenuChoiceItem() {
    battle* b = Battle_Instance();
    return b ? b->_menu_choice_item : 0;
}

// Selects an inventory slot, scrolls the visible window just far enough to contain it and rewrites
// the list. With three rows and first = 0, choosing slot 3 moves first to 1, and going back to
// slot 0 moves it to 0 again. An empty inventory refuses every slot.
int Battle_SetMenuChoiceItem(double slot, bool call) {
    battle* b = Battle_Instance();
    if (!b || slot < 0 || slot >= Item_GetNumber() || !whole(slot)) return 0;
    b->_menu_choice_item = slot;
    while (slot >= b->_menu_choice_item_first + BATTLE_MENU_ITEM_ROWS) b->_menu_choice_item_first += 1;
    while (slot < b->_menu_choice_item_first) b->_menu_choice_item_first -= 1;
    write_item_list(*b);
    choice_hook(call);
    return 1;
}

double Battle_GetMenuChoiceMercy() {
    battle* b = Battle_Instance();
    return b ? b->_menu_choice_mercy : 0;
}

int Battle_SetMenuChoiceMercy(double entry, bool call) {
    battle* b = Battle_Instance();
    if (!b || entry < 0 || !whole(entry)) return 0;
    // Without the override both standard entries are accepted even while fleeing is disabled;
    // opening the MERCY menu then resets the choice to Spare.
    const double limit = b->_menu_choice_mercy_override != 0 ? b->_menu_choice_mercy_override_number : 2;
    if (entry >= limit) return 0;
    b->_menu_choice_mercy = entry;
    choice_hook(call);
    return 1;
}

int Battle_SetMenuChoiceMercyOverride(double flag) {
    battle* b = Battle_Instance();
    if (!b) return 0;
    b->_menu_choice_mercy_override = flag != 0 ? 1 : 0;
    return 1;
}

double Battle_IsMenuChoiceMercyOverride() {
    battle* b = Battle_Instance();
    return b ? b->_menu_choice_mercy_override : 0;
}

int Battle_SetMenuChoiceMercyOverrideNumber(double number) {
    battle* b = Battle_Instance();
    // At least one entry is required so the list is never empty, and the upper limit is the size
    // of the name array.
    if (!b || number < 1 || number > BATTLE_MENU_MERCY_OVERRIDES || !whole(number)) return 0;
    b->_menu_choice_mercy_override_number = number;
    return 1;
}

double Battle_GetMenuChoiceMercyOverrideNumber() {
    battle* b = Battle_Instance();
    return b ? b->_menu_choice_mercy_override_number : 1;
}

int Battle_SetMenuChoiceMercyOverrideName(double slot, const std::string& text) {
    battle* b = Battle_Instance();
    if (!b || slot < 0 || slot >= BATTLE_MENU_MERCY_OVERRIDES || !whole(slot)) return 0;
    b->_menu_choice_mercy_override_name[size_t(slot)] = text;
    return 1;
}

std::string Battle_GetMenuChoiceMercyOverrideName(double slot) {
    battle* b = Battle_Instance();
    if (!b || slot < 0 || slot >= BATTLE_MENU_MERCY_OVERRIDES || !whole(slot)) return "";
    return b->_menu_choice_mercy_override_name[size_t(slot)];
}

int Battle_SetMenuMercyFleeEnabled(double flag) {
    battle* b = Battle_Instance();
    if (!b) return 0;
    // Stored as exactly 0 or 1, because the menu code also uses the flag as the index of the last
    // MERCY entry.
    b->_menu_mercy_flee_enabled = flag != 0 ? 1 : 0;
    return 1;
}

double Battle_IsMenuMercyFleeEnabled() {
    battle* b = Battle_Instance();
    return b ? b->_menu_mercy_flee_enabled : 0;
}

int Battle_SetFleeable(double flag) {
    battle* b = Battle_Instance();
    if (!b) return 0;
    // Overwritten by the roll in Battle_EndMenu when the player tries to flee, so a value meant to
    // decide that attempt has to be set in the MENU_END hook.
    b->_menu_fleeable = flag;
    return 1;
}

double Battle_IsFleeable() {
    battle* b = Battle_Instance();
    return b ? b->_menu_fleeable : 0;
}

double Battle_GetMenuItemUsedLast() {
    battle* b = Battle_Instance();
    return b ? b->_menu_item_used_last : -1;
}

// ---- per-frame input -----------------------------------------------------------------------------

namespace {

bool pressed(int input) { return Input_IsPressed(input) != 0; }

// Shared by the FIGHT and ACT target lists, which differ only in the menu a confirm leads to. The
// cursor stops at both ends of the list and does not wrap.
void move_enemy_cursor(battle& b, int confirm_menu) {
    const double n = Battle_GetEnemyNumber();
    if (pressed(INPUT_UP)) {
        if (b._menu_choice_enemy - 1 >= 0) {
            bw::play_sound("snd_menu_switch");
            Battle_SetMenuChoiceEnemy(b._menu_choice_enemy - 1);
        }
    } else if (pressed(INPUT_DOWN)) {
        if (b._menu_choice_enemy + 1 < n) {
            bw::play_sound("snd_menu_switch");
            Battle_SetMenuChoiceEnemy(b._menu_choice_enemy + 1);
        }
    }
    // Placed after the move, so the soul reaches the new row in the same frame.
    put_soul(0, b._menu_choice_enemy);
    // Both are tested: a confirm in the same frame as a cancel wins.
    if (pressed(INPUT_CANCEL)) Battle_SetMenu(BATTLE_MENU_BUTTON);
    if (pressed(INPUT_CONFIRM)) {
        bw::play_sound("snd_menu_confirm");
        Battle_SetMenu(confirm_menu);
    }
}

void step_button(battle& b) {
    if (pressed(INPUT_LEFT)) {
        bw::play_sound("snd_menu_switch");
        // The button row wraps, unlike the lists: left from 0 goes to 3, and right from 3 goes to
        // 0.
        Battle_SetMenuChoiceButton(b._menu_choice_button <= 0 ? 3 : b._menu_choice_button - 1);
    } else if (pressed(INPUT_RIGHT)) {
        bw::play_sound("snd_menu_switch");
        Battle_SetMenuChoiceButton(b._menu_choice_button >= 3 ? 0 : b._menu_choice_button + 1);
    }
    if (!pressed(INPUT_CONFIRM)) return;
    const int voice = bw::play_sound("snd_menu_confirm");
    switch (int(b._menu_choice_button)) {
    case BATTLE_MENU_BUTTON_FIGHT: Battle_SetMenu(BATTLE_MENU_FIGHT_ENEMY); break;
    case BATTLE_MENU_BUTTON_ACT: Battle_SetMenu(BATTLE_MENU_ACT_ENEMY); break;
    case BATTLE_MENU_BUTTON_ITEM:
        // With nothing to use the menu stays where it is, and the confirm sound started above is
        // cut off again.
        if (Item_GetNumber() > 0) Battle_SetMenu(BATTLE_MENU_ITEM);
        else if (voice >= 0) bw::rt().mixer().stop(voice);
        break;
    case BATTLE_MENU_BUTTON_MERCY: Battle_SetMenu(BATTLE_MENU_MERCY); break;
    default: break;
    }
}

// Counts one per frame and calls `end` on the frame that finds exactly zero: a time of 3 counts
// for three frames and ends on the fourth. A negative time does neither, so the stage lasts until
// something else ends it; 0.5 would drop to -0.5 and hold in the same way.
void step_timer(double& time, int (*end)()) {
    if (time > 0) time -= 1;
    else if (time == 0) end();
}

// Moves through the two-column grid written by open_lists: up and down change the index by 2, left
// and right by 1. With five actions, down from 2 reaches 4, but down from 3 would be 5 and is
// refused.
void step_action(battle& b) {
    const double n = Battle_GetEnemyActionNumber(Battle_ConvertMenuChoiceEnemyToEnemySlot(b._menu_choice_enemy));
    const double a = b._menu_choice_action;
    auto move_to = [](double to) {
        bw::play_sound("snd_menu_switch");
        Battle_SetMenuChoiceAction(to);
    };
    if (pressed(INPUT_UP)) {
        if (a - 2 >= 0) move_to(a - 2);
    } else if (pressed(INPUT_DOWN)) {
        if (a + 2 < n) move_to(a + 2);
    }
    // Read again because a vertical move above may have changed it; a diagonal press in one frame
    // then starts from the new row.
    const double c = b._menu_choice_action;
    const bool odd = std::fmod(c, 2) != 0;
    if (pressed(INPUT_LEFT)) {
        if (odd) move_to(c - 1);
    } else if (pressed(INPUT_RIGHT)) {
        // Checks the count as well as the column, since the last row of an odd list has no
        // right-hand entry.
        if (!odd && c + 1 < n) move_to(c + 1);
    }
    const double now = b._menu_choice_action;
    // Index 3 becomes column 1, row 1.
    put_soul(std::fmod(now, 2), std::floor(now / 2));
    // Cancel is tested first and excludes confirm, the reverse of the enemy lists.
    if (pressed(INPUT_CANCEL)) {
        Battle_SetMenu(BATTLE_MENU_ACT_ENEMY);
    } else if (pressed(INPUT_CONFIRM)) {
        bw::play_sound("snd_menu_confirm");
        Battle_EndMenu();
    }
}

// Takes one input per frame in a fixed order, so a move in the same frame suppresses both cancel
// and confirm.
void step_item(battle& b) {
    const double c = b._menu_choice_item;
    if (pressed(INPUT_UP)) {
        if (c - 1 >= 0) {
            bw::play_sound("snd_menu_switch");
            Battle_SetMenuChoiceItem(c - 1);
        }
    } else if (pressed(INPUT_DOWN)) {
        if (c + 1 < Item_GetNumber()) {
            bw::play_sound("snd_menu_switch");
            Battle_SetMenuChoiceItem(c + 1);
        }
    } else if (pressed(INPUT_CANCEL)) {
        Battle_SetMenu(BATTLE_MENU_BUTTON);
    } else if (pressed(INPUT_CONFIRM)) {
        bw::play_sound("snd_menu_confirm");
        Battle_EndMenu();
    }
    // Battle_EndMenu may have removed the battle, so `b` is not used again here. The row is
    // relative to the scroll position: item 4 with first = 2 sits in row 2.
    if (battle* now = Battle_Instance()) put_soul(0, now->_menu_choice_item - now->_menu_choice_item_first);
}

void step_mercy(battle& b) {
    const double c = b._menu_choice_mercy;
    if (pressed(INPUT_UP)) {
        if (c - 1 >= 0) {
            bw::play_sound("snd_menu_switch");
            Battle_SetMenuChoiceMercy(c - 1);
        }
    } else if (pressed(INPUT_DOWN)) {
        // The two limits differ in kind: the flee flag is itself the last valid index, whereas the
        // override number is a count and so needs the strict comparison.
        const bool ok = b._menu_choice_mercy_override == 0 ? c + 1 <= b._menu_mercy_flee_enabled
                                                           : c + 1 < b._menu_choice_mercy_override_number;
        if (ok) {
            bw::play_sound("snd_menu_switch");
            Battle_SetMenuChoiceMercy(c + 1);
        }
    }
    // Done before confirm is handled, while `b` is certain to be valid.
    put_soul(0, b._menu_choice_mercy);
    if (pressed(INPUT_CANCEL)) {
        Battle_SetMenu(BATTLE_MENU_BUTTON);
    } else if (pressed(INPUT_CONFIRM)) {
        bw::play_sound("snd_menu_confirm");
        Battle_EndMenu();
    }
}

}  // namespace

// Per-frame entry point of the menu; does nothing without a battle or outside the menu state. Only
// one step runs per call, so a menu opened by a confirm sees no input until the next call, and the
// same press cannot pass through two menus.
void Battle_MenuStep() {
    battle* b = Battle_Instance();
    if (!b || b->_state != BATTLE_STATE_MENU) return;
    switch (b->_menu) {
    case BATTLE_MENU_BUTTON: step_button(*b); break;
    case BATTLE_MENU_FIGHT_ENEMY: move_enemy_cursor(*b, BATTLE_MENU_FIGHT_AIM); break;
    case BATTLE_MENU_FIGHT_ANIM: step_timer(b->_menu_fight_anim_time, Battle_EndMenuFightAnim); break;
    case BATTLE_MENU_FIGHT_DAMAGE: step_timer(b->_menu_fight_damage_time, Battle_EndMenuFightDamage); break;
    case BATTLE_MENU_ACT_ENEMY: move_enemy_cursor(*b, BATTLE_MENU_ACT_ACTION); break;
    case BATTLE_MENU_ACT_ACTION: step_action(*b); break;
    case BATTLE_MENU_ITEM: step_item(*b); break;
    case BATTLE_MENU_MERCY: step_mercy(*b); break;
    default: break;  // NONE and FIGHT_AIM: the aim object reads the input itself
    }
}

// ---- item scrollbar ------------------------------------------------------------------------------

void battle_menu_item_scrollbar::on_create() {
    depth = -700;
    // It is created at 0, 0, so it takes its place at once and not only at its first step.
    follow_board();
    // Starts the arrow movement, which on_alarm then keeps going by setting the alarm again.
    alarm[0] = 1;
}

void battle_menu_item_scrollbar::follow_board() {
    // Keeps 16 pixels inside the right edge at the height of the board's centre. Without a board
    // the last position stays.
    if (battle_board* b = Battle_Board()) {
        x = b->x + b->right - 16;
        y = b->y;
    }
}

void battle_menu_item_scrollbar::on_alarm(int timer) {
    if (timer != 0) return;
    _arrow_offset = 0;
    // Removes the previous tween first, so that two never drive the same field.
    Anim_Destroy(id, "_arrow_offset");
    Anim_Create(id, "_arrow_offset", ANIM_TWEEN_SINE, ANIM_EASE_OUT, 0, 5, 25);
    // The 25-frame movement restarts every 60 frames, so the arrows rest at their outer position
    // in between.
    alarm[0] = 60;
}

void battle_menu_item_scrollbar::on_step() {
    // Nothing else has to remove the bar: leaving the item menu by any route ends it here.
    if (Battle_GetMenu() != BATTLE_MENU_ITEM) {
        bw::instance_destroy(this);
        return;
    }
    follow_board();
}

void battle_menu_item_scrollbar::on_draw() {
    const bw::gfx::Sprite* dot = kSprBattleMenuItemScrollbarDot.sprite();
    const bw::gfx::Sprite* arrow = kSprBattleMenuItemScrollbarArrow.sprite();
    const int n = int(Item_GetNumber());
    const double c = Battle_GetMenuChoiceItem();
    battle* b = Battle_Instance();
    const double first = b ? b->_menu_choice_item_first : 0;
    bw::gfx::Canvas& cv = bw::rt().canvas();
    // Centres the column of dots with whole-number division: 7 items start at y - 30 and end at y
    // + 30, while 8 start at y - 40 and end at y + 30.
    const double top = y - 10 * (n / 2);
    if (dot)
        for (int p = 0; p < n; ++p) cv.draw_sprite(*dot, p == c ? 1 : 0, x, top + 10 * p);
    // Arrows are needed only when the list is longer than its visible rows.
    if (!arrow || n <= BATTLE_MENU_ITEM_ROWS) return;
    // Each arrow shows only while there is something to scroll to on its side. With 8 items and
    // three rows, the upper one is hidden at first = 0 and the lower one at first = 5. The offset
    // pushes both outward, and the lower one is the same sprite flipped by a vertical scale of -1.
    if (first != 0) cv.draw_sprite(*arrow, 0, x, top - 10 - _arrow_offset);
    if (first != n - BATTLE_MENU_ITEM_ROWS) cv.draw_sprite(*arrow, 0, x, top + 10 * n + _arrow_offset, 1, -1);
}

BW_SCRIPT(Battle_GetMenu);
// Wrapped by hand so that scripts may leave out arguments: a missing menu counts as 0, and a
// missing second argument means the enemies are told.
BW_SCRIPT_FN(Battle_SetMenu, [](std::span<const bw::value> a) -> bw::value {
    return Battle_SetMenu(a.size() > 0 ? a[0].num() : 0, a.size() > 1 ? a[1].truthy() : true);
});
BW_SCRIPT(Battle_EndMenu);
BW_SCRIPT(Battle_GetMenuDialog);
BW_SCRIPT(Battle_SetMenuDialog);
// Gives the choice setters the same optional second argument as Battle_SetMenu. It is undefined
// again after the last of them.
#define BW_MENU_SETTER(name)                                                                   \
    BW_SCRIPT_FN(name, [](std::span<const bw::value> a) -> bw::value {                        \
        return name(a.size() > 0 ? a[0].num() : 0, a.size() > 1 ? a[1].truthy() : true);      \
    })
BW_SCRIPT(Battle_GetMenuChoiceButton);
BW_MENU_SETTER(Battle_SetMenuChoiceButton);
BW_SCRIPT(Battle_GetMenuChoiceEnemy);
BW_MENU_SETTER(Battle_SetMenuChoiceEnemy);
BW_SCRIPT(Battle_GetMenuChoiceAction);
BW_MENU_SETTER(Battle_SetMenuChoiceAction);
BW_SCRIPT(Battle_GetMenuChoiceItem);
BW_MENU_SETTER(Battle_SetMenuChoiceItem);
BW_SCRIPT(Battle_GetMenuChoiceMercy);
BW_MENU_SETTER(Battle_SetMenuChoiceMercy);
#undef BW_MENU_SETTER
BW_SCRIPT(Battle_SetMenuChoiceMercyOverride);
BW_SCRIPT(Battle_IsMenuChoiceMercyOverride);
BW_SCRIPT(Battle_SetMenuChoiceMercyOverrideNumber);
BW_SCRIPT(Battle_GetMenuChoiceMercyOverrideNumber);
BW_SCRIPT(Battle_SetMenuChoiceMercyOverrideName);
BW_SCRIPT(Battle_GetMenuChoiceMercyOverrideName);
BW_SCRIPT(Battle_SetMenuMercyFleeEnabled);
BW_SCRIPT(Battle_IsMenuMercyFleeEnabled);
BW_SCRIPT(Battle_SetFleeable);
BW_SCRIPT(Battle_IsFleeable);
BW_SCRIPT(Battle_GetMenuItemUsedLast);
