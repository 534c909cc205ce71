#include "platform/x11_wm.h"

#include <SDL.h>

#ifdef BW_HAVE_X11
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <vector>
#endif

namespace bw::platform {

#ifdef BW_HAVE_X11
namespace {

bool x_failed = false;
int note_x_error(Display*, XErrorEvent*) {
    x_failed = true;
    return 0;
}

// A property of 32-bit items (atoms, window ids); empty when it is missing or the window is gone.
std::vector<unsigned long> property(Display* d, ::Window w, const char* name, Atom type) {
    std::vector<unsigned long> out;
    const Atom prop = XInternAtom(d, name, True);
    if (prop == None) return out;
    Atom got = None;
    int format = 0;
    unsigned long n = 0, left = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, prop, 0, 4096, False, type, &got, &format, &n, &left, &data) == Success &&
        data && got == type && format == 32) {
        const unsigned long* items = reinterpret_cast<const unsigned long*>(data);  // Xlib's 32-bit items are longs
        out.assign(items, items + n);
    }
    if (data) XFree(data);
    return out;
}

}  // namespace
#endif

bool x11_wm_can_fullscreen(SDL_Window* window) {
#ifdef BW_HAVE_X11
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    Display* d = info.info.x11.display;
    const ::Window root = DefaultRootWindow(d);
    // A manager that died leaves its check window's id behind: asking that window fails.
    XSync(d, False);
    x_failed = false;
    int (*before)(Display*, XErrorEvent*) = XSetErrorHandler(note_x_error);
    const auto check = property(d, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    const auto self = check.empty() ? check : property(d, ::Window(check[0]), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    XSync(d, False);
    XSetErrorHandler(before);
    if (x_failed || self.empty() || self[0] != check[0]) return false;
    const Atom full = XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", True);
    for (unsigned long a : property(d, root, "_NET_SUPPORTED", XA_ATOM))
        if (full != None && a == full) return true;
    return false;
#else
    (void)window;
    return true;
#endif
}

} // namespace bw::platform
