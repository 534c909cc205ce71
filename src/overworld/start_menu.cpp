/*
 * Runs the start menu as one object whose _menu field picks the screen that is built, stepped and
 * drawn. Changing screen goes through go(), which stores the new screen and has rebuild() destroy
 * the old text objects and create new ones. Each step reads input, moves a cursor field and raises
 * a highlight hook that repaints the affected texts. Confirming a name leads to a white fade, and
 * the alarm set with it resets the flags, stores the name and enters the next room. The naming and
 * confirm screens share _naming_name, which is drawn directly on the canvas and not as a text
 * object.
 */
#include "overworld/start_menu.h"

#include <algorithm>

#include <array>
#include <cctype>
#include <cmath>
#include <memory>

#include "core/flag.h"
#include "core/input_map.h"
#include "core/macros.h"
#include "core/player.h"
#include "gfx/canvas.h"
#include "gfx/font.h"
#include "presentation/anim.h"
#include "presentation/console.h"
#include "presentation/glyph.h"
#include "presentation/lang.h"
#include "presentation/message_box.h"
#include "presentation/pixel_font.h"
#include "presentation/screen_services.h"
#include "presentation/typer.h"
#include "runtime/api.h"
#include "runtime/assets.h"
#include "runtime/files.h"
#include "runtime/random.h"
#include "runtime/named.h"

const bw::SpriteName kSprBgArea1("spr_bg_area_1");

// Pairs each listed field with a string name. The confirm screen's tweens address _confirm_name_x,
// _confirm_name_y and _confirm_name_scale by these same strings, so a renamed field has to change
// in both places.
BW_REGISTER(menu, bw::Instance) {
    f.add("_menu", &menu::_menu).add("_mode", &menu::_mode).add("_prefix", &menu::_prefix);
    f.add("_choice", &menu::_choice).add("_choice_naming", &menu::_choice_naming);
    f.add("_choice_naming_letter", &menu::_choice_naming_letter);
    f.add("_choice_naming_command", &menu::_choice_naming_command);
    f.add("_choice_confirm", &menu::_choice_confirm).add("_confirm_title", &menu::_confirm_title);
    f.add("_confirm_valid", &menu::_confirm_valid);
    f.add("_confirm_name_x", &menu::_confirm_name_x).add("_confirm_name_y", &menu::_confirm_name_y);
    f.add("_confirm_name_scale", &menu::_confirm_name_scale);
    f.add("_confirm_name_offset_x", &menu::_confirm_name_offset_x);
    f.add("_confirm_name_offset_y", &menu::_confirm_name_offset_y);
    f.add("_confirm_name_angle", &menu::_confirm_name_angle);
    f.add("_confirm_name_update", &menu::_confirm_name_update).add("_naming_name", &menu::_naming_name);
    f.add("_change_inst", &menu::_change_inst).add("_change_color", &menu::_change_color);
    f.add("_change_id", &menu::_change_id);
    f.add("_inst_instruction", &menu::_inst_instruction).add("_inst_begin", &menu::_inst_begin);
    f.add("_inst_settings", &menu::_inst_settings).add("_inst_name", &menu::_inst_name);
    f.add("_inst_lv", &menu::_inst_lv).add("_inst_time", &menu::_inst_time).add("_inst_room", &menu::_inst_room);
    f.add("_inst_continue", &menu::_inst_continue).add("_inst_reset", &menu::_inst_reset);
    f.add("_inst_naming_title", &menu::_inst_naming_title);
    f.add("_inst_naming_letters", &menu::_inst_naming_letters);
    f.add("_inst_naming_quit", &menu::_inst_naming_quit);
    f.add("_inst_naming_backspace", &menu::_inst_naming_backspace);
    f.add("_inst_naming_done", &menu::_inst_naming_done);
    f.add("_inst_confirm_title", &menu::_inst_confirm_title);
    f.add("_inst_confirm_yes", &menu::_inst_confirm_yes).add("_inst_confirm_no", &menu::_inst_confirm_no);
}

namespace {

// Colours keep red in the low byte: 65535 is 0x00FFFF, which is yellow only when read as blue,
// green, red from the top byte down.
constexpr double kWhite = 16777215, kYellow = 65535, kDarkGrey = 4210752;
constexpr uint32_t kGrey = 8421504;
// These numbers double as indices: highlight_naming() orders its command array this way, and the
// above and below tables in step_naming() have one entry per command in the same order.
constexpr int kCmdQuit = 0, kCmdBackspace = 1, kCmdDone = 2;

// One row per reserved identity. Several spellings can share a row and so share one title and one
// verdict.
struct ReservedRow {
    std::array<const char*, 3> names;  // unused places are null
    // Suffix of the title's language key, appended to "menu.confirm.title."; it may differ from
    // the spelling that is matched, as with brindl and brindle.
    const char* key;
    // False still shows the row's title on the confirm screen, but Yes is greyed out and cannot be
    // reached.
    bool allowed;
};

// Names are matched after lowering; the grid takes six letters, so longer names are listed as typed.
const std::array<ReservedRow, 12> kReserved = {{
    {{"vesk"}, "vesk", false},
    {{"belna"}, "belna", false},
    {{"thorn"}, "thorn", false},
    {{"rook"}, "rook", false},
    {{"hollow", "void", "empty"}, "hollow", false},
    {{"ember"}, "ember", false},
    {{"gale"}, "gale", false},
    {{"aster"}, "aster", true},
    {{"moss"}, "moss", true},
    {{"wick"}, "wick", true},
    {{"fennel"}, "fennel", true},
    {{"brindl"}, "brindle", true},
}};

bool pressed(int input) { return Input_IsPressed(input); }

// Handles are stored as doubles and cut to int for the lookup. Callers test the result, since a
// handle may name no live typer.
text_typer* typer_at(double id) { return bw::as<text_typer>(bw::rt().find(int(id))); }

// Takes the handle by reference so that it is reset along with the object; a field left holding
// the old id would keep pointing at a destroyed text.
void drop(double& inst) {
    if (bw::Instance* i = bw::rt().find(int(inst))) bw::instance_destroy(i);
    inst = bw::kNoone;
}

// Stores the colour on the typer as its override and also paints the glyphs that already exist, so
// both agree. The recolor hook, by contrast, touches just the glyphs.
void set_override(double id, double colour) {
    if (text_typer* t = typer_at(id)) {
        t->override_color_text_enabled = 1;
        t->override_color_text.fill(colour);
        for (int g : t->_list_inst)
            if (text_single* s = bw::as<text_single>(bw::rt().find(g))) s->color_text.fill(colour);
    }
}

bw::gfx::Font* caption_font() { return PixelFont("font_small", 16); }

// Two lookups: the language table gives a font key for menu text, and that key is then resolved to
// a loaded font. on_draw_gui() copes with a null result by drawing no name.
bw::gfx::Font* name_font() { return bw::Assets::get().font(Lang_GetFont(Lang_GetString("font.menu.0"))); }

std::string empty_name() { return Lang_GetString("ui.save.name.empty"); }

// An unknown room name gives a negative index and the call does nothing, leaving the player in the
// menu.
void go_room(const char* name) {
    const int r = bw::rt().room_find(name);
    if (r >= 0) bw::rt().room_goto(r);
}

}  // namespace

namespace bw_start_menu {

std::string format_time(double seconds) {
    // Checked as a double first: a saved time beyond what the line has room for (three digits of
    // minutes, as on the save screen) shows the largest.
    constexpr double kMax = 999.0 * 60 + 59;
    // Zero, negative and NaN inputs all fail the comparison and give 0. Clamping before the cast
    // keeps a huge double from overflowing the integer conversion. For example 65.9 floors to 65
    // and prints as 1:05, while anything above 59999 prints as 999:59.
    const long long t = seconds > 0 ? (long long)std::floor(std::min(seconds, kMax)) : 0;
    const long long m = t / 60, s = t % 60;
    return std::to_string(m) + ":" + (s < 10 ? "0" : "") + std::to_string(s);
}

// Lowers a copy of the name and compares it with each spelling in the table, skipping null places.
// "Void" matches the hollow row, giving the key menu.confirm.title.hollow and allowed false. The
// two output arguments are left untouched when nothing matches.
bool reserved(const std::string& name, std::string& title_key, bool& allowed) {
    std::string low = name;
    // The cast to unsigned char is required: tolower is undefined for negative values, which a
    // plain char can hold for bytes above 127.
    for (char& c : low) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const ReservedRow& row : kReserved)
        for (const char* n : row.names)
            if (n && low == n) {
                title_key = std::string("menu.confirm.title.") + row.key;
                allowed = row.allowed;
                return true;
            }
    return false;
}

// Indices 0 to 25 are capitals and 26 to 51 small letters, so 26 gives a and 47 gives v. The order
// must match MENU_LETTERS_MARKUP, because the same index picks the glyph to highlight.
char letter(int index) {
    if (index < 0 || index > 51) return '?';
    return index < 26 ? char('A' + index) : char('a' + index - 26);
}

std::string footer_text() {
    std::string out;
    // The newline goes in front of a line once there is text before it, so the result has no
    // trailing break that would lift the bottom-aligned caption.
    for (const std::string& line : Lang_GetList("menu.footer")) out += (out.empty() ? "" : "\n") + line;
    return out;
}

}  // namespace bw_start_menu

void menu::on_create() { rebuild(); }

// Puts the shared markup prefix before the text and returns the new object's id, which the caller
// keeps in an _inst_ field so that rebuild() can destroy it later.
double menu::make_text(double x, double y, const std::string& text) {
    text_typer* t = bw::instance_create<text_typer>(x, y, 0);
    t->text = _prefix + text;
    return t->id;
}

// on_user() takes just a hook number, so the arguments travel through the _change_ fields. A glyph
// of -1 paints the whole text; another value paints the one glyph at that index.
void menu::recolor(double inst, double colour, double glyph) {
    _change_inst = inst;
    _change_color = colour;
    _change_id = glyph;
    on_user(MENU_EVENT_RECOLOR);
}

// The screen must be stored before the hook runs, because rebuild() chooses what to create from
// _menu.
void menu::go(int screen) {
    _menu = screen;
    on_user(MENU_EVENT_REBUILD);
}

// Clears every text handle whichever screen was showing, then creates the texts of the current
// one. Cursor positions and the typed name are not reset here, so returning to the naming screen
// finds them as they were; the Yes/No choice is the exception.
void menu::rebuild() {
    _footer = bw_start_menu::footer_text();
    for (double* p : {&_inst_instruction, &_inst_begin, &_inst_settings, &_inst_practice, &_inst_name, &_inst_lv, &_inst_time,
                      &_inst_room, &_inst_continue, &_inst_reset, &_inst_naming_title, &_inst_naming_letters,
                      &_inst_naming_quit, &_inst_naming_backspace, &_inst_naming_done, &_inst_confirm_title,
                      &_inst_confirm_yes, &_inst_confirm_no})
        drop(*p);

    // The cases just note which highlight hook to run. It is raised at the end, after the typers
    // have made their glyphs, because recoloring finds nothing to paint before that.
    int highlight = -1;
    switch (int(_menu)) {
    case MENU_SCREEN_FIRST:
        // The presence of the info save file decides the layout: 0 is the first-run screen with
        // instructions, 1 the summary of the saved slot. It is checked again on each build of this
        // screen.
        _mode = bw::file_exists(Flag_GetSavePath(FLAG_TYPE_INFO)) ? 1 : 0;
        if (_mode == 0) {
            _inst_instruction = make_text(170, 40, Input_FillHints(Lang_GetString("menu.instruction"), true));
            // Remembers which device the instruction was written for; step_first() compares
            // against this to know when to rebuild.
            _hint_pad = Input_HintsForPad() ? 1 : 0;
            _inst_begin = make_text(170, 344, Lang_GetString("menu.begin"));
            _inst_settings = make_text(170, 384, Lang_GetString("menu.first.settings"));
            // Beside Settings, on the menu's own pitch: below it the credit lines would crowd it.
            _inst_practice = make_text(kFirstPracticeX, 384, Lang_GetString("menu.first.practice", "Practice"));
        } else {
            // The info flags must be loaded before the reads below, which fill the summary line.
            Flag_Load(FLAG_TYPE_INFO);
            const bw::value name = Flag_Get(FLAG_TYPE_INFO, FLAG_INFO_NAME, bw::value(""));
            // A stored name that is not a string, such as a number, counts as a name and is shown
            // as text. An empty string gets the placeholder.
            const bool has_name = name.is_string() ? !name.str().empty() : true;
            _inst_name = make_text(140, 124, has_name ? TextTyper_Value(name) : empty_name());
            _inst_lv = make_text(308, 124, "LV " + TextTyper_Value(Flag_Get(FLAG_TYPE_INFO, FLAG_INFO_LV, bw::value(""))));
            _inst_time = make_text(452, 124, bw_start_menu::format_time(Flag_Get(FLAG_TYPE_INFO, FLAG_INFO_TIME).num()));
            _inst_room = make_text(140, 160, Player_GetRoomName(Flag_Get(FLAG_TYPE_INFO, FLAG_INFO_ROOM, -1).num()));
            _inst_continue = make_text(170, 210, Lang_GetString("menu.continue"));
            _inst_reset = make_text(390, 210, Lang_GetString("menu.reset"));
            _inst_settings = make_text(264, 250, Lang_GetString("menu.settings"));
            _inst_practice = make_text(264, 290, Lang_GetString("practice.title", "Practice"));
        }
        highlight = MENU_EVENT_HIGHLIGHT_FIRST;
        break;
    case MENU_SCREEN_NAMING:
        _inst_naming_title = make_text(180, 60, Lang_GetString("menu.naming.title"));
        _inst_naming_letters = make_text(120, 152, MENU_LETTERS_MARKUP);
        _inst_naming_quit = make_text(120, 400, Lang_GetString("menu.naming.quit"));
        _inst_naming_backspace = make_text(240, 400, Lang_GetString("menu.naming.backspace"));
        _inst_naming_done = make_text(440, 400, Lang_GetString("menu.naming.done"));
        highlight = MENU_EVENT_HIGHLIGHT_NAMING;
        break;
    case MENU_SCREEN_CONFIRM:
        // A title of several lines grows upwards, clear of the name below it (32 px a line).
        _inst_confirm_title =
            make_text(180, 60 - 32 * double(std::count(_confirm_title.begin(), _confirm_title.end(), '&')), _confirm_title);
        _inst_confirm_no = make_text(146, 400, Lang_GetString("menu.confirm.no"));
        _inst_confirm_yes = make_text(460, 400, Lang_GetString("menu.confirm.yes"));
        // Start values equal to where the naming screen draws the name, at 280, 110 and scale 2,
        // so the name grows from its old place without a jump.
        _confirm_name_x = 280;
        _confirm_name_y = 110;
        _confirm_name_scale = 2;
        // Tweens left from an earlier visit are removed first; otherwise going back with No and
        // confirming again could leave two driving the same field.
        for (const char* f : {"_confirm_name_x", "_confirm_name_y", "_confirm_name_scale"}) Anim_Destroy(id, f);
        Anim_Create(id, "_confirm_name_x", ANIM_TWEEN_LINEAR, ANIM_EASE_IN, 280, -80, 270);
        Anim_Create(id, "_confirm_name_y", ANIM_TWEEN_LINEAR, ANIM_EASE_IN, 110, 120, 270);
        Anim_Create(id, "_confirm_name_scale", ANIM_TWEEN_LINEAR, ANIM_EASE_IN, 2, 5, 270);
        // Each visit starts on No, so a second press of confirm does not start a new game by
        // accident.
        _choice_confirm = 0;
        highlight = MENU_EVENT_HIGHLIGHT_CONFIRM;
        break;
    case MENU_SCREEN_FADE:
        // The fade and the alarm below use the same length of 240, so on_alarm() replaces the room
        // once the screen has turned white. If no fader exists the alarm still runs.
        if (fader* f = bw::instance_first<fader>()) {
            f->color = kWhite;
            Fader_Fade(f->alpha, 1, 240);
        }
        alarm[0] = 240;
        break;
    default:
        break;
    }

    // Glyphs exist only once a typer has processed its text; recoloring needs them now.
    bw::with_each<text_typer>([](text_typer* t) { t->on_user(TEXT_TYPER_EVENT_TYPE_NOW); });
    if (highlight >= 0) on_user(highlight);
}

void menu::on_user(int hook) {
    switch (hook) {
    case MENU_EVENT_REBUILD: rebuild(); break;
    case MENU_EVENT_RECOLOR:
        if (text_typer* t = typer_at(_change_inst))
            for (size_t i = 0; i < t->_list_inst.size(); ++i) {
                // With a glyph index set, the other glyphs are skipped. For the letter grid this
                // relies on entry i of the typer's list being letter i.
                if (_change_id != -1 && double(i) != _change_id) continue;
                if (text_single* g = bw::as<text_single>(bw::rt().find(t->_list_inst[i]))) g->color_text.fill(_change_color);
            }
        break;
    case MENU_EVENT_HIGHLIGHT_FIRST: highlight_first(); break;
    case MENU_EVENT_HIGHLIGHT_NAMING: highlight_naming(); break;
    case MENU_EVENT_LOOK_UP: look_up(); break;
    case MENU_EVENT_HIGHLIGHT_CONFIRM: highlight_confirm(); break;
    default: break;
    }
}

void menu::highlight_first() {
    if (_mode == 0) {
        recolor(_inst_begin, _choice == 0 ? kYellow : kWhite);
        recolor(_inst_settings, _choice == 1 ? kYellow : kWhite);
        recolor(_inst_practice, _choice == 2 ? kYellow : kWhite);
    } else {
        // The array order is the meaning of _choice on this layout: 0 Continue, 1 Reset, 2
        // Settings, 3 Practice. step_first() depends on the same numbers.
        const std::array<double, 4> items{_inst_continue, _inst_reset, _inst_settings, _inst_practice};
        for (size_t i = 0; i < items.size(); ++i) set_override(items[i], double(i) == _choice ? kYellow : kWhite);
    }
}

void menu::highlight_naming() {
    // Everything is whitened before one item is painted yellow, so the previous position need not
    // be known. Swapping the two steps would erase the highlight.
    for (double t : {_inst_naming_letters, _inst_naming_quit, _inst_naming_backspace, _inst_naming_done})
        recolor(t, kWhite);
    if (_choice_naming == 0) {
        recolor(_inst_naming_letters, kYellow, _choice_naming_letter);
    } else {
        const std::array<double, 3> cmds{_inst_naming_quit, _inst_naming_backspace, _inst_naming_done};
        if (_choice_naming_command >= 0 && _choice_naming_command <= 2)
            recolor(cmds[size_t(_choice_naming_command)], kYellow);
    }
}

void menu::highlight_confirm() {
    recolor(_inst_confirm_no, _choice_confirm == 0 ? kYellow : kWhite);
    // An invalid name is tested first, so Yes stays dark grey whatever the choice is.
    recolor(_inst_confirm_yes, _confirm_valid == 0 ? kDarkGrey : _choice_confirm == 1 ? kYellow : kWhite);
}

// Sets the title and validity for the typed name. It has to run before the confirm screen is
// built, since rebuild() copies _confirm_title into the text it creates.
void menu::look_up() {
    std::string key;
    bool allowed = true;
    if (bw_start_menu::reserved(_naming_name, key, allowed)) {
        _confirm_title = Lang_GetString(key);
        _confirm_valid = allowed ? 1 : 0;
    } else {
        _confirm_title = Lang_GetString("menu.confirm.title");
        _confirm_valid = 1;
    }
}

void menu::on_step() {
    switch (int(_menu)) {
    case MENU_SCREEN_FIRST: step_first(); break;
    case MENU_SCREEN_NAMING: step_naming(); break;
    case MENU_SCREEN_CONFIRM: step_confirm(); break;
    default: break;
    }
    if (_menu == MENU_SCREEN_CONFIRM || _menu == MENU_SCREEN_FADE) {
        // The flag flips on each step, so the name gets a new random offset and tilt of up to 1
        // either way on every second step. This goes on during the fade, where the name is still
        // drawn.
        if (_confirm_name_update != 0) {
            bw::random_generator& r = bw::rng();
            _confirm_name_offset_x = r.random_range(-1, 1);
            _confirm_name_offset_y = r.random_range(-1, 1);
            _confirm_name_angle = r.random_range(-1, 1);
        }
        _confirm_name_update = _confirm_name_update != 0 ? 0 : 1;
    }
}

void menu::step_first() {
    // The instruction names the keys of the device in hand; a button on the other one renames them.
    if (_mode == 0 && (Input_HintsForPad() ? 1 : 0) != _hint_pad) rebuild();
    if (_mode == 0) {
        // Begin Game above Settings, Practice right of Settings; up and down still walk the three in order.
        if (pressed(INPUT_DOWN)) {
            if (_choice < 2) { _choice += 1; on_user(MENU_EVENT_HIGHLIGHT_FIRST); }
        } else if (pressed(INPUT_UP)) {
            if (_choice > 0) { _choice -= 1; on_user(MENU_EVENT_HIGHLIGHT_FIRST); }
        } else if (pressed(INPUT_RIGHT)) {
            if (_choice == 1) { _choice = 2; on_user(MENU_EVENT_HIGHLIGHT_FIRST); }
        } else if (pressed(INPUT_LEFT)) {
            if (_choice == 2) { _choice = 1; on_user(MENU_EVENT_HIGHLIGHT_FIRST); }
        } else if (pressed(INPUT_CONFIRM)) {
            if (_choice == 0) go(MENU_SCREEN_NAMING);
            else if (_choice == 1) go_room("room_settings");
            else if (_choice == 2) go_room("room_practice");
        }
        return;
    }
    if (pressed(INPUT_LEFT)) {
        if (_choice == 1) { _choice = 0; on_user(MENU_EVENT_HIGHLIGHT_FIRST); }
    } else if (pressed(INPUT_RIGHT)) {
        if (_choice == 0) { _choice = 1; on_user(MENU_EVENT_HIGHLIGHT_FIRST); }
    } else if (pressed(INPUT_DOWN)) {
        // Continue and Reset share the top row, so down from either goes to Settings and then to
        // Practice. On the way back, up from Settings lands on Continue, even if the player came
        // from Reset.
        if (_choice < 3) { _choice = _choice < 2 ? 2 : 3; on_user(MENU_EVENT_HIGHLIGHT_FIRST); }
    } else if (pressed(INPUT_UP)) {
        if (_choice >= 2) { _choice = _choice == 3 ? 2 : 0; on_user(MENU_EVENT_HIGHLIGHT_FIRST); }
    } else if (pressed(INPUT_CONFIRM)) {
        if (_choice == 0) {
            // The save must be loaded before the room is read from the static flags.
            Player_Load(0);
            const double room = Flag_Get(FLAG_TYPE_STATIC, FLAG_STATIC_ROOM, -1).num();
            int r = -1;
            // The saved room is a double, so it has to be a whole number and name an existing room
            // before it is used. Failing that, a message box reports the value and the room does
            // not change.
            if (bw::whole_int(room, r) && bw::rt().room_exists(r))
                bw::rt().room_goto(r);
            else
                MessageBox_Show("ERROR:\nAttempt to goto an unexisting room " + TextTyper_Number(room));
        } else if (_choice == 1) {
            const bw::value name = Flag_Get(FLAG_TYPE_INFO, FLAG_INFO_NAME, bw::value(""));
            // Reset skips the naming screen and takes over the saved name: an empty string becomes
            // the placeholder and a non-string value is turned into text. The title is set
            // directly, without the reserved-name check in look_up().
            _naming_name = name.is_string() && !name.str().empty() ? name.str()
                           : name.is_string()                      ? empty_name()
                                                                   : name.to_string();
            _confirm_title = Lang_GetString("menu.confirm.title.reset");
            go(MENU_SCREEN_CONFIRM);
        } else if (_choice == 2) {
            go_room("room_settings");
        } else if (_choice == 3) {
            go_room("room_practice");
        }
    }
}

void menu::step_naming() {
    auto erase_last = [&] {
        // The guard matters because pop_back on an empty string is undefined.
        if (!_naming_name.empty()) _naming_name.pop_back();
    };
    int l = int(_choice_naming_letter);
    // Cursor is in the letter grid: rows of seven, with V to Z and v to z as short rows of five.
    // Left and right walk the index straight through, so right from G (6) goes to H (7).
    if (_choice_naming == 0) {
        auto to_command = [&](int c) {
            _choice_naming = 1;
            _choice_naming_command = c;
        };
        if (pressed(INPUT_RIGHT)) {
            if (l < 51) _choice_naming_letter = l + 1;
        } else if (pressed(INPUT_LEFT)) {
            if (l > 0) _choice_naming_letter = l - 1;
        } else if (pressed(INPUT_UP)) {
            // From the top row, up wraps to the command above that column. Leaving the small
            // letters, a to e (26 to 30) step back 5 onto V to Z, but f and g have no letter there
            // and step back 12 to T and U: 31 becomes 19.
            if (l <= 1) to_command(kCmdQuit);
            else if (l <= 4) to_command(kCmdBackspace);
            else if (l <= 6) to_command(kCmdDone);
            else if (l >= 26 && l <= 30) _choice_naming_letter = l - 5;
            else if (l >= 31 && l <= 32) _choice_naming_letter = l - 12;
            else _choice_naming_letter = l - 7;
        } else if (pressed(INPUT_DOWN)) {
            // Mirror image of the upward moves: T and U skip the short row to f and g. From the
            // bottom, t and u go to Done, v and w to Quit, and x to z to Backspace.
            if (l >= 21 && l <= 25) _choice_naming_letter = l + 5;
            else if (l >= 19 && l <= 20) _choice_naming_letter = l + 12;
            else if (l >= 45 && l <= 46) to_command(kCmdDone);
            else if (l >= 47 && l <= 48) to_command(kCmdQuit);
            else if (l >= 49) to_command(kCmdBackspace);
            else _choice_naming_letter = l + 7;
        } else if (pressed(INPUT_CONFIRM)) {
            if (_naming_name.size() < size_t(MENU_NAME_MAX)) _naming_name += bw_start_menu::letter(l);
        } else if (pressed(INPUT_CANCEL)) {
            erase_last();
        } else {
            // Without input the highlight hook is not raised, so the grid is not repainted on idle
            // steps.
            return;
        }
        on_user(MENU_EVENT_HIGHLIGHT_NAMING);
        return;
    }

    const int c = int(_choice_naming_command);
    if (pressed(INPUT_RIGHT)) {
        if (c < 2) { _choice_naming_command = c + 1; on_user(MENU_EVENT_HIGHLIGHT_NAMING); }
    } else if (pressed(INPUT_LEFT)) {
        if (c > 0) { _choice_naming_command = c - 1; on_user(MENU_EVENT_HIGHLIGHT_NAMING); }
    } else if (pressed(INPUT_UP) || pressed(INPUT_DOWN)) {
        const bool up = pressed(INPUT_UP);
        // Entry letters per command. Up enters the bottom of the grid at v, x or t (47, 49, 45);
        // down wraps to the top at A, C or F (0, 2, 5). Each lies in the column group that leads
        // back to the same command.
        static constexpr std::array<int, 3> above{47, 49, 45}, below{0, 2, 5};
        _choice_naming_letter = (up ? above : below)[size_t(std::clamp(c, 0, 2))];
        _choice_naming = 0;
        on_user(MENU_EVENT_HIGHLIGHT_NAMING);
    } else if (pressed(INPUT_CONFIRM)) {
        if (c == kCmdQuit) {
            go(MENU_SCREEN_FIRST);
        } else if (c == kCmdBackspace) {
            // No repaint is needed here, because on_draw_gui() draws _naming_name afresh on each
            // call.
            erase_last();
        } else if (c == kCmdDone && !_naming_name.empty()) {
            // Done with an empty name does nothing. Otherwise the lookup comes before the screen
            // change, so that the new screen is built with the right title and Yes colour.
            on_user(MENU_EVENT_LOOK_UP);
            go(MENU_SCREEN_CONFIRM);
        }
    } else if (pressed(INPUT_CANCEL)) {
        erase_last();
    }
}

void menu::step_confirm() {
    if (pressed(INPUT_LEFT)) {
        if (_choice_confirm > 0) { _choice_confirm = 0; on_user(MENU_EVENT_HIGHLIGHT_CONFIRM); }
    } else if (pressed(INPUT_RIGHT)) {
        // A refused name keeps the cursor on No, which leaves going back as the sole outcome of
        // confirm.
        if (_choice_confirm < 1 && _confirm_valid != 0) { _choice_confirm = 1; on_user(MENU_EVENT_HIGHLIGHT_CONFIRM); }
    } else if (pressed(INPUT_CONFIRM)) {
        // No returns to where the player came from: the naming screen on a first run, or the
        // summary when Reset was chosen.
        if (_choice_confirm == 0) go(_mode == 0 ? MENU_SCREEN_NAMING : MENU_SCREEN_FIRST);
        else go(MENU_SCREEN_FADE);
    }
}

// Starts the new game. Clearing comes first, so nothing that Flag_Custom or Player_SetName stores
// in those flags is wiped.
void menu::on_alarm(int timer) {
    if (timer != 0) return;
    Flag_Clear(FLAG_TYPE_STATIC);
    Flag_Clear(FLAG_TYPE_DYNAMIC);
    Flag_Custom();
    Player_SetName(_naming_name);
    // Turns the white cover black and fades it out over 20 while the next room takes over.
    if (fader* f = bw::instance_first<fader>()) {
        f->color = 0;
        Fader_Fade(f->alpha, 0, 20);
    }
    bw::rt().room_goto_next();
}

void menu::on_draw() {
    if (_menu != MENU_SCREEN_FIRST || _mode != 1) return;
    if (const bw::gfx::Sprite* s = kSprBgArea1.sprite()) bw::rt().canvas().draw_sprite(*s, 0, 0, -120);
}

void menu::on_draw_gui() {
    bw::gfx::Canvas& c = bw::rt().canvas();
    if (_menu == MENU_SCREEN_FIRST) {
        if (bw::gfx::Font* f = caption_font()) {
            c.set_halign(bw::gfx::HAlign::centre);
            c.set_valign(bw::gfx::VAlign::bottom);
            // The caption face is twice as fine as the layout's, so its scale 2 is drawn at 1.
            c.draw_text_ext(*f, 320, 476, _footer, 1, 1, 0, kGrey, kGrey, kGrey, kGrey, 1);
            // Alignment is canvas state that outlives this call, so it is put back to left and top
            // for whatever is drawn next.
            c.set_halign(bw::gfx::HAlign::left);
            c.set_valign(bw::gfx::VAlign::top);
        }
        return;
    }
    bw::gfx::Font* f = name_font();
    if (!f) return;
    c.set_halign(bw::gfx::HAlign::left);
    c.set_valign(bw::gfx::VAlign::top);
    if (_menu == MENU_SCREEN_NAMING) {
        c.draw_text_ext(*f, 280, 110, _naming_name, 2, 2, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1);
    } else {
        // Serves both the confirm and the fade screen: tweened position plus shake, with one scale
        // for both axes.
        c.draw_text_ext(*f, _confirm_name_x + _confirm_name_offset_x, _confirm_name_y + _confirm_name_offset_y,
                        _naming_name, _confirm_name_scale, _confirm_name_scale, _confirm_name_angle, 0xFFFFFF,
                        0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1);
    }
}
