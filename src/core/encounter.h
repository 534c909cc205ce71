#pragma once
// Encounters: numbered battle descriptions (three enemy slots, menu text, music, options) and
// the way into the battle room, at once or through the transition animation.
#include <string>

#include "runtime/object.h"
#include "runtime/value.h"

int Encounter_Init();
int Encounter_Custom();
int Encounter_Set(double id, const bw::value& enemy_0, const bw::value& enemy_1, const bw::value& enemy_2,
                  const bw::value& menu_dialog, const bw::value& bgm = -1, const bw::value& menu_mercy_flee_enabled = 1,
                  const bw::value& pause_bgm = 1, const bw::value& quick = 0, const bw::value& soul_x = 48,
                  const bw::value& soul_y = 454);
bool Encounter_IsExists(double id);
double Encounter_GetEnemy(double id, double enemy_slot);
std::string Encounter_GetMenuDialog(double id);
double Encounter_GetBGM(double id);
bool Encounter_IsPauseBGM(double id);
bool Encounter_IsMenuMercyFleeEnabled(double id);
bool Encounter_IsQuick(double id);
double Encounter_GetSoulX(double id);
double Encounter_GetSoulY(double id);
int Encounter_Start(double id, bool animation = true, bool exclamation = true);
int Encounter_Uninit();

// The transition from the overworld into the battle: exclamation mark, black screen, the
// player drawn at double size, three flashes of the soul and its glide to the FIGHT button.
class encounter_anim : public bw::Instance {
public:
    double _encounter = -1;
    double _exclam = 1;
    double _quick = 0;
    double _soul_x = 48, _soul_y = 454;
    double _draw_soul = 0, _draw_soul_x = 0, _draw_soul_y = 0;
    double _draw_player = 0, _draw_black = 0;
    double _flash = 0;

    void on_create() override;
    void on_alarm(int timer) override;
    void on_destroy() override;
    void on_draw() override {}
    void on_draw_gui() override;
};

// The "!" over the player's head; lives `time` frames.
class exclamation : public bw::Instance {
public:
    double time = 60;
    double _time = 0;

    void on_create() override;
    void on_step() override;
};
