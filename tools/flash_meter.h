#pragma once
// A flash meter: fed the finished pictures of consecutive frames (640 x 480), it counts flashes
// as the usual photosensitivity limits do (general flashes and red flashes over an area of a
// 10 degree visual field). How it counts is told in tools/flash_count.cpp.
#include <cstdint>
#include <memory>

namespace bw::gfx { struct Image; }

namespace flash {

// More than three flashes in one second: seven transitions in 60 frames.
inline constexpr int kOverLimit = 7;

struct Options {
    int field_px = 214;   // the field's width on the picture (4:3)
    bool strict = false;  // count moving things as flashing where they pass
};

// What one frame brought, for general flashes and for red ones.
struct Reading {
    bool transition = false;  // some field made a transition in this frame
    int worst_second = 0;     // the most transitions any field made in the 60 frames ending here
    int peak_area = 0;        // the most blocks of one field that changed together one way
};

class Meter {
public:
    explicit Meter(Options o = {});
    ~Meter();
    // The next frame's picture; pictures of another size are not looked at.
    void feed(const bw::gfx::Image& picture);
    const Reading& general() const;
    const Reading& red() const;
    // Transitions of the worst-hit field since the last call (general, red); counts start again.
    void take_totals(long long& general, long long& red);
    int field_blocks() const;  // blocks in one field (the share peak_area is measured against)
    int field_w_px() const;
    int field_h_px() const;

private:
    struct Impl;
    std::unique_ptr<Impl> p_;
};

}  // namespace flash
