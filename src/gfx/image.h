#pragma once
// An RGBA8 picture in memory. Pixels are packed 0xAABBGGRR (red in the low byte), matching
// the game's 24-bit colours with alpha on top.
#include <cstdint>
#include <string>
#include <vector>

namespace bw::gfx {

// Pixels can be left alone for frames nobody will see: while rasterising is off, canvas drawing,
// blurs, region copies and clears do nothing, and their callers go on as usual (a switch of the
// drawing thread's own: workers making art are not affected).
bool rasterising();
void set_rasterising(bool on);

struct Image {
    int w = 0, h = 0;
    std::vector<uint32_t> px;

    Image() = default;
    Image(int w_, int h_, uint32_t fill = 0) : w(w_), h(h_), px(size_t(w_) * size_t(h_), fill) {}
    bool empty() const { return w <= 0 || h <= 0; }
    uint32_t at(int x, int y) const { return px[size_t(y) * size_t(w) + size_t(x)]; }
    uint32_t& at(int x, int y) { return px[size_t(y) * size_t(w) + size_t(x)]; }
    void clear(uint32_t c);
};

inline constexpr uint32_t rgba(uint32_t bgr24, double alpha = 1.0) {
    uint32_t a = alpha <= 0 ? 0u : alpha >= 1 ? 255u : uint32_t(alpha * 255.0 + 0.5);
    return (bgr24 & 0xFFFFFFu) | (a << 24);
}


// The picture under a panel: its first frame keeps the game's last picture, each later frame
// starts again from it, so the panel is drawn over a frozen game.
struct FrozenPicture {
    Image image;
    bool valid = false;
    void hold(Image& screen) {
        if (!valid) {
            image = screen;
            valid = true;
        } else {
            screen.px = image.px;
        }
    }
};

// PNG files (libpng). load_png returns false and leaves `out` empty on a missing or broken file.
bool load_png(const std::string& path, Image& out, std::string* error = nullptr);
bool save_png(const std::string& path, const Image& img, std::string* error = nullptr);

} // namespace bw::gfx
