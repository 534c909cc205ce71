#pragma once
// Closed captions: short notices near the bottom of the screen in a translucent rounded box,
// stacked oldest on top, each for a number of frames.
#include <deque>
#include <string>
#include <vector>

#include "runtime/object.h"

class closed_captions : public bw::Instance {
public:
    double _x = 320, _y = 400;
    double _up = 20, _down = 0, _left = 250, _right = 250;
    double _color = 0;
    double _alpha = 0, _alpha_base = 0.6;
    std::deque<std::string> _queue_text;
    std::deque<double> _queue_duration;
    std::vector<int> _list_inst;  // typer ids, oldest first
    std::vector<double> _list_time;
    std::vector<int> _list_destroy_inst;
    std::vector<double> _list_destroy_time;
    double _showed = 0;
    double _up_previous = 20;

    void on_create() override;
    void on_step() override;
    void on_draw() override {}
    void on_draw_gui() override;
    void on_game_end() override;
};

// Queues a caption; it is shown from the captions object's next step.
int CC_Add(const std::string& text, double duration = 60);
