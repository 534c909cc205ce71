#pragma once
// FIGHT: the aim object that decides the damage (an exchangeable type derived from
// battle_menu_fight), the slash, the damage number with the enemy's HP bar, the HP bar of the
// target list, and the controller's FIGHT values and temporary player bonuses.
#include "runtime/object.h"

// User hooks of FIGHT objects.
inline constexpr int BATTLE_MENU_FIGHT_EVENT_ANIM_START = 0;
inline constexpr int BATTLE_MENU_FIGHT_EVENT_DAMAGE_START = 1;
inline constexpr int BATTLE_MENU_FIGHT_EVENT_END = 2;

class battle_menu_fight : public bw::Instance {
public:
    void on_create() override;
    void on_draw() override;

protected:
    void draw_bar();
};

class battle_menu_fight_knife : public battle_menu_fight {
public:
    double _dir = 180;
    double _input_acceptable = 1;
    double _aim_x = 0;
    double _aim_image = 0;

    void on_create() override;
    void on_step() override;
    void on_alarm(int timer) override;
    void on_user(int hook) override;
    void on_draw() override;

    // The damage of a strike with the line at `aim_x`, before the random part is drawn.
    static double damage_for(double atk, double def, double distance, double half_width, double random02);
};

class battle_menu_fight_anim_knife : public bw::Instance {
public:
    void on_create() override;
    void on_step() override;
    void on_animation_end() override;
};

class battle_damage : public bw::Instance {
public:
    double damage = 0;
    double color = 255;
    double display_time = 60;
    double bar_visible = 1;
    double bar_width = 100;
    double bar_hp_max = 0, bar_hp_original = 0, bar_hp_target = 0;
    double bar_duration = 45;
    double _bar_hp = 0;

    void on_create() override;
    void on_alarm(int timer) override;
    void on_end_step() override;
    void on_draw() override;

    // x of the first digit's frame for `n` digits of width `w`, centred on `x`.
    static double first_digit_x(double x, int n, double w);
};

class battle_menu_fight_hp_bar : public bw::Instance {
public:
    double enemy_slot = -1;
    double width = 101;
    double hp_max = 0, hp = 0;

    void on_create() override;
    void on_step() override;
    void on_draw() override;
};

int Battle_SetMenuFightDamage(double damage);
double Battle_GetMenuFightDamage();
int Battle_SetMenuFightAnimTime(double frames);
double Battle_GetMenuFightAnimTime();
int Battle_SetMenuFightDamageTime(double frames);
double Battle_GetMenuFightDamageTime();
int Battle_EndMenuFightAim();
int Battle_EndMenuFightAnim();
int Battle_EndMenuFightDamage();

int Battle_SetPlayerTempAtk(double v);
int Battle_SetPlayerTempDef(double v);
int Battle_SetPlayerTempSpd(double v);
int Battle_SetPlayerTempInv(double v);
double Battle_GetPlayerTempAtk();
double Battle_GetPlayerTempDef();
double Battle_GetPlayerTempSpd();
double Battle_GetPlayerTempInv();
