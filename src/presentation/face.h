#pragma once
// Portraits: swap between idle and talking animations per emotion while a typer talks.
#include <vector>

#include "runtime/object.h"

class face : public bw::Instance {
public:
    double face_id = -1, emotion = 0, gui = 0, talking = 0;
    double _emotion_previous = -1, _talking_previous = 0;
    std::vector<double> idle_sprite{-1}, idle_image{0}, idle_speed{0};
    std::vector<double> talk_sprite{-1}, talk_image{1}, talk_speed{0.5};

    void on_create() override;
    void on_end_step() override;
    void on_draw() override;
    void on_draw_gui() override;
    void animate();
};

// Portrait type 0: a plain speaker whose art ships as spr_face_plain.
class face_plain : public face {
public:
    void on_create() override;
};

// The object type of portrait type 0..1; -1 for any other number.
int Face_GetType(double type);
