#pragma once
// The text typer: types marked-up text out glyph by glyph, runs the inline commands it meets,
// plays voice blips, waits at pauses, skips on cancel and offers a two-way choice.
#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/object.h"
#include "runtime/value.h"

// User hooks of a typer.
inline constexpr int TEXT_TYPER_EVENT_PLACE_CHAR = 0;
inline constexpr int TEXT_TYPER_EVENT_NEW_LINE = 1;
inline constexpr int TEXT_TYPER_EVENT_EXECUTE_CMD = 2;
inline constexpr int TEXT_TYPER_EVENT_CLEAR = 3;
inline constexpr int TEXT_TYPER_EVENT_FOLLOW = 4;
inline constexpr int TEXT_TYPER_EVENT_BUILD_TABLES = 5;
inline constexpr int TEXT_TYPER_EVENT_TYPE_NOW = 15;

using Colour4 = std::array<double, 4>;  // top-left, top-right, bottom-left, bottom-right

class text_typer : public bw::Instance {
public:
    // Public fields.
    std::string text;
    double width = 0, height = 0;
    double override_alpha_enabled = 0, override_alpha = 1;
    double override_color_text_enabled = 0;
    Colour4 override_color_text{0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};

    // Stream state.
    double _char_proc = 1;  // 1-based byte position of the next character
    double _char_x = 0, _char_y = 0;
    std::string _char;
    double _speed = 0, _char_per_frame = 1, _char_frame_remain = 0, _sleep = 0;
    double _paused = 0, _skippable = 1, _skipping = 0, _instant = 0, _skip_space = 1;
    double _voice = 0, _voice_single = -1, _voice_played = 0;
    double _font = 0, _scale_x = 1, _scale_y = 1, _angle = 0, _space_x = 0, _space_y = 0;
    double _shadow = 0, _outline = 0, _shadow_x = 0.5, _shadow_y = 0.5;
    Colour4 _color_text{0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
    Colour4 _color_shadow;
    Colour4 _color_outline;
    double _alpha = 1, _alpha_text = 1, _alpha_shadow = 1, _alpha_outline = 1;
    double _effect = -1, _gui = 0;
    double _char_sprite = -1, _char_sprite_image = 0;
    std::vector<int> _list_inst;
    std::vector<bw::value> _list_cmd;
    std::map<std::string, bw::value> _map_macro;
    double _face = -4, _face_linked = -1, _char_linked = -1;
    double _choice = -1;
    std::array<double, 2> _choice_x{0, 0}, _choice_y{0, 0};
    std::string _choice_macro;
    double _follow_x = 0, _follow_y = 0;

    text_typer();
    void on_create() override;
    void on_end_step() override;
    void on_user(int hook) override;
    void on_cleanup() override;
    void on_draw() override;
    void on_draw_gui() override;

    // True while the next character is still within `text`.
    bool has_text() const { return size_t(_char_proc) <= text.size() && _char_proc >= 1; }
    // The typer may run the stream this frame (not paused, not sleeping unless skipping).
    bool may_type() const;

    // Parts of the stream, callable by tests and callers.
    void follow();
    void place_char();
    void new_line();
    void clear();
    void execute_cmd();  // the command in _list_cmd (typer_cmd.cpp)
    void build_tables();

    // Inserts markup right after the position being read.
    void insert_text(const std::string& s);
    // Ends the typing: what is not typed yet is dropped, a pause, sleep or choice is let go; the
    // glyphs typed so far stay until cleared or destroyed.
    void stop();

private:
    void typing();
    void turn();
    void parse_command();
    void draw_marker();
    long work_ = 0;  // stream steps left this frame; bounds one frame's work on runaway markup
    // The overrides as last applied and how many glyphs have them, so a frame touches only new
    // glyphs unless an override changed.
    struct applied_overrides {
        double alpha_enabled = 0, alpha = 1, color_enabled = 0;
        Colour4 color{};
        bool operator==(const applied_overrides&) const = default;
    };
    applied_overrides overrides_applied_;
    size_t overrides_done_ = 0;
};

// Stops every typer (text_typer::stop). Whatever fades or removes typed glyphs calls it first, so
// that no glyph typed later escapes the fade, however long a language's text runs.
void TextTyper_StopAll();

// `s` as markup that shows exactly its characters: for names and anything else a player or a
// save file supplied, which must never run as typer commands.
std::string TextTyper_Plain(std::string_view s);
// `s` as one backtick argument of a command, every character kept.
std::string TextTyper_Arg(std::string_view s);
// The room a screen gives a value read from a save: a name's six letters.
inline constexpr size_t kTyperValueLetters = 6;
// A number as the screens show one: as the runtime prints it (digits, or two decimals) while that
// fits in six characters; else its order of magnitude ("1e308", "-2e9"), so that no save can
// spread one across the screen.
std::string TextTyper_Number(double d);
// A value read from a file (a save, a flag, a setting) as markup that shows exactly its text, cut
// to `letters` characters, and runs nothing: the one way such a value reaches a typer.
std::string TextTyper_Value(const bw::value& v, size_t letters = kTyperValueLetters);

// Longest text a typer grows to through inserts; further inserts are dropped.
inline constexpr size_t kTyperMaxText = 1u << 16;
