// The battle command menu: lists, cursors and their hooks, input, the confirmed command and
// the flight roll.
#include <gtest/gtest.h>

#include "battle/battle_button.h"
#include "battle/battle_menu.h"
#include "battle/battle_soul.h"
#include "core/item.h"
#include "support/battle_menu_support.h"
#include "runtime/assets.h"
#include "runtime/random.h"

namespace {

// Three actions, logs its hooks.
class menu_test_enemy : public battle_enemy {
public:
    // Logging comes before the early return, so the log holds each hook this enemy hears, not just
    // init. The slot is stored first, which tells enemies of the same type apart.
    void on_user(int hook) override {
        bwtest::hook_log().push_back({int(_enemy_slot), hook});
        if (hook != BATTLE_ENEMY_EVENT_INIT) return;
        Battle_SetEnemyName(_enemy_slot, "* M" + std::to_string(int(_enemy_slot)));
        Battle_SetEnemyActionNumber(_enemy_slot, 3);
        for (int a = 0; a < 3; ++a) Battle_SetEnemyActionName(_enemy_slot, a, "* A" + std::to_string(a));
    }
};

}  // namespace

BW_REGISTER(menu_test_enemy, battle_enemy) {}

namespace {

constexpr int kUp = bw::vk::up, kDown = bw::vk::down, kLeft = bw::vk::left, kRight = bw::vk::right;
constexpr int kConfirm = 'Z', kCancel = 'X';

class Menu : public bwtest::BattleTest {
protected:
    Menu() : BattleTest("bmenu") {}
    double t() const { return bw::type_id<menu_test_enemy>(); }
    // The lookup result is used at once, so the name must belong to a registered type.
    double item_type(const char* name) const { return bw::TypeRegistry::get().find(name)->id; }
    // Writes all eight slots, so nothing from an earlier call is left: give_items(6) fills slots 0
    // to 5 and sets 6 and 7 to -1, which counts as empty.
    void give_items(int n) {
        for (int i = 0; i < 8; ++i) Item_Set(i, i < n ? item_type("item_mb") : -1);
    }
};

TEST_F(Menu, OpensWithTheEncounterTextAndWrapsTheButtonCursor) {
    enter(t(), -1, -1);
    EXPECT_EQ(b->_state, BATTLE_STATE_MENU);
    EXPECT_EQ(Battle_GetMenu(), BATTLE_MENU_BUTTON);
    EXPECT_EQ(line(0), "* Test menu.");
    // The cursor starts at 0, so left wraps to 3 and right brings it back to 0, passing both ends
    // of the four buttons.
    key(kLeft);
    EXPECT_EQ(Battle_GetMenuChoiceButton(), 3);
    key(kRight);
    EXPECT_EQ(Battle_GetMenuChoiceButton(), 0);
    // One enemy and two cursor moves make two hooks; with more enemies the count would grow, since
    // each one hears the move.
    EXPECT_EQ(hooks(BATTLE_ENEMY_EVENT_MENU_CHOICE_SWITCH), 2);
    // The chosen button lights and holds the soul on its icon.
    auto* fight = bw::instance_first<battle_button_fight>();
    ASSERT_NE(fight, nullptr);
    EXPECT_EQ(fight->image_index, 1);
    EXPECT_EQ(bw::instance_first<battle_button_act>()->image_index, 0);
    EXPECT_EQ(Battle_Soul()->x, fight->x + 16);
    EXPECT_EQ(Battle_Soul()->y, fight->y + 22);
}

TEST_F(Menu, EnemyListSkipsEmptySlotsAndMarksSpareable) {
    enter(t(), t(), t());
    // Leaves a hole between slots 0 and 2, so a list row and an enemy slot no longer share a
    // number: row 1 has to convert to slot 2 below.
    Battle_RemoveEnemy(1);
    Battle_SetEnemySpareable(2, 1);
    key(kConfirm);  // FIGHT
    ASSERT_EQ(Battle_GetMenu(), BATTLE_MENU_FIGHT_ENEMY);
    // Each row ends by going back to white, so the yellow of a spareable enemy can't run into the
    // text after it.
    EXPECT_EQ(line(0), "* M0{color `white`}&{color `yellow`}* M2{color `white`}&");
    EXPECT_EQ(hooks(BATTLE_ENEMY_EVENT_MENU_SWITCH), 2);  // two enemies left
    key(kDown);
    EXPECT_EQ(Battle_GetMenuChoiceEnemy(), 1);
    EXPECT_EQ(Battle_ConvertMenuChoiceEnemyToEnemySlot(Battle_GetMenuChoiceEnemy()), 2);
    double sx = 0, sy = 0;
    Battle_MenuCursorPos(0, 1, sx, sy);
    EXPECT_EQ(Battle_Soul()->x, sx);
    EXPECT_EQ(Battle_Soul()->y, sy);
    // Comes to 72. The board centre is 320 and its default left extent 283, the frame takes 5
    // more, and 40 leads into the text; y is built the same way from the upper extent 65 and comes
    // to 318.
    EXPECT_EQ(sx, 320 - 283 - 5 + 40);
    EXPECT_EQ(sy, 320 - 65 - 5 + 36 + 32);
    key(kDown);  // stays below the number of enemies
    EXPECT_EQ(Battle_GetMenuChoiceEnemy(), 1);
    key(kCancel);
    EXPECT_EQ(Battle_GetMenu(), BATTLE_MENU_BUTTON);
}

TEST_F(Menu, ActionListResetsACursorBeyondTheEnemysActions) {
    enter(t(), -1, -1);
    // The action setter accepts 0 to 5 whatever the enemy offers, so a cursor left at 4 can meet
    // an enemy with just actions 0 to 2. Opening the list has to bring it back into range.
    b->_menu_choice_action = 4;
    Battle_SetMenuChoiceButton(1, false);
    key(kConfirm);
    ASSERT_EQ(Battle_GetMenu(), BATTLE_MENU_ACT_ENEMY);
    key(kConfirm);
    ASSERT_EQ(Battle_GetMenu(), BATTLE_MENU_ACT_ACTION);
    EXPECT_EQ(Battle_GetMenuChoiceAction(), 0);
    EXPECT_EQ(line(0), "* A0&* A2&");
    EXPECT_EQ(line(1), "* A1&");
    key(kDown);
    EXPECT_EQ(Battle_GetMenuChoiceAction(), 2);
    key(kRight);  // action 3 does not exist
    EXPECT_EQ(Battle_GetMenuChoiceAction(), 2);
    // Back to action 0 first, because from 2 there is nothing on the right; from 0 the same key
    // reaches 1.
    key(kUp);
    key(kRight);
    EXPECT_EQ(Battle_GetMenuChoiceAction(), 1);
    double sx = 0, sy = 0;
    Battle_MenuCursorPos(1, 0, sx, sy);
    EXPECT_EQ(Battle_Soul()->x, sx);
    // Drops the hooks of opening and moving, so the counts below belong to the confirming key
    // alone.
    bwtest::hook_log().clear();
    key(kConfirm);
    EXPECT_EQ(hooks(BATTLE_ENEMY_EVENT_MENU_END), 1);
    EXPECT_EQ(hooks(BATTLE_ENEMY_EVENT_DIALOG_START), 1);  // the command went on to the next state
    EXPECT_EQ(Battle_GetMenu(), BATTLE_MENU_NONE);
    EXPECT_EQ(line(0), "");
}

TEST_F(Menu, EmptyInventoryKeepsTheItemButtonShut) {
    enter(t(), -1, -1);
    give_items(0);
    // The button is compared by sprite id, so both looks must exist under these names before the
    // next frame. One blank pixel each is enough, as nothing here checks the drawing.
    bw::gfx::Sprite full, empty;
    full.name = "spr_button_item";
    empty.name = "spr_button_item_empty";
    full.width = full.height = empty.width = empty.height = 1;
    full.frames.emplace_back(1, 1, 0u);
    empty.frames.emplace_back(1, 1, 0u);
    const int full_id = bw::Assets::get().add_sprite(std::move(full));
    const int empty_id = bw::Assets::get().add_sprite(std::move(empty));
    Battle_SetMenuChoiceButton(2, false);
    key(kConfirm);
    EXPECT_EQ(Battle_GetMenu(), BATTLE_MENU_BUTTON);
    EXPECT_EQ(bw::instance_first<battle_button_item>()->sprite_index, empty_id);
    // A refused press must leave no trace: the menu stays on the buttons and no enemy hears of a
    // switch.
    EXPECT_EQ(hooks(BATTLE_ENEMY_EVENT_MENU_SWITCH), 0);
    give_items(1);
    frame();
    EXPECT_EQ(bw::instance_first<battle_button_item>()->sprite_index, full_id);
    bw::Assets::get().delete_sprite(full_id);
    bw::Assets::get().delete_sprite(empty_id);
}

TEST_F(Menu, ItemListScrollsThreeRowsAndUsesTheChosenItem) {
    enter(t(), -1, -1);
    give_items(6);
    // A different item in the last slot shows that the list really reached its end and that the
    // chosen slot, not the first one, is used.
    Item_Set(5, item_type("item_mb2"));
    Battle_SetMenuChoiceButton(2, false);
    key(kConfirm);
    ASSERT_EQ(Battle_GetMenu(), BATTLE_MENU_ITEM);
    EXPECT_EQ(bw::instance_number<battle_menu_item_scrollbar>(), 1);
    const std::string row = "* " + Item_GetName(item_type("item_mb")) + "&";
    EXPECT_EQ(line(0), row + row + row);
    // One press more than needed: five reach item 5 and the sixth must not move or wrap the
    // cursor.
    for (int i = 0; i < 6; ++i) key(kDown);
    EXPECT_EQ(Battle_GetMenuChoiceItem(), 5);
    // Three rows are visible, so with the cursor on item 5 the window starts at 3 and the soul
    // sits on row 5 - 3 = 2.
    EXPECT_EQ(b->_menu_choice_item_first, 3);
    EXPECT_EQ(line(0), row + row + "* " + Item_GetName(item_type("item_mb2")) + "&");
    double sx = 0, sy = 0;
    Battle_MenuCursorPos(0, 2, sx, sy);
    EXPECT_EQ(Battle_Soul()->y, sy);
    key(kUp);
    key(kUp);
    key(kUp);
    // The cursor went 5, 4, 3, 2. Items 4 and 3 were still in the window that began at 3; just the
    // last step left it and pulled the start to 2.
    EXPECT_EQ(b->_menu_choice_item_first, 2);
    for (int i = 0; i < 3; ++i) key(kDown);
    key(kConfirm);
    EXPECT_EQ(Battle_GetMenuItemUsedLast(), item_type("item_mb2"));
    EXPECT_EQ(Item_GetNumber(), 5);  // eaten
    EXPECT_NE(b->_state, BATTLE_STATE_MENU);
    // The scrollbar is checked after one more frame, which gives it time to go once the menu has
    // closed.
    frame();
    EXPECT_EQ(bw::instance_number<battle_menu_item_scrollbar>(), 0);
}

TEST_F(Menu, MercyListFollowsTheFleeFlagAndTheOverride) {
    enter(t(), -1, -1, false);
    Battle_SetMenuChoiceButton(3, false);
    key(kConfirm);
    ASSERT_EQ(Battle_GetMenu(), BATTLE_MENU_MERCY);
    EXPECT_EQ(line(0), "* 饶恕");
    key(kDown);
    EXPECT_EQ(Battle_GetMenuChoiceMercy(), 0);
    key(kCancel);
    Battle_SetMenuMercyFleeEnabled(1);
    Battle_SetEnemySpareable(0, 1);
    key(kConfirm);
    // Searching from position 0 and expecting 0 is a prefix test: it pins the yellow first entry
    // and leaves the flee entry's text open.
    EXPECT_EQ(line(0).rfind("{color `yellow`}* 饶恕&{color `white`}", 0), 0u);
    key(kDown);
    EXPECT_EQ(Battle_GetMenuChoiceMercy(), 1);
    key(kCancel);
    // The override replaces both entries; a cursor beyond its number goes back to 0.
    Battle_SetMenuChoiceMercyOverride(1);
    EXPECT_EQ(Battle_SetMenuChoiceMercyOverrideNumber(4), 0);
    // The cursor still stands on 1 from the flee entry, while the override now has just entry 0.
    // Opening the list must therefore reset it.
    Battle_SetMenuChoiceMercyOverrideNumber(1);
    Battle_SetMenuChoiceMercyOverrideName(0, "* Hug");
    EXPECT_EQ(Battle_SetMenuChoiceMercyOverrideName(3, "x"), 0);
    EXPECT_EQ(Battle_GetMenuChoiceMercyOverrideName(3), "");
    key(kConfirm);
    EXPECT_EQ(line(0), "* Hug&");
    EXPECT_EQ(Battle_GetMenuChoiceMercy(), 0);
    EXPECT_EQ(Battle_SetMenuChoiceMercy(1), 0);
}

TEST_F(Menu, SettersRejectOutOfRangeAndFireHooksOnlyWhenAsked) {
    enter(t(), -1, -1);
    // For each setter, bad is the first value past the end and good the last one inside: four
    // buttons, one enemy, six actions, two mercy entries.
    struct Case { int (*set)(double, bool); double bad; double good; };
    const Case cases[] = {
        {Battle_SetMenuChoiceButton, 4, 3},
        {Battle_SetMenuChoiceEnemy, 1, 0},
        {Battle_SetMenuChoiceAction, 6, 5},
        {Battle_SetMenuChoiceMercy, 2, 1},
    };
    for (const Case& c : cases) {
        bwtest::hook_log().clear();
        EXPECT_EQ(c.set(c.bad, true), 0) << c.bad;
        EXPECT_EQ(c.set(-1, true), 0);
        EXPECT_EQ(c.set(c.good, false), 1);
        // Covers two rejected calls that asked for hooks and one accepted call that did not; none
        // of the three may reach the enemy.
        EXPECT_EQ(hooks(BATTLE_ENEMY_EVENT_MENU_CHOICE_SWITCH), 0);
        EXPECT_EQ(c.set(c.good, true), 1);
        EXPECT_EQ(hooks(BATTLE_ENEMY_EVENT_MENU_CHOICE_SWITCH), 1);
    }
    give_items(0);
    EXPECT_EQ(Battle_SetMenuChoiceItem(0), 0);
    EXPECT_EQ(Battle_SetMenu(9), 0);
    EXPECT_EQ(Battle_SetMenu(-2), 0);
    Battle_SetState(BATTLE_STATE_DIALOG);
    EXPECT_EQ(Battle_EndMenu(), 0);
}

// Each turn weighs as much as 10 points of the draw: 40 at turn 1 makes 50 / 100, and that half
// goes down to 0, while 41 makes 0.51 and rounds to 1.
TEST(FleeRoll, SumOfRandomAndTurnsOverOneHundredRounded) {
    struct Case { double random, turn, want; };
    const Case cases[] = {
        {0, 0, 0}, {49, 0, 0}, {50, 0, 0}, {51, 0, 1}, {100, 0, 1},
        {0, 6, 1}, {40, 1, 0}, {41, 1, 1}, {100, 20, 3},
    };
    for (const Case& c : cases) EXPECT_EQ(Battle_FleeRoll(c.random, c.turn), c.want) << c.random << " " << c.turn;
}

TEST_F(Menu, FleeWithLaterTurnsAlwaysSucceedsAndEndsTheMenu) {
    enter(t(), -1, -1, true);
    // Turn 6 is the earliest that can't fail: a draw of 0 gives 60 / 100, which rounds to 1. At
    // turn 5 the same draw gives 0.5 and would round to 0.
    b->_turn_number = 6;
    Battle_SetMenuChoiceButton(3, false);
    key(kConfirm);
    key(kDown);
    key(kConfirm);
    // From turn 6 on the roll is 1 or 2 whatever the draw: never 0, so flight always works.
    EXPECT_GE(Battle_IsFleeable(), 1);
    EXPECT_EQ(hooks(BATTLE_ENEMY_EVENT_MENU_END), 1);
    EXPECT_EQ(hooks(BATTLE_ENEMY_EVENT_DIALOG_START), 0);  // flight, not the next state
    EXPECT_EQ(b->_state, BATTLE_STATE_RESULT);
    // The enemy is still there, so the result state was reached by flight and not by the victory
    // check.
    EXPECT_EQ(Battle_GetEnemyNumber(), 1);
}

TEST_F(Menu, FailedFlightGoesOnToTheNextState) {
    enter(t(), -1, -1, true);
    // Find a seed whose first draw fails at turn 0, so the roll is known.
    uint64_t seed = 1;
    for (;; ++seed) {
        bw::rng().seed(seed);
        if (Battle_FleeRoll(bw::rng().irandom(100), 0) == 0) break;
    }
    // The search has used up the draw it tested. Seeding again rewinds the generator, so the
    // menu's roll gets that same failing number; another draw in between would break this.
    bw::rng().seed(seed);
    Battle_SetMenuChoiceButton(3, false);
    Battle_SetMenu(BATTLE_MENU_MERCY, false);
    Battle_SetMenuChoiceMercy(1, false);
    // Ends the menu by a direct call instead of keys, so no frame runs between the seeding and the
    // roll.
    ASSERT_EQ(Battle_EndMenu(), 1);
    EXPECT_EQ(Battle_IsFleeable(), 0);
    EXPECT_EQ(hooks(BATTLE_ENEMY_EVENT_DIALOG_START), 1);
}

}  // namespace
