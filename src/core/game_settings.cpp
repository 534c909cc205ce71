/*
 * Holds the player's settings in one shared object, reads and writes them as "key = value" text,
 * and hands them to the audio, input, language and window services. Loading is all or nothing: a
 * single bad line leaves the defaults in force and the file is moved aside. For volume, bindings,
 * language and window, a changed setting takes effect when the matching Apply function runs, and
 * it outlasts the run only after Settings_Save. The parser and the rebinding functions share the
 * same checks for reserved and doubly used keys. The key hints at the end read the live bindings,
 * not the settings object.
 */
#include "core/game_settings.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <cmath>
#include <sstream>

#include "core/input_map.h"
#include "core/save_file.h"
#include "gfx/canvas.h"
#include "presentation/console.h"
#include "presentation/lang.h"
#include "presentation/pixel_font.h"
#include "presentation/screen_services.h"
#include "presentation/typer.h"
#include "runtime/api.h"
#include "runtime/files.h"
#include "runtime/input_script.h"
#include "runtime/runtime.h"

namespace {

// The position is the input's number, so the order must follow the INPUT_* constants; the words
// are also the names used in the settings file.
constexpr std::array<const char*, SETTINGS_INPUTS> kInputKey = {"up", "down", "left", "right",
                                                                "confirm", "cancel", "menu"};

// Zero means the size has not been given yet; Settings_DisplaySize then supplies a stand-by size.
int display_w = 0, display_h = 0;
bool scale_unset = true;
bool player_driven = false;

void notice(const std::string& text) {
    std::fprintf(stderr, "bramblewick: %s\n", text.c_str());
    Console_OutputLine(text);
}

// Checked as a double before any conversion: NaN, infinities, 1e300 and 2^32 + 1 are refused.
bool whole(const std::string& tok, int lo, int hi, int& out) {
    double d = 0;
    // Written as a negated "inside" test because comparisons with NaN are false, so a NaN is
    // refused too. "12.5" fails the floor test. On failure out keeps its old value.
    if (!bw::text_to_real(tok, d) || !(d >= lo && d <= hi) || d != std::floor(d)) return false;
    out = int(d);
    return true;
}

// Blanks inside the text stay, and a string of nothing but blanks gives an empty one. Carriage
// returns are not trimmed here; the parser removes the one at a line's end itself.
std::string trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// Excludes 0, which the parser's 0..255 check on codes still lets through.
bool valid_key(int k) { return k > 0 && k < bw::kKeyCount && !Settings_KeyReserved(k); }

}  // namespace

// These defaults are also the parser's starting point, and no key or button may appear twice. A
// file that gives 'X' to confirm must therefore move cancel as well, since cancel still holds 'X'
// by default.
GameSettings::GameSettings() {
    keys[INPUT_CONFIRM] = {bw::vk::enter, 'Z'};
    keys[INPUT_CANCEL] = {bw::vk::shift, 'X'};
    keys[INPUT_MENU] = {bw::vk::control, 'C'};
    keys[INPUT_UP] = {bw::vk::up};
    keys[INPUT_DOWN] = {bw::vk::down};
    keys[INPUT_LEFT] = {bw::vk::left};
    keys[INPUT_RIGHT] = {bw::vk::right};
    pad[INPUT_CONFIRM] = bw::kPadA;
    pad[INPUT_CANCEL] = bw::kPadB;
    pad[INPUT_MENU] = bw::kPadY;
    pad[INPUT_UP] = bw::kPadDpadUp;
    pad[INPUT_DOWN] = bw::kPadDpadDown;
    pad[INPUT_LEFT] = bw::kPadDpadLeft;
    pad[INPUT_RIGHT] = bw::kPadDpadRight;
}

// Built on the first call, so it can also be used while other statics are being initialised.
GameSettings& Settings() {
    static GameSettings s;
    return s;
}

namespace {
// The screen services ask the setting itself each time, so a change shows on the next frame.
const bool calm_query_installed = (Screen_SetCalmQuery([] { return Settings().calm_effects; }), true);
}  // namespace

// A separate, read-only copy, which Settings_ApplyBindings compares with the current settings.
const GameSettings& Settings_Defaults() {
    static const GameSettings d;
    return d;
}

// Every line written here must be accepted by Settings_Parse, or the next start would treat the
// game's own file as damaged.
std::string Settings_Format(const GameSettings& s) {
    std::ostringstream o;
    o << "# Bramblewick settings, written by the game.\n";
    o << "language = " << s.language << "\n";
    o << "music = " << s.music << "\n";
    o << "sound = " << s.sound << "\n";
    o << "fullscreen = " << (s.fullscreen ? 1 : 0) << "\n";
    o << "scale = " << s.scale << "\n";
    o << "scaling = " << s.scaling << "\n";
    o << "border = " << (s.border ? 1 : 0) << "\n";
    o << "bone_marks = " << (s.bone_marks ? 1 : 0) << "\n";
    o << "calm_effects = " << (s.calm_effects ? 1 : 0) << "\n";
    o << "speed = " << s.speed << "\n";
    // The parser takes only 0 or 1 here, so a negative value, meaning undecided, is expressed by
    // leaving the line out.
    if (s.flash_notice_seen >= 0) o << "flash_notice_seen = " << s.flash_notice_seen << "\n";
    for (int i = 0; i < SETTINGS_INPUTS; ++i) {
        o << "key." << kInputKey[size_t(i)] << " =";
        for (int k : s.keys[size_t(i)]) o << " " << k;
        o << "\n";
    }
    for (int i = 0; i < SETTINGS_INPUTS; ++i) o << "pad." << kInputKey[size_t(i)] << " = " << s.pad[size_t(i)] << "\n";
    return o.str();
}

// Works on a local copy that reaches out after the last check. On failure out is reset to the
// defaults and why gets the line number and the reason.
bool Settings_Parse(const std::string& text, GameSettings& out, std::string& why) {
    GameSettings s;
    // A byte-order mark, as some editors write one, is no part of the first line.
    std::istringstream in(text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? text.substr(3) : text);
    std::string line;
    int n = 0;
    auto fail = [&](const std::string& what) {
        why = "line " + std::to_string(n) + ": " + what;
        out = GameSettings{};
        return false;
    };
    while (std::getline(in, line)) {
        ++n;
        // getline stops at the line feed, so a file with Windows line ends still has a carriage
        // return here.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string t = trim(line);
        if (t.empty() || t[0] == '#') continue;
        // Splits at the first "=", so a value may itself contain one.
        const size_t eq = t.find('=');
        if (eq == std::string::npos) return fail("no \"=\"");
        const std::string key = trim(t.substr(0, eq)), val = trim(t.substr(eq + 1));
        int v = 0;
        if (key == "language") {
            // A folder name: no path of any kind, and no control characters (a stray "\r" would not
            // survive the next write).
            if (val.find_first_of("/\\") != std::string::npos || val == "." || val == ".." ||
                std::any_of(val.begin(), val.end(), [](char c) { return (unsigned char)c < 0x20 || c == 0x7F; }))
                return fail("bad language folder");
            s.language = val;
        } else if (key == "music" || key == "sound") {
            // The step test follows the range test: 70 passes, 75 and 110 are refused.
            if (!whole(val, 0, 100, v) || v % 10 != 0) return fail(key + " must be 0..100 in steps of 10");
            (key == "music" ? s.music : s.sound) = v;
        } else if (key == "fullscreen" || key == "bone_marks" || key == "border" || key == "calm_effects") {
            if (!whole(val, 0, 1, v)) return fail(key + " must be 0 or 1");
            (key == "fullscreen" ? s.fullscreen : key == "border" ? s.border : key == "calm_effects" ? s.calm_effects : s.bone_marks) = v == 1;
        } else if (key == "flash_notice_seen") {
            if (!whole(val, 0, 1, v)) return fail(key + " must be 0 or 1");
            s.flash_notice_seen = v;
        } else if (key == "scale") {
            if (!whole(val, 1, 16, v)) return fail("scale must be 1..16");
            // This is the wish as written; Settings_WindowScale limits it to what the display can
            // show.
            s.scale = v;
        } else if (key == "scaling") {
            if (!whole(val, 0, 2, v)) return fail("scaling must be 0, 1 or 2");
            s.scaling = v;
        } else if (key == "speed") {
            if (!whole(val, 0, 100, v) || (v != 100 && v != 80 && v != 60)) return fail("speed must be 100, 80 or 60");
            s.speed = v;
        } else if (key.rfind("key.", 0) == 0 || key.rfind("pad.", 0) == 0) {
            // Both prefixes are four characters long, so one substr serves "key." and "pad."
            // alike.
            const auto it = std::find(kInputKey.begin(), kInputKey.end(), key.substr(4));
            if (it == kInputKey.end()) return fail("unknown input \"" + key + "\"");
            const size_t input = size_t(it - kInputKey.begin());
            std::istringstream vs(val);
            std::string tok;
            std::vector<int> codes;
            // Reads codes separated by blanks until the value ends; an empty value leaves the list
            // empty and is refused below for keys and pad alike.
            while (vs >> tok) {
                if (!whole(tok, 0, 255, v)) return fail("bad code \"" + tok + "\"");
                codes.push_back(v);
            }
            if (key[0] == 'k') {
                if (codes.empty()) return fail(key + " has no key");
                for (int k : codes)
                    if (!valid_key(k)) return fail(key + " names a key no input may take");
                // The line replaces the input's whole key list, so default keys it does not repeat
                // are dropped.
                s.keys[input] = codes;
            } else {
                if (codes.size() != 1 || codes[0] >= bw::kPadButtons) return fail(key + " needs one pad button");
                s.pad[input] = codes[0];
            }
        } else {
            // An unknown name condemns the whole file, so a new setting has to be added here as
            // well as in Settings_Format.
            return fail("unknown setting \"" + key + "\"");
        }
    }
    // A file in which two inputs share a key would leave one of them unreachable.
    for (int i = 0; i < SETTINGS_INPUTS; ++i) {
        // Checked after every line has been read, so a file can swap the keys of two inputs
        // without its first line clashing with a default.
        for (int k : s.keys[size_t(i)])
            if (Settings_KeyOwner(s, i, k) >= 0) return fail("two inputs share key " + std::to_string(k));
        if (Settings_PadOwner(s, i, s.pad[size_t(i)]) >= 0)
            return fail("two inputs share pad button " + std::to_string(s.pad[size_t(i)]));
    }
    out = s;
    return true;
}

// A missing file counts as success with the defaults. False means a file was there but could not
// be used, and the player has been told.
bool Settings_Load() {
    Settings() = GameSettings{};
    scale_unset = true;
    // The work folder's file only: settings are the player's, never shipped beside the game.
    const std::string path = bw::resolve_write(SETTINGS_FILE);
    std::error_code ec;
    // symlink_status does not follow links, so a link whose target is missing counts as present
    // and goes on to the reader.
    if (path.empty() || std::filesystem::symlink_status(path, ec).type() == std::filesystem::file_type::not_found)
        return true;
    const std::string kept = ", the file is kept as " + std::string(SETTINGS_FILE) + ".damaged";
    std::string text, why;
    if (!bw::read_regular_file(path, text, bw::kSettingsFileLimit, &why)) {
        // A folder, device or FIFO is left where it is; a file too large to be settings is moved
        // aside, so that the next save starts clean without losing it.
        const bool regular = std::filesystem::is_regular_file(path, ec);
        if (regular) std::filesystem::rename(path, path + ".damaged", ec);
        // The message claims that the file was kept only when the rename went through.
        notice(std::string(SETTINGS_FILE) + " " + why + "; using the default settings" + (regular && !ec ? kept : ""));
        return false;
    }
    // Searches the raw text because a parsed object cannot tell a written scale from a default of
    // the same value. A "scaling =" line does not match, as that word does not contain "scale".
    scale_unset = text.find("scale =") == std::string::npos && text.find("scale=") == std::string::npos;
    if (Settings_Parse(text, Settings(), why)) return true;
    // Keep the damaged file for whoever wants to look at it; the next save starts clean.
    std::filesystem::rename(path, path + ".damaged", ec);
    notice(std::string(SETTINGS_FILE) + " is damaged (" + why + "); using the default settings" + (ec ? "" : kept));
    return false;
}

void Settings_SetPlayerDriven(bool on) { player_driven = on; }

// Three states: 0 shows the notice, 1 does not, and a negative value shows it only when a player
// is driving the game.
bool Settings_ShowFlashNotice() {
    const int seen = Settings().flash_notice_seen;
    return seen == 0 || (seen < 0 && player_driven);
}

// Saved at once, so the notice stays away on the next start even if nothing else is saved.
void Settings_FlashNoticeSeen() {
    Settings().flash_notice_seen = 1;
    Settings_Save();
}

bool Settings_Save() {
    if (bw::write_file_atomic(SETTINGS_FILE, Settings_Format(Settings()))) return true;
    // Told once a run in the game and on standard error, like every save that fails.
    Save_ReportWriteFailed(SETTINGS_FILE);
    return false;
}

void Settings_ApplyAudio() {
    bw::Runtime& r = bw::rt();
    // Headless runs show the two gains in their trace.
    r.add_trace_key("music_gain", [] { return bw::value(bw::rt().mixer().music_gain()); });
    r.add_trace_key("sound_gain", [] { return bw::value(bw::rt().mixer().sound_gain()); });
    bw::audio::Mixer& m = r.mixer();
    // The mixer takes gains, not percentages, so both settings pass through Settings_VolumeGain
    // first.
    m.set_music_gain(Settings_VolumeGain(Settings().music));
    m.set_sound_gain(Settings_VolumeGain(Settings().sound));
}

// Pass true when the live bindings may differ from the defaults although the settings do not, for
// instance after a reset; otherwise an input back at its defaults is skipped and keeps its old
// keys.
void Settings_ApplyBindings(bool all) {
    const GameSettings& s = Settings();
    const GameSettings& d = Settings_Defaults();
    for (int i = 0; i < SETTINGS_INPUTS; ++i) {
        // Both the keys and the pad button must match for an input to be skipped; if just the
        // button changed, its keys are bound anew as well.
        if (!all && s.keys[size_t(i)] == d.keys[size_t(i)] && s.pad[size_t(i)] == d.pad[size_t(i)]) continue;
        // The defaults are bound by the controller itself, in their own order; only changed inputs
        // are bound afresh, keys first so that the pad decides only while it is in use.
        Input_Unbind(i);
        for (int k : s.keys[size_t(i)]) Input_Bind(i, INPUT_TYPE_KEYBOARD, 0, k);
        Input_Bind(i, INPUT_TYPE_GAMEPAD, 0, s.pad[size_t(i)]);
    }
}

// An empty name or one Lang_GetID does not find falls back to language 0, so callers get an id
// they can load.
int Settings_LanguageIndex() {
    if (Settings().language.empty()) return 0;
    const int id = Lang_GetID(Settings().language);
    return id >= 0 ? id : 0;
}

int Settings_ApplyLanguage() {
    const int id = Settings_LanguageIndex();
    Lang_ClearString();
    Lang_LoadString(id);
    Lang_LoadSprite(id);
    Lang_LoadFont(id);
    return id;
}

void Settings_ApplyWindow() {
    bw::Runtime& r = bw::rt();
    // The change mark is raised only on a real difference, so applying the same settings twice
    // does not ask for another switch.
    if (r.fullscreen != Settings().fullscreen) {
        r.fullscreen = Settings().fullscreen;
        r.fullscreen_changed = true;
    }
    r.window_scale = Settings_WindowScale();
    // The border service exists only once the controller made it; it sets the layout's size.
    if (Border_IsEnabled() != (Settings().border ? 1 : 0)) Border_SetEnabled(Settings().border ? 1 : 0);
}

// Leaves the language out; Settings_ApplyLanguage has to be called separately.
void Settings_ApplyAll() {
    Settings_ApplyAudio();
    Settings_ApplyBindings();
    Settings_ApplyWindow();
}

// Every 10 percent below 100 takes off kVolumeStepDb decibels, and dividing by 20 turns decibels
// into an amplitude factor. 100 gives exactly 1, and 70 gives 10^(-3 * kVolumeStepDb / 20). Zero
// is handled apart, because the curve itself does not reach silence.
double Settings_VolumeGain(int percent) {
    if (percent <= 0) return 0;
    return std::pow(10.0, -kVolumeStepDb * (100 - std::min(percent, 100)) / 10.0 / 20.0);
}

// A game speed of 60 at the 80 setting gives 48 frames a second.
double Settings_FrameRate() { return bw::rt().game_speed() * Settings().speed / 100.0; }

// Integer division keeps whole multiples. On 1920x1080 without the border the limits are 3 across
// and 2 down, so 2 is the answer. A display smaller than one picture still gives 1.
int Settings_MaxScale(int dw, int dh, bool border) {
    const int w = border ? 960 : 640, h = border ? 540 : 480;
    return std::max(1, std::min(dw / w, dh / h));
}

// On 1920x1080 a stored scale of 5 gives 2. The setting itself is not changed, so a larger display
// later honours it again.
int Settings_WindowScale() {
    int dw = 0, dh = 0;
    Settings_DisplaySize(dw, dh);
    return std::clamp(Settings().scale, 1, Settings_MaxScale(dw, dh, Settings().border));
}

bool Settings_ScaleUnset() { return scale_unset; }

void Settings_SetDisplaySize(int w, int h) {
    display_w = w;
    display_h = h;
}

// Each dimension falls back by itself when it is not positive.
void Settings_DisplaySize(int& w, int& h) {
    w = display_w > 0 ? display_w : 1920;
    h = display_h > 0 ? display_h : 1080;
}

namespace {
bool capturing = false;
}
void Settings_SetCapturing(bool on) { capturing = on; }
bool Settings_Capturing() { return capturing; }

// valid_key asks this, so a reserved key is refused both in the settings file and by
// Settings_BindKey.
bool Settings_KeyReserved(int key) {
    // B is the battle's developer-mode key, read directly whatever the bindings say.
    return key == bw::vk::f2 || key == bw::vk::f4 || key == bw::vk::grave || key == bw::vk::backspace ||
           key == bw::vk::escape || key == 'B';
}

// Answers the first other input that holds the key, or -1. The input's own keys are skipped, so
// giving it a key it already has is no clash.
int Settings_KeyOwner(const GameSettings& s, int input, int key) {
    for (int i = 0; i < SETTINGS_INPUTS; ++i)
        if (i != input && std::find(s.keys[size_t(i)].begin(), s.keys[size_t(i)].end(), key) != s.keys[size_t(i)].end())
            return i;
    return -1;
}

int Settings_PadOwner(const GameSettings& s, int input, int button) {
    for (int i = 0; i < SETTINGS_INPUTS; ++i)
        if (i != input && s.pad[size_t(i)] == button) return i;
    return -1;
}

// Replaces the input's whole list with this one key: binding confirm to 'Q' drops both Enter and
// 'Z'. On refusal s is unchanged. The live bindings follow once Settings_ApplyBindings runs.
bool Settings_BindKey(GameSettings& s, int input, int key) {
    if (input < 0 || input >= SETTINGS_INPUTS || !valid_key(key) || Settings_KeyOwner(s, input, key) >= 0) return false;
    s.keys[size_t(input)] = {key};
    return true;
}

// An input has one pad button, so a button in use must first be freed by moving its owner
// elsewhere.
bool Settings_BindPad(GameSettings& s, int input, int button) {
    if (input < 0 || input >= SETTINGS_INPUTS || button < 0 || button >= bw::kPadButtons ||
        Settings_PadOwner(s, input, button) >= 0)
        return false;
    s.pad[size_t(input)] = button;
    return true;
}

// Ranges come first: 113 gives "F2" and 98 gives "NUM2"; a code without a name, such as 200, gives
// "#200". Input_HintName tells letters from named keys by the length of this text.
std::string Settings_KeyName(int key) {
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) return std::string(1, char(key));
    if (key >= 112 && key <= 123) return "F" + std::to_string(key - 111);
    if (key >= 96 && key <= 105) return "NUM" + std::to_string(key - 96);
    switch (key) {
    case bw::vk::enter: return "ENTER";
    case bw::vk::shift: return "SHIFT";
    case bw::vk::control: return "CTRL";
    case bw::vk::alt: return "ALT";
    case bw::vk::space: return "SPACE";
    case 9: return "TAB";
    case bw::vk::up: return "UP";
    case bw::vk::down: return "DOWN";
    case bw::vk::left: return "LEFT";
    case bw::vk::right: return "RIGHT";
    case 45: return "INS";
    case 46: return "DEL";
    case 36: return "HOME";
    case 35: return "END";
    case 33: return "PGUP";
    case 34: return "PGDN";
    case 186: return ";";
    case 187: return "=";
    case 188: return ",";
    case 189: return "-";
    case 190: return ".";
    case 191: return "/";
    case 219: return "[";
    case 220: return "\\";
    case 221: return "]";
    case 222: return "'";
    default: return "#" + std::to_string(key);
    }
}

std::string Settings_PadName(int button) {
    // Indexed by button number, so entries must not be reordered; button 21 is past the end and
    // gives "#21".
    static constexpr std::array<const char*, 21> kNames = {
        "A", "B", "X", "Y", "BACK", "GUIDE", "START", "L-STICK", "R-STICK", "LB", "RB",
        "D-UP", "D-DOWN", "D-LEFT", "D-RIGHT", "MISC", "P1", "P2", "P3", "P4", "TOUCH"};
    return button >= 0 && button < int(kNames.size()) ? kNames[size_t(button)] : "#" + std::to_string(button);
}

void Settings_DrawSpeedMark() {
    // Nothing is drawn at full speed, nor outside the battle room.
    if (Settings().speed >= 100) return;
    const bw::RoomDef* def = bw::rt().room_def(bw::rt().room());
    if (!def || def->name != "room_battle") return;
    bw::gfx::Font* f = PixelFont("font_small", 16);
    if (!f) return;
    bw::gfx::Canvas& c = bw::rt().canvas();
    const std::string text = std::to_string(Settings().speed) + "%";
    const uint32_t grey = 0x808080;
    c.set_halign(bw::gfx::HAlign::right);
    c.set_valign(bw::gfx::VAlign::top);
    c.draw_text_ext(*f, 634, 4, text, 1, 1, 0, grey, grey, grey, grey, 1);
    // Other drawing shares the canvas, so the horizontal alignment is put back.
    c.set_halign(bw::gfx::HAlign::left);
}

// ---- key hints -------------------------------------------------------------------------------

std::string Input_HintName(double input, bool first_only) {
    const bool pad = Input_HintsForPad();
    // One-character names go ahead of longer ones, each group in binding order. Confirm bound to
    // Enter and 'Z' reads "Z or ENTER", or just "Z" with first_only.
    std::vector<std::string> letters, named;
    for (const auto& [kind, button] : Input_Bindings(input)) {
        if (pad ? kind != INPUT_TYPE_GAMEPAD : kind != INPUT_TYPE_KEYBOARD) continue;
        const std::string n = pad ? Settings_PadName(button) : Settings_KeyName(button);
        (n.size() == 1 ? letters : named).push_back(n);
    }
    letters.insert(letters.end(), named.begin(), named.end());
    // Reached when the input has no binding for the device in use; it also keeps the resize below
    // from adding an empty name.
    if (letters.empty()) return "-";
    if (first_only) letters.resize(1);
    std::string out;
    for (const std::string& n : letters) out += (out.empty() ? "" : " or ") + n;
    return out;
}

bool Input_HintsForPad() { return bw::rt().input().pad_last; }

// Replaces "<confirm>" with all names of that input and "<confirm.1>" with the first alone, so
// "Press <confirm.1>" becomes "Press Z" under the default keys. With markup set, names pass
// through TextTyper_Plain before they are inserted.
std::string Input_FillHints(const std::string& text, bool markup) {
    static const std::pair<const char*, int> kTokens[] = {
        {"confirm", INPUT_CONFIRM}, {"cancel", INPUT_CANCEL}, {"menu", INPUT_MENU}, {"up", INPUT_UP},
        {"down", INPUT_DOWN},       {"left", INPUT_LEFT},     {"right", INPUT_RIGHT}};
    std::string out = text;
    for (const auto& [word, input] : kTokens)
        for (const bool one : {false, true}) {
            const std::string token = std::string("<") + word + (one ? ".1>" : ">");
            // Searches from the start after each replacement until no token is left, so a token
            // used several times is filled in everywhere.
            for (size_t at; (at = out.find(token)) != std::string::npos;)
                out.replace(at, token.size(),
                            markup ? TextTyper_Plain(Input_HintName(input, one)) : Input_HintName(input, one));
        }
    return out;
}
