// Signs and the save point.
#include "overworld/char_sign.h"

#include "core/player.h"
#include "overworld/ui_save.h"
#include "presentation/dialog.h"
#include "runtime/api.h"

BW_REGISTER(char_sign, character) { f.add("text", &char_sign::text); }
BW_REGISTER(char_save, char_sign) {}

void char_sign::on_user(int hook) {
    character::on_user(hook);
    if (hook != 0) return;
    // The text has to be queued before the dialog is started.
    Dialog_Add(text);
    Dialog_Start();
}

char_save::char_save() {
    for (auto* t : {&res_idle_speed, &res_move_speed, &res_talk_speed}) t->fill(1.0 / 3);
}

// Hooks other than 0 skip char_sign and go straight to the base class. When talked to, an empty
// text skips the dialog, but healing and the save screen follow either way.
void char_save::on_user(int hook) {
    if (hook != 0) {
        character::on_user(hook);
        return;
    }
    if (!text.empty()) char_sign::on_user(hook);
    Player_Heal(999);
    bw::play_sound("snd_item_heal");
    bw::instance_create<ui_save>(0, 0, -100);
}
