#pragma once
// Raw device input. Backends (the window or the headless script) hand the runtime a list
// of events per frame; the runtime turns them into held / went-down / went-up states.
// Key codes are the game's: Enter 13, Backspace 8, Shift 16, Control 17, Alt 18, Escape 27,
// Space 32, arrows 37-40 (left, up, right, down), digits 48-57, letters 65-90, F1.. 112..,
// back-quote 192.
#include <array>
#include <vector>

namespace bw {

enum class InputKind {
    KeyDown, KeyUp,
    MouseMove, MouseDown, MouseUp,       // code = button 0 left, 1 right, 2 middle
    TouchDown, TouchMove, TouchUp,       // device = touch slot 0..3
    PadDown, PadUp, PadAxis,             // device = pad 0..3, code = button / axis
    PadConnected, PadDisconnected,
};

struct InputEvent {
    InputKind kind;
    int code = 0;
    int device = 0;
    double x = 0, y = 0;  // mouse/touch on the 640x480 interface layer; axis value in x (-1..1)
};

inline constexpr int kKeyCount = 256;
inline constexpr int kMouseButtons = 3;
inline constexpr int kTouchSlots = 4;
inline constexpr int kPads = 4;
inline constexpr int kPadButtons = 32;
inline constexpr int kPadAxes = 8;

struct ButtonState {
    bool down = false, pressed = false, released = false;
};

struct InputState {
    std::array<ButtonState, kKeyCount> key{};
    double mouse_x = 0, mouse_y = 0;
    std::array<ButtonState, kMouseButtons> mouse{};
    struct Touch { ButtonState b; double x = 0, y = 0; };
    std::array<Touch, kTouchSlots> touch{};
    struct Pad {
        bool connected = false;
        std::array<ButtonState, kPadButtons> button{};
        std::array<double, kPadAxes> axis{};
        int stick_held = 0;  // d-pad buttons (bit = button code) the left stick holds down
    };
    std::array<Pad, kPads> pad{};
    // The device a button last went down on: hints name the keyboard's keys or the pad's buttons.
    bool pad_last = false;

    // Starts a new frame: clears the went-down / went-up marks, keeps what is held.
    void begin_frame();
    // Applies one event. A press and release inside one frame still reads as pressed.
    void apply(const InputEvent& e);
};

} // namespace bw
