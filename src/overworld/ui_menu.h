#pragma once
// The overworld menu: name and small statistics, then ITEM (use, info, drop), STAT and PHONE.
#include <string>

#include "runtime/object.h"

class ui_menu : public bw::Instance {
public:
    double _top = 0;
    double _menu = 0;  // -1 closing, 0 main list, 1 items, 2 item action, 3 statistics, 4 phones
    double _choice = 0, _choice_item = 0, _choice_item_operate = 0, _choice_phone = 0;
    std::string _prefix;
    double _inst_name = bw::kNoone, _inst_menu = bw::kNoone, _inst_item = bw::kNoone,
           _inst_item_use = bw::kNoone, _inst_item_info = bw::kNoone, _inst_item_drop = bw::kNoone,
           _inst_stat_0 = bw::kNoone, _inst_stat_1 = bw::kNoone, _inst_phone = bw::kNoone;

    ui_menu();
    void on_create() override;
    void on_step() override;
    void on_user(int hook) override;  // 0: rebuild the texts of the current screen
    void on_draw() override {}
    void on_draw_gui() override;
    void on_cleanup() override;

private:
    void step_screen();
    void set_screen(double s);
};
