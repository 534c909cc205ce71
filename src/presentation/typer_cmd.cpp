// The typer's command set: each command checks its arguments and does nothing when they are
// of the wrong kind, count or range.
#include <cmath>
#include <functional>
#include <string>
#include <unordered_map>

#include "presentation/colour_names.h"
#include "presentation/face.h"
#include "presentation/glyph.h"
#include "presentation/typer.h"
#include "presentation/typer_fonts.h"
#include "presentation/voice.h"
#include "runtime/api.h"
#include "runtime/assets.h"
#include "runtime/named.h"
#include "runtime/scripts.h"

// Types known here by name (registered in other files or layers above), checked at start-up.
namespace {
const bw::TypeName kCharPlayerType("char_player");
const bw::TypeName kCharType("char");
const bw::TypeName kVeskHeadType("vesk_head");
}  // namespace

namespace {

using Args = std::vector<bw::value>;  // the arguments, without the command name

bool isnum(const Args& a, size_t i) { return i < a.size() && a[i].is_number(); }
bool isstr(const Args& a, size_t i) { return i < a.size() && a[i].is_string(); }
// Above 0.5 counts as on, so 1 gives 1 and 0.5 gives 0. When the argument is missing or not a
// number, out stays unset, so callers must look at the result first.
bool flag(const Args& a, double& out) {
    if (!isnum(a, 0)) return false;
    out = a[0].num() > 0.5 ? 1 : 0;
    return true;
}
bool number(const Args& a, double& out) {
    if (!isnum(a, 0)) return false;
    out = a[0].num();
    return true;
}

// A sprite, sound or script named by number; -1 for one no int can hold.
int id_of(const bw::value& v) {
    int id = -1;
    return bw::whole_int(v.num(), id) ? id : -1;
}

double colour_of(const bw::value& v) {
    if (v.is_string()) return GetColorFromString(v.str());
    return v.num();
}

// One argument for all corners or four for each; other counts leave the colours alone.
void set_colours(const Args& a, Colour4& c) {
    if (a.size() == 1) c.fill(colour_of(a[0]));
    else if (a.size() == 4)
        for (size_t i = 0; i < 4; ++i) c[i] = colour_of(a[i]);
}

// Every instance of the named type (and its descendants), if that type exists.
template <class F> void each_named(const bw::TypeName& type, F&& f) {
    if (const int t = type.id(); t != bw::kNone) bw::rt().each(t, f);
}

template <class F> void each_char(double id, F&& f) {
    each_named(kCharType, [&](bw::Instance* c) {
        bw::value v;
        if (c->get_field("char_id", v) && v.num() == id) f(c);
    });
}

// Returns whether the operator is known; if not, out stays unset. Both sides must be of one kind,
// as cmd_if checks. Strings compare by character order, so `10` < `9` holds, while 10 < 9 as
// numbers does not.
bool compare(const bw::value& a, const std::string& op, const bw::value& b, bool& out) {
    auto cmp = [&](auto x, auto y) {
        if (op == "==") return out = x == y, true;
        if (op == "!=") return out = x != y, true;
        if (op == ">") return out = x > y, true;
        if (op == ">=") return out = x >= y, true;
        if (op == "<") return out = x < y, true;
        if (op == "<=") return out = x <= y, true;
        return false;
    };
    return a.is_string() ? cmp(a.str(), b.str()) : cmp(a.num(), b.num());
}

using Cmd = std::function<void(text_typer&, const Args&)>;

// A command that sets one number field from one numeric argument at or above `min`.
Cmd set_num(double text_typer::*m, double min = -INFINITY) {
    return [m, min](text_typer& t, const Args& a) {
        double v;
        // The default minimum lets through any number but NaN, which fails the comparison and so
        // is not stored.
        if (number(a, v) && v >= min) t.*m = v;
    };
}
Cmd set_flag(double text_typer::*m) {
    return [m](text_typer& t, const Args& a) {
        double v;
        if (flag(a, v)) t.*m = v;
    };
}

// Shows, replaces or, with -1, removes the portrait. The text moves right by 58 when a first
// portrait appears and back when it is removed; a swap leaves it in place. At scale 1 a typer at x
// 100 goes to 158 and the portrait to 123.
void cmd_face(text_typer& t, const Args& a) {
    double n;
    if (!number(a, n)) return;
    bw::Instance* own = bw::rt().find(int(t._face));
    if (n == -1) {
        if (!own) return;
        bw::instance_destroy(own);
        // Forgotten before follow runs, so follow moves the glyphs and does not look up the
        // destroyed portrait.
        t._face = bw::kNoone;
        t.x -= 58 * t._scale_x;
        t.follow();
        return;
    }
    const int type = Face_GetType(n);
    if (type < 0) return;
    if (own) {
        bw::instance_destroy(own);
    } else {
        t.x += 58 * t._scale_x;
        // Shifts the glyphs before the new portrait exists. Were the portrait stored first, follow
        // would move it by the same 58 again.
        t.follow();
    }
    bw::Instance* f = bw::instance_create(t.x - 35 * t._scale_x, t.y + 25 * t._scale_y, t.depth, type);
    t._face = bw::kNoone;
    if (!f) return;
    t._face = f->id;
    if (face* p = bw::as<face>(f)) p->gui = t._gui;
    f->image_xscale = t._scale_x;
    f->image_yscale = t._scale_y;
}

// Takes value, operator, value and text, then optionally else and a second text. With N defined as
// 3, {if N > 2 `a` else `b`} inserts a, which is read next as markup.
void cmd_if(text_typer& t, const Args& a) {
    if (a.size() != 4 && a.size() != 6) return;
    // A name that is not a defined macro arrives as a string, so comparing it with a number is
    // refused and neither text is inserted.
    if (a[0].is_string() != a[2].is_string() || !isstr(a, 1)) return;
    if (a.size() == 6 && !isstr(a, 4)) return;
    bool holds;
    if (!compare(a[0], a[1].str(), a[2], holds)) return;
    if (holds) t.insert_text(a[3].to_string());
    else if (a.size() == 6 && a[4].str() == "else") t.insert_text(a[5].to_string());
}

// Used in two stages. {choice 0} and {choice 1} note the pen position as the place of each option;
// {choice} or {choice `NAME`} then opens the choice with option 0 marked, and on_end_step stores
// the answer under that name.
void cmd_choice(text_typer& t, const Args& a) {
    if (a.empty() || isstr(a, 0)) {
        t._choice = 0;
        t._choice_macro = a.empty() ? "" : a[0].str();
        return;
    }
    const double n = a[0].num();
    if (n != 0 && n != 1) return;
    const TyperFontGroup g = TyperFonts_Group(int(t._font));
    const TyperFontSlot& s0 = g.slot[0];
    // One space left of the pen and half a line down: pen x 40 and a space 8 wide at scale 1 give
    // 32.
    t._choice_x[size_t(n)] = t._char_x - TyperFonts_SpaceWidth(s0.font) * s0.scale_x * t._scale_x;
    t._choice_y[size_t(n)] = t._char_y + TyperFonts_SpaceHeight(s0.font) / 2 * s0.scale_y * t._scale_y;
}

// Types a sprite in line with the text by lending it to place_char, which then advances by the
// sprite's width. _char_frame_remain is not set, so the sprite takes no beat of its own.
void cmd_sprite(text_typer& t, const Args& a) {
    if (a.empty() || a.size() > 2 || (a.size() == 2 && !isnum(a, 1))) return;
    const int id = a[0].is_string() ? bw::Assets::get().sprite_id(a[0].str()) : id_of(a[0]);
    if (!bw::Assets::get().sprite(id)) return;
    t._char_sprite = id;
    t._char_sprite_image = a.size() == 2 ? a[1].num() : 0;
    // Left as it was, _char could still hold a space, and place_char would then make no glyph for
    // the sprite.
    t._char = "";
    t.place_char();
    t._char_sprite = -1;
    t._char_sprite_image = 0;
}

void cmd_script(text_typer&, const Args& a) {
    if (a.empty() || a.size() > 16) return;
    const bw::Script* s = a[0].is_string() ? bw::ScriptRegistry::get().find(a[0].str())
                                           : bw::ScriptRegistry::get().find(id_of(a[0]));
    if (!s || !s->fn) return;
    const std::vector<bw::value> args(a.begin() + 1, a.end());
    s->fn(args);
}

// Built on first use and shared by all typers, so entries keep no state of their own and work on
// the typer they are handed. Names must match exactly.
const std::unordered_map<std::string, Cmd>& commands() {
    static const std::unordered_map<std::string, Cmd> table = {
        // Timing and flow.
        {"speed", set_num(&text_typer::_speed, 0)},
        {"sleep", [](text_typer& t, const Args& a) {
             double v;
             // Not stored while skipping or instant, or typing would count it down in a later
             // step.
             if (number(a, v) && v >= 0 && t._skipping == 0 && t._instant == 0) t._sleep = v;
         }},
        {"pause", [](text_typer& t, const Args&) {
             t._paused = 1;
             // Ends the skip, so one press of cancel carries no further than the next pause.
             // Clearing the waits lets typing go on in the very step that confirm lifts the pause.
             t._skipping = 0;
             t._sleep = 0;
             t._char_frame_remain = 0;
         }},
        {"instant", set_flag(&text_typer::_instant)},
        {"skippable", set_flag(&text_typer::_skippable)},
        {"skip_space", set_flag(&text_typer::_skip_space)},
        {"clear", [](text_typer& t, const Args&) { t.clear(); }},
        {"end", [](text_typer& t, const Args&) { bw::instance_destroy(&t); }},
        // Appearance.
        {"font", [](text_typer& t, const Args& a) {
             double v;
             if (number(a, v) && v >= 0 && v < TYPER_FONT_GROUPS) t._font = std::floor(v);
         }},
        {"scale", [](text_typer& t, const Args& a) {
             double v;
             if (number(a, v)) t._scale_x = t._scale_y = v;
         }},
        {"scale_x", set_num(&text_typer::_scale_x)},
        {"scale_y", set_num(&text_typer::_scale_y)},
        {"space_x", set_num(&text_typer::_space_x)},
        {"space_y", set_num(&text_typer::_space_y)},
        {"shadow", set_flag(&text_typer::_shadow)},
        {"outline", set_flag(&text_typer::_outline)},
        {"shadow_pos", [](text_typer& t, const Args& a) {
             double v;
             if (number(a, v)) t._shadow_x = t._shadow_y = v;
         }},
        {"shadow_x", set_num(&text_typer::_shadow_x)},
        {"shadow_y", set_num(&text_typer::_shadow_y)},
        {"alpha", set_num(&text_typer::_alpha)},
        {"alpha_text", set_num(&text_typer::_alpha_text)},
        {"alpha_shadow", set_num(&text_typer::_alpha_shadow)},
        {"alpha_outline", set_num(&text_typer::_alpha_outline)},
        {"effect", set_num(&text_typer::_effect, -1)},
        {"depth", [](text_typer& t, const Args& a) {
             double v;
             if (number(a, v)) t.depth = v;
         }},
        {"gui", set_flag(&text_typer::_gui)},
        {"voice", [](text_typer& t, const Args& a) {
             double v;
             if (number(a, v) && v >= -1 && v <= TYPER_VOICE_GROUPS - 1 && v == std::floor(v)) t._voice = v;
         }},
        {"voice_single", [](text_typer& t, const Args& a) {
             double v;
             if (!number(a, v)) return;
             // The index is checked against the voice set at this point, so a voice command
             // belongs before it. -1 goes back to random picks.
             if (v == -1 || (v >= 0 && v == std::floor(v) && v < double(Voice_Group(int(t._voice)).size())))
                 t._voice_single = v;
         }},
        // Colours.
        {"color_text", [](text_typer& t, const Args& a) { set_colours(a, t._color_text); }},
        {"color_shadow", [](text_typer& t, const Args& a) { set_colours(a, t._color_shadow); }},
        {"color_outline", [](text_typer& t, const Args& a) { set_colours(a, t._color_outline); }},
        {"color", [](text_typer& t, const Args& a) {
             // Sets text and shadow together from one of three presets; the outline is not
             // touched. A number, or a name without a preset, leaves both as they were, while
             // color_text takes any colour.
             if (a.size() != 1 || !isstr(a, 0)) return;
             const double c = GetColorFromString(a[0].str());
             double top, bottom, shadow_top, shadow_bottom;
             if (c == 16777215) {
                 top = bottom = c;
                 shadow_top = RGB(49, 49, 79);
                 shadow_bottom = RGB(15, 15, 115);
             } else if (c == 65535) {
                 top = RGB(255, 255, 195);
                 bottom = RGB(255, 255, 60);
                 shadow_top = shadow_bottom = RGB(76, 76, 0);
             } else if (c == 255) {
                 top = RGB(255, 195, 195);
                 bottom = RGB(255, 60, 60);
                 shadow_top = shadow_bottom = RGB(76, 0, 0);
             } else {
                 return;  // black and the grays have no preset
             }
             t._color_text = {top, top, bottom, bottom};
             t._color_shadow = {shadow_top, shadow_top, shadow_bottom, shadow_bottom};
         }},
        // Macros and text editing.
        {"define", [](text_typer& t, const Args& a) {
             // The name needs backticks once it exists, because parse_command swaps a bare known
             // macro for its value: after {define N 1}, a second {define N 2} arrives as 1 and 2
             // and is refused.
             if (a.size() == 2 && isstr(a, 0)) t._map_macro[a[0].str()] = a[1];
         }},
        {"undefine", [](text_typer& t, const Args& a) {
             // Backticks are needed here for the same reason: {undefine N} would pass the value of
             // N, not its name.
             if (a.size() == 1 && isstr(a, 0)) t._map_macro.erase(a[0].str());
         }},
        {"insert", [](text_typer& t, const Args& a) {
             // A string goes in as markup and can hold commands; a number is shortened first, so
             // 1234567 is typed as 1e6.
             if (a.size() == 1) t.insert_text(a[0].is_string() ? a[0].str() : TextTyper_Number(a[0].num()));
         }},
        {"if", cmd_if},
        {"choice", cmd_choice},
        // Portraits and characters.
        {"face", cmd_face},
        {"face_emotion", [](text_typer& t, const Args& a) {
             double v;
             if (!number(a, v)) return;
             if (face* f = bw::as<face>(bw::rt().find(int(t._face)))) f->emotion = v;
             if (t._face_linked != -1)
                 bw::with_each<face>([&](face* f) { if (f->face_id == t._face_linked) f->emotion = v; });
         }},
        {"face_link", set_num(&text_typer::_face_linked)},
        {"face_unlink", [](text_typer& t, const Args&) { t._face_linked = -1; }},
        {"char_link", set_num(&text_typer::_char_linked)},
        {"char_unlink", [](text_typer& t, const Args&) { t._char_linked = -1; }},
        {"char_dir", [](text_typer&, const Args& a) {
             if (a.size() != 2 || !isnum(a, 0) || !isnum(a, 1)) return;
             each_char(a[0].num(), [&](bw::Instance* c) { c->set_field("dir", a[1]); });
         }},
        {"char_move", [](text_typer&, const Args& a) {
             if (a.size() != 3 || !isnum(a, 0) || !isnum(a, 1) || !isnum(a, 2)) return;
             const double d = a[1].num();
             // The direction becomes part of a field name, so just these four are let through:
             // {char_move 3 90 20} sets move_90 to 20 on each char whose char_id is 3.
             if (d != 0 && d != 90 && d != 180 && d != 270) return;
             const std::string field = "move_" + bw::format_number(d);
             each_char(a[0].num(), [&](bw::Instance* c) { c->set_field(field, a[2]); });
         }},
        {"char_player_moveable", [](text_typer&, const Args& a) {
             double v;
             if (flag(a, v)) each_named(kCharPlayerType, [&](bw::Instance* c) { c->set_field("moveable", v); });
         }},
        {"vesk", [](text_typer&, const Args& a) {
             double v;
             if (number(a, v)) each_named(kVeskHeadType, [&](bw::Instance* h) { h->image_index = v; });
         }},
        // Media and scripts.
        {"sound", [](text_typer&, const Args& a) {
             if (a.size() != 1) return;
             bw::audio::Mixer& mx = bw::rt().mixer();
             const int id = a[0].is_string() ? mx.sound_id(a[0].str()) : id_of(a[0]);
             if (mx.sound(id)) mx.play_effect(id);
         }},
        {"sprite", cmd_sprite},
        {"script", cmd_script},
    };
    return table;
}

}  // namespace

void text_typer::execute_cmd() {
    // The execute hook can arrive with an empty list, so that is ruled out before the name is
    // read. An unknown name is ignored without a message.
    if (_list_cmd.empty() || !_list_cmd[0].is_string()) return;
    auto it = commands().find(_list_cmd[0].str());
    if (it == commands().end()) return;
    // Copied because _list_cmd can be emptied while the command runs, as on_cleanup does.
    const Args args(_list_cmd.begin() + 1, _list_cmd.end());
    it->second(*this, args);
}
