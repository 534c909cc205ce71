#pragma once
// The desktop window: SDL2 video, keyboard, mouse, touch and game controllers.
//
// A presented frame is letterboxed into the window (aspect kept, black bars, nearest
// scaling). Pointer positions are mapped back into the 640x480 interface layer: for a
// 960x540 frame (the border canvas) that layer sits at (160, 30) inside it; any other
// frame size is taken to be the interface layer itself, stretched to 640x480.
//
// Pad buttons use the SDL_GameControllerButton numbering (A 0, B 1, X 2, Y 3, back 4,
// guide 5, start 6, left stick 7, right stick 8, left shoulder 9, right shoulder 10,
// d-pad up 11, down 12, left 13, right 14; see PadButton in runtime/input_script.h).
// Axes use SDL_GameControllerAxis (left x 0, left y 1, right x 2, right y 3, triggers 4, 5),
// reported in -1..1 (triggers 0..1).
#include <cstdint>
#include <string>
#include <vector>

#include "gfx/image.h"
#include "runtime/input.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct _SDL_GameController;

namespace bw::platform {

class Window {
public:
    Window();
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Opens a resizable window of w x h (640x480, or 960x540 when the border is on).
    // When no display can be reached the message says to run with --headless.
    bool open(int w = 640, int h = 480, const char* title = "Bramblewick", std::string* err = nullptr);
    void close();
    bool is_open() const { return window_ != nullptr; }

    // Appends this poll's events (key codes are the game's, see runtime/input.h); sets
    // `quit` when the window is closed. Key repeats are dropped: held state is the runtime's.
    // Alt+Enter comes as F11 (the game's other fullscreen key), so no Enter reaches a menu.
    void poll(std::vector<InputEvent>& out, bool& quit);
    // True once after the window lost the keyboard focus (the game pauses).
    bool take_focus_lost() { const bool f = focus_lost_; focus_lost_ = false; return f; }

    // Shows one frame through a single streaming texture.
    void present(const gfx::Image& frame);

    // Keeps the window at the size the game asks for (w x h: the layout times the window scale):
    // applied when it changes and again on leaving fullscreen, never while fullscreen.
    void follow_size(int w, int h, bool fullscreen);

    // Fullscreen on the desktop's mode; where no window manager would make the window cover
    // the display (a bare X server), a frameless window the display's size instead.
    void set_fullscreen(bool on);
    bool is_fullscreen() const;
    void set_window_size(int w, int h);
    void window_size(int& w, int& h) const;
    // The size of the display the window is on (what fullscreen covers).
    void display_size(int& w, int& h) const;
    void set_title(const char* title);
    // How frames fill the window: 0 whole multiples only (letterboxed), 1 the largest fit with
    // nearest sampling, 2 the largest fit filtered. On a high-DPI display the multiples are of
    // the display's own pixels.
    void set_scaling(int mode);
    // The part of the display a window may take (without task bars), less room for its title bar.
    void usable_size(int& w, int& h) const;
    // The picture the desktop shows for the window (taskbar, switcher, title bar).
    void set_icon(const gfx::Image& icon);

    // Sleeps so that successive calls are 1/fps apart (or leaves it to presenting, where that
    // waits for a display refreshing at fps). After a long stall it starts counting afresh
    // instead of rushing to catch up.
    void wait_frame(double fps);

    // Window pixel -> interface-layer coordinates under the layout of the last frame and the
    // window size as of the events read so far.
    void to_interface(double wx, double wy, double& ix, double& iy) const;

private:
    struct Rect { double x, y, w, h; };
    Rect frame_rect(double out_w, double out_h) const;
    int touch_slot(int64_t touch_id, int64_t finger_id, bool claim);
    void release_all(std::vector<InputEvent>& out);
    void pad_added(int device_index, std::vector<InputEvent>& out);
    void pad_removed(int32_t instance_id, std::vector<InputEvent>& out);
    void pad_close_all();

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int tex_w_ = 0, tex_h_ = 0;
    int frame_w_ = 640, frame_h_ = 480;  // size of the last presented frame
    int win_w_ = 640, win_h_ = 480;      // window size as of the event being read
    bool video_init_ = false, pads_init_ = false;

    struct Finger { bool used = false; int64_t touch = 0, finger = 0; };
    Finger fingers_[kTouchSlots];
    struct Pad { _SDL_GameController* ctl = nullptr; int32_t instance = -1; };
    Pad pads_[kPads];
    int16_t held_code_[512];  // per SDL scancode: the game key code it holds down, or -1

    double next_frame_ = 0;  // monotonic time in seconds the next frame is due; 0 before the first
    bool vsync_ = false;          // presenting waits for the display
    bool vsync_refused_ = false;  // the renderer or the display does not: the clock paces
    int early_presents_ = 0;      // presents in a row that came back well before the frame was due
    int asked_w_ = 0, asked_h_ = 0;  // the size last applied by follow_size
    bool asked_fullscreen_ = false;
    bool focus_lost_ = false;
    bool covering_ = false;  // fullscreen made by hand: a frameless window the size of the display
    int scaling_ = 0;
    int out_w_ = 640, out_h_ = 480;  // the renderer's size in pixels as of the last frame
};

// SDL keycode -> game key code, -1 for keys the game has no code for.
int game_key_code(int sdl_keycode);

} // namespace bw::platform
