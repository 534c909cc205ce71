#pragma once
// Turn 6: the downward blue soul under the sight-line eye; bone floors that breathe, sweeping
// bones, platforms, cannons, and a system message that composure will no longer recover. A
// white floor rises over the board at the end.
#include <string>
#include <vector>

#include "boss/turn_kit.h"

class battle_turn_6 : public vesk_turn {
public:
    double awa = 0, jd = 0;
    void on_create() override { add_turn57_trace_key(); }
    void on_draw() override;
    void at_frame(int frame) override;
    void every_frame(int frame) override;

protected:
    void prepare() override;
    void start() override;
    void finish() override;
};

std::string Turn6_Speech();
// The four lines of the system message, exactly as typed.
std::vector<std::string> Turn6_SystemLines();
std::string Turn6_SystemMessage();
