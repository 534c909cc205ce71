/*
 * Keeps a table of numbered battle descriptions and starts battles from them. `Encounter_Set`
 * writes a whole record, and the getters read single fields through `field` and `number`, which
 * supply a fallback when something is missing. `Encounter_Start` either enters the battle room at
 * once or creates an `encounter_anim`, which later calls it again with the animation off. The
 * chosen id travels to the battle in a temporary flag.
 */
#include "core/encounter.h"

#include <map>
#include <memory>

#include "core/flag.h"
#include "core/player.h"
#include "presentation/bgm.h"
#include "presentation/console.h"
#include "runtime/api.h"
#include "runtime/named.h"
#include "runtime/scripts.h"

// Types known here by name (registered in other files or layers above), checked at start-up.
namespace {
const bw::TypeName kBattleEnemyType("battle_enemy");
const bw::TypeName kBattleVeskType("battle_vesk");
const bw::TypeName kCharPlayerType("char_player");
}  // namespace

// id -> record; created by Encounter_Init, freed by Encounter_Uninit.
std::unique_ptr<std::map<double, std::map<std::string, bw::value>>> _encounter;

namespace {

// Null if the table, the record or the key is missing. The pointer leads into the map, so it must
// not be kept across an `Encounter_Set` on the same id or an `Encounter_Uninit`.
const bw::value* field(double id, const char* key) {
    if (!_encounter) return nullptr;
    auto r = _encounter->find(id);
    if (r == _encounter->end()) return nullptr;
    auto f = r->second.find(key);
    return f == r->second.end() ? nullptr : &f->second;
}

double number(double id, const char* key, double fallback) {
    const bw::value* v = field(id, key);
    // A value of another type counts as missing, so a string in a numeric field gives the
    // fallback.
    return v && v->is_number() ? v->num() : fallback;
}

}  // namespace

int Encounter_Init() {
    // This replaces the whole table, so records set before this call are lost.
    _encounter = std::make_unique<std::map<double, std::map<std::string, bw::value>>>();
    Encounter_Custom();
    return 1;
}

int Encounter_Custom() {
    // Both records fill only the middle enemy slot; -1 leaves the outer two empty.
    Encounter_Set(1, -1, kBattleEnemyType.id(), -1, "* You encountered nothing!");
    Encounter_Set(0, -1, kBattleVeskType.id(), -1, "* ......");
    return 1;
}

int Encounter_Set(double id, const bw::value& enemy_0, const bw::value& enemy_1, const bw::value& enemy_2,
                  const bw::value& menu_dialog, const bw::value& bgm, const bw::value& menu_mercy_flee_enabled,
                  const bw::value& pause_bgm, const bw::value& quick, const bw::value& soul_x,
                  const bw::value& soul_y) {
    if (id < 0) return 0;
    // Lets records be set without a prior `Encounter_Init`.
    if (!_encounter) _encounter = std::make_unique<std::map<double, std::map<std::string, bw::value>>>();
    auto& r = (*_encounter)[id];
    // An existing id is overwritten as a whole; no field of the old record survives.
    r.clear();
    r["enemy_0"] = enemy_0;
    r["enemy_1"] = enemy_1;
    r["enemy_2"] = enemy_2;
    r["menu_dialog"] = menu_dialog;
    r["bgm"] = bgm;
    r["pause_bgm"] = pause_bgm;
    r["menu_mercy_flee_enabled"] = menu_mercy_flee_enabled;
    r["quick"] = quick;
    r["soul_x"] = soul_x;
    r["soul_y"] = soul_y;
    return 1;
}

bool Encounter_IsExists(double id) { return _encounter && _encounter->count(id) > 0; }

double Encounter_GetEnemy(double id, double enemy_slot) {
    // Comparing with exact values also turns away fractions: 1.5 gives -1 instead of being cut
    // down to index 1.
    if (enemy_slot != 0 && enemy_slot != 1 && enemy_slot != 2) return -1;
    static const char* const keys[] = {"enemy_0", "enemy_1", "enemy_2"};
    return number(id, keys[int(enemy_slot)], -1);
}

std::string Encounter_GetMenuDialog(double id) {
    const bw::value* v = field(id, "menu_dialog");
    return v && v->is_string() ? v->str() : "";
}

double Encounter_GetBGM(double id) { return number(id, "bgm", -1); }
bool Encounter_IsPauseBGM(double id) { return number(id, "pause_bgm", 1) > 0.5; }
bool Encounter_IsMenuMercyFleeEnabled(double id) { return number(id, "menu_mercy_flee_enabled", 1) > 0.5; }
// Without a record this says 1; Encounter_Start refuses such ids before asking.
bool Encounter_IsQuick(double id) { return number(id, "quick", 1) > 0.5; }
double Encounter_GetSoulX(double id) { return number(id, "soul_x", 48); }
double Encounter_GetSoulY(double id) { return number(id, "soul_y", 454); }

int Encounter_Start(double id, bool animation, bool exclamation) {
    if (!Encounter_IsExists(id)) {
        Console_OutputLine("Encounter ID " + bw::format_number(id) + " doesn't exists!");
        return 0;
    }
    // The animation draws the player and starts the soul from their position, so without one the
    // battle is entered directly.
    if (!bw_core::any_instance(kCharPlayerType)) animation = false;
    if (!animation) {
        if (Encounter_IsPauseBGM(id)) BGM_Pause(0);
        Flag_Set(FLAG_TYPE_TEMP, FLAG_TEMP_ENCOUNTER, id);
        // Skipped when a battle is already running, so that the return room stays the overworld
        // room and is not replaced by the battle room.
        if (!Player_IsInBattle()) {
            // Keep the overworld as it is for the one return from this battle.
            const int here = bw::rt().room();
            Flag_Set(FLAG_TYPE_TEMP, FLAG_TEMP_BATTLE_ROOM_RETURN, here);
            bw::rt().set_room_persistent(here, true);
        }
        bw::rt().room_goto(bw::rt().room_find("room_battle"));
        return 1;
    }
    encounter_anim* a = bw::instance_create<encounter_anim>(0, 0, 0);
    // These can be filled in after creation because the animation reads them in its timers, the
    // first of which is armed for one frame later.
    a->_encounter = id;
    a->_exclam = exclamation ? 1 : 0;
    a->_quick = Encounter_IsQuick(id) ? 1 : 0;
    a->_soul_x = Encounter_GetSoulX(id);
    a->_soul_y = Encounter_GetSoulY(id);
    return 1;
}

int Encounter_Uninit() {
    _encounter.reset();
    return 1;
}

BW_SCRIPT(Encounter_Init);
BW_SCRIPT(Encounter_Custom);
BW_SCRIPT_FN(Encounter_Set, [](std::span<const bw::value> a) -> bw::value {
    // Missing arguments get defaults that repeat those in the header's declaration, so both places
    // must change together. The flee option (6) comes before the music pause (7).
    auto arg = [&](size_t i, const bw::value& d) { return i < a.size() ? a[i] : d; };
    return Encounter_Set(arg(0, 0).num(), arg(1, 0), arg(2, 0), arg(3, 0), arg(4, ""), arg(5, -1), arg(6, 1),
                         arg(7, 1), arg(8, 0), arg(9, 48), arg(10, 454));
});
BW_SCRIPT(Encounter_IsExists);
BW_SCRIPT(Encounter_GetEnemy);
BW_SCRIPT(Encounter_GetMenuDialog);
BW_SCRIPT(Encounter_GetBGM);
BW_SCRIPT(Encounter_IsPauseBGM);
BW_SCRIPT(Encounter_IsMenuMercyFleeEnabled);
BW_SCRIPT(Encounter_IsQuick);
BW_SCRIPT(Encounter_GetSoulX);
BW_SCRIPT(Encounter_GetSoulY);
BW_SCRIPT_FN(Encounter_Start, [](std::span<const bw::value> a) -> bw::value {
    // Without arguments this starts encounter 0; an omitted animation or exclamation flag counts
    // as true.
    return Encounter_Start(a.empty() ? 0 : a[0].num(), a.size() < 2 || a[1].num() > 0.5,
                           a.size() < 3 || a[2].num() > 0.5);
});
BW_SCRIPT(Encounter_Uninit);
