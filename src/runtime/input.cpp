/*
 * Folds a stream of input events into state the game can poll: for each key, mouse button, touch
 * and pad button, whether it is down now and whether it went down or up since edges were last
 * cleared. begin_frame() drops only those edges, so it has to run before a new frame's events go
 * through apply(); held buttons carry over. Stick movement feeds the same pad buttons as the
 * d-pad.
 */
#include "runtime/input.h"

#include <cstddef>
#include <utility>

namespace bw {

namespace {
// A repeated down event while the button is held sets no new edge. A tap that starts and ends
// within one frame leaves both pressed and released set, with down false.
void press(ButtonState& b) {
    if (!b.down) b.pressed = true;
    b.down = true;
}
void release(ButtonState& b) {
    if (b.down) b.released = true;
    b.down = false;
}
void clear_edges(ButtonState& b) { b.pressed = b.released = false; }

// The left stick holds the d-pad's buttons past a dead zone; it lets go a little nearer the
// middle, so a stick resting at the edge does not flicker.
constexpr double kStickOn = 0.5, kStickOff = 0.35;

// On axis 0, v = 0.6 presses button 14, 0.4 keeps it held and 0.3 releases it; v = -0.6 gives
// button 13 an along of 0.6.
void stick(InputState::Pad& p, int axis, double v) {
    const int neg = axis == 0 ? 13 : 11, pos = axis == 0 ? 14 : 12;  // d-pad left/right, up/down
    for (const auto& [button, sign] : {std::pair{neg, -1.0}, std::pair{pos, 1.0}}) {
        const int bit = 1 << button;
        const double along = v * sign;
        // The bit marks a press made by the stick, so a centred stick leaves alone a button that
        // only PadDown holds.
        if (!(p.stick_held & bit) && along >= kStickOn) {
            p.stick_held |= bit;
            press(p.button[std::size_t(button)]);
        } else if ((p.stick_held & bit) && along < kStickOff) {
            p.stick_held &= ~bit;
            release(p.button[std::size_t(button)]);
        }
    }
}
}  // namespace

void InputState::begin_frame() {
    for (auto& k : key) clear_edges(k);
    for (auto& m : mouse) clear_edges(m);
    for (auto& t : touch) clear_edges(t.b);
    for (auto& p : pad)
        for (auto& b : p.button) clear_edges(b);
}

void InputState::apply(const InputEvent& e) {
    switch (e.kind) {
    case InputKind::KeyDown:
        if (e.code >= 0 && e.code < kKeyCount) press(key[e.code]);
        pad_last = false;
        break;
    case InputKind::KeyUp: if (e.code >= 0 && e.code < kKeyCount) release(key[e.code]); break;
    case InputKind::MouseMove: mouse_x = e.x; mouse_y = e.y; break;
    case InputKind::MouseDown: if (e.code >= 0 && e.code < kMouseButtons) press(mouse[e.code]); break;
    case InputKind::MouseUp: if (e.code >= 0 && e.code < kMouseButtons) release(mouse[e.code]); break;
    case InputKind::TouchDown:
    case InputKind::TouchMove:
    case InputKind::TouchUp:
        if (e.device < 0 || e.device >= kTouchSlots) break;
        touch[e.device].x = e.x; touch[e.device].y = e.y;
        if (e.kind == InputKind::TouchDown) press(touch[e.device].b);
        if (e.kind == InputKind::TouchUp) release(touch[e.device].b);
        break;
    case InputKind::PadDown:
    case InputKind::PadUp:
        if (e.device < 0 || e.device >= kPads || e.code < 0 || e.code >= kPadButtons) break;
        if (e.kind == InputKind::PadDown) {
            press(pad[e.device].button[e.code]);
            pad_last = true;
        } else {
            release(pad[e.device].button[e.code]);
        }
        break;
    case InputKind::PadAxis:
        if (e.device >= 0 && e.device < kPads && e.code >= 0 && e.code < kPadAxes) {
            Pad& p = pad[e.device];
            p.axis[e.code] = e.x;
            if (e.code <= 1) stick(p, e.code, e.x);
        }
        break;
    case InputKind::PadConnected:
        if (e.device >= 0 && e.device < kPads) pad[e.device].connected = true;
        break;
    case InputKind::PadDisconnected:
        // Buttons and stick_held reset together, without going through release().
        if (e.device >= 0 && e.device < kPads) pad[e.device] = Pad{};
        break;
    }
}

} // namespace bw
