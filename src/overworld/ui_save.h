#pragma once
// The save screen of the save point, and the storage-box screen.
#include "runtime/object.h"

class ui_save : public bw::Instance {
public:
    double _state = -1;  // -1 waiting for the dialog box, 0 choosing, 1 saved
    double _choice = 0;  // 0 Save, 1 Return
    double _inst_name = bw::kNoone, _inst_lv = bw::kNoone, _inst_time = bw::kNoone, _inst_room = bw::kNoone,
           _inst_save = bw::kNoone, _inst_return = bw::kNoone;

    ui_save() { depth = -100; }
    void on_create() override;
    void on_step() override;
    void on_draw() override {}
    void on_draw_gui() override;
    void on_cleanup() override;

private:
    void build(bool saved);
    void drop_all();
};

class ui_box : public bw::Instance {
public:
    double box_slot = 0;
    double _state = -1;        // -1 waiting for the dialog box, 0 choosing
    double _choice_mode = 0;   // 0 inventory column, 1 box column
    double _choice_item = 0;   // row
    double _inst_inventory = bw::kNoone, _inst_box = bw::kNoone, _inst_item_inventory = bw::kNoone,
           _inst_item_box = bw::kNoone, _inst_finish = bw::kNoone;

    ui_box() { depth = -100; }
    void on_create() override;
    void on_step() override;
    void on_draw() override {}
    void on_draw_gui() override;
    void on_cleanup() override;

    void build_lists();
};
