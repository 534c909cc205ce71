// Enemy slots and hooks. The slot data live in the controller; a slot counts as occupied only
// while its instance is alive, so an enemy destroyed by its own code simply drops out.
#include <cmath>

#include "battle/battle_enemy.h"
#include "runtime/api.h"
#include "runtime/scripts.h"

// Manages the enemy slots held by the battle controller and delivers hooks to the enemies in them.
// Battle_SetEnemy fills a slot by emptying it, finding or creating the instance, recording its id
// and then firing the INIT hook. The getters and setters for slot data pass through one occupancy
// check, so on an empty slot they return a neutral value or 0 and change nothing. The menu numbers
// living enemies without gaps, and two conversions translate between that numbering and slots. The
// registrations at the end offer the same functions to scripts.
BW_REGISTER(battle_enemy, bw::Instance) { f.add("_enemy_slot", &battle_enemy::_enemy_slot); }

void battle_enemy::on_create() { depth = -200; }

namespace {

bool whole(double v) { return std::floor(v) == v; }

// Slots arrive as doubles, so this has to pass before any cast to an index. It refuses negatives,
// fractions such as 1.5, and NaN, which fails the comparisons.
bool slot_ok(double slot) { return slot >= 0 && slot < BATTLE_ENEMY_SLOTS && whole(slot); }

// The controller when the slot is valid and occupied, else nullptr.
battle* occupied(double slot) {
    battle* b = Battle_Instance();
    if (!b || !slot_ok(slot)) return nullptr;
    return bw::rt().find(b->_enemy[size_t(slot)]) ? b : nullptr;
}

// Resolves either kind of number to a type: a living instance gives its own type, a dead id or a
// fractional number gives kNone.
int type_of(double enemy) {
    if (enemy >= bw::kFirstInstanceId) {
        const bw::Instance* i = bw::rt().find(int(enemy));
        return i ? i->object_index : bw::kNone;
    }
    return whole(enemy) ? int(enemy) : bw::kNone;
}

// Resets all the data kept for the slot, so that the next enemy placed there does not inherit a
// name, actions or DEF.
void clear_slot(battle& b, size_t s) {
    b._enemy[s] = bw::kNoone;
    b._enemy_name[s].clear();
    b._enemy_spareable[s] = 0;
    b._enemy_action_number[s] = 0;
    b._enemy_action_name[s].fill("");
    b._enemy_center_pos_x[s] = 0;
    b._enemy_center_pos_y[s] = 0;
    b._enemy_def[s] = 0;
}

// Types that are not battle_enemy get the field by name. A null instance is ignored, which covers
// a slot whose enemy has already been destroyed.
void set_slot_field(bw::Instance* i, double slot) {
    if (auto* e = bw::as<battle_enemy>(i)) e->_enemy_slot = slot;
    else if (i) i->set_field("_enemy_slot", slot);
}

}  // namespace

int Battle_IsEnemySlotValid(double slot) { return slot_ok(slot) ? 1 : 0; }

int Battle_IsEnemyValid(double enemy) {
    const int t = type_of(enemy);
    if (t == bw::kNone || !bw::TypeRegistry::get().find(t)) return 0;
    return bw::TypeRegistry::get().is_family(t, bw::type_id<battle_enemy>()) ? 1 : 0;
}

int Battle_RemoveEnemy(double slot) {
    battle* b = Battle_Instance();
    if (!b || !slot_ok(slot)) return 0;
    const size_t s = size_t(slot);
    // The instance is only detached, not destroyed. This has to come before clear_slot, which
    // forgets its id. Removing from an empty slot still returns 1.
    set_slot_field(bw::rt().find(b->_enemy[s]), -1);
    clear_slot(*b, s);
    return 1;
}

int Battle_SetEnemy(double enemy, double slot) {
    battle* b = Battle_Instance();
    // Everything is checked before the slot is emptied, so a refused enemy leaves the present one
    // in place.
    if (!b || !slot_ok(slot) || !Battle_IsEnemyValid(enemy)) return 0;
    const size_t s = size_t(slot);
    Battle_RemoveEnemy(slot);
    bw::Instance* inst = nullptr;
    if (enemy >= bw::kFirstInstanceId) {
        inst = bw::rt().find(int(enemy));
        // An instance may hold only one slot: moving it from slot 0 to slot 1 clears slot 0 with
        // its name and actions. That removal also sets the instance's slot field to -1, so the new
        // number must be written afterwards.
        for (size_t o = 0; o < BATTLE_ENEMY_SLOTS; ++o)
            if (o != s && b->_enemy[o] == inst->id) {
                Battle_RemoveEnemy(double(o));
                break;
            }
    } else {
        // New enemies stand 160 apart: slot 0 at x 160, slot 1 at x 320. Only a newly created
        // enemy gets a default centre; an existing instance starts with 0, 0 from the cleared
        // slot.
        const double px = 160.0 * double(s + 1);
        inst = bw::instance_create(px, 240, -200, int(enemy));
        if (!inst) return 0;
        b->_enemy_center_pos_x[s] = px;
        b->_enemy_center_pos_y[s] = 160;
    }
    b->_enemy[s] = inst->id;
    set_slot_field(inst, slot);
    // INIT comes last because the slot now counts as occupied, so the hook can already use setters
    // such as Battle_SetEnemyName on it.
    Battle_CallEnemyEvent(BATTLE_ENEMY_EVENT_INIT, slot);
    return 1;
}

double Battle_GetEnemy(double slot) {
    battle* b = occupied(slot);
    return b ? b->_enemy[size_t(slot)] : bw::kNoone;
}

double Battle_GetEnemyNumber() {
    double n = 0;
    for (int s = 0; s < BATTLE_ENEMY_SLOTS; ++s)
        if (occupied(s)) ++n;
    return n;
}

std::string Battle_GetEnemyName(double slot) {
    battle* b = occupied(slot);
    return b ? b->_enemy_name[size_t(slot)] : "";
}

int Battle_SetEnemyName(double slot, const std::string& name) {
    battle* b = occupied(slot);
    if (!b) return 0;
    b->_enemy_name[size_t(slot)] = name;
    return 1;
}

double Battle_GetEnemyActionNumber(double slot) {
    battle* b = occupied(slot);
    return b ? b->_enemy_action_number[size_t(slot)] : 0;
}

int Battle_SetEnemyActionNumber(double slot, double number) {
    battle* b = occupied(slot);
    // A count may equal BATTLE_ENEMY_ACTIONS, while an action index must stay below it. Names
    // beyond the count are kept.
    if (!b || number < 0 || number > BATTLE_ENEMY_ACTIONS || !whole(number)) return 0;
    b->_enemy_action_number[size_t(slot)] = number;
    return 1;
}

std::string Battle_GetEnemyActionName(double slot, double action) {
    battle* b = occupied(slot);
    if (!b || action < 0 || action >= BATTLE_ENEMY_ACTIONS || !whole(action)) return "";
    return b->_enemy_action_name[size_t(slot)][size_t(action)];
}

int Battle_SetEnemyActionName(double slot, double action, const std::string& name) {
    battle* b = occupied(slot);
    if (!b || action < 0 || action >= BATTLE_ENEMY_ACTIONS || !whole(action)) return 0;
    b->_enemy_action_name[size_t(slot)][size_t(action)] = name;
    return 1;
}

double Battle_IsEnemySpareable(double slot) {
    battle* b = occupied(slot);
    return b ? b->_enemy_spareable[size_t(slot)] : 0;
}

int Battle_SetEnemySpareable(double slot, double flag) {
    battle* b = occupied(slot);
    if (!b) return 0;
    b->_enemy_spareable[size_t(slot)] = flag != 0 ? 1 : 0;
    return 1;
}

int Battle_SetEnemyCenterPos(double slot, double x, double y) {
    battle* b = occupied(slot);
    if (!b) return 0;
    b->_enemy_center_pos_x[size_t(slot)] = x;
    b->_enemy_center_pos_y[size_t(slot)] = y;
    return 1;
}

double Battle_GetEnemyCenterPosX(double slot) {
    battle* b = occupied(slot);
    return b ? b->_enemy_center_pos_x[size_t(slot)] : 0;
}

double Battle_GetEnemyCenterPosY(double slot) {
    battle* b = occupied(slot);
    return b ? b->_enemy_center_pos_y[size_t(slot)] : 0;
}

double Battle_GetEnemyDEF(double slot) {
    battle* b = occupied(slot);
    return b ? b->_enemy_def[size_t(slot)] : 0;
}

int Battle_SetEnemyDEF(double slot, double def) {
    battle* b = occupied(slot);
    if (!b) return 0;
    b->_enemy_def[size_t(slot)] = def;
    return 1;
}

// Counts the occupied slots before this one. With slot 0 empty and slot 1 occupied, slot 1 gives 0
// and slot 0 gives -1.
double Battle_ConvertEnemySlotToMenuChoiceEnemy(double slot) {
    if (!occupied(slot)) return -1;
    double index = 0;
    for (int s = 0; s < int(slot); ++s)
        if (occupied(s)) ++index;
    return index;
}

double Battle_ConvertMenuChoiceEnemyToEnemySlot(double index) {
    if (index < 0 || index >= Battle_GetEnemyNumber() || !whole(index)) return -1;
    double n = 0;
    // `n` advances only on occupied slots, because && skips the increment otherwise. With slot 0
    // empty and slot 1 occupied, index 0 passes over slot 0 and returns 1.
    for (int s = 0; s < BATTLE_ENEMY_SLOTS; ++s)
        if (occupied(s) && n++ == index) return s;
    return -1;
}

int Battle_CallEnemyEvent(double hook, double slot) {
    battle* b = Battle_Instance();
    if (!b || hook < 0 || hook >= bw::kUserHooks || !whole(hook)) return 0;
    auto fire = [b, hook](int s) {
        // Looked up afresh per slot: an earlier enemy's hook may have changed the slots.
        if (bw::Instance* e = bw::rt().find(b->_enemy[size_t(s)])) e->on_user(int(hook));
    };
    // -1 addresses every slot and must be handled before slot_ok, which would refuse it. The
    // result says that the arguments were accepted, not that an enemy was there to receive the
    // hook.
    if (slot == -1) {
        // The controller is looked up before each slot because a hook may have ended the battle,
        // and `fire` reads the slots through it.
        for (int s = 0; s < BATTLE_ENEMY_SLOTS && Battle_Instance(); ++s) fire(s);
        return 1;
    }
    if (!slot_ok(slot)) return 0;
    fire(int(slot));
    return 1;
}

BW_SCRIPT(Battle_IsEnemySlotValid);
BW_SCRIPT(Battle_IsEnemyValid);
BW_SCRIPT(Battle_SetEnemy);
BW_SCRIPT(Battle_RemoveEnemy);
BW_SCRIPT(Battle_GetEnemy);
BW_SCRIPT(Battle_GetEnemyNumber);
BW_SCRIPT(Battle_GetEnemyName);
BW_SCRIPT(Battle_SetEnemyName);
BW_SCRIPT(Battle_GetEnemyActionNumber);
BW_SCRIPT(Battle_SetEnemyActionNumber);
BW_SCRIPT(Battle_GetEnemyActionName);
BW_SCRIPT(Battle_SetEnemyActionName);
BW_SCRIPT(Battle_IsEnemySpareable);
BW_SCRIPT(Battle_SetEnemySpareable);
BW_SCRIPT(Battle_SetEnemyCenterPos);
BW_SCRIPT(Battle_GetEnemyCenterPosX);
BW_SCRIPT(Battle_GetEnemyCenterPosY);
BW_SCRIPT(Battle_GetEnemyDEF);
BW_SCRIPT(Battle_SetEnemyDEF);
BW_SCRIPT(Battle_ConvertEnemySlotToMenuChoiceEnemy);
BW_SCRIPT(Battle_ConvertMenuChoiceEnemyToEnemySlot);
// Fills in what a script leaves out: a call with hook 10 alone reaches every slot, and one without
// arguments sends hook 0 to all.
BW_SCRIPT_FN(Battle_CallEnemyEvent, [](std::span<const bw::value> a) -> bw::value {
    return Battle_CallEnemyEvent(a.size() > 0 ? a[0].num() : 0, a.size() > 1 ? a[1].num() : -1);
});
