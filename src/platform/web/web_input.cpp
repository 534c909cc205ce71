#include "platform/web/web_input.h"

#include "platform/frame_map.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

namespace bw::platform::web {

namespace {

constexpr int kBackspace = 8;

// Pairs a physical key name with a game key code. Several names may share a code, such as the two
// Enter keys, which is why Input::key tracks names and codes separately.
struct Named { const char* code; int game; };
constexpr Named kCodes[] = {
    {"Enter", 13}, {"NumpadEnter", 13}, {"Backspace", 8}, {"Tab", 9}, {"ShiftLeft", 16}, {"ShiftRight", 16},
    {"ControlLeft", 17}, {"ControlRight", 17}, {"AltLeft", 18}, {"AltRight", 18}, {"Pause", 19},
    {"CapsLock", 20}, {"Escape", 27}, {"Space", 32}, {"PageUp", 33}, {"PageDown", 34}, {"End", 35},
    {"Home", 36}, {"ArrowLeft", 37}, {"ArrowUp", 38}, {"ArrowRight", 39}, {"ArrowDown", 40}, {"Insert", 45},
    {"Delete", 46}, {"NumpadMultiply", 106}, {"NumpadAdd", 107}, {"NumpadSubtract", 109},
    {"NumpadDecimal", 110}, {"NumpadDivide", 111}, {"Semicolon", 186}, {"Equal", 187}, {"Comma", 188},
    {"Minus", 189}, {"Period", 190}, {"Slash", 191}, {"Backquote", 192}, {"BracketLeft", 219},
    {"Backslash", 220}, {"BracketRight", 221}, {"Quote", 222},
};

// The standard gamepad layout's buttons in the desktop numbering (see platform/window.h);
// 6 and 7 are the triggers, which the desktop reads as axes 4 and 5.
constexpr int kStandardToPad[17] = {0, 1, 2, 3, 9, 10, -1, -1, 4, 6, 7, 8, 11, 12, 13, 14, 5};

Input* self(void* user) { return static_cast<Input*>(user); }

// The browser's own shortcuts stay the browser's: anything with Control, Alt or Meta held (reload,
// find, zoom, back), Tab (moving the focus), F5, F11 and F12. The game still sees the keys.
bool browser_key(const EmscriptenKeyboardEvent* e) {
    const std::string_view c(e->code);
    const bool modifier = c.find("Control") != std::string_view::npos || c.find("Alt") != std::string_view::npos ||
                          c.find("Meta") != std::string_view::npos || c.find("Shift") != std::string_view::npos;
    if (!modifier && (e->ctrlKey || e->altKey || e->metaKey)) return true;
    return c == "Tab" || c == "F5" || c == "F11" || c == "F12";
}

EM_BOOL on_key(int type, const EmscriptenKeyboardEvent* e, void* user) {
    const bool used = self(user)->key(type == EMSCRIPTEN_EVENT_KEYDOWN, e->key, e->code, e->repeat);
    return used && !browser_key(e);
}

// Presses and releases are consumed, plain movement is left to the page.
EM_BOOL on_mouse(int type, const EmscriptenMouseEvent* e, void* user) {
    self(user)->mouse(type, e->targetX, e->targetY, e->button);
    return type != EMSCRIPTEN_EVENT_MOUSEMOVE;
}

EM_BOOL on_touch(int type, const EmscriptenTouchEvent* e, void* user) {
    for (int i = 0; i < e->numTouches; ++i)
        if (e->touches[i].isChanged) self(user)->touch(type, e->touches[i].identifier, e->touches[i].clientX, e->touches[i].clientY);
    return true;  // no scrolling, no mouse events made up from the touch
}

EM_BOOL on_blur(int, const EmscriptenFocusEvent*, void* user) {
    self(user)->release_all();
    return false;
}

} // namespace

// Returns -1 for a key the game has no code for. The printed character wins over the position, so
// a key that types "a" gives 65 wherever it sits.
int game_key_code(const char* key, const char* code) {
    // Letters and digits by what the key says, as the desktop reads key codes; others by position.
    if (key && key[0] && !key[1]) {
        const char c = key[0];
        if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
        if (c >= 'A' && c <= 'Z') return c;
        if (c >= '0' && c <= '9') return c;
    }
    const std::string_view k(code ? code : "");
    // Reached when the key text is not a single Latin letter or digit. Shift+1 may give "!", but
    // its position Digit1 still yields 49.
    if (k.size() == 4 && k.substr(0, 3) == "Key" && k[3] >= 'A' && k[3] <= 'Z') return k[3];
    if (k.size() == 6 && k.substr(0, 5) == "Digit" && k[5] >= '0' && k[5] <= '9') return k[5];
    if (k.size() == 7 && k.substr(0, 6) == "Numpad" && k[6] >= '0' && k[6] <= '9') return 96 + (k[6] - '0');
    // F5 becomes 112 + 5 - 1 = 116. Text that is not a number reads as 0 and fails the range
    // check.
    if (k.size() >= 2 && k.size() <= 3 && k[0] == 'F') {
        const int n = std::atoi(std::string(k.substr(1)).c_str());
        if (n >= 1 && n <= 12) return 112 + n - 1;
    }
    for (const Named& n : kCodes)
        if (k == n.code) return n.game;
    return -1;
}

void Input::attach(const char* canvas) {
    canvas_ = canvas;
    const char* win = EMSCRIPTEN_EVENT_TARGET_WINDOW;
    emscripten_set_keydown_callback(win, this, true, on_key);
    emscripten_set_keyup_callback(win, this, true, on_key);
    emscripten_set_blur_callback(win, this, true, on_blur);
    emscripten_set_mousedown_callback(canvas, this, true, on_mouse);
    emscripten_set_mousemove_callback(canvas, this, true, on_mouse);
    // Released anywhere, so a drag that leaves the canvas does not leave the button held.
    emscripten_set_mouseup_callback(win, this, true, on_mouse);
    // Anywhere on the page: on a phone the thumbs rest beside or below the picture.
    const char* doc = EMSCRIPTEN_EVENT_TARGET_DOCUMENT;
    emscripten_set_touchstart_callback(doc, this, true, on_touch);
    emscripten_set_touchmove_callback(doc, this, true, on_touch);
    emscripten_set_touchend_callback(doc, this, true, on_touch);
    emscripten_set_touchcancel_callback(doc, this, true, on_touch);
}

// Goes from CSS pixels to frame pixels, then to the interface layer. With a 960x540 frame shown at
// 480x270, the point (240, 135) becomes (480, 270) and then (320, 240). A canvas without size
// gives 0 instead of a division by zero.
void Input::to_interface(double ex, double ey, double css_w, double css_h, double& ix, double& iy) const {
    const double fx = css_w > 0 ? ex * frame_w_ / css_w : 0;
    const double fy = css_h > 0 ? ey * frame_h_ / css_h : 0;
    frame_to_interface(fx, fy, frame_w_, frame_h_, ix, iy);
}

bool Input::key(bool down, const char* key, const char* code, bool repeat) {
    const int game = game_key_code(key, code);
    if (game < 0 || game >= kKeyCount) return false;
    const std::string c(code ? code : "");
    auto held = std::find_if(held_.begin(), held_.end(), [&](const Held& h) { return h.code == c; });
    auto holds = [&](int g) { return std::any_of(held_.begin(), held_.end(), [&](const Held& h) { return h.game == g; }); };
    if (down) {
        if (!repeat && held == held_.end()) {
            // Both Shift keys are one game key: down with the first, up with the last.
            const bool already = holds(game);
            held_.push_back({c, game});
            if (!already) queue_.push_back({InputKind::KeyDown, game});
        }
    } else if (held != held_.end()) {
        const int g = held->game;
        held_.erase(held);
        if (!holds(g)) queue_.push_back({InputKind::KeyUp, g});
    }
    return true;
}

void Input::mouse(int kind, double ex, double ey, int button) {
    double css_w = 0, css_h = 0;
    emscripten_get_element_css_size(canvas_.c_str(), &css_w, &css_h);
    InputEvent e{InputKind::MouseMove};
    if (kind == EMSCRIPTEN_EVENT_MOUSEUP) {
        // Window coordinates here; the canvas-relative ones come from the last move.
        const int b = button == 0 ? 0 : button == 2 ? 1 : button == 1 ? 2 : -1;
        if (b < 0) return;
        e.kind = InputKind::MouseUp;
        e.code = b;
        queue_.push_back(e);
        return;
    }
    to_interface(ex, ey, css_w, css_h, e.x, e.y);
    queue_.push_back(e);
    if (kind == EMSCRIPTEN_EVENT_MOUSEDOWN) {
        const int b = button == 0 ? 0 : button == 2 ? 1 : button == 1 ? 2 : -1;
        if (b < 0) return;
        e.kind = InputKind::MouseDown;
        e.code = b;
        queue_.push_back(e);
    }
}

void Input::touch(int kind, long id, double page_x, double page_y) {
    // The page says what the point is: the picture, one of its controls beside it, or its own buttons.
    const int where = kind == EMSCRIPTEN_EVENT_TOUCHEND || kind == EMSCRIPTEN_EVENT_TOUCHCANCEL
                          ? 0 : EM_ASM_INT({ return Module.bwTouchAt($0, $1); }, page_x, page_y);
    if (where < 0) return;
    if (!overlay_shown_ && kind == EMSCRIPTEN_EVENT_TOUCHSTART) {
        // A touch screen plays with the on-screen controls: the same toggle Backspace gives,
        // again after a restart took them away. Asked once until the game says otherwise.
        overlay_shown_ = true;
        queue_.push_back({InputKind::KeyDown, kBackspace});
        queue_.push_back({InputKind::KeyUp, kBackspace});
    }
    int slot = -1;
    for (int i = 0; i < kTouchSlots; ++i)
        if (finger_[i] == id) slot = i;
    if (slot < 0 && kind == EMSCRIPTEN_EVENT_TOUCHSTART)
        for (int i = 0; i < kTouchSlots && slot < 0; ++i)
            if (finger_[i] < 0) { finger_[i] = id; slot = i; }
    if (slot < 0) return;  // a fifth finger is ignored
    InputEvent e{kind == EMSCRIPTEN_EVENT_TOUCHSTART ? InputKind::TouchDown
                 : kind == EMSCRIPTEN_EVENT_TOUCHMOVE ? InputKind::TouchMove : InputKind::TouchUp};
    e.device = slot;
    if (e.kind != InputKind::TouchUp) {
        const double x = EM_ASM_DOUBLE({ return Module.bwTouchX(); }), y = EM_ASM_DOUBLE({ return Module.bwTouchY(); });
        if (where == 1) {
            e.x = x;
            e.y = y;
        } else {
            frame_to_interface(x, y, frame_w_, frame_h_, e.x, e.y);
        }
        last_[slot][0] = e.x;
        last_[slot][1] = e.y;
    } else {
        e.x = last_[slot][0];
        e.y = last_[slot][1];
    }
    queue_.push_back(e);
    if (e.kind == InputKind::TouchUp) finger_[slot] = -1;
}

void Input::release_all() {
    // Focus gone: the key-ups go elsewhere, so nothing may stay held.
    std::vector<int> sent;
    // Queues one KeyUp per game key even if two physical keys hold it: both Shifts give a single
    // 16. A release that still arrives later finds no entry and is ignored.
    for (const Held& h : held_)
        if (std::find(sent.begin(), sent.end(), h.game) == sent.end()) {
            queue_.push_back({InputKind::KeyUp, h.game});
            sent.push_back(h.game);
        }
    held_.clear();
}

void Input::pads() {
    if (emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS) return;
    const int n = std::min(kPads, emscripten_get_num_gamepads());
    for (int i = 0; i < kPads; ++i) {
        EmscriptenGamepadEvent st{};
        const bool on = i < n && emscripten_get_gamepad_status(i, &st) == EMSCRIPTEN_RESULT_SUCCESS && st.connected;
        Pad& p = pads_[i];
        InputEvent e{InputKind::PadConnected};
        e.device = i;
        if (on != p.connected) {
            if (!on) {
                // Held buttons of a pad that went away are let go.
                for (int b = 0; b < kPadButtons; ++b)
                    if (p.button[b]) { e.kind = InputKind::PadUp; e.code = b; queue_.push_back(e); }
                p = Pad{};
                e.kind = InputKind::PadDisconnected;
                queue_.push_back(e);
                continue;
            }
            p.connected = true;
            e.kind = InputKind::PadConnected;
            queue_.push_back(e);
        }
        if (!on) continue;
        const bool standard = std::strcmp(st.mapping, "standard") == 0;
        bool now[kPadButtons] = {};
        for (int b = 0; b < st.numButtons && b < 17; ++b) {
            const int to = standard ? kStandardToPad[b] : (b < kPadButtons ? b : -1);
            if (to >= 0) now[to] = now[to] || st.digitalButton[b];
        }
        for (int b = 0; b < kPadButtons; ++b)
            if (now[b] != p.button[b]) {
                p.button[b] = now[b];
                e.kind = now[b] ? InputKind::PadDown : InputKind::PadUp;
                e.code = b;
                if (now[b]) pad_gesture_ = true;
                queue_.push_back(e);
            }
        double axis[kPadAxes] = {};
        for (int a = 0; a < st.numAxes && a < 4; ++a) axis[a] = std::clamp(st.axis[a], -1.0, 1.0);
        if (standard && st.numButtons > 7) {
            axis[4] = std::clamp(st.analogButton[6], 0.0, 1.0);
            axis[5] = std::clamp(st.analogButton[7], 0.0, 1.0);
        }
        for (int a = 0; a < kPadAxes; ++a)
            if (axis[a] != p.axis[a]) {
                p.axis[a] = axis[a];
                e.kind = InputKind::PadAxis;
                e.code = a;
                e.x = axis[a];
                queue_.push_back(e);
            }
    }
}

// Appends to out without clearing it. Pads are sampled first, so their changes go out in this same
// call, behind the events already waiting.
void Input::poll(std::vector<InputEvent>& out) {
    pads();
    out.insert(out.end(), queue_.begin(), queue_.end());
    queue_.clear();
}

} // namespace bw::platform::web
