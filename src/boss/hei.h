#pragma once
// The black cover the boss's scenes drop over the screen for a cut.
#include "runtime/object.h"

// Draws its sprite (frame 0 black, 1 and 2 other tints) over the whole view. It counts its own
// frames, so it lifts on time even while a dialog holds a scene's counter.
class hei : public bw::Instance {
public:
    double time = 0;
    double heitime = 0;  // the frame it removes itself at; a negative one keeps it until destroyed

    hei();
    void on_step() override;
    void on_draw() override;

    // A cover over the current view at that depth for `frames` frames.
    static hei* cover_view(double depth, double frames);
};
