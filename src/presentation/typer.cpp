/*
 * Turns a marked-up string into glyph instances over time, driven by on_end_step. That step reads
 * input, sets the work budget, lets typing run and then hands talking flags to portraits and
 * characters and override values to glyphs. typing waits out sleeps and beats, turn walks the
 * stream through _char_proc, and a brace goes to parse_command, which fills _list_cmd for
 * execute_cmd. Commands change the same fields the next character is typed with, so their place in
 * the text matters. Glyph ids collect in _list_inst, which follow, clear and the overrides work
 * through.
 */
#include "presentation/typer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "gfx/canvas.h"
#include "gfx/font.h"
#include "presentation/console.h"
#include "presentation/face.h"
#include "presentation/glyph.h"
#include "presentation/typer_fonts.h"
#include "presentation/ui_input.h"
#include "presentation/voice.h"
#include "runtime/api.h"
#include "runtime/assets.h"
#include "runtime/files.h"
#include "runtime/named.h"
#include "runtime/random.h"

// Sprites known here by name, checked at start-up.
namespace {
const bw::SpriteName kSprBattleSoulRed("spr_battle_soul_red");
}  // namespace

// Types known here by name (registered in other files or layers above), checked at start-up.
namespace {
const bw::TypeName kCharType("char");
}  // namespace

BW_REGISTER(text_typer, bw::Instance) {
    f.add("text", &text_typer::text).add("width", &text_typer::width).add("height", &text_typer::height);
    f.add("override_alpha_enabled", &text_typer::override_alpha_enabled);
    f.add("override_alpha", &text_typer::override_alpha);
    f.add("override_color_text_enabled", &text_typer::override_color_text_enabled);
    // One colour by name sets all four corners.
    f.add("override_color_text", bw::FieldDef::custom(
        [](const bw::Instance& i) { return bw::value(static_cast<const text_typer&>(i).override_color_text[0]); },
        [](bw::Instance& i, const bw::value& v) { static_cast<text_typer&>(i).override_color_text.fill(v.num()); }));
    f.add("_char_proc", &text_typer::_char_proc).add("_char_x", &text_typer::_char_x).add("_char_y", &text_typer::_char_y);
    f.add("_speed", &text_typer::_speed).add("_sleep", &text_typer::_sleep).add("_paused", &text_typer::_paused);
    f.add("_skippable", &text_typer::_skippable).add("_skipping", &text_typer::_skipping);
    f.add("_instant", &text_typer::_instant).add("_skip_space", &text_typer::_skip_space);
    f.add("_voice", &text_typer::_voice).add("_font", &text_typer::_font).add("_gui", &text_typer::_gui);
    f.add("_face", &text_typer::_face).add("_face_linked", &text_typer::_face_linked);
    f.add("_char_linked", &text_typer::_char_linked).add("_choice", &text_typer::_choice);
}

namespace {

// Each command, line break, skipped space and typed character costs one step. When the budget runs
// out, _char_proc keeps the place for a later frame: 50000 plain letters typed instantly at speed
// 0 take three frames.
constexpr long kWorkPerFrame = 20000;

bool pressed(int input) { return ui_input::pressed(input); }

// Reads one UTF-8 character starting at byte `i`; returns its length (at least 1).
size_t char_len(const std::string& s, size_t i) {
    size_t j = i;
    bw::gfx::utf8_next(s, j);
    return j > i ? j - i : 1;
}

bool is_space_at(const std::string& s, size_t i) {
    if (i >= s.size()) return false;
    if (s[i] == ' ') return true;
    return s.compare(i, 3, "\xE3\x80\x80") == 0;  // U+3000
}

}  // namespace

text_typer::text_typer() {
    _color_shadow = {RGB(49, 49, 79), RGB(49, 49, 79), RGB(15, 15, 115), RGB(15, 15, 115)};
    _color_outline = {RGB(110, 110, 110), RGB(110, 110, 110), RGB(110, 110, 110), RGB(110, 110, 110)};
}

void text_typer::on_create() {
    // follow moves glyphs by the distance from this remembered position, so it must start at the
    // typer's own place.
    _follow_x = x;
    _follow_y = y;
    build_tables();
}

void text_typer::build_tables() {
    // Assigning replaces the whole map, so macros added by define or by an answered choice are
    // gone when this runs again.
    _map_macro = {
        {"true", 1}, {"false", 0},
        {"DIR.UP", 90}, {"DIR.DOWN", 270}, {"DIR.LEFT", 180}, {"DIR.RIGHT", 0},
        {"FONT.DIALOG", 0}, {"FONT.MENU", 1}, {"FONT.BATTLE", 2},
        {"VOICE.NULL", -1}, {"VOICE.DEFAULT", 0}, {"VOICE.TYPER", 1},
    };
}

// Checked again between items of the stream, since a command may pause, put to sleep or destroy
// the typer halfway through a turn.
bool text_typer::may_type() const {
    return alive() && _paused == 0 && (_sleep <= 0 || _skipping != 0 || _instant != 0);
}

void text_typer::on_user(int hook) {
    switch (hook) {
    case TEXT_TYPER_EVENT_PLACE_CHAR: place_char(); break;
    case TEXT_TYPER_EVENT_NEW_LINE: new_line(); break;
    case TEXT_TYPER_EVENT_EXECUTE_CMD: execute_cmd(); break;
    case TEXT_TYPER_EVENT_CLEAR: clear(); break;
    case TEXT_TYPER_EVENT_FOLLOW: follow(); break;
    case TEXT_TYPER_EVENT_BUILD_TABLES: build_tables(); break;
    case TEXT_TYPER_EVENT_TYPE_NOW: on_end_step(); break;
    default: break;
    }
}

void text_typer::follow() {
    // Glyphs hold absolute positions, so they move by the difference: a typer going from x 100 to
    // 158 adds 58 to each one still there.
    const double dx = x - _follow_x, dy = y - _follow_y;
    if (dx == 0 && dy == 0) return;
    for (int id : _list_inst)
        if (bw::Instance* g = bw::rt().find(id)) { g->x += dx; g->y += dy; }
    if (_face_linked == -1)
        if (bw::Instance* f = bw::rt().find(int(_face))) { f->x += dx; f->y += dy; }
    _follow_x = x;
    _follow_y = y;
}

void text_typer::on_end_step() {
    if (!alive()) return;
    _voice_played = 0;
    // Must come before typing: new glyphs are placed from the current x and y, and a later follow
    // would shift them a second time.
    follow();
    if (_paused != 0 && pressed(INPUT_CONFIRM)) _paused = 0;
    if (_skippable != 0 && _paused == 0 && pressed(INPUT_CANCEL)) {
        // Dropping the running waits lets typing go on in this same step instead of first sitting
        // out the sleep.
        _skipping = 1;
        _sleep = 0;
        _char_frame_remain = 0;
    }
    if (_choice != -1) {
        if ((_choice == 0 && pressed(INPUT_RIGHT)) || (_choice == 1 && pressed(INPUT_LEFT))) {
            _choice = 1 - _choice;
            bw::play_sound("snd_menu_switch");
        }
        if (pressed(INPUT_CONFIRM)) {
            // Stored before typing runs below, so an if command that follows in the text can
            // already test the answer as 0 or 1.
            if (!_choice_macro.empty()) _map_macro[_choice_macro] = _choice;
            ui_input::choice_made(int(_choice));
            _choice = -1;
            bw::play_sound("snd_menu_confirm");
        }
    }
    work_ = kWorkPerFrame;
    if (has_text()) typing();
    // An end command run by typing can destroy the typer, so nothing below may go on with it.
    if (!alive()) return;

    // Taken after typing, so the flag drops in the same step that reads the last character or
    // meets a pause or sleep.
    const double talking = (_sleep <= 0 && _paused == 0 && has_text()) ? 1 : 0;
    if (face* f = bw::as<face>(bw::rt().find(int(_face)))) {
        f->gui = _gui;
        f->depth = depth;
        f->talking = talking;
    }
    if (_face_linked != -1)
        bw::with_each<face>([&](face* f) { if (f->face_id == _face_linked) f->talking = talking; });
    if (_char_linked != -1)
        if (const int t = kCharType.id(); t != bw::kNone)
            bw::rt().each(t, [&](bw::Instance* c) {
                bw::value id;
                if (c->get_field("char_id", id) && id.num() == _char_linked) c->set_field("talking", talking);
            });

    // With 10 glyphs done and 2 new ones, the loop visits indexes 10 and 11; a changed override
    // sets the mark back to 0 and all 12 are written again. Turning an override off restores
    // nothing: glyphs keep the values last given to them.
    const applied_overrides now{override_alpha_enabled, override_alpha, override_color_text_enabled, override_color_text};
    if (!(now == overrides_applied_) || overrides_done_ > _list_inst.size()) overrides_done_ = 0;
    overrides_applied_ = now;
    if (override_alpha_enabled != 0 || override_color_text_enabled != 0)
        for (size_t k = overrides_done_; k < _list_inst.size(); ++k)
            if (text_single* g = bw::as<text_single>(bw::rt().find(_list_inst[k]))) {
                if (override_alpha_enabled != 0) g->alpha = override_alpha;
                if (override_color_text_enabled != 0) g->color_text = override_color_text;
            }
    overrides_done_ = _list_inst.size();
}

std::string TextTyper_Plain(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        // The backslash makes turn read the next character as itself, so "a&b" becomes "a\&b" and
        // shows an ampersand instead of breaking the line.
        if (c == '{' || c == '}' || c == '&' || c == '\\' || c == '`') out += '\\';
        out += c;
    }
    return out;
}

std::string TextTyper_Arg(std::string_view s) {
    std::string out = "`";
    for (char c : s) {
        // Between backticks parse_command takes spaces and braces as plain characters, so just
        // these two need escaping.
        if (c == '`' || c == '\\') out += '\\';
        out += c;
    }
    return out + "`";
}

std::string TextTyper_Number(double d) {
    std::string s = bw::format_number(d);
    if (s.size() <= kTyperValueLetters) return s;
    // Too long for its place: the order of magnitude, "1e308", "-2e9", "1e-7".
    char buf[32];
    // 1234567 prints here as "1e+06"; the lines below drop the plus and the leading zero to give
    // "1e6".
    std::snprintf(buf, sizeof buf, "%.0e", d);
    std::string e = buf;
    const size_t at = e.find('e');
    std::string exp = e.substr(at + 1);
    const bool neg = !exp.empty() && exp[0] == '-';
    exp.erase(0, exp.find_first_not_of("+-"));
    // The min keeps the last digit, so an exponent of "00" becomes "0" and not an empty string.
    exp.erase(0, std::min(exp.find_first_not_of('0'), exp.size() - 1));
    return e.substr(0, at + 1) + (neg ? "-" : "") + exp;
}

std::string TextTyper_Value(const bw::value& v, size_t letters) {
    const std::string s = v.is_string() ? v.str() : TextTyper_Number(v.num());
    // Counts whole UTF-8 characters, and cuts before escaping so that added backslashes use up no
    // room: "a&bcdefg" at six letters gives "a\&bcde".
    size_t end = 0;
    for (size_t n = 0; n < letters && end < s.size(); ++n) bw::gfx::utf8_next(s, end);
    return TextTyper_Plain(std::string_view(s).substr(0, end));
}

void text_typer::typing() {
    if (_paused != 0) return;
    // Waits run one after the other, one unit a step: a sleep of 3 passes three steps and the
    // fourth goes on. With _speed 2 a character is followed by two idle steps.
    if (_sleep > 0) { _sleep -= 1; return; }
    if (_char_frame_remain > 0) { _char_frame_remain -= 1; return; }
    // Skipping and instant typing repeat turns within the step, ignoring the wait each turn leaves
    // in _char_frame_remain.
    do {
        turn();
    } while ((_skipping != 0 || _instant != 0) && alive() && _paused == 0 && has_text() && work_ > 0);
}

void text_typer::turn() {
    for (int k = 0; k < int(_char_per_frame) && work_ > 0; ++k) {
        auto ready = [&] { return may_type() && has_text() && work_ > 0; };
        auto at = [&] { return size_t(_char_proc) - 1; };
        auto special = [&] {
            char c = text[at()];
            return c == '{' || c == '&' || (_skip_space != 0 && is_space_at(text, at()));
        };
        // Commands, line breaks and skipped spaces are used up before the character of this beat
        // and take no beat themselves. The outer loop repeats because one kind may be followed by
        // another.
        while (ready() && special()) {
            while (ready() && text[at()] == '{') { --work_; parse_command(); }
            while (ready() && text[at()] == '&') { --work_; _char_proc += 1; new_line(); }
            if (_skip_space != 0)
                while (ready() && is_space_at(text, at())) {
                    --work_;
                    _char_proc += text[at()] == ' ' ? 1 : 3;
                    _char = " ";
                    place_char();
                }
        }
        if (!ready()) return;
        --work_;
        size_t p = at();
        if (text[p] == '\\') {
            _char_proc += 1;
            ++p;
            if (p >= text.size()) return;  // a lone backslash at the end shows nothing
        }
        size_t n = char_len(text, p);
        _char = text.substr(p, n);
        _char_proc += double(n);
        place_char();
        _char_frame_remain = _speed;
    }
}

void text_typer::parse_command() {
    _list_cmd.clear();
    size_t p = size_t(_char_proc);  // 0-based index just past the '{'
    std::string tok;
    bool in_str = false, quoted = false, closed = false;
    auto finish = [&] {
        if (!quoted && tok.empty()) return;  // doubled or trailing spaces add nothing
        // The first word is the command name and stays a word even if a macro shares it.
        // Backticked tokens stay strings too, so `2` is text where a bare 2 is a number, and empty
        // backticks give an empty string.
        if (quoted || _list_cmd.empty()) {
            _list_cmd.emplace_back(tok);
        } else if (auto m = _map_macro.find(tok); m != _map_macro.end()) {
            _list_cmd.push_back(m->second);
        } else {
            double d;
            // A bare word that is neither a macro nor a number stays a word, which commands reject.
            if (bw::text_to_real(tok, d)) _list_cmd.emplace_back(d);
            else _list_cmd.emplace_back(tok);
        }
        tok.clear();
        quoted = closed = false;
    };
    while (p < text.size()) {
        char c = text[p];
        if (in_str) {
            if (c == '`') { in_str = false; closed = true; ++p; continue; }
            if (c == '\\' && p + 1 < text.size()) ++p;
            tok += text[p++];
            continue;
        }
        if (c == '\\' && p + 1 < text.size() && text[p + 1] != '}') {
            // After a closing backtick the rest up to the next space is dropped, so `ab`cd yields
            // "ab".
            if (!closed) tok += text[p + 1];
            p += 2;
            continue;
        }
        if (c == '\\') { ++p; continue; }  // an escaped '}' still closes the command
        if (c == ' ' || c == '}') {
            finish();
            ++p;
            if (c == '}') {
                // Set before the command runs, because insert_text writes at _char_proc. In
                // "{speed 2}Hi" the closing brace is at index 8, p is now 9 and _char_proc becomes
                // 10, the H.
                _char_proc = double(p + 1);
                execute_cmd();
                return;
            }
            continue;
        }
        if (c == '`') {
            if (!closed) { in_str = true; quoted = true; }
            ++p;
            continue;
        }
        if (!closed) tok += c;
        ++p;
    }
    // No closing brace was found. Moving past the end makes has_text false, so the rest of the
    // text is not typed.
    Console_OutputLine("WARNING! Text typer command is not valid in \"" + text + "\"!");
    _list_cmd.clear();
    _char_proc = double(text.size() + 1);
}

void text_typer::insert_text(const std::string& s) {
    // An insert that would pass the limit is dropped whole, not cut, so no half command enters the
    // stream.
    if (text.size() + s.size() > kTyperMaxText) return;
    size_t p = size_t(_char_proc) - 1;
    if (p > text.size()) p = text.size();
    text.insert(p, s);
}

void text_typer::stop() {
    // At _char_proc 4 "abcdef" shrinks to "abc", which makes has_text false.
    if (has_text()) text.resize(size_t(_char_proc) - 1);
    _paused = _sleep = _char_frame_remain = _skipping = 0;
    _choice = -1;
}

void TextTyper_StopAll() {
    bw::with_each<text_typer>([](text_typer* t) { t->stop(); });
}

void text_typer::place_char() {
    const TyperFontGroup g = TyperFonts_Group(int(_font));
    size_t i = 0;
    const char32_t cp = _char.empty() ? 0 : bw::gfx::utf8_next(_char, i);
    // ASCII uses slot 0 and the rest slot 1. A sprite from cmd_sprite comes with an empty _char,
    // so cp is 0: slot 0, and not a space.
    const int slot = cp < 128 ? 0 : 1;
    const TyperFontSlot& fs = g.slot[slot];
    bw::gfx::Font* font = bw::Assets::get().font(fs.font);
    const bw::gfx::Sprite* spr = bw::Assets::get().sprite(int(_char_sprite));
    const bool space = cp == U' ' || cp == U'\u3000';

    if (!space) {
        // Centres a font of another height on the line of slot 0: heights 20 and 12 at scale 1
        // move the glyph down by 4.
        const double h0 = TyperFonts_SpaceHeight(g.slot[0].font), h1 = TyperFonts_SpaceHeight(fs.font);
        const double off = (h0 - h1) / 2 * _scale_y;
        text_single* gl = bw::instance_create<text_single>(x + _char_x, y + _char_y + off, depth);
        gl->text = _char;
        gl->font = fs.font;
        gl->scale_x = _scale_x * fs.scale_x;
        gl->scale_y = _scale_y * fs.scale_y;
        gl->angle = _angle;
        gl->shadow = _shadow;
        gl->outline = _outline;
        gl->color_text = _color_text;
        gl->color_shadow = _color_shadow;
        gl->color_outline = _color_outline;
        gl->shadow_x = _shadow_x;
        gl->shadow_y = _shadow_y;
        gl->alpha = _alpha;
        gl->alpha_text = _alpha_text;
        gl->alpha_shadow = _alpha_shadow;
        gl->alpha_outline = _alpha_outline;
        gl->effect = _effect;
        gl->gui = _gui;
        if (spr) {
            gl->text.clear();
            gl->sprite = _char_sprite;
            gl->sprite_image = _char_sprite_image;
            gl->x += spr->xorigin * _scale_x;
            gl->y += spr->yorigin * _scale_y;
        }
        _list_inst.push_back(gl->id);

        // The flag is reset each step, so several characters typed in one step sound once.
        if (_voice_played == 0 && _skipping == 0 && _instant == 0 && _voice >= 0) {
            const auto& grp = Voice_Group(int(_voice));
            if (!grp.empty()) {
                // A fixed index applies while it fits the current group; -1, or one too large,
                // picks a sound at random.
                size_t k = _voice_single >= 0 && _voice_single < double(grp.size())
                               ? size_t(_voice_single)
                               : size_t(bw::rng().irandom(double(grp.size() - 1)));
                bw::audio::Mixer& mx = bw::rt().mixer();
                int snd = mx.sound_id(grp[k < grp.size() ? k : 0]);
                if (snd >= 0) {
                    mx.stop(snd);
                    mx.play(snd);
                    _voice_played = 1;
                }
            }
        }
    }
    double adv = 0;
    if (spr) adv = spr->width;
    // An ideographic space typed as itself (space skipping off) keeps its own full width; the
    // skipping path hands it over as an ordinary space.
    else if (font && cp != 0) adv = font->advance(cp);
    // Spacing is scaled along with the advance: 8 wide plus 1 of spacing at font scale 2 and typer
    // scale 1 moves the pen by 18.
    _char_x += (adv + fs.space_x + _space_x) * fs.scale_x * _scale_x;
    if (_char_x > width) width = _char_x;
}

void text_typer::new_line() {
    const TyperFontGroup g = TyperFonts_Group(int(_font));
    _char_x = 0;
    // Line height comes from slot 0 whatever characters the line held. height records where the
    // lowest line begins, so a single line leaves it at 0.
    _char_y += (TyperFonts_SpaceHeight(g.slot[0].font) + g.space_y + _space_y) * g.slot[0].scale_y * _scale_y;
    if (_char_y > height) height = _char_y;
}

void text_typer::clear() {
    // The list restarts empty, so the override mark must too, or new glyphs could count as already
    // done.
    overrides_done_ = 0;
    _char_x = _char_y = 0;
    for (int id : _list_inst)
        if (bw::Instance* g = bw::rt().find(id)) bw::instance_destroy(g);
    _list_inst.clear();
}

void text_typer::on_cleanup() {
    // Emptying the text first makes has_text false, so nothing more is read if the typer is
    // destroyed from within turn.
    text.clear();
    clear();
    if (bw::Instance* f = bw::rt().find(int(_face))) bw::instance_destroy(f);
    _face = bw::kNoone;
    _list_cmd.clear();
    _map_macro.clear();
}

void text_typer::draw_marker() {
    // The marker shows while a choice is open. Its place is an offset from the typer, noted by
    // cmd_choice, so it moves along with it.
    if (_choice != 0 && _choice != 1) return;
    const bw::gfx::Sprite* s = kSprBattleSoulRed.sprite();
    if (!s) return;
    const size_t c = size_t(_choice);
    bw::rt().canvas().draw_sprite(*s, 0, x + _choice_x[c], y + _choice_y[c]);
}

void text_typer::on_draw() { if (_gui == 0) draw_marker(); }
void text_typer::on_draw_gui() { if (_gui != 0) draw_marker(); }
