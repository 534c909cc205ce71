/*
 * Runs the desktop window on SDL2: it turns SDL events into the game's input list, draws finished
 * frames scaled and centred, and paces them. open() creates the window and renderer that the rest
 * work on, and close() returns everything to the state before it. Pointer positions in poll() go
 * back through the same frame_rect() layout that present() draws with, so both depend on the frame
 * size and output size that present() last stored. wait_frame() shares the renderer with present()
 * and, under vsync, judges the display by the time between its own calls, so it expects one
 * present() between two of them.
 */
#include "platform/window.h"

#include <SDL.h>

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cmath>
#include <thread>

#include "platform/frame_map.h"
#include "platform/x11_wm.h"

namespace bw::platform {

namespace {

constexpr int kScancodes = 512;
// poll() drops scancodes outside 0..511 before it indexes held_code_; this makes sure no SDL
// scancode falls outside that range.
static_assert(SDL_NUM_SCANCODES <= kScancodes);

// Letters and digits by position, for layouts whose keycodes are not Latin.
int code_from_scancode(SDL_Scancode sc) {
    // SDL numbers the letter positions in alphabetical order, so an offset is enough: two places
    // after SDL_SCANCODE_A gives 'C', 67.
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return 'A' + (sc - SDL_SCANCODE_A);
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return '1' + (sc - SDL_SCANCODE_1);
    // SDL places 0 after 9 in its scancodes, so it does not fit the run above.
    if (sc == SDL_SCANCODE_0) return '0';
    return -1;
}

// CLOCK_MONOTONIC in seconds: the clock the frame wait sleeps on.
double clock_seconds() {
    // The monotonic clock does not jump when the system time is set, and wait_frame() hands times
    // from it to clock_nanosleep as absolute deadlines, so both must use the same clock.
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

} // namespace

// Takes an SDL keycode, not a scancode. Letters must become capitals, because the lower-case
// values belong to other keys here: keypad 1 is 97, which is also 'a', and F1 is 112, which is
// also 'p'. Left and right modifiers share one code, as do both Enter keys. Keys without a code
// give -1, which poll() takes as the cue to try the key's position.
int game_key_code(int k) {
    if (k >= 'a' && k <= 'z') return k - 'a' + 'A';
    if (k >= '0' && k <= '9') return k;
    if (k >= SDLK_F1 && k <= SDLK_F12) return 112 + (k - SDLK_F1);
    // Keypad 1 to 9 become 97 to 105. Keypad 0 comes after 9 in SDL's order, so it has its own
    // case below.
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return 97 + (k - SDLK_KP_1);
    switch (k) {
    case SDLK_RETURN: case SDLK_KP_ENTER: return 13;
    case SDLK_BACKSPACE: return 8;
    case SDLK_TAB: return 9;
    case SDLK_LSHIFT: case SDLK_RSHIFT: return 16;
    case SDLK_LCTRL: case SDLK_RCTRL: return 17;
    case SDLK_LALT: case SDLK_RALT: return 18;
    case SDLK_PAUSE: return 19;
    case SDLK_CAPSLOCK: return 20;
    case SDLK_ESCAPE: return 27;
    case SDLK_SPACE: return 32;
    case SDLK_PAGEUP: return 33;
    case SDLK_PAGEDOWN: return 34;
    case SDLK_END: return 35;
    case SDLK_HOME: return 36;
    case SDLK_LEFT: return 37;
    case SDLK_UP: return 38;
    case SDLK_RIGHT: return 39;
    case SDLK_DOWN: return 40;
    case SDLK_INSERT: return 45;
    case SDLK_DELETE: return 46;
    case SDLK_KP_0: return 96;
    case SDLK_KP_MULTIPLY: return 106;
    case SDLK_KP_PLUS: return 107;
    case SDLK_KP_MINUS: return 109;
    case SDLK_KP_PERIOD: return 110;
    case SDLK_KP_DIVIDE: return 111;
    case SDLK_SEMICOLON: return 186;
    case SDLK_EQUALS: return 187;
    case SDLK_COMMA: return 188;
    case SDLK_MINUS: return 189;
    case SDLK_PERIOD: return 190;
    case SDLK_SLASH: return 191;
    case SDLK_BACKQUOTE: return 192;
    case SDLK_LEFTBRACKET: return 219;
    case SDLK_BACKSLASH: return 220;
    case SDLK_RIGHTBRACKET: return 221;
    case SDLK_QUOTE: return 222;
    default: return -1;
    }
}

// -1 marks a key that is not held. Zero would not do, since poll() and release_all() take any
// value from 0 up as a held code.
Window::Window() { std::fill(std::begin(held_code_), std::end(held_code_), int16_t(-1)); }

Window::~Window() { close(); }

// Starts with close(), so it can be called again on an open window. On failure it returns false
// with everything torn down, and fills `err` if one was given.
bool Window::open(int w, int h, const char* title, std::string* err) {
    close();
    auto fail = [&](const char* what) {
        // The SDL error text is copied before close(), whose own SDL calls could replace it.
        if (err) *err = std::string(what) + ": " + SDL_GetError() + "; run with --headless to play without a display";
        close();
        return false;
    };
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    // Keeps a fullscreen window in place when the player switches to another one.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail("cannot open a window");
    video_init_ = true;
    // Pads are optional: a machine without them still gets its window.
    pads_init_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;

    // SDL falls back to an invisible window when no display answers; that is no window for a player.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    // An invisible driver is accepted only when the environment names that very one:
    // SDL_VIDEODRIVER=dummy with the dummy driver passes, while an unset variable with the same
    // driver fails.
    if (driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0) &&
        !(asked && SDL_strcmp(asked, driver) == 0)) {
        // fail() reads its reason from SDL_GetError(), so the reason is put there first.
        SDL_SetError("no display found");
        return fail("cannot open a window");
    }

    window_ = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) return fail("cannot open a window");
    SDL_SetWindowMinimumSize(window_, kGameW / 2, kGameH / 2);
    // The size is read back because the system may grant another than the one asked for; asked_w_
    // and asked_h_ keep the request, which follow_size() compares against.
    SDL_GetWindowSize(window_, &win_w_, &win_h_);
    asked_w_ = w;
    asked_h_ = h;
    asked_fullscreen_ = false;
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    // A machine without an accelerated driver still gets a picture from the software renderer.
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) return fail("cannot create a renderer");
    if (SDL_GetRendererOutputSize(renderer_, &out_w_, &out_h_) != 0) { out_w_ = win_w_; out_h_ = win_h_; }
    SDL_StopTextInput();  // no IME pop-ups; the game reads keys, not text

    // Gives pointer mapping a frame size before the first present(), which then replaces it with
    // the real image's size.
    if (w == kBorderW && h == kBorderH) { frame_w_ = kBorderW; frame_h_ = kBorderH; }
    else { frame_w_ = kGameW; frame_h_ = kGameH; }
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderPresent(renderer_);
    return true;
}

// Also runs from open() and after a half-finished open, so each step copes with things that were
// never made. The order matters: pads close before their subsystem quits, and the texture goes
// before its renderer, the renderer before its window. Pointers and flags are cleared, so a second
// call finds nothing to release. The scaling mode is kept for the next open().
void Window::close() {
    pad_close_all();
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    texture_ = nullptr; renderer_ = nullptr; window_ = nullptr;
    tex_w_ = tex_h_ = 0;
    if (pads_init_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    if (video_init_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    pads_init_ = video_init_ = false;
    for (Finger& f : fingers_) f = Finger{};
    std::fill(std::begin(held_code_), std::end(held_code_), int16_t(-1));
    next_frame_ = 0;
    vsync_ = vsync_refused_ = false;
    early_presents_ = 0;
    covering_ = false;
}

// Lays the frame out centred in an output of the given size. For 640x480 in 1920x1080 the scale is
// min(3, 2.25) = 2.25; mode 0 floors it to 2 and gives 1280x960 at (320, 60), the other modes give
// 1440x1080 at (240, 0).
Window::Rect Window::frame_rect(double out_w, double out_h) const {
    double sf = std::min(out_w / frame_w_, out_h / frame_h_);
    // Whole multiples keep every art pixel the same size; below 1x there is no whole one.
    if (scaling_ == 0 && sf >= 1) sf = std::floor(sf);
    const double w = frame_w_ * sf, h = frame_h_ * sf;
    return {(out_w - w) / 2, (out_h - h) / 2, w, h};
}

void Window::to_interface(double wx, double wy, double& ix, double& iy) const {
    // Events come in window points, the frame is laid out in the renderer's pixels.
    const double kx = win_w_ > 0 ? double(out_w_) / win_w_ : 1, ky = win_h_ > 0 ? double(out_h_) / win_h_ : 1;
    // Undoes the layout: a 960x540 window with 1920x1080 pixels has kx = 2, so with a 640x480
    // frame at 2x, wx = 480 becomes 960, less the bar of 320 is 640, and times 640 / 1280 is 320,
    // the middle of the frame. Points on the bars come out below 0 or beyond the frame's size.
    const Rect r = frame_rect(out_w_, out_h_);
    const double fx = r.w > 0 ? (wx * kx - r.x) * frame_w_ / r.w : 0;
    const double fy = r.h > 0 ? (wy * ky - r.y) * frame_h_ / r.h : 0;
    frame_to_interface(fx, fy, frame_w_, frame_h_, ix, iy);
}

// Finds the slot of a finger, known by touch device and finger id together. Known fingers are
// looked up before a free slot is claimed, so one finger never takes two. Only a finger-down
// claims; a move or lift of an unknown finger gives -1 and poll() drops it.
int Window::touch_slot(int64_t touch_id, int64_t finger_id, bool claim) {
    for (int i = 0; i < kTouchSlots; ++i)
        if (fingers_[i].used && fingers_[i].touch == touch_id && fingers_[i].finger == finger_id) return i;
    if (!claim) return -1;
    for (int i = 0; i < kTouchSlots; ++i)
        if (!fingers_[i].used) {
            fingers_[i] = {true, touch_id, finger_id};
            return i;
        }
    return -1;  // a fifth finger is ignored
}

void Window::release_all(std::vector<InputEvent>& out) {
    // Losing focus would otherwise leave keys stuck down: their key-up goes to another window.
    bool sent[kKeyCount] = {};
    for (int16_t& c : held_code_) {
        // Two keys can hold one code, such as both Shifts with 16, and the game expects a single
        // key-up for it. Clearing the entries also means that a real key-up arriving later finds
        // -1 in poll() and is not sent twice.
        if (c >= 0 && !sent[c]) {
            out.push_back({InputKind::KeyUp, c});
            sent[c] = true;
        }
        c = -1;
    }
}

// Puts a new pad in the lowest free slot, and that slot number is the device the game sees. With
// all slots taken, the pad is not opened and no event is sent.
void Window::pad_added(int device_index, std::vector<InputEvent>& out) {
    if (!SDL_IsGameController(device_index)) return;
    // The device index shifts as pads come and go; the instance id stays with the pad, so slots
    // are matched by it.
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device_index);
    for (const Pad& p : pads_)
        if (p.ctl && p.instance == id) return;  // already open (added events repeat at start-up)
    for (int i = 0; i < kPads; ++i) {
        if (pads_[i].ctl) continue;
        SDL_GameController* c = SDL_GameControllerOpen(device_index);
        if (!c) return;
        pads_[i] = {c, SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c))};
        InputEvent e{InputKind::PadConnected};
        e.device = i;
        out.push_back(e);
        return;
    }
}

// The other pads keep their slots, so their device numbers do not change when one is unplugged.
void Window::pad_removed(int32_t instance_id, std::vector<InputEvent>& out) {
    for (int i = 0; i < kPads; ++i) {
        if (!pads_[i].ctl || pads_[i].instance != instance_id) continue;
        SDL_GameControllerClose(pads_[i].ctl);
        pads_[i] = Pad{};
        InputEvent e{InputKind::PadDisconnected};
        e.device = i;
        out.push_back(e);
    }
}

void Window::pad_close_all() {
    for (Pad& p : pads_) {
        if (p.ctl) SDL_GameControllerClose(p.ctl);
        p = Pad{};
    }
}

// Appends to `out` without clearing it, and only ever sets `quit` to true, so the caller resets
// both.
void Window::poll(std::vector<InputEvent>& out, bool& quit) {
    if (!window_) return;
    auto pad_slot = [&](SDL_JoystickID id) {
        for (int i = 0; i < kPads; ++i)
            if (pads_[i].ctl && pads_[i].instance == id) return i;
        return -1;
    };
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        InputEvent e{InputKind::KeyDown};
        switch (ev.type) {
        case SDL_QUIT:
            quit = true;
            break;
        case SDL_WINDOWEVENT:
            if (ev.window.event == SDL_WINDOWEVENT_CLOSE) quit = true;
            if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                release_all(out);
                focus_lost_ = true;
            }
            // Pointer events queued before a resize still use the old size.
            if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) { win_w_ = ev.window.data1; win_h_ = ev.window.data2; }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const int sc = ev.key.keysym.scancode;
            if (sc < 0 || sc >= kScancodes) break;
            if (ev.type == SDL_KEYDOWN) {
                // Auto-repeat is dropped, and so is a second key-down for a key already held.
                if (ev.key.repeat || held_code_[sc] >= 0) break;
                int code = game_key_code(ev.key.keysym.sym);
                // On a Russian layout the A key sends the keycode of a Cyrillic letter, which has
                // no game code; its position still gives 'A'.
                if (code < 0) code = code_from_scancode(ev.key.keysym.scancode);
                if (code == 13 && (ev.key.keysym.mod & KMOD_ALT)) code = 122;  // Alt+Enter: F11
                if (code < 0 || code >= kKeyCount) break;
                // Both Shift keys are one game key: it goes down with the first of them.
                const bool already = std::find(std::begin(held_code_), std::end(held_code_), code) != std::end(held_code_);
                // The code is stored per physical key, so the release sends what the press sent.
                // If Alt+Enter went down as 122 and Alt is lifted first, letting go of Enter still
                // sends key-up 122, not 13.
                held_code_[sc] = int16_t(code);
                if (already) break;
                e.code = code;
                out.push_back(e);
            } else {
                const int code = held_code_[sc];
                if (code < 0) break;
                held_code_[sc] = -1;
                // ... and up with the last.
                if (std::find(std::begin(held_code_), std::end(held_code_), code) != std::end(held_code_)) break;
                e.kind = InputKind::KeyUp;
                e.code = code;
                out.push_back(e);
            }
            break;
        }
        case SDL_MOUSEMOTION:
            e.kind = InputKind::MouseMove;
            to_interface(ev.motion.x, ev.motion.y, e.x, e.y);
            out.push_back(e);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // The game counts left 0, right 1, middle 2, unlike SDL, which has middle before
            // right. Other buttons send nothing, not even the move.
            const int b = ev.button.button == SDL_BUTTON_LEFT ? 0 : ev.button.button == SDL_BUTTON_RIGHT ? 1
                        : ev.button.button == SDL_BUTTON_MIDDLE ? 2 : -1;
            if (b < 0) break;
            // The position first, so a click without a prior move lands where it was made.
            e.kind = InputKind::MouseMove;
            to_interface(ev.button.x, ev.button.y, e.x, e.y);
            out.push_back(e);
            e.kind = ev.type == SDL_MOUSEBUTTONDOWN ? InputKind::MouseDown : InputKind::MouseUp;
            e.code = b;
            out.push_back(e);
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            const int s = touch_slot(ev.tfinger.touchId, ev.tfinger.fingerId, ev.type == SDL_FINGERDOWN);
            if (s < 0) break;
            e.kind = ev.type == SDL_FINGERDOWN ? InputKind::TouchDown
                   : ev.type == SDL_FINGERUP ? InputKind::TouchUp : InputKind::TouchMove;
            e.device = s;
            // SDL gives finger positions as fractions of the window, so they are scaled to window
            // points first: 0.5 across a 960 wide window is 480.
            to_interface(double(ev.tfinger.x) * win_w_, double(ev.tfinger.y) * win_h_, e.x, e.y);
            out.push_back(e);
            // Freed only after the lift is queued with its slot number; the next finger down may
            // take the slot.
            if (ev.type == SDL_FINGERUP) fingers_[s] = Finger{};
            break;
        }
        case SDL_CONTROLLERDEVICEADDED:
            // `which` is a device index in the added event but an instance id in the removed one,
            // hence the different parameters of the two methods.
            pad_added(ev.cdevice.which, out);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            pad_removed(ev.cdevice.which, out);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            const int p = pad_slot(ev.cbutton.which);
            if (p < 0 || ev.cbutton.button >= kPadButtons) break;
            e.kind = ev.type == SDL_CONTROLLERBUTTONDOWN ? InputKind::PadDown : InputKind::PadUp;
            e.device = p;
            e.code = ev.cbutton.button;
            out.push_back(e);
            break;
        }
        case SDL_CONTROLLERAXISMOTION: {
            const int p = pad_slot(ev.caxis.which);
            if (p < 0 || ev.caxis.axis >= kPadAxes) break;
            e.kind = InputKind::PadAxis;
            e.device = p;
            e.code = ev.caxis.axis;
            // SDL's axis range is lopsided: -32768 / 32767 falls just below -1, and the clamp
            // brings it back to -1.
            e.x = std::clamp(ev.caxis.value / 32767.0, -1.0, 1.0);
            out.push_back(e);
            break;
        }
        default:
            break;
        }
    }
}

void Window::present(const gfx::Image& frame) {
    // SDL_UpdateTexture reads w * h pixels of four bytes, so an image holding fewer is not drawn.
    if (!renderer_ || frame.empty() || frame.px.size() < size_t(frame.w) * size_t(frame.h)) return;
    // The texture is reused while the frame size stays the same. If creating one fails, texture_
    // is null and the next present() tries again.
    if (!texture_ || tex_w_ != frame.w || tex_h_ != frame.h) {
        if (texture_) SDL_DestroyTexture(texture_);
        tex_w_ = tex_h_ = 0;
        // ABGR8888 is the packed 0xAABBGGRR of gfx::Image; the alpha byte is not used.
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING, frame.w, frame.h);
        if (!texture_) return;
        SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
        SDL_SetTextureScaleMode(texture_, scaling_ == 2 ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
        tex_w_ = frame.w;
        tex_h_ = frame.h;
    }
    frame_w_ = frame.w;
    frame_h_ = frame.h;
    SDL_UpdateTexture(texture_, nullptr, frame.px.data(), frame.w * 4);
    int ow = 0, oh = 0;
    // Asked anew for each frame, so a resize or a move to a display of another density takes
    // effect at once, for the picture and for pointer mapping.
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    out_w_ = ow;
    out_h_ = oh;
    const Rect r = frame_rect(ow, oh);
    const SDL_FRect dst{float(r.x), float(r.y), float(r.w), float(r.h)};
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    // The clear paints the bars around the frame; after a present the back buffer's content is not
    // defined.
    SDL_RenderClear(renderer_);
    SDL_RenderCopyF(renderer_, texture_, nullptr, &dst);
    SDL_RenderPresent(renderer_);
}

// Compares with the size last asked for, not the window's real one, so a window the player resized
// by hand stays as it is until the request changes.
void Window::follow_size(int w, int h, bool fullscreen) {
    if (!window_) return;
    if (fullscreen != asked_fullscreen_) {
        set_fullscreen(fullscreen);
        asked_fullscreen_ = fullscreen;
        // Back from fullscreen the window takes the size asked for now, whatever it was before.
        if (!fullscreen) asked_w_ = asked_h_ = 0;
    }
    // A size asked for during fullscreen is not recorded, so it still counts as new afterwards.
    if (fullscreen || (w == asked_w_ && h == asked_h_)) return;
    set_window_size(w, h);
    asked_w_ = w;
    asked_h_ = h;
}

void Window::set_fullscreen(bool on) {
    if (!window_) return;
    if (on && !x11_wm_can_fullscreen(window_)) {
        // Nothing would make the window cover the display: it covers it itself, without a frame.
        SDL_Rect b{};
        // SDL_GetWindowDisplayIndex is negative on error; the first display is used then.
        if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &b) != 0) return;
        covering_ = true;
        SDL_SetWindowBordered(window_, SDL_FALSE);
        SDL_SetWindowPosition(window_, b.x, b.y);
        SDL_SetWindowSize(window_, b.w, b.h);
        return;
    }
    if (!on && covering_) {
        covering_ = false;
        SDL_SetWindowBordered(window_, SDL_TRUE);  // follow_size gives the window its size back
        return;
    }
    // The desktop variant keeps the display's own mode and scales the frame instead.
    SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

bool Window::is_fullscreen() const {
    // SDL's desktop fullscreen flag contains the plain fullscreen bit, so one test finds both; a
    // covering window carries neither and needs covering_.
    return window_ && (covering_ || (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0);
}

// Centres the window again on the display it is on. win_w_ and win_h_ are not touched here; they
// follow when poll() sees the size event.
void Window::set_window_size(int w, int h) {
    if (!window_ || w <= 0 || h <= 0) return;
    SDL_SetWindowSize(window_, w, h);
    if (!is_fullscreen()) {
        const int d = std::max(0, SDL_GetWindowDisplayIndex(window_));
        SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED_DISPLAY(d), SDL_WINDOWPOS_CENTERED_DISPLAY(d));
    }
}

void Window::window_size(int& w, int& h) const {
    w = frame_w_; h = frame_h_;
    if (window_) SDL_GetWindowSize(window_, &w, &h);
}

void Window::display_size(int& w, int& h) const {
    w = kGameW; h = kGameH;
    if (!video_init_) return;
    const int d = window_ ? std::max(0, SDL_GetWindowDisplayIndex(window_)) : 0;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(d, &mode) == 0) { w = mode.w; h = mode.h; }
}

// Mode 0 scales by whole multiples, 1 by any factor with hard pixels, 2 by any factor with
// smoothing. The live texture is switched here; present() gives later ones the same mode.
void Window::set_scaling(int mode) {
    mode = std::clamp(mode, 0, 2);
    if (mode == scaling_) return;
    scaling_ = mode;
    if (texture_) SDL_SetTextureScaleMode(texture_, mode == 2 ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
}

// Works out the largest window content that fits beside panels and the window's own frame. Before
// a window exists, a free 1920x1080 display gives 1920x1048.
void Window::usable_size(int& w, int& h) const {
    display_size(w, h);
    if (!video_init_) return;
    const int d = window_ ? std::max(0, SDL_GetWindowDisplayIndex(window_)) : 0;
    SDL_Rect r;
    if (SDL_GetDisplayUsableBounds(d, &r) == 0 && r.w > 0 && r.h > 0) { w = r.w; h = r.h; }
    int top = 0, left = 0, bottom = 0, right = 0;
    // Not every system tells the frame's size before a window exists: a title bar's worth is kept.
    if (!window_ || SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) != 0 || top == 0) top = 32;
    w -= left + right;
    h -= top + bottom;
}

void Window::set_title(const char* title) {
    if (window_) SDL_SetWindowTitle(window_, title ? title : "");
}

void Window::set_icon(const gfx::Image& icon) {
    if (!window_ || icon.empty()) return;
    // The image's words are R, G, B, A from the low byte up: SDL's RGBA32 on this machine.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(icon.px.data()), icon.w, icon.h, 32,
                                                        icon.w * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) return;
    SDL_SetWindowIcon(window_, s);
    SDL_FreeSurface(s);
}

// The wait sleeps: the kernel wakes a thread at a set time to within a fraction of a
// millisecond, so it sleeps until kSpinMs before the frame is due and only the rest is polled.
// Where the display refreshes at the frame rate, presenting waits for it (vsync) instead, as long
// as it visibly does: a present that comes back early hands the pacing back to the clock.
void Window::wait_frame(double fps) {
    if (fps <= 0) return;
    constexpr double kSpinMs = 0.3;
    const double period = 1.0 / fps;
    double now = clock_seconds();
    SDL_DisplayMode mode{};
    // The refresh rate must be within half a hertz: at 60 fps a 60 Hz display paces the frames,
    // while 59 or 144 Hz leaves it to the clock.
    const bool display_paces = renderer_ && !vsync_refused_ && SDL_GetWindowDisplayMode(window_, &mode) == 0 &&
                               mode.refresh_rate > 0 && std::abs(mode.refresh_rate - fps) < 0.5;
    if (display_paces != vsync_) {
        vsync_ = display_paces && SDL_RenderSetVSync(renderer_, 1) == 0;
        if (!display_paces) SDL_RenderSetVSync(renderer_, 0);
        // Remembered until close(), so a renderer that refuses vsync is not asked again on each
        // frame.
        if (display_paces && !vsync_) vsync_refused_ = true;
        early_presents_ = 0;
    }
    if (vsync_) {
        // Presenting waited for the display; a display that does not wait shows in short frames.
        early_presents_ = next_frame_ > 0 && now < next_frame_ - period / 4 ? early_presents_ + 1 : 0;
        if (early_presents_ >= 30) {
            SDL_RenderSetVSync(renderer_, 0);
            vsync_ = false;
            vsync_refused_ = true;
        }
        // Kept up to date under vsync too, so the clock has a due time to go on from when it takes
        // over.
        next_frame_ = now + period;
        return;
    }
    if (next_frame_ == 0 || now > next_frame_ + 0.25) {
        next_frame_ = now + period;  // first frame, or after a stall: no rush to catch up
        return;
    }
    const double wake = next_frame_ - kSpinMs / 1000.0;
    if (now < wake) {
        timespec ts{};
        // Splits the wake time into whole seconds and the rest: 10.25 s becomes 10 and 250000000
        // ns.
        ts.tv_sec = time_t(wake);
        ts.tv_nsec = long((wake - double(ts.tv_sec)) * 1e9);
        // The deadline is absolute, so a sleep cut short by a signal can restart with the same
        // value and does not run longer.
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {}
    }
    while (clock_seconds() < next_frame_) std::this_thread::yield();
    // Counts from the due time, not from now, so small delays do not add up: a frame 2 ms late
    // leaves the next wait 2 ms shorter.
    next_frame_ += period;
}

} // namespace bw::platform
