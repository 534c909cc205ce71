#include "core/input_map.h"

#include <cmath>
#include <map>
#include <vector>

#include "runtime/api.h"
#include "runtime/scripts.h"

namespace {

struct Binding {
    int type = INPUT_TYPE_KEYBOARD;
    int device = 0;
    int button = 0;
};

// Both maps are ordered by input id; bindings keep the order they were bound in.
std::map<int, std::vector<Binding>> _kern_input;
std::map<int, int> _kern_input_state_override;

int input_id(double input) { return int(input); }

// The raw button a binding names, or nullptr when its code is out of range.
const bw::ButtonState* button_of(const Binding& b) {
    const bw::InputState& in = bw::rt().input();
    switch (b.type) {
    case INPUT_TYPE_KEYBOARD:
        return b.button >= 0 && b.button < bw::kKeyCount ? &in.key[size_t(b.button)] : nullptr;
    case INPUT_TYPE_GAMEPAD:
        if (b.device < 0 || b.device >= bw::kPads || b.button < 0 || b.button >= bw::kPadButtons) return nullptr;
        return &in.pad[size_t(b.device)].button[size_t(b.button)];
    case INPUT_TYPE_MOUSE:
        return b.button >= 0 && b.button < bw::kMouseButtons ? &in.mouse[size_t(b.button)] : nullptr;
    default:
        return nullptr;
    }
}

}  // namespace

int Input_Init() {
    _kern_input.clear();
    _kern_input_state_override.clear();
    return 1;
}

int Input_Uninit() {
    _kern_input.clear();
    _kern_input_state_override.clear();
    return 1;
}

int Input_Bind(double input, double kind, double device, double button) {
    // Kinds are whole numbers: 1.5 is no kind at all, not a gamepad.
    if (!(kind >= 0 && kind <= 2) || kind != std::floor(kind)) return 0;
    _kern_input[input_id(input)].push_back({int(kind), int(device), int(button)});
    return 1;
}

int Input_Unbind(double input) {
    return _kern_input.erase(input_id(input)) > 0 ? 1 : 0;
}

int Input_GetState(double input) {
    const int id = input_id(input);
    if (auto o = _kern_input_state_override.find(id); o != _kern_input_state_override.end()) return o->second;
    auto it = _kern_input.find(id);
    if (it == _kern_input.end()) return INPUT_STATE_NONE;
    // Later checks overwrite earlier ones, within a binding and across bindings alike, so the
    // last binding that shows any activity decides.
    int result = INPUT_STATE_NONE;
    for (const Binding& b : it->second) {
        const bw::ButtonState* s = button_of(b);
        if (!s) continue;
        if (s->down) result = INPUT_STATE_HELD;
        if (s->pressed) result = INPUT_STATE_PRESSED;
        // A button that went up and down again in this frame (a second finger on a held
        // overlay button) is a fresh press; only one that ended the frame up was released.
        if (s->released && !(s->pressed && s->down)) result = INPUT_STATE_RELEASED;
    }
    return result;
}

bool Input_IsHeld(double input) {
    const int s = Input_GetState(input);
    return s == INPUT_STATE_HELD || s == INPUT_STATE_PRESSED;
}
bool Input_IsPressed(double input) { return Input_GetState(input) == INPUT_STATE_PRESSED; }
bool Input_IsReleased(double input) { return Input_GetState(input) == INPUT_STATE_RELEASED; }

int Input_KeyFor(double input, int preferred) {
    auto it = _kern_input.find(input_id(input));
    if (it == _kern_input.end()) return preferred;
    int first = -1;
    for (const Binding& b : it->second) {
        if (b.type != INPUT_TYPE_KEYBOARD) continue;
        if (b.button == preferred) return preferred;
        if (first < 0) first = b.button;
    }
    return first >= 0 ? first : preferred;
}

std::vector<std::pair<int, int>> Input_Bindings(double input) {
    std::vector<std::pair<int, int>> out;
    if (auto it = _kern_input.find(input_id(input)); it != _kern_input.end())
        for (const Binding& b : it->second) out.emplace_back(b.type, b.button);
    return out;
}

int Input_SetStateOverride(double input, double state) {
    _kern_input_state_override[input_id(input)] = int(state);
    return 1;
}

int Input_RemoveStateOverride(double input) {
    return _kern_input_state_override.erase(input_id(input)) > 0 ? 1 : 0;
}

// The typer and message box sit under the input map; they read it through this.
const bool kUiInputInstalled = (ui_input::set_pressed_source([](int input) { return Input_IsPressed(input); }),
                                ui_input::set_hint_source([](const std::string& t) { return Input_FillHints(t); }),
                                true);

BW_SCRIPT(Input_Init);
BW_SCRIPT(Input_Uninit);
BW_SCRIPT(Input_Bind);
BW_SCRIPT(Input_Unbind);
BW_SCRIPT(Input_GetState);
BW_SCRIPT(Input_IsHeld);
BW_SCRIPT(Input_IsPressed);
BW_SCRIPT(Input_IsReleased);
BW_SCRIPT(Input_SetStateOverride);
BW_SCRIPT(Input_RemoveStateOverride);
