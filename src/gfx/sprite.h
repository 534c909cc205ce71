#pragma once
// A sprite asset: frames of equal size, an origin, a collision box and, when asked for,
// a precise per-pixel mask for each frame.
#include <string>
#include <vector>

#include "gfx/image.h"

namespace bw::gfx {

struct Sprite {
    std::string name;
    int id = -1;
    int width = 0, height = 0;
    int xorigin = 0, yorigin = 0;
    std::vector<Image> frames;
    // Collision box in sprite pixels, inclusive edges (left..right, top..bottom).
    int bbox_left = 0, bbox_top = 0, bbox_right = -1, bbox_bottom = -1;
    bool precise = false;
    // One w*h mask per frame (1 = solid) when precise; empty otherwise.
    std::vector<std::vector<uint8_t>> masks;

    // Per frame, whether every row equals the first (a column stretched along its length, such as
    // a beam): a turned draw of such a frame can skip working out rows. Filled by note_alike_rows.
    std::vector<uint8_t> alike_rows;

    int frame_count() const { return int(frames.size()); }
    bool rows_alike(int frame) const { return size_t(frame) < alike_rows.size() && alike_rows[size_t(frame)]; }
    void note_alike_rows();
    // Box from the frames' non-transparent pixels (the default when a sprite gives none).
    void compute_bbox_from_alpha();
    void build_masks();
};

// One white pixel, the shape that walls and bars scale to their size.
Sprite pixel_sprite(const std::string& name);

} // namespace bw::gfx
