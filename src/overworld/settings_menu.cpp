/*
 * Runs a two-page settings screen: one page of values and one of key and gamepad bindings. Each
 * step sends input to the handler for the current page, or to the rebinding wait. A changed value
 * is stored in the shared settings, applied where needed, saved, and then shown by building the
 * page's text again. Text lives in separate typer instances whose ids this object keeps and must
 * drop, while the cursor, volume bars and rule are drawn directly every frame. Code that changes
 * what the text shows must therefore call rebuild.
 */
#include "overworld/settings_menu.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/game_settings.h"
#include "core/input_map.h"
#include "core/player.h"
#include "gfx/canvas.h"
#include "overworld/ui_common.h"
#include "presentation/glyph.h"
#include "presentation/lang.h"
#include "presentation/screen_services.h"
#include "presentation/typer.h"
#include "runtime/api.h"
#include "runtime/runtime.h"

BW_REGISTER(settings_menu, bw::Instance) {
    f.add("_page", &settings_menu::_page).add("_choice", &settings_menu::_choice);
    f.add("_choice_ctl", &settings_menu::_choice_ctl).add("_column", &settings_menu::_column);
    f.add("_waiting", &settings_menu::_waiting).add("_notice", &settings_menu::_notice);
}

namespace {

// Red sits in the low byte: 255 is pure red and 65535, or 0x00FFFF, is red plus green.
constexpr double kWhite = 16777215, kYellow = 65535, kGreyLight = 12632256, kGrey = 8421504, kRed = 255;

constexpr double kMainTop = SETTINGS_MAIN_TOP, kMainPitch = SETTINGS_MAIN_PITCH, kLabelX = SETTINGS_LABEL_X,
                 kValueX = SETTINGS_VALUE_X;
constexpr double kCtlTop = SETTINGS_CTL_TOP, kCtlPitch = SETTINGS_CTL_PITCH, kCtlLabelX = SETTINGS_CTL_LABEL_X,
                 kKeyX = SETTINGS_KEY_X, kPadX = SETTINGS_PAD_X;
constexpr double kNoticeY = 428, kHintY = SETTINGS_HINT_Y;
// The heart's drop below a row's top: its middle on the middle of the row's letters and wide glyphs.
constexpr double kCursorDrop = 16;
constexpr double kHintWideDrop = 3;

// Indexed by the SETTINGS_ROW_ constants, so the order here must follow them.
constexpr std::array<const char*, SETTINGS_ROWS> kMainKeys = {
    "settings.language", "settings.music", "settings.sound",      "settings.fullscreen",
    "settings.scale",    "settings.scaling", "settings.controls", "settings.bone_marks",
    "settings.calm_effects", "settings.speed", "settings.back"};
constexpr std::array<const char*, 3> kScalingKeys = {"settings.scaling.sharp", "settings.scaling.fill",
                                                     "settings.scaling.smooth"};
// Maps a row of the controls page to an input id. The label table below is indexed by that id, not
// by the row, so the two orders differ on purpose.
constexpr std::array<int, 7> kCtlInputs = {INPUT_CONFIRM, INPUT_CANCEL, INPUT_MENU, INPUT_UP,
                                           INPUT_DOWN,    INPUT_LEFT,   INPUT_RIGHT};
constexpr std::array<const char*, 7> kInputKeys = {"settings.input.up",    "settings.input.down",
                                                   "settings.input.left",  "settings.input.right",
                                                   "settings.input.confirm", "settings.input.cancel",
                                                   "settings.input.menu"};
constexpr std::array<int, 3> kSpeeds = {100, 80, 60};

std::string L(const char* key) { return Lang_GetString(key, key); }
std::string on_off(bool on) { return L(on ? "settings.on" : "settings.off"); }

bool pressed(int input) { return Input_IsPressed(input); }

// The window size means nothing in a browser page (the page sizes the picture): the row is left out
// there, and the rows below it move up.
#ifdef __EMSCRIPTEN__
bool row_shown(int row) { return row != SETTINGS_ROW_SCALE; }
#else
bool row_shown(int) { return true; }
#endif
// The screen position of a row, counting only the shown rows above it. With the scale row (4)
// hidden, row 5 lands in slot 4; with every row shown, slot and row are equal.
int slot_of(int row) {
    int slot = 0;
    for (int r = 0; r < row; ++r) slot += row_shown(r) ? 1 : 0;
    return slot;
}
// The inverse of slot_of. A hidden row has the same slot number as the row after it, so the
// row_shown test is what picks the visible one. Gives -1 when no row has that slot.
int row_at(int slot) {
    for (int r = 0; r < SETTINGS_ROWS; ++r)
        if (row_shown(r) && slot_of(r) == slot) return r;
    return -1;
}

// A row with a value the arrows change.
bool has_value(int row) { return row != SETTINGS_ROW_CONTROLS && row != SETTINGS_ROW_BACK; }
bool is_volume(int row) { return row == SETTINGS_ROW_MUSIC || row == SETTINGS_ROW_SOUND; }

std::string keys_text(const std::vector<int>& keys) {
    std::string out;
    for (int k : keys) out += (out.empty() ? "" : " ") + Settings_KeyName(k);
    return out;
}

// Ids are kept as doubles and looked up at each use; callers test the result before touching the
// typer.
text_typer* typer_at(double id) { return bw::as<text_typer>(bw::rt().find(int(id))); }

}  // namespace

namespace bw_settings_menu {

int input_of_row(int row) { return kCtlInputs[size_t(std::clamp(row, 0, 6))]; }

// Lists all borderless scales first, then the bordered ones. With a maximum of 3 without border
// and 2 with it, the list is 1, 2, 3, 1 framed, 2 framed; change() steps through it in this order.
std::vector<WindowChoice> window_choices() {
    int dw = 0, dh = 0;
    Settings_DisplaySize(dw, dh);
    std::vector<WindowChoice> out;
    for (bool border : {false, true})
        for (int s = 1, n = Settings_MaxScale(dw, dh, border); s <= n; ++s) out.push_back({s, border});
    return out;
}

std::string value_text(int row) {
    const GameSettings& s = Settings();
    switch (row) {
    case SETTINGS_ROW_LANGUAGE: {
        const int id = Settings_LanguageIndex();
        return Lang_GetInfo(id, "name", Lang_GetName(id));
    }
    case SETTINGS_ROW_MUSIC: return std::to_string(s.music) + "%";
    case SETTINGS_ROW_SOUND: return std::to_string(s.sound) + "%";
    case SETTINGS_ROW_FULLSCREEN: return on_off(s.fullscreen);
    case SETTINGS_ROW_SCALE: return std::to_string(s.scale) + "x" + (s.border ? " " + L("settings.scale.framed") : "");
    // The clamp keeps a stored number outside 0..2 from reading past the table.
    case SETTINGS_ROW_SCALING: return L(kScalingKeys[size_t(std::clamp(s.scaling, 0, 2))]);
    case SETTINGS_ROW_BONE_MARKS: return on_off(s.bone_marks);
    case SETTINGS_ROW_CALM: return on_off(s.calm_effects);
    case SETTINGS_ROW_SPEED: return std::to_string(s.speed) + "%";
    default: return "";
    }
}

}  // namespace bw_settings_menu

void settings_menu::on_create() {
    depth = -100;
    // Where the pointer already is is no choice: the first row holds until the mouse moves.
    _mouse_x = bw::mouse_x();
    _mouse_y = bw::mouse_y();
    rebuild();
}

// Capturing is switched off here too, because the screen can go away in the middle of a wait and
// on_step would no longer clear it.
void settings_menu::on_cleanup() {
    Settings_SetCapturing(false);
    for (double& t : _texts) bw_ui::drop(t);
    _texts.clear();
}

// Creates one typer, colours it and sends it the NOW event before returning, since rebuild reads
// the finished width straight away to place what follows. The id goes into _texts, which rebuild
// and on_cleanup use to drop it.
double settings_menu::text(double x, double y, const std::string& markup, double colour) {
    const double id = bw_ui::typer(x, y, markup);
    if (text_typer* t = typer_at(id)) {
        t->override_color_text_enabled = 1;
        t->override_color_text.fill(colour);
        t->on_user(TEXT_TYPER_EVENT_TYPE_NOW);
    }
    _texts.push_back(id);
    return id;
}

// Throws away every typer and builds the current page from the fields and settings. Nothing is
// patched in place, so ids from before the call must not be used after it.
void settings_menu::rebuild() {
    for (double& t : _texts) bw_ui::drop(t);
    _texts.clear();
    const GameSettings& s = Settings();
    const bool main = _page == SETTINGS_PAGE_MAIN;

    // The page title, centred.
    const double title = text(0, SETTINGS_TITLE_Y, L(main ? "settings.title" : "settings.controls.title"), kWhite);
    // The width is known only once the text exists, so it is made at x 0 and then moved. A title
    // 200 px wide goes to 320 - 100 = 220; the follow event brings its letters along.
    if (text_typer* t = typer_at(title)) {
        t->x = std::round(320 - t->width / 2);
        t->on_user(TEXT_TYPER_EVENT_FOLLOW);
    }

    if (main) {
        for (int r = 0; r < SETTINGS_ROWS; ++r) {
            if (!row_shown(r)) continue;
            const double y = kMainTop + kMainPitch * slot_of(r);
            const bool sel = r == int(_choice);
            text(kLabelX, y, L(kMainKeys[size_t(r)]), sel ? kYellow : kWhite);
            if (!has_value(r)) continue;
            // Volumes show a bar (drawn) and their percentage after it.
            const double vx = kValueX + 32 + (is_volume(r) ? 128 : 0);
            // For volumes the text starts at 352 + 32 + 128 = 512, clear of the bar, whose last
            // cell ends at 500.
            const double v = text(vx, y, bw_settings_menu::value_text(r), sel ? kYellow : kWhite);
            if (!sel) continue;
            text(kValueX, y, "<", kYellow);
            // The right arrow depends on the measured width of the value, so it has to come after
            // it.
            if (text_typer* t = typer_at(v)) text(vx + t->width + 16, y, ">", kYellow);
        }
    } else {
        text(kKeyX, kCtlTop - 34, "{scale 1}" + L("settings.controls.keyboard"), _column == 0 ? kGreyLight : kGrey);
        text(kPadX, kCtlTop - 34, "{scale 1}" + L("settings.controls.pad"), _column == 1 ? kGreyLight : kGrey);
        for (int r = 0; r < SETTINGS_CTL_ROWS; ++r) {
            const double y = kCtlTop + kCtlPitch * r;
            const bool sel = r == int(_choice_ctl);
            if (r >= SETTINGS_CTL_DEFAULTS) {
                text(kCtlLabelX, y, L(r == SETTINGS_CTL_DEFAULTS ? "settings.controls.defaults" : "settings.back"),
                     sel ? kYellow : kWhite);
                continue;
            }
            const int input = bw_settings_menu::input_of_row(r);
            text(kCtlLabelX, y, L(kInputKeys[size_t(input)]), sel ? kYellow : kWhite);
            // Only the selected cell of the column being rebound shows dots; the other device's
            // binding stays readable.
            const bool wait_key = sel && _waiting > 0 && _column == 0, wait_pad = sel && _waiting > 0 && _column == 1;
            text(kKeyX, y, wait_key ? "..." : keys_text(s.keys[size_t(input)]),
                 sel && _column == 0 ? kYellow : kWhite);
            text(kPadX, y, wait_pad ? "..." : Settings_PadName(s.pad[size_t(input)]),
                 sel && _column == 1 ? kYellow : kWhite);
        }
    }

    if (!_notice.empty()) text(kLabelX - 32, kNoticeY, "{scale 1}" + _notice, _notice_bad ? kRed : kGreyLight);
    // The hint names the keys the player has now, whatever they were rebound to.
    _hint_pad = Input_HintsForPad() ? 1 : 0;
    const std::string confirm = Input_HintName(INPUT_CONFIRM, true), cancel = Input_HintName(INPUT_CANCEL, true);
    const std::string hint = _waiting > 0 ? L("settings.hint.wait")
                                          : "[" + confirm + "] " + L("settings.hint.select") + "   [" + cancel + "] " +
                                                L("settings.hint.back") + "   " + L("settings.hint.change");
    // Below, a first byte of 0x80 or more marks a glyph outside ASCII in UTF-8. The cast matters:
    // where char is signed, such a byte would be negative and fail the test.
    const double h = text(0, kHintY, "{scale 1}" + hint, kGrey);
    if (text_typer* t = typer_at(h)) {
        // At this size the wide glyphs' ink sits 3 px above the bracketed keys' ink: lower them
        // onto the same middle.
        for (int id : t->_list_inst)
            if (text_single* g = bw::as<text_single>(bw::rt().find(id)))
                if (!g->text.empty() && static_cast<unsigned char>(g->text[0]) >= 0x80) g->y += kHintWideDrop;
        t->x = std::round(320 - t->width / 2);
        t->on_user(TEXT_TYPER_EVENT_FOLLOW);
    }
}

// Only stores the message and restarts its 150-step countdown, which on_step runs down. The caller
// has to rebuild for it to appear.
void settings_menu::notice(const std::string& text, bool bad) {
    _notice = text;
    _notice_bad = bad ? 1 : 0;
    _notice_time = 150;
}

void settings_menu::leave() {
    bw_ui::sound("snd_menu_confirm");
    const int r = bw::rt().room_find("room_menu");
    if (r >= 0) bw::rt().room_goto(r);
}

// Steps one setting, then saves, plays a sound and rebuilds. A volume already at its limit and
// rows without a value return early and do none of that. On/off rows flip whatever the sign of
// `dir`.
void settings_menu::change(int row, int dir) {
    GameSettings& s = Settings();
    switch (row) {
    case SETTINGS_ROW_LANGUAGE: {
        const int n = std::max(1, Lang_GetNumber());
        // The remainder of a negative number is negative in C++, so n is added before the second
        // one: with 3 languages, going left from 0 gives -1, then 2. The max avoids dividing by
        // zero when no language is listed.
        const int id = ((Settings_LanguageIndex() + dir) % n + n) % n;
        // The language is stored by name, not by its place in the list, and applied before the
        // rebuild so that the new text is already in it.
        s.language = Lang_GetName(id);
        Settings_ApplyLanguage();
        break;
    }
    case SETTINGS_ROW_MUSIC:
    case SETTINGS_ROW_SOUND: {
        int& v = row == SETTINGS_ROW_MUSIC ? s.music : s.sound;
        const int nv = std::clamp(v + 10 * dir, 0, 100);  // dir may be several steps (a click on the bar)
        if (nv == v) return;
        v = nv;
        Settings_ApplyAudio();
        break;
    }
    case SETTINGS_ROW_FULLSCREEN:
        s.fullscreen = !s.fullscreen;
        Settings_ApplyWindow();
        break;
    case SETTINGS_ROW_SCALE: {
        const auto choices = bw_settings_menu::window_choices();
        // If the current scale and border are not in the list, stepping starts from its first
        // entry.
        int at = 0;
        for (size_t i = 0; i < choices.size(); ++i)
            if (choices[i].scale == s.scale && choices[i].border == s.border) at = int(i);
        const int n = int(choices.size());
        const auto& c = choices[size_t(((at + dir) % n + n) % n)];
        s.scale = c.scale;
        s.border = c.border;
        Settings_ApplyWindow();
        break;
    }
    case SETTINGS_ROW_SCALING:
        // The window takes it on its next frame.
        s.scaling = ((s.scaling + dir) % 3 + 3) % 3;
        break;
    case SETTINGS_ROW_BONE_MARKS: s.bone_marks = !s.bone_marks; break;
    case SETTINGS_ROW_CALM: s.calm_effects = !s.calm_effects; break;
    case SETTINGS_ROW_SPEED: {
        // Unlike the language, speed stops at both ends: 100, 80, 60 and no further. A stored
        // speed that is not in the table counts as 100.
        int at = 0;
        for (size_t i = 0; i < kSpeeds.size(); ++i)
            if (kSpeeds[i] == s.speed) at = int(i);
        // Right slows the game down, as the list reads.
        s.speed = kSpeeds[size_t(std::clamp(at + dir, 0, int(kSpeeds.size()) - 1))];
        break;
    }
    default: return;
    }
    Settings_Save();
    // The sound row is heard at its new volume; the others tick like any menu.
    bw_ui::sound(row == SETTINGS_ROW_SOUND ? "snd_select" : "snd_menu_switch");
    rebuild();
}

// What confirm, or a click on the label, does: back leaves, controls opens the other page at its
// first row and the keyboard column, and value rows step forward. Volumes ignore it.
void settings_menu::activate_main(int row) {
    if (row == SETTINGS_ROW_BACK) {
        leave();
    } else if (row == SETTINGS_ROW_CONTROLS) {
        bw_ui::sound("snd_menu_confirm");
        _page = SETTINGS_PAGE_CONTROLS;
        _choice_ctl = 0;
        _column = 0;
        _notice.clear();
        rebuild();
    } else if (row != SETTINGS_ROW_MUSIC && row != SETTINGS_ROW_SOUND) {
        change(row, 1);
    }
}

// Back and defaults are dealt with first, so whatever gets past them is an input row and starts a
// wait for its new key or button.
void settings_menu::activate_controls(int row, int column) {
    if (row == SETTINGS_CTL_BACK) {
        bw_ui::sound("snd_menu_confirm");
        _page = SETTINGS_PAGE_MAIN;
        _notice.clear();
        rebuild();
        return;
    }
    if (row == SETTINGS_CTL_DEFAULTS) {
        GameSettings& s = Settings();
        // Only the bindings go back to their defaults; volumes, window and the rest keep their
        // values.
        s.keys = Settings_Defaults().keys;
        s.pad = Settings_Defaults().pad;
        Settings_ApplyBindings(true);
        Settings_Save();
        bw_ui::sound("snd_menu_confirm");
        notice(L("settings.controls.restored"), false);
        rebuild();
        return;
    }
    _column = column;
    // Starts the wait. step_waiting counts up from 1, and bind later reads the input from
    // _choice_ctl, not from `row`.
    _waiting = 1;
    _notice.clear();
    bw_ui::sound("snd_menu_confirm");
    rebuild();
}

// Ends the wait whether or not the code is accepted, and the rebuild at the end replaces the dots.
// Only an accepted binding is applied and saved.
void settings_menu::bind(int code) {
    const int input = bw_settings_menu::input_of_row(int(_choice_ctl));
    GameSettings& s = Settings();
    const bool pad = _column == 1;
    _waiting = 0;
    if (pad ? Settings_BindPad(s, input, code) : Settings_BindKey(s, input, code)) {
        Settings_ApplyBindings(true);
        Settings_Save();
        bw_ui::sound("snd_menu_confirm");
        notice(L("settings.controls.bound"), false);
    } else {
        // A refusal has two causes. An owner of 0 or more is the input already using the code, and
        // its id picks the name to show; a negative one leads to the reserved message.
        const int owner = pad ? Settings_PadOwner(s, input, code) : Settings_KeyOwner(s, input, code);
        bw_ui::sound("snd_hurt");
        if (owner >= 0) notice(L("settings.controls.taken") + L(kInputKeys[size_t(owner)]), true);
        else notice(L("settings.controls.reserved"), true);
    }
    rebuild();
}

// Turns the mouse height into a position in the list, or -1 outside it. With top 60 and pitch 36,
// y 56 to 91 is 0 and y 92 starts 1. The check against top - 4 is needed because int() cuts toward
// zero and would count points just above the list as 0. On the first page the result is a slot,
// not a row.
int settings_menu::hovered_row(int rows, double top, double pitch) const {
    const double mx = bw::mouse_x(), my = bw::mouse_y();
    if (mx < 40 || mx > 620 || my < top - 4) return -1;
    const int r = int((my - top + 4) / pitch);
    return r < rows ? r : -1;
}

void settings_menu::step_waiting() {
    // The count is 1 on the frame of the press and 2 on the next step, which is still ignored;
    // from 3 on a press is taken. Escape is tested before that, so it cancels at once and cannot
    // be bound here.
    _waiting += 1;
    const bw::InputState& in = bw::rt().input();
    // Escape keeps the old binding; so does waiting too long.
    if (bw::keyboard_check_pressed(bw::vk::escape) || _waiting > SETTINGS_WAIT_FRAMES) {
        _waiting = 0;
        notice(L("settings.controls.kept"), false);
        rebuild();
        return;
    }
    // The press that started the wait is not the new key: only frames after it count.
    if (_waiting <= 2) return;
    // Only the device of the chosen column is read. If several go down in one frame the lowest
    // code wins, and the return stops the scan because bind has ended the wait.
    if (_column == 0) {
        for (int k = 1; k < bw::kKeyCount; ++k)
            if (in.key[size_t(k)].pressed) { bind(k); return; }
    } else {
        for (int b = 0; b < bw::kPadButtons; ++b)
            if (in.pad[0].button[size_t(b)].pressed) { bind(b); return; }
    }
}

bool settings_menu::move_row(double& choice, int rows) {
    const int dir = pressed(INPUT_DOWN) ? 1 : pressed(INPUT_UP) ? -1 : 0;
    if (dir == 0) return false;
    // Adding `rows` keeps the remainder from going negative: up from 0 of 11 gives 10. On the
    // first page the loop steps again over a hidden row, so down from 3 lands on 5 when 4 is left
    // out.
    do choice = (int(choice) + dir + rows) % rows;  // the list wraps round
    while (rows == SETTINGS_ROWS && _page == SETTINGS_PAGE_MAIN && !row_shown(int(choice)));
    bw_ui::sound("snd_menu_switch");
    rebuild();
    return true;
}

void settings_menu::step_main() {
    const int row = int(_choice);
    // The pointer takes the selection only when it has moved; otherwise a mouse lying on a row
    // would undo every arrow key press.
    const bool moved = bw::mouse_x() != _mouse_x || bw::mouse_y() != _mouse_y;
    const int slot = hovered_row(SETTINGS_ROWS, kMainTop, kMainPitch);
    const int hover = slot < 0 ? -1 : row_at(slot);
    if (moved && hover >= 0 && hover != row) {
        _choice = hover;
        rebuild();
    }
    if (bw::rt().input().mouse[0].pressed && hover >= 0) {
        _choice = hover;
        const double mx = bw::mouse_x();
        // The bar has to be tested first, because the plain test against kValueX further down
        // would also match it.
        if (is_volume(hover) && mx >= kValueX + 32 && mx < kValueX + 152) {
            // A cell of the bar sets the volume to it.
            int& v = hover == SETTINGS_ROW_MUSIC ? Settings().music : Settings().sound;
            // Cells are 12 px apart from x 384, so a click at 420 gives cell 3 + 1 = 4, or 40%.
            // From 70% that is a change of -3 steps. The bar's lowest value is 10%; the arrows
            // reach 0.
            const int want = std::clamp(int((mx - kValueX - 32) / 12) + 1, 1, 10) * 10;
            if (want != v) change(hover, (want - v) / 10);
        } else if (has_value(hover) && mx >= kValueX - 4 && mx < kValueX + 28) {
            // The zone of the left arrow, x 348 to 380 around the "<" at 352. Further right,
            // outside a bar, a click steps forward.
            change(hover, -1);
        } else if (has_value(hover) && mx >= kValueX) {
            change(hover, 1);
        } else {
            activate_main(hover);
        }
        // A click uses up the step, so a key pressed in the same frame does not act as well.
        return;
    }
    if (move_row(_choice, SETTINGS_ROWS)) return;
    if (pressed(INPUT_RIGHT)) {
        change(row, 1);
    } else if (pressed(INPUT_LEFT)) {
        change(row, -1);
    } else if (pressed(INPUT_CONFIRM)) {
        activate_main(row);
    } else if (pressed(INPUT_CANCEL)) {
        leave();
    }
}

void settings_menu::step_controls() {
    const int row = int(_choice_ctl);
    const bool moved = bw::mouse_x() != _mouse_x || bw::mouse_y() != _mouse_y;
    const int hover = hovered_row(SETTINGS_CTL_ROWS, kCtlTop, kCtlPitch);
    // The columns split at x 440, a little left of the gamepad column's text at 456.
    const int hover_col = bw::mouse_x() >= kPadX - 16 ? 1 : 0;
    // The last two rows have no columns, so moving sideways on them neither rebuilds nor changes
    // the column.
    if (moved && hover >= 0 && (hover != row || (hover < SETTINGS_CTL_DEFAULTS && hover_col != _column))) {
        _choice_ctl = hover;
        if (hover < SETTINGS_CTL_DEFAULTS) _column = hover_col;
        rebuild();
    }
    if (bw::rt().input().mouse[0].pressed && hover >= 0) {
        _choice_ctl = hover;
        activate_controls(hover, hover_col);
        return;
    }
    if (move_row(_choice_ctl, SETTINGS_CTL_ROWS)) return;
    if (pressed(INPUT_RIGHT) || pressed(INPUT_LEFT)) {
        // Right picks the gamepad and left the keyboard; there is no wrapping between the two.
        _column = pressed(INPUT_RIGHT) ? 1 : 0;
        bw_ui::sound("snd_menu_switch");
        rebuild();
    } else if (pressed(INPUT_CONFIRM)) {
        activate_controls(row, int(_column));
    } else if (pressed(INPUT_CANCEL)) {
        bw_ui::sound("snd_menu_confirm");
        _page = SETTINGS_PAGE_MAIN;
        _notice.clear();
        rebuild();
    }
}

void settings_menu::on_step() {
    // The countdown runs only while positive, so an expired notice is cleared and rebuilt once,
    // not on each step.
    if (_notice_time > 0 && --_notice_time == 0) {
        _notice.clear();
        rebuild();
    }
    if (_waiting == 0 && (Input_HintsForPad() ? 1 : 0) != _hint_pad) rebuild();  // the hint follows the device
    // Just one handler runs per step, so a page or wait begun in it gets its own input from the
    // next step on.
    if (_waiting > 0) step_waiting();
    else if (_page == SETTINGS_PAGE_MAIN) step_main();
    else step_controls();
    // Stored after the handlers, which compare the pointer with where it was a frame ago; stored
    // earlier, it would never seem to move.
    _mouse_x = bw::mouse_x();
    _mouse_y = bw::mouse_y();
    // While a key is awaited every key is a candidate: the controller's hot keys stand aside.
    Settings_SetCapturing(_waiting > 0);
}

void settings_menu::on_draw_gui() {
    bw::gfx::Canvas& c = bw::rt().canvas();
    if (_page == SETTINGS_PAGE_MAIN) {
        bw_ui::cursor(kLabelX - 34, kMainTop + kMainPitch * slot_of(int(_choice)) + kCursorDrop);
        // The two volume bars: ten cells, lit up to the volume.
        for (int row : {SETTINGS_ROW_MUSIC, SETTINGS_ROW_SOUND}) {
            const int v = row == SETTINGS_ROW_MUSIC ? Settings().music : Settings().sound;
            const double y = kMainTop + kMainPitch * slot_of(row) + 7;
            const bool sel = row == int(_choice);
            for (int k = 0; k < 10; ++k) {
                const double x = kValueX + 32 + 12 * k;
                // A cell lights once the volume covers it fully: at 70% the cells with k 0 to 6
                // are lit, since 7 * 10 <= 70. The 12 px spacing must match the division in
                // step_main.
                const bool lit = (k + 1) * 10 <= v;
                c.set_colour(lit ? (sel ? 0x00FFFF : 0xFFFFFF) : 0x404040);
                c.draw_rectangle(x, y, x + 8, y + 19);
            }
        }
        // Sets white again so that the bars' last colour does not carry over into later drawing on
        // the shared canvas.
        c.set_colour(0xFFFFFF);
    } else {
        const double x = _column == 0 ? kKeyX : kPadX;
        // On defaults and back the heart stands by the label, since those rows have no key or pad
        // cell.
        const double cx = _choice_ctl < SETTINGS_CTL_DEFAULTS ? x : kCtlLabelX;
        bw_ui::cursor(cx - SETTINGS_CURSOR_GAP, kCtlTop + kCtlPitch * _choice_ctl + kCursorDrop - 1);
        // A rule under the column heads.
        c.set_colour(0x404040);
        c.draw_rectangle(kCtlLabelX, kCtlTop - 12, 600, kCtlTop - 11);
        c.set_colour(0xFFFFFF);
    }
}
