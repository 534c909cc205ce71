#pragma once
// The cover the boss's scenes drop over the screen for a cut, a blackout or a tint.
#include "runtime/object.h"

// Covers the whole screen at every zoom, mirror and angle of the view: its frame (0 black, 1 and
// 2 other tints) gives the colour, its alpha the strength. Its scales count in screens (1 is
// exactly the screen) and moving it (x, y) slides it across the screen by as much, so a cover
// that is made taller and moved up still covers, and one moved far aside uncovers. It counts
// its own frames, so it lifts on time even while a dialog holds a scene's counter.
class hei : public bw::Instance {
public:
    double time = 0;
    double heitime = 0;  // the frame it removes itself at; a negative one keeps it until destroyed

    hei();
    void on_create() override;
    void on_step() override;
    void on_draw() override;

    // A cover over the current view at that depth for `frames` frames.
    static hei* cover_view(double depth, double frames);

private:
    double x0_ = 0, y0_ = 0;  // where it was dropped
    double shown_alpha_ = 0;  // what calm effects last drew of a bright cover
};
