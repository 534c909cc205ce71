#pragma once
// Where a point of the shown frame lies on the interface layer, for both windows (desktop and
// browser): the 960x540 border frame holds the game at (160, 30), a 640x480 frame is the game.

namespace bw::platform {

inline constexpr int kBorderW = 960, kBorderH = 540, kBorderGameX = 160, kBorderGameY = 30;
inline constexpr int kGameW = 640, kGameH = 480;

// (fx, fy) in pixels of a frame of frame_w x frame_h.
inline void frame_to_interface(double fx, double fy, int frame_w, int frame_h, double& ix, double& iy) {
    if (frame_w == kBorderW && frame_h == kBorderH) {
        ix = fx - kBorderGameX;
        iy = fy - kBorderGameY;
    } else {
        ix = fx * kGameW / frame_w;
        iy = fy * kGameH / frame_h;
    }
}

} // namespace bw::platform
