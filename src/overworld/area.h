#pragma once
// The overworld room's scenery: a painted backdrop of a ruined city street under a cave roof,
// and the invisible walls that keep characters on the street.
#include "core/world.h"
#include "gfx/image.h"
#include "runtime/object.h"

// Drawn behind everything; the picture is painted once per instance.
class area_backdrop : public bw::Instance {
public:
    area_backdrop() { depth = 1000000; }
    void on_draw() override;

    // The painted street, `w` x `h` world pixels.
    static bw::gfx::Image paint(int w, int h);

private:
    bw::gfx::Image picture_;
};

// A wall of the street: a block whose area is its x and y scale in pixels (a 1 x 1 mask).
class area_wall : public block {
public:
    area_wall();
    void on_draw() override {}
};
