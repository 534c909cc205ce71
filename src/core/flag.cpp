/*
 * Keeps game values in a two-level map, from flag type to slot, and moves single types between
 * memory and one-line text files. Flag_Set, Flag_GetRaw and Flag_SetRaw create a missing type,
 * while Flag_Get and Flag_Clear leave it absent. Flag_Save writes the text from Flag_GetRaw;
 * Flag_Load passes the file's first line to Flag_SetRaw and salvages the readable start of the
 * line if that is refused. The save slot is itself a temporary flag and forms part of most default
 * paths, so it must be set before such a type is saved or loaded.
 */
#include "core/flag.h"

#include <cmath>
#include <map>
#include <memory>

#include "core/item.h"
#include "core/save_file.h"
#include "gfx/font.h"
#include "presentation/console.h"
#include "presentation/ui_input.h"
#include "runtime/files.h"
#include "runtime/named.h"
#include "runtime/object.h"
#include "runtime/scripts.h"

// Types known here by name (registered in other files or layers above), checked at start-up.
namespace {
const bw::TypeName kBattleMenuFightKnifeType("battle_menu_fight_knife");
const bw::TypeName kItemBandageType("item_bandage");
const bw::TypeName kItemStickType("item_stick");
}  // namespace

namespace {

std::unique_ptr<std::map<int, bw::ValueMap>> _flag;

// Creates the map on first use, so flags can be set before Flag_Init; Flag_Init then starts over
// with a fresh map and drops them.
std::map<int, bw::ValueMap>& store() {
    if (!_flag) _flag = std::make_unique<std::map<int, bw::ValueMap>>();
    return *_flag;
}

// Types are rounded to the nearest whole number, so 1.6 means type 2. Slots get no such rounding
// in Flag_Set and Flag_Get.
int type_key(double t) { return int(std::lround(t)); }
// Rounds like type_key, so the number in a message or path agrees with the key in use.
std::string decimal(double d) { return bw::format_number(std::round(d)); }

// A saved name is cut to what the naming screen allows, whole characters kept.
void cap_name(double type) {
    const int t = type_key(type);
    if (t != FLAG_TYPE_STATIC && t != FLAG_TYPE_INFO) return;
    const double slot = t == FLAG_TYPE_STATIC ? FLAG_STATIC_NAME : FLAG_INFO_NAME;
    // The numeric default makes a missing name fail the string test below, so no name is created.
    const value v = Flag_Get(t, slot, value(0.0));
    if (!v.is_string()) return;
    const std::string& s = v.str();
    // i is a byte offset that utf8_next moves on by one character. For seven two-byte letters it
    // stops at 12 of 14 bytes, and the last letter is cut.
    size_t i = 0;
    for (int n = 0; n < kFlagNameMax && i < s.size(); ++n) bw::gfx::utf8_next(s, i);
    if (i < s.size()) Flag_Set(t, slot, s.substr(0, i));
}
}  // namespace

int Flag_Init() {
    _flag = std::make_unique<std::map<int, bw::ValueMap>>();
    Flag_Custom();
    return 1;
}

int Flag_Custom() {
    Flag_Set(FLAG_TYPE_STATIC, FLAG_STATIC_NAME, "SIN  ");
    Flag_Set(FLAG_TYPE_STATIC, FLAG_STATIC_LV, 25);
    Flag_Set(FLAG_TYPE_STATIC, FLAG_STATIC_HP_MAX, 150);
    Flag_Set(FLAG_TYPE_STATIC, FLAG_STATIC_HP, 150);
    for (int i = 0; i < 8; ++i) Flag_Set(FLAG_TYPE_STATIC, FLAG_STATIC_ITEM + i, -1);
    Flag_Set(FLAG_TYPE_STATIC, FLAG_STATIC_ITEM_WEAPON, -1);
    Flag_Set(FLAG_TYPE_STATIC, FLAG_STATIC_ITEM_ARMOR, -1);
    Flag_Set(FLAG_TYPE_STATIC, FLAG_STATIC_ATK, 10);
    Flag_Set(FLAG_TYPE_STATIC, FLAG_STATIC_DEF, 10);
    Flag_Set(FLAG_TYPE_STATIC, FLAG_STATIC_SPD, 2);
    Flag_Set(FLAG_TYPE_STATIC, FLAG_STATIC_INV, 1);
    Flag_Set(FLAG_TYPE_STATIC, FLAG_STATIC_FIGHT_OBJECT, kBattleMenuFightKnifeType.id());
    Flag_Set(FLAG_TYPE_TEMP, FLAG_TEMP_BATTLE_ROOM_RETURN, -1);
    Flag_Set(FLAG_TYPE_TEMP, FLAG_TEMP_WARP_LANDMARK, -4);
    Flag_Set(FLAG_TYPE_TEMP, FLAG_TEMP_WARP_DIR, -1);
    Item_SetWeapon(kItemStickType.id());
    Item_SetArmor(kItemBandageType.id());
    return 1;
}

int Flag_Set(double type, double slot, const value& v) {
    store()[type_key(type)][value(slot)] = v;
    return 1;
}

// Answers a copy, and def when the store, the type or the slot is missing; looking a flag up
// creates nothing.
value Flag_Get(double type, double slot, const value& def) {
    if (!_flag) return def;
    auto t = _flag->find(type_key(type));
    if (t == _flag->end()) return def;
    auto s = t->second.find(value(slot));
    return s == t->second.end() ? def : s->second;
}

// The type itself stays, with no slots. The answer is 0 if it was not there at all.
int Flag_Clear(double type) {
    if (!_flag) return 0;
    auto t = _flag->find(type_key(type));
    if (t == _flag->end()) return 0;
    t->second.clear();
    return 1;
}

std::string Flag_GetRaw(double type) { return bw::map_to_string(store()[type_key(type)]); }

// Replaces the whole type: a slot absent from the raw text is gone afterwards. Parsing goes into a
// separate map that is moved in on success.
int Flag_SetRaw(double type, const std::string& raw) {
    bw::ValueMap parsed;
    bw::ValueMap& slots = store()[type_key(type)];
    // A malformed raw form leaves the slots as they were, so nothing held is lost.
    if (!bw::map_from_string(raw, parsed)) return 0;
    slots = std::move(parsed);
    return 1;
}

double Flag_GetSaveSlot() { return Flag_Get(FLAG_TYPE_TEMP, FLAG_TEMP_SAVE_SLOT, 0).num(); }

int Flag_SetSaveSlot(double slot) { return Flag_Set(FLAG_TYPE_TEMP, FLAG_TEMP_SAVE_SLOT, slot); }

// Static flags in slot 2 go to "./bramblewick_engine./flag/2/static", while settings share one
// file across the slots. Types not listed give an empty path, which Flag_Save and Flag_Load refuse
// unless the caller names a file.
std::string Flag_GetSavePath(double type) {
    const std::string base = "./bramblewick_engine./flag/";
    const std::string slot = decimal(Flag_GetSaveSlot());
    switch (type_key(type)) {
    case FLAG_TYPE_STATIC: return base + slot + "/static";
    case FLAG_TYPE_DYNAMIC: return base + slot + "/dynamic";
    case FLAG_TYPE_INFO: return base + slot + "/info";
    case FLAG_TYPE_SETTINGS: return base + "settings";
    case FLAG_TYPE_DEMO: return base + "demo/" + slot;
    default: return "";
    }
}

// Each failure is written to the console and answers 0; a failed write is also passed to
// Save_ReportWriteFailed.
int Flag_Save(double type, const std::string& path_arg) {
    std::string path = path_arg.empty() ? Flag_GetSavePath(type) : path_arg;
    if (path.empty()) {
        Console_OutputLine("Flag type " + decimal(type) + " has no save path!");
        return 0;
    }
    if (!bw::write_allowed(path)) {
        Console_OutputLine("Refused to save flag type " + decimal(type) + " to \"" + path +
                           "\": saves stay inside the work folder!");
        return 0;
    }
    if (!bw::write_file_atomic(path, Flag_GetRaw(type))) {
        Console_OutputLine("Failed to save flag type " + decimal(type) + " to \"" + path + "\"!");
        Save_ReportWriteFailed(path);
        return 0;
    }
    Console_OutputLine("Flag type " + decimal(type) + " saved to \"" + path + "\".");
    return 1;
}

int Flag_Load(double type, const std::string& path_arg) {
    std::string path = path_arg.empty() ? Flag_GetSavePath(type) : path_arg;
    // An empty path skips this check so that it gets the message below about a file that does not
    // exist.
    if (!path.empty() && !bw::read_allowed(path)) {
        Console_OutputLine("Refused to load flag type " + decimal(type) + " from \"" + path +
                           "\": it lies outside the game's folders!");
        return 0;
    }
    if (path.empty() || !bw::path_exists(path)) {
        Console_OutputLine("Attempted to load flag type " + decimal(type) + " from non-existing file \"" + path + "\"!");
        return 0;
    }
    bw::text_reader in(path, bw::kSaveFileLimit);
    if (!in.is_open()) {
        Save_ReportRefused(path, in.why());
        return 0;
    }
    std::string line;
    // Only the first line is used, matching the single line a save holds.
    in.read_line(line);
    if (!Flag_SetRaw(type, line)) {
        // Read as far as it goes: the whole values before the fault replace those held, the
        // others stay as they were.
        size_t read = 0;
        // Merges slot by slot, unlike a good load, which replaces the type. If the line breaks off
        // after three whole values, those three are taken over and other held slots keep theirs.
        for (auto& [k, v] : bw::map_prefix_from_string(line)) {
            store()[type_key(type)][k] = std::move(v);
            ++read;
        }
        cap_name(type);
        Console_OutputLine("Flag file \"" + path + "\" is damaged; " + std::to_string(read) +
                           " values were read from it, the rest of flag type " + decimal(type) + " was left as it was!");
        Save_ReportDamaged(path);
        // Answers 0 even though some values may have been taken over, so a caller must not read 0
        // as "nothing changed".
        return 0;
    }
    cap_name(type);
    Console_OutputLine("Flag loaded from \"" + path + "\".");
    return 1;
}

int Flag_Uninit() {
    if (_flag) {
        while (!_flag->empty()) _flag->erase(_flag->begin());
        // Flag_Get answers defaults from here on, until a later Flag_Set or Flag_Init creates the
        // store again.
        _flag.reset();
    }
    return 1;
}


// The typer sits under the flags; its yes/no answer lands in the temporary flag scripts read.
const bool kChoiceSinkInstalled =
    (ui_input::set_choice_sink([](int choice) { Flag_Set(FLAG_TYPE_TEMP, FLAG_TEMP_TEXT_TYPER_CHOICE, choice); }),
     true);

BW_SCRIPT(Flag_Init);
BW_SCRIPT(Flag_Custom);
BW_SCRIPT(Flag_Set);
BW_SCRIPT(Flag_Get);
BW_SCRIPT(Flag_Clear);
BW_SCRIPT(Flag_GetRaw);
BW_SCRIPT(Flag_SetRaw);
BW_SCRIPT(Flag_GetSavePath);
BW_SCRIPT(Flag_GetSaveSlot);
BW_SCRIPT(Flag_SetSaveSlot);
BW_SCRIPT(Flag_Save);
BW_SCRIPT(Flag_Load);
BW_SCRIPT(Flag_Uninit);
