#pragma once
// Characters of the overworld: anything that stands, walks, faces one of four directions and
// can be talked to. The object type is named "char"; C++ reserves the word, so the class is
// `character`.
#include <array>
#include <string>
#include <vector>

#include "runtime/object.h"

// Facing angles in the order the step walks them.
inline constexpr std::array<int, 4> CHAR_DIRS{0, 90, 180, 270};
// Index 0..3 of a facing angle (anything else counts as down).
int Char_DirIndex(double dir);

class character : public bw::Instance {
public:
    using PerDir = std::array<double, 4>;  // indexed by Char_DirIndex

    double char_id = -1;
    double dir = 270;
    double dir_locked = 0;
    double talking = 0;
    PerDir move_speed{2, 2, 2, 2};
    PerDir move{0, 0, 0, 0};
    double collision = 1;
    std::vector<int> _collision_list;
    PerDir res_idle_sprite{-1, -1, -1, -1}, res_move_sprite{-1, -1, -1, -1}, res_talk_sprite{-1, -1, -1, -1};
    PerDir res_idle_image{0, 0, 0, 0}, res_move_image{1, 1, 1, 1}, res_talk_image{1, 1, 1, 1};
    PerDir res_idle_speed{0, 0, 0, 0};
    PerDir res_move_speed{1.0 / 3, 1.0 / 3, 1.0 / 3, 1.0 / 3};
    PerDir res_talk_speed{0.5, 0.5, 0.5, 0.5};
    PerDir res_idle_flip_x{0, 0, 1, 0}, res_move_flip_x{0, 0, 1, 0}, res_talk_flip_x{0, 0, 1, 0};
    double res_override = 0;
    double _talking_previous = 1;
    double _dir_previous = -1;
    double _move_previous = -1;

    void on_create() override;
    void on_step() override;
    void on_user(int hook) override;  // 0: talked to
    void on_destroy() override { _collision_list.clear(); }

    // The parts of the step, in the order on_step runs them.
    void walk();
    void refresh_sprite();
    // Every resource table of one state and direction at once (sprite, first frame, speed, flip).
    void set_res(int state, int dir_index, double sprite, double image, double speed, double flip);

protected:
    bool blocked_after(double dx, double dy);
};

// Resource states for character::set_res.
inline constexpr int CHAR_RES_IDLE = 0, CHAR_RES_MOVE = 1, CHAR_RES_TALK = 2;

