#pragma once
// Browser input through Emscripten's HTML5 callbacks: keyboard, mouse and touch on the page's
// canvas, gamepads sampled once a frame. Events collect between frames and are handed to the
// runtime as one frame's list, as the desktop window's poll() does.
#include <string>
#include <vector>

#include "runtime/input.h"

namespace bw::platform::web {

class Input {
public:
    // Registers the callbacks on the window and on `canvas` (a CSS selector); touches are read on
    // the whole page, placed by the page (Module.bwTouchAt).
    void attach(const char* canvas);
    // Moves the events gathered since the last call into `out`, after sampling the pads.
    void poll(std::vector<InputEvent>& out);
    // The size of the frame last shown (640x480, or 960x540 with the border), for pointer mapping.
    void set_frame_size(int w, int h) { frame_w_ = w; frame_h_ = h; }
    // True once after a pad button went down (the page sees key, mouse and touch gestures itself).
    bool take_pad_gesture() { const bool g = pad_gesture_; pad_gesture_ = false; return g; }
    // Whether the game shows its touch overlay; a touch while it does not asks for it.
    void set_overlay_shown(bool on) { overlay_shown_ = on; }

    // Element pixel -> interface-layer coordinates, for an element shown `css_w` x `css_h`.
    void to_interface(double ex, double ey, double css_w, double css_h, double& ix, double& iy) const;

    // Handlers, public for the C callbacks.
    bool key(bool down, const char* key, const char* code, bool repeat);
    void mouse(int kind, double ex, double ey, int button);
    void touch(int kind, long id, double page_x, double page_y);
    void release_all();

private:
    void pads();

    std::vector<InputEvent> queue_;
    std::string canvas_;
    int frame_w_ = 640, frame_h_ = 480;
    bool pad_gesture_ = false;
    bool overlay_shown_ = false;
    struct Held { std::string code; int game = -1; };
    std::vector<Held> held_;
    long finger_[kTouchSlots] = {-1, -1, -1, -1};
    double last_[kTouchSlots][2] = {};  // where each finger was last, for its lift
    struct Pad {
        bool connected = false;
        bool button[kPadButtons] = {};
        double axis[kPadAxes] = {};
    };
    Pad pads_[kPads];
};

// DOM KeyboardEvent key/code -> game key code, -1 for keys the game has no code for.
int game_key_code(const char* key, const char* code);

} // namespace bw::platform::web
