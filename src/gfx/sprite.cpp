/*
 * Derives a sprite's collision box, solid masks and row flags from its frames' pixels. Each result
 * is a snapshot, so the method that made it must run again once the frames change.
 */
#include "gfx/sprite.h"

#include <algorithm>

namespace bw::gfx {

void Sprite::compute_bbox_from_alpha() {
    // The box starts inside out, so the first visible pixel sets all four edges; one box covers
    // the pixels of all frames together.
    int l = width, t = height, r = -1, b = -1;
    for (const Image& f : frames)
        for (int y = 0; y < f.h; ++y)
            for (int x = 0; x < f.w; ++x)
                if ((f.at(x, y) >> 24) != 0) {
                    l = std::min(l, x); r = std::max(r, x);
                    t = std::min(t, y); b = std::max(b, y);
                }
    // With no visible pixel r is still -1, and the box becomes the whole sprite.
    if (r < 0) { l = 0; t = 0; r = width - 1; b = height - 1; }
    bbox_left = l; bbox_top = t; bbox_right = r; bbox_bottom = b;
}

void Sprite::build_masks() {
    masks.clear();
    for (const Image& f : frames) {
        std::vector<uint8_t> m(size_t(f.w) * size_t(f.h));
        for (size_t i = 0; i < m.size(); ++i) m[i] = (f.px[i] >> 24) != 0;
        masks.push_back(std::move(m));
    }
}

void Sprite::note_alike_rows() {
    alike_rows.assign(frames.size(), 0);
    for (size_t i = 0; i < frames.size(); ++i) {
        const Image& f = frames[i];
        // An empty frame is never alike; a frame of one row is.
        bool alike = !f.empty();
        // Most frames differ by their second row, so this stops at once for them.
        for (int y = 1; alike && y < f.h; ++y)
            alike = std::equal(f.px.begin(), f.px.begin() + f.w, f.px.begin() + std::ptrdiff_t(y) * f.w);
        alike_rows[i] = alike;
    }
}

Sprite pixel_sprite(const std::string& name) {
    Sprite px;
    px.name = name;
    px.width = px.height = 1;
    px.frames.emplace_back(1, 1, 0xFFFFFFFFu);
    px.compute_bbox_from_alpha();
    return px;
}

} // namespace bw::gfx
