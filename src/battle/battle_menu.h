#pragma once
// The battle's command menu: the four buttons, the lists written into the board's text lines
// (the soul is the cursor), and the item-list scrollbar. Every setter takes a trailing `call`
// (default 1) that fires the matching enemy hook.
#include <string>

#include "runtime/object.h"

inline constexpr int BATTLE_MENU_NONE = -1;
inline constexpr int BATTLE_MENU_BUTTON = 0;
inline constexpr int BATTLE_MENU_FIGHT_ENEMY = 1;
inline constexpr int BATTLE_MENU_FIGHT_AIM = 2;
inline constexpr int BATTLE_MENU_FIGHT_ANIM = 3;
inline constexpr int BATTLE_MENU_FIGHT_DAMAGE = 4;
inline constexpr int BATTLE_MENU_ACT_ENEMY = 5;
inline constexpr int BATTLE_MENU_ACT_ACTION = 6;
inline constexpr int BATTLE_MENU_ITEM = 7;
inline constexpr int BATTLE_MENU_MERCY = 8;

inline constexpr int BATTLE_MENU_BUTTON_FIGHT = 0;
inline constexpr int BATTLE_MENU_BUTTON_ACT = 1;
inline constexpr int BATTLE_MENU_BUTTON_ITEM = 2;
inline constexpr int BATTLE_MENU_BUTTON_MERCY = 3;

inline constexpr int BATTLE_MENU_ITEM_ROWS = 3;
inline constexpr int BATTLE_MENU_MERCY_OVERRIDES = 3;

double Battle_GetMenu();
int Battle_SetMenu(double menu, bool call = true);
int Battle_EndMenu();
std::string Battle_GetMenuDialog();
int Battle_SetMenuDialog(const std::string& text);
double Battle_GetMenuChoiceButton();
int Battle_SetMenuChoiceButton(double button, bool call = true);
double Battle_GetMenuChoiceEnemy();
int Battle_SetMenuChoiceEnemy(double index, bool call = true);
double Battle_GetMenuChoiceAction();
int Battle_SetMenuChoiceAction(double action, bool call = true);
double Battle_GetMenuChoiceItem();
int Battle_SetMenuChoiceItem(double slot, bool call = true);
double Battle_GetMenuChoiceMercy();
int Battle_SetMenuChoiceMercy(double entry, bool call = true);
int Battle_SetMenuChoiceMercyOverride(double flag);
double Battle_IsMenuChoiceMercyOverride();
int Battle_SetMenuChoiceMercyOverrideNumber(double number);
double Battle_GetMenuChoiceMercyOverrideNumber();
int Battle_SetMenuChoiceMercyOverrideName(double slot, const std::string& text);
std::string Battle_GetMenuChoiceMercyOverrideName(double slot);
int Battle_SetMenuMercyFleeEnabled(double flag);
double Battle_IsMenuMercyFleeEnabled();
int Battle_SetFleeable(double flag);
double Battle_IsFleeable();
double Battle_GetMenuItemUsedLast();

// The flight roll of MERCY's flee entry: random 0..100 plus 10 per finished turn, over 100,
// rounded; an exact half (a sum of 50, 150, ...) rounds down, so 50 still fails.
double Battle_FleeRoll(double random_0_100, double turn_number);

// The controller's per-frame input handling while the state is MENU.
void Battle_MenuStep();

// Where the soul stands for list row `row`, column `column` of the board text.
void Battle_MenuCursorPos(double column, double row, double& x, double& y);

// Shown beside the item list while the ITEM menu is open.
class battle_menu_item_scrollbar : public bw::Instance {
public:
    double _arrow_offset = 0;  // the arrows' bob, tweened

    void on_create() override;
    void on_alarm(int timer) override;
    void on_step() override;
    void on_draw() override;

private:
    void follow_board();
};
