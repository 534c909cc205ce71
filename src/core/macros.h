/*
 * Fixes the numbers by which game state is addressed: a flag is found by a FLAG_TYPE_ value
 * together with an index within that type. The index blocks below are grouped by the type they
 * belong to. Some static entries are the start of a range, so the entries after them must leave
 * room for it.
 */
#pragma once
// The framework's named constants. They carry no run-time code.

// ---- Macro_Engine ----
inline constexpr int noone = -4;
inline constexpr int GLOBAL_SCOPE = -5;

// ---- Macro_Flag ----
inline constexpr int FLAG_TYPE_STATIC = 0;
inline constexpr int FLAG_TYPE_DYNAMIC = 1;
inline constexpr int FLAG_TYPE_TEMP = 2;
inline constexpr int FLAG_TYPE_INFO = 3;
inline constexpr int FLAG_TYPE_SETTINGS = 4;
inline constexpr int FLAG_TYPE_DEMO = 5;

inline constexpr int FLAG_STATIC_NAME = 0;
inline constexpr int FLAG_STATIC_LV = 1;
inline constexpr int FLAG_STATIC_HP_MAX = 2;
inline constexpr int FLAG_STATIC_HP = 3;
inline constexpr int FLAG_STATIC_ATK = 4;
inline constexpr int FLAG_STATIC_ATK_ITEM = 5;
inline constexpr int FLAG_STATIC_DEF = 6;
inline constexpr int FLAG_STATIC_DEF_ITEM = 7;
inline constexpr int FLAG_STATIC_SPD = 8;
inline constexpr int FLAG_STATIC_SPD_ITEM = 9;
inline constexpr int FLAG_STATIC_INV = 10;
inline constexpr int FLAG_STATIC_INV_ITEM = 11;
inline constexpr int FLAG_STATIC_EXP = 12;
inline constexpr int FLAG_STATIC_GOLD = 13;
// The slots fill 14..21 and the weapon follows at 22, so a ninth slot would overwrite it.
inline constexpr int FLAG_STATIC_ITEM = 14;  // + 0..7
inline constexpr int FLAG_STATIC_ITEM_WEAPON = 22;
inline constexpr int FLAG_STATIC_ITEM_ARMOR = 23;
// Fills 24..31, directly below the fight object at 32.
inline constexpr int FLAG_STATIC_PHONE = 24;  // + 0..7
inline constexpr int FLAG_STATIC_FIGHT_OBJECT = 32;
inline constexpr int FLAG_STATIC_PLOT = 33;
inline constexpr int FLAG_STATIC_KILLS = 35;
inline constexpr int FLAG_STATIC_ROOM = 36;
inline constexpr int FLAG_STATIC_TIME = 37;
// Slot 3 of box 1 is 38 + 10 + 3 = 51. Being the highest static range here, it can extend upwards
// without meeting another.
inline constexpr int FLAG_STATIC_BOX = 38;  // + 10 * box + slot

// Indexes start over for each type: 2 is FLAG_TEMP_ENCOUNTER here and FLAG_INFO_TIME below, and
// only the type passed along tells them apart.
inline constexpr int FLAG_TEMP_SAVE_SLOT = 1;
inline constexpr int FLAG_TEMP_ENCOUNTER = 2;
inline constexpr int FLAG_TEMP_BATTLE_ROOM_RETURN = 3;
inline constexpr int FLAG_TEMP_GAMEOVER_SOUL_X = 4;
inline constexpr int FLAG_TEMP_GAMEOVER_SOUL_Y = 5;
inline constexpr int FLAG_TEMP_WARP_LANDMARK = 6;
inline constexpr int FLAG_TEMP_WARP_DIR = 7;
inline constexpr int FLAG_TEMP_TEXT_TYPER_CHOICE = 8;
inline constexpr int FLAG_TEMP_FRAME_SKIP = 9;

inline constexpr int FLAG_INFO_NAME = 0;
inline constexpr int FLAG_INFO_LV = 1;
inline constexpr int FLAG_INFO_TIME = 2;
inline constexpr int FLAG_INFO_ROOM = 3;

inline constexpr int FLAG_DEMO_DATA = 0;
