/*
 * Each step turns the touch slots into key presses, and each interface draw paints the faint
 * buttons and the pad. The step first marks every control free, then scans the slots and marks
 * what lies under a finger, and last compares those marks with the keyboard's state to press or
 * release keys. The drawing does not read the marks, so it can be switched off without changing
 * how touches act.
 */
#include "core/mobilekey.h"

#include <array>
#include <cmath>

#include "core/input_map.h"
#include "gfx/canvas.h"
#include "runtime/angles.h"
#include "runtime/api.h"
#include "runtime/assets.h"

BW_REGISTER(Mobilekey, bw::Instance) {
    f.add("cu", &Mobilekey::cu).add("cd", &Mobilekey::cd).add("cl", &Mobilekey::cl).add("cr", &Mobilekey::cr);
    f.add("cz", &Mobilekey::cz).add("cx", &Mobilekey::cx).add("cg", &Mobilekey::cg);
    f.add("rainbow", &Mobilekey::rainbow).add("Dpad", &Mobilekey::Dpad).add("_m", &Mobilekey::_m);
    f.add("_ak", &Mobilekey::_ak).add("_ak2", &Mobilekey::_ak2);
}

const bw::SpriteNumber kDpadNumber("spr_dpad", 109);

namespace {

// The step compares these with ==, which is exact because the control fields hold only these two
// values.
constexpr double kTouched = 0.5, kFree = 1;

// Each direction covers 135 degrees, so neighbours overlap in 45-degree diagonal sectors.
bool in_right(double a) { return a >= 292.5 || a <= 67.5; }
// The bounds are inclusive: 22.5 already counts as both right and up, while 20 is right alone.
bool in_up(double a) { return a >= 22.5 && a <= 157.5; }
bool in_left(double a) { return a >= 112.5 && a <= 247.5; }
bool in_down(double a) { return a >= 202.5 && a <= 337.5; }

// Only the direction from the pad's centre matters, not the distance, so a touch far from the pad
// still steers.
double angle_to(double x, double y) {
    return bw::point_direction(MOBILEKEY_PAD_X, MOBILEKEY_PAD_Y, x, y);
}

// Fully saturated, fully bright colour of hue h on a 0..255 scale, as 0xBBGGRR.
uint32_t hue_colour(double h) {
    // Splits the hue circle into six sectors with f as the position inside one. For h = 63.75, hh
    // is 1.5, so sector 1 with f = 0.5 gives up 128 and down 127, and the result is 0x00FF7F.
    const double hh = std::fmod(h, 255.0) / 255.0 * 6.0;
    const int sector = int(hh) % 6;
    const double f = hh - std::floor(hh);
    const int up = int(std::lround(255 * f)), down = 255 - up;
    int r = 0, g = 0, b = 0;
    switch (sector) {
    case 0: r = 255; g = up; break;
    case 1: r = down; g = 255; break;
    case 2: g = 255; b = up; break;
    case 3: g = down; b = 255; break;
    case 4: r = up; b = 255; break;
    default: r = 255; b = down; break;
    }
    return uint32_t(r | (g << 8) | (b << 16));
}

bool held(int key) { return bw::keyboard_check(key); }

bool g_drawn_elsewhere = false;

}  // namespace

// At most two ranges can hold for one angle, so two outputs are enough. 45 gives right and up, 90
// gives up and 0, and 330 gives right and down.
void Mobilekey_PadKeys(double deg, int& first, int& second) {
    first = second = 0;
    const std::array<std::pair<bool, int>, 4> dirs{{{in_right(deg), MOBILEKEY_RIGHT},
                                                    {in_up(deg), MOBILEKEY_UP},
                                                    {in_left(deg), MOBILEKEY_LEFT},
                                                    {in_down(deg), MOBILEKEY_DOWN}}};
    for (const auto& [on, key] : dirs) {
        if (!on) continue;
        if (first == 0) first = key;
        else if (second == 0) second = key;
    }
}

void Mobilekey::on_create() {
    depth = -16000;
    Dpad = 109;
}

void Mobilekey::on_step() {
    // The overlay presses the keys the inputs answer to: the default ones, or the player's own.
    const int k_confirm = Input_KeyFor(INPUT_CONFIRM, MOBILEKEY_CONFIRM);
    const int k_cancel = Input_KeyFor(INPUT_CANCEL, MOBILEKEY_CANCEL);
    const int k_menu = Input_KeyFor(INPUT_MENU, MOBILEKEY_MENU);
    const int k_right = Input_KeyFor(INPUT_RIGHT, MOBILEKEY_RIGHT), k_up = Input_KeyFor(INPUT_UP, MOBILEKEY_UP);
    const int k_left = Input_KeyFor(INPUT_LEFT, MOBILEKEY_LEFT), k_down = Input_KeyFor(INPUT_DOWN, MOBILEKEY_DOWN);
    // A lifted finger is not looked for: its control simply stays free here and the release loop
    // at the end lets go of the key.
    cu = cd = cl = cr = cz = cx = cg = kFree;
    _m = 0;
    const bw::InputState& in = bw::rt().input();
    for (int i = 0; i < bw::kTouchSlots; ++i) {
        // Cleared for each slot so that the re-press below can't act on the keys of the finger
        // before it.
        _ak = _ak2 = 0;
        const auto& t = in.touch[size_t(i)];
        if (t.b.down) {
            // The buttons are full-height columns: only x is tested, so a touch at x = 500 is
            // cancel at whatever height. What remains, below 400, belongs to the pad.
            if (t.x >= 560) {
                cz = kTouched;
                _ak = k_confirm;
            } else if (t.x >= 480) {
                cx = kTouched;
                _ak = k_cancel;
            } else if (t.x >= 400) {
                cg = kTouched;
                _ak = k_menu;
            } else if (_m == 0) {
                // Only the first touch in device order steers the pad.
                _m = 1;
                int a = 0, b = 0;
                Mobilekey_PadKeys(angle_to(t.x, t.y), a, b);
                // Marks the direction as touched and swaps its default key code for the bound key.
                // A missing second direction comes in as 0 and goes out as 0, marking nothing.
                auto key_of = [&](int dir) {
                    if (dir == MOBILEKEY_RIGHT) { cr = kTouched; return k_right; }
                    if (dir == MOBILEKEY_UP) { cu = kTouched; return k_up; }
                    if (dir == MOBILEKEY_LEFT) { cl = kTouched; return k_left; }
                    if (dir == MOBILEKEY_DOWN) { cd = kTouched; return k_down; }
                    return 0;
                };
                _ak = key_of(a);
                _ak2 = key_of(b);
            }
        }
        // Without this, a second finger on the same button would go unnoticed, since the loops
        // below only act when a key's state has to change. A key not yet held is left to them.
        if (t.b.pressed) {
            // A new finger on a held key gives the game a fresh press.
            for (double k : {_ak, _ak2})
                if (k != 0 && held(int(k))) {
                    bw::rt().key_release(int(k));
                    bw::rt().key_press(int(k));
                }
        }
    }
    const std::array<std::pair<double, int>, 7> keys{
        {{cz, k_confirm}, {cx, k_cancel}, {cg, k_menu}, {cr, k_right}, {cu, k_up}, {cl, k_left}, {cd, k_down}}};
    // The held test keeps a resting finger from pressing its key again every step.
    for (const auto& [state, key] : keys)
        if (state == kTouched && !held(key)) bw::rt().key_press(key);
    for (const auto& [state, key] : keys)
        if (state == kFree && held(key)) bw::rt().key_release(key);
}

void Mobilekey_SetDrawnElsewhere(bool on) { g_drawn_elsewhere = on; }

void Mobilekey::on_draw_gui() {
    // Advances before the early return, so the hue keeps moving while nothing is drawn; it repeats
    // after 255 draws.
    rainbow += 1;
    if (g_drawn_elsewhere) return;
    bw::gfx::Canvas& c = bw::rt().canvas();
    // The canvas is shared, so its alpha and colour are put back at the end.
    const double old_alpha = c.alpha();
    const uint32_t old_colour = c.colour();
    c.set_alpha(0.3);
    c.set_colour(hue_colour(std::fmod(rainbow, 255.0)));
    c.draw_roundrect(400, 460, 480, 480, 6);
    c.set_colour(4235519);
    c.draw_roundrect(480, 420, 560, 460, 6);
    c.set_colour(16776960);
    c.draw_roundrect(560, 420, 640, 460, 6);
    c.set_alpha(1);
    if (const bw::gfx::Sprite* s = bw::Assets::get().sprite(int(Dpad)))
        c.draw_sprite(*s, 0, MOBILEKEY_PAD_X, MOBILEKEY_PAD_Y, 2, 2, 0, 0xFFFFFF, 0.41);
    c.set_alpha(old_alpha);
    c.set_colour(old_colour);
}
