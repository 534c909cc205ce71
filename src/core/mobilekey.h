#pragma once
// The touch-control overlay: a direction pad on the left and confirm, cancel and menu buttons on
// the right of the interface layer. Touches become virtual presses of the keys the default
// bindings use (arrows, Enter, Shift, C).
#include "runtime/object.h"

// Key codes the overlay presses.
inline constexpr int MOBILEKEY_CONFIRM = 13, MOBILEKEY_CANCEL = 16, MOBILEKEY_MENU = 67;
inline constexpr int MOBILEKEY_LEFT = 37, MOBILEKEY_UP = 38, MOBILEKEY_RIGHT = 39, MOBILEKEY_DOWN = 40;
// The pad's centre on the interface layer.
inline constexpr double MOBILEKEY_PAD_X = 140, MOBILEKEY_PAD_Y = 360;

class Mobilekey : public bw::Instance {
public:
    // 0.5 touched this frame, 1 not touched.
    double cu = 1, cd = 1, cl = 1, cr = 1;
    double cz = 1, cx = 1, cg = 1;
    double rainbow = 0;
    double Dpad = 109;
    double _m = 0;
    double _ak = 0, _ak2 = 0;

    void on_create() override;
    void on_step() override;
    void on_draw() override {}
    void on_draw_gui() override;
};

// Which pad directions a touch at angle `deg` (0 right, 90 up) selects, as key codes in the order
// right, up, left, down; `second` is 0 unless the angle lies in a diagonal sector.
void Mobilekey_PadKeys(double deg, int& first, int& second);

// Where the page shows the controls itself, beside or below the picture (the browser on a phone),
// the overlay still reads touches but draws nothing over the game.
void Mobilekey_SetDrawnElsewhere(bool on);
