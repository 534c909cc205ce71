#pragma once
// The settings screen in room_settings: language, volumes, window, scaling, controls, bone marks,
// calm effects and game speed, in the start menu's look. Driven by the logical inputs and the
// mouse; every change is applied at once and written to the settings file.
#include <string>
#include <vector>

#include "runtime/object.h"

// Rows of the first page, top to bottom.
inline constexpr int SETTINGS_ROW_LANGUAGE = 0, SETTINGS_ROW_MUSIC = 1, SETTINGS_ROW_SOUND = 2,
                     SETTINGS_ROW_FULLSCREEN = 3, SETTINGS_ROW_SCALE = 4, SETTINGS_ROW_SCALING = 5,
                     SETTINGS_ROW_CONTROLS = 6, SETTINGS_ROW_BONE_MARKS = 7, SETTINGS_ROW_CALM = 8,
                     SETTINGS_ROW_SPEED = 9, SETTINGS_ROW_BACK = 10, SETTINGS_ROWS = 11;
// Rows of the controls page: the seven inputs (confirm, cancel, menu, up, down, left, right),
// then restore defaults and back.
inline constexpr int SETTINGS_CTL_DEFAULTS = 7, SETTINGS_CTL_BACK = 8, SETTINGS_CTL_ROWS = 9;
inline constexpr int SETTINGS_PAGE_MAIN = 0, SETTINGS_PAGE_CONTROLS = 1;
// Layout. The title at y 18 and the hint at y 454 on both pages. First page: rows from y 60, 36
// apart (eleven rows of two-glyph-tall text between the title and the hint); labels at x 96,
// values from x 352 (a "<" first). Controls page: rows from y 102, 36 apart; labels at x 72,
// keyboard column at x 264, gamepad column at x 456; the soul cursor stands 30 px left of the
// selected cell.
inline constexpr double SETTINGS_TITLE_Y = 18, SETTINGS_HINT_Y = 454;
inline constexpr double SETTINGS_MAIN_TOP = 60, SETTINGS_MAIN_PITCH = 36, SETTINGS_LABEL_X = 96,
                        SETTINGS_VALUE_X = 352;
inline constexpr double SETTINGS_CTL_TOP = 102, SETTINGS_CTL_PITCH = 36, SETTINGS_CTL_LABEL_X = 72,
                        SETTINGS_KEY_X = 264, SETTINGS_PAD_X = 456, SETTINGS_CURSOR_GAP = 30;
// Frames a rebinding waits for a key before it gives up.
inline constexpr int SETTINGS_WAIT_FRAMES = 300;

class settings_menu : public bw::Instance {
public:
    double _page = SETTINGS_PAGE_MAIN;
    double _choice = 0;          // row on the first page
    double _choice_ctl = 0;      // row on the controls page
    double _column = 0;          // controls page: 0 keyboard, 1 gamepad
    double _waiting = 0;         // frames spent waiting for a new key or button; 0 = not waiting
    std::string _notice;         // one line under the rows, for a while
    double _notice_time = 0;
    double _notice_bad = 0;
    double _hint_pad = 0;        // the hint names the gamepad's buttons (1) or the keyboard's keys
    std::vector<double> _texts;  // every typer of the page

    void on_create() override;
    void on_step() override;
    void on_draw() override {}
    void on_draw_gui() override;
    void on_cleanup() override;

    // Moves the value of a first-page row by one step (-1 or +1).
    void change(int row, int dir);
    // Takes `code` (a key, or a pad button on the gamepad column) for the selected input.
    void bind(int code);

private:
    void rebuild();
    void step_main();
    void step_controls();
    void step_waiting();
    // Up and down move `choice` through `rows`; true when they did.
    bool move_row(double& choice, int rows);
    void activate_main(int row);
    void activate_controls(int row, int column);
    void notice(const std::string& text, bool bad);
    void leave();
    double text(double x, double y, const std::string& markup, double colour);
    int hovered_row(int rows, double top, double pitch) const;
    double _mouse_x = -1, _mouse_y = -1;  // where the mouse was last frame
};

namespace bw_settings_menu {
// The input id shown on controls row `row` (0..6).
int input_of_row(int row);
// The value text of a first-page row, in the loaded language.
std::string value_text(int row);
// The window choices in row order: scale 1..max without the border, then with it.
struct WindowChoice { int scale; bool border; };
std::vector<WindowChoice> window_choices();
}  // namespace bw_settings_menu
