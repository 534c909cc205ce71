#pragma once
// What the X window manager, if any, does for a window. Kept apart from window.cpp so that
// Xlib's macros (None, Bool, Status...) stay out of the rest of the backend.
struct SDL_Window;

namespace bw::platform {

// True unless the window is on X and no window manager there says it makes windows fullscreen
// (_NET_SUPPORTED holding _NET_WM_STATE_FULLSCREEN, announced by a live _NET_SUPPORTING_WM_CHECK
// window). Without one, SDL takes its fullscreen request as granted while the window keeps its
// size, and a picture laid out for the display is cropped to the window.
bool x11_wm_can_fullscreen(SDL_Window* window);

} // namespace bw::platform
