#include "core/world.h"

#include <cmath>

#include "core/demo.h"
#include "core/encounter.h"
#include "core/fight_globals.h"
#include "core/flag.h"
#include "core/game_settings.h"
#include "core/input_map.h"
#include "core/mobilekey.h"
#include "core/pause.h"
#include "core/screenshot.h"
#include "core/replay.h"
#include "core/replay_run.h"
#include "presentation/anim.h"
#include "presentation/bgm.h"
#include "presentation/closed_captions.h"
#include "presentation/console.h"
#include "presentation/dialog.h"
#include "presentation/lang.h"
#include "presentation/screen_services.h"
#include "runtime/api.h"
#include "runtime/assets.h"
#include "runtime/files.h"
#include "runtime/version.h"
#include "runtime/input_script.h"
#include "runtime/scripts.h"

BW_REGISTER(world, bw::Instance) {
    f.add("_time", &world::_time).add("_frame_skip", &world::_frame_skip).add("mbk", &world::mbk);
}
BW_REGISTER(block, bw::Instance) { f.add("block_enabled", &block::block_enabled); }

void world::on_create() { persistent = true; }

void world::on_game_start() {
    // A restart ends any practice run: nothing of it survives but what was written.
    Practice_SetActive(false);
    ReplayRun_Reset();
    Anim_Init();

    Console_Init();
    Console_SetStatusNumber(3);
    Console_SetStatusRatio(0, 2.0 / 11.0);
    Console_SetStatusRatio(1, 8.0 / 11.0);
    Console_SetStatusRatio(2, 1);

    Input_Init();
    Input_Bind(INPUT_CONFIRM, INPUT_TYPE_KEYBOARD, 0, bw::vk::enter);
    Input_Bind(INPUT_CONFIRM, INPUT_TYPE_KEYBOARD, 0, 'Z');
    Input_Bind(INPUT_CANCEL, INPUT_TYPE_KEYBOARD, 0, bw::vk::shift);
    Input_Bind(INPUT_CANCEL, INPUT_TYPE_KEYBOARD, 0, 'X');
    Input_Bind(INPUT_MENU, INPUT_TYPE_KEYBOARD, 0, bw::vk::control);
    Input_Bind(INPUT_MENU, INPUT_TYPE_KEYBOARD, 0, 'C');
    Input_Bind(INPUT_UP, INPUT_TYPE_KEYBOARD, 0, bw::vk::up);
    Input_Bind(INPUT_DOWN, INPUT_TYPE_KEYBOARD, 0, bw::vk::down);
    Input_Bind(INPUT_LEFT, INPUT_TYPE_KEYBOARD, 0, bw::vk::left);
    Input_Bind(INPUT_RIGHT, INPUT_TYPE_KEYBOARD, 0, bw::vk::right);
    // The first gamepad plays too; bound after the keys, so it decides only while it is in use.
    Input_Bind(INPUT_CONFIRM, INPUT_TYPE_GAMEPAD, 0, bw::kPadA);
    Input_Bind(INPUT_CANCEL, INPUT_TYPE_GAMEPAD, 0, bw::kPadB);
    Input_Bind(INPUT_MENU, INPUT_TYPE_GAMEPAD, 0, bw::kPadY);
    Input_Bind(INPUT_UP, INPUT_TYPE_GAMEPAD, 0, bw::kPadDpadUp);
    Input_Bind(INPUT_DOWN, INPUT_TYPE_GAMEPAD, 0, bw::kPadDpadDown);
    Input_Bind(INPUT_LEFT, INPUT_TYPE_GAMEPAD, 0, bw::kPadDpadLeft);
    Input_Bind(INPUT_RIGHT, INPUT_TYPE_GAMEPAD, 0, bw::kPadDpadRight);
    // The player's own controls, volumes and window replace the defaults they changed.
    Settings_ApplyAll();

    Lang_Init();
    Lang_LoadList();
    // The language the player chose, else the first listed.
    const int lang = Settings_LanguageIndex();
    Lang_LoadString(lang);
    Lang_LoadSprite(lang);
    Lang_LoadFont(lang);

    Flag_Init();
    Encounter_Init();
    BGM_Init();
    Dialog_Init();
    Demo_Init();

    for (bw::Instance* s : {static_cast<bw::Instance*>(bw::instance_create<camera>(0, 0, 0)),
                            static_cast<bw::Instance*>(bw::instance_create<fader>(0, 0, 0)),
                            static_cast<bw::Instance*>(bw::instance_create<border>(0, 0, 0)),
                            static_cast<bw::Instance*>(bw::instance_create<closed_captions>(0, 0, 0))})
        if (s) s->persistent = true;
    Settings_ApplyWindow();  // now that the border service exists

    // The camera presents the frame itself.
    bw::rt().set_present_image(nullptr);

    Console_OutputLine("Bramblewick - a small tale of a grey-walled city, told in one long duel, by the Bramblewick team");
    Console_OutputLine("Bramblewick Engine - a toolkit for such tales, by the Bramblewick team");
    Console_OutputLine(std::string("Engine Version: v") + bw::version());
    Console_OutputLine("Game Name: Bramblewick Engine");
    Console_OutputLine("Game Author: bramblewick-team");
    Console_OutputLine(std::string("Game Version: ") + Replay_GameVersion());

    bw::rt().room_goto_next();
}

void world::on_step() {
    Anim_Step();
    BGM_Step();

    if (_time >= 60) {
        Flag_Set(FLAG_TYPE_STATIC, FLAG_STATIC_TIME, Flag_Get(FLAG_TYPE_STATIC, FLAG_STATIC_TIME).num() + 1);
        _time = 0;
    } else {
        _time += 1;
    }

    const double n = Game_GetFrameSkip();
    if (n > 0) {
        if (_frame_skip >= n) {
            bw::rt().set_draw_enabled(true);
            _frame_skip = 0;
        } else {
            _frame_skip += 1;
            bw::rt().set_draw_enabled(false);
        }
    } else {
        bw::rt().set_draw_enabled(true);
    }

    // While the controls page waits for a key, every key is its candidate: no hot key acts.
    const bool hot = !Settings_Capturing();
    auto hot_pressed = [hot](int key) { return hot && bw::keyboard_check_pressed(key); };

    if (hot_pressed(bw::vk::f2)) {
        // A restart out of practice is not counted: practice leaves the counters alone.
        if (!Practice_IsActive()) {
            f2 += 1;
            Dravik_WriteCounters();  // on disk before the restart
        }
        bw::rt().game_restart();
    }

    if (hot_pressed(bw::vk::grave)) Console_SetVisible(!Console_IsVisible());

    const int r = bw::rt().room();
    const bw::RoomDef* def = bw::rt().room_def(r);
    // The status line is read only while the console shows; building it costs strings every frame.
    if (Console_IsVisible()) {
        Console_SetStatusText(0, "FPS: " + bw::format_number(std::round(bw::rt().fps_measured())));
        Console_SetStatusText(1, "Room: " + std::to_string(r) + "(" + (def ? def->name : "") + ")");
        Console_SetStatusText(2, "InstC: " + std::to_string(bw::rt().count_all()));
    }
    // The console's lines, recorded into a replay or played back from one; replays being saved.
    ReplayRun_ConsoleStep();
    Replay_Poll();

    // F11 too, and Alt+Enter, which the window hands in as F11.
    if ((hot_pressed(bw::vk::f4) && !bw::keyboard_check(bw::vk::alt) && !bw::keyboard_check(bw::vk::control) &&
         !bw::keyboard_check(bw::vk::shift)) ||
        hot_pressed(bw::vk::f11)) {
        bw::rt().fullscreen = !bw::rt().fullscreen;
        bw::rt().fullscreen_changed = true;
        Settings().fullscreen = bw::rt().fullscreen;
        Settings_Save();
    }

    // Holding Escape about a second ends the game. The end comes after this frame's handlers,
    // so a save written in this frame is complete. A shorter tap pauses.
    if (bw::keyboard_check_pressed(bw::vk::escape)) _escape_seen = true;
    const int escape_before = _escape_seen ? _escape_held : kEscapeQuitFrames;
    if (!bw::keyboard_check(bw::vk::escape)) _escape_seen = false;
    if (bw::keyboard_check(bw::vk::escape)) {
        // A page cannot close itself: there the hold goes back to the title instead of freezing.
#ifdef __EMSCRIPTEN__
        if (++_escape_held == kEscapeQuitFrames) bw::rt().game_restart();
#else
        if (++_escape_held == kEscapeQuitFrames) bw::rt().game_end();
#endif
    } else {
        _escape_held = 0;
    }
    if (hot && Pause_KeyAsked(escape_before, kEscapeQuitFrames)) Game_RequestPause();
    if (hot_pressed(bw::vk::f12)) Screenshot_Request();

    if (hot_pressed(bw::vk::backspace)) mbk += 1;
    if (mbk == 1) {
        // The overlay lives from one Backspace to the next, across rooms.
        if (Mobilekey* m = bw::instance_create<Mobilekey>(0, 0, depth - 1)) m->persistent = true;
        mbk = 2;
        CC_Add(Lang_GetString("caption.touch.on"));
    }
    if (mbk == 3) {
        bw::instance_destroy_all(bw::type_id<Mobilekey>());
        CC_Add(Lang_GetString("caption.touch.off"));
        mbk = 0;
    }
}

void world::on_draw_gui() { Settings_DrawSpeedMark(); }

void world::on_room_start() {
    const int r = bw::rt().room();
    Flag_Set(FLAG_TYPE_STATIC, FLAG_STATIC_ROOM, r);
    // A room kept for a battle is kept for one return only.
    bw::rt().set_room_persistent(r, false);
}

void world::on_game_end() {
    Anim_Uninit();
    Dialog_Uninit();
    Flag_Uninit();
    Encounter_Uninit();
    Lang_Uninit();
    Input_Uninit();
    Console_Uninit();
    Demo_Uninit();
}

double Object_GetBaseParent(double type) {
    const auto& reg = bw::TypeRegistry::get();
    const bw::ObjectType* t = reg.find(int(std::lround(type)));
    if (!t || t->parent == bw::kNone) return -1;
    while (t->parent != bw::kNone) t = reg.find(t->parent);
    return t->id;
}

int Object_IsFamily(double type_or_instance, int base) {
    int type = bw::kNone;
    if (!bw::whole_int(type_or_instance, type)) return 0;
    if (type >= bw::kFirstInstanceId) {
        const bw::Instance* i = bw::rt().find(type);
        if (!i) return 0;
        type = i->object_index;
    }
    if (!bw::TypeRegistry::get().find(type)) return 0;
    return type == base || int(Object_GetBaseParent(type)) == base ? 1 : 0;
}

int Game_SetFrameSkip(double amount) {
    if (amount < 0) return 0;
    Flag_Set(FLAG_TYPE_TEMP, FLAG_TEMP_FRAME_SKIP, amount);
    return 1;
}

double Game_GetFrameSkip() { return Flag_Get(FLAG_TYPE_TEMP, FLAG_TEMP_FRAME_SKIP).num(); }

BW_SCRIPT(Object_GetBaseParent);
BW_SCRIPT(Game_SetFrameSkip);
BW_SCRIPT(Game_GetFrameSkip);

// The number of an object type, sprite, sound or room by its name; -1 when nothing has it.
// The console needs it: bare words there are numbers or macros only.
double asset_get_index(const std::string& name) {
    if (const bw::ObjectType* t = bw::TypeRegistry::get().find(name)) return t->id;
    if (int s = bw::Assets::get().sprite_id(name); s >= 0) return s;
    if (int s = bw::rt().mixer().sound_id(name); s >= 0) return s;
    return bw::rt().room_find(name);
}
BW_SCRIPT(asset_get_index);
