#pragma once
// The start menu in room_menu: the first screen (key instructions on a first run, or the saved
// slot's summary), the naming screen with its letter grid, the confirm screen with the growing
// name, and the closing fade that starts a new game.
#include <string>

#include "runtime/object.h"

// User hooks of `menu`.
inline constexpr int MENU_EVENT_REBUILD = 0, MENU_EVENT_RECOLOR = 1, MENU_EVENT_HIGHLIGHT_FIRST = 2,
                     MENU_EVENT_HIGHLIGHT_NAMING = 3, MENU_EVENT_LOOK_UP = 4, MENU_EVENT_HIGHLIGHT_CONFIRM = 5;

// Screens.
inline constexpr int MENU_SCREEN_FIRST = 0, MENU_SCREEN_NAMING = 1, MENU_SCREEN_CONFIRM = 2, MENU_SCREEN_FADE = 3;

inline constexpr const char* MENU_LETTERS_MARKUP =
    "{font 0}{effect 0}{space_x 24}{space_y -2}ABCDEFG&HIJKLMN&OPQRSTU&VWXYZ{space_y -7}&&{space_y -2}"
    "abcdefg&hijklmn&opqrstu&vwxyz";
inline constexpr int MENU_NAME_MAX = 6;

// The first-run screen's Practice row stands right of Settings, where Reset stands on the continue screen.
inline constexpr double kFirstPracticeX = 390;

class menu : public bw::Instance {
public:
    double _menu = 0;
    double _mode = 0;
    std::string _prefix = "{gui true}{instant true}{shadow false}{font 1}{scale 2}";
    double _choice = 0;
    double _choice_naming = 0;
    double _choice_naming_letter = 0;
    double _choice_naming_command = 0;
    double _choice_confirm = 0;
    std::string _confirm_title;
    std::string _footer;  // the credit lines, joined once a build of the screen
    double _confirm_valid = 1;
    double _hint_pad = 0;  // the instruction names the gamepad's buttons (1) or the keyboard's keys
    double _confirm_name_x = 0, _confirm_name_y = 0, _confirm_name_scale = 0;
    double _confirm_name_offset_x = 0, _confirm_name_offset_y = 0, _confirm_name_angle = 0;
    double _confirm_name_update = 1;
    std::string _naming_name;
    double _change_inst = bw::kNoone, _change_color = 16777215, _change_id = -1;

    double _inst_instruction = bw::kNoone, _inst_begin = bw::kNoone, _inst_settings = bw::kNoone;
    double _inst_name = bw::kNoone, _inst_lv = bw::kNoone, _inst_time = bw::kNoone, _inst_room = bw::kNoone;
    double _inst_continue = bw::kNoone, _inst_reset = bw::kNoone;
    double _inst_practice = bw::kNoone;  // the Practice row below Settings
    double _inst_naming_title = bw::kNoone, _inst_naming_letters = bw::kNoone, _inst_naming_quit = bw::kNoone;
    double _inst_naming_backspace = bw::kNoone, _inst_naming_done = bw::kNoone;
    double _inst_confirm_title = bw::kNoone, _inst_confirm_yes = bw::kNoone, _inst_confirm_no = bw::kNoone;

    void on_create() override;
    void on_step() override;
    void on_alarm(int timer) override;
    void on_user(int hook) override;
    void on_draw() override;
    void on_draw_gui() override;

private:
    void rebuild();
    void recolor(double inst, double colour, double glyph = -1);
    void highlight_first();
    void highlight_naming();
    void highlight_confirm();
    void look_up();
    void go(int screen);
    void step_first();
    void step_naming();
    void step_confirm();
    double make_text(double x, double y, const std::string& text);
};

namespace bw_start_menu {
// Play time in seconds as minutes ":" two-digit seconds (754 -> "12:34").
std::string format_time(double seconds);
// The reserved-name row of `name` (any case): its confirm-title key and whether it may be taken.
// False when the name is not reserved.
bool reserved(const std::string& name, std::string& title_key, bool& allowed);
// The letter at grid index 0..51 (A..Z, a..z).
char letter(int index);
// The two credit lines under the first screen, one line each.
std::string footer_text();
}  // namespace bw_start_menu
